#pragma once

#include "BounceReport.h"
#include "ImapSession.h"

#include <QDate>
#include <QObject>

/// What the inbox says about a run, read once.
struct MailboxFindings
{
    QList<BounceMatch> bounces;      ///< one per person at most: the latest report about them
    QList<quint32> matchedUids;      ///< the messages those came from, for moving them if asked
    QStringList unsubscribeSubjects; ///< subjects of the other messages that ask to unsubscribe, in order
    int messagesRead = 0;            ///< candidates read (the server's search leaves the rest unread)
    QString error;                   ///< why the inbox could not be read; empty when it was
};

/// Reads the inbox for reports about what a run sent: delivery failures and delays, and the
/// requests to unsubscribe that the List-Unsubscribe address received (their subjects carry the
/// token). Only messages that arrived since the run began and look like either are read, and the mailbox is left as it
/// was (nothing flagged, moved or deleted) unless moveMatched is asked for.
class MailboxCheck : public QObject
{
    Q_OBJECT

public:
    explicit MailboxCheck(ImapAccount account, QObject* parent = nullptr);

    using Done = std::function<void(const MailboxFindings&)>;
    /// sent: each message's Message-ID (no angle brackets) to the person's address.
    void checkBounces(QDate since, const QHash<QString, QString>& sent, Done done);
    /// Moves the matched reports out of the inbox, into the folder (created by the user).
    void moveMatched(const QList<quint32>& uids, const QByteArray& folder, ImapSession::Done done);

    ImapSession& session() { return m_session; }

private:
    void readNext(std::shared_ptr<MailboxFindings> findings, std::shared_ptr<QList<quint32>> left,
                  QHash<QString, QString> sent, Done done);

    ImapSession m_session;
};
