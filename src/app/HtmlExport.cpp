#include "HtmlExport.h"

#include "CharacterSets.h"
#include "MessageBrowser.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QMimeDatabase>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>
#include <algorithm>
#include <limits>

namespace {

bool isBullet(QTextListFormat::Style style)
{
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
           style == QTextListFormat::ListSquare;
}

/// Calls run(fragment, format, link address or empty) for each piece of the paragraph, in order.
template<class Run>
void forEachRun(const QTextBlock& block, Run run)
{
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const QTextCharFormat format = fragment.charFormat();
        run(fragment, format, format.isAnchor() ? format.anchorHref() : QString());
    }
}

/// A paragraph's text with each link written out as "text <address>". A link set on a run of
/// differently formatted pieces is one link.
QString plainBlockText(const QTextBlock& block)
{
    QString out;
    QString linkText;
    QString href;
    const auto endLink = [&] {
        if (href.isEmpty())
            return;
        out += linkText == href ? href : linkText + QStringLiteral(" <") + href + QLatin1Char('>');
        linkText.clear();
        href.clear();
    };
    forEachRun(block, [&](const QTextFragment& fragment, const QTextCharFormat&, const QString& target) {
        if (target != href)
            endLink();
        QString text = fragment.text();
        text.replace(QChar::Nbsp, QLatin1Char(' '));
        text.remove(QChar::ObjectReplacementCharacter); // images have no text
        if (target.isEmpty()) {
            out += text;
        } else {
            href = target;
            linkText += text;
        }
    });
    endLink();
    return out;
}

/// The largest image file placed in the editor that goes with the message.
constexpr qint64 MaxImageFile = 16 << 20;

const QString& genericFamilies()
{
    static const QString names = QStringLiteral(" serif sans-serif monospace cursive fantasy system-ui ");
    return names;
}

/// A CSS font-family value: each family quoted, the generic ones not, since a quoted 'sans-serif'
/// names a font called so rather than the reader's sans-serif face.
QString familyList(const QStringList& families)
{
    QStringList out;
    for (const QString& family : families) {
        if (family.isEmpty())
            continue;
        if (genericFamilies().contains(QLatin1Char(' ') + family + QLatin1Char(' ')))
            out << family;
        else
            out << QLatin1Char('\'') + QString(family).remove(QLatin1Char('\'')).toHtmlEscaped() + QLatin1Char('\'');
    }
    return out.join(QLatin1Char(','));
}

QString number(qreal value)
{
    return QString::number(value, 'g', 6);
}

/// The text escaped for HTML, the blanks a reader would run together kept.
QString escapedText(const QString& text, bool& afterBlank)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        const bool blank = c == QLatin1Char(' ');
        if (blank && afterBlank)
            out += QStringLiteral("&nbsp;");
        else if (blank)
            out += c;
        else if (c == QLatin1Char('&'))
            out += QStringLiteral("&amp;");
        else if (c == QLatin1Char('<'))
            out += QStringLiteral("&lt;");
        else if (c == QLatin1Char('>'))
            out += QStringLiteral("&gt;");
        else if (c == QLatin1Char('"'))
            out += QStringLiteral("&quot;");
        else if (c == QChar::Nbsp)
            out += QStringLiteral("&nbsp;");
        else if (c == QChar::LineSeparator)
            out += QStringLiteral("<br>");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;");
        else if (c != QChar::ObjectReplacementCharacter)
            out += c;
        // A blank at the start of a line would vanish too.
        afterBlank = blank || c == QChar::LineSeparator || c == QChar::Nbsp;
    }
    return out;
}

/// The style a run of text was given in the editor, as inline CSS. A font that is the document's
/// own (as a reopened message gives every run explicitly) goes with the body's style, not each run.
QString charStyle(const QTextCharFormat& format, const QFont& documentFont)
{
    QStringList declarations;
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
        declarations << QStringLiteral("color:") + format.foreground().color().name();
    if (format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush)
        declarations << QStringLiteral("background-color:") + format.background().color().name();
    QStringList documentFamilies = documentFont.families();
    if (documentFamilies.isEmpty())
        documentFamilies << documentFont.family();
    if (format.hasProperty(QTextFormat::FontFamilies) && format.fontFamilies().toStringList() != documentFamilies) {
        const QString families = familyList(format.fontFamilies().toStringList());
        if (!families.isEmpty())
            declarations << QStringLiteral("font-family:") + families;
    }
    if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0 &&
        format.fontPointSize() != documentFont.pointSizeF())
        declarations << QStringLiteral("font-size:") + number(format.fontPointSize()) + QStringLiteral("pt");
    else if (format.hasProperty(QTextFormat::FontPixelSize) && format.intProperty(QTextFormat::FontPixelSize) > 0)
        declarations << QStringLiteral("font-size:") + QString::number(format.intProperty(QTextFormat::FontPixelSize)) +
                            QStringLiteral("px");
    return declarations.join(QStringLiteral("; "));
}

