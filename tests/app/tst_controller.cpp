/*
 * Runs whole mailings through the controller, its main window and its contacts window, with
 * FakeDelivery taking the place of the mail server. A test typically sets preferences, loads cards
 * into the contacts window, queues the group "Team" and presses Send; each message then stays open
 * until the test ends it with an outcome, which lets the run move on. What happened is read from
 * FakeDelivery's shared lists, the status lines in m_statuses, the queue and the window's fields.
 * Tests of waiting replace the run's clock with one moved by hand, so hours pass at once.
 * Preferences and the sent list have to be set before a group is queued, because queueing already
 * acts on them.
 */
#include "ContactsWindow.h"
#include "ControllerFixture.h"
#include "FakeDelivery.h"
#include "HandClock.h"
#include "LocalizedStrings.h"
#include "MainWindow.h"
#include "Preferences.h"
#include "RunLock.h"
#include "SettingException.h"
#include "VemkoApplication.h"
#include "VemkoController.h"
#include "WidgetAdapters.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

namespace K = PreferenceKeys;

namespace {

using FakeClock = HandClock;

/// Cards in one group "Team", in order; an empty address makes a member without e-mail.
QByteArray teamCards(const QStringList& addresses)
{
    // Members are numbered from 1 in the order given, and one without an address uses up a number
    // too. So {"a", "", "c"} gives Member1 to Member3, and the tests can tell "Person Member2"
    // from the position alone.
    QByteArray cards;
    int n = 0;
    for (const QString& address : addresses) {
        ++n;
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Member" + QByteArray::number(n) + ";Person;;;\r\nFN:Person Member" +
                 QByteArray::number(n) + "\r\nCATEGORIES:Team\r\n";
        if (!address.isEmpty())
            cards += "EMAIL;TYPE=INTERNET:" + address.toUtf8() + "\r\n";
        cards += "END:VCARD\r\n";
    }
    // Olga is in another group, so "Team" is never the whole book: a test that queued everyone by
    // mistake would mail her too. The mailto test also finds her name by her address.
    cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Other;Olga;;;\r\nFN:Olga Other\r\nEMAIL:olga@example.org\r\n"
             "CATEGORIES:Others\r\nEND:VCARD\r\n";
    return cards;
}

} // namespace

