#include "ContactsWindow.h"
#include "FakeDelivery.h"
#include "LocalizedStrings.h"
#include "MainWindow.h"
#include "Preferences.h"
#include "RunHistoryWindow.h"
#include "SendJournal.h"
#include "SendLaterDialog.h"
#include "VemkoController.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace K = PreferenceKeys;

namespace {

QByteArray teamCards(int count)
{
    QByteArray cards;
    for (int n = 1; n <= count; ++n)
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Member " + QByteArray::number(n) + "\r\nCATEGORIES:Team\r\nEMAIL:m" +
                 QByteArray::number(n) + "@example.org\r\nEND:VCARD\r\n";
    return cards;
}

// Looks at visible boxes only, because a closed message box can still be a child of the window
// until it is deleted. The result is null when no question is open, so tests verify it before they
// read its text.
QMessageBox* openQuestion(QWidget* window)
{
    for (QMessageBox* box : window->findChildren<QMessageBox*>())
        if (box->isVisible())
            return box;
    return nullptr;
}

// The whole button text must match, case included; the result is null when no button has it.
QAbstractButton* buttonNamed(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text)
            return button;
    return nullptr;
}

/// The real controller without the two effects a test cannot let happen: the alert sound and quitting.
struct Recording : VemkoController
{
    using VemkoController::VemkoController;
    // Counting instead of quitting lets a test tell a quit that is still waiting (0) from one
    // carried out (1).
    void terminate() override { ++terminations; }
    void beep() override {}
    int terminations = 0;
};

} // namespace

