#include "OAuthTestServer.h"
#include "Preferences.h"
#include "SignInTokenSource.h"

#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <optional>

using namespace std::chrono_literals;
namespace K = PreferenceKeys;

namespace {

// The client id is given both to the server and to provider(); the two have to agree for an
// authorization to succeed, and the failure rows work by making them differ.
const QString Account = QStringLiteral("ann@gmail.com");
const QString ClientId = QStringLiteral("vemko-test-client");

QStringList g_messages; // every Qt message of the run, which is what would reach standard error

// Installing a handler replaces Qt's own output, so the message is printed here as well as kept;
// otherwise warnings would vanish from the test log.
void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_messages << message;
    fprintf(stderr, "%s\n", qPrintable(message));
}

/// What a call of the source handed to its callback, waited for.
AccessTokenSource::Answer await(const std::function<void(std::function<void(const AccessTokenSource::Answer&)>)>& call)
{
    // Empty until the callback has run, which keeps "no answer yet" apart from an answer that
    // reports failure.
    std::optional<AccessTokenSource::Answer> answer;
    call([&](const AccessTokenSource::Answer& a) { answer = a; });
    // Waiting runs the event loop, without which no network reply would arrive. The 30 s are an
    // outer limit: a source deadline meant to be observed must be clearly shorter, as the 1500 ms
    // of the timeout row are.
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 30'000))
        return {{}, QStringLiteral("no answer"), {}};
    return *answer;
}

/// Whether any file under the folder holds the text.
QString fileHolding(const QString& folder, const QString& text)
{
    // Without Hidden the dot files and dot folders of a home directory would be left out. Links to
    // folders are not followed, so a link cycle cannot trap the search.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // A file that cannot be opened is passed over. The path of the first match is returned, so
        // a failed comparison prints where the text was found.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toLatin1()))
            return file.fileName();
    }
    return {};
}

} // namespace

