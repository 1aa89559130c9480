#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

/// One mailbox of an IMAP account as its LIST response names it.
struct ImapFolder
{
    QByteArray name;        ///< as the server spells it (modified UTF-7), for commands
    QString displayName;    ///< decoded, for people
    QStringList attributes; ///< e.g. "\\HasNoChildren", "\\Sent", letter case as sent
    QChar delimiter;        ///< the hierarchy separator, null when the server gives NIL

    bool hasAttribute(QLatin1StringView attribute) const;
};

/// The folders named by the untagged LIST responses in a server's answer; lines that are not
/// LIST responses, or that cannot be read, are passed over.
QList<ImapFolder> parseListResponses(QByteArrayView responses);

/// Modified UTF-7 (RFC 3501 §5.1.3) to text; none when the name is not well-formed.
std::optional<QString> decodeMailboxName(QByteArrayView name);

/// Where sent messages go: the folder marked \Sent (RFC 6154), else the first one whose name is
/// one the common mail programs use, compared case-blind on the last level of the name.
std::optional<ImapFolder> sentFolder(const QList<ImapFolder>& folders);
