#include "FakeDelivery.h"
#include "HandClock.h"
#include "Mailing.h"
#include "MessageComposer.h"
#include "Preferences.h"
#include "RunController.h"
#include "SendJournal.h"

#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <sys/wait.h>
#include <unistd.h>

// The run on its own, without a window: it takes a Mailing, mails through a fake delivery that the
// test answers, writes the real journal, and reports by signals.

using Kind = DeliveryOutcome::Kind;
using RunState = RunController::RunState;
namespace K = PreferenceKeys;

namespace {

/// A credential store that answers when the test says so, or, left alone, at its deadline with
/// no answer, as a keyring that never replies does.
struct SlowStore : CredentialStore
{
    std::function<void(const ReadResult&)> pending;
    ReadResult read(const QString&) override { return {Status::Unavailable, {}}; }
    void readLater(const QString&, std::chrono::milliseconds deadline,
                   std::function<void(const ReadResult&)> done) override
    {
        pending = std::move(done);
        QTimer::singleShot(deadline, [this] {
            if (const auto then = std::exchange(pending, nullptr))
                then({Status::Unavailable, {}});
        });
    }
    void answer(const QString& secret)
    {
        if (const auto then = std::exchange(pending, nullptr))
            then({Status::Found, secret});
    }
    bool write(const QString&, const QString&) override { return false; }
    bool remove(const QString&) override { return false; }
};

Person member(int n)
{
    Person person;
    person.firstName = QStringLiteral("Member%1").arg(n);
    person.lastName = QStringLiteral("Team");
    person.emails = {QStringLiteral("m%1@example.org").arg(n)};
    person.primaryEmail = 0;
    return person;
}

Group team(int size)
{
    Group group{QStringLiteral("Team"), {}};
    for (int n = 1; n <= size; ++n)
        group.members.append(member(n));
    return group;
}

Mailing newsletter(const QString& subject = QStringLiteral("Spring newsletter"))
{
    Mailing mailing;
    mailing.subject = subject;
    mailing.plainText = QStringLiteral("Dear {firstName},");
    mailing.contentType = ContentType::PlainText;
    mailing.from = QStringLiteral("me@example.org");
    mailing.fromName = QStringLiteral("Me");
    mailing.server = QStringLiteral("smtp.example.org");
    mailing.port = 25;
    mailing.retryDelays = {60, 300};
    return mailing;
}

QStringList addressesOf(const QList<FakeDelivery::Sent>& sent)
{
    QStringList addresses;
    for (const FakeDelivery::Sent& message : sent)
        addresses << message.to;
    return addresses;
}

} // namespace

