#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

/// A composed message read back as a mail reader sees it: the decoded header fields and the parts
/// in the order they were written, alternatives flattened into their container's place.
struct MessageParts
{
    struct Part
    {
        QString mimeType;         ///< "text/html", "application/pdf", …
        QString fileName;         ///< an attachment's name; empty for a text part
        QString text;             ///< a text part's content, decoded from its charset
        qint64 size = 0;          ///< the decoded content's bytes
        bool alternative = false; ///< one of the bodies of a multipart/alternative
        QString contentId;        ///< the Content-ID without its angle brackets, if any
        QByteArray content;       ///< the decoded content of a part with a Content-ID (an inline image)
    };

    bool valid = false; ///< false when the bytes hold no message
    QString from;
    QString to;
    QString subject;
    QList<Part> parts;
};

/// Parses the bytes composeMessage wrote (or any MIME message) with the MIME library.
MessageParts readMessageParts(const QByteArray& bytes);
