#pragma once

#include "MailboxCheck.h"
#include "SendJournal.h"

#include <QObject>
#include <functional>

/// Reads the inbox for what became of one run's messages (bounces and delays, matched by the
/// Message-ID the journal recorded for each accepted message) and adds what it finds to the run's
/// journal, so that History keeps it. Requests to unsubscribe found in the same pass are matched by
/// their token to the run that sent it, recorded in that run's journal and put on the do-not-mail
/// list. The mailbox is left as it is unless moveMatched is asked for.
class BounceCheck : public QObject
{
    Q_OBJECT

public:
    struct Result
    {
        int bounced = 0;                        ///< people newly marked bounced by this check
        int delayed = 0;                        ///< and delayed
        int unsubscribed = 0;                   ///< people newly recorded as having asked to unsubscribe, in any run
        int addedToDoNotMail = 0;               ///< people this check put on the do-not-mail list
        QList<SendJournal::Bounce> hardBounces; ///< the newly bounced, not yet on the do-not-mail list
        int read = 0;                           ///< reports read from the inbox
        QList<quint32> matchedUids;
        QString error; ///< why the inbox could not be read; empty when it was
    };

    explicit BounceCheck(ImapAccount account, QObject* parent = nullptr);

    /// Where the people who asked to be left out go: the do-not-mail list file and this
    /// installation's token key. Without a key, unsubscribe requests are not matched; with
    /// addHardBounces, the newly bounced go on the list too.
    void setDoNotMail(const QString& listPath, const QByteArray& tokenKey, bool addHardBounces);
    /// Puts the bounced people on the list, dated `date`, saved; how many were new to it, or none
    /// when the file could not be written.
    static std::optional<int> addToDoNotMail(const QString& listPath, const QList<SendJournal::Bounce>& bounces,
                                             const QDate& date);

    using Done = std::function<void(const Result&)>;
    void check(const SendJournal::Run& run, Done done);
    /// The account's folders, for the question where matched reports go.
    void listFolders(ImapSession::FoldersDone done);
    void moveMatched(const QList<quint32>& uids, const QByteArray& folder, ImapSession::Done done);

    /// The journal records a check adds: those of the findings not already recorded the same way.
    static QList<SendJournal::Bounce> newBounces(const SendJournal::Run& run, const MailboxFindings& findings,
                                                 const QDateTime& now);

private:
    /// Matches the requests, records them in their runs' journals and on the list; an error or empty.
    QString takeUnsubscribes(const QString& journalFolder, const QStringList& subjects, Result& result) const;

    MailboxCheck m_check;
    QString m_doNotMailPath;
    QByteArray m_tokenKey;
    bool m_addHardBounces = false;
};
