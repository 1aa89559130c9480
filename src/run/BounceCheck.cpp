#include "BounceCheck.h"

#include "SingleLine.h"

BounceCheck::BounceCheck(ImapAccount account, QObject* parent)
    : QObject(parent)
    , m_check(std::move(account))
{
}

QList<SendJournal::Bounce> BounceCheck::newBounces(const SendJournal::Run& run, const MailboxFindings& findings,
                                                   const QDateTime& now)
{
    QList<SendJournal::Bounce> bounces;
    for (const BounceMatch& match : findings.bounces) {
        SendJournal::Bounce bounce{
            match.address,
            match.recipient.kind == BouncedRecipient::Kind::Failed ? SendJournal::Bounce::State::Bounced
                                                                   : SendJournal::Bounce::State::Delayed,
            singleLine(match.recipient.status, 40), singleLine(match.recipient.diagnostic, 500), now};
        // A second check finds the same reports: only what changed is recorded again.
        const std::optional<SendJournal::Bounce> known = run.lastBounce(match.address);
        if (known && known->state == bounce.state && known->status == bounce.status &&
            known->diagnostic == bounce.diagnostic)
            continue;
        bounces.append(bounce);
    }
    return bounces;
}

void BounceCheck::check(const SendJournal::Run& run, Done done)
{
    // Requests sent to the List-Unsubscribe address come back through this same pass once messages
    // carry unsubscribe tokens: they are to be matched by token here and recorded like the bounces.
    const QHash<QString, QString> sent = run.sentMessageIds();
    const QString path = run.path;
    // Reports come after the message: nothing before the day the run began is read.
    const QDate since = run.started.toUTC().date().addDays(-1);
    m_check.checkBounces(since, sent, [path, run, done = std::move(done)](const MailboxFindings& findings) {
        Result result;
        result.error = findings.error;
        result.read = findings.messagesRead;
        result.matchedUids = findings.matchedUids;
        const QList<SendJournal::Bounce> bounces = newBounces(run, findings, QDateTime::currentDateTimeUtc());
        for (const SendJournal::Bounce& bounce : bounces)
            ++(bounce.state == SendJournal::Bounce::State::Bounced ? result.bounced : result.delayed);
        if (!bounces.isEmpty() && !SendJournal::recordBounces(path, bounces))
            result.error = tr("The run's journal could not be written.");
        done(result);
    });
}

void BounceCheck::listFolders(ImapSession::FoldersDone done)
{
    m_check.session().listFolders(std::move(done));
}

void BounceCheck::moveMatched(const QList<quint32>& uids, const QByteArray& folder, ImapSession::Done done)
{
    m_check.moveMatched(uids, folder, std::move(done));
}
