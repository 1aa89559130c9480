/*
 * Obtains OAuth 2 access tokens for one mail account, by renewal or by a sign-in in the browser.
 * fetch() answers from memory while the token is fresh; otherwise callers gather in m_waiting, the
 * refresh token comes from memory or the credential store, refresh() posts it and
 * refreshFinished() answers. signIn() runs Qt's authorization code flow with a loopback server,
 * and granted() or signInFailed() closes it through finishSignIn(). Both paths store their result
 * through keepAccessToken() and m_refreshToken, so a sign-in serves later fetches.
 */
#include "SignInTokenSource.h"

#include "CredentialStore.h"
#include "Preferences.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>

namespace {

// The URL alphabet without padding is the form RFC 7636 asks for, both for the verifier and for
// its hash.
QByteArray base64Url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

/// RFC 7636's code verifier: 32 random bytes, 43 characters of base64url.
QByteArray newCodeVerifier()
{
    QByteArray bytes(32, Qt::Uninitialized);
    // fillRange() works in 32-bit words, here 32 / 4 = 8 of them. The size must stay a multiple of
    // 4, or the last bytes would remain uninitialised.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return base64Url(bytes);
}

/// application/x-www-form-urlencoded, with every reserved character escaped: QUrlQuery leaves '+'
/// alone, which a server reads as a blank.
QByteArray formBody(const QList<std::pair<QByteArray, QString>>& fields)
{
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        // Only the value is escaped ("a+b/c" becomes "a%2Bb%2Fc"); the name goes in as it is and
        // must need no escaping.
        body += name + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

} // namespace

SignInTokenSource::SignInTokenSource(QString account, OAuth2Provider provider, std::shared_ptr<CredentialStore> store,
                                     QObject* parent)
    : QObject(parent)
    , m_account(std::move(account))
    , m_provider(std::move(provider))
    , m_store(std::move(store))
    , m_openBrowser([](const QUrl& url) { QDesktopServices::openUrl(url); })
    , m_network(new QNetworkAccessManager(this))
    , m_signInDeadline(new QTimer(this))
{
    m_signInDeadline->setSingleShot(true);
    connect(m_signInDeadline, &QTimer::timeout, this,
            [this] { signInFailed(tr("The sign-in did not finish in time; try again.")); });
    // Qt's flow keeps a refused code exchange to its log; the reply itself says why.
    connect(m_network, &QNetworkAccessManager::finished, this, [this](QNetworkReply* reply) {
        // Renewals and the sign-in share this network manager. The test for m_flow limits the
        // handler to a running sign-in, and the one for m_refreshReply keeps a failed renewal from
        // ending it.
        if (m_flow && reply->error() != QNetworkReply::NoError && reply != m_refreshReply)
            signInFailed(reasonFromTokenReply(reply));
    });
}

SignInTokenSource::~SignInTokenSource() = default;

OAuth2Provider SignInTokenSource::providerFor(const Preferences& preferences)
{
    return providerFor(preferences.textValue(PreferenceKeys::senderEmail), preferences);
}

OAuth2Provider SignInTokenSource::providerFor(const QString& account, const Preferences& preferences)
{
    const auto known = knownProvider(account);
    OAuth2Provider provider = known ? known->oauth2 : OAuth2Provider{};
    // An account without a known OAuth provider gives an empty result, which availability() turns
    // into an explanation.
    if (provider.isEmpty())
        return {};
    // Replaces the two endpoints only, and only for an account whose provider is known; scope and
    // client settings stay.
    const QString testEndpoint = qEnvironmentVariable("VEMKO_OAUTH_TEST_ENDPOINT");
    if (!testEndpoint.isEmpty()) {
        provider.authorizationUrl = testEndpoint + QStringLiteral("/authorize");
        provider.tokenUrl = testEndpoint + QStringLiteral("/token");
    }
    // A client id from the preferences brings its own secret along. If none is set, the secret
    // becomes empty instead of staying the provider's, because a secret belongs to one id.
    if (const auto id = preferences.value(Setting::oauthClientId)) {
        provider.clientId = *id;
        provider.clientSecret = preferences.value(Setting::oauthClientSecret).value_or(QString());
    }
    return provider;
}

QString SignInTokenSource::credentialKey(const QString& account)
{
    // The account is part of the key, so several accounts can share a store. Changing this format
    // would leave stored sign-ins unfound.
    return QStringLiteral("oauth2-refresh-token:") + account;
}

AccessTokenSource::Availability SignInTokenSource::availability() const
{
    // Tested before the client id, because the message further down needs the provider's name and
    // registration address.
    if (m_provider.isEmpty())
        return {false, tr("Vemko can sign in to Google and Microsoft accounts; for %1, use a password or a token "
                          "command.")
                           .arg(m_account)};
    if (m_provider.clientId.isEmpty())
        return {false, tr("To sign in with %1, register Vemko as a desktop application at %2, then enter the client "
                          "id it gives you (and the client secret, if it gives one) in Preferences.")
                           .arg(m_provider.name, m_provider.registrationUrl)};
    return {};
}

bool SignInTokenSource::holdsFreshToken() const
{
    // An invalid m_renewAt means that no lifetime is known: such a token counts as fresh until it
    // is replaced or forget() drops it.
    return !m_accessToken.isEmpty() && (!m_renewAt.isValid() || QDateTime::currentDateTimeUtc() < m_renewAt);
}

void SignInTokenSource::keepAccessToken(const QString& token, qint64 expiresInSeconds)
{
    m_accessToken = token;
    if (expiresInSeconds > 0) {
        // For 3600 seconds the larger value is 3540, a minute before the end; for 100 seconds it
        // is 75 rather than 40. The two rules meet at 240 seconds, where both give 180.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        m_expires = now.addSecs(expiresInSeconds);
        // Renew a quarter before the end, at most a minute before it: a message must not meet a token
        // that runs out while the connection is being made.
        m_renewAt = now.addMSecs(std::max(expiresInSeconds * 750, (expiresInSeconds - 60) * 1000));
    } else {
        m_expires = m_renewAt = QDateTime();
    }
}

void SignInTokenSource::forget()
{
    // The refresh token is kept, so the next fetch() can renew without a new sign-in.
    m_accessToken.clear();
    m_expires = m_renewAt = QDateTime();
}

void SignInTokenSource::fetch(std::chrono::milliseconds deadline, std::function<void(const Answer&)> done)
{
    if (holdsFreshToken()) {
        // Even a ready answer comes through the event loop, so done does not run inside fetch().
        // The token is copied now and stays the same if forget() is called in between.
        QTimer::singleShot(0, this,
                           [done = std::move(done), answer = Answer{m_accessToken, {}, m_expires}] { done(answer); });
        return;
    }
    // When add() returns false, no request is started here and done is left to m_waiting. While
    // this object lives, the paths below must all end in m_waiting.answer(), or the callers would
    // wait in vain.
    if (!m_waiting.add(std::move(done)))
        return;
    if (!availability().available) {
        QTimer::singleShot(0, this, [this] { m_waiting.answer({{}, availability().explanation, {}}); });
        return;
    }
    if (!m_refreshToken.isEmpty()) {
        refresh(m_refreshToken, deadline);
        return;
    }
    if (!m_store) {
        QTimer::singleShot(0, this, [this] {
            m_waiting.answer({{}, tr("No credential store holds the sign-in of %1.").arg(m_account), {}});
        });
        return;
    }
    m_store->readLater(
        credentialKey(m_account), deadline,
        [this, guard = QPointer<SignInTokenSource>(this), deadline](const CredentialStore::ReadResult& r) {
            // The store is shared and can outlive this object, so the guard is checked before any
            // member is touched.
            if (!guard)
                return;
            switch (r.status) {
            case CredentialStore::Status::Found:
                m_refreshToken = r.secret;
                refresh(m_refreshToken, deadline);
                break;
            case CredentialStore::Status::NotFound:
                m_waiting.answer({{},
                                  tr("%1 is not signed in with %2: sign in from the set-up panel first.")
                                      .arg(m_account, m_provider.name),
                                  {}});
                break;
            // Kept apart from NotFound: the sign-in may well be stored, so the user is pointed to
            // the keyring and not to a new sign-in.
            case CredentialStore::Status::Unavailable:
                m_waiting.answer({{},
                                  tr("The sign-in of %1 is in the credential store, which did not "
                                     "answer; is the desktop's keyring unlocked?")
                                      .arg(m_account),
                                  {}});
                break;
            }
        });
}

void SignInTokenSource::refresh(const QString& refreshToken, std::chrono::milliseconds deadline)
{
    QNetworkRequest request{QUrl(m_provider.tokenUrl)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // Qt takes a transfer timeout of 0 as no timeout at all, so a deadline already used up is
    // raised to 1 ms.
    request.setTransferTimeout(int(std::max<qint64>(deadline.count(), 1)));
    QList<std::pair<QByteArray, QString>> fields = {{"grant_type", QStringLiteral("refresh_token")},
                                                    {"refresh_token", refreshToken},
                                                    {"client_id", m_provider.clientId}};
    if (!m_provider.clientSecret.isEmpty())
        fields.append({"client_secret", m_provider.clientSecret});
    // Noted right after posting, before the event loop can report the reply finished; the
    // constructor's handler relies on it to recognise a renewal.
    m_refreshReply = m_network->post(request, formBody(fields));
    QNetworkReply* reply = m_refreshReply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { refreshFinished(reply); });
}

QString SignInTokenSource::reasonFromTokenReply(QNetworkReply* reply) const
{
    // readAll() empties the reply, so this can explain a given reply only once.
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    const QString error = answer.value(QLatin1String("error")).toString();
    QString description = answer.value(QLatin1String("error_description")).toString().simplified();
    // Without an OAuth error in the body, as after a lost connection or an answer that is not
    // JSON, the network error has to serve as the reason.
    if (error.isEmpty())
        return tr("%1 did not answer: %2").arg(m_provider.name, reply->errorString());
    // The code "invalid_grant" with the description "Token revoked" reads "Token revoked
    // (invalid_grant)"; without a description the code stands alone.
    if (description.isEmpty())
        description = error;
    else
        description += QStringLiteral(" (") + error + QLatin1Char(')');
    return tr("%1 refused the sign-in of %2: %3. Sign in again from the set-up panel.")
        .arg(m_provider.name, m_account, description);
}

void SignInTokenSource::refreshFinished(QNetworkReply* reply)
{
    // Deleted later because this runs inside the reply's own finished signal.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        // Status 400 or 401 gives 4, a refusal. A 503 gives 5 and a timeout without a status gives
        // 0; in those cases the refresh token is kept and a later fetch() can try again.
        const bool refused = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() / 100 == 4;
        const QString reason = reasonFromTokenReply(reply);
        if (refused) {
            // The provider will not take this refresh token again: only a new sign-in helps.
            m_refreshToken.clear();
            if (m_store)
                m_store->remove(credentialKey(m_account));
        }
        m_waiting.answer({{}, reason, {}});
        return;
    }
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    const QString token = answer.value(QLatin1String("access_token")).toString();
    if (token.isEmpty()) {
        m_waiting.answer({{}, tr("%1 sent no access token for %2.").arg(m_provider.name, m_account), {}});
        return;
    }
    // An expires_in that is missing or sent as a string reads as 0, which keepAccessToken() takes
    // as no known end.
    keepAccessToken(token, answer.value(QLatin1String("expires_in")).toInteger());
    // Some providers hand out a new refresh token with each renewal and retire the old one.
    const QString next = answer.value(QLatin1String("refresh_token")).toString();
    if (!next.isEmpty() && next != m_refreshToken) {
        m_refreshToken = next;
        if (m_store)
            m_store->write(credentialKey(m_account), next);
    }
    // Answered last, so that a callback calling fetch() again finds the new tokens in place.
    m_waiting.answer({m_accessToken, {}, m_expires});
}

