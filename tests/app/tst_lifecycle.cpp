/*
 * Drives a whole controller with its windows, as a user or another program would, and checks what
 * reaches the fields, the settings, the password store and the fake delivery. Each test gets a new
 * controller from init(), and two tests also replace it halfway, over the same settings, to stand
 * for a restart. Messages go to FakeDelivery, where a test decides when one is finished; this lets
 * it look at the state in between. Lists are loaded in the background, so a test sets up its
 * signal spy before it lets the event loop run. Some tests also save screenshots.
 */
#include "ApplicationService.h"
#include "ContactsWindow.h"
#include "ControllerFixture.h"
#include "FakeCredentialStore.h"
#include "FakeDelivery.h"
#include "LocalizedStrings.h"
#include "LogFile.h"
#include "MainWindow.h"
#include "Preferences.h"
#include "PreferencesWindow.h"
#include "VemkoApplication.h"
#include "VemkoController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

namespace K = PreferenceKeys;

namespace {

// Members are numbered from 1. The N field puts the family name first, so member 2 is shown as
// "Person Member2". The category puts them into one group, "Team".
QByteArray teamCards(int count)
{
    QByteArray cards;
    for (int n = 1; n <= count; ++n)
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Member" + QByteArray::number(n) +
                 ";Person;;;\r\nCATEGORIES:Team\r\nEMAIL:m" + QByteArray::number(n) + "@example.org\r\nEND:VCARD\r\n";
    return cards;
}

// Returns the path, so that a call can stand where the path is needed. QVERIFY returns without a
// value and cannot be used here, so a failure ends the whole program. The file is closed on
// return, before anybody reads it.
QString writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// What File ▸ Recent Lists offers, in its order, each with whether it can be chosen.
QList<std::pair<QString, bool>> recentLists(const MainWindow* window)
{
    QList<std::pair<QString, bool>> shown;
    // An entry's text has a prefix that ends at the first space; section() drops it and keeps the
    // rest, including spaces within the path.
    for (const QAction* action : window->findChild<QMenu*>(QStringLiteral("recentListsMenu"))->actions())
        shown.append({action->text().section(QLatin1Char(' '), 1), action->isEnabled()});
    return shown;
}

QString screenshotFolder()
{
    // Outside a build that sets the variable, the pictures go to the temporary folder.
    const QString folder = qEnvironmentVariable("VEMKO_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

} // namespace

// The private slots are the tests; the helpers at the end are plain methods, so Qt Test does not
// run them. The slots whose names end in _data supply the rows for the test of the same name.
class TestLifecycle : public ControllerFixture
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first init(), so the icons and texts are in place when the first
    // window is made.
    void initTestCase()
    {
        VemkoApplication::installIconTheme();
        // The tables compare English texts; VEMKO_TEST_TRANSLATE=1 with LANGUAGE=de takes the
        // screenshots in German instead, to check that the German texts fit.
        if (qEnvironmentVariableIntValue("VEMKO_TEST_TRANSLATE"))
            installLocalizedStrings(QLocale());
    }

    void init()
    {
        // Made before the controller, which is given the same object. The tests keep their pointer
        // to look into the store or to make it unreachable.
        m_store = std::make_shared<FakeCredentialStore>();
        setUpController(QStringLiteral("Me"), m_store);
    }

    void cleanup() { tearDownController(); }

    void mailtoUrls_data()
    {
        // The last three columns are what the fields must hold afterwards, starting from the
        // address "typed", the name "kept" and an empty subject and message.
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::newRow("address") << "mailto:ann@example.org"
                                 << "ann@example.org"
                                 << ""
                                 << "";
        // "%40" becomes "@" in the address, and the encoded CR LF in the body becomes a single
        // line break.
        QTest::newRow("percent-decoded, with subject and body")
            << "mailto:a%40b.org?subject=Hi%20there&body=Line%201%0D%0ALine%202"
            << "a@b.org"
            << "Hi there"
            << "Line 1\nLine 2";
        QTest::newRow("to field") << "mailto:?to=ann@example.org&subject=x"
                                  << "ann@example.org"
                                  << "x"
                                  << "";
        QTest::newRow("the first of several") << "mailto:ann@example.org,bob@example.org"
                                              << "ann@example.org"
                                              << ""
                                              << "";
        QTest::newRow("mailto: alone empties the field") << "mailto:"
                                                         << ""
                                                         << ""
                                                         << "";
        // A link of another kind must leave the address as it was, which is why "typed" is
        // expected here.
        QTest::newRow("other scheme changes nothing") << "https://example.org"
                                                      << "typed"
                                                      << ""
                                                      << "";
    }
    void mailtoUrls()
    {
        QFETCH(QString, url);
        QFETCH(QString, field);
        // Filled beforehand, so that an emptied field, a replaced one and an untouched one can be
        // told apart.
        mainWindow()->setRecipient(QStringLiteral("typed"), QStringLiteral("kept"));
        QFETCH(QString, subject);
        QFETCH(QString, body);
        m_controller->openMailtoUrl(url);
        QCOMPARE(mainWindow()->recipientAddress(), field);
        // The name typed for somebody else never goes with a link's address; nobody here is in the book.
        QCOMPARE(mainWindow()->recipientName(), url.startsWith(QLatin1String("mailto:")) ? QString() : "kept");
        QCOMPARE(mainWindow()->subject(), subject);
        QCOMPARE(mainWindow()->message()->toPlainText(), body);

        // Fields already written keep what the user wrote.
        mainWindow()->setSubject(QStringLiteral("mine"));
        // The same link again: its subject, if it has one, must not replace the one that is now
        // there.
        m_controller->openMailtoUrl(url);
        QCOMPARE(mainWindow()->subject(), QStringLiteral("mine"));
    }

    void webPageCommand_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("title");
        // Page and subject are the values expected after the command; before it they are "old" and
        // "typed".
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<bool>("alert");
        QTest::newRow("address and title") << "https://example.org/a"
                                           << "A page"
                                           << "https://example.org/a"
                                           << "A page" << false;
        QTest::newRow("address only") << "https://example.org/a"
                                      << ""
                                      << "https://example.org/a"
                                      << "typed" << false;
        QTest::newRow("no address, even with a title") << ""
                                                       << "A page"
                                                       << "old"
                                                       << "typed" << true;
    }
    void webPageCommand()
    {
        QFETCH(QString, url);
        QFETCH(QString, title);
        QFETCH(QString, page);
        QFETCH(QString, subject);
        QFETCH(bool, alert);
        mainWindow()->setWebPageAddress(QStringLiteral("old"));
        mainWindow()->setSubject(QStringLiteral("typed"));
        // Stands in for asking the browser. Without an address it returns an empty capture and
        // leaves out the title as well, so the third row tests a capture that found nothing.
        m_controller->setPageCapture([&] {
            CapturedPage captured;
            if (!url.isEmpty()) {
                captured.url = url;
                // An empty title stays unset, so the subject "typed" is expected to remain.
                if (!title.isEmpty())
                    captured.title = title;
            }
            return captured;
        });
        m_controller->webPage();
        QCOMPARE(mainWindow()->webPageAddress(), page);
        QCOMPARE(mainWindow()->subject(), subject);
        // The box is looked for after the command has returned, so it must be shown without
        // blocking; a box run with exec() would hold the test up.
        auto* box = m_controller->mainWindow()->findChild<QMessageBox*>();
        QCOMPARE(box != nullptr, alert);
        if (box) {
            QCOMPARE(box->text(), QStringLiteral("The front browser web page could not be retreived"));
            QCOMPARE(box->informativeText(),
                     QStringLiteral("Please make sure your browser is running and displaying a web page."));
        }
    }

