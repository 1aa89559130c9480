#pragma once

#include "ImapSession.h"

#include <QObject>
#include <QStringList>
#include <deque>
#include <functional>

/// Copies of a run's accepted messages, put into the account's Sent folder one after another over
/// one IMAP connection kept for the run. A copy that cannot be stored never changes what happened
/// to the person: the first failure is reported once, with its reason, and the people whose copies
/// are missing are counted.
class SentCopies : public QObject
{
    Q_OBJECT

public:
    explicit SentCopies(ImapAccount account, QObject* parent = nullptr);

    /// Queues the copy of the message sent to the person: its exact bytes.
    void keep(const QString& person, const QByteArray& message);
    /// The same, the bytes made only when the copy's turn comes, so that a queue of large messages
    /// does not stand in memory.
    void keep(const QString& person, std::function<QByteArray()> message);

    /// No copy is waiting or under way.
    bool idle() const { return m_queue.empty() && !m_busy; }
    /// The people whose copies could not be stored, in the order they were sent.
    QStringList missing() const { return m_missing; }
    /// The folder the copies go to, once found.
    QString folder() const { return m_folder ? m_folder->displayName : QString(); }

    ImapSession& session() { return m_session; }

    /// The access token the next login uses: the account's token source gave a fresh one.
    void setBearerToken(const QString& token) { m_session.setBearerToken(token); }
    /// Asks the account's token source for a fresh token and hands it (empty when there is none)
    /// to the function given, once, from the event loop.
    using TokenRenewal = std::function<void(std::function<void(const QString& token)>)>;
    /// Where a fresh token comes from when the server refuses the login: the refused copy is tried
    /// once more with it. Without one, a refused login misses the copy as any other failure does.
    void setTokenRenewal(TokenRenewal renewal) { m_renewToken = std::move(renewal); }

Q_SIGNALS:
    /// The first copy that could not be stored, and why; at most once.
    void failed(const QString& reason);
    /// One copy's end: stored when the error is empty.
    void copied(const QString& person, const QString& error);
    /// The queue has run dry.
    void drained();

private:
    struct Copy
    {
        QString person;
        std::function<QByteArray()> message;
    };

    void next();
    void missed(const Copy& copy, const QString& reason);
    /// Whether a refused login is being tried again with a fresh token.
    bool renewingToken();

    ImapSession m_session;
    std::deque<Copy> m_queue;
    std::optional<ImapFolder> m_folder;
    QString m_noFolder; ///< why no folder can be used, once that is known
    QStringList m_missing;
    bool m_busy = false;
    bool m_reported = false;
    TokenRenewal m_renewToken;
    bool m_renewed = false; ///< a fresh token has been asked for since the last login that worked
};
