#pragma once

#include "MailboxCheck.h"
#include "SendJournal.h"

#include <QObject>
#include <functional>

/// Reads the inbox for what became of one run's messages (bounces and delays, matched by the
/// Message-ID the journal recorded for each accepted message) and adds what it finds to the run's
/// journal, so that History keeps it. The mailbox is left as it is unless moveMatched is asked for.
class BounceCheck : public QObject
{
    Q_OBJECT

public:
    struct Result
    {
        int bounced = 0; ///< people newly marked bounced by this check
        int delayed = 0; ///< and delayed
        int read = 0;    ///< reports read from the inbox
        QList<quint32> matchedUids;
        QString error; ///< why the inbox could not be read; empty when it was
    };

    explicit BounceCheck(ImapAccount account, QObject* parent = nullptr);

    using Done = std::function<void(const Result&)>;
    void check(const SendJournal::Run& run, Done done);
    /// The account's folders, for the question where matched reports go.
    void listFolders(ImapSession::FoldersDone done);
    void moveMatched(const QList<quint32>& uids, const QByteArray& folder, ImapSession::Done done);

    /// The journal records a check adds: those of the findings not already recorded the same way.
    static QList<SendJournal::Bounce> newBounces(const SendJournal::Run& run, const MailboxFindings& findings,
                                                 const QDateTime& now);

private:
    MailboxCheck m_check;
};
