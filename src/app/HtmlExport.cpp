#include "HtmlExport.h"

#include "CharacterSets.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <memory>

namespace {

/// One style attribute's declarations without the editor's own (-qt-…) properties, and with the
/// generic font families unquoted: toHtml quotes every family, and a quoted 'sans-serif' names a
/// font called so rather than the reader's sans-serif face.
QString readerStyle(QString declarations)
{
    static const QRegularExpression privateProperty(QStringLiteral("\\s*-qt-[a-z-]+\\s*:[^;]*(;|$)"));
    static const QRegularExpression genericFamily(
        QStringLiteral("'(serif|sans-serif|monospace|cursive|fantasy|system-ui)'"));
    declarations.remove(privateProperty);
    declarations.replace(genericFamily, QStringLiteral("\\1"));
    return declarations;
}

/// The document's HTML as a mail reader should get it. Only attributes are touched: toHtml
/// escapes every quote in the text, so `style="` never starts inside it.
QString readerHtml(const QTextDocument& document)
{
    // The editor keeps a paragraph's indent as a level of its own, which only it understands; a
    // reader gets the same space as a left margin.
    const std::unique_ptr<QTextDocument> copy(document.clone());
    for (QTextBlock block = copy->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        if (format.indent() <= 0)
            continue;
        format.setLeftMargin(format.leftMargin() + format.indent() * copy->indentWidth());
        format.setIndent(0);
        QTextCursor(block).setBlockFormat(format);
    }
    QString html = copy->toHtml();
    html.remove(QStringLiteral("<meta name=\"qrichtext\" content=\"1\" />"));

    static const QRegularExpression styleAttribute(QStringLiteral(" style=\"([^\"]*)\""));
    QString out;
    out.reserve(html.size());
    qsizetype done = 0;
    for (QRegularExpressionMatchIterator it = styleAttribute.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(html).mid(done, match.capturedStart() - done);
        const QString style = readerStyle(match.captured(1));
        if (!style.trimmed().isEmpty())
            out += QStringLiteral(" style=\"") + style + QLatin1Char('"');
        done = match.capturedEnd();
    }
    out += QStringView(html).mid(done);
    return out;
}

bool isBullet(QTextListFormat::Style style)
{
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
           style == QTextListFormat::ListSquare;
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
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const QTextCharFormat format = fragment.charFormat();
        const QString target = format.isAnchor() ? format.anchorHref() : QString();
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
    }
    endLink();
    return out;
}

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

std::optional<QString> exportHtml(const QTextDocument& document, CharacterSet characterSet)
{
    const CharacterSetCodec set = codecFor(characterSet).value_or(*codecFor(CharacterSet::Utf8));
    QString html = readerHtml(document);
    html.replace(QStringLiteral("<meta charset=\"utf-8\" />"),
                 QStringLiteral("<meta charset=\"%1\" />").arg(QLatin1String(set.label)));
    html = withCharacterReferences(html, set.encoding);

    // Encoded and decoded back in the set: the round trip of encodeExactly gives the same text.
    const std::optional<QByteArray> bytes = encodeExactly(html, set.encoding);
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    return html;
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