class TestRunController : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::shared_ptr<Preferences> m_prefs;
    std::unique_ptr<RunController> m_run;
    HandClock* m_clock = nullptr;
    QStringList m_statuses;

    QString journals() const { return m_dir.filePath(QStringLiteral("runs")); }

    /// Starts a run of three with a file every message carries; returns the file's path.
    QString startWithTerms()
    {
        const QString path = m_dir.filePath(QStringLiteral("terms.pdf"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("%PDF-1") != 6)
            qFatal("the attachment cannot be written");
        file.close();
        Mailing mailing = newsletter();
        mailing.attachments = {MailingAttachment::describe(path)};
        m_run->queueGroup(team(3));
        m_run->start(mailing, {});
        return path;
    }

    void newRun()
    {
        m_run = std::make_unique<RunController>(m_prefs, FakeDelivery::factory());
        auto clock = std::make_unique<HandClock>();
        m_clock = clock.get();
        m_run->setClock(std::move(clock));
        m_run->setJournalFolder(journals());
        connect(m_run.get(), &RunController::statusShown, this, [this](const QString& line) { m_statuses << line; });
    }

    /// Ends the run under way as if the process died: the open message never reports.
    void crash()
    {
        qDeleteAll(FakeDelivery::open);
        FakeDelivery::open.clear();
        m_run.reset();
    }

private Q_SLOTS:
    void init()
    {
        FakeDelivery::clear();
        QDir(journals()).removeRecursively();
        QDir().mkpath(journals());
        m_prefs = std::make_shared<Preferences>(m_dir.filePath(QStringLiteral("prefs.conf")), nullptr);
        m_statuses.clear();
        newRun();
    }

    void cleanup()
    {
        FakeDelivery::clear();
        m_run.reset();
    }

    // What each outcome does to the person and to the run, row for row as the run's table says.
    void outcomes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("goOn"); // continueAfterRefusal
        QTest::addColumn<QStringList>("mailed");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("left");
        QTest::addColumn<QString>("summary");
        const QString stopped = QStringLiteral("0 sent, %1 refused, %2 uncertain.");
        QTest::newRow("accepted") << int(Kind::Accepted) << false << QStringList{"m1@example.org", "m2@example.org"}
                                  << int(RunState::Sending) << 1 << QString();
        QTest::newRow("refused stops") << int(Kind::Refused) << false << QStringList{"m1@example.org"}
                                       << int(RunState::Idle) << 1 << stopped.arg(1).arg(0);
        QTest::newRow("refused, go on") << int(Kind::Refused) << true << QStringList{"m1@example.org", "m2@example.org"}
                                        << int(RunState::Sending) << 1 << QString();
        QTest::newRow("deferred waits") << int(Kind::Deferred) << false << QStringList{"m1@example.org"}
                                        << int(RunState::Waiting) << 2 << QString();
        QTest::newRow("failed stops, head stays") << int(Kind::Failed) << false << QStringList{"m1@example.org"}
                                                  << int(RunState::Idle) << 2 << stopped.arg(0).arg(0);
        QTest::newRow("uncertain stops") << int(Kind::Uncertain) << false << QStringList{"m1@example.org"}
                                         << int(RunState::Idle) << 1 << stopped.arg(0).arg(1);
    }
    void outcomes()
    {
        QFETCH(int, kind);
        QFETCH(bool, goOn);
        QFETCH(QStringList, mailed);
        QFETCH(int, state);
        QFETCH(int, left);
        QFETCH(QString, summary);
        Mailing mailing = newsletter();
        mailing.continueAfterRefusal = goOn;
        m_run->queueGroup(team(2));
        m_run->start(mailing, {});
        FakeDelivery::first().finish(Kind(kind), QStringLiteral("the reply"));
        QCOMPARE(addressesOf(FakeDelivery::sent), mailed);
        QCOMPARE(int(m_run->state()), state);
        // The one under way still counts as left.
        QCOMPARE(m_run->peopleQueue()->size(), left);
        if (!summary.isEmpty())
            QCOMPARE(m_statuses.last(), summary);
    }

    // A deferred message is tried again after each of the mailing's delays, then counts as failed.
    void deferredIsRetriedAfterEachDelay()
    {
        m_run->queueGroup(team(1));
        m_run->start(newsletter(), {});
        FakeDelivery::first().finish(Kind::Deferred, QStringLiteral("451 later"));
        QCOMPARE(m_clock->pending, std::chrono::seconds(60));
        m_clock->fire();
        FakeDelivery::first().finish(Kind::Deferred, QStringLiteral("451 later"));
        QCOMPARE(m_clock->pending, std::chrono::seconds(300));
        m_clock->fire();
        FakeDelivery::first().finish(Kind::Deferred, QStringLiteral("451 later"));
        QCOMPARE(m_run->state(), RunState::Idle);
        QCOMPARE(FakeDelivery::sent.size(), 3);
        QVERIFY(m_statuses.contains(QStringLiteral("Message not sent: 451 later")));
    }

    // The pause and the hourly limit come with the mailing; Preferences changed during the run
    // belong to the next one, and so does the message.
    void theRunKeepsTheSettingsAndMessageItStartedWith()
    {
        Mailing mailing = newsletter();
        mailing.pauseSeconds = 30;
        m_run->queueGroup(team(3));
        m_run->start(mailing, {});
        m_prefs->setValue(K::pauseSeconds, 0);
        m_prefs->setValue(K::serverAddress, QStringLiteral("elsewhere.example.org"));
        mailing.subject = QStringLiteral("Changed");
        FakeDelivery::first().finish();
        QCOMPARE(m_run->state(), RunState::Waiting);
        QCOMPARE(m_clock->pending, std::chrono::seconds(30));
        m_clock->fire();
        QCOMPARE(FakeDelivery::requests.last().server, QStringLiteral("smtp.example.org"));
        QCOMPARE(FakeDelivery::sent.last().subject, QStringLiteral("Spring newsletter"));
        QCOMPARE(FakeDelivery::sent.last().plain, QStringLiteral("Dear Member2,"));

        // A second start while running changes nothing either.
        m_run->start(newsletter(QStringLiteral("Another")), {});
        FakeDelivery::first().finish();
        m_clock->fire();
        QCOMPARE(FakeDelivery::sent.last().subject, QStringLiteral("Spring newsletter"));
    }

    // The next person's message is composed while the one before it is under way, and only that
    // person's turn takes it: a retry of the head composes its own again, and a turn after a pause
    // composes anew, so that no Date tells of a moment long before the message went.
    void theNextMessageIsComposedAheadForItsOwnTurn()
    {
        m_run->queueGroup(team(3));
        m_run->start(newsletter(), {});
        QVERIFY(!FakeDelivery::requests.at(0).composed);
        FakeDelivery::first().finish(Kind::Deferred, QStringLiteral("451 later"));
        m_clock->fire();
        const DeliveryRequest retry = FakeDelivery::requests.at(1);
        QCOMPARE(retry.to, QStringLiteral("m1@example.org"));
        QVERIFY(!retry.composed);
        FakeDelivery::first().finish();
        const DeliveryRequest second = FakeDelivery::requests.at(2);
        QCOMPARE(second.to, QStringLiteral("m2@example.org"));
        QVERIFY(second.composed);
        const QByteArray bytes = second.composed->toBytes();
        QVERIFY(bytes.contains("To: Member2 Team <m2@example.org>"));
        QVERIFY(bytes.contains("Dear Member2,"));
        QVERIFY(bytes.contains(QByteArray('<' + second.composed->messageId().toUtf8() + '>')));
    }

    // A message composed ahead carries the files as they were then: a file touched since, even to
    // the same size, has the turn compose its message again.
    void aFileChangedSinceTheMessageAheadIsComposedAgain()
    {
        const QString path = startWithTerms();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addMSecs(1),
                                 QFileDevice::FileModificationTime));
        file.close();
        FakeDelivery::first().finish();
        QCOMPARE(FakeDelivery::requests.size(), 2);
        QCOMPARE(FakeDelivery::requests.at(1).to, QStringLiteral("m2@example.org"));
        QVERIFY(!FakeDelivery::requests.at(1).composed);
        // Untouched, the file lets the next turn take what was composed for it.
        FakeDelivery::first().finish();
        QVERIFY(FakeDelivery::requests.at(2).composed);
    }

    void aTurnAfterAPauseComposesItsOwnMessage()
    {
        Mailing paced = newsletter();
        paced.pauseSeconds = 5;
        m_run->queueGroup(team(2));
        m_run->start(paced, {});
        FakeDelivery::first().finish();
        QCOMPARE(m_run->state(), RunState::Waiting);
        m_clock->fire();
        QCOMPARE(FakeDelivery::requests.last().to, QStringLiteral("m2@example.org"));
        QVERIFY(!FakeDelivery::requests.last().composed);
    }

    void hourlyLimitWaitsForTheOldestOfTheHour()
    {
        Mailing mailing = newsletter();
        mailing.messagesPerHour = 2;
        m_run->queueGroup(team(3));
        m_run->start(mailing, {});
        FakeDelivery::first().finish();
        FakeDelivery::first().finish();
        QCOMPARE(m_run->state(), RunState::Waiting);
        QCOMPARE(m_clock->pending, std::chrono::hours(1));
        QVERIFY(m_statuses.last().startsWith(QStringLiteral("Hourly limit reached; the next message goes at 15:00.")));
    }

    // The day's cap counts every accepted message of the last 24 hours, this run's and those the
    // journals hold from before a restart; the wait ends when the oldest of them is a day old.
    void theDailyLimitHoldsTheRunAcrossARestart()
    {
        // The journals keep the system's time: the hand clock starts from it.
        const QDateTime start = QDateTime::currentDateTime();
        m_clock->current = start;
        Mailing mailing = newsletter();
        mailing.messagesPerDay = 2;
        m_run->queueGroup(team(4));
        m_run->start(mailing, {});
        FakeDelivery::first().finish();
        m_clock->current = start.addSecs(600);
        FakeDelivery::first().finish();
        QCOMPARE(m_run->state(), RunState::Waiting);
        QVERIFY(FakeDelivery::open.isEmpty());
        QCOMPARE(m_clock->pending, std::chrono::hours(24) - std::chrono::minutes(10));
        QCOMPARE(m_statuses.last(), QStringLiteral("Daily limit reached; the next message goes tomorrow at %1.")
                                        .arg(start.toString(QStringLiteral("HH:mm"))));
        m_run->stop();

        // A new launch an hour later: the journal's two messages still count.
        m_run.reset();
        newRun();
        m_clock->current = start.addSecs(3600);
        const std::optional<SendJournal::Run> unfinished = SendJournal::unfinished(journals());
        QVERIFY(unfinished);
        m_run->restore(*unfinished);
        m_run->start(mailing, {});
        QCOMPARE(m_run->state(), RunState::Waiting);
        QVERIFY(FakeDelivery::open.isEmpty());
        QVERIFY(m_clock->pending > std::chrono::hours(23) - std::chrono::seconds(5));
        QVERIFY(m_clock->pending <= std::chrono::hours(23) + std::chrono::seconds(5));
        m_clock->pending += std::chrono::seconds(1); // past the journal's milliseconds
        m_clock->fire();
        QCOMPARE(FakeDelivery::sent.last().to, QStringLiteral("m3@example.org"));
        // The earlier messages are a day old now: the cap holds only this day's.
        FakeDelivery::first().finish();
        QCOMPARE(FakeDelivery::sent.last().to, QStringLiteral("m4@example.org"));
        FakeDelivery::first().finish();
        QCOMPARE(m_run->state(), RunState::Idle);
    }

    // The hours hold the first message and the next ones alike, and a cap that lifts outside them
    // waits on until they begin.
    void theSendingHoursHoldTheRunUntilTheyBegin()
    {
        Mailing mailing = newsletter();
        mailing.sendingHours = QStringLiteral("Mon-Fri 09:00-17:00");
        const QDateTime monday(QDate(2030, 1, 7), QTime(9, 0));
        m_clock->current = QDateTime(QDate(2030, 1, 4), QTime(16, 50)); // a Friday
        m_run->queueGroup(team(3));
        m_run->start(mailing, {});
        m_clock->current = QDateTime(QDate(2030, 1, 4), QTime(17, 0));
        FakeDelivery::first().finish();
        QCOMPARE(m_run->state(), RunState::Waiting);
        QCOMPARE(m_clock->pending, std::chrono::milliseconds(m_clock->current.msecsTo(monday)));
        QCOMPARE(m_statuses.last(),
                 QStringLiteral("Outside the sending hours; the next message goes on Monday at 09:00."));
        m_clock->fire();
        QCOMPARE(FakeDelivery::sent.size(), 2);
        m_run->stop();
        FakeDelivery::first().finish();

        // Started on a Saturday: nobody is mailed before Monday.
        m_statuses.clear();
        m_run->queueGroup({QStringLiteral("Others"), {member(7)}});
        m_clock->current = QDateTime(QDate(2030, 1, 5), QTime(10, 0));
        FakeDelivery::clear();
        m_run->start(mailing, {});
        QVERIFY(FakeDelivery::open.isEmpty());
        QCOMPARE(m_clock->pending, std::chrono::milliseconds(m_clock->current.msecsTo(monday)));
        m_run->stop();

        // A daily limit reached on Friday afternoon lifts on Saturday, and the hours add the weekend.
        mailing.messagesPerDay = 1;
        mailing.subject = QStringLiteral("Another");
        m_run->queueGroup({QStringLiteral("Others"), {member(8), member(9)}});
        m_clock->current = QDateTime(QDate(2030, 1, 4), QTime(15, 0));
        m_run->start(mailing, {});
        FakeDelivery::first().finish();
        QCOMPARE(m_clock->pending, std::chrono::milliseconds(m_clock->current.msecsTo(monday)));
        QCOMPARE(m_statuses.last(), QStringLiteral("Daily limit reached; the next message goes on Monday at 09:00."));
    }

    // Sent later: the mailing waits in its journal, nobody is mailed before its time, and then it
    // goes as it was when scheduled, whatever Send would take now.
    void aScheduledMailingStartsWhenDue()
    {
        const QDateTime at = m_clock->current.addSecs(2 * 3600);
        m_run->queueGroup(team(2));
        QSignalSpy changed(m_run.get(), &RunController::scheduleChanged);
        QVERIFY(m_run->schedule(newsletter(QStringLiteral("Board meeting")), {}, at));
        QCOMPARE(changed.size(), 1);
        QVERIFY(FakeDelivery::open.isEmpty());
        QCOMPARE(m_clock->alarmAt, at);
        QCOMPARE(m_statuses.last(), QStringLiteral("'Board meeting' will be sent at 16:00."));
        QVERIFY(m_run->scheduled() && m_run->scheduled()->waiting());
        // Neither a resume nor a second one at a time.
        QVERIFY(!SendJournal::unfinished(journals()));
        QVERIFY(!m_run->schedule(newsletter(QStringLiteral("Other")), {}, at));
        QCOMPARE(SendJournal::history(journals()).size(), 1);

        // A run of something else meanwhile does not disturb the alarm.
        m_run->dropQueue();
        m_run->start(newsletter(QStringLiteral("In between")),
                     {QStringLiteral("solo@example.org"), QStringLiteral("Solo"), {}});
        QVERIFY(m_clock->alarmThen);
        // Due while that run is under way: it goes once that run has ended.
        m_clock->ring();
        QCOMPARE(FakeDelivery::open.size(), 1);
        FakeDelivery::first().finish();
        QTRY_COMPARE(FakeDelivery::open.size(), 1);
        QCOMPARE(FakeDelivery::sent.last().subject, QStringLiteral("Board meeting"));
        QCOMPARE(FakeDelivery::sent.last().to, QStringLiteral("m1@example.org"));
        QVERIFY(!m_run->scheduled());
        FakeDelivery::first().finish();
        FakeDelivery::first().finish();
        QCOMPARE(m_run->state(), RunState::Idle);
        const QList<SendJournal::Run> runs = SendJournal::history(journals());
        const auto board = std::find_if(runs.cbegin(), runs.cend(), [](const SendJournal::Run& run) {
            return run.subject == QLatin1String("Board meeting");
        });
        QVERIFY(board != runs.cend());
        QVERIFY(board->begun && board->ended && board->scheduledFor == at);
        QCOMPARE(board->count(SendJournal::Outcome::Accepted), 2);
    }

    // Missed while the program was not running: the next start says so and sends nothing until
    // told; told to cancel, it never goes.
    void aMissedMailingWaitsForAnAnswer()
    {
        const QDateTime at = m_clock->current.addSecs(3600);
        m_run->queueGroup(team(2));
        QVERIFY(m_run->schedule(newsletter(QStringLiteral("Board meeting")), {}, at));
        m_run.reset();

        newRun();
        m_clock->current = at.addSecs(3 * 3600);
        QSignalSpy missed(m_run.get(), &RunController::scheduledMissed);
        m_run->loadScheduled();
        QCOMPARE(missed.size(), 1);
        QVERIFY(FakeDelivery::open.isEmpty());
        QVERIFY(!m_clock->alarmThen);
        QCOMPARE(RunController::whenText(at, m_clock->current), QStringLiteral("at 15:00"));
        QVERIFY(m_run->startScheduled());
        QVERIFY(m_statuses.contains(QStringLiteral("'Board meeting', due at 15:00, goes now.")));
        QCOMPARE(FakeDelivery::sent.last().subject, QStringLiteral("Board meeting"));
        FakeDelivery::first().finish();
        FakeDelivery::first().finish();
        QCOMPARE(m_run->state(), RunState::Idle);

        // Another, cancelled: a later start finds nothing to send.
        m_run->queueGroup({QStringLiteral("Others"), {member(7)}});
        QVERIFY(m_run->schedule(newsletter(QStringLiteral("Picnic")), {}, m_clock->current.addDays(1)));
        QVERIFY(m_run->cancelScheduled());
        QVERIFY(!m_clock->alarmThen);
        m_run.reset();
        newRun();
        m_run->loadScheduled();
        QVERIFY(!m_run->scheduled());
        QVERIFY(!SendJournal::unfinished(journals()));
        QCOMPARE(FakeDelivery::sent.size(), 2);
    }

    // While held no new message starts; the one under way finishes and is recorded.
    void aHeldRunStartsNoMessage()
    {
        m_run->queueGroup(team(3));
        m_run->start(newsletter(), {});
        m_run->setHeld(true);
        FakeDelivery::first().finish();
        QVERIFY(FakeDelivery::open.isEmpty());
        QCOMPARE(m_run->state(), RunState::Sending);
        m_run->setHeld(false);
        QCOMPARE(FakeDelivery::open.size(), 1);
        QCOMPARE(FakeDelivery::sent.last().to, QStringLiteral("m2@example.org"));
        // Held, then stopped between two messages: it ends at once.
        m_run->setHeld(true);
        FakeDelivery::first().finish();
        m_run->stop();
        QCOMPARE(m_run->state(), RunState::Idle);
        QCOMPARE(FakeDelivery::sent.size(), 2);
    }

    // Cut short by a crash, taken up from its journal: the rest get the message the run began with
    // (whatever the next mailing says), the one under way is uncertain and never mailed again.
    void aRunTakenUpFromItsJournalSendsWhatItBeganWith()
    {
        Mailing mailing = newsletter();
        m_run->queueGroup(team(4));
        m_run->start(mailing, {});
        FakeDelivery::first().finish();
        crash(); // the second is under way

        newRun();
        const std::optional<SendJournal::Run> journal = SendJournal::unfinished(journals());
        QVERIFY(journal);
        QVERIFY(journal->mailing);
        QCOMPARE(*journal->mailing, mailing);
        m_run->restore(*journal);
        FakeDelivery::sent.clear();
        FakeDelivery::requests.clear();
        Mailing now = newsletter(QStringLiteral("Summer newsletter"));
        now.server = QStringLiteral("new.example.org"); // settings are taken as they are now
        m_run->start(now, {});
        FakeDelivery::first().finish();
        FakeDelivery::first().finish();
        QCOMPARE(addressesOf(FakeDelivery::sent), (QStringList{"m3@example.org", "m4@example.org"}));
        QCOMPARE(FakeDelivery::sent.first().subject, QStringLiteral("Spring newsletter"));
        QCOMPARE(FakeDelivery::requests.first().server, QStringLiteral("new.example.org"));
        QCOMPARE(m_run->sentList().uncertain().size(), 1);
        QCOMPARE(m_statuses.last(), QStringLiteral("3 sent, 0 refused, 1 uncertain."));
        QVERIFY(!SendJournal::unfinished(journals()));
    }

    // A file every message carries must still be the one the first carried.
    void aChangedAttachmentStopsTheResume()
    {
        const QString path = startWithTerms();
        QFile file(path);
        FakeDelivery::first().finish();
        crash();

        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-2");
        file.close();
        newRun();
        m_run->restore(*SendJournal::unfinished(journals()));
        FakeDelivery::sent.clear();
        m_run->start(newsletter(), {});
        QVERIFY(FakeDelivery::sent.isEmpty());
        QCOMPARE(m_run->state(), RunState::Idle);
        QCOMPARE(m_statuses.last(), QStringLiteral("The mailing cannot go on: The attachment %1 has changed since the "
                                                   "mailing began. Nothing was sent.")
                                        .arg(QDir::toNativeSeparators(path)));
    }

    // After a crash, a fresh start of the same mailing skips whom the cut-off run mailed or may
    // have mailed; another mailing skips nobody.
    void aFreshStartOfTheSameMailingSkipsWhomTheJournalKnows()
    {
        m_run->queueGroup(team(4));
        m_run->start(newsletter(), {});
        FakeDelivery::first().finish();
        crash(); // the second may have gone

        newRun();
        m_run->rememberMailed(*SendJournal::unfinished(journals()));
        FakeDelivery::sent.clear();
        m_run->queueGroup(team(4));
        m_run->start(newsletter(), {});
        // One line for all of them, with the day of the run that mailed them.
        const QStringList skipped = m_statuses.filter(QStringLiteral("people skipped"));
        QCOMPARE(skipped.size(), 1);
        QVERIFY2(skipped.first().startsWith(QStringLiteral("2 people skipped: already mailed this message on ")) &&
                     skipped.first().endsWith(QStringLiteral(" (History).")),
                 qPrintable(skipped.first()));
        FakeDelivery::first().finish();
        FakeDelivery::first().finish();
        QCOMPARE(addressesOf(FakeDelivery::sent), (QStringList{"m3@example.org", "m4@example.org"}));

        m_run->resetRecipients();
        FakeDelivery::sent.clear();
        m_run->queueGroup(team(2));
        m_run->start(newsletter(QStringLiteral("Another message")), {});
        QCOMPARE(FakeDelivery::sent.first().to, QStringLiteral("m1@example.org"));
    }

    // The password is read before the first connection without waiting on the store: the run is
    // in ReadingPassword until it answers, and a store that never answers ends it with the reason.
    void thePasswordIsReadBeforeTheFirstConnection()
    {
        auto store = std::make_shared<SlowStore>();
        m_prefs = std::make_shared<Preferences>(m_dir.filePath(QStringLiteral("store.conf")), store);
        m_prefs->setValue(K::loginUsername, QStringLiteral("me"));
        m_prefs->setValue(K::serverAddress, QStringLiteral("smtp.example.org"));
        newRun();
        m_run->setPasswordDeadline(std::chrono::milliseconds(200));
        Mailing mailing = newsletter();
        mailing.loginMechanism = LoginMechanism::Plain;
        mailing.username = QStringLiteral("me");
        m_run->queueGroup(team(2));
        m_run->start(mailing, {});
        QCOMPARE(m_run->state(), RunState::ReadingPassword);
        QVERIFY(FakeDelivery::open.isEmpty());
        store->answer(QStringLiteral("s3cret"));
        QCOMPARE(m_run->state(), RunState::Sending);
        QCOMPARE(FakeDelivery::requests.first().password(), QStringLiteral("s3cret"));
        FakeDelivery::first().finish();
        FakeDelivery::first().finish();

        m_run->resetRecipients();
        m_run->queueGroup(team(2));
        FakeDelivery::clear();
        m_run->start(mailing, {});
        QCOMPARE(m_run->state(), RunState::ReadingPassword);
        QTRY_COMPARE(m_run->state(), RunState::Idle);
        QVERIFY(FakeDelivery::sent.isEmpty());
        QVERIFY2(m_statuses.filter(QStringLiteral("Error (NoCredentialStore)")).size() == 1,
                 qPrintable(m_statuses.join(u'\n')));
        QCOMPARE(m_statuses.last(), QStringLiteral("0 sent, 0 refused, 0 uncertain."));

        // Stop while the store has not answered: nobody is mailed, and a late answer changes nothing.
        m_run->start(mailing, {});
        m_run->stop();
        QCOMPARE(m_run->state(), RunState::Idle);
        store->answer(QStringLiteral("s3cret"));
        QVERIFY(FakeDelivery::sent.isEmpty());
    }

    // A second crash, in the fresh run, still knows whom the first run mailed: its journal carries
    // them over, so a third start of the mailing skips both runs' people.
    void twoCrashesStillMailNobodyTwice()
    {
        m_run->queueGroup(team(5));
        m_run->start(newsletter(), {});
        FakeDelivery::first().finish();
        crash(); // m2 may have it

        newRun();
        m_run->rememberMailed(*SendJournal::unfinished(journals()));
        m_run->queueGroup(team(5));
        m_run->start(newsletter(), {});
        FakeDelivery::first().finish(); // m3
        crash();                        // m4 may have it

        newRun();
        const std::optional<SendJournal::Run> second = SendJournal::unfinished(journals());
        QVERIFY(second);
        m_run->rememberMailed(*second);
        FakeDelivery::sent.clear();
        m_run->queueGroup(team(5));
        m_run->start(newsletter(), {});
        QCOMPARE(m_statuses.filter(QStringLiteral("4 people skipped")).size(), 1);
        FakeDelivery::first().finish();
        QCOMPARE(addressesOf(FakeDelivery::sent), QStringList{"m5@example.org"});
        QVERIFY(!SendJournal::unfinished(journals()));
    }

    // The run reports what the window shows, by signals only.
    // The list is read at every start: one already on it is left out before any connection, one
    // added in an editor while the run stood still is left out of the resume, and the journal
    // keeps both from a later resume.
    void peopleOnTheDoNotMailListAreNeverMailed()
    {
        const QString path = m_dir.filePath(QStringLiteral("do-not-mail.txt"));
        const auto write = [&path](const QByteArray& text) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
        };
        write("# said no\nM2@Example.org\t2027-01-01\tby phone\nm3@EXAMPLE.ORG\n");
        m_run->setDoNotMailFile(path);
        m_run->queueGroup(team(5));
        m_run->start(newsletter(), {});
        QVERIFY(m_statuses.contains(QStringLiteral("2 people skipped: on the do-not-mail list.")));
        QCOMPARE(FakeDelivery::open.size(), 1);
        FakeDelivery::first().finish(Kind::Deferred, QStringLiteral("451 later"));
        m_run->stop();
        QCOMPARE(m_run->state(), RunState::Idle);

        write("m4@example.org\n"); // the file as it is at the next start counts
        crash();
        newRun();
        m_run->setDoNotMailFile(path);
        const std::optional<SendJournal::Run> journal = SendJournal::unfinished(journals());
        QVERIFY(journal);
        QCOMPARE(journal->count(SendJournal::Outcome::Skipped), 2);
        m_run->restore(*journal);
        FakeDelivery::sent.clear();
        m_run->start(newsletter(), {});
        QVERIFY(m_statuses.contains(QStringLiteral("1 person skipped: on the do-not-mail list.")));
        while (!FakeDelivery::open.isEmpty())
            FakeDelivery::first().finish();
        QCOMPARE(addressesOf(FakeDelivery::sent), (QStringList{"m1@example.org", "m5@example.org"}));
        QCOMPARE(m_statuses.last(), QStringLiteral("2 sent, 0 refused, 0 uncertain."));
    }

    void progressAndPeopleAreReported()
    {
        QSignalSpy progress(m_run.get(), &RunController::progressChanged);
        QSignalSpy people(m_run.get(), &RunController::recipientStarted);
        m_run->queueGroup(team(2));
        m_run->start(newsletter(), {});
        FakeDelivery::first().finish();
        FakeDelivery::first().finish();
        QList<std::pair<int, int>> steps;
        for (const QList<QVariant>& signal : std::as_const(progress)) {
            const auto shown = signal.first().value<RunProgress>();
            if (shown.kind == RunProgress::Kind::Steps)
                steps.append({shown.done, shown.total});
        }
        QCOMPARE(steps, (QList<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));
        QCOMPARE(progress.last().first().value<RunProgress>().kind, RunProgress::Kind::Done);
        QCOMPARE(people.size(), 2);
        QCOMPARE(people.at(1).at(0).toString(), QStringLiteral("m2@example.org"));
    }

    // A group of 100,000 is held once: the queue is the group's own list, and a message sent, a
    // person on the do-not-mail list or one mailed before copies nobody else out of it.
    void theQueueSharesTheGroupsPeople()
    {
        const Group group = team(4);
        m_run->queueGroup(group);
        QVERIFY(m_run->peopleQueue()->begin() == group.members.cbegin());
        m_run->start(newsletter(), {});
        FakeDelivery::first().finish();
        QCOMPARE(m_run->peopleQueue()->size(), 3);
        QVERIFY(m_run->peopleQueue()->begin() == group.members.cbegin() + 1);
        QCOMPARE(m_run->peopleQueue()->first().primaryAddress(), QStringLiteral("m2@example.org"));
        m_run->stop();
        FakeDelivery::first().finish();
        QCOMPARE(m_run->peopleQueue()->size(), 2);

        // Queued again after the run: those it mailed are left out, the rest keep their order.
        m_run->queueGroup(group);
        QStringList left;
        for (const Person& person : *m_run->peopleQueue())
            left.append(person.primaryAddress().value_or(QString()));
        QCOMPARE(left, (QStringList{"m3@example.org", "m4@example.org"}));
    }

    // Two fronts on one data folder: while one runs a mailing the other refuses with who holds it,
    // and may run as soon as that run has ended, however it ended.
    void oneMailingAtATimeOnADataFolder_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("completed") << "completed";
        QTest::newRow("stopped") << "stopped";
        QTest::newRow("no at the question") << "declined";
    }
    void oneMailingAtATimeOnADataFolder()
    {
        QFETCH(QString, end);
        const QString lock = m_dir.filePath(QStringLiteral("mailing.lock"));
        m_run->setLockFile(lock, RunLock::Front::Window);
        RunController other(m_prefs, FakeDelivery::factory());
        other.setLockFile(lock, RunLock::Front::CommandLine);
        QSignalSpy refused(&other, &RunController::runRefused);

        m_run->queueGroup(team(2));
        m_run->start(newsletter(), {}, end == "declined");
        other.queueGroup(team(1));
        other.start(newsletter(QStringLiteral("Other")), {});
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused.first().first().toString(),
                 QStringLiteral("A mailing is already running in Vemko's window (pid %1).")
                     .arg(QCoreApplication::applicationPid()));
        QCOMPARE(other.state(), RunState::Idle);

        if (end == "completed") {
            FakeDelivery::first().finish();
            FakeDelivery::first().finish();
        } else if (end == "stopped") {
            m_run->stop();
            FakeDelivery::first().finish();
        } else {
            QCOMPARE(m_run->state(), RunState::Confirming);
            m_run->confirm(false);
        }
        QCOMPARE(m_run->state(), RunState::Idle);
        const qsizetype before = FakeDelivery::sent.size();
        other.start(newsletter(QStringLiteral("Other")), {});
        QCOMPARE(refused.size(), 1);
        QCOMPARE(FakeDelivery::sent.size(), before + 1);
        // And the other way round, named as the command line.
        m_run->queueGroup(team(1));
        m_run->start(newsletter(QStringLiteral("Third")), {});
        QVERIFY(m_statuses.contains(QStringLiteral("A mailing is already running in vemko send on the command line "
                                                   "(pid %1).")
                                        .arg(QCoreApplication::applicationPid())));
        FakeDelivery::first().finish();
    }

    // A lock left by a process that is gone (a crash, a kill) does not hold a mailing back.
    void aLockOfAProcessThatIsGoneIsTakenOver()
    {
        const QString lock = m_dir.filePath(QStringLiteral("mailing.lock"));
        // A child takes the lock and dies holding it.
        const pid_t child = ::fork();
        if (child == 0) {
            QLockFile held(lock);
            ::_exit(held.tryLock(0) ? 0 : 1);
        }
        int status = -1;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QCOMPARE(status, 0);
        QVERIFY(QFile::exists(lock));
        m_run->setLockFile(lock, RunLock::Front::CommandLine);
        m_run->queueGroup(team(1));
        m_run->start(newsletter(), {});
        QVERIFY2(m_run->state() == RunState::Sending, qPrintable(m_statuses.join(u'\n')));
        FakeDelivery::first().finish();
        QVERIFY(!QFile::exists(lock));
    }
};

QTEST_GUILESS_MAIN(TestRunController)
#include "tst_runcontroller.moc"