void SignInTokenSource::signIn(std::chrono::milliseconds deadline, std::function<void(const Answer&)> done)
{
    // Ends the running sign-in first: its caller gets an answer before m_signInDone is
    // overwritten, and its flow and loopback server are released.
    if (m_flow)
        signInFailed(tr("A new sign-in took the place of this one."));
    m_signInDone = std::move(done);
    if (const Availability a = availability(); !a.available) {
        QTimer::singleShot(0, this, [this, why = a.explanation] { finishSignIn({{}, why, {}}); });
        return;
    }
    // Using m_network sends the code exchange past the constructor's handler, which reports why
    // one was refused.
    m_flow = new QOAuth2AuthorizationCodeFlow(m_network, this);
    // RFC 8252: the loopback address itself, not "localhost", on a port the system picks.
    auto* handler = new QOAuthHttpServerReplyHandler(QHostAddress::LocalHost, 0, m_flow);
    if (!handler->isListening()) {
        QTimer::singleShot(0, this, [this] { signInFailed(tr("Vemko could not wait for the browser's answer.")); });
        return;
    }
    handler->setCallbackText(tr("Vemko is signed in. You can close this page."));
    m_flow->setReplyHandler(handler);
    m_flow->setAuthorizationUrl(QUrl(m_provider.authorizationUrl));
    m_flow->setAccessTokenUrl(QUrl(m_provider.tokenUrl));
    m_flow->setClientIdentifier(m_provider.clientId);
    if (!m_provider.clientSecret.isEmpty())
        m_flow->setClientIdentifierSharedKey(m_provider.clientSecret);
    m_flow->setScope(m_provider.scope);

    // Qt 6.4's flow has no PKCE of its own.
    m_codeVerifier = newCodeVerifier();
    // The browser request carries only this hash; the verifier follows with the code exchange,
    // where the provider hashes it and compares. A code without its verifier is therefore not
    // enough to get a token.
    const QByteArray challenge = base64Url(QCryptographicHash::hash(m_codeVerifier, QCryptographicHash::Sha256));
    const auto extras = QUrlQuery(m_provider.authorizationParameters).queryItems(QUrl::FullyDecoded);
    // The lambda holds its own copies, so it does not depend on m_codeVerifier, which
    // finishSignIn() clears.
    m_flow->setModifyParametersFunction(
        [verifier = m_codeVerifier, challenge, extras](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant>* p) {
            if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
                p->insert(QStringLiteral("code_challenge"), challenge);
                p->insert(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
                for (const auto& [name, value] : extras)
                    p->insert(name, value);
            } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
                p->insert(QStringLiteral("code_verifier"), verifier);
            }
        });
    // These connections must be made before grant(), since a signal emitted without a receiver is
    // lost.
    connect(m_flow, &QAbstractOAuth::authorizeWithBrowser, this, [this](const QUrl& url) { m_openBrowser(url); });
    connect(m_flow, &QAbstractOAuth::granted, this, &SignInTokenSource::granted);
    connect(m_flow, &QAbstractOAuth2::error, this,
            [this](const QString& error, const QString& description, const QUrl&) {
                signInFailed(
                    tr("%1 refused the sign-in of %2: %3")
                        .arg(m_provider.name, m_account, description.isEmpty() ? error : description.simplified()));
            });
    // One deadline covers both the user's time in the browser and the code exchange after it.
    m_signInDeadline->start(deadline);
    m_flow->grant();
}