    void testEmailAlertsOnceAccepted()
    {
        m_controller->testEmail();
        // The test email is recorded with the notifications and stays open until finish() is
        // called below.
        QCOMPARE(FakeDelivery::notifications.size(), 1);
        QCOMPARE(FakeDelivery::notifications.first().subject, QStringLiteral("Vemko Test Email"));
        QCOMPARE(FakeDelivery::notifications.first().from, QStringLiteral("me@example.org"));
        QVERIFY(!m_controller->mainWindow()->findChild<QMessageBox*>()); // nothing said before the answer
        // Plays the server's acceptance, and the alert follows within this call.
        FakeDelivery::first().finish();
        auto* alert = m_controller->mainWindow()->findChild<QMessageBox*>();
        QVERIFY(alert);
        QCOMPARE(alert->icon(), QMessageBox::Information);
        QCOMPARE(alert->text(), QStringLiteral("The test email was accepted by smtp.example.org."));
        QCOMPARE(alert->informativeText(),
                 QStringLiteral("Check the email account for me@example.org to see if it was delivered."));
    }

    void failedTestEmailShowsOnlyOnTheStatusLine()
    {
        // Without a sender the email fails before a delivery is made, so there is nothing to
        // finish.
        m_prefs->setValue(K::senderEmail, QString());
        m_controller->testEmail();
        QVERIFY(!m_controller->mainWindow()->findChild<QMessageBox*>());
        // The whole list is compared: one line, and no other status before or after it.
        QCOMPARE(m_statuses, QStringList{"Error (NoSenderEmailAddress): The sender 'Email Address:' preference value "
                                         "has not been specified."});
    }

