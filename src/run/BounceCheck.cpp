/*
 * Turns what a mailbox pass reports about one run into journal records, entries on the do-not-mail
 * list and a Result for the caller. check() starts the pass and works in its callback: changed
 * bounces are journaled first, then unsubscribe requests are taken, and last the hard bounces go
 * on the list if that was asked for. The list path, the key and the flag are read when the
 * callback runs, so setDoNotMail belongs before check(). Most steps report failure through
 * Result::error and let the later ones go on.
 */
#include "BounceCheck.h"

#include "DoNotMailList.h"
#include "SingleLine.h"
#include "UnsubscribeRequests.h"

#include <QFileInfo>

BounceCheck::BounceCheck(ImapAccount account, QObject* parent)
    : QObject(parent)
    , m_check(std::move(account))
{
}

void BounceCheck::setDoNotMail(const QString& listPath, const QByteArray& tokenKey, bool addHardBounces)
{
    m_doNotMailPath = listPath;
    m_tokenKey = tokenKey;
    m_addHardBounces = addHardBounces;
}

std::optional<int> BounceCheck::addToDoNotMail(const QString& listPath, const QList<SendJournal::Bounce>& bounces,
                                               const QDate& date)
{
    DoNotMailList list = DoNotMailList::read(listPath);
    int added = 0;
    for (const SendJournal::Bounce& bounce : bounces) {
        // A status of 5.1.1 gives the reason "bounced (5.1.1)"; without a status it is plain
        // "bounced".
        const QString reason = bounce.status.isEmpty() ? tr("bounced") : tr("bounced (%1)").arg(bounce.status);
        if (list.add({bounce.address, date, reason}))
            ++added;
    }
    // When each address was on the list already, the file is not written and the answer is 0,
    // which is a success; nullopt stands for a failed save.
    if (added > 0 && !list.save())
        return std::nullopt;
    return added;
}

QString BounceCheck::takeUnsubscribes(const QString& journalFolder, const QStringList& subjects, Result& result) const
{
    if (subjects.isEmpty() || m_tokenKey.isEmpty())
        return {};
    const UnsubscribeMatches matches = matchUnsubscribeRequests(subjects, journalFolder, m_tokenKey);
    // A request read again by a later check is recorded once per run.
    QHash<QString, QStringList> fresh;
    // Holds the recorded requests of each journal already looked at, so that a journal named by
    // many matches is read once.
    QHash<QString, QStringList> known;
    for (const UnsubscribeMatches::Match& match : matches.matched) {
        if (!known.contains(match.journal))
            known.insert(match.journal, SendJournal::read(match.journal).unsubscribed);
        if (!known[match.journal].contains(match.address, Qt::CaseInsensitive))
            fresh[match.journal].append(match.address);
    }
    QString error;
    // A journal that cannot be written does not keep the others from being written. People are
    // counted after their journal took them, so the number leaves out those of a failed write.
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) {
        if (SendJournal::recordUnsubscribes(it.key(), it.value(), QDateTime::currentDateTimeUtc()))
            result.unsubscribed += int(it.value().size());
        else
            error = tr("The run's journal could not be written.");
    }
    // The list is offered all matches, not just the fresh ones: someone whose request is in the
    // journal already but who is missing from the list still gets there.
    if (!m_doNotMailPath.isEmpty() && !matches.matched.isEmpty()) {
        DoNotMailList list = DoNotMailList::read(m_doNotMailPath);
        const int added = matches.addTo(list, QDate::currentDate());
        // This error is returned in place of a journal error from the loop above, and the count of
        // added people stays as it was.
        if (added > 0 && !list.save())
            return tr("The do-not-mail list could not be written: %1").arg(list.error());
        result.addedToDoNotMail += added;
    }
    return error;
}

QList<SendJournal::Bounce> BounceCheck::newBounces(const SendJournal::Run& run, const MailboxFindings& findings,
                                                   const QDateTime& now)
{
    QList<SendJournal::Bounce> bounces;
    for (const BounceMatch& match : findings.bounces) {
        // Any kind other than Failed is recorded as Delayed. The texts pass through singleLine
        // before the comparison below, which therefore compares them in the form in which they are
        // recorded.
        SendJournal::Bounce bounce{
            match.address,
            match.recipient.kind == BouncedRecipient::Kind::Failed ? SendJournal::Bounce::State::Bounced
                                                                   : SendJournal::Bounce::State::Delayed,
            singleLine(match.recipient.status, 40), singleLine(match.recipient.diagnostic, 500), now};
        // A second check finds the same reports: only what changed is recorded again.
        const std::optional<SendJournal::Bounce> known = run.lastBounce(match.address);
        // Someone recorded as delayed who now failed differs in state and gets a new record; the
        // same report read twice differs in nothing and is passed over.
        if (known && known->state == bounce.state && known->status == bounce.status &&
            known->diagnostic == bounce.diagnostic)
            continue;
        bounces.append(bounce);
    }
    return bounces;
}

void BounceCheck::check(const SendJournal::Run& run, Done done)
{
    const QHash<QString, QString> sent = run.sentMessageIds();
    const QString path = run.path;
    // Reports come after the message: nothing before the day the run began is read.
    const QDate since = run.started.toUTC().date().addDays(-1);
    // The run is captured as a copy, since the caller's reference need not last until the
    // callback. The callback also uses this object, which must live until then.
    m_check.checkBounces(since, sent, [this, path, run, done = std::move(done)](const MailboxFindings& findings) {
        Result result;
        result.error = findings.error;
        result.read = findings.messagesRead;
        result.matchedUids = findings.matchedUids;
        const QList<SendJournal::Bounce> bounces = newBounces(run, findings, QDateTime::currentDateTimeUtc());
        for (const SendJournal::Bounce& bounce : bounces)
            ++(bounce.state == SendJournal::Bounce::State::Bounced ? result.bounced : result.delayed);
        // Recorded before the mailbox error is looked at, so that what was found before the
        // reading broke off is kept.
        if (!bounces.isEmpty() && !SendJournal::recordBounces(path, bounces))
            result.error = tr("The run's journal could not be written.");
        // Tests the mailbox's own error, not result.error: a journal that could not be written
        // does not stop the unsubscribe requests and the list below.
        if (!findings.error.isEmpty()) {
            done(result);
            return;
        }
        const QString unsubscribeError = takeUnsubscribes(QFileInfo(path).path(), findings.unsubscribeSubjects, result);
        if (result.error.isEmpty())
            result.error = unsubscribeError;
        // Read after takeUnsubscribes has saved its additions, so a person who both bounced and
        // asked to be left out is not offered again as a hard bounce.
        const DoNotMailList onList = m_doNotMailPath.isEmpty() ? DoNotMailList() : DoNotMailList::read(m_doNotMailPath);
        for (const SendJournal::Bounce& bounce : bounces)
            if (bounce.state == SendJournal::Bounce::State::Bounced && !onList.contains(bounce.address))
                result.hardBounces.append(bounce);
        if (m_addHardBounces && !m_doNotMailPath.isEmpty() && !result.hardBounces.isEmpty()) {
            if (const std::optional<int> added =
                    addToDoNotMail(m_doNotMailPath, result.hardBounces, QDate::currentDate())) {
                result.addedToDoNotMail += *added;
                // What stays in hardBounces is what the list still lacks. It is emptied after a
                // successful save and left whole after a failed one.
                result.hardBounces.clear();
            } else if (result.error.isEmpty()) {
                result.error = tr("The do-not-mail list could not be written.");
            }
        }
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