void SignInTokenSource::granted()
{
    if (!m_flow)
        return;
    const QString token = m_flow->token();
    // Turns the flow's point in time into the seconds from now that keepAccessToken() expects; 0
    // stands for no known end.
    const qint64 lifetime =
        m_flow->expirationAt().isValid() ? QDateTime::currentDateTimeUtc().secsTo(m_flow->expirationAt()) : 0;
    const QString refreshToken = m_flow->refreshToken();
    keepAccessToken(token, lifetime);
    QString note;
    // If the provider sends no refresh token, one already held stays in use.
    if (!refreshToken.isEmpty()) {
        m_refreshToken = refreshToken;
        // A missing store and a failed write are treated alike. The sign-in still succeeds, so the
        // answer carries both the token and the note.
        if (!m_store || !m_store->write(credentialKey(m_account), refreshToken))
            note = tr("Signed in, but no credential store kept the sign-in: Vemko will ask again next time.");
    }
    finishSignIn({m_accessToken, note, m_expires});
}

void SignInTokenSource::signInFailed(const QString& reason)
{
    finishSignIn({{}, reason, {}});
}

void SignInTokenSource::finishSignIn(const Answer& answer)
{
    m_signInDeadline->stop();
    if (m_flow) {
        // Disconnected so that no late signal reaches this object, and deleted later because one
        // of the flow's own signals may have led here. The null pointer then makes granted() and
        // the constructor's handler ignore what still arrives.
        m_flow->disconnect(this);
        m_flow->deleteLater(); // its loopback server with it
        m_flow = nullptr;
    }
    m_codeVerifier.clear();
    // The callback is taken out before it is called, so it can start a new signIn() without losing
    // the new callback, and a second call here finds nothing to run.
    if (auto done = std::exchange(m_signInDone, {}))
        done(answer);
}

std::shared_ptr<AccessTokenSource> signInTokenSource(const Preferences& preferences, const QString& account)
{
    // Created without a QObject parent, as the shared pointer alone must own it. The provider's
    // settings are fixed here; changed preferences need a new source.
    return std::make_shared<SignInTokenSource>(account, SignInTokenSource::providerFor(account, preferences),
                                               preferences.credentialStore());
}