class TestController : public ControllerFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once, before the first init() builds any window, so the windows find their icons.
        VemkoApplication::installIconTheme();
        // The tables compare English texts; VEMKO_TEST_TRANSLATE=1 with LANGUAGE=de takes the
        // screenshots in German instead, to check that the German texts fit.
        if (qEnvironmentVariableIntValue("VEMKO_TEST_TRANSLATE"))
            installLocalizedStrings(QLocale());
    }

    // Called before every test and every data row, with cleanup() after it, so each one works with
    // a controller of its own.
    void init() { setUpController(QStringLiteral("Me Myself")); }

    void cleanup() { tearDownController(); }

    // The loop over a group, driven by a script: 's' presses Send/Stop, 'f' ends the open exchange
    // with the message accepted.
    void mailingLoop_data()
    {
        // Each row gives the group, who was mailed before, the script, the messages expected, the
        // bar's value as each message starts, and the bar's maximum at each Send that starts a
        // run.
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QStringList>("alreadyMailed");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("mailed");
        QTest::addColumn<QList<int>>("bars");
        QTest::addColumn<QList<int>>("maxima");

        const QStringList three{"a@example.org", "b@example.org", "c@example.org"};
        const QStringList five{"a@x.org", "b@x.org", "c@x.org", "d@x.org", "e@x.org"};
        // Send opens the first message, each 'f' ends one and opens the next, and the third 'f'
        // ends the run. The bar shows 1, 2 and 3 of 3.
        QTest::newRow("three people") << three << QStringList() << "sfff" << three << QList<int>{1, 2, 3}
                                      << QList<int>{3};
        // The queue is there but empty, so Send starts and ends a run without a message, and the
        // bar's maximum is 0.
        QTest::newRow("all mailed already") << three << three << "s" << QStringList() << QList<int>() << QList<int>{0};
        // The member without an address is not mailed but still counts as a turn: the maximum is 3
        // and the bar goes from 1 straight to 3.
        QTest::newRow("member without address")
            << QStringList{"a@example.org", "", "c@example.org"} << QStringList() << "sff"
            << QStringList{"a@example.org", "c@example.org"} << QList<int>{1, 3} << QList<int>{3};
        // The second 's' comes while b is under way and only asks for a stop, so the next 'f'
        // finishes b and ends the run. The third 's' starts again with the three left: the maximum
        // is 3 and the bar counts from 1.
        QTest::newRow("stop during the second of five, then send")
            << five << QStringList() << "sfsfsfff" << five << QList<int>{1, 2, 1, 2, 3} << QList<int>{5, 3};
    }
    void mailingLoop()
    {
        QFETCH(QStringList, members);
        QFETCH(QStringList, alreadyMailed);
        QFETCH(QString, script);
        QFETCH(QStringList, mailed);
        QFETCH(QList<int>, bars);
        QFETCH(QList<int>, maxima);

        // Has to come before queueTeam(), because people already mailed are taken out when the
        // group is queued, not when it is sent.
        for (const QString& address : alreadyMailed)
            m_controller->addRecipient(address);
        queueTeam(members);

        auto& bar = m_controller->progressBar();
        QList<int> seenMaxima;
        QList<int> seenBars;
        qsizetype deliveries = 0;
        for (const QChar step : script) {
            if (step == QLatin1Char('s')) {
                // Read before send(), because the same call starts a run when idle and stops it
                // when one is going; afterwards the two could not be told apart.
                const bool starting = !m_controller->isRunning();
                m_controller->send();
                if (starting)
                    seenMaxima << static_cast<int>(bar.maxValue());
            } else {
                QCOMPARE(FakeDelivery::open.size(), 1); // one exchange at a time
                FakeDelivery::open.first()->finish();
            }
            // The counter lives outside the loop over the script, so each message is looked at
            // once, right after the step that started it. Read any later, the bar would already
            // show the next turn.
            for (; deliveries < FakeDelivery::sent.size(); ++deliveries) {
                if (bar.style() == ProgressIndicator::Style::Bar)
                    seenBars << static_cast<int>(bar.doubleValue());
            }
        }
        QStringList seenMailed;
        for (const FakeDelivery::Sent& s : FakeDelivery::sent)
            seenMailed << s.to;
        QCOMPARE(seenMailed, mailed);
        QCOMPARE(seenBars, bars);
        QCOMPARE(seenMaxima.mid(0, maxima.size()), maxima);

        // The run is over: completion line and summary, idle spinner, "Send", no queue.
        QVERIFY(FakeDelivery::open.isEmpty());
        // A run ends with two lines, the completion with its time and then the summary, so the
        // completion is the last but one.
        const QString completion = m_statuses.at(m_statuses.size() - 2);
        QVERIFY(
            QRegularExpression(QStringLiteral(R"(^\[Mailing completed at \d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d{4}\]$)"))
                .match(completion)
                .hasMatch());
        // The number sent differs from row to row and is left open, but no row refuses anyone or
        // loses a connection.
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^\d+ sent, 0 refused, 0 uncertain\.$)"))
                     .match(m_statuses.last())
                     .hasMatch(),
                 qPrintable(m_statuses.last()));
        QCOMPARE(bar.style(), ProgressIndicator::Style::Spinning);
        QVERIFY(!bar.isAnimating());
        QCOMPARE(mainWindow()->sendButton()->text(), QStringLiteral("Send"));
        // A completed run drops the queue altogether; it does not leave an empty one behind.
        QVERIFY(!m_controller->hasPeopleQueue());
    }

    void singleRun()
    {
        // No group is queued, so the run takes its one recipient from the fields. With a single
        // message there is nothing to count, and the indicator spins instead of showing a bar.
        mainWindow()->setRecipient(QStringLiteral("solo@example.org"), QStringLiteral("Solo"));
        // Plants a result from before, so that the check after send() has something to see
        // disappear.
        m_controller->showStatus(QStringLiteral("Message not sent: 554 earlier trouble"));
        QCOMPARE(mainWindow()->lastResult(), QStringLiteral("Message not sent: 554 earlier trouble"));
        m_controller->send();
        // An earlier run's result goes when the next starts; this run's summary stays after it.
        QCOMPARE(mainWindow()->lastResult(), QString());
        QCOMPARE(mainWindow()->sendButton()->text(), QStringLiteral("Stop"));
        auto& bar = m_controller->progressBar();
        QCOMPARE(bar.style(), ProgressIndicator::Style::Spinning);
        QVERIFY(bar.isAnimating());
        QCOMPARE(FakeDelivery::open.size(), 1);
        FakeDelivery::open.first()->finish();
        // The four lines are checked by position, so any further status line in a single run would
        // shift them. The text given to showStatus() above is not expected among them.
        QCOMPARE(m_statuses.first(), QStringLiteral("Sending mail."));
        QCOMPARE(m_statuses.at(1), QStringLiteral("Connection closed. Done."));
        QVERIFY(m_statuses.at(2).startsWith(QStringLiteral("[Mailing completed at ")));
        QCOMPARE(m_statuses.at(3), QStringLiteral("1 sent, 0 refused, 0 uncertain."));
        QCOMPARE(mainWindow()->lastResult(), QStringLiteral("1 sent, 0 refused, 0 uncertain."));
        QCOMPARE(m_controller->sentRecipients().entries(), QStringList{"solo@example.org"});
    }

    void ctrlReturnSendsFromTheEditor()
    {
        mainWindow()->setRecipient(QStringLiteral("solo@example.org"), QStringLiteral("Solo"));
        m_controller->mainWindow()->show();
        m_controller->mainWindow()->activateWindow();
        // The editor can take the keyboard focus only in an active window, so the test waits for
        // that before it presses the keys.
        QVERIFY(QTest::qWaitForWindowActive(m_controller->mainWindow()));
        mainWindow()->message()->setFocus();
        QTest::keyClick(mainWindow()->message(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(FakeDelivery::sent.size(), 1);
        // The exchange is left open on purpose: the run is still going, which is why the button
        // reads "Stop".
        QCOMPARE(mainWindow()->sendButton()->text(), QStringLiteral("Stop"));
    }

    void stopLetsTheMessageUnderWayFinish()
    {
        queueTeam({"a@example.org", "b@example.org", "c@example.org"});
        m_controller->send();
        // Called during a run, send() asks for a stop. The message to a is already open, so the
        // run stays in Stopping with the button disabled until that exchange ends.
        m_controller->send(); // Stop
        QCOMPARE(m_controller->run().state(), RunController::RunState::Stopping);
        QVERIFY(!mainWindow()->sendButton()->isEnabled()); // one exchange at a time
        FakeDelivery::first().finish();
        QCOMPARE(m_controller->run().state(), RunController::RunState::Idle);
        QCOMPARE(mainWindow()->sendButton()->text(), QStringLiteral("Send"));
        QVERIFY(m_statuses.at(m_statuses.size() - 2).startsWith(QStringLiteral("[Mailing stopped at ")));
        // The message that was under way counts as sent although Stop came before its answer. That
        // leaves b and c in the queue.
        QCOMPARE(m_statuses.last(), QStringLiteral("1 sent, 0 refused, 0 uncertain."));
        QCOMPARE(m_controller->peopleQueue()->size(), 2); // resumable

        // The resumed run is the same run: its summary counts every message.
        m_controller->send();
        // Ending b opens c at once, so the next call already finds c as the first open exchange.
        // With a from before the stop, that makes three sent.
        FakeDelivery::first().finish();
        FakeDelivery::first().finish();
        QCOMPARE(m_statuses.last(), QStringLiteral("3 sent, 0 refused, 0 uncertain."));
        QVERIFY(!m_controller->hasPeopleQueue());
    }

    // One outcome of the second of three members, and what the run does with it.
    void outcomes_data()
    {
        // The outcome is carried as an int and turned back into the enum in outcomes().
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("goOn");
        QTest::addColumn<QStringList>("mailed");   // every message started, in order
        QTest::addColumn<QStringList>("sentList"); // accepted
        QTest::addColumn<int>("queueLeft");        // -1: no queue
        QTest::addColumn<QString>("line");         // a status line that must appear
        // From the next line on, K means the outcome kinds within this function and hides the
        // alias for the preference keys.
        QTest::addColumn<QString>("summary");
        using K = DeliveryOutcome::Kind;
        const QString a = QStringLiteral("a@example.org"), b = QStringLiteral("b@example.org"),
                      c = QStringLiteral("c@example.org");
        // A refusal settles b: it leaves the queue even though the run stops, so only c is left.
        QTest::newRow("refused stops") << int(K::Refused) << false << QStringList{a, b} << QStringList{a} << 1
                                       << "[Mailing stopped at"
                                       << "1 sent, 1 refused, 0 uncertain.";
        QTest::newRow("refused, go on") << int(K::Refused) << true << QStringList{a, b, c} << QStringList{a, c} << -1
                                        << "[Mailing completed at"
                                        << "2 sent, 1 refused, 0 uncertain.";
        // A failure settles nothing: b stays at the head of the queue with c behind it, which
        // makes two, and the summary does not count b at all.
        QTest::newRow("failed keeps the person")
            << int(K::Failed) << false << QStringList{a, b} << QStringList{a} << 2 << "[Mailing stopped at"
            << "1 sent, 0 refused, 0 uncertain.";
        // An uncertain message may have arrived, so b leaves the queue as after a refusal, but it
        // is counted apart and does not appear among the accepted.
        QTest::newRow("uncertain") << int(K::Uncertain) << false << QStringList{a, b} << QStringList{a} << 1
                                   << "The connection was lost after the message was sent; the server may have it. "
                                      "Person Member2 <b@example.org> is marked uncertain."
                                   << "1 sent, 0 refused, 1 uncertain.";
    }
    void outcomes()
    {
        QFETCH(int, kind);
        QFETCH(bool, goOn);
        QFETCH(QStringList, mailed);
        QFETCH(QStringList, sentList);
        QFETCH(int, queueLeft);
        QFETCH(QString, line);
        QFETCH(QString, summary);
        m_prefs->setValue(K::continueAfterRefusal, goOn);
        queueTeam({"a@example.org", "b@example.org", "c@example.org"});
        m_controller->send();
        FakeDelivery::first().finish();
        // The first message is always accepted; this one, to b, gets the outcome of the row. The
        // reply text and code are the same for every kind, so only the kind decides what the run
        // does.
        FakeDelivery::first().finish(DeliveryOutcome::Kind(kind), QStringLiteral("Could not connect"), 550);
        // If the run goes on, each finish opens the next message, so this drains the rest. If it
        // has stopped, nothing is open and the loop does not run.
        while (!FakeDelivery::open.isEmpty())
            FakeDelivery::first().finish();
        QStringList seen;
        for (const FakeDelivery::Sent& s : FakeDelivery::sent)
            seen << s.to;
        QCOMPARE(seen, mailed);
        QCOMPARE(m_controller->sentRecipients().entries(), sentList);
        // -1 tells a dropped queue from one that exists but is empty, which would give 0.
        QCOMPARE(m_controller->hasPeopleQueue() ? int(m_controller->peopleQueue()->size()) : -1, queueLeft);
        // Only the beginning is compared, since the completion and stop lines go on with the
        // current time.
        QVERIFY2(
            std::any_of(m_statuses.begin(), m_statuses.end(), [&](const QString& s) { return s.startsWith(line); }),
            qPrintable(m_statuses.join(QLatin1Char('\n'))));
        QCOMPARE(m_statuses.last(), summary);
        QCOMPARE(m_controller->run().state(), RunController::RunState::Idle);
        QVERIFY(!m_controller->progressBar().isAnimating());

        // Queued again, the group skips whoever was accepted, refused or is uncertain.
        FakeDelivery::sent.clear();
        queueTeamByWholeGroup();
        m_controller->send();
        while (!FakeDelivery::open.isEmpty())
            FakeDelivery::first().finish();
        seen.clear();
        for (const FakeDelivery::Sent& s : FakeDelivery::sent)
            seen << s.to;
        // Of the four rows only the failed one mails b again, because nothing was recorded about
        // b. The address a was accepted in each row and must not come back in any.
        const bool skipsB = DeliveryOutcome::Kind(kind) != DeliveryOutcome::Kind::Failed;
        QCOMPARE(seen.contains(QStringLiteral("b@example.org")), !skipsB);
        QVERIFY(!seen.contains(QStringLiteral("a@example.org")));
    }

    void retryRefusedPutsThemBack()
    {
        // Without this the first refusal would stop the run, and b and c would not get their turn.
        m_prefs->setValue(K::continueAfterRefusal, true);
        queueTeam({"a@example.org", "b@example.org", "c@example.org"});
        m_controller->send();
        FakeDelivery::first().finish(DeliveryOutcome::Kind::Refused, QStringLiteral("550 no such user"), 550);
        FakeDelivery::first().finish();
        FakeDelivery::first().finish(DeliveryOutcome::Kind::Refused, QStringLiteral("550 no such user"), 550);
        const QAbstractItemModel* model = m_controller->run().sentRecipientsModel();
        // The table puts the accepted before the refused instead of keeping the order of mailing:
        // a was refused first, but row 0 is b, and a and c follow.
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("a@example.org"));
        QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("accepted"));
        QCOMPARE(model->index(1, 2).data().toString(), QStringLiteral("refused"));
        QCOMPARE(model->index(1, 3).data().toString(), QStringLiteral("550 no such user"));
        FakeDelivery::sent.clear();
        // Puts a and c back and starts the run itself, so no send() follows. The accepted b is not
        // mailed a second time.
        QVERIFY(m_controller->retryRefused()); // and sends at once
        FakeDelivery::first().finish();
        FakeDelivery::first().finish();
        QCOMPARE(FakeDelivery::sent.size(), 2);
        QCOMPARE(FakeDelivery::sent.at(0).to, QStringLiteral("a@example.org"));
        QCOMPARE(FakeDelivery::sent.at(1).to, QStringLiteral("c@example.org"));
        // Both were accepted this time, so there is nobody to put back and the call returns false
        // without starting anything.
        QVERIFY(!m_controller->retryRefused()); // nobody left to retry
    }

    void deferredIsTriedAgainAfterEachDelay()
    {
        // The run takes over the clock in the next line. The plain pointer is kept only to steer
        // it and must not be deleted here; it is good for as long as the run holds this clock.
        auto* clock = new FakeClock;
        m_controller->run().setClock(std::unique_ptr<RunClock>(clock));
        // Two delays in seconds allow three tries in all: the first, one after 60 s and one after
        // another 300 s.
        m_prefs->setValue(K::retryDelays, QStringLiteral("60, 300"));
        queueTeam({"a@example.org", "b@example.org"});
        m_controller->send();
        FakeDelivery::first().finish(DeliveryOutcome::Kind::Deferred, QStringLiteral("451 try later"), 451);
        QCOMPARE(m_controller->run().state(), RunController::RunState::Waiting);
        QCOMPARE(clock->pending, std::chrono::milliseconds(60'000));
        // The hour comes from the hand clock: 14:01 is the 60 seconds after its 14:00. With the
        // real time this text could not be compared.
        QCOMPARE(m_statuses.last(), QStringLiteral("Server busy (451 try later); trying again at 14:01."));
        QCOMPARE(mainWindow()->sendButton()->text(), QStringLiteral("Stop"));
        // Ends the wait without any time passing. The person tried again is a, not b: a deferred
        // message holds its place in the queue.
        clock->fire();
        QCOMPARE(FakeDelivery::sent.size(), 2);
        QCOMPARE(FakeDelivery::sent.at(1).to, QStringLiteral("a@example.org"));
        FakeDelivery::first().finish(DeliveryOutcome::Kind::Deferred, QStringLiteral("451 try later"), 451);
        QCOMPARE(clock->pending, std::chrono::milliseconds(300'000));
        clock->fire();
        // After the last try it counts as failed: the run stops with the person at the head.
        FakeDelivery::first().finish(DeliveryOutcome::Kind::Deferred, QStringLiteral("451 try later"), 451);
        // The third deferral finds no delay left, so a is still queued along with b and nothing
        // has been recorded as sent.
        QCOMPARE(m_controller->run().state(), RunController::RunState::Idle);
        QCOMPARE(m_controller->peopleQueue()->size(), 2);
        QVERIFY(m_controller->sentRecipients().isEmpty());

        // Stop ends a wait at once.
        m_controller->send();
        // A new run starts with all its delays again, so this deferral leads to a wait and not to
        // a stop.
        FakeDelivery::first().finish(DeliveryOutcome::Kind::Deferred, QStringLiteral("451 try later"), 451);
        QVERIFY(clock->then);
        // No exchange is open during a wait, so the stop has nothing to let finish: the run goes
        // straight to Idle and the pending callback is dropped, or it would mail a after the stop.
        m_controller->send();
        QCOMPARE(m_controller->run().state(), RunController::RunState::Idle);
        QVERIFY(!clock->then);
        QVERIFY(m_statuses.at(m_statuses.size() - 2).startsWith(QStringLiteral("[Mailing stopped at ")));
    }

    // The waits between messages, and which messages leave their connection open for the next one:
    // only with the preference on, and only when the next one follows without a wait.
    void pacing_data()
    {
        QTest::addColumn<int>("pause");
        QTest::addColumn<int>("perHour");
        QTest::addColumn<bool>("reuse");
        QTest::addColumn<QList<int>>("waits"); // seconds waited before each message, in order
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<QList<bool>>("kept"); // each request's keepConnectionOpen
        const QList<bool> none{false, false, false, false};
        // The last message is false even here, because nobody follows it on the same connection.
        QTest::newRow("no pacing") << 0 << 0 << true << QList<int>{0, 0, 0, 0} << ""
                                   << QList<bool>{true, true, true, false};
        QTest::newRow("one connection each") << 0 << 0 << false << QList<int>{0, 0, 0, 0} << "" << none;
        // The first message goes at once and each later one after 12 s. As a wait follows every
        // message but the last, no connection is kept.
        QTest::newRow("pause") << 12 << 0 << true << QList<int>{0, 12, 12, 12}
                               << "Waiting 12 s before the next message." << none;
        // Two an hour: the third goes an hour after the first, the fourth an hour after the second.
        QTest::newRow("hourly limit") << 0 << 2 << true << QList<int>{0, 0, 3600, 0}
                                      << "Hourly limit reached; the next message goes at 15:00."
                                      << QList<bool>{true, false, true, false};
    }
    void pacing()
    {
        QFETCH(int, pause);
        QFETCH(int, perHour);
        QFETCH(bool, reuse);
        QFETCH(QList<int>, waits);
        QFETCH(QString, firstLine);
        QFETCH(QList<bool>, kept);
        // Given over to the run in the next line and kept here only to read the pending waits and
        // to end them.
        auto* clock = new FakeClock;
        m_controller->run().setClock(std::unique_ptr<RunClock>(clock));
        m_prefs->setValue(K::pauseSeconds, pause);
        m_prefs->setValue(K::messagesPerHour, perHour);
        m_prefs->setValue(K::reuseConnection, reuse);
        queueTeam({"a@x.org", "b@x.org", "c@x.org", "d@x.org"});
        m_controller->send();
        QList<int> seen;
        bool lineSeen = false;
        // While the run is going, either a wait is pending on the clock or one message is open, so
        // each turn of the loop ends the one or the other.
        while (m_controller->run().isRunning()) {
            if (clock->then) {
                QCOMPARE(m_controller->run().state(), RunController::RunState::Waiting);
                // Checked at every wait, because the next status line takes the place of this one.
                // Seeing it once is enough.
                lineSeen = lineSeen || m_statuses.last() == firstLine;
                seen << int(clock->pending.count() / 1000);
                clock->fire();
            } else {
                // A message that started without a wait has no entry yet and gets a 0. With a
                // pause of 12 the list grows 0, 12, 12, 12: the first message adds its 0, and each
                // later one already has the entry of its wait.
                if (seen.size() < FakeDelivery::sent.size())
                    seen << 0;
                FakeDelivery::first().finish();
            }
        }
        QCOMPARE(FakeDelivery::sent.size(), 4);
        QCOMPARE(seen, waits);
        QVERIFY2(lineSeen || firstLine.isEmpty(), qPrintable(m_statuses.join(QLatin1Char('\n'))));
        QList<bool> keeps;
        // The flag is part of the request and so is fixed when the message starts: the run must
        // know by then whether the next one will follow at once.
        for (const DeliveryRequest& request : FakeDelivery::requests)
            keeps << request.keepConnectionOpen;
        QCOMPARE(keeps, kept);
    }

    void testEmailTellsWhatTheServerDid()
    {
        m_controller->testEmail();
        QCOMPARE(m_statuses.last(), QStringLiteral("Sending a test email to me@example.org…"));
        QVERIFY(!m_controller->mainWindow()->findChild<QMessageBox*>()); // no claim before the answer
        FakeDelivery::first().finish(DeliveryOutcome::Kind::Failed, QStringLiteral("Authentication failed: 535 no"));
        QCOMPARE(m_statuses.last(), QStringLiteral("The test email was not sent: Authentication failed: 535 no"));
        // The box shows the outcome by its icon as well as its words.
        auto* refused = m_controller->mainWindow()->findChild<QMessageBox*>();
        QVERIFY(refused);
        QCOMPARE(refused->icon(), QMessageBox::Warning);
        QCOMPARE(refused->text(), QStringLiteral("The test email was not sent."));
        QCOMPARE(refused->informativeText(), QStringLiteral("Authentication failed: 535 no"));
        refused->close();
        // The first box has to be gone before the second test, or the next findChild() could
        // return the old one.
        QTRY_VERIFY(!m_controller->mainWindow()->findChild<QMessageBox*>());
        m_controller->testEmail();
        FakeDelivery::first().finish();
        QCOMPARE(m_statuses.last(), QStringLiteral("The test email was accepted by smtp.example.org."));
        auto* accepted = m_controller->mainWindow()->findChild<QMessageBox*>();
        QVERIFY(accepted);
        QCOMPARE(accepted->icon(), QMessageBox::Information);
        QVERIFY(m_controller->sentRecipients().isEmpty()); // no part of a run
        QCOMPARE(m_controller->run().state(), RunController::RunState::Idle);
    }

    void testOfTheRealMessageGoesToMe()
    {
        m_prefs->setValue(K::selectedContentType, 1);
        queueTeam({"a@example.org", "b@example.org"});
        mainWindow()->setSubject(QStringLiteral("News for {toName}"));
        mainWindow()->message()->setPlainText(QStringLiteral("Dear {toName}"));
        // With a group queued the preview offers its members, two here, and not the person passed
        // in from the fields.
        const QList<RunController::Recipient> recipients =
            m_controller->run().previewRecipients(m_controller->fieldsRecipient());
        QCOMPARE(recipients.size(), 2);
        // The tags are filled in for the second member, but the message goes to the sender's own
        // address and its subject is marked as a test.
        m_controller->run().sendTestMessage(m_controller->makeMailing(), recipients.at(1));
        QCOMPARE(FakeDelivery::sent.size(), 1);
        QCOMPARE(FakeDelivery::sent.first().to, QStringLiteral("me@example.org"));
        QCOMPARE(FakeDelivery::sent.first().subject, QStringLiteral("[Test] News for Person Member2"));
        QCOMPARE(FakeDelivery::sent.first().plain, QStringLiteral("Dear Person Member2"));
        FakeDelivery::first().finish();
        QCOMPARE(m_statuses.last(), QStringLiteral("The test message was accepted by smtp.example.org."));
        QVERIFY(m_controller->sentRecipients().isEmpty());
        // A test message belongs to no run, so neither the sent list nor the queue may change:
        // both members are still to be mailed.
        QCOMPARE(m_controller->peopleQueue()->size(), 2);
        QCOMPARE(m_controller->run().state(), RunController::RunState::Idle);
    }

    // A member of a completed group run written in the fields again: Send asks before mailing them
    // again; a script is refused unless it says send-again.
    void aSecondCopyOnlyWhenAskedFor()
    {
        queueTeam({"a@example.org", "b@example.org"});
        m_controller->send();
        FakeDelivery::first().finish();
        FakeDelivery::first().finish();
        // The completed run has dropped its queue, so the fields hold one person again, and b is
        // already in the sent list.
        mainWindow()->setRecipient(QStringLiteral("b@example.org"), QStringLiteral("Person Member2"));
        m_controller->send();
        // Send has only asked: nothing may be opened until the question is answered.
        QVERIFY(FakeDelivery::open.isEmpty());
        auto* question = m_controller->mainWindow()->findChild<QMessageBox*>();
        QVERIFY(question);
        // The time in the question is that of the earlier mailing and differs with every run, so
        // the text is matched by a pattern.
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^b@example\.org was mailed at \d\d:\d\d \(\)\. Send again\?$)"))
                     .match(question->text())
                     .hasMatch(),
                 qPrintable(question->text()));
        question->button(QMessageBox::Cancel)->click();
        // Lets the events of the click be handled, so that a message wrongly started by Cancel
        // would be open by the check below.
        QTest::qWait(0);
        QVERIFY(FakeDelivery::open.isEmpty());

        // A script cannot answer a question, so the call returns false and opens nothing. With
        // true it sends the second copy without asking.
        QVERIFY(!m_controller->sendFromScript(false));
        QVERIFY(FakeDelivery::open.isEmpty());
        QVERIFY(m_controller->sendFromScript(true));
        QCOMPARE(FakeDelivery::open.size(), 1);
        QCOMPARE(FakeDelivery::sent.last().to, QStringLiteral("b@example.org"));
    }

    // The queue never holds one address twice, whatever its letter case: the second is skipped at
    // its turn.
    void oneAddressTwiceInAGroupIsMailedOnce()
    {
        queueTeam({"carol@x.org", "Carol@X.org", "dan@x.org"});
        m_controller->send();
        // Ending carol opens dan, as the second spelling of her address is passed over. The loop
        // needs no count of messages.
        while (!FakeDelivery::open.isEmpty())
            FakeDelivery::first().finish();
        QStringList mailed;
        for (const FakeDelivery::Sent& sent : FakeDelivery::sent)
            mailed << sent.to;
        QCOMPARE(mailed, QStringList({"carol@x.org", "dan@x.org"}));
    }

    void mailtoDropsTheQueue()
    {
        queueTeam({"a@example.org"});
        m_controller->openMailtoUrl(QStringLiteral("mailto:friend@example.org"));
        QVERIFY(!m_controller->hasPeopleQueue());
        // The address comes from the link, while the queue that was there a moment ago is gone:
        // one message cannot go to both.
        QCOMPARE(mainWindow()->recipientAddress(), QStringLiteral("friend@example.org"));
        // The name the fields held goes with the person it belonged to; the book gives one it knows.
        QCOMPARE(mainWindow()->recipientName(), QString());
        // The address is in capitals while the card has it in small letters, so the look-up in the
        // book must ignore case to find Olga's name.
        m_controller->openMailtoUrl(QStringLiteral("mailto:OLGA@example.org"));
        QCOMPARE(mainWindow()->recipientName(), QStringLiteral("Olga Other"));
    }

    void personMode()
    {
        loadBook(teamCards({"a@example.org", "b@example.org"}));
        queueTeamByWholeGroup();
        QVERIFY(m_controller->hasPeopleQueue());
        // Turned off after queueing, so the next pick in the contacts window means one person
        // while the group is still queued.
        m_prefs->setValue(K::wholeGroup, false);

        // Not the key window: the queue goes, the fields stay.
        mainWindow()->setRecipientAddress(QStringLiteral("typed@example.org"));
        picker()->selectPerson(QStringLiteral("b@example.org"));
        QVERIFY(!m_controller->hasPeopleQueue());
        QCOMPARE(mainWindow()->recipientAddress(), QStringLiteral("typed@example.org"));

        picker()->show();
        picker()->activateWindow();
        // The same pick now has another effect: with the contacts window active it fills in the
        // fields, where the inactive window left the typed address alone.
        QVERIFY(QTest::qWaitForWindowActive(picker()));
        picker()->selectPerson(QStringLiteral("a@example.org"));
        QCOMPARE(mainWindow()->recipientAddress(), QStringLiteral("a@example.org"));
        QCOMPARE(mainWindow()->recipientName(), QStringLiteral("Person Member1"));
    }

    // Send with settings missing names all of them at once and leads to Preferences; the run still
    // stops with its own line.
    void missingSettingsAreNamedTogether()
    {
        m_prefs->setValue(K::senderName, QString());
        m_prefs->setValue(K::serverAddress, QString());
        mainWindow()->setRecipient(QStringLiteral("solo@example.org"), QStringLiteral("Solo"));
        m_controller->send();
        auto* box = m_controller->mainWindow()->findChild<QMessageBox*>();
        QVERIFY(box);
        // All the texts of the box are joined, so the check does not depend on which part names
        // the settings.
        const QString text = box->text() + box->informativeText() + box->detailedText();
        QVERIFY2(text.contains(QStringLiteral("'Name:'")) && text.contains(QStringLiteral("'Address:'")),
                 qPrintable(text));
        QVERIFY(FakeDelivery::sent.isEmpty());
        // The box names both settings, but the status line reports only the one the run stops at,
        // the sender's name.
        QVERIFY(m_statuses.contains(
            QStringLiteral("Error (NoSenderName): The sender 'Name:' preference value has not been specified.")));
    }

    // While the command line runs a mailing, Send in the window starts none and says who holds it.
    void sendWhileTheCommandLineRunsOneIsRefused()
    {
        // Takes the lock under the name of the command line from within this process, so the
        // message below has to show this test's own process id.
        RunLock commandLine(RunLock::defaultPath(), RunLock::Front::CommandLine);
        // An empty result means that the lock was taken; anything else would say why not.
        QVERIFY(!commandLine.tryLock());
        mainWindow()->setRecipient(QStringLiteral("solo@example.org"), QStringLiteral("Solo"));
        m_controller->send(VemkoController::SendOrigin::User);
        QTRY_VERIFY(m_controller->mainWindow()->findChild<QMessageBox*>());
        auto* box = m_controller->mainWindow()->findChild<QMessageBox*>();
        QCOMPARE(box->text(), QStringLiteral("The mailing was not started."));
        const QString reason =
            QStringLiteral("A mailing is already running in vemko send on the command line (pid %1).")
                .arg(QCoreApplication::applicationPid());
        QCOMPARE(box->informativeText(), reason);
        QVERIFY(m_statuses.contains(reason));
        QVERIFY(FakeDelivery::sent.isEmpty());
        // Saves a picture of the box when the variable names a file; otherwise nothing is written.
        if (!qEnvironmentVariableIsEmpty("VEMKO_SCREENSHOT"))
            box->grab().save(qEnvironmentVariable("VEMKO_SCREENSHOT"));
        box->close();
        // Once the command line's run has ended, Send goes.
        commandLine.unlock();
        // The same call as before, and now it starts the run: the refusal left nothing behind that
        // would block a later Send.
        m_controller->send(VemkoController::SendOrigin::User);
        QTRY_COMPARE(FakeDelivery::sent.size(), 1);
    }

    void wholeGroupNeedsOneGroup()
    {
        loadBook(teamCards({"a@example.org"}));
        m_prefs->setValue(K::wholeGroup, true);
        // "All Contacts" is no group
        picker()->selectAllContacts();
        // Asked for directly, the controller cannot queue a group, so it says so in a box and
        // returns false.
        QVERIFY(!m_controller->queueSelectedGroup());
        auto* alert = m_controller->mainWindow()->findChild<QMessageBox*>();
        QVERIFY(alert);
        QCOMPARE(alert->text(), QStringLiteral("Select the group in the Contacts window."));
        QCOMPARE(alert->informativeText(),
                 QStringLiteral("With \"Whole Group\" ticked, every member of the group selected in the Contacts "
                                "window is queued: select one group in the list on the left (All Contacts is no "
                                "group)."));
        // No text names a gesture of another desktop.
        for (const QString& text : {alert->text(), alert->informativeText()})
            QVERIFY(!text.contains(QLatin1String("command-click"), Qt::CaseInsensitive));
        QVERIFY(!m_controller->hasPeopleQueue());

        picker()->show();
        picker()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(picker()));
        // With Whole Group on, picking the group in the active contacts window queues it without a
        // further call.
        QVERIFY(picker()->selectGroup(QStringLiteral("Team")));
        QVERIFY(m_controller->hasPeopleQueue());
        QCOMPARE(mainWindow()->recipientAddressField()->text(), QStringLiteral("Team — 1 person"));
    }

    // With a group queued the fields name it and its count, read-only and greyed, and hold no
    // address of their own; after a run they show who is left, or nobody.
    void theFieldsShowTheQueuedGroup()
    {
        queueTeam({"a@example.org", "b@example.org", "c@example.org"});
        QLineEdit* to = mainWindow()->recipientAddressField();
        QLineEdit* name = mainWindow()->recipientNameField();
        QCOMPARE(to->text(), QStringLiteral("Team — 3 people"));
        QVERIFY(name->text().isEmpty());
        for (QLineEdit* field : {to, name}) {
            QVERIFY(field->isReadOnly());
            // A field that takes no input borrows the window's background colour, and this is how
            // the test recognises it as greyed.
            QCOMPARE(field->palette().color(QPalette::Base), mainWindow()->palette().color(QPalette::Window));
        }
        // The field shows "Team — 3 people", but that is only a display: recipientAddress() must
        // stay empty, or the text could be taken for an address to mail.
        QVERIFY(mainWindow()->recipientAddress().isEmpty() && mainWindow()->recipientName().isEmpty());
        QVERIFY(mainWindow()->dropGroupAction()->isVisible());
        // A key in the field changes nothing: the queue is dropped by a choice, not by a slip.
        to->setFocus();
        QTest::keyClick(to, Qt::Key_A);
        QVERIFY(m_controller->hasPeopleQueue());
        QCOMPARE(to->text(), QStringLiteral("Team — 3 people"));

        // During the run the fields show the person under way; stopped, the people left.
        m_controller->send();
        QTRY_COMPARE(to->text(), QStringLiteral("a@example.org"));
        QCOMPARE(name->text(), QStringLiteral("Person Member1"));
        // Stop comes while a is under way; the finish after it completes a, which leaves b and c,
        // hence "2 people".
        m_controller->send(); // Stop
        FakeDelivery::first().finish();
        QCOMPARE(to->text(), QStringLiteral("Team — 2 people"));

        // Completed, nothing is queued: the fields are empty and take a person again.
        m_controller->send();
        while (!FakeDelivery::open.isEmpty())
            FakeDelivery::first().finish();
        QVERIFY(!m_controller->hasPeopleQueue());
        QVERIFY(to->text().isEmpty() && name->text().isEmpty());
        QVERIFY(!to->isReadOnly() && !name->isReadOnly());
        // The input colour is back, so the field not only accepts text again but looks like it
        // too.
        QCOMPARE(name->palette().color(QPalette::Base), mainWindow()->palette().color(QPalette::Base));
        QVERIFY(!mainWindow()->dropGroupAction()->isVisible());

        // A group of people all mailed before says so.
        picker()->selectAllContacts();
        picker()->selectGroup(QStringLiteral("Team"));
        // All three are in the sent list by now, so the queue comes out empty. The field says so,
        // and the tooltip tells why.
        QCOMPARE(to->text(), QStringLiteral("Team — nobody left to mail"));
        QVERIFY(to->toolTip().contains(QStringLiteral("3 mailed before are left out.")));
    }

    // Back to one person: the field's button, or Whole Group unticked in Contacts.
    void aQueuedGroupGivesWayToOnePerson_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("the field's button") << true;
        QTest::newRow("Whole Group unticked") << false;
    }
    void aQueuedGroupGivesWayToOnePerson()
    {
        QFETCH(bool, byButton);
        queueTeam({"a@example.org", "b@example.org"});
        // The preference is on already through queueTeam(); this puts the box in the contacts
        // window in step, so that unticking it below is a real change.
        picker()->setWholeGroup(true);
        QVERIFY(m_controller->hasPeopleQueue());
        if (byButton)
            mainWindow()->dropGroupAction()->trigger();
        else
            picker()->setWholeGroup(false);
        // Both ways have to end in the same state: no queue, the preference off and fields that
        // can be written in. Were the preference left on, the next pick would queue a group again.
        QVERIFY(!m_controller->hasPeopleQueue());
        QVERIFY(!m_prefs->wholeGroup());
        QLineEdit* to = mainWindow()->recipientAddressField();
        QVERIFY(!to->isReadOnly());
        QVERIFY(to->text().isEmpty());
        to->setFocus();
        QTest::keyClicks(to, QStringLiteral("solo@example.org"));
        QCOMPARE(mainWindow()->recipientAddress(), QStringLiteral("solo@example.org"));

        // The Contacts window's pick now names one person.
        picker()->show();
        picker()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(picker()));
        picker()->selectPerson(QStringLiteral("b@example.org"));
        QCOMPARE(mainWindow()->recipientAddress(), QStringLiteral("b@example.org"));
        QCOMPARE(mainWindow()->recipientName(), QStringLiteral("Person Member2"));
        QVERIFY(!m_controller->hasPeopleQueue());
    }

    void sentListFiltersTheQueue()
    {
        // Ann's card and the sent list differ in letter case, and one member has no address at
        // all, to show which differences count.
        loadBook(teamCards({"Ann@Example.org", "bob@example.org", "", "carl@example.org"}));
        m_controller->addRecipient(QStringLiteral("ann@example.org"));
        // The space at the end makes this a different entry, so it does not match the card's
        // address and Bob stays in the queue.
        m_controller->addRecipient(QStringLiteral("bob@example.org "));
        m_controller->addRecipient(QStringLiteral("carl@example.org"));
        queueTeamByWholeGroup();
        QStringList queued;
        for (const Person& p : *m_controller->peopleQueue())
            queued << p.primaryAddress().value_or(QStringLiteral("-"));
        // Ann is left out although her card has capitals, and so is Carl. The member without an
        // address stays queued, since the sent list has nothing to compare it with.
        QCOMPARE(queued, QStringList({"bob@example.org", "-"}));
        // These must be all the lines so far: one heading, then one line for each person left out,
        // in the order of the group and with the address as the card spells it.
        QCOMPARE(m_statuses, QStringList({"Filtering people by sent recipients...", "Skipping Ann@Example.org",
                                          "Skipping carl@example.org"}));

        m_controller->resetRecipients();
        m_statuses.clear();
        queueTeamByWholeGroup();
        // With the sent list empty there is nothing to filter by: all four are queued, and not
        // even the heading line appears.
        QCOMPARE(m_controller->peopleQueue()->size(), 4);
        QVERIFY(m_statuses.isEmpty());
    }

    void userEditsDropTheQueue()
    {
        loadBook(teamCards({"a@example.org"}));
        queueTeamByWholeGroup();
        mainWindow()->setRecipientAddress(QStringLiteral("by code")); // code changes keep the queue
        QVERIFY(m_controller->hasPeopleQueue());
        mainWindow()->recipientNameField()->setFocus();
        // A key press is the user's own edit and drops the queue, while the change made by
        // setRecipientAddress() above did not. If code counted as an edit, showing a recipient in
        // the fields would end the run's queue.
        QTest::keyClick(mainWindow()->recipientNameField(), Qt::Key_X);
        QVERIFY(!m_controller->hasPeopleQueue());
    }

    void recipientsTable()
    {
        // The first address is added twice on purpose: each entry is a row of its own, and
        // duplicates are not merged.
        for (const char* address : {"a@example.org", "b@example.org", "a@example.org"})
            m_controller->addRecipient(QString::fromLatin1(address));
        const QAbstractItemModel* model = m_controller->run().sentRecipientsModel();
        QCOMPARE(model->rowCount(), 3);
        // Under this role the headers give fixed names for the columns instead of the titles on
        // display.
        QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::UserRole).toString(), QStringLiteral("index"));
        QCOMPARE(model->headerData(1, Qt::Horizontal, Qt::UserRole).toString(), QStringLiteral("email"));
        // The numbers shown count from 1, so row 2 carries a 3.
        QCOMPARE(model->index(2, 0).data().toInt(), 3);
        QCOMPARE(model->index(2, 1).data().toString(), QStringLiteral("a@example.org"));
        m_controller->resetRecipients();
        // The pointer was fetched before the reset, so this also shows that the same model is
        // emptied and not replaced by another.
        QCOMPARE(model->rowCount(), 0);
    }

    void bodiesPerRecipient()
    {
        loadBook(teamCards({"a@example.org", "b@example.org"}));
        queueTeamByWholeGroup();
        mainWindow()->message()->setPlainText(QStringLiteral("Dear {toName},"));
        m_controller->send();
        // An edit during the run belongs to the next mailing, as the window says: everyone of this one
        // gets its message.
        QVERIFY(mainWindow()->runNote().contains(QStringLiteral("changes here apply to the next mailing")));
        QVERIFY(mainWindow()->sendButton()->toolTip().contains(QStringLiteral("apply to the next mailing")));
        mainWindow()->message()->setPlainText(QStringLiteral("Hello {toName}!"));
        mainWindow()->setSubject(QStringLiteral("Changed"));
        // Only now does the second message start, after text and subject were changed. It must
        // still say "Dear" and carry the first subject, so the run works with what was written
        // when Send was pressed.
        FakeDelivery::open.first()->finish();
        QCOMPARE(FakeDelivery::sent.size(), 2);
        QVERIFY(FakeDelivery::sent.at(0).html->contains(QStringLiteral("Dear Person Member1,")));
        QVERIFY(FakeDelivery::sent.at(1).html->contains(QStringLiteral("Dear Person Member2,")));
        QCOMPARE(FakeDelivery::sent.at(1).subject, FakeDelivery::sent.at(0).subject);
        // The plain-text version beside the HTML, with the same tags replaced.
        QCOMPARE(FakeDelivery::sent.at(0).plain, QStringLiteral("Dear Person Member1,"));
        QCOMPARE(FakeDelivery::sent.at(1).plain, QStringLiteral("Dear Person Member2,"));
        FakeDelivery::first().finish();
        // The note about the next mailing goes with the run it speaks of.
        QVERIFY(mainWindow()->runNote().isEmpty());
        QVERIFY(!FakeDelivery::sent.at(0).page); // no page cached
    }

    void htmlBodyEscapesValuesAndKeepsItsCharset_data()
    {
        // Each row gives the value of the preference, the name expected in the page's meta tag and
        // how the Japanese word has to come out in that character set.
        QTest::addColumn<int>("charset");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("japanese");
        QTest::newRow("utf-8") << 0 << "utf-8" << QStringLiteral("日本語");
        // Characters the set cannot hold become decimal references: 日 is U+65E5, which is 26085.
        // Shift_JIS has these three characters and keeps them as they are.
        QTest::newRow("us-ascii") << 1 << "us-ascii" << QStringLiteral("&#26085;&#26412;&#35486;");
        QTest::newRow("latin-1") << 2 << "iso-8859-1" << QStringLiteral("&#26085;&#26412;&#35486;");
        QTest::newRow("shift_jis") << 3 << "Shift_JIS" << QStringLiteral("日本語");
    }
    void htmlBodyEscapesValuesAndKeepsItsCharset()
    {
        QFETCH(int, charset);
        QFETCH(QString, label);
        QFETCH(QString, japanese);
        m_prefs->setValue(K::selectedCharacterSet, charset);
        // The name contains &, < and >, which would be read as markup if they went into the page
        // as they are.
        mainWindow()->setRecipient(QStringLiteral("tj@example.org"), QStringLiteral("Tom & Jerry <tj>"));
        mainWindow()->message()->setPlainText(QStringLiteral("日本語 {toName} 😀"));
        const QString html = *m_controller->getHTMLMessage();
        QVERIFY2(html.contains(QStringLiteral("<meta charset=\"%1\" />").arg(label)), qPrintable(html));
        QVERIFY2(html.contains(japanese + QStringLiteral(" Tom &amp; Jerry &lt;tj&gt; ")), qPrintable(html));
        // The emoji is U+1F600, decimal 128512. Only UTF-8 can hold it, so the other three sets
        // get the reference.
        QVERIFY(html.contains(charset == 0 ? QStringLiteral("😀") : QStringLiteral("&#128512;")));
        // The plain text needs neither: the name keeps its signs and the characters stay, whatever
        // the character set.
        QCOMPARE(m_controller->getMessage(), QStringLiteral("日本語 Tom & Jerry <tj> 😀"));
    }

    void subjectTags_data()
    {
        QTest::addColumn<bool>("personalize");
        QTest::addColumn<QString>("subject");
        QTest::newRow("personalised") << true << "News for Person Member1";
        QTest::newRow("as typed") << false << "News for {toName}";
    }
    void subjectTags()
    {
        QFETCH(bool, personalize);
        QFETCH(QString, subject);
        m_prefs->setValue(K::personalizeSubject, personalize);
        m_prefs->setValue(K::selectedContentType, 1);
        queueTeam({"a@example.org"});
        mainWindow()->setSubject(QStringLiteral("News for {toName}"));
        mainWindow()->message()->setPlainText(QStringLiteral("Re: {subject}"));
        m_controller->send();
        QCOMPARE(FakeDelivery::sent.first().subject, subject);
        // The {subject} tag takes the subject as it goes out. With the preference off that is
        // "News for {toName}", and the tag inside it has to stay as typed in the body too.
        QCOMPARE(FakeDelivery::sent.first().plain, QStringLiteral("Re: ") + subject); // as the recipient gets it
    }

    // A list's columns are tags, and its attachment column gives that person files of their own; a
    // file that cannot be read, or that lies outside the list's folder however the list names it,
    // refuses that person before any connection, and the run goes on.
    void recipientListColumnsAndAttachments()
    {
        QTemporaryDir dir;
        // The list lies in a folder of its own, one level below dir, so a file directly in dir
        // counts as outside the list's folder.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("list")));
        QFile invoice(dir.filePath(QStringLiteral("list/invoice-ann.pdf")));
        QVERIFY(invoice.open(QIODevice::WriteOnly));
        invoice.write("%PDF");
        invoice.close();
        QFile key(dir.filePath(QStringLiteral("id_rsa")));
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.write("PRIVATE KEY");
        key.close();
        // The link lies inside the list's folder under a harmless name but leads to the file
        // outside it, so the name alone cannot decide.
        QVERIFY(QFile::link(key.fileName(), dir.filePath(QStringLiteral("list/report.pdf"))));
        QFile list(dir.filePath(QStringLiteral("list/Customers.csv")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        // One case to a row: Ann's file exists, Bob's does not, Dee's is the link leading out, Eve
        // names an absolute path, Fay climbs up with "..", and Cy has an empty cell, which means
        // no attachment and is no error.
        list.write("Email,First Name,Last Name,Company,Attachment\r\n"
                   "ann@example.org,Ann,Lee,ACME,invoice-ann.pdf\r\n"
                   "bob@example.org,Bob,Roe,Initech,missing.pdf\r\n"
                   "dee@example.org,Dee,Fox,Umbrella,report.pdf\r\n"
                   "eve@example.org,Eve,Kim,Globex,/proc/self/environ\r\n"
                   "fay@example.org,Fay,Ng,Soylent,../id_rsa\r\n"
                   "cy@example.org,Cy,Poe,Hooli,\r\n");
        list.close();
        m_prefs->setValue(K::selectedContentType, 1);
        // Four people in a row are going to be refused; without this the run would stop at Bob and
        // not reach Cy.
        m_prefs->setValue(K::continueAfterRefusal, true);
        picker()->setAddressBook(AddressBook::load(list.fileName()), list.fileName());
        m_prefs->setValue(K::wholeGroup, true);
        QVERIFY(picker()->selectGroup(QStringLiteral("Customers")));
        QVERIFY(m_controller->hasPeopleQueue());
        // The tags are the column titles joined into one word with a small first letter: "First
        // Name" becomes {firstName}.
        mainWindow()->message()->setPlainText(QStringLiteral("Dear {firstName} {lastName} of {company},"));
        m_controller->send();
        FakeDelivery::first().finish();
        // Ending Ann's message leads through Bob, Dee, Eve and Fay to Cy, whose message is the
        // second one started. The wait allows for turns that need the event loop.
        QTRY_COMPARE(FakeDelivery::sent.size(), 2); // the four turns between go without a connection
        FakeDelivery::first().finish();
        QCOMPARE(FakeDelivery::sent.at(0).plain, QStringLiteral("Dear Ann Lee of ACME,"));
        QCOMPARE(FakeDelivery::sent.at(0).attachments, QStringList{invoice.fileName()});
        QCOMPARE(FakeDelivery::sent.at(1).to, QStringLiteral("cy@example.org"));
        QCOMPARE(FakeDelivery::sent.at(1).plain, QStringLiteral("Dear Cy Poe of Hooli,"));
        QVERIFY(FakeDelivery::sent.at(1).attachments.isEmpty());
        const QList<SentList::Entry> refused = m_controller->run().sentList().refused();
        QCOMPARE(refused.size(), 4);
        // The refused stand in the order of the list, so the entries 0 to 3 are Bob, Dee, Eve and
        // Fay. Each reply names the file, so the user can see which cell to change.
        QVERIFY(refused.at(0).reply.contains(QStringLiteral("missing.pdf")));
        QVERIFY(refused.at(1).reply.contains(QStringLiteral("report.pdf is refused: it is not inside")));
        QVERIFY(refused.at(2).reply.contains(QStringLiteral("/proc/self/environ is refused")));
        QVERIFY(refused.at(3).reply.contains(QStringLiteral("id_rsa is refused")));
        QCOMPARE(m_statuses.last(), QStringLiteral("2 sent, 4 refused, 0 uncertain."));
    }

    void bodiesNeedTheRecipient()
    {
        mainWindow()->message()->setPlainText(QStringLiteral("no tags"));
        mainWindow()->setRecipientAddress(QStringLiteral("a@example.org"));
        // Only the address has been set. The text has no tags to fill in, yet the call still
        // throws rather than return a body for an incomplete recipient.
        QVERIFY_THROWS_EXCEPTION(SettingException, m_controller->getMessage());
        QVERIFY(
            !m_controller->makeMailing().pageBodyFor(m_controller->fieldsRecipient())); // no page: no getter is asked
    }

    void resetClearsTheComposition()
    {
        m_prefs->setValue(K::defaultRecipientEmail, QStringLiteral("default@example.org"));
        mainWindow()->message()->setPlainText(QStringLiteral("text"));
        mainWindow()->setSubject(QStringLiteral("subject"));
        mainWindow()->setRecipient(QStringLiteral("typed@example.org"), QStringLiteral("someone"));
        m_controller->reset();
        QVERIFY(mainWindow()->message()->toPlainText().isEmpty());
        QVERIFY(mainWindow()->subject().isEmpty());
        // The address does not go empty like the other fields but back to the default in the
        // preferences.
        QCOMPARE(mainWindow()->recipientAddress(), QStringLiteral("default@example.org"));
        QVERIFY(mainWindow()->recipientName().isEmpty());
        QCOMPARE(m_statuses.last(), QStringLiteral("Ready."));
    }

    void screenshots()
    {
        loadBook(teamCards({"ann@example.org", "bob@example.org", "carl@example.org"}));
        mainWindow()->setRecipient(QStringLiteral("ann@example.org"), QStringLiteral("Ann Member"));
        mainWindow()->setSubject(QStringLiteral("Our spring newsletter, {toName}"));
        mainWindow()->setWebPageAddress(QStringLiteral("https://example.org/newsletter.html"));
        mainWindow()->message()->setHtml(
            QStringLiteral("<p>Dear <b>{toName}</b>,</p><p>here is what happened this spring."
                           "</p><ul><li>New office</li><li>New people</li></ul><p>{fromName}</p>"));
        m_controller->statusMsg(QStringLiteral("Ready."));
        picker()->selectGroup(QStringLiteral("Team"));
        picker()->selectPerson(QStringLiteral("bob@example.org"));
        // The pictures go below VEMKO_BINARY_DIR, or into the temporary folder if that is not set.
        // mkpath() also succeeds when the folder is there already.
        const QString folder =
            qEnvironmentVariable("VEMKO_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        // Both windows have to be on screen first, since their layouts settle only when they are
        // shown and the checks below measure positions.
        for (QWidget* window : {static_cast<QWidget*>(m_controller->mainWindow()), static_cast<QWidget*>(picker())}) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
        }
        // Every widget inside its window and none hidden behind another: a layout fault shows here.
        for (QWidget* window : {static_cast<QWidget*>(m_controller->mainWindow()), static_cast<QWidget*>(picker())}) {
            for (QWidget* child : window->findChildren<QWidget*>()) {
                // Hidden widgets have no settled place, and menus and windows of their own may lie
                // outside the window without harm.
                if (!child->isVisible() || child->isWindow() || child->inherits("QMenu"))
                    continue;
                // A widget's position is relative to its parent, so it is mapped to the window
                // before the two rectangles are compared.
                const QRect inWindow(child->mapTo(window, QPoint(0, 0)), child->size());
                QVERIFY2(window->rect().contains(inWindow), qPrintable(child->objectName()));
            }
        }
        const QImage main = m_controller->mainWindow()->grab().toImage();
        // The picture is in device pixels and the window's size is not: at a ratio of 2, a window
        // of 800 by 600 gives 1600 by 1200.
        QCOMPARE(main.size(), m_controller->mainWindow()->size() * m_controller->mainWindow()->devicePixelRatio());
        // The status line is painted: its pixels are not all of one colour.
        const QLabel* line = mainWindow()->statusLine();
        const QRect status(line->mapTo(mainWindow(), QPoint(0, 0)), line->size());
        QSet<QRgb> colours;
        // bottom() and right() of a QRect are the last pixels inside it, hence the "up to and
        // including" in both loops.
        for (int y = status.top(); y <= status.bottom(); ++y)
            for (int x = status.left(); x <= status.right(); ++x)
                colours.insert(main.pixel(x, y));
        // A blank line would give one colour only; any text adds at least a second.
        QVERIFY(colours.size() > 1);
        QVERIFY(main.save(folder + QStringLiteral("/main-window.png")));
        QVERIFY(picker()->grab().save(folder + QStringLiteral("/contacts-window.png")));
    }

private:
    MainWindow* mainWindow() { return m_controller->mainWindow(); }
    ContactsWindow* picker() { return m_controller->contactsWindow(); }

    // Puts the cards into the contacts window as a whole new book, replacing the one before.
    void loadBook(const QByteArray& cards)
    {
        picker()->setAddressBook(AddressBook::fromData(cards, QStringLiteral("test")), QStringLiteral("test"));
    }

    void queueTeamByWholeGroup()
    {
        // Has to be on before the group is picked, because it decides whether the pick queues a
        // group or only names people.
        m_prefs->setValue(K::wholeGroup, true);
        // Leaves the group first, so that the next line changes the selection even if "Team" was
        // selected already, as when a test queues it a second time.
        picker()->selectAllContacts();
        picker()->selectGroup(QStringLiteral("Team"));
    }

    // Loads, queues and only then clears the status lines, so a test's own lines start at index 0
    // without those about people left out.
    void queueTeam(const QStringList& members)
    {
        loadBook(teamCards(members));
        queueTeamByWholeGroup();
        // A failure here leaves only this helper: the test is marked as failed, but the function
        // that called it runs on.
        QVERIFY(m_controller->hasPeopleQueue());
        m_statuses.clear();
    }
};

QTEST_MAIN(TestController)
#include "tst_controller.moc"
