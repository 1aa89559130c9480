#include "MessageBrowser.h"

#include "PlainToolTip.h"

#include <QBuffer>
#include <QHelpEvent>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QToolTip>
#include <algorithm>
#include <optional>

/// A `data:` URL (RFC 2397) of an image type.
std::optional<QByteArray> dataImageBytes(const QUrl& url, qsizetype maxSize)
{
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QByteArray encoded = url.toEncoded();
    if (encoded.size() > maxSize)
        return std::nullopt;
    const qsizetype comma = encoded.indexOf(',');
    if (comma < 0)
        return std::nullopt;
    const QByteArray header = QByteArray::fromPercentEncoding(encoded.mid(5, comma - 5)).trimmed().toLower();
    if (!header.startsWith("image/"))
        return std::nullopt;
    const QByteArray payload = QByteArray::fromPercentEncoding(encoded.mid(comma + 1));
    return header.endsWith(";base64") ? QByteArray::fromBase64(payload) : payload;
}

namespace {

/// Whether the bytes hold an image no larger than a message's image can sensibly be: a few
/// kilobytes of PNG can declare a picture of gigabytes. Only the header is read.
bool isAcceptableImage(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    return reader.canRead() && size.isValid() && size.width() <= MessageDocument::kMaxImageSide &&
           size.height() <= MessageDocument::kMaxImageSide;
}

QImage decodedImage(const QByteArray& bytes)
{
    return isAcceptableImage(bytes) ? QImage::fromData(bytes) : QImage();
}

/// What stands where an image is not shown: a light box with a cross, scaled to the image's
/// width and height when the HTML gives them.
QImage placeholderImage()
{
    static const QImage image = [] {
        QImage box(24, 24, QImage::Format_ARGB32_Premultiplied);
        box.fill(QColor(0xf0, 0xf0, 0xf0));
        QPainter painter(&box);
        painter.setPen(QColor(0xa0, 0xa0, 0xa0));
        painter.drawRect(0, 0, 23, 23);
        painter.drawLine(5, 5, 18, 18);
        painter.drawLine(18, 5, 5, 18);
        return box;
    }();
    return image;
}

QString contentIdOf(const QUrl& url)
{
    if (url.scheme().compare(QLatin1String("cid"), Qt::CaseInsensitive) != 0)
        return {};
    return url.path(QUrl::FullyDecoded);
}

/// Answers the viewport's tooltip events before the editor does.
class ToolTipFilter : public QObject
{
public:
    explicit ToolTipFilter(QTextEdit* editor)
        : QObject(editor)
        , m_editor(editor)
    {
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        QString text = m_editor->anchorAt(help->pos());
        if (text.isEmpty())
            text = m_editor->cursorForPosition(help->pos()).charFormat().toolTip();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), plainToolTip(text), m_editor->viewport());
        return true;
    }

private:
    QTextEdit* m_editor;
};

} // namespace

void showToolTipsAsWritten(QTextEdit* editor)
{
    editor->viewport()->installEventFilter(new ToolTipFilter(editor));
}

MessageDocument::MessageDocument(QObject* parent)
    : QTextDocument(parent)
{
}

bool MessageDocument::isShown(const QUrl& url) const
{
    if (const QString id = contentIdOf(url); !id.isEmpty()) {
        const auto part = m_parts.constFind(id);
        return part != m_parts.cend() && isAcceptableImage(*part);
    }
    const std::optional<QByteArray> bytes = dataImageBytes(url, MessageDocument::kMaxDataUrl);
    return bytes && isAcceptableImage(*bytes);
}

QVariant MessageDocument::loadResource(int type, const QUrl& name)
{
    // Only images ever show, and only from the message itself. QTextDocument's own loader would
    // read any local file a URL names (file:///dev/zero never ends), and a style sheet or a frame
    // would bring in more of the same.
    if (type == QTextDocument::ImageResource) {
        std::optional<QByteArray> bytes;
        if (const QString id = contentIdOf(name); !id.isEmpty()) {
            if (const auto part = m_parts.constFind(id); part != m_parts.cend())
                bytes = *part;
        } else {
            bytes = dataImageBytes(name, MessageDocument::kMaxDataUrl);
        }
        if (bytes) {
            const QImage image = decodedImage(*bytes);
            if (!image.isNull())
                return image;
        }
        m_refused.append(name);
        return placeholderImage();
    }
    m_refused.append(name);
    return {};
}

QMap<QString, int> MessageDocument::imagesNotShown() const
{
    QMap<QString, int> counts;
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QUrl url(format.toImageFormat().name());
            if (!isShown(url))
                ++counts[url.host()];
        }
    }
    return counts;
}

MessageBrowser::MessageBrowser(QWidget* parent)
    : QTextBrowser(parent)
    , m_document(new MessageDocument(this))
{
    setDocument(m_document);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    showToolTipsAsWritten(this);
}

void MessageBrowser::showHtml(const QString& html, InlineParts parts)
{
    m_document->setInlineParts(std::move(parts));
    setHtml(html);
    // A mail reader, like any browser, draws no line for a <br> that ends a paragraph; Qt draws one.
    // The editor writes its empty paragraphs as <p><br /></p>: without this, each blank line typed
    // would show as two.
    QTextCursor cursor(m_document);
    cursor.beginEditBlock();
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        if (block.length() < 2 || !block.text().endsWith(QChar::LineSeparator))
            continue;
        cursor.setPosition(block.position() + block.length() - 2);
        cursor.deleteChar();
    }
    cursor.endEditBlock();
}

QString MessageBrowser::notShownNotice() const
{
    const QMap<QString, int> counts = m_document->imagesNotShown();
    QList<std::pair<QString, int>> hosts;
    int elsewhere = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.key().isEmpty())
            elsewhere += it.value();
        else
            hosts.append({it.key(), it.value()});
    }
    // The hosts with the most images by name; a page of many hosts does not make a line of them.
    std::stable_sort(hosts.begin(), hosts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    constexpr qsizetype kNamedHosts = 3;
    QStringList sentences;
    int others = 0;
    for (qsizetype i = 0; i < hosts.size(); ++i) {
        const auto& [host, count] = hosts.at(i);
        if (i >= kNamedHosts)
            others += count;
        else if (count == 1)
            sentences << tr("1 image from %1 is not shown.").arg(host);
        else
            sentences << tr("%1 images from %2 are not shown.").arg(QString::number(count), host);
    }
    if (others > 0)
        sentences << tr("%1 more from %2 other places.")
                         .arg(QString::number(others), QString::number(hosts.size() - kNamedHosts));
    if (elsewhere == 1)
        sentences << tr("1 image without a web address is not shown.");
    else if (elsewhere > 1)
        sentences << tr("%1 images without a web address are not shown.").arg(elsewhere);
    return sentences.join(QLatin1Char(' '));
}

QVariant MessageBrowser::loadResource(int, const QUrl&)
{
    return {};
}
