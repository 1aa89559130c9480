#pragma once

#include "ImapFolders.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

/// How to reach and log in to the account's incoming side. TLS is never optional: implicit TLS
/// when useSSL is set (port 993), else STARTTLS, required before any credential goes out.
struct ImapAccount
{
    QString server;
    int port = 993;
    bool useSSL = true;
    QString username;
    QString password;    ///< used when no bearer token is given
    QString bearerToken; ///< an OAuth2 access token: XOAUTH2 or OAUTHBEARER, whichever the server offers
    std::optional<QString> trustedCertificatesFile; ///< extra authorities (PEM), beside the system's
};

/// One connection to an IMAP account, driven by libcurl on a thread of its own so that no call
/// waits on the network. Requests run one after another, in the order given, over one connection
/// kept open between them; each answer comes back on the thread that made the session, through
/// the event loop, never from inside the call. Destroying the session cancels what is under way
/// and drops the answers still to come.
class ImapSession : public QObject
{
    Q_OBJECT

public:
    using FoldersDone = std::function<void(const QList<ImapFolder>& folders, const QString& error)>;
    using Done = std::function<void(const QString& error)>;

    explicit ImapSession(ImapAccount account, QObject* parent = nullptr);
    ~ImapSession() override;

    /// Every mailbox of the account (LIST "" "*"). The error is empty on success.
    void listFolders(FoldersDone done);
    /// Stores the message's bytes as they are in the folder, flagged \Seen.
    void append(const QByteArray& folderName, const QByteArray& message, Done done);

    using UidsDone = std::function<void(const QList<quint32>& uids, const QString& error)>;
    using MessageDone = std::function<void(const QByteArray& message, const QString& error)>;
    /// The UIDs of the folder's messages that arrived on or after the day (UID SEARCH SINCE), and
    /// that also meet the further search keys, when given (written by the caller, never from outside).
    void searchSince(const QByteArray& folderName, QDate day, UidsDone done, const QByteArray& alsoMatching = {});
    /// One message's bytes; an unread message stays unread.
    void fetch(const QByteArray& folderName, quint32 uid, MessageDone done);
    /// Moves messages to another folder (UID MOVE), the only change made to a mailbox besides
    /// appending, and only when the user asks for it.
    void move(const QByteArray& folderName, const QList<quint32>& uids, const QByteArray& toFolder, Done done);

    /// Seconds a connection may take to open, and an exchange may go without a byte, for tests.
    void setTimeoutSeconds(int seconds);

    /// The access token the next login uses, for the requests made after this call; a connection
    /// already logged in is kept as it is.
    void setBearerToken(const QString& token);
    /// Whether the answer being handed over failed because the server refused the login: read it
    /// inside a request's callback, where a stale access token can still be replaced.
    bool lastLoginRefused() const { return m_loginRefused; }

private:
    class Worker;
    /// Takes an answer from the worker's thread, to be called on this object's.
    void post(std::function<void()> call);
    void answerNext();

    std::mutex m_answersLock;
    std::deque<std::function<void()>> m_answers;
    std::shared_ptr<Worker> m_worker;
    bool m_loginRefused = false;
};