// The built-in sign-in against the local authorization server, with the real credential store (an
// unlocked gnome-keyring on a private session bus); the test plays the browser.
class TestSignInTokenSource : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the test functions, so messages are kept from before the
    // first source exists.
    void initTestCase() { qInstallMessageHandler(keepMessage); }

    // One story on one server, whose steps build on each other: the count of issued access tokens
    // goes 1 after sign-in, still 1 after a cached fetch, 2 after expiry, 3 after forget(), 4 for
    // the second source. Moving or adding a fetch shifts the later numbers.
    void signInRefreshAndRefusal()
    {
        OAuthTestServer server;
        // Four seconds of lifetime are long enough for a cached fetch and short enough to wait for
        // the renewal.
        QVERIFY(server.start({QStringLiteral("--client-id"), ClientId, QStringLiteral("--expires-in"), "4"}));
        auto store = defaultCredentialStore();
        // The store is shared by this source, the later one and the test itself, which is how the
        // test can look at what the source saved.
        SignInTokenSource source(Account, provider(server), store);
        int pageStatus = 0;
        QByteArray page;
        // The opener just starts the page request and returns; the source gets its redirect while
        // the event loop runs in await().
        source.setBrowserOpener([&](const QUrl& url) { follow(url, pageStatus, page); });

        const auto signedIn = await([&](auto done) { source.signIn(30s, done); });
        QVERIFY2(signedIn, qPrintable(signedIn.error));
        // The source may answer before the browser has its closing page, so the page is waited for
        // separately. A status of 0 means that no reply has come yet.
        QVERIFY(QTest::qWaitFor([&] { return pageStatus != 0; }));
        QCOMPARE(pageStatus, 200);
        QVERIFY(page.contains("You can close this page"));
        // Comparing the whole list, not just its last entry, also proves that the sign-in took one
        // token and no more.
        QCOMPARE(server.issued("access-tokens"), QStringList{signedIn.accessToken});
        // The log line holds parameter names without values. access_type and prompt come from
        // authorizationParameters in provider(), the others from the source; code_challenge and
        // its method are the PKCE part, and state ties the redirect to this request.
        QCOMPARE(server.issued("requests.log").first(),
                 "GET /authorize access_type client_id code_challenge code_challenge_method prompt redirect_uri "
                 "response_type scope state");
        const QStringList refreshTokens = server.issued("refresh-tokens");
        // The refresh token is what goes to the store, not the access token. The list is kept for
        // the revocation and for the search for leaked secrets below.
        QCOMPARE(refreshTokens.size(), 1);
        const auto stored = store->read(SignInTokenSource::credentialKey(Account));
        QCOMPARE(stored.status, CredentialStore::Status::Found);
        QCOMPARE(stored.secret, refreshTokens.first());

        // Within its lifetime the token is handed out again without asking the server.
        QCOMPARE(await([&](auto done) { source.fetch(5s, done); }).accessToken, signedIn.accessToken);
        QCOMPARE(server.issued("access-tokens").size(), 1);

        // Once it expires, a fetch renews it with the refresh token.
        QTest::qWait(3100); // renewed from three quarters of its four seconds on
        const auto renewed = await([&](auto done) { source.fetch(5s, done); });
        QVERIFY2(renewed, qPrintable(renewed.error));
        QVERIFY(renewed.accessToken != signedIn.accessToken);
        QCOMPARE(server.issued("access-tokens").last(), renewed.accessToken);

        // A refused token is forgotten: the next fetch renews it at once, and a second fetch made
        // meanwhile waits for the same renewal.
        source.forget();
        // Both fetches start before the event loop runs again, so the second surely meets a
        // renewal in progress. await() would finish the first before the second began.
        std::optional<AccessTokenSource::Answer> first, second;
        source.fetch(5s, [&](const AccessTokenSource::Answer& a) { first = a; });
        source.fetch(5s, [&](const AccessTokenSource::Answer& a) { second = a; });
        QTRY_VERIFY(first && second);
        // The wait above asks whether the optionals are filled; *first asks whether the answer
        // itself is a success.
        QVERIFY(*first && first->accessToken != renewed.accessToken);
        QCOMPARE(second->accessToken, first->accessToken);
        // Three and not four: the two fetches together cost one renewal.
        QCOMPARE(server.issued("access-tokens").size(), 3);

        // Another source for the account (a later run, a new start) finds the sign-in in the store.
        SignInTokenSource later(Account, provider(server), store);
        const auto fromStore = await([&](auto done) { later.fetch(5s, done); });
        QVERIFY2(fromStore, qPrintable(fromStore.error));
        QCOMPARE(server.issued("access-tokens").size(), 4);

        // Revoked at the provider: the renewal is refused with the provider's reason, and the dead
        // refresh token leaves the store.
        revoke(server, refreshTokens.first());
        // The source still holds the access token from the fetch just before. Without forgetting
        // it, the next fetch could be answered from memory and never learn of the revocation.
        later.forget();
        const auto refused = await([&](auto done) { later.fetch(5s, done); });
        QVERIFY(!refused);
        // The message has to name the account, the provider's readable description and its error
        // code, so that a user with several accounts knows which one to sign in again.
        QVERIFY2(refused.error.contains(Account) && refused.error.contains("Token has been expired or revoked") &&
                     refused.error.contains("invalid_grant"),
                 qPrintable(refused.error));
        QCOMPARE(store->read(SignInTokenSource::credentialKey(Account)).status, CredentialStore::Status::NotFound);

        // No secret on the disk (the keyring's file is encrypted) nor among the messages.
        QStringList secrets = server.issued("access-tokens");
        // Four access tokens and the one refresh token are searched for, the expired and revoked
        // ones included.
        secrets << refreshTokens;
        for (const QString& secret : std::as_const(secrets)) {
            QCOMPARE(fileHolding(QDir::homePath(), secret), QString());
            for (const QString& message : std::as_const(g_messages))
                QVERIFY2(!message.contains(secret), qPrintable(message));
        }
    }

    // The sign-in fails with the reason the server gave, or the one the source knows.
    void signInFailures_data()
    {
        // The columns are the server's options, the client id the source uses, its deadline and a
        // part of the expected message.
        QTest::addColumn<QStringList>("serverOptions");
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<int>("deadlineMs");
        QTest::addColumn<QString>("reason");
        // The server asks for a client secret while provider() sets none, so the authorization
        // page succeeds and the refusal comes at the second step, when the code is exchanged for
        // tokens.
        QTest::newRow("code exchange refused") << QStringList{"--client-id", ClientId, "--client-secret", "s3cret"}
                                               << ClientId << 30'000 << "Wrong client secret";
        // The server knows another client and shows an error page instead of redirecting. Nothing
        // comes back to the source, which can tell no more than that its 1500 ms ran out.
        QTest::newRow("authorization page refuses the client")
            << QStringList{"--client-id", "someone-else"} << ClientId << 1500 << "did not finish in time";
        // With an empty client id the message leads to registration and ends with the provider's
        // registrationUrl.
        QTest::newRow("no client id") << QStringList{"--client-id", ClientId} << QString() << 30'000
                                      << "register Vemko as a desktop application at "
                                         "https://console.cloud.google.com/apis/credentials";
    }
    // The provider is built for the running server first and its client id replaced afterwards, so
    // the server's options and the source's id can disagree.
    void signInFailures()
    {
        QFETCH(QStringList, serverOptions);
        QFETCH(QString, clientId);
        QFETCH(int, deadlineMs);
        QFETCH(QString, reason);
        OAuthTestServer server;
        QVERIFY(server.start(serverOptions));
        OAuth2Provider p = provider(server);
        p.clientId = clientId;
        auto store = std::make_shared<KeychainCredentialStore>();
        // The account is not used for a successful sign-in here, so the check for NotFound below
        // is about this failed attempt alone.
        SignInTokenSource source(QStringLiteral("bob@gmail.com"), p, store);
        int pageStatus = 0;
        QByteArray page;
        source.setBrowserOpener([&](const QUrl& url) { follow(url, pageStatus, page); });
        const auto answer = await([&](auto done) { source.signIn(std::chrono::milliseconds(deadlineMs), done); });
        QVERIFY(!answer);
        QVERIFY2(answer.error.contains(reason), qPrintable(answer.error));
        QCOMPARE(store->read(SignInTokenSource::credentialKey(QStringLiteral("bob@gmail.com"))).status,
                 CredentialStore::Status::NotFound);
    }

    // A fetch must not turn into a sign-in: it fails with a message naming the account, and the
    // server has issued nothing.
    void fetchBeforeSigningInSaysSo()
    {
        OAuthTestServer server;
        QVERIFY(server.start({QStringLiteral("--client-id"), ClientId}));
        SignInTokenSource source(QStringLiteral("carol@gmail.com"), provider(server),
                                 std::make_shared<KeychainCredentialStore>());
        const auto answer = await([&](auto done) { source.fetch(5s, done); });
        QVERIFY(!answer);
        QVERIFY2(answer.error.contains("carol@gmail.com is not signed in"), qPrintable(answer.error));
        QVERIFY(server.issued("access-tokens").isEmpty());
    }

    // A run's source signs in as the mailing's sender, whoever the preferences name by now; the
    // preferences' sender is the default for everything else (Preferences, the test message).
    void sourceSignsInAsTheAccountAsked()
    {
        OAuthTestServer server;
        QVERIFY(server.start({QStringLiteral("--client-id"), ClientId}));
        // Leads the source built from the preferences to the local server instead of the
        // provider's real endpoints.
        qputenv("VEMKO_OAUTH_TEST_ENDPOINT", server.base().toUtf8());
        QTemporaryDir dir;
        // The settings file lies in a temporary folder, which keeps the user's own preferences out
        // of the test.
        Preferences prefs(dir.path() + QStringLiteral("/Vemko.conf"), std::make_shared<KeychainCredentialStore>());
        prefs.setValue(K::senderEmail, QStringLiteral("dave@gmail.com"));
        prefs.setValue(K::oauthClientId, ClientId);
        // Nobody is signed in, so the error message shows which account the source took. An
        // account asked for wins over the preferences' sender; with none asked, the sender is
        // used. The types are spelled out because both pairs must have the same type to form one
        // list.
        for (const auto& [asked, named] :
             {std::pair{std::optional<QString>(QStringLiteral("carol@gmail.com")), QStringLiteral("carol@gmail.com")},
              std::pair{std::optional<QString>(), QStringLiteral("dave@gmail.com")}}) {
            const auto source = accessTokenSourceFor(prefs, QStringLiteral("signIn"), asked);
            QVERIFY(source);
            const auto answer = await([&](auto done) { source->fetch(5s, done); });
            QVERIFY(!answer);
            QVERIFY2(answer.error.contains(named + QStringLiteral(" is not signed in")), qPrintable(answer.error));
        }
        qunsetenv("VEMKO_OAUTH_TEST_ENDPOINT");
    }

    // Where the endpoints and the client come from: the provider table, the preferences' client
    // over the one compiled in (none here), and the tests' endpoint for the providers that sign in.
    void providerForPreferences_data()
    {
        // An empty tokenUrl column stands for a provider without built-in sign-in; the client id
        // and secret are then expected to stay empty too, whatever the preferences hold.
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<QString>("testEndpoint");
        QTest::addColumn<QString>("tokenUrl");
        QTest::addColumn<QString>("scope");
        QTest::newRow("gmail") << "ann@gmail.com"
                               << "id-1"
                               << ""
                               << "https://oauth2.googleapis.com/token"
                               << "https://mail.google.com/";
        // The domain of the sender picks the provider, and its case must not matter.
        QTest::newRow("outlook, case aside") << "bob@Outlook.COM"
                                             << "id-2"
                                             << ""
                                             << "https://login.microsoftonline.com/common/oauth2/v2.0/token"
                                             << "https://outlook.office.com/SMTP.Send offline_access";
        // The endpoints are known without a client id, yet the source must report itself as
        // unavailable.
        QTest::newRow("no client yet") << "ann@googlemail.com"
                                       << ""
                                       << ""
                                       << "https://oauth2.googleapis.com/token"
                                       << "https://mail.google.com/";
        QTest::newRow("password-only provider") << "eve@gmx.de"
                                                << "id-3"
                                                << ""
                                                << ""
                                                << "";
        // The test endpoint replaces the base of the URL, giving its /token path, while the scope
        // stays that of the real provider.
        QTest::newRow("test endpoint") << "eve@hotmail.com"
                                       << "id-4"
                                       << "http://127.0.0.1:9"
                                       << "http://127.0.0.1:9/token"
                                       << "https://outlook.office.com/SMTP.Send offline_access";
        // The test endpoint does not give sign-in to a provider that has none.
        QTest::newRow("test endpoint, password-only provider") << "eve@example.org"
                                                               << "id-5"
                                                               << "http://127.0.0.1:9"
                                                               << ""
                                                               << "";
    }
    void providerForPreferences()
    {
        QFETCH(QString, sender);
        QFETCH(QString, clientId);
        QFETCH(QString, testEndpoint);
        QFETCH(QString, tokenUrl);
        QFETCH(QString, scope);
        QTemporaryDir dir;
        Preferences prefs(dir.path() + QStringLiteral("/Vemko.conf"), nullptr);
        prefs.setValue(K::senderEmail, sender);
        prefs.setValue(K::oauthClientId, clientId);
        prefs.setValue(K::oauthClientSecret, QStringLiteral("secret"));
        // In the rows without a test endpoint the variable is set but empty, which has to count as
        // none. It is unset before the checks, as a failing check leaves the function at once.
        qputenv("VEMKO_OAUTH_TEST_ENDPOINT", testEndpoint.toLatin1());
        const OAuth2Provider p = SignInTokenSource::providerFor(prefs);
        qunsetenv("VEMKO_OAUTH_TEST_ENDPOINT");
        QCOMPARE(p.tokenUrl, tokenUrl);
        QCOMPARE(p.scope, scope);
        // The offline parameter is expected with Google's own token URL and with no other row, the
        // Microsoft ones included.
        QCOMPARE(p.authorizationParameters.contains("access_type=offline"), tokenUrl.contains("googleapis"));
        QCOMPARE(p.clientId, tokenUrl.isEmpty() ? QString() : clientId);
        // A secret belongs to its client id: without an id the stored "secret" is not passed on.
        QCOMPARE(p.clientSecret, tokenUrl.isEmpty() || clientId.isEmpty() ? QString() : QStringLiteral("secret"));
        // The source works without a store here because it is asked for its availability alone,
        // which needs both a client id and a token URL.
        const SignInTokenSource source(sender, p, nullptr);
        QCOMPARE(source.availability().available, !clientId.isEmpty() && !tokenUrl.isEmpty());
    }