// What the journal gives the user: the offer after a run cut short, the quit question during a run,
// the history of past runs and its export, and damaged journals reported once.
class TestRunJournal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // VEMKO_TEST_TRANSLATE=1 with LANGUAGE=de takes the screenshots in German, to check that the
        // German texts fit; the other tests compare English texts.
        if (qEnvironmentVariableIntValue("VEMKO_TEST_TRANSLATE"))
            installLocalizedStrings(QLocale());
    }

    // Runs before each test function. A journal left by the test before would be offered as an
    // unfinished run or counted in the history, so the old runs go before the new controller is
    // built.
    void init()
    {
        FakeDelivery::clear();
        QDir(runsFolder()).removeRecursively();
        const QString file = m_dir.filePath(QStringLiteral("prefs.conf"));
        QFile::remove(file);
        // No credential store is handed over, as these tests set no authentication.
        m_prefs = std::make_shared<Preferences>(file, nullptr);
        m_prefs->setValue(K::senderEmail, QStringLiteral("me@example.org"));
        m_prefs->setValue(K::senderName, QStringLiteral("Me"));
        m_prefs->setValue(K::serverAddress, QStringLiteral("smtp.example.org"));
        m_prefs->setValue(K::serverPort, 25);
        m_prefs->setValue(K::wholeGroup, true);
        m_prefs->setValue(K::selectedContentType, 1);
        newController();
    }

    // The fake's deliveries are cleared before the controller goes, the same order the tests keep
    // when they imitate a crash.
    void cleanup()
    {
        FakeDelivery::clear();
        m_controller.reset();
    }

    // Two of three mailed, then the application ends without a word: the next start offers the run,
    // and Resume goes on with the third only.
    void aRunCutShortIsOfferedAndResumed()
    {
        queueTeam(3);
        m_controller->mainWindow()->setSubject(QStringLiteral("Spring newsletter"));
        m_controller->send();
        FakeDelivery::first().finish();
        FakeDelivery::first().finish(); // the third is under way when the application dies
        qDeleteAll(FakeDelivery::open); // nobody will report it
        FakeDelivery::open.clear();
        m_controller.reset();

        newController();
        m_controller->offerUnfinishedRun();
        QMessageBox* offer = openQuestion(m_controller->mainWindow());
        QVERIFY(offer);
        QCOMPARE(offer->text(),
                 QStringLiteral("The mailing \"Spring newsletter\" to Team stopped after 2 of 3 (1 uncertain)."));
        FakeDelivery::sent.clear();
        // Nobody is left but the uncertain third, who is never resent silently: Resume ends the run.
        buttonNamed(offer, QStringLiteral("Resume"))->click();
        QTest::qWait(0);
        QCOMPARE(m_controller->sentRecipients().entries(), QStringList({"m1@example.org", "m2@example.org"}));
        QCOMPARE(m_controller->run().sentList().uncertain().size(), 1);
        QVERIFY(FakeDelivery::sent.isEmpty());
        QVERIFY(m_statuses.contains(QStringLiteral("2 sent, 0 refused, 1 uncertain.")));
        QVERIFY(!SendJournal::unfinished(runsFolder())); // completed now
    }

    // Resume asks once, naming the run and the people left, then sends them the message the run
    // began with, whatever the draft says now.
    void resumeAsksOnceAndSendsTheMessageItBeganWith()
    {
        queueTeam(3);
        m_controller->mainWindow()->setSubject(QStringLiteral("Spring newsletter"));
        m_controller->send();
        FakeDelivery::first().finish();
        qDeleteAll(FakeDelivery::open); // the second is under way when the application dies
        FakeDelivery::open.clear();
        m_controller.reset();

        newController();
        m_controller->mainWindow()->setSubject(QStringLiteral("A new draft"));
        m_controller->offerUnfinishedRun();
        QMessageBox* offer = openQuestion(m_controller->mainWindow());
        QVERIFY(offer);
        FakeDelivery::sent.clear();
        buttonNamed(offer, QStringLiteral("Resume"))->click();
        QTest::qWait(0);
        QVERIFY(FakeDelivery::sent.isEmpty()); // not before the answer
        QMessageBox* question = openQuestion(m_controller->mainWindow());
        QVERIFY(question);
        QCOMPARE(question->text(), QStringLiteral("Resume 'Spring newsletter' for the 1 person left?"));
        buttonNamed(question, QStringLiteral("Resume"))->click();
        QTRY_COMPARE(FakeDelivery::sent.size(), 1);
        QCOMPARE(FakeDelivery::sent.first().to, QStringLiteral("m3@example.org"));
        QCOMPARE(FakeDelivery::sent.first().subject, QStringLiteral("Spring newsletter"));
        FakeDelivery::first().finish();
        QVERIFY(m_statuses.contains(QStringLiteral("2 sent, 0 refused, 1 uncertain.")));
    }

    // After a crash, a fresh Send of the same group and message, from the window or a script,
    // skips everyone the cut-off run mailed or may have mailed, with one line saying so.
    void aFreshSendSkipsWhomTheCutOffRunMailed()
    {
        queueTeam(4);
        m_controller->mainWindow()->setSubject(QStringLiteral("Spring newsletter"));
        m_controller->send();
        FakeDelivery::first().finish();
        FakeDelivery::first().finish();
        qDeleteAll(FakeDelivery::open); // the third is under way when the application dies
        FakeDelivery::open.clear();
        m_controller.reset();

        newController();
        m_controller->mainWindow()->setSubject(QStringLiteral("Spring newsletter"));
        m_controller->offerUnfinishedRun();
        if (QMessageBox* offer = openQuestion(m_controller->mainWindow()))
            offer->close(); // not now
        queueTeam(4);
        FakeDelivery::sent.clear();
        QVERIFY(m_controller->sendFromScript(false));
        QTRY_COMPARE(FakeDelivery::sent.size(), 1);
        QCOMPARE(FakeDelivery::sent.first().to, QStringLiteral("m4@example.org"));
        QVERIFY2(m_statuses.filter(QStringLiteral("3 people skipped: already mailed this message on ")).size() == 1,
                 qPrintable(m_statuses.join(u'\n')));
        FakeDelivery::first().finish();

        // Another message to the same group is another mailing: nobody is skipped for it.
        m_controller->mainWindow()->setSubject(QStringLiteral("Summer newsletter"));
        queueTeam(4);
        FakeDelivery::sent.clear();
        QVERIFY(m_controller->sendFromScript(false));
        QTRY_COMPARE(FakeDelivery::sent.size(), 1);
        QCOMPARE(FakeDelivery::sent.first().to, QStringLiteral("m1@example.org"));
    }

    void discardEndsTheOffer()
    {
        queueTeam(2);
        m_controller->send();
        FakeDelivery::first().finish();
        qDeleteAll(FakeDelivery::open);
        FakeDelivery::open.clear();
        m_controller.reset();
        newController();
        m_controller->offerUnfinishedRun();
        QMessageBox* offer = openQuestion(m_controller->mainWindow());
        QVERIFY(offer);
        buttonNamed(offer, QStringLiteral("Discard"))->click();
        QVERIFY(!SendJournal::unfinished(runsFolder()));
        // Discard closes the run but keeps its journal: nothing is unfinished any more, yet the
        // history still has one entry.
        QCOMPARE(SendJournal::history(runsFolder()).size(), 1); // kept as history
    }

    // A damaged journal never stops the start: what could be read is offered, the rest said once.
    void damagedJournalIsReportedOnce()
    {
        QVERIFY(QDir().mkpath(runsFolder()));
        QFile journal(runsFolder() + QStringLiteral("/20300101T000000000Z.jsonl"));
        QVERIFY(journal.open(QIODevice::WriteOnly));
        const QByteArray start = "{\"type\":\"start\",\"version\":1,\"time\":\"2030-01-01T00:00:00.000Z\","
                                 "\"subject\":\"S\",\"group\":\"G\",\"queue\":[{\"emails\":[\"a@x.org\"],"
                                 "\"primary\":0},{\"emails\":[\"b@x.org\"],\"primary\":0}]}\n";
        const QByteArray cut = "{\"type\":\"outcome\",\"time\":\"2030-01-01T00:00:01.000Z\","
                               "\"address\":\"a@x.org\",\"outcome\":\"acc";
        // The start record is whole, so the run and its two recipients can still be offered. The
        // garbage line and the outcome cut off in the middle of a word are the two records counted
        // below.
        journal.write(start + "\x01garbage\n" + cut);
        journal.close();
        m_controller->offerUnfinishedRun();
        const QStringList damaged = m_statuses.filter(QStringLiteral("is damaged"));
        QCOMPARE(damaged.size(), 1);
        QVERIFY(damaged.first().contains(QStringLiteral("2 records could not be read.")));
        QVERIFY(openQuestion(m_controller->mainWindow()));
    }

    // Quit during a run asks first; Stop and Quit lets the message under way finish and be recorded.
    void quitDuringARunAsksAndWaits()
    {
        queueTeam(3);
        m_controller->send();
        FakeDelivery::first().finish();
        m_controller->requestQuit(true);
        QMessageBox* question = openQuestion(m_controller->mainWindow());
        QVERIFY(question);
        QCOMPARE(question->text(),
                 QStringLiteral("A mailing is under way (1 of 3 sent). Stop after the message under way and quit?"));
        // Asking alone must not end anything; only the answer may.
        QCOMPARE(m_controller->terminations, 0);
        buttonNamed(question, QStringLiteral("Stop and Quit"))->click();
        QCOMPARE(m_controller->terminations, 0); // the second message is still under way
        FakeDelivery::first().finish();
        // The end of the second message triggers the quit that was put off. Its outcome is in the
        // journal by then: m1 and m2 are accepted, and m3 keeps the run unfinished.
        QCOMPARE(m_controller->terminations, 1);
        QVERIFY(FakeDelivery::open.isEmpty());
        const std::optional<SendJournal::Run> run = SendJournal::unfinished(runsFolder());
        QVERIFY(run); // resumable at the next start
        QCOMPARE(run->count(SendJournal::Outcome::Accepted), 2);
    }

    // While the quit question is open the run holds: the message under way finishes, no new one
    // starts; Cancel goes on where it was.
    void theQuitQuestionHoldsTheRun()
    {
        queueTeam(3);
        m_controller->send();
        FakeDelivery::first().finish();
        m_controller->requestQuit(true);
        QMessageBox* question = openQuestion(m_controller->mainWindow());
        QVERIFY(question);
        FakeDelivery::first().finish(); // the second, under way when the question came
        QTest::qWait(50);
        QVERIFY(FakeDelivery::open.isEmpty());
        QCOMPARE(FakeDelivery::sent.size(), 2);
        question->button(QMessageBox::Cancel)->click();
        QTRY_COMPARE(FakeDelivery::open.size(), 1); // the third, once the user has answered
        QCOMPARE(FakeDelivery::sent.last().to, QStringLiteral("m3@example.org"));
        FakeDelivery::first().finish();
        QCOMPARE(m_controller->terminations, 0);

        // Stop and Quit between two messages ends at once, with nothing left under way.
        m_controller->resetRecipients();
        queueTeam(3);
        m_controller->send();
        QVERIFY(m_controller->isRunning());
        m_controller->requestQuit(true);
        question = openQuestion(m_controller->mainWindow());
        QVERIFY(question);
        FakeDelivery::first().finish();
        QVERIFY(FakeDelivery::open.isEmpty());
        buttonNamed(question, QStringLiteral("Stop and Quit"))->click();
        QCOMPARE(m_controller->terminations, 1);
        QVERIFY(!m_controller->isRunning());
    }

    // New Message with a group queued asks whether to keep it, keeping it by default; the fields
    // and the Contacts window show the queue that stays, or none.
    void newMessageAsksAboutTheQueuedGroup()
    {
        queueTeam(3);
        m_controller->mainWindow()->setSubject(QStringLiteral("Draft"));
        m_controller->mainWindow()->trigger(MainWindow::Command::NewMessage);
        QMessageBox* question = openQuestion(m_controller->mainWindow());
        QVERIFY(question);
        QCOMPARE(question->text(), QStringLiteral("Start a new message for the queued group \"Team\" (3 people)?"));
        QCOMPARE(question->defaultButton()->text(), QStringLiteral("Keep the Group"));
        question->defaultButton()->click();
        QVERIFY(m_controller->hasPeopleQueue());
        QCOMPARE(m_controller->mainWindow()->recipientAddressField()->text(), QStringLiteral("Team — 3 people"));
        QVERIFY(m_controller->subject().isEmpty());

        QTest::qWait(0); // the answered box goes
        m_controller->mainWindow()->trigger(MainWindow::Command::NewMessage);
        question = openQuestion(m_controller->mainWindow());
        QVERIFY(question);
        buttonNamed(question, QStringLiteral("Drop the Group"))->click();
        QVERIFY(!m_controller->hasPeopleQueue());
        QVERIFY(m_controller->contactsWindow()->selectedGroups().isEmpty());
        QVERIFY(!m_controller->mainWindow()->isQueuedGroupShown());
    }

    // Send Later keeps the mailing for its time: nobody is mailed meanwhile, History lists it as due
    // with Send Now and Cancel Mailing in place of Resume and Discard, and Cancel Mailing ends it.
    void aMailingSentLaterWaitsInHistory()
    {
        queueTeam(2);
        m_controller->mainWindow()->setSubject(QStringLiteral("Board meeting"));
        m_controller->mainWindow()->trigger(MainWindow::Command::SendLater);
        SendLaterDialog* dialog = m_controller->sendLaterDialog();
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("sendLaterZone"))->text().startsWith(u"Time zone: "));
        const QDateTime now = QDateTime::currentDateTime();
        QVERIFY(dialog->when() > now);
        const QDateTime at(now.date().addDays(2), QTime(9, 0));
        dialog->setWhen(at);
        dialog->accept();
        QVERIFY(FakeDelivery::sent.isEmpty());
        QVERIFY(m_controller->run().scheduled());
        QVERIFY(!SendJournal::unfinished(runsFolder()));

        m_controller->showRunHistory({});
        RunHistoryWindow* history = m_controller->runHistoryWindow();
        QCOMPARE(history->runs().size(), 1);
        QVERIFY(history->runs().first().waiting());
        QVERIFY(history->runsModel()->index(0, 0).data().toString().startsWith(u"due "));
        QVERIFY(history->startNowButton()->isVisibleTo(history) && history->cancelButton()->isVisibleTo(history));
        QVERIFY(!history->resumeButton()->isVisibleTo(history));
        history->cancelButton()->click();
        QVERIFY(!m_controller->run().scheduled());
        QVERIFY(history->runs().first().ended && !history->runs().first().waiting());
        QVERIFY(!history->cancelButton()->isVisibleTo(history));
        QVERIFY(FakeDelivery::sent.isEmpty());
    }

    // One whose time passed while Vemko was not running: the next start asks, and Send Now sends
    // it as it was kept, whatever the window holds now.
    void aMissedMailingIsAskedAboutAtTheNextStart()
    {
        queueTeam(2);
        m_controller->mainWindow()->setSubject(QStringLiteral("Board meeting"));
        const QDateTime due = QDateTime::currentDateTime().addSecs(-3600);
        QVERIFY(m_controller->scheduleMailing(due.addSecs(7200)));
        m_controller.reset();
        // Its time passes meanwhile: the journal is moved back by hand.
        const QString path = SendJournal::scheduled(runsFolder()).first().path;
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        file.close();
        const QByteArray later = due.addSecs(7200).toUTC().toString(Qt::ISODateWithMs).toUtf8();
        QVERIFY(text.contains(later));
        text.replace(later, due.toUTC().toString(Qt::ISODateWithMs).toUtf8());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();

        newController();
        m_controller->mainWindow()->setSubject(QStringLiteral("A new draft"));
        m_controller->offerScheduledMailing();
        QMessageBox* question = openQuestion(m_controller->mainWindow());
        QVERIFY(question);
        QCOMPARE(question->text(),
                 QStringLiteral("The mailing 'Board meeting' was due %1 and has not gone out. Send it now?")
                     .arg(RunController::whenText(due, QDateTime::currentDateTime())));
        QVERIFY(FakeDelivery::sent.isEmpty());
        buttonNamed(question, QStringLiteral("Send Now"))->click();
        QTRY_COMPARE(FakeDelivery::sent.size(), 1);
        QCOMPARE(FakeDelivery::sent.first().subject, QStringLiteral("Board meeting"));
        FakeDelivery::first().finish();
        FakeDelivery::first().finish();
        QVERIFY(m_statuses.contains(QStringLiteral("2 sent, 0 refused, 0 uncertain.")));
        QVERIFY(SendJournal::scheduled(runsFolder()).isEmpty());
    }

    // The windows of a run as the user sees them: the note above the message during a run, History
    // with Resume and Discard for a run cut short, and a list whose people bring files.
    void screenshots()
    {
        const QString folder =
            qEnvironmentVariable("VEMKO_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        const auto save = [&folder](QWidget* window, const QString& name) {
            window->resize(window->sizeHint().expandedTo(QSize(720, 420)));
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QVERIFY(window->grab().save(folder + u'/' + name + QStringLiteral(".png")));
        };
        queueTeam(3);
        m_controller->mainWindow()->setSubject(QStringLiteral("Spring newsletter"));
        m_controller->mainWindow()->message()->setPlainText(QStringLiteral("Dear {toName},\n\nthe news."));
        m_controller->send();
        save(m_controller->mainWindow(), QStringLiteral("run-under-way"));
        FakeDelivery::first().finish();
        qDeleteAll(FakeDelivery::open);
        FakeDelivery::open.clear();
        m_controller.reset();

        newController();
        m_controller->offerUnfinishedRun();
        QMessageBox* offer = openQuestion(m_controller->mainWindow());
        QVERIFY(offer);
        // By its role, not its text: the screenshots may be taken in German.
        for (QAbstractButton* button : offer->buttons())
            if (offer->buttonRole(button) == QMessageBox::ActionRole)
                button->click();
        RunHistoryWindow* history = m_controller->runHistoryWindow();
        QVERIFY(history && history->resumeButton()->isVisibleTo(history));
        save(history, QStringLiteral("history-unfinished"));

        QTemporaryDir lists;
        QFile invoice(lists.filePath(QStringLiteral("invoice-ann.pdf")));
        QVERIFY(invoice.open(QIODevice::WriteOnly));
        invoice.write("%PDF");
        invoice.close();
        QFile list(lists.filePath(QStringLiteral("attendees.csv")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("Email,Name,Attachment\nann@example.org,Ann,invoice-ann.pdf\nbo@example.org,Bo,/etc/passwd\n");
        list.close();
        ContactsWindow* contacts = m_controller->contactsWindow();
        contacts->setAddressBook(AddressBook::load(list.fileName()), list.fileName());
        QVERIFY(contacts->findChild<QPushButton*>(QStringLiteral("filesFolderButton"))->isVisibleTo(contacts));
        save(contacts, QStringLiteral("contacts-list-files"));

        // Send Later: the dialog, and History with the mailing waiting for its time.
        queueTeam(3);
        m_controller->mainWindow()->setSubject(QStringLiteral("Board meeting"));
        m_controller->sendLater();
        SendLaterDialog* dialog = m_controller->sendLaterDialog();
        QVERIFY(dialog);
        save(dialog, QStringLiteral("send-later"));
        dialog->setWhen(QDateTime(QDate::currentDate().addDays(3), QTime(9, 0)));
        dialog->accept();
        m_controller->showRunHistory(m_controller->run().scheduled()->path);
        QVERIFY(history->startNowButton()->isVisibleTo(history));
        save(history, QStringLiteral("history-scheduled"));
    }

    void historyShowsRunsAndExportsThem()
    {
        queueTeam(2);
        m_controller->mainWindow()->setSubject(QStringLiteral("News, \"quoted\""));
        m_controller->send();
        FakeDelivery::first().finish(DeliveryOutcome::Kind::Refused, QStringLiteral("550 no such user"), 550);
        m_controller->showRunHistory({});
        RunHistoryWindow* history = m_controller->runHistoryWindow();
        QVERIFY(history);
        QCOMPARE(history->runs().size(), 1);
        const QAbstractItemModel* table = history->recipientsModel();
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->index(0, 0).data().toString(), QStringLiteral("m1@example.org"));
        QCOMPARE(table->index(0, 2).data().toString(), QStringLiteral("refused"));
        QCOMPARE(table->index(0, 4).data().toString(), QStringLiteral("550 no such user"));
        QCOMPARE(table->index(1, 2).data().toString(), QStringLiteral("not mailed"));

        const QString csv = m_dir.filePath(QStringLiteral("run.csv"));
        QVERIFY(history->exportCsv(csv));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.at(0), QByteArray("email,name,outcome,time,reply,queue id,sent copy\r"));
        QVERIFY(lines.at(1).startsWith("m1@example.org,Member 1,refused,"));
        QVERIFY(lines.at(1).endsWith(",550 no such user,,\r"));
    }

    // A list's names and a server's replies go into the export as they came; none of them may
    // reach a spreadsheet as a formula.
    void exportedCellsAreNeverFormulas()
    {
        QFile journal(runsFolder() + QStringLiteral("/20300101T000000000Z.jsonl"));
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.write("{\"type\":\"start\",\"version\":1,\"time\":\"2030-01-01T00:00:00.000Z\",\"subject\":\"S\","
                      "\"group\":\"G\",\"queue\":[{\"emails\":[\"a@x.org\"],\"primary\":0,"
                      "\"formattedName\":\"=HYPERLINK(\\\"http://e.com\\\",\\\"x\\\")\"},"
                      "{\"emails\":[\"b@x.org\"],\"primary\":0,\"formattedName\":\"@SUM(A1)\"},"
                      "{\"emails\":[\"c@x.org\"],\"primary\":0,\"formattedName\":\"-5\"}]}\n"
                      "{\"type\":\"outcome\",\"time\":\"2030-01-01T00:00:01.000Z\",\"address\":\"a@x.org\","
                      "\"outcome\":\"refused\",\"reply\":\"+cmd|' /C calc'!A0\",\"queueId\":\"\\tQ1\"}\n"
                      "{\"type\":\"end\",\"time\":\"2030-01-01T00:00:02.000Z\",\"how\":\"completed\"}\n");
        journal.close();
        m_controller->showRunHistory({});
        RunHistoryWindow* history = m_controller->runHistoryWindow();
        QVERIFY(history);
        const QString csv = m_dir.filePath(QStringLiteral("formulas.csv"));
        QVERIFY(history->exportCsv(csv));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 5);
        QVERIFY2(lines.at(1).startsWith("a@x.org,\"'=HYPERLINK(\"\"http://e.com\"\",\"\"x\"\")\",refused,"),
                 lines.at(1).constData());
        QVERIFY2(lines.at(1).endsWith(",'+cmd|' /C calc'!A0,'\tQ1,\r"), lines.at(1).constData());
        QCOMPARE(lines.at(2), QByteArray("b@x.org,'@SUM(A1),not mailed,,,,\r"));
        QCOMPARE(lines.at(3), QByteArray("c@x.org,'-5,not mailed,,,,\r"));
    }