    void scriptingActions()
    {
        const QString book = m_dir.path() + QStringLiteral("/book.vcf");
        QFile file(book);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(teamCards(3));
        file.close();
        // The test never loads the book itself; the service has to get it from this setting when a
        // group is asked for.
        m_prefs->setValue(K::addressBookPath, book);
        ApplicationService service(*m_controller);
        // The return value tells the caller whether the action was carried out: an unknown group
        // gives false here, as an unknown action does at the end.
        QVERIFY(!service.activateAction(QStringLiteral("select-group"), {QStringLiteral("Nobody")}));
        QVERIFY(service.activateAction(QStringLiteral("select-group"), {QStringLiteral("Team")}));
        QCOMPARE(m_controller->peopleQueue()->size(), 3);
        QVERIFY(service.activateAction(QStringLiteral("select-person"), {QStringLiteral("m2@example.org")}));
        // Choosing one person drops the queue of three that the group had left.
        QVERIFY(!m_controller->hasPeopleQueue());
        QCOMPARE(mainWindow()->recipientAddress(), QStringLiteral("m2@example.org"));
        QCOMPARE(mainWindow()->recipientName(), QStringLiteral("Person Member2"));
        QVERIFY(service.activateAction(QStringLiteral("send"), {}));
        QVERIFY(m_controller->isRunning());
        QVERIFY(service.activateAction(QStringLiteral("send"), {})); // already running: no toggle
        QVERIFY(m_controller->isRunning());
        // Stopping does not cut off the message being sent.
        QVERIFY(service.activateAction(QStringLiteral("stop"), {}));
        FakeDelivery::first().finish(); // the message under way ends the stopped run
        QVERIFY(!m_controller->isRunning());
        QVERIFY(!service.activateAction(QStringLiteral("explode"), {}));
    }

