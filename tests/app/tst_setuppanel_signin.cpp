/*
 * Drives the set-up panel through its OAuth2 choices over real HTTP on the loopback, then checks
 * the outcome in the panel's labels, the preferences and the fake credential store. The order
 * matters: initTestCase starts the authorization server and publishes its address before a panel
 * exists, and a test calls newPreferences, builds a panel on those preferences and fills it in. A
 * sign-in click reaches Browser through QDesktopServices, and the event loop, turned by the
 * waiting macros, carries the replies back to the panel. Server and browser are shared by the
 * tests, so the browser's page count carries over from one to the next.
 */
#include "FakeCredentialStore.h"
#include "FakeOnlineAccounts.h"
#include "LocalizedStrings.h"
#include "OAuthTestServer.h"
#include "Preferences.h"
#include "SetupPanel.h"
#include "SignInTokenSource.h"
#include "WidgetPart.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTest>

namespace K = PreferenceKeys;

namespace {

// The server is started with this id and the panel's preferences hold the same one, so the two
// sides of the sign-in agree.
const QString ClientId = QStringLiteral("vemko-panel-client");

} // namespace

/// Plays the system browser: the panel's sign-in opens its page here (QDesktopServices hands
/// http to it), and it follows the redirect back to the panel's loopback port.
class Browser : public QObject
{
    Q_OBJECT

public:
    // Counts over the whole run and is not reset between tests.
    int opened = 0;
    // Stays 0 until a request finishes, and becomes 0 again if a reply carries no HTTP status.
    int lastStatus = 0;

public Q_SLOTS:
    // QDesktopServices calls this by its name, so it has to remain a slot called "open" that takes
    // one QUrl. It returns at once; the page is fetched while the test waits in the event loop.
    void open(const QUrl& url)
    {
        ++opened;
        QNetworkReply* reply = m_network.get(QNetworkRequest(url));
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            // A reply must not be deleted directly inside its own signal, hence deleteLater.
            reply->deleteLater();
            lastStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        });
    }

private:
    QNetworkAccessManager m_network;
};