/// The MIME type of image bytes by their content, or none for bytes that are no image.
std::optional<QString> imageType(const QByteArray& bytes)
{
    static const QMimeDatabase database;
    const QString type = database.mimeTypeForData(bytes).name();
    if (!type.startsWith(QLatin1String("image/")))
        return std::nullopt;
    return type;
}

/// The bytes of an image the editor shows from the message itself: a resource of the document or a
/// data: address. None for an image on the web and for any other.
std::optional<QByteArray> placedImageBytes(const QTextDocument& document, const QString& name)
{
    const QUrl url(name);
    const QVariant resource = document.resource(QTextDocument::ImageResource, url);
    if (resource.typeId() == QMetaType::QByteArray)
        return resource.toByteArray();
    if (resource.typeId() == QMetaType::QImage || resource.typeId() == QMetaType::QPixmap) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (resource.value<QImage>().save(&buffer, "PNG"))
            return png;
    }
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
        return dataImageBytes(url, std::numeric_limits<qsizetype>::max());
    // A file named in pasted HTML goes only as the editor itself shows it (through the document's
    // resource above): a file the user has not seen is never read off the disk and sent.
    return std::nullopt;
}

bool isWebAddress(const QString& name)
{
    const QString scheme = QUrl(name).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

/// Writes the document as mail HTML, block by block and run by run.
class MailHtmlWriter
{
public:
    explicit MailHtmlWriter(const QTextDocument& document)
        : m_document(document)
    {
    }

    ExportedHtml write(const QString& charsetLabel)
    {
        m_out +=
            QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"%1\" />\n</head>\n").arg(charsetLabel);
        m_out += QStringLiteral("<body style=\"") + bodyStyle() + QStringLiteral("\">\n");
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next())
            writeBlock(block);
        closeParagraph();
        closeListsAbove(0);
        writePendingBreaks();
        // Nothing after the end: a reader built on Qt would add it to the last paragraph as a blank.
        m_out += QStringLiteral("</body>\n</html>");
        return {m_out, m_images};
    }

