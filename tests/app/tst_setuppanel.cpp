/*
 * Runs the setup panel against local servers that initTestCase() starts once: an SMTP server
 * process, whose ports arrive as JSON on its standard output, and a DNS server whose first record
 * needs one of those ports. Test rows get fresh preferences and a fake credential store from
 * newPreferences(); start() goes on to build the controller and show the main window, while some
 * tests put a bare panel or preferences window straight on the preferences. Widgets are found by
 * object name, so renaming one in the panel breaks the lookups here. Results are read from three
 * places: the widgets, the preferences with their store, and the message files that the SMTP
 * server writes. cleanup() drops the controller between rows, but the servers and their message
 * files last for the whole run.
 */
#include "FakeCredentialStore.h"
#include "LocalizedStrings.h"
#include "MainWindow.h"
#include "Preferences.h"
#include "PreferencesWindow.h"
#include "SetupPanel.h"
#include "SmtpDelivery.h"
#include "TestDnsServer.h"
#include "VemkoController.h"
#include "WidgetPart.h"

#include <QCheckBox>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace K = PreferenceKeys;

using Values = QList<QPair<QString, QVariant>>;
// The alias is needed as well as the declaration: the type has a comma between its template
// arguments, which the preprocessor would take for a second macro argument here and in QFETCH.
Q_DECLARE_METATYPE(Values)

namespace {

// Given to the test server as the account's password and typed into the panel, so the two agree.
// It is also searched for in the stored preferences, so it should stay a word that would not turn
// up there by chance.
const QString kPassword = QStringLiteral("s3cret-word");
// The test server's one account; its domain's SRV record points at the test server.
const QString kAccount = QStringLiteral("ann@first.test");

// The order counts: the rows below leave settings out by position. mid(0, 1) + mid(2) drops the
// sender name at index 1, and mid(0, 3) drops the port at index 3. A setting added in the middle
// would change what those rows test.
const Values complete = {{K::senderEmail, QStringLiteral("ann@example.org")},
                         {K::senderName, QStringLiteral("Ann Example")},
                         {K::serverAddress, QStringLiteral("smtp.example.org")},
                         {K::serverPort, 587}};

/// The real controller without the two effects a test cannot let happen.
class Controller : public VemkoController
{
public:
    using VemkoController::VemkoController;
    void beep() override {}
    void terminate() override {}
};

} // namespace

