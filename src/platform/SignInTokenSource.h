#pragma once

#include "AccessTokenSource.h"
#include "MailServerDiscovery.h"
#include "TokenRequestQueue.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <memory>

class CredentialStore;
class QNetworkAccessManager;
class QNetworkReply;
class QOAuth2AuthorizationCodeFlow;
class QTimer;

/// Vemko's own OAuth2 sign-in: the authorization-code flow with PKCE (S256) in the system browser,
/// answered on a loopback port of 127.0.0.1. The refresh token lives in the credential store under
/// credentialKey(account); access tokens live in this object only and are renewed with the refresh
/// token once they expire or after forget().
class SignInTokenSource : public QObject, public AccessTokenSource
{
    Q_OBJECT

public:
    SignInTokenSource(QString account, OAuth2Provider provider, std::shared_ptr<CredentialStore> store,
                      QObject* parent = nullptr);
    ~SignInTokenSource() override;

    /// The provider the preferences' sender signs in with: the provider table's endpoints, with the
    /// client id and secret of the preferences, else those compiled in. The environment variable
    /// VEMKO_OAUTH_TEST_ENDPOINT (a base URL) replaces a provider's endpoints with its /authorize and
    /// /token: the tests' local authorization server. Empty when the provider has no sign-in.
    static OAuth2Provider providerFor(const Preferences& preferences);
    /// The same for another address than the stored sender's (the set-up panel's field).
    static OAuth2Provider providerFor(const QString& account, const Preferences& preferences);
    /// The credential-store entry of an account's refresh token.
    static QString credentialKey(const QString& account);

    Kind kind() const override { return Kind::SignIn; }
    /// Unavailable, saying what to register and where, while no client id is known.
    Availability availability() const override;
    void fetch(std::chrono::milliseconds deadline, std::function<void(const Answer&)> done) override;
    void forget() override;

    /// Opens the provider's sign-in page and waits for its answer: `done` gets the first access
    /// token, or why there is none, once, from the event loop. The refresh token goes to the store.
    void signIn(std::chrono::milliseconds deadline, std::function<void(const Answer&)> done);
    /// Replaces the system browser (tests follow the page themselves).
    void setBrowserOpener(std::function<void(const QUrl&)> open) { m_openBrowser = std::move(open); }

private:
    void refresh(const QString& refreshToken, std::chrono::milliseconds deadline);
    void refreshFinished(QNetworkReply* reply);
    void granted();
    void signInFailed(const QString& reason);
    void finishSignIn(const Answer& answer);
    void keepAccessToken(const QString& token, qint64 expiresInSeconds);
    bool holdsFreshToken() const;
    QString reasonFromTokenReply(QNetworkReply* reply) const;

    QString m_account;
    OAuth2Provider m_provider;
    std::shared_ptr<CredentialStore> m_store;
    std::function<void(const QUrl&)> m_openBrowser;
    QNetworkAccessManager* m_network = nullptr; // a child

    QString m_accessToken;
    QDateTime m_expires;    // invalid when the provider gave no lifetime
    QDateTime m_renewAt;    // a little before m_expires, so a token does not run out mid-connection
    QString m_refreshToken; // as read from the store, so one run reads it once
    TokenRequestQueue m_waiting;
    QPointer<QNetworkReply> m_refreshReply;

    QOAuth2AuthorizationCodeFlow* m_flow = nullptr; // a child, while a sign-in runs
    QTimer* m_signInDeadline = nullptr;             // a child
    std::function<void(const Answer&)> m_signInDone;
    QByteArray m_codeVerifier;
};