private:
    struct OpenList
    {
        const QTextList* list;
        int level;
        QString tag;
    };

    QString bodyStyle() const
    {
        const QFont font = m_document.defaultFont();
        QStringList families = font.families();
        if (families.isEmpty())
            families << font.family();
        QString style = QStringLiteral("font-family:") + familyList(families) + QStringLiteral("; ");
        if (font.pointSizeF() > 0)
            style += QStringLiteral("font-size:") + number(font.pointSizeF()) + QStringLiteral("pt;");
        else if (font.pixelSize() > 0)
            style += QStringLiteral("font-size:%1px;").arg(font.pixelSize());
        return style;
    }

    static QString alignment(const QTextBlockFormat& format)
    {
        const Qt::Alignment horizontal = format.alignment() & Qt::AlignHorizontal_Mask;
        if (horizontal & Qt::AlignHCenter)
            return QStringLiteral("center");
        if (horizontal & Qt::AlignJustify)
            return QStringLiteral("justify");
        if (horizontal & (Qt::AlignRight | Qt::AlignTrailing))
            return QStringLiteral("right");
        return {};
    }

    static bool isEmptyBlock(const QTextBlock& block)
    {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().isValid() && !it.fragment().text().isEmpty())
                return false;
        return true;
    }

    void closeListsAbove(int level)
    {
        while (!m_lists.isEmpty() && m_lists.last().level > level) {
            m_out += QStringLiteral("</li></") + m_lists.last().tag + QStringLiteral(">\n");
            m_lists.removeLast();
        }
    }

    /// The element of a list and its list-style-type when it is not the element's own.
    static std::pair<QString, QString> listTag(const QTextListFormat& format)
    {
        static const struct
        {
            QTextListFormat::Style style;
            const char* tag;
            const char* type;
        } styles[] = {
            {QTextListFormat::ListCircle, "ul", "circle"},
            {QTextListFormat::ListSquare, "ul", "square"},
            {QTextListFormat::ListDecimal, "ol", ""},
            {QTextListFormat::ListLowerAlpha, "ol", "lower-alpha"},
            {QTextListFormat::ListUpperAlpha, "ol", "upper-alpha"},
            {QTextListFormat::ListLowerRoman, "ol", "lower-roman"},
            {QTextListFormat::ListUpperRoman, "ol", "upper-roman"},
        };
        for (const auto& entry : styles)
            if (entry.style == format.style())
                return {QLatin1String(entry.tag), QLatin1String(entry.type)};
        return {QStringLiteral("ul"), QString()}; // a disc
    }

    void writeBlock(const QTextBlock& block)
    {
        const QTextBlockFormat format = block.blockFormat();
        const QString align = alignment(format);
        if (const QTextList* list = block.textList()) {
            closeParagraph();
            if (m_pendingBreaks > 0) {
                closeListsAbove(0);
                writePendingBreaks();
                m_out += QLatin1Char('\n');
            }
            const int level = std::max(1, list->format().indent());
            closeListsAbove(level);
            if (!m_lists.isEmpty() && m_lists.last().level == level && m_lists.last().list != list)
                closeListsAbove(level - 1);
            if (!m_lists.isEmpty() && m_lists.last().list == list) {
                m_out += QStringLiteral("</li>\n");
            } else {
                const auto [tag, listStyle] = listTag(list->format());
                m_out += QLatin1Char('<') + tag;
                if (!listStyle.isEmpty())
                    m_out += QStringLiteral(" style=\"list-style-type:") + listStyle + QLatin1Char('"');
                m_out += QStringLiteral(">\n");
                m_lists.append({list, level, tag});
            }
            m_out += align.isEmpty() ? QStringLiteral("<li>")
                                     : QStringLiteral("<li style=\"text-align:") + align + QStringLiteral("\">");
            writeRuns(block);
            return;
        }
        closeListsAbove(0);
        if (isEmptyBlock(block)) {
            // An empty line is a line break at the start of the next paragraph: no empty paragraph,
            // and a reader shows it as one line, wherever the paragraph's own margins are.
            ++m_pendingBreaks;
            return;
        }
        QStringList style{QStringLiteral("margin:0")};
        // The editor keeps an indent as a level of its own; a reader gets the same space as a margin.
        const qreal left = format.leftMargin() + format.indent() * m_document.indentWidth();
        if (left > 0)
            style << QStringLiteral("margin-left:") + number(left) + QStringLiteral("px");
        if (format.textIndent() > 0)
            style << QStringLiteral("text-indent:") + number(format.textIndent()) + QStringLiteral("px");
        if (!align.isEmpty())
            style << QStringLiteral("text-align:") + align;
        const QString paragraphStyle = style.join(QStringLiteral("; "));
        // Lines of the same look run on in one paragraph, as the editor shows them, without margins between.
        if (m_paragraphOpen && paragraphStyle == m_paragraphStyle) {
            m_out += QStringLiteral("<br>");
        } else {
            closeParagraph();
            m_out += QStringLiteral("<p style=\"") + paragraphStyle + QStringLiteral("\">");
            m_paragraphOpen = true;
            m_paragraphStyle = paragraphStyle;
        }
        writePendingBreaks();
        writeRuns(block);
    }

    void writePendingBreaks()
    {
        for (; m_pendingBreaks > 0; --m_pendingBreaks)
            m_out += QStringLiteral("<br>");
    }

    void closeParagraph()
    {
        if (m_paragraphOpen)
            m_out += QStringLiteral("</p>\n");
        m_paragraphOpen = false;
    }

    void writeRuns(const QTextBlock& block)
    {
        QString href;
        bool afterBlank = true;
        forEachRun(block, [&](const QTextFragment& fragment, const QTextCharFormat& format, const QString& target) {
            if (target != href) {
                if (!href.isEmpty())
                    m_out += QStringLiteral("</a>");
                if (!target.isEmpty())
                    m_out += QStringLiteral("<a href=\"") + target.toHtmlEscaped() + QStringLiteral("\">");
                href = target;
            }
            if (format.isImageFormat()) {
                writeImage(format.toImageFormat());
                afterBlank = false;
                return;
            }
            QStringList open;
            const QString style = charStyle(format, m_document.defaultFont());
            if (!style.isEmpty())
                open << QStringLiteral("span style=\"") + style + QLatin1Char('"');
            if (format.fontWeight() >= QFont::DemiBold)
                open << QStringLiteral("b");
            if (format.fontItalic())
                open << QStringLiteral("i");
            if (format.fontUnderline())
                open << QStringLiteral("u");
            if (format.fontStrikeOut())
                open << QStringLiteral("s");
            for (const QString& tag : open)
                m_out += QLatin1Char('<') + tag + QLatin1Char('>');
            m_out += escapedText(fragment.text(), afterBlank);
            for (auto tag = open.crbegin(); tag != open.crend(); ++tag)
                m_out += QStringLiteral("</") + tag->section(QLatin1Char(' '), 0, 0) + QLatin1Char('>');
        });
        if (!href.isEmpty())
            m_out += QStringLiteral("</a>");
    }

    void writeImage(const QTextImageFormat& format)
    {
        const QString name = format.name();
        QString source;
        if (isWebAddress(name)) {
            source = name;
        } else if (const std::optional<QString> id = placedImage(name)) {
            source = QStringLiteral("cid:") + *id;
        } else {
            return; // nothing the recipient could see
        }
        m_out += QStringLiteral("<img src=\"") + source.toHtmlEscaped() + QLatin1Char('"');
        if (format.width() > 0)
            m_out += QStringLiteral(" width=\"%1\"").arg(qRound(format.width()));
        if (format.height() > 0)
            m_out += QStringLiteral(" height=\"%1\"").arg(qRound(format.height()));
        m_out += QStringLiteral(" alt=\"\">");
    }

    /// The Content-ID of the image's part, made from its bytes: the same image placed twice is one
    /// part, and the same message gives the same parts each time it is exported.
    std::optional<QString> placedImage(const QString& name)
    {
        if (const auto known = m_contentIds.constFind(name); known != m_contentIds.cend())
            return *known;
        const std::optional<QByteArray> bytes = placedImageBytes(m_document, name);
        const std::optional<QString> type = bytes ? imageType(*bytes) : std::nullopt;
        if (!type)
            return std::nullopt;
        const QString id = QStringLiteral("image-%1@vemko")
                               .arg(QString::fromLatin1(
                                   QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256).toHex().left(32)));
        if (std::none_of(m_images.cbegin(), m_images.cend(), [&id](const InlineImage& i) { return i.contentId == id; }))
            m_images.append({id, *type, *bytes});
        m_contentIds.insert(name, id);
        return id;
    }

    const QTextDocument& m_document;
    QString m_out;
    QList<OpenList> m_lists;
    InlineImages m_images;
    QHash<QString, QString> m_contentIds;
    bool m_paragraphOpen = false;
    QString m_paragraphStyle;
    int m_pendingBreaks = 0;
};

} // namespace

