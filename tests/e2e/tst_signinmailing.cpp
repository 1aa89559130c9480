#include "CredentialStore.h"
#include "E2eSupport.h"
#include "OAuthTestServer.h"
#include "Preferences.h"
#include "SignInTokenSource.h"

#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTest>

using namespace e2e;
using namespace std::chrono_literals;
namespace K = PreferenceKeys;

namespace {

const QString kAccount = QStringLiteral("ann@gmail.com");
const QString kClientId = QStringLiteral("vemko-test-client");

QByteArray everythingUnder(const QString& folder)
{
    QByteArray all;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

} // namespace

// The built-in sign-in from start to end: signed in through the browser (played by the test)
// against the local authorization server, a group mailed with its access token, the token expiring
// and renewed for the next mailing, and, once the provider revokes the sign-in, a mailing that ends
// with the provider's reason. The SMTP server takes whatever tokens the authorization server issued
// and the test still lets it take. The refresh token lives in the keyring alone.
class TestSignInMailing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_oauth.start({QStringLiteral("--client-id"), kClientId, QStringLiteral("--expires-in"), "3"}));
        qputenv("VEMKO_OAUTH_TEST_ENDPOINT", m_oauth.base().toUtf8());
        // The server's list of good tokens is the authorization server's own, until it is revoked.
        QVERIFY(QFile::link(m_oauth.outFolder() + QStringLiteral("/access-tokens"), bearers()));
        QVERIFY(m_server.start({QStringLiteral("--bearer-file"), bearers()}));
        SmtpClient::setDefaultTimeouts(shortTimeouts());
    }

    void signInSendRenewAndRefusal()
    {
        auto store = defaultCredentialStore();
        MailingApp app(m_server, m_dir.filePath(QStringLiteral("vemko.conf")), store);
        app.prefs().setValue(K::senderEmail, kAccount);
        app.prefs().setValue(K::oauthTokenSource, QStringLiteral("signIn"));
        app.prefs().setValue(K::oauthClientId, kClientId);
        app.usePort(QStringLiteral("oauth"));
        app.useAuthentication(0, kUser, QString()); // the test server knows one login

        // Signed in once, as the set-up panel does it.
        SignInTokenSource signIn(kAccount, SignInTokenSource::providerFor(app.prefs()), store);
        signIn.setBrowserOpener([this](const QUrl& url) { m_browser.get(QNetworkRequest(url)); });
        std::optional<AccessTokenSource::Answer> signedIn;
        signIn.signIn(30s, [&](const AccessTokenSource::Answer& a) { signedIn = a; });
        QVERIFY(QTest::qWaitFor([&] { return signedIn.has_value(); }, 30'000));
        QVERIFY2(*signedIn, qPrintable(signedIn->error));
        const QStringList refreshTokens = m_oauth.issued(QStringLiteral("refresh-tokens"));
        QCOMPARE(refreshTokens.size(), 1);
        QCOMPARE(store->read(SignInTokenSource::credentialKey(kAccount)).secret, refreshTokens.first());

        QVERIFY(app.queueTeam({QStringLiteral("a@example.com"), QStringLiteral("b@example.com")}));
        QVERIFY(app.sendAndWait());
        QVERIFY2(m_server.messagesTo(QStringLiteral("a@example.com")).size() == 1, qPrintable(app.statusLog()));
        QCOMPARE(m_server.messagesTo(QStringLiteral("b@example.com")).size(), 1);

        // The token runs out; the next mailing renews it with the refresh token from the keyring.
        const qsizetype issuedBefore = m_oauth.issued(QStringLiteral("access-tokens")).size();
        QTest::qWait(3500);
        QVERIFY(app.queueTeam({QStringLiteral("c@example.com")}));
        QVERIFY(app.sendAndWait());
        QCOMPARE(m_server.messagesTo(QStringLiteral("c@example.com")).size(), 1);
        QVERIFY(m_oauth.issued(QStringLiteral("access-tokens")).size() > issuedBefore);

        // The provider revokes the sign-in: the server refuses the token, the renewal is refused,
        // and the run ends with the provider's words, nobody mailed.
        QVERIFY(QFile::remove(bearers()));
        QFile none(bearers());
        QVERIFY(none.open(QIODevice::WriteOnly));
        none.close();
        revoke(refreshTokens.first());
        QVERIFY(app.queueTeam({QStringLiteral("d@example.com")}));
        QVERIFY(app.sendAndWait());
        QVERIFY(m_server.messagesTo(QStringLiteral("d@example.com")).isEmpty());
        QVERIFY2(app.statusLog().contains(kAccount) && app.statusLog().contains(QLatin1String("invalid_grant")),
                 qPrintable(app.statusLog()));

        // No token of any kind in the preferences, the log, the journals or the status lines.
        app.prefs().synchronize();
        QStringList secrets = m_oauth.issued(QStringLiteral("access-tokens"));
        secrets << refreshTokens;
        QFile preferences(m_dir.filePath(QStringLiteral("vemko.conf")));
        QVERIFY(preferences.open(QIODevice::ReadOnly));
        const QByteArray written = everythingUnder(QDir::homePath()) + preferences.readAll() + app.statusLog().toUtf8();
        for (const QString& secret : std::as_const(secrets))
            QVERIFY2(!written.contains(secret.toUtf8()), "a token was written down");
    }

private:
    QString bearers() const { return m_dir.filePath(QStringLiteral("bearers")); }

    void revoke(const QString& token)
    {
        QNetworkRequest request(QUrl(m_oauth.base() + QStringLiteral("/revoke")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        QNetworkReply* reply = m_browser.post(request, "token=" + QUrl::toPercentEncoding(token));
        QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10'000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        reply->deleteLater();
    }

    QTemporaryDir m_dir;
    OAuthTestServer m_oauth;
    TestServer m_server;
    QNetworkAccessManager m_browser;
};

QTEST_MAIN(TestSignInMailing)
#include "tst_signinmailing.moc"