private:
    static QString runsFolder() { return SendJournal::defaultFolder().value_or(QString()); }

    void newController()
    {
        m_controller = std::make_unique<Recording>(m_prefs, FakeDelivery::factory());
        m_controller->setUpFields();
        // Cleared after the fields are set up and before the signal is connected, so the list
        // holds only what this controller shows from here on.
        m_statuses.clear();
        connect(m_controller.get(), &VemkoController::statusShown, this,
                [this](const QString& text) { m_statuses << text; });
    }

    void queueTeam(int count)
    {
        // The address book is put straight into the window, without a contacts file. Selecting the
        // group is what fills the controller's queue.
        ContactsWindow* window = m_controller->contactsWindow();
        window->setAddressBook(AddressBook::fromData(teamCards(count), QStringLiteral("t")), QStringLiteral("t"));
        QVERIFY(window->selectGroup(QStringLiteral("Team")));
        QVERIFY(m_controller->hasPeopleQueue());
    }

    QTemporaryDir m_dir;
    // Outlives the controllers, so a second one starts with the settings of the first.
    std::shared_ptr<Preferences> m_prefs;
    std::unique_ptr<Recording> m_controller;
    QStringList m_statuses;
};

QTEST_MAIN(TestRunJournal)
#include "tst_runjournal.moc"