QString withCharacterReferences(const QString& html, const char* encoding)
{
    if (encodeExactly(html, encoding))
        return html;
    QString out;
    out.reserve(html.size());
    // Whole code points, so a surrogate pair becomes one reference.
    for (qsizetype i = 0; i < html.size();) {
        const qsizetype width = (html.at(i).isHighSurrogate() && i + 1 < html.size()) ? 2 : 1;
        const QString character = html.mid(i, width);
        if (encodeExactly(character, encoding))
            out += character;
        else
            out += QStringLiteral("&#%1;").arg(character.toUcs4().value(0));
        i += width;
    }
    return out;
}

std::optional<ExportedHtml> exportMessageHtml(const QTextDocument& document, CharacterSet characterSet)
{
    const CharacterSetCodec set = codecFor(characterSet).value_or(*codecFor(CharacterSet::Utf8));
    ExportedHtml exported = MailHtmlWriter(document).write(QLatin1String(set.label));
    exported.html = withCharacterReferences(exported.html, set.encoding);
    // Encoded and decoded back in the set: the round trip of encodeExactly gives the same text.
    const std::optional<QByteArray> bytes = encodeExactly(exported.html, set.encoding);
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    return exported;
}

std::optional<QString> exportHtml(const QTextDocument& document, CharacterSet characterSet)
{
    if (std::optional<ExportedHtml> exported = exportMessageHtml(document, characterSet))
        return std::move(exported->html);
    return std::nullopt;
}

QString plainTextRendering(const QTextDocument& document)
{
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString marker;
        if (const QTextList* list = block.textList()) {
            const QTextListFormat format = list->format();
            const int depth = std::max(1, format.indent()) - 1;
            const QString label = isBullet(format.style()) ? QStringLiteral("-") : list->itemText(block);
            marker = QString(2 * depth, QLatin1Char(' ')) + label + QLatin1Char(' ');
        }
        // A line break inside a list item continues under the item's text.
        const QString continuation = QLatin1Char('\n') + QString(marker.size(), QLatin1Char(' '));
        lines << marker + plainBlockText(block).replace(QChar::LineSeparator, continuation);
    }
    return lines.join(QLatin1Char('\n'));
}