private:
    // A Google-like provider with both endpoints on the local server. clientSecret stays empty,
    // which the refused code exchange relies on; the registration URL and the extra parameters
    // turn up again in the expected messages and the request log.
    static OAuth2Provider provider(const OAuthTestServer& server)
    {
        OAuth2Provider p;
        p.name = QStringLiteral("Google");
        p.authorizationUrl = server.base() + QStringLiteral("/authorize");
        p.tokenUrl = server.base() + QStringLiteral("/token");
        p.scope = QStringLiteral("https://mail.google.com/");
        p.clientId = ClientId;
        p.registrationUrl = QStringLiteral("https://console.cloud.google.com/apis/credentials");
        p.authorizationParameters = QStringLiteral("access_type=offline&prompt=consent");
        return p;
    }

    /// The browser: loads the page, follows the redirect to the loopback answer, keeps the last page.
    void follow(const QUrl& url, int& status, QByteArray& page)
    {
        QNetworkReply* reply = m_browser.get(QNetworkRequest(url));
        // status and page are written when the reply finishes, after this function has returned,
        // so the caller's variables must live until then. Without an HTTP response the status
        // stays 0.
        connect(reply, &QNetworkReply::finished, this, [reply, &status, &page] {
            reply->deleteLater();
            page = reply->readAll();
            status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        });
    }

    void revoke(const OAuthTestServer& server, const QString& token)
    {
        QNetworkRequest request(QUrl(server.base() + QStringLiteral("/revoke")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        // The token is percent-encoded, since a plus or ampersand in it would change the meaning
        // of the form body.
        QNetworkReply* reply = m_browser.post(request, "token=" + QUrl::toPercentEncoding(token));
        // Waits until the server has answered, so that the caller's next fetch surely meets a
        // revoked token.
        QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10'000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        reply->deleteLater();
    }

    QNetworkAccessManager m_browser;
};

// Runs with an event loop but without a GUI, so the test needs no display.
QTEST_GUILESS_MAIN(TestSignInTokenSource)
#include "tst_signintokensource.moc"
