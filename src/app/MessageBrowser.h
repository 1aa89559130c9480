#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <optional>

/// A message's own inline parts (images), by Content-ID without its angle brackets.
using InlineParts = QHash<QString, QByteArray>;

/// The bytes of a data: image address up to maxSize characters long; none for any other address.
std::optional<QByteArray> dataImageBytes(const QUrl& url, qsizetype maxSize);

/// A document for message and page HTML that loads nothing from outside the message: an image
/// shows only when it is one of the message's own parts (a `cid:` URL) or a small `data:` image,
/// which holds its bytes itself; `file:`, `http(s):`, relative and every other URL load nothing, and
/// style sheets and other resources never load. An image that is not shown is a small box.
class MessageDocument : public QTextDocument
{
    Q_OBJECT

public:
    explicit MessageDocument(QObject* parent = nullptr);

    /// The parts `cid:` URLs name; set before the HTML that uses them.
    void setInlineParts(InlineParts parts) { m_parts = std::move(parts); }
    /// The images of the document that are not shown, counted by the host they would come from
    /// (empty for files, relative URLs, too large `data:` images and other schemes).
    QMap<QString, int> imagesNotShown() const;
    /// Every URL the document was asked to load and did not, in order (each time it was asked).
    const QList<QUrl>& refusedUrls() const { return m_refused; }

    /// The largest `data:` URL shown, in characters, and the largest image side, in pixels.
    static constexpr qsizetype kMaxDataUrl = 256 * 1024;
    static constexpr int kMaxImageSide = 4096;

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    bool isShown(const QUrl& url) const;

    InlineParts m_parts;
    QList<QUrl> m_refused;
};

/// A read-only view of message or page HTML over a MessageDocument. A click on a link goes nowhere
/// (a page may link anywhere, files included); hovering shows the link's address as plain text.
/// The editor's tooltips (a link's address, an element's title) show as written: Qt would render
/// a pasted title attribute as rich text, which loads what its images name.
void showToolTipsAsWritten(QTextEdit* editor);

class MessageBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    explicit MessageBrowser(QWidget* parent = nullptr);

    MessageDocument* messageDocument() const { return m_document; }
    /// Shows the HTML with the message's own parts for its `cid:` images.
    void showHtml(const QString& html, InlineParts parts = {});
    /// One line saying which images are not shown ("3 images from example.com are not shown."), or
    /// empty when every image shows.
    QString notShownNotice() const;

    /// Nothing: the browser never navigates, so nothing is read for it.
    QVariant loadResource(int type, const QUrl& name) override;

private:
    MessageDocument* m_document;
};