// The first-run panel in the real main window: the provider table, the SRV records of a real DNS
// server and a test email through the real client to the test SMTP server.
class TestSetupPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test, and a failed check here keeps the tests from
    // running. The steps depend on each other: the certificates must exist before the SMTP server
    // is started with them, and its ports must be known before the DNS record that names one can
    // be written.
    void initTestCase()
    {
        // VEMKO_TEST_TRANSLATE=1 with LANGUAGE=de takes the screenshots in German, to check the fit.
        if (qEnvironmentVariableIntValue("VEMKO_TEST_TRANSLATE"))
            installLocalizedStrings(QLocale());
        // VEMKO_SOURCE_DIR has to be set in the environment. Without it the path would be just
        // /scripts/ and the next check would fail.
        const QString scripts = qEnvironmentVariable("VEMKO_SOURCE_DIR") + QStringLiteral("/scripts/");
        m_certs = m_dir.filePath(QStringLiteral("certs"));
        // execute() blocks until the script has ended and returns its exit code, so the files are
        // complete when the server starts.
        QCOMPARE(QProcess::execute(scripts + QStringLiteral("make-test-certs"), {m_certs}), 0);
        // What the server writes to its standard error goes to the test's own, which leaves
        // standard output to the line of JSON read below.
        m_smtp.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_smtp.start(scripts + QStringLiteral("smtp-test-server"),
                     {QStringLiteral("--certs"), m_certs, QStringLiteral("--out"),
                      m_dir.filePath(QStringLiteral("out")), QStringLiteral("--user"), kAccount,
                      QStringLiteral("--password"), kPassword});
        // The ports come from the server and are not fixed here. Waiting for output, up to 30
        // seconds, also tells that the server has got as far as reporting them.
        QVERIFY(m_smtp.waitForStarted() && m_smtp.waitForReadyRead(30000));
        // One line holds an object whose "ports" member maps a listener's name to its number.
        // "starttls" and "plain" are the two names used in this class.
        m_ports = QJsonDocument::fromJson(m_smtp.readLine()).object()[QStringLiteral("ports")].toObject();
        QVERIFY(m_ports.contains(QStringLiteral("starttls")));

        // Each entry is the record's name, its target and its port. Only first.test leads to a
        // server that is really there; the other three are looked up but never sent to. The text
        // returned is empty on success, otherwise it is the reason with which the tests that need
        // DNS are skipped.
        m_skipDns = m_dns.start({QStringLiteral("_submission._tcp.first.test,localhost,%1")
                                     .arg(m_ports[QStringLiteral("starttls")].toInt()),
                                 QStringLiteral("_submission._tcp.hosted.test,smtp.mailhost.net,587"),
                                 QStringLiteral("_submission._tcp.suffix.test,mail.suffix.test.evil.net,587"),
                                 QStringLiteral("_submission._tcp.own.test,smtp.own.test,587")},
                                {QStringLiteral("test")});
        // snap() saves into this folder and fails its check when the file cannot be written, so
        // the folder is made before any test.
        QDir(qEnvironmentVariable("VEMKO_BINARY_DIR")).mkpath(QStringLiteral("screenshots"));
    }

    void cleanupTestCase()
    {
        // The server's standard input is closed first, then it has 5 seconds to end. If it is
        // still running after that, the destructor of QProcess kills it.
        m_smtp.closeWriteChannel();
        m_smtp.waitForFinished(5000);
    }

    // Runs after each test row. Rows that built no controller have a null pointer here, for which
    // reset() does nothing. Objects waiting on deleteLater() are deleted now, so that they do not
    // live on into the next row. The preferences and the store stay until newPreferences()
    // replaces them.
    void cleanup()
    {
        m_controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void showsWhileTheSenderOrServerIsMissing_data()
    {
        QTest::addColumn<Values>("values");
        QTest::addColumn<bool>("shown");
        QTest::newRow("first start") << Values{} << true;
        QTest::newRow("no sender name") << Values(complete.mid(0, 1) + complete.mid(2)) << true;
        QTest::newRow("no port") << complete.mid(0, 3) << true;
        // Complete apart from the login: with mechanism 1 chosen and no user name a run could not
        // log in, so the panel is still needed.
        QTest::newRow("authenticating without a user name")
            << (complete + Values{{K::selectedAuthentication, 1}}) << true;
        QTest::newRow("set up") << complete << false;
    }
    void showsWhileTheSenderOrServerIsMissing()
    {
        QFETCH(Values, values);
        QFETCH(bool, shown);
        start(values);
        SetupPanel* panel = m_controller->mainWindow()->findChild<SetupPanel*>();
        // The panel exists even when nothing is missing; it is then merely hidden. That is why the
        // visibility is compared and not the pointer.
        QVERIFY(panel);
        QCOMPARE(panel->isVisible(), shown);
        // Above the fields of the message, inside the window.
        auto* to = part<QLineEdit>(m_controller->mainWindow(), "to");
        // The two widgets are compared in the window's coordinates, since each one's own y is
        // relative to its parent. With the panel's bottom edge at 180, say, the "to" field must
        // start at 180 or lower. A hidden panel takes no room, so there is nothing to compare.
        if (shown)
            QVERIFY(panel->mapTo(m_controller->mainWindow(), QPoint(0, panel->height())).y() <=
                    to->mapTo(m_controller->mainWindow(), QPoint(0, 0)).y());
    }

    // The preferences are written past the panel, as the Preferences window would do, so the panel
    // has to notice by itself.
    void goesOnceSetUpInPreferences()
    {
        start({});
        QVERIFY(panel()->isVisible());
        QSignalSpy done(panel(), &SetupPanel::done);
        for (const auto& [key, value] : complete)
            m_prefs->setValue(key.toLatin1().constData(), value);
        // Stands for the user coming back to the main window, which is when the panel looks again.
        // sendEvent() delivers before it returns, so the checks below need no wait.
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(m_controller->mainWindow(), &activate);
        QVERIFY(!panel()->isVisible());
        QCOMPARE(done.count(), 1);
    }

    // Dismissing has a signal of its own, apart from done(): the panel goes although the set-up is
    // still missing.
    void canBeDismissed()
    {
        start({});
        QSignalSpy dismissed(panel(), &SetupPanel::dismissed);
        snap(QStringLiteral("first-start"));
        part<QPushButton>(panel(), "setupNotNow")->click();
        QVERIFY(!panel()->isVisible());
        QCOMPARE(dismissed.count(), 1);
        QVERIFY(m_prefs->textValue(K::senderEmail).isEmpty()); // nothing written
    }

    // A known provider fills the server at once, says when it needs an app password (with the
    // provider's page) and what pace its published limits call for.
    void providerFillsThePanel_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("appPasswordPage"); // empty: no app password note
        QTest::addColumn<QString>("limit");           // empty: no limit note
        QTest::newRow("gmail") << "ann.example@gmail.com"
                               << "smtp.gmail.com" << 465 << "https://myaccount.google.com/apppasswords"
                               << "at most 20 messages an hour and 500 a day";
        QTest::newRow("icloud") << "ann@icloud.com"
                                << "smtp.mail.me.com" << 587 << "https://appleid.apple.com/account/manage"
                                << "at most 41 messages an hour";
        QTest::newRow("yahoo") << "ann@yahoo.com"
                               << "smtp.mail.yahoo.com" << 465 << "https://login.yahoo.com/account/security"
                               << "";
        QTest::newRow("outlook") << "ann@outlook.com"
                                 << "smtp-mail.outlook.com" << 587 << ""
                                 << "";
    }
    void providerFillsThePanel()
    {
        QFETCH(QString, address);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, appPasswordPage);
        QFETCH(QString, limit);
        start({});
        typeAddress(address);

        // No waiting: the table is not the network.
        QCOMPARE(part<QLineEdit>(panel(), "setupServer")->text(), host);
        QCOMPARE(part<QSpinBox>(panel(), "setupPort")->value(), port);
        QVERIFY(part<QCheckBox>(panel(), "setupUseSSL")->isChecked());
        auto* found = part<QLabel>(panel(), "setupServerFound");
        QVERIFY(found->isVisible());
        QVERIFY2(found->text().contains(host), qPrintable(found->text()));
        auto* appPassword = part<QLabel>(panel(), "setupAppPassword");
        QCOMPARE(appPassword->isVisible(), !appPasswordPage.isEmpty());
        if (!appPasswordPage.isEmpty()) {
            // The page must be a real link in the label's markup and not just be mentioned in the
            // text.
            QVERIFY2(appPassword->text().contains(QStringLiteral("href=\"%1\"").arg(appPasswordPage)),
                     qPrintable(appPassword->text()));
            // With this set QLabel opens the link itself; otherwise a click would only emit
            // linkActivated().
            QVERIFY(appPassword->openExternalLinks());
        }
        auto* limitNote = part<QLabel>(panel(), "setupLimit");
        QCOMPARE(limitNote->isVisible(), !limit.isEmpty());
        // Also passes for the rows without a limit, because every string contains the empty one.
        // For those the visibility check above does the work.
        QVERIFY2(limitNote->text().contains(limit, Qt::CaseInsensitive), qPrintable(limitNote->text()));
        // The wrapped notes get all the height they need: the window grows rather than overlap them.
        QTRY_VERIFY(panel()->height() >= panel()->heightForWidth(panel()->width()));
        snap(QStringLiteral("provider-") + QString::fromLatin1(QTest::currentDataTag()));
    }

    // What Save writes: the sender, the server, TLS, PLAIN with the address as the user name when
    // a password is given (the password into the credential store), and the provider's pace, which
    // only ever slows a run down; a mechanism chosen in Preferences stays.
    void savingWritesThePreferences_data()
    {
        // "after" lists only the settings a row is about, and the others go unchecked. The posteo
        // row, for example, looks at two IMAP settings and says nothing of the SMTP server.
        QTest::addColumn<Values>("before");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("password");
        QTest::addColumn<Values>("after");
        const QString gmail = QStringLiteral("ann.example@gmail.com");
        QTest::newRow("gmail with a password") << Values{} << gmail << kPassword
                                               << Values{{K::senderName, QStringLiteral("Ann Example")},
                                                         {K::senderEmail, gmail},
                                                         {K::serverAddress, QStringLiteral("smtp.gmail.com")},
                                                         {K::serverPort, 465},
                                                         {K::useSSL, true},
                                                         {K::selectedAuthentication, 1},
                                                         {K::loginUsername, gmail},
                                                         {K::messagesPerHour, 20},
                                                         // Gmail files what it sends by itself.
                                                         {K::imapServerAddress, QStringLiteral("imap.gmail.com")},
                                                         {K::imapServerPort, 993},
                                                         {K::imapUseSSL, true},
                                                         {K::keepSentCopy, false},
                                                         {K::messagesPerDay, 500}};
        // The counterpart of the gmail row: the same save fills in the IMAP server, but here
        // keepSentCopy comes out true, where gmail gets false.
        QTest::newRow("posteo keeps copies")
            << Values{} << "ann@posteo.de"
            << "" << Values{{K::imapServerAddress, QStringLiteral("posteo.de")}, {K::keepSentCopy, true}};
        // Without a password there is nothing to log in with, so the mechanism stays 0 and the
        // user name empty although the address is known. The table gives no hourly limit for this
        // provider, so the pace stays 0 too.
        QTest::newRow("outlook without a password")
            << Values{} << "ann@outlook.com"
            << ""
            << Values{{K::serverAddress, QStringLiteral("smtp-mail.outlook.com")},
                      {K::serverPort, 587},
                      {K::useSSL, true},
                      {K::selectedAuthentication, 0},
                      {K::loginUsername, QString()},
                      {K::messagesPerHour, 0}};
        QTest::newRow("CRAM-MD5 chosen before stays")
            << Values{{K::selectedAuthentication, 3}} << gmail << kPassword
            << Values{{K::selectedAuthentication, 3}, {K::loginUsername, gmail}};
        // The smaller of the two paces wins, and an unset one counts as no limit. With gmail's 20
        // an hour, 10 stays 10, 100 becomes 20, and nothing set becomes 20 as in the first row.
        QTest::newRow("a slower pace stays")
            << Values{{K::messagesPerHour, 10}} << gmail << "" << Values{{K::messagesPerHour, 10}};
        QTest::newRow("a faster pace is slowed")
            << Values{{K::messagesPerHour, 100}} << gmail << "" << Values{{K::messagesPerHour, 20}};
        // The provider's daily limit is the cap, as the pace is: a lower cap stays.
        QTest::newRow("a lower daily cap stays")
            << Values{{K::messagesPerDay, 100}} << gmail << "" << Values{{K::messagesPerDay, 100}};
        // The same rule with gmail's 500 a day: 5000 comes down to 500, while the 100 of the row
        // before is already lower and stays.
        QTest::newRow("a higher daily cap is lowered")
            << Values{{K::messagesPerDay, 5000}} << gmail << "" << Values{{K::messagesPerDay, 500}};
    }
    // Works on a panel of its own without the controller, so only the panel's code can have
    // written what is compared at the end.
    void savingWritesThePreferences()
    {
        QFETCH(Values, before);
        QFETCH(QString, address);
        QFETCH(QString, password);
        QFETCH(Values, after);
        newPreferences(before);
        SetupPanel panel(m_prefs); // sends no test email: saving is the end of it
        panel.show();
        QSignalSpy done(&panel, &SetupPanel::done);
        // The spaces around the name are there to be trimmed: the gmail row expects "Ann Example"
        // without them.
        part<QLineEdit>(&panel, "setupName")->setText(QStringLiteral(" Ann Example "));
        part<QLineEdit>(&panel, "setupEmail")->setText(address);
        // setText() does not finish the editing as the Return key in typeAddress() does, so the
        // lookup is called directly. The addresses in these rows are in the provider table, so the
        // server is filled in by the time this returns.
        panel.findServer();
        part<QLineEdit>(&panel, "setupPassword")->setText(password);
        part<QPushButton>(&panel, "setupSave")->click();

        QCOMPARE(done.count(), 1);
        QVERIFY(!panel.isVisible());
        // The type of the expected value picks the getter: 465 is read with integerValue(), true
        // with booleanValue(), and the rest as text. An expected number must therefore be written
        // as an int, not as a string.
        for (const auto& [key, value] : after) {
            const QByteArray name = key.toLatin1();
            if (value.typeId() == QMetaType::Int)
                QCOMPARE(m_prefs->integerValue(name.constData()), value.toInt());
            else if (value.typeId() == QMetaType::Bool)
                QCOMPARE(m_prefs->booleanValue(name.constData()), value.toBool());
            else
                QCOMPARE(m_prefs->textValue(name.constData()), value.toString());
        }
        QCOMPARE(m_store->entries.value(m_prefs->textValue(K::loginUsername) + QLatin1Char('@') +
                                        m_prefs->textValue(K::serverAddress)),
                 password);
        QVERIFY(!m_prefs->textValue(K::loginPassword).contains(kPassword)); // never in the clear
    }

    // Save says everything that still stops a run at once, and keeps the panel.
    void savingWhatCannotSend_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("storeReachable");
        QTest::addColumn<QStringList>("said");
        // The domain is not in the provider table, so the server stays empty and two problems come
        // up together.
        QTest::newRow("no name, no server")
            << ""
            << "ann@example.invalid" << true
            << QStringList{QStringLiteral("The sender 'Name:' preference value has not been specified."),
                           QStringLiteral("The outgoing SMTP server 'Address:' preference value has not been "
                                          "specified.")};
        // The server is found from the domain in spite of the space in the address. It has to be,
        // or a second problem would be listed and the line count at the end would not fit.
        QTest::newRow("not an address") << "Ann"
                                        << "ann example@gmail.com" << true
                                        << QStringList{
                                               QStringLiteral("The sender address 'ann example@gmail.com' is not "
                                                              "a valid e-mail address.")};
        QTest::newRow("no credential store")
            << "Ann"
            << "ann@gmail.com" << false << QStringList{QStringLiteral("No credential store")};
    }
    void savingWhatCannotSend()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(bool, storeReachable);
        QFETCH(QStringList, said);
        newPreferences({});
        // Set after newPreferences(), which makes a new store each time, and before the panel
        // tries to save the password.
        m_store->reachable = storeReachable;
        SetupPanel panel(m_prefs);
        panel.show();
        bool asked = false;
        // Stands in for the test email. If the panel took these settings as good enough to send
        // with, this would be called and the check below would fail.
        panel.setSendTestEmail([&asked] { asked = true; });
        part<QLineEdit>(&panel, "setupName")->setText(name);
        part<QLineEdit>(&panel, "setupEmail")->setText(address);
        part<QLineEdit>(&panel, "setupPassword")->setText(kPassword);
        // Only addresses that the provider table answers are looked up. This panel has not been
        // given the test name server, so a lookup for the first row would go out to the network.
        if (knownProvider(address))
            panel.findServer();
        part<QPushButton>(&panel, "setupSave")->click();

        QVERIFY(!asked);
        QVERIFY(panel.isVisible());
        auto* result = part<QLabel>(&panel, "setupResult");
        QVERIFY(result->isVisible());
        // The message quotes the address as it was typed, which must not be read as markup.
        QCOMPARE(result->textFormat(), Qt::PlainText);
        for (const QString& line : said)
            QVERIFY2(result->text().contains(line), qPrintable(result->text()));
        // One line for each problem, so two problems make one line break. This also fails when the
        // panel reports a problem that the row does not expect.
        QVERIFY2(result->text().count(QLatin1Char('\n')) == said.size() - 1, qPrintable(result->text()));
    }

    // The SRV path to the end: the records point at the test server, Save sends the test email
    // through the real client over STARTTLS, and the panel says what happened.
    void srvRecordsAndTheTestEmail_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right password") << kPassword << true;
        QTest::newRow("wrong password") << "not-the-password" << false;
    }
    void srvRecordsAndTheTestEmail()
    {
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        if (!m_skipDns.isEmpty())
            QSKIP(qPrintable(m_skipDns));
        // The test server's certificate comes from an authority made for this run, which the
        // client accepts only when told to trust its file. The address and the server stay unset,
        // so the panel shows.
        start({{K::trustedCertificatesFile, QVariant(QString(m_certs + QStringLiteral("/ca.pem")))}});
        QSignalSpy done(panel(), &SetupPanel::done);
        part<QLineEdit>(panel(), "setupName")->setText(QStringLiteral("Ann Example"));
        typeAddress(kAccount);
        auto* found = part<QLabel>(panel(), "setupServerFound");
        // The domain is named as soon as the address is entered, before the DNS answer has been
        // waited for.
        QVERIFY2(found->text().contains(QLatin1String("first.test")), qPrintable(found->text()));
        // The answer comes through the event loop, so this keeps processing events until the field
        // is filled, for at most 10 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(part<QLineEdit>(panel(), "setupServer")->text(), QStringLiteral("localhost"), 10000);
        QCOMPARE(part<QSpinBox>(panel(), "setupPort")->value(), m_ports[QStringLiteral("starttls")].toInt());
        QVERIFY(part<QCheckBox>(panel(), "setupUseSSL")->isChecked());
        QVERIFY2(found->text().contains(QLatin1String("DNS records of first.test")), qPrintable(found->text()));
        QVERIFY2(found->text().contains(QLatin1String("STARTTLS")), qPrintable(found->text()));
        part<QLineEdit>(panel(), "setupPassword")->setText(password);
        // localhost is not under first.test: the password goes there only once the user says so.
        QVERIFY(part<QLabel>(panel(), "setupOutsideDomain")->isVisible());
        QVERIFY(!part<QPushButton>(panel(), "setupSave")->isEnabled());
        part<QCheckBox>(panel(), "setupTrustServer")->setChecked(true);
        part<QPushButton>(panel(), "setupSave")->click();

        // Read straight after the click, before the server can have replied: the settings are
        // written first and then tested. With the wrong password, too, they are in the preferences
        // by the time the refusal arrives.
        QCOMPARE(m_prefs->textValue(K::serverAddress), QStringLiteral("localhost"));
        QCOMPARE(m_prefs->integerValue(K::selectedAuthentication), 1);
        QCOMPARE(m_prefs->textValue(K::loginUsername), kAccount);
        auto* result = part<QLabel>(panel(), "setupResult");
        QVERIFY2(result->text().startsWith(QLatin1String("Sending a test email to ann@first.test")),
                 qPrintable(result->text()));
        // Save is off while the test email is on its way, so a second click cannot start another.
        // A refusal turns it on again, as the other branch checks.
        QVERIFY(!part<QPushButton>(panel(), "setupSave")->isEnabled());
        if (accepted) {
            QTRY_VERIFY_WITH_TIMEOUT(!panel()->isVisible(), 30000);
            QCOMPARE(done.count(), 1);
            // The count covers the whole run, since the server's folder is not emptied between
            // tests, hence "at least one" and not "exactly one".
            QVERIFY(receivedTestEmails() >= 1);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(result->text().startsWith(QLatin1String("The test email was not sent: ")), 30000);
            // 535 is the SMTP reply for credentials that were refused. Finding it here shows that
            // the server's own answer reaches the user and not just a general failure.
            QVERIFY2(result->text().contains(QLatin1String("535")), qPrintable(result->text()));
            QVERIFY(panel()->isVisible());
            QVERIFY(part<QPushButton>(panel(), "setupSave")->isEnabled());
            QCOMPARE(done.count(), 0);
            snap(QStringLiteral("test-email-failed"));
        }
    }

    // A server that the domain's records place outside it is named with both domains, and nothing
    // is saved (least of all the password) until the user ticks that they trust it; the domain's
    // own server asks nothing.
    void outsideServerNeedsTrust_data()
    {
        // The domain column decides the path through the test: when it is empty, the test checks
        // that nothing is asked and ends early.
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("domain"); // empty: inside, no warning
        QTest::newRow("another domain") << "ann@hosted.test"
                                        << "smtp.mailhost.net"
                                        << "hosted.test";
        // The host contains suffix.test in full but belongs to evil.net. Looking for the domain
        // anywhere in the name, or at the start of a label, would take it for the user's own; only
        // the end of the name counts.
        QTest::newRow("suffix trick") << "ann@suffix.test"
                                      << "mail.suffix.test.evil.net"
                                      << "suffix.test";
        // Ends in .own.test, so it lies within the domain and needs no tick.
        QTest::newRow("a subdomain") << "ann@own.test"
                                     << "smtp.own.test"
                                     << "";
    }
    void outsideServerNeedsTrust()
    {
        QFETCH(QString, address);
        QFETCH(QString, host);
        QFETCH(QString, domain);
        if (!m_skipDns.isEmpty())
            QSKIP(qPrintable(m_skipDns));
        start({});
        part<QLineEdit>(panel(), "setupName")->setText(QStringLiteral("Ann Example"));
        typeAddress(address);
        part<QLineEdit>(panel(), "setupPassword")->setText(kPassword);
        QTRY_COMPARE_WITH_TIMEOUT(part<QLineEdit>(panel(), "setupServer")->text(), host, 10000);
        auto* warning = part<QLabel>(panel(), "setupOutsideDomain");
        auto* trust = part<QCheckBox>(panel(), "setupTrustServer");
        auto* save = part<QPushButton>(panel(), "setupSave");
        if (domain.isEmpty()) {
            QVERIFY(!warning->isVisible());
            QVERIFY(!trust->isVisible());
            QVERIFY(save->isEnabled());
            return;
        }
        QVERIFY(warning->isVisible());
        // The host comes out of a DNS answer, so it is shown as it is and never as markup.
        QCOMPARE(warning->textFormat(), Qt::PlainText);
        QCOMPARE(warning->text(), QStringLiteral("This server, %1, is outside your domain %2. Your password will be "
                                                 "sent to it. Only continue if you trust it.")
                                      .arg(host, domain));
        QVERIFY(trust->isVisible());
        QCOMPARE(trust->text(), QStringLiteral("I trust ") + host);
        QVERIFY(!trust->isChecked());
        QVERIFY(!save->isEnabled());
        // click() does nothing on a disabled button, so this alone would not show that saving is
        // refused. The direct call to save() after it does, and it is also what puts the reminder
        // into the result label.
        save->click();
        QVERIFY(!panel()->save()); // nor by any other way
        QVERIFY2(part<QLabel>(panel(), "setupResult")->text().contains(QStringLiteral("I trust ") + host),
                 qPrintable(part<QLabel>(panel(), "setupResult")->text()));
        // Both places are checked, because the settings go to the preferences and the password to
        // the store.
        QVERIFY(m_prefs->textValue(K::serverAddress).isEmpty());
        QVERIFY(m_store->entries.isEmpty());
        QTRY_VERIFY(panel()->height() >= panel()->heightForWidth(panel()->width()));
        // Spaces in the row's name become hyphens for the file: "suffix trick" gives
        // setuppanel-outside-suffix-trick.png.
        snap(QStringLiteral("outside-") +
             QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));

        trust->setChecked(true);
        QVERIFY(save->isEnabled());
        QVERIFY(!part<QLabel>(panel(), "setupResult")->isVisible()); // the reminder has done its work
        // Trust goes to that one server: another answer asks again, and one's own asks nothing.
        auto* email = part<QLineEdit>(panel(), "setupEmail");
        // typeAddress() adds to what is in the field, so the old address has to go first.
        email->clear();
        // Picks the outside domain that this row did not begin with, so that the new server
        // differs from the trusted one and needs trust as well.
        typeAddress(address == QLatin1String("ann@hosted.test") ? QStringLiteral("ann@suffix.test")
                                                                : QStringLiteral("ann@hosted.test"));
        // Both conditions are needed: the field may be empty while the lookup runs, and an empty
        // field already differs from the old host.
        QTRY_VERIFY_WITH_TIMEOUT(part<QLineEdit>(panel(), "setupServer")->text() != host &&
                                     !part<QLineEdit>(panel(), "setupServer")->text().isEmpty(),
                                 10000);
        QVERIFY(warning->isVisible());
        // The box was ticked for the first server, so finding it clear shows that the tick did not
        // carry over.
        QVERIFY(!trust->isChecked());
        QVERIFY(!save->isEnabled());
        email->clear();
        typeAddress(QStringLiteral("ann@own.test"));
        QTRY_COMPARE_WITH_TIMEOUT(part<QLineEdit>(panel(), "setupServer")->text(), QStringLiteral("smtp.own.test"),
                                  10000);
        QVERIFY(!warning->isVisible());
        QVERIFY(!trust->isVisible());
        QVERIFY(save->isEnabled());
    }

    // A server typed over the one found is the user's own choice: it asks nothing.
    void typedServerNeedsNoTrust()
    {
        if (!m_skipDns.isEmpty())
            QSKIP(qPrintable(m_skipDns));
        start({});
        typeAddress(QStringLiteral("ann@hosted.test"));
        auto* server = part<QLineEdit>(panel(), "setupServer");
        // The found server must be there and Save must be off before the typing starts; otherwise
        // the checks at the end could pass without the typing having changed anything.
        QTRY_COMPARE_WITH_TIMEOUT(server->text(), QStringLiteral("smtp.mailhost.net"), 10000);
        QVERIFY(!part<QPushButton>(panel(), "setupSave")->isEnabled());
        // With the text selected the first key replaces it. Keystrokes are used instead of
        // setText() because they also emit textEdited(), as a user's typing does.
        server->selectAll();
        QTest::keyClicks(server, QStringLiteral("smtp.hosted.test"));
        QVERIFY(!part<QLabel>(panel(), "setupOutsideDomain")->isVisible());
        QVERIFY(!part<QCheckBox>(panel(), "setupTrustServer")->isVisible());
        QVERIFY(part<QPushButton>(panel(), "setupSave")->isEnabled());
    }

    // A domain without records asks for the server, and drops what was found for an address before;
    // what is typed by hand is what gets used.
    void noRecordsAsksForTheServer()
    {
        if (!m_skipDns.isEmpty())
            QSKIP(qPrintable(m_skipDns));
        start({});
        part<QLineEdit>(panel(), "setupName")->setText(QStringLiteral("Ann Example"));
        typeAddress(QStringLiteral("ann@gmail.com"));
        // The known provider comes first to leave something behind: the server, the app password
        // note and the limit note, which are checked to be gone for the second address.
        QCOMPARE(part<QLineEdit>(panel(), "setupServer")->text(), QStringLiteral("smtp.gmail.com"));
        part<QLineEdit>(panel(), "setupEmail")->clear();
        typeAddress(QStringLiteral("ann@none.test"));
        QVERIFY(!part<QLabel>(panel(), "setupAppPassword")->isVisible());
        QVERIFY(!part<QLabel>(panel(), "setupLimit")->isVisible());
        auto* found = part<QLabel>(panel(), "setupServerFound");
        QTRY_VERIFY_WITH_TIMEOUT(found->text().startsWith(QLatin1String("No settings are known for none.test")), 10000);
        QVERIFY(part<QLineEdit>(panel(), "setupServer")->text().isEmpty());
        snap(QStringLiteral("no-records"));

        // The plain listener, no TLS, no password: nothing to authenticate.
        QTest::keyClicks(part<QLineEdit>(panel(), "setupServer"), QStringLiteral("127.0.0.1"));
        // This listener differs from the one in the SRV test, and the port has to match the TLS
        // box cleared on the next line.
        part<QSpinBox>(panel(), "setupPort")->setValue(m_ports[QStringLiteral("plain")].toInt());
        part<QCheckBox>(panel(), "setupUseSSL")->setChecked(false);
        // Earlier tests may have left messages in the server's folder, so the new one is counted
        // as a difference.
        const int before = receivedTestEmails();
        part<QPushButton>(panel(), "setupSave")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!panel()->isVisible(), 30000);
        QCOMPARE(m_prefs->textValue(K::serverAddress), QStringLiteral("127.0.0.1"));
        QCOMPARE(m_prefs->useSSL(), false);
        QCOMPARE(m_prefs->integerValue(K::selectedAuthentication), 0);
        QCOMPARE(receivedTestEmails(), before + 1);
    }

    // The alert names every problem at once, as plain text, and "Open Preferences" opens the
    // window at the first one's field.
    void settingProblemsOpenPreferencesAtTheFirst()
    {
        // Chosen to give exactly four problems: an address that is not one, and a name, a port and
        // a user name that are missing. The markup in the address also tests the box, whose text
        // has to contain each message with its tags as typed.
        start({{K::senderEmail, QStringLiteral("<b>ann</b>")},
               {K::serverAddress, QStringLiteral("smtp.example.org")},
               {K::selectedAuthentication, 1}});
        MainWindow* window = m_controller->mainWindow();
        const QList<SettingProblem> problems = settingProblems(*m_prefs);
        QCOMPARE(problems.size(), 4); // address, name, port, user name
        PreferencesWindow* preferences = m_controller->preferencesWindow();
        // The function is handed the key of a setting and moves the Preferences window to its
        // field. The alert calls it when "Open Preferences" is clicked, with the key of the first
        // problem, here the sender address.
        showSettingProblems(window, problems, [preferences](const char* key) { preferences->focusSetting(key); });

        // The alert is already open while the test goes on, so it must not block in exec():
        // nothing could then reach the click below.
        auto* box = window->findChild<QMessageBox*>();
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        for (const SettingProblem& problem : problems)
            QVERIFY2(box->text().contains(problem.message), qPrintable(box->text()));
        snap(QStringLiteral("setting-problems"), box);
        // QMessageBox has no lookup by text, so its buttons are searched for the label. The
        // pointer stays null when none matches, which the check after the loop catches.
        QPushButton* open = nullptr;
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QLatin1String("Open Preferences"))
                open = qobject_cast<QPushButton*>(button);
        QVERIFY(open);
        QCOMPARE(box->defaultButton(), open);
        open->click();
        // The window was created above but not shown, so its appearing is the work of the click.
        QTRY_VERIFY(preferences->isVisible());
        QWidget* senderEmail = preferences->field(K::senderEmail);
        QVERIFY(senderEmail->isVisible()); // on the tab shown
        QTRY_VERIFY(senderEmail->hasFocus());
    }

    // The page is not compared with anything; it only tells the test which tab to start from.
    void focusSetting_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("page");
        QTest::newRow("sender name") << K::senderName << "messagePage";
        QTest::newRow("port") << K::serverPort << "serverPage";
        QTest::newRow("user name") << K::loginUsername << "serverPage";
        QTest::newRow("pace") << K::messagesPerHour << "sendingPage";
        QTest::newRow("sender address") << K::senderEmail << "messagePage";
    }
    void focusSetting()
    {
        QFETCH(QString, key);
        QFETCH(QString, page);
        // The user name is a field only while authenticating; a problem with it implies that.
        newPreferences({{K::selectedAuthentication, 1}});
        PreferencesWindow window(m_prefs);
        window.show();
        // Kept in a variable because constData() points into it and both calls below use that
        // pointer.
        const QByteArray latin = key.toLatin1();
        QWidget* field = window.field(latin.constData());
        QVERIFY(field);
        // Start from another tab, so that switching is seen.
        window.focusSetting(page == QLatin1String("sendingPage") ? K::senderName : K::messagesPerHour);
        QVERIFY(!field->isVisible());
        window.focusSetting(latin.constData());
        QVERIFY(field->isVisible()); // its tab is shown
        QTRY_VERIFY(field->hasFocus());
    }

    // The offer to try Vemko without an account names the command that starts try mode, leaves the
    // preferences as they were, and the panel stays for the real set-up afterwards.
    void tryFirstNamesTheCommand()
    {
        newPreferences({});
        SetupPanel panel(m_prefs);
        panel.show();
        auto* tryFirst = part<QPushButton>(&panel, "setupTry");
        QVERIFY(tryFirst->isVisible());
        QCOMPARE(tryFirst->text(), QStringLiteral("Try it first: messages stay on this computer"));
        tryFirst->click();
        QMessageBox* box = nullptr;
        // The box is searched for again on each try, since it may not exist yet right after the
        // click. The assignment comes first in the condition, so isVisible() is not called on a
        // null pointer.
        QTRY_VERIFY((box = panel.findChild<QMessageBox*>(QStringLiteral("setupTryExplanation"))) && box->isVisible());
        // The command has the first line to itself, so that it can be selected and copied whole;
        // the check on the text flags below belongs to the same use.
        QVERIFY(box->informativeText().startsWith(QStringLiteral("scripts/run --try\n")));
        QVERIFY(box->informativeText().contains(QStringLiteral("keeps every message")));
        QVERIFY(box->textInteractionFlags() & Qt::TextSelectableByMouse);
        box->button(QMessageBox::Close)->click();
        // The box must be deleted after closing and not just hidden, as a hidden one would still
        // be found by its name.
        QTRY_VERIFY(!panel.findChild<QMessageBox*>(QStringLiteral("setupTryExplanation")));
        QVERIFY(panel.isVisible());
        QVERIFY(SetupPanel::isNeeded(*m_prefs));
        QVERIFY(m_prefs->textValue(K::serverAddress).isEmpty());
    }