// The set-up panel's OAuth2 offers for a provider that signs in with it: Vemko's own sign-in
// (against the local authorization server) when a client id is known, else the desktop's online
// account (a stand-in service on the test's private bus), else the app-password advice.
class TestSetupPanelSignIn : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // VEMKO_TEST_TRANSLATE=1 with LANGUAGE=de takes the screenshots in German, to check the fit.
        if (qEnvironmentVariableIntValue("VEMKO_TEST_TRANSLATE"))
            installLocalizedStrings(QLocale());
        // The handler covers http alone; an address with another scheme would still go to the real
        // desktop.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
        QVERIFY(m_server.start({QStringLiteral("--client-id"), ClientId}));
        // The address is known once the server has started, so this has to follow start() and come
        // before the first sign-in.
        qputenv("VEMKO_OAUTH_TEST_ENDPOINT", m_server.base().toLatin1());
        // Saving a picture does not create folders, so snap() relies on this one.
        QDir(qEnvironmentVariable("VEMKO_BINARY_DIR")).mkpath(QStringLiteral("screenshots"));
    }
    // The handler refers to m_browser, which dies with the test object, so it is taken out first.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }

    void signInWithAClientId()
    {
        newPreferences(ClientId);
        SetupPanel panel(m_prefs);
        panel.show();
        fill(panel, QStringLiteral("ann@gmail.com"));
        auto* signIn = part<QPushButton>(&panel, "setupSignIn");
        QVERIFY(signIn->isVisible());
        QVERIFY(!part<QLabel>(&panel, "setupAppPassword")->isVisible()); // no password with a sign-in
        signIn->click();
        auto* note = part<QLabel>(&panel, "setupSignInNote");
        // An ellipsis in the note marks a sign-in still under way. The wait also turns the event
        // loop that the browser's request depends on. An empty note would end it too, which is why
        // the text itself is compared below.
        QTRY_VERIFY_WITH_TIMEOUT(!note->text().contains(QStringLiteral("…")), 15'000);
        // The picture comes before the text comparisons, so it is saved even when one of them
        // fails.
        snap(panel, QStringLiteral("signed-in"));
        QCOMPARE(signIn->text(), QStringLiteral("Sign in with Google"));
        QVERIFY2(note->text().startsWith(QStringLiteral("Signed in as ann@gmail.com")), qPrintable(note->text()));
        QCOMPARE(m_browser.lastStatus, 200);
        QCOMPARE(part<QLineEdit>(&panel, "setupPassword")->placeholderText(), QString());

        QVERIFY(panel.save());
        QCOMPARE(m_prefs->tokenSource(), QStringLiteral("signIn"));
        QCOMPARE(m_prefs->textValue(K::loginUsername), QStringLiteral("ann@gmail.com"));
        // The server's list grows with each token it issues, so last() is the refresh token of
        // this sign-in. It has to be in the credential store, under a key made from the address.
        QCOMPARE(m_store->entries.value(SignInTokenSource::credentialKey(QStringLiteral("ann@gmail.com"))),
                 m_server.issued(QStringLiteral("refresh-tokens")).last());
        QFile conf(m_file);
        QVERIFY(conf.open(QIODevice::ReadOnly));
        const QByteArray written = conf.readAll();
        // Refresh and access tokens are both searched for: neither kind may end up in the
        // preferences file.
        for (const QString& token :
             m_server.issued(QStringLiteral("refresh-tokens")) + m_server.issued(QStringLiteral("access-tokens")))
            QVERIFY2(!written.contains(token.toLatin1()), written.constData());
    }

    // Without a client id the button says what to register and where; the advice of today stays,
    // and a desktop account for the address is offered in its place when there is one.
    void withoutAClientId_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("desktopService");
        QTest::addColumn<bool>("desktopOffered");
        QTest::addColumn<QString>("note"); // before the sign-in button is pressed
        QTest::newRow("no desktop accounts") << "ann@gmail.com" << false << false << "";
        QTest::newRow("the desktop has the account") << "ann@gmail.com" << true << true << "ask the desktop";
        QTest::newRow("the desktop lacks it") << "bob@outlook.com" << true << false << "Settings ▸ Online Accounts";
    }
    void withoutAClientId()
    {
        QFETCH(QString, address);
        QFETCH(bool, desktopService);
        QFETCH(bool, desktopOffered);
        QFETCH(QString, note);
        // Declared before the panel, so the service is up before the panel asks and is destroyed
        // after it.
        FakeOnlineAccounts desktop;
        if (desktopService)
            QVERIFY(
                desktop.start({account(QStringLiteral("ann"), QStringLiteral("ann@gmail.com"), QStringLiteral("t"))}));
        newPreferences({});
        SetupPanel panel(m_prefs);
        panel.show();
        fill(panel, address);
        auto* useDesktop = part<QCheckBox>(&panel, "setupUseDesktopAccount");
        auto* signInNote = part<QLabel>(&panel, "setupSignInNote");
        // The desktop's answer arrives later, so visibility is polled. A row that expects no offer
        // can pass at once, as the box may start out hidden.
        QTRY_COMPARE(useDesktop->isVisible(), desktopOffered);
        QTRY_COMPARE(signInNote->isVisible(), !note.isEmpty());
        // The row's tag becomes the file name: "no desktop accounts" gives
        // setuppanel-no-client-no-desktop-accounts.png.
        snap(panel, QStringLiteral("no-client-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY2(signInNote->text().contains(note), qPrintable(signInNote->text()));
        // Checked again because snap() has processed events since, and a late answer could have
        // changed the note.
        QCOMPARE(signInNote->isVisible(), !note.isEmpty());
        // Of the three rows only the first expects the advice: the second has a desktop offer, and
        // the third is not a gmail.com address.
        const bool appPasswordAdvice = address.endsWith(QLatin1String("gmail.com")) && !desktopOffered;
        QCOMPARE(part<QLabel>(&panel, "setupAppPassword")->isVisible(), appPasswordAdvice);

        part<QPushButton>(&panel, "setupSignIn")->click();
        QVERIFY2(signInNote->text().contains(QStringLiteral("register Vemko as a desktop application")),
                 qPrintable(signInNote->text()));
        // The one page was opened by signInWithAClientId, so this function counts on having run
        // after it.
        QCOMPARE(m_browser.opened, 1); // only the sign-in with a client opened a page

        part<QLineEdit>(&panel, "setupPassword")->setText(QStringLiteral("app-password"));
        QVERIFY(panel.save());
        // The test does not touch the check box, so a visible offer has to count as accepted on
        // saving, even with a password typed in.
        QCOMPARE(m_prefs->tokenSource(), desktopOffered ? QStringLiteral("onlineAccounts") : QStringLiteral("none"));
    }

    // An offer belongs to its address: typing another one takes it back.
    void anotherAddressTakesTheOfferBack()
    {
        FakeOnlineAccounts desktop;
        QVERIFY(desktop.start({account(QStringLiteral("ann"), QStringLiteral("ann@gmail.com"), QStringLiteral("t"))}));
        newPreferences({});
        SetupPanel panel(m_prefs);
        panel.show();
        fill(panel, QStringLiteral("ann@gmail.com"));
        QTRY_VERIFY(part<QCheckBox>(&panel, "setupUseDesktopAccount")->isVisible());
        fill(panel, QStringLiteral("ann@gmx.de"));
        // No waiting here: the offer has to be gone by the time findServer() returns.
        QVERIFY(!part<QCheckBox>(&panel, "setupUseDesktopAccount")->isVisible());
        QVERIFY(!part<QPushButton>(&panel, "setupSignIn")->isVisible());
        QVERIFY(panel.save());
        QCOMPARE(m_prefs->tokenSource(), QStringLiteral("none"));
    }

private:
    // Removes the previous test's file and starts an empty store, so no saved choice or token
    // leaks into the next panel. Call it before building the panel, which is given m_prefs.
    void newPreferences(const QString& clientId)
    {
        m_file = m_dir.filePath(QStringLiteral("vemko.conf"));
        QFile::remove(m_file);
        m_store = std::make_shared<FakeCredentialStore>();
        m_prefs = std::make_shared<Preferences>(m_file, m_store);
        m_prefs->setValue(K::oauthClientId, clientId);
    }

    static void fill(SetupPanel& panel, const QString& address)
    {
        part<QLineEdit>(&panel, "setupName")->setText(QStringLiteral("Ann Example"));
        part<QLineEdit>(&panel, "setupEmail")->setText(address);
        // Called directly, so the tests do not depend on what in the window would start the
        // search.
        panel.findServer();
    }

    static void snap(SetupPanel& panel, const QString& name)
    {
        // The height follows from the fixed width, so wrapped notes are shown whole; the pending
        // layout events must run before the grab.
        panel.resize(640, panel.heightForWidth(640));
        QCoreApplication::processEvents();
        const QString file = qEnvironmentVariable("VEMKO_BINARY_DIR") + QStringLiteral("/screenshots/setuppanel-") +
                             name + QStringLiteral(".png");
        // A failure here marks the test as failed but returns from snap() alone, and the caller
        // goes on.
        QVERIFY(panel.grab().save(file));
    }

    // Declared first and so destroyed last, after the preferences whose file lies in it.
    QTemporaryDir m_dir;
    QString m_file;
    OAuthTestServer m_server;
    Browser m_browser;
    std::shared_ptr<FakeCredentialStore> m_store;
    std::shared_ptr<Preferences> m_prefs;
};

// The Q_OBJECT classes are defined in this .cpp, so their moc output has to be included below.
QTEST_MAIN(TestSetupPanelSignIn)
#include "tst_setuppanel_signin.moc"