    void secondLaunchHandsOverItsUrl()
    {
        // Machines without a session bus, such as some build servers, skip the test and do not
        // fail it.
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
        // This process takes the name on the bus first, so the program started below finds a
        // running instance and hands its link over.
        ApplicationService service(*m_controller);
        QVERIFY(service.registerOnSessionBus());
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Lets the second process start where there is no display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(VEMKO_BINARY), {QStringLiteral("mailto:someone@example.org")});
        QVERIFY(second.waitForStarted());
        // The second launch waits for our reply, so let the event loop run while it does.
        QTRY_COMPARE_WITH_TIMEOUT(mainWindow()->recipientAddress(), QStringLiteral("someone@example.org"), 30000);
        // Having handed over the link, the second process must end by itself, with exit code 0.
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 30000);
        QCOMPARE(second.exitCode(), 0);
        // The bus connection outlives this test, so the object and the name are given back by
        // hand; otherwise a later registration would find them taken.
        QDBusConnection::sessionBus().unregisterObject(ApplicationService::objectPath);
        QDBusConnection::sessionBus().unregisterService(ApplicationService::applicationId);
    }

    void preferencesWindowWritesEveryKey()
    {
        PreferencesWindow* window = m_controller->preferencesWindow();
        window->show();
        // setText() does not emit editingFinished, the signal that stands for leaving the field,
        // so it is emitted here.
        const auto type = [](QLineEdit* field, const QString& text) {
            field->setText(text);
            Q_EMIT field->editingFinished();
        };
        type(window->field<QLineEdit>(K::senderName), QStringLiteral("Ann Sender"));
        type(window->field<QLineEdit>(K::serverAddress), QStringLiteral("smtp.example.org"));
        window->field<QSpinBox>(K::serverPort)->setValue(587);
        window->field<QCheckBox>(K::useSSL)->setChecked(true);
        // The combo boxes are set by position. The checks below tie 3 to CramMd5 here, 3 to
        // ShiftJis for the character set and 2 to ClearMessage; a changed order of entries shows
        // up there.
        window->field<QComboBox>(K::selectedAuthentication)->setCurrentIndex(3);
        window->field<QComboBox>(K::selectedCharacterSet)->setCurrentIndex(3);
        window->field<QComboBox>(K::completionAction)->setCurrentIndex(2);
        type(window->field<QLineEdit>(K::loginUsername), QStringLiteral("ann"));
        type(window->passwordField(), QStringLiteral("pw-123"));
        QCOMPARE(m_prefs->getFromName(), QStringLiteral("Ann Sender"));
        QCOMPARE(m_prefs->getPort(), 587);
        QVERIFY(m_prefs->useSSL());
        QCOMPARE(m_prefs->getSelectedLoginMechanism(), LoginMechanism::CramMd5);
        QCOMPARE(m_prefs->getSelectedCharacterSet(), CharacterSet::ShiftJis);
        QCOMPARE(m_prefs->completionAction(), CompletionAction::ClearMessage);
        QCOMPARE(m_store->entries.value(QStringLiteral("ann@smtp.example.org")), QStringLiteral("pw-123"));
        QCOMPARE(m_prefs->textValue(K::loginPassword), QString()); // never in the clear
        QVERIFY(window->grab().save(screenshotFolder() + QStringLiteral("/preferences-window.png")));
        // Brings up the page that holds this setting, which the visibility check and the second
        // picture need.
        window->focusSetting(K::reuseConnection);
        QVERIFY(window->field<QWidget>(K::reuseConnection)->isVisible());
        QVERIFY(window->grab().save(screenshotFolder() + QStringLiteral("/preferences-sending.png")));

        // With the store out of reach the window has to report that the password was not saved,
        // and must not fall back to the settings file.
        m_store->reachable = false;
        type(window->passwordField(), QStringLiteral("other"));
        QVERIFY(window->passwordStatus().contains(QStringLiteral("not saved")));
        QCOMPARE(m_prefs->textValue(K::loginPassword), QString());

        // The settings of a run.
        window->field<QCheckBox>(K::continueAfterRefusal)->setChecked(true);
        // The text is a list separated by commas; it is read back below as the numbers 30 and 120.
        type(window->field<QLineEdit>(K::retryDelays), QStringLiteral("30, 120"));
        window->field<QSpinBox>(K::pauseSeconds)->setValue(12);
        window->field<QSpinBox>(K::messagesPerHour)->setValue(90);
        // The default is checked before it is changed, so the 25 read back later can only come
        // from this field.
        QCOMPARE(window->field<QSpinBox>(K::webPageSizeLimitMB)->value(), 10);
        window->field<QSpinBox>(K::webPageSizeLimitMB)->setValue(25);
        window->field<QCheckBox>(K::plainTextAlternative)->setChecked(false);
        window->field<QCheckBox>(K::personalizeSubject)->setChecked(false);
        // Off until it is ticked, which makes the later check meaningful.
        QVERIFY(!m_prefs->reuseConnection());
        window->field<QCheckBox>(K::reuseConnection)->setChecked(true);
        QVERIFY(m_prefs->continueAfterRefusal());
        QCOMPARE(m_prefs->retryDelays(), QList<int>({30, 120}));
        QCOMPARE(m_prefs->pauseSeconds(), 12);
        QCOMPARE(m_prefs->messagesPerHour(), 90);
        QCOMPARE(m_prefs->webPageSizeLimitMB(), 25);
        QVERIFY(!m_prefs->plainTextAlternative());
        QVERIFY(!m_prefs->personalizeSubject());
        QVERIFY(m_prefs->reuseConnection());
    }

    // The Contacts window reads its source off the GUI thread, and again when Preferences name
    // another one (here a CSV list in place of the vCards).
    void addressBookFollowsThePreferences()
    {
        const QString cards = m_dir.path() + QStringLiteral("/cards.vcf");
        QFile vcf(cards);
        QVERIFY(vcf.open(QIODevice::WriteOnly));
        vcf.write(teamCards(2));
        vcf.close();
        const QString list = m_dir.path() + QStringLiteral("/Customers.csv");
        QFile csv(list);
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write("email;name\r\nann@example.org;Ann\r\n");
        csv.close();
        // Set before the window is opened, since opening it starts the reading.
        m_prefs->setValue(K::addressBookPath, cards);
        // One spy serves both loads: each wait() needs a signal that comes after it was called.
        QSignalSpy loaded(m_controller->contactsWindow(), &ContactsWindow::loaded);
        m_controller->addressBook();
        QVERIFY(m_controller->contactsWindow()->isVisible());
        QVERIFY(loaded.wait(10000));
        // A vCard's group comes from its CATEGORIES line, while a CSV list's group is named after
        // its file, as "Customers" is below.
        QCOMPARE(m_controller->contactsWindow()->addressBook().groups().first().name, QStringLiteral("Team"));

        PreferencesWindow* window = m_controller->preferencesWindow();
        window->show();
        auto* path = window->field<QLineEdit>(K::addressBookPath);
        path->setText(list);
        Q_EMIT path->editingFinished();
        QVERIFY(loaded.wait(10000));
        QCOMPARE(m_prefs->addressBookPath(), list);
        QCOMPARE(m_controller->contactsWindow()->addressBook().groups().first().name, QStringLiteral("Customers"));
    }

    // Opened lists come first in File ▸ Recent Lists, once each, at most eight; one gone since stays,
    // disabled, also after a restart; choosing one makes it the source again.
    void recentListsNewestFirst()
    {
        QStringList lists;
        for (int n = 0; n < 9; ++n)
            lists << writeFile(m_dir.path() + QStringLiteral("/list%1.csv").arg(n), "email\r\nann@example.org\r\n");
        const QString cards = writeFile(m_dir.path() + QStringLiteral("/cards.vcf"), teamCards(2));
        m_controller->openRecipientList(lists.at(0));
        m_controller->openRecipientList(cards);
        // Opening the first list again moves its entry to the top and does not add a second one.
        m_controller->openRecipientList(lists.at(0));
        using Shown = QList<std::pair<QString, bool>>;
        QCOMPARE(recentLists(mainWindow()), (Shown{{lists.at(0), true}, {cards, true}}));
        QCOMPARE(m_prefs->addressBookPath(), lists.at(0));

        // Removed while no menu is being built, so the new controller is the one that finds it
        // gone.
        QFile::remove(cards);
        tearDownController();
        // A second controller over the same settings stands for a restart; what it shows can only
        // have come from there.
        m_controller = std::make_unique<VemkoController>(m_prefs, FakeDelivery::factory());
        QCOMPARE(recentLists(mainWindow()), (Shown{{lists.at(0), true}, {cards, false}}));

        // Opens list0 to list8 in turn. With the cards that makes ten known sources, of which the
        // newest eight stay: list8 down to list1.
        for (const QString& list : lists)
            m_controller->openRecipientList(list);
        const Shown shown = recentLists(mainWindow());
        QCOMPARE(shown.size(), 8);
        QCOMPARE(shown.first().first, lists.at(8));
        QCOMPARE(shown.last().first, lists.at(1));
        QSignalSpy loaded(m_controller->contactsWindow(), &ContactsWindow::loaded);
        // From the top the entries are list8, list7, list6 and list5, so index 3 is list5.
        mainWindow()->findChild<QMenu*>(QStringLiteral("recentListsMenu"))->actions().at(3)->trigger();
        // The setting and the menu change at once; the window's source is checked after the
        // loading has ended.
        QCOMPARE(m_prefs->addressBookPath(), lists.at(5));
        QCOMPARE(recentLists(mainWindow()).first().first, lists.at(5));
        QVERIFY(loaded.wait(10000));
        QCOMPARE(m_controller->contactsWindow()->source(), lists.at(5));
    }

    // The list last opened is read again at the next start, before Contacts is opened, so that
    // Send takes its columns for tags.
    void listReopenedAtStart()
    {
        const QString list = writeFile(m_dir.path() + QStringLiteral("/attendees.csv"),
                                       "email;name;Company\r\nann@example.org;Ann;Acme\r\n");
        // Leaves the path in the settings, which is all that the second controller below has to go
        // by.
        m_controller->openRecipientList(list);
        tearDownController();
        m_controller = std::make_unique<VemkoController>(m_prefs, FakeDelivery::factory());
        // Starts the reading without a window being opened. Its end arrives through the event
        // loop, so the spy on the next line is still in time.
        m_controller->setUpFields();
        QSignalSpy loaded(m_controller->contactsWindow(), &ContactsWindow::loaded);
        QVERIFY(loaded.wait(10000));
        QVERIFY(!m_controller->contactsWindow()->isVisible());
        QCOMPARE(m_controller->contactsWindow()->source(), list);

        // Bob is not in the list, so its columns have to be known from the list as a whole and not
        // from his row.
        mainWindow()->setRecipient(QStringLiteral("bob@example.org"), QStringLiteral("Bob"));
        mainWindow()->setSubject(QStringLiteral("For {Company}"));
        // {toName} is a built-in tag and {Company} in the subject is a column, so the misspelt one
        // is left to ask about.
        mainWindow()->message()->setPlainText(QStringLiteral("Hello {toName} of {Compnay}"));
        mainWindow()->trigger(MainWindow::Command::Send);
        QMessageBox* box = nullptr;
        // The box is searched for again at each try, since it appears only after the event loop
        // has run. The assignment inside the condition keeps the pointer for the checks that
        // follow.
        QTRY_VERIFY((box = mainWindow()->findChild<QMessageBox*>()) && box->isVisible());
        // Only the misspelt column is questioned: the list's own is known.
        QCOMPARE(box->text(), QStringLiteral("Line 1: {Compnay} is not a tag; did you mean {Company}?"));
        // Declines the question, so it does not stay open when the controller is taken down.
        box->reject();
    }

    // The Address Book page says what a chosen or typed source holds, or why it cannot be read.
    void addressBookPageReadsTheSource_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file there
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("result");
        // Ann is in Board and Team but counts as one person: with the two members that makes 3
        // people, and the groups are Board and Team.
        QTest::newRow("vCards") << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nEMAIL:ann@example.org\r\n"
                                              "CATEGORIES:Board,Team\r\nEND:VCARD\r\n") +
                                       teamCards(2)
                                << "cards.vcf"
                                << "3 people in 2 groups";
        QTest::newRow("list") << QByteArray("email;name\r\nann@example.org;Ann\r\nbob@example.org;Bob\r\n")
                              << "Customers.csv"
                              << "2 people in 1 groups";
        // The message holds the full path, so this row and the test must build it from the same
        // m_dir.
        QTest::newRow("missing") << QByteArray() << "gone.vcf"
                                 << "Could not find the address book " + m_dir.path() + "/gone.vcf";
    }
    void addressBookPageReadsTheSource()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(QString, result);
        const QString path = m_dir.path() + QLatin1Char('/') + name;
        if (!content.isEmpty())
            writeFile(path, content);
        PreferencesWindow* window = m_controller->preferencesWindow();
        // Opens the window at the page of this setting; the tab check below confirms which one it
        // is.
        window->focusSetting(K::addressBookPath);
        auto* field = window->field<QLineEdit>(K::addressBookPath);
        QCOMPARE(window->findChild<QTabWidget*>()->currentWidget()->objectName(), QStringLiteral("addressBookPage"));
        // Typed, without Enter: the line answers once the typing pauses.
        field->clear();
        // Sends real key presses, which setText() would not, so the wait for a pause in the typing
        // is exercised as well.
        QTest::keyClicks(field, path);
        QTRY_COMPARE_WITH_TIMEOUT(window->addressBookResult(), result, 10000);
        // Leaves the folder without the file for the next row; for the missing source there is
        // nothing to remove.
        QFile::remove(path);
    }

    void plainFormatRestsTheFormatBar()
    {
        QVERIFY(mainWindow()->isFormatBarEnabled());
        PreferencesWindow* window = m_controller->preferencesWindow();
        window->show();
        auto* format = window->field<QComboBox>(K::selectedContentType);
        // Index 1 is the plain format and 0 the formatted one. The bar follows the choice at once,
        // in both directions.
        format->setCurrentIndex(1);
        QVERIFY(!mainWindow()->isFormatBarEnabled());
        format->setCurrentIndex(0);
        QVERIFY(mainWindow()->isFormatBarEnabled());
    }

    // Without TLS the password and the messages cross the network in the clear: the window says so,
    // except for a relay on this machine.
    void preferencesWindowWarnsOfPlaintext_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("ssl");
        QTest::addColumn<bool>("warned");
        // The warning needs both a missing TLS and a server elsewhere, so each row but the first
        // lacks one of the two.
        QTest::newRow("remote, no TLS") << "smtp.example.org" << false << true;
        QTest::newRow("remote, TLS") << "smtp.example.org" << true << false;
        QTest::newRow("localhost") << "localhost" << false << false;
        QTest::newRow("loopback address") << "127.0.0.1" << false << false;
        QTest::newRow("IPv6 loopback") << "::1" << false << false;
    }
    void preferencesWindowWarnsOfPlaintext()
    {
        QFETCH(QString, server);
        QFETCH(bool, ssl);
        QFETCH(bool, warned);
        // Both settings are stored before the window is first asked for, so this tests what it
        // shows on opening.
        m_prefs->setValue(K::serverAddress, server);
        m_prefs->setValue(K::useSSL, ssl);
        PreferencesWindow* window = m_controller->preferencesWindow();
        window->show();
        // An empty text means no warning.
        QCOMPARE(!window->plaintextWarning().isEmpty(), warned);
        QCOMPARE(window->plaintextWarning().contains(QStringLiteral("unencrypted")), warned);
    }

    void mainWindowDuringAGroupRun()
    {
        queueTeam(5);
        mainWindow()->setSubject(QStringLiteral("Spring newsletter"));
        mainWindow()->message()->setHtml(QStringLiteral("<p>Dear {toName},</p><p>our spring news.</p>"));
        m_controller->send();
        // Each finish() completes the message being sent and lets the run go on to the next, so
        // first() is another delivery on the second line. After two of five the third person is
        // being served.
        FakeDelivery::open.first()->finish();
        FakeDelivery::open.first()->finish();
        m_controller->mainWindow()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_controller->mainWindow()));
        // The screen follows a burst of steps within a moment: the third person, their step of five,
        // and the run's newest line.
        QTRY_COMPARE(mainWindow()->progressBar()->value(), 3);
        QCOMPARE(mainWindow()->progressBar()->maximum(), 5);
        QTRY_COMPARE(mainWindow()->recipientAddress(), QStringLiteral("m3@example.org"));
        QTRY_VERIFY(mainWindow()->statusLine()->text() != QStringLiteral("Ready."));
        QVERIFY(m_controller->mainWindow()->grab().save(screenshotFolder() + QStringLiteral("/main-window-run.png")));
    }

private:
    MainWindow* mainWindow() { return m_controller->mainWindow(); }

    // Fills the queue without a file: the cards are parsed from memory, and "t" serves as the name
    // of the source.
    void queueTeam(int count)
    {
        // Must precede the selection, which then queues the group's members together.
        m_prefs->setValue(K::wholeGroup, true);
        m_controller->contactsWindow()->setAddressBook(AddressBook::fromData(teamCards(count), QStringLiteral("t")),
                                                       QStringLiteral("t"));
        QVERIFY(m_controller->contactsWindow()->selectGroup(QStringLiteral("Team")));
    }

    // Shared with the controller, so a change made here, such as reachable = false, is what the
    // controller meets at its next access.
    std::shared_ptr<FakeCredentialStore> m_store;
};

QTEST_MAIN(TestLifecycle)
#include "tst_lifecycle.moc"