private:
    // Starts a row from nothing: the settings file has one fixed path, so what an earlier row
    // wrote must be removed first. The store is shared between the preferences and the test, which
    // lets a test see in m_store what the panel saved. The given values go through setValue() like
    // any others.
    void newPreferences(const Values& values)
    {
        const QString file = m_dir.filePath(QStringLiteral("vemko.conf"));
        QFile::remove(file);
        m_store = std::make_shared<FakeCredentialStore>();
        m_prefs = std::make_shared<Preferences>(file, m_store);
        for (const auto& [key, value] : values)
            m_prefs->setValue(key.toLatin1().constData(), value);
    }

    // The order matters. The preferences must be filled before the controller sees them, or the
    // panel would be judged on empty ones. The name server is set before an address can be typed,
    // so lookups go to the test server and not to the system's. Waiting for the window to be
    // exposed lets the tests rely on visibility and positions.
    void start(const Values& values)
    {
        newPreferences(values);
        m_controller = std::make_unique<Controller>(m_prefs, SmtpDelivery::factory());
        m_controller->setUpFields();
        panel()->discovery().setNameserver(TestDnsServer::address);
        m_controller->mainWindow()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_controller->mainWindow()));
    }

    // Searches the window on each call and keeps no pointer. It needs the controller from start(),
    // so tests that build a panel of their own must use that one instead.
    SetupPanel* panel() const { return m_controller->mainWindow()->findChild<SetupPanel*>(); }

    // Types at the cursor and clears nothing, so a test that enters a second address empties the
    // field first. An address from the provider table has its server filled in when this returns;
    // for other domains the caller has to wait for the DNS answer.
    void typeAddress(const QString& address)
    {
        auto* email = part<QLineEdit>(panel(), "setupEmail");
        email->setFocus();
        QTest::keyClicks(email, address);
        QTest::keyClick(email, Qt::Key_Return); // as leaving the field does, this looks the server up
    }

    // Counts by subject among the messages received since the server started. Before the first
    // message the folder may be missing; the list of files is then empty and the result is 0.
    int receivedTestEmails() const
    {
        int count = 0;
        const QDir messages(m_dir.filePath(QStringLiteral("out/messages")));
        for (const QString& name : messages.entryList({QStringLiteral("*.eml")}, QDir::Files)) {
            QFile file(messages.filePath(name));
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains("Subject: Vemko Test Email"))
                ++count;
        }
        return count;
    }

    /// A picture of the window (or of the given widget) under the build folder, to look at.
    void snap(const QString& name, QWidget* widget = nullptr)
    {
        // Without a widget this needs the controller, so a test that did not call start() has to
        // pass its own widget.
        QWidget* shown = widget ? widget : m_controller->mainWindow();
        // The queued height fit, then the relayout it asks for.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const QString file = qEnvironmentVariable("VEMKO_BINARY_DIR") + QStringLiteral("/screenshots/setuppanel-") +
                             name + QStringLiteral(".png");
        QVERIFY(shown->grab().save(file));
    }

    // Holds the certificates, the server's output and the settings file. Members are destroyed in
    // reverse order, so being declared first keeps the folder in place until the server process
    // and the preferences are gone.
    QTemporaryDir m_dir;
    QString m_certs;
    QProcess m_smtp;
    QJsonObject m_ports;
    TestDnsServer m_dns;
    // Empty when the test DNS server runs, otherwise the reason why it does not.
    QString m_skipDns;
    std::shared_ptr<FakeCredentialStore> m_store;
    std::shared_ptr<Preferences> m_prefs;
    // Declared last and so destroyed first, before the preferences it was built on.
    std::unique_ptr<Controller> m_controller;
};

// Supplies main() with an application object that can show widgets. The generated file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestSetupPanel)
#include "tst_setuppanel.moc"
