#pragma once

#include "MailSettings.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QTextDocument;

/// A message kept to start others from: what the window holds of it, in one file that stands alone
/// (its images inside it), so it can be mailed to a colleague or kept beside the list it is for.
struct MessageTemplate
{
    Q_DECLARE_TR_FUNCTIONS(MessageTemplate)

public:
    /// An image of the message, under the name its HTML uses for it, as PNG bytes.
    struct Image
    {
        QString name;
        QByteArray png;
        bool operator==(const Image&) const = default;
    };

    QString subject;
    QString html; ///< the rich text as the editor holds it
    QList<Image> images;
    ContentType contentType = ContentType::Html;
    QStringList attachments;
    QString pageAddress;

    /// The format written; a file of a later one is refused rather than half understood.
    static constexpr int kVersion = 1;
    static constexpr const char* kSuffix = "vemko-template";

    /// The document's text and the images it shows; a document's own images (pasted, dropped) are
    /// kept, an image it only links to is not.
    static MessageTemplate fromDocument(const QTextDocument& document);
    /// Puts the text and its images into the document.
    void toDocument(QTextDocument& document) const;

    /// Written whole or not at all; the error when it could not be, empty when it was.
    QString save(const QString& path) const;
    /// The template in the file, or the reason it cannot be read: not there, not a template, a
    /// later version. Nothing is half read.
    struct Loaded;
    static Loaded load(const QString& path);

    bool operator==(const MessageTemplate&) const = default;
};

struct MessageTemplate::Loaded
{
    std::optional<MessageTemplate> message;
    QString error;
};
