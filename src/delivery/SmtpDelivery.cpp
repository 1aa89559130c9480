#include "SmtpDelivery.h"

#include "DateDescription.h"
#include "LocalizedStrings.h"
#include "MessageComposer.h"
#include "SettingException.h"
#include "SingleLine.h"
#include "SmtpClient.h"

#include "EmailAddress.h"
#include "LogFile.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>

namespace {

using Kind = DeliveryOutcome::Kind;

QString settingError(const QString& name, const QString& reason)
{
    return SettingException(name, reason).statusLine();
}

/// The queue id a server names in its acceptance ("250 2.0.0 Ok: queued as 4F2A1", "250 OK id=1x2y").
QString queueIdOf(const QString& reply)
{
    // Static, so the pattern is compiled once and shared by all deliveries. The captured run ends
    // at the first character outside letters, digits, dot, underscore and hyphen, so a closing
    // bracket or trailing text stays out of the id.
    static const QRegularExpression pattern(QStringLiteral("(?:queued as|id=)\\s*([A-Za-z0-9._-]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(reply);
    // For "250 2.0.0 Ok: queued as 4F2A1" group 1 is "4F2A1". A reply that names no id gives a
    // null string, which still counts as an acceptance.
    return match.hasMatch() ? match.captured(1) : QString();
}

/// Once a launch: the log says that credentials are about to cross the network in the clear.
void warnOfPlaintextCredentials(const QString& server)
{
    static bool warned = false;
    // A server on this machine returns before the flag is set, so it does not use up the one
    // warning that a later remote server should trigger.
    if (warned || isThisMachine(server))
        return;
    warned = true;
    logStatusLine(QCoreApplication::translate(
                      "SmtpDelivery", "Warning: SSL/TLS is off, so the password for %1 and every message travel "
                                      "unencrypted.")
                      .arg(singleLine(server)));
}

// The 4xx range means the server may take the same request later: 451 is transient, 550 is not. No
// code at all counts as not transient, so local failures are never deferred on this test.
bool isTransient(std::optional<int> code)
{
    return code && *code >= 400 && *code < 500;
}

} // namespace

// The registry of existing deliveries, filled by the constructor and emptied by the destructor. It
// is a function-local static, so it is built on first use.
QSet<SmtpDelivery*>& SmtpDelivery::live()
{
    static QSet<SmtpDelivery*> deliveries;
    return deliveries;
}

SmtpDelivery::SmtpDelivery()
{
    live().insert(this);
}

SmtpDelivery::~SmtpDelivery()
{
    live().remove(this);
}

void SmtpDelivery::releaseAll()
{
    // Their clients stop their workers as they go; nobody is told any more. A kept connection says
    // QUIT first, and then no client is left to need the worker threads.
    const QSet<SmtpDelivery*> deliveries = live();
    qDeleteAll(deliveries);
    SmtpConnectionCache::instance().closeAll();
    SmtpClient::joinWorkerThreads();
}

DeliveryFactory SmtpDelivery::factory()
{
    // Every call makes a fresh object without a parent. An object serves one exchange, as its
    // outcome and finished flag are never reset, and it is freed by finish() or releaseAll().
    return [] { return new SmtpDelivery; };
}

void SmtpDelivery::send(const DeliveryRequest& request, DeliveryContext& context, Done done)
{
    m_request = request;
    m_context = &context;
    m_done = std::move(done);
    // Both lines tell the same moment: the local time is looked up once.
    const QString started = standardDateDescription();
    m_context->statusMsg(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "[Mailing started at ")) + started +
                         localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "]")));
    if (refuseSenderLineBreak())
        return;
    if (holdsLineBreak(m_request.to)) {
        failBeforeConnecting(
            Kind::Refused,
            settingError(QStringLiteral("BadRecipientsEmail"),
                         localizedString(QT_TRANSLATE_NOOP("LocalizedStrings",
                                                           "The 'Recipient Address:' value holds a line break."))));
        return;
    }
    if (!refuseInvalidAddresses())
        return;
    m_context->statusMsg(QStringLiteral("[") + started + QStringLiteral("]") +
                         localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", " Mail to: ")) + m_request.toName +
                         QStringLiteral(" <") + m_request.to + QStringLiteral(">"));

    // The connection opens while the message is composed: the server's greeting and its answer to
    // EHLO are on their way meanwhile.
    start();
    if (m_request.beforeHandOver)
        m_request.beforeHandOver();
    const std::shared_ptr<MimeMessage> composed =
        m_request.composed ? std::exchange(m_request.composed, {}) : composeOutgoing(m_request);
    m_messageId = composed->messageId();
    m_message = composed;
    handOverWhenPossible();
}

void SmtpDelivery::sendNotification(const DeliveryRequest& request, const QString& text, DeliveryContext& context,
                                    Done done)
{
    m_request = request;
    m_request.to = request.from;
    m_context = &context;
    m_done = std::move(done);
    m_notification = true;
    if (refuseSenderLineBreak())
        return;
    if (!refuseInvalidAddresses())
        return;
    m_context->statusMsg(tr("Composing message to %1.").arg(m_request.from));
    m_message = messageFromBytes(plainTextMessage(m_request.subject, m_request.from, text, m_request.fromName));
    // A check of the settings: always a connection of its own, with its TLS and authentication.
    openConnection();
    handOverWhenPossible();
}

bool SmtpDelivery::refuseSenderLineBreak()
{
    if (!holdsLineBreak(m_request.from))
        return false;
    failBeforeConnecting(
        Kind::Failed,
        settingError(QStringLiteral("BadSenderEmailAddress"),
                     localizedString(QT_TRANSLATE_NOOP(
                         "LocalizedStrings", "The sender 'Email Address:' preference value holds a line break."))));
    return true;
}

bool SmtpDelivery::refuseInvalidAddresses()
{
    // Checked before any connection: a bad sender fails every message, a bad recipient only theirs.
    const std::optional<QString> from = asciiDomainForm(m_request.from);
    if (!from) {
        failBeforeConnecting(
            Kind::Failed,
            settingError(QStringLiteral("BadSenderEmailAddress"),
                         tr("The sender address '%1' is not a valid e-mail address.").arg(singleLine(m_request.from))));
        return false;
    }
    const std::optional<QString> to = asciiDomainForm(m_request.to);
    if (!to) {
        const QString address = singleLine(m_request.to);
        failBeforeConnecting(Kind::Refused, m_request.toName.isEmpty()
                                                ? tr("The address '%1' is not a valid e-mail address.").arg(address)
                                                : tr("The address '%1' of %2 is not a valid e-mail address.")
                                                      .arg(address, singleLine(m_request.toName)));
        return false;
    }
    // The envelope carries the form the header carries: the domain in A-labels.
    m_request.from = *from;
    m_request.to = *to;
    return refuseInvalidCopies();
}

bool SmtpDelivery::refuseInvalidCopies()
{
    // A copy that cannot go refuses the person: their message never goes without it.
    const auto ascii = [this](const QString& address) {
        const std::optional<QString> form = asciiDomainForm(address);
        if (!form)
            failBeforeConnecting(Kind::Refused,
                                 tr("The copy address '%1' is not a valid e-mail address.").arg(singleLine(address)));
        return form;
    };
    for (Mailbox& cc : m_request.cc) {
        const std::optional<QString> form = ascii(cc.address);
        if (!form)
            return false;
        cc.address = *form;
    }
    for (QString& bcc : m_request.bcc) {
        const std::optional<QString> form = ascii(bcc);
        if (!form)
            return false;
        bcc = *form;
    }
    if (m_request.replyTo) {
        const std::optional<QString> form = ascii(m_request.replyTo->address);
        if (!form)
            return false;
        m_request.replyTo->address = *form;
    }
    return true;
}

QStringList SmtpDelivery::envelopeRecipients() const
{
    // One RCPT per person, however often the list names them.
    QStringList recipients{m_request.to};
    QSet<QString> seen{comparableAddress(m_request.to)};
    QStringList copies;
    for (const Mailbox& cc : m_request.cc)
        copies.append(cc.address);
    copies += m_request.bcc;
    for (const QString& address : std::as_const(copies)) {
        if (!seen.contains(comparableAddress(address))) {
            seen.insert(comparableAddress(address));
            recipients.append(address);
        }
    }
    return recipients;
}

SmtpConnectionCache::Key SmtpDelivery::connectionKey() const
{
    return {m_request.server,         m_request.port,     m_request.useSSL,
            m_request.loginMechanism, m_request.username, m_request.trustedCertificatesFile};
}

void SmtpDelivery::start()
{
    std::optional<SmtpConnectionCache::Connection> kept = SmtpConnectionCache::instance().take(connectionKey());
    if (!kept) {
        openConnection();
        return;
    }
    attach(kept->client);
    m_reused = true;
    m_carried = kept->messages;
    m_opened = kept->opened;
}

void SmtpDelivery::handOverWhenPossible()
{
    if (m_reused) {
        m_context->statusMsg(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Sending the message.")));
        sendTheMessage();
        return;
    }
    // With neither TLS nor a login there is nothing to decide once the server has answered EHLO:
    // the message follows at once. Otherwise serviceInitialized takes the next step.
    if (!m_request.useSSL && m_request.loginMechanism == LoginMechanism::None && !m_request.accessToken &&
        m_client->sendWhenReady(m_message, m_request.from, envelopeRecipients(), afterMessage()))
        m_sentWhenReady = true;
    // Nor with STARTTLS and a password: the mechanism is the one chosen, offered or not, so STARTTLS,
    // AUTH and the message follow one another on the client's worker.
    const char* mechanism = m_request.loginMechanism == LoginMechanism::Plain     ? "PLAIN"
                            : m_request.loginMechanism == LoginMechanism::Login   ? "LOGIN"
                            : m_request.loginMechanism == LoginMechanism::CramMd5 ? "CRAM-MD5"
                                                                                  : nullptr;
    if (!m_request.useSSL || !mechanism || m_request.accessToken || !m_request.password)
        return;
    QString secret;
    try {
        secret = m_request.password();
    } catch (const SettingException&) {
        return; // serviceInitialized says why
    }
    m_signedInWhenReady =
        m_client->signInAndSendWhenReady(m_request.username, secret, QString::fromLatin1(mechanism), m_message,
                                         m_request.from, envelopeRecipients(), afterMessage());
}

void SmtpDelivery::openConnection()
{
    m_reused = false;
    m_sentWhenReady = false;
    m_signedInWhenReady = false;
    m_carried = 0;
    m_opened = std::chrono::steady_clock::now();
    attach(new SmtpClient(m_request.server, m_request.port));
    if (m_request.trustedCertificatesFile)
        m_client->setTrustedCertificatesFile(*m_request.trustedCertificatesFile);
    // The next message's connection to this server resumes this one's TLS session; another
    // account's never does.
    m_client->setTlsSessionScope(m_request.username);
    m_client->connectInBackgroundAndNotify();
    if (m_notification)
        m_context->statusMsg(tr("Connecting to the %1 server...").arg(m_request.server));
    else
        m_context->statusMsg(
            fillPlaceholders(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Connecting to the %@ server.")),
                             {m_request.server}));
}

void SmtpDelivery::attach(SmtpClient* client)
{
    m_client = client;
    m_client->setParent(this);
    connect(m_client, &SmtpClient::connectionEstablished, this, &SmtpDelivery::connectionEstablished);
    connect(m_client, &SmtpClient::serviceInitialized, this, &SmtpDelivery::serviceInitialized);
    connect(m_client, &SmtpClient::authenticationCompleted, this, &SmtpDelivery::authenticationCompleted);
    connect(m_client, &SmtpClient::authenticationFailed, this, &SmtpDelivery::authenticationFailed);
    connect(m_client, &SmtpClient::messageSent, this, &SmtpDelivery::messageSent);
    connect(m_client, &SmtpClient::messageNotSent, this, &SmtpDelivery::messageNotSent);
    connect(m_client, &SmtpClient::connectionLost, this, &SmtpDelivery::connectionLost);
    connect(m_client, &SmtpClient::connectionTimedOut, this, &SmtpDelivery::connectionTimedOut);
    connect(m_client, &SmtpClient::connectionTerminated, this, &SmtpDelivery::connectionTerminated);
}

bool SmtpDelivery::keepsConnection() const
{
    return m_request.keepConnectionOpen && !m_notification &&
           SmtpConnectionCache::mayCarryAnother(m_carried + 1, m_opened);
}

void SmtpDelivery::keepConnection()
{
    SmtpClient* client = m_client;
    m_client = nullptr;
    client->disconnect(this);
    SmtpConnectionCache::instance().keep(connectionKey(), {client, m_carried + 1, m_opened});
}

bool SmtpDelivery::reopenAfterLoss()
{
    if (!m_reused || !m_client || m_client->mailAnswered() || m_client->messageDataSent())
        return false;
    QString why = singleLine(m_client->errorString());
    if (why.endsWith(QLatin1Char('.')))
        why.chop(1);
    m_client->disconnect(this);
    m_client->deleteLater();
    m_client = nullptr;
    m_context->statusMsg(tr("The open connection has ended (%1); opening a new one.").arg(why));
    openConnection();
    handOverWhenPossible();
    return true;
}

void SmtpDelivery::decide(Kind kind, const QString& reason, std::optional<int> code)
{
    // The first decision stands. After messageSent() has recorded Accepted, a connection lost
    // while closing calls decide() again with Failed or another kind, and that call changes
    // nothing.
    if (m_outcome)
        return;
    m_outcome = DeliveryOutcome{kind, singleLine(reason), code, {}};
    // The id is searched for in the untouched reply, not in the single-line text stored as the
    // reason.
    if (kind == Kind::Accepted)
        m_outcome->queueId = queueIdOf(reason);
}

// For requests rejected before a client exists. The outcome is recorded at once, but the callback
// waits for the event loop; Qt drops the queued call if the object is deleted first.
void SmtpDelivery::failBeforeConnecting(Kind kind, const QString& reason)
{
    m_context->statusMsg(reason);
    decide(kind, reason);
    // Never from inside send(): the caller is still in its own step.
    QMetaObject::invokeMethod(this, &SmtpDelivery::finish, Qt::QueuedConnection);
}

void SmtpDelivery::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_client) {
        // The client may be inside its own notification: it goes once control is back in the loop.
        m_client->deleteLater();
        m_client = nullptr;
    }
    DeliveryOutcome outcome = m_outcome.value_or(
        DeliveryOutcome{Kind::Failed, tr("The connection ended before the message was sent."), {}, {}});
    outcome.messageId = m_messageId;
    if (outcome.kind == Kind::Accepted && m_request.keepMessage)
        outcome.message = m_message;
    const Done done = std::move(m_done);
    deleteLater();
    if (done)
        done(outcome);
}

void SmtpDelivery::closeConnection()
{
    if (m_client)
        m_client->close();
}

// Empty once finish() has let go of the client, as well as when there is no reply, so callers must
// treat an empty code as normal.
std::optional<int> SmtpDelivery::lastReplyCode() const
{
    return m_client ? m_client->lastReplyCode() : std::nullopt;
}

QString SmtpDelivery::lastReplyText() const
{
    return m_client ? m_client->lastReplyText() : QString();
}

void SmtpDelivery::sendTheMessage()
{
    // The client's worker writes the message from now on; it is not touched here again.
    m_client->sendMessage(m_message, m_request.from, envelopeRecipients(), afterMessage());
}

SmtpClient::Then SmtpDelivery::afterMessage() const
{
    // A connection that is not to be kept ends with its message, whatever the server answers: the
    // QUIT goes with the message or follows its reply at once, without a turn of the event loop.
    return keepsConnection() ? SmtpClient::Then::Wait : SmtpClient::Then::Close;
}

void SmtpDelivery::connectionEstablished()
{
    m_context->statusMsg(fillPlaceholders(
        localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Connected to the %@ server.")), {m_request.server}));
    // Covers the connection that is SSL from its beginning. One that must be upgraded does nothing
    // here and is dealt with in serviceInitialized().
    if (m_request.useSSL && m_client->isSSL()) {
        m_context->statusMsg(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Starting SSL.")));
        m_client->startSSL();
    }
}

void SmtpDelivery::serviceInitialized()
{
    if (m_request.useSSL && !m_client->isSSL()) {
        m_context->statusMsg(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "SSL handshaking...")));
        m_upgrading = true;
        if (!m_signedInWhenReady)
            m_client->startTLS();
        return;
    }
    m_upgrading = false;
    if (m_request.loginMechanism == LoginMechanism::None && !m_request.accessToken) {
        m_context->statusMsg(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Sending the message.")));
        if (!m_sentWhenReady)
            sendTheMessage();
        return;
    }
    m_context->statusMsg(fillPlaceholders(
        localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Available authentication mechanisms: %@")),
        {m_client->supportedMechanisms().join(QStringLiteral(", "))}));
    if (m_signedInWhenReady)
        return;
    const char* mechanism = chooseMechanism();
    if (!mechanism) {
        closeConnection();
        return;
    }
    m_oauth = qstrcmp(mechanism, "XOAUTH2") == 0 || qstrcmp(mechanism, "OAUTHBEARER") == 0;
    // The caller has read the password or the token before the connection opened: asking for it
    // never waits.
    QString secret;
    try {
        const auto& read = m_oauth ? m_request.accessToken : m_request.password;
        secret = read ? read() : QString();
    } catch (const SettingException& e) {
        const QString line = settingError(e.name(), e.reason());
        m_context->statusMsg(line);
        decide(Kind::Failed, line);
        closeConnection();
        return;
    }
    if (!m_client->isSSL())
        warnOfPlaintextCredentials(m_request.server);
    m_client->authenticate(m_request.username, secret, QString::fromLatin1(mechanism));
}

const char* SmtpDelivery::chooseMechanism()
{
    const LoginMechanism selection = m_request.loginMechanism;
    const QStringList offered = m_client->supportedMechanisms();
    const bool explicitOAuth = selection == LoginMechanism::XOAuth2 || selection == LoginMechanism::OAuthBearer;
    if (m_request.accessToken) {
        // A mechanism chosen by name is spoken whether offered or not, as the password ones are.
        if (selection == LoginMechanism::XOAuth2)
            return "XOAUTH2";
        if (selection == LoginMechanism::OAuthBearer || offered.contains(QLatin1String("OAUTHBEARER")))
            return "OAUTHBEARER";
        if (offered.contains(QLatin1String("XOAUTH2")))
            return "XOAUTH2";
        if (!usesPassword(selection) || !m_request.password || passwordOf().isEmpty()) {
            decide(Kind::Failed, tr("%1 offers neither OAUTHBEARER nor XOAUTH2, and the account %2 has no password "
                                    "to sign in with instead.")
                                     .arg(singleLine(m_request.server), singleLine(m_request.username)));
            m_context->statusMsg(m_outcome->reason);
            return nullptr;
        }
    } else if (explicitOAuth) {
        decide(Kind::Failed, tr("%1 signs in with an access token, and no token source is chosen for the account %2.")
                                 .arg(QLatin1String(selection == LoginMechanism::XOAuth2 ? "XOAUTH2" : "OAUTHBEARER"),
                                      singleLine(m_request.username)));
        m_context->statusMsg(m_outcome->reason);
        return nullptr;
    }
    switch (selection) {
    case LoginMechanism::Plain:
        return "PLAIN";
    case LoginMechanism::Login:
        return "LOGIN";
    case LoginMechanism::CramMd5:
        return "CRAM-MD5";
    case LoginMechanism::None:
    case LoginMechanism::XOAuth2:
    case LoginMechanism::OAuthBearer:
        break;
    }
    decide(Kind::Failed, tr("The authentication choice %1 is unknown.").arg(int(selection)));
    return nullptr;
}

QString SmtpDelivery::passwordOf() const
{
    try {
        return m_request.password();
    } catch (const SettingException&) {
        return {};
    }
}

void SmtpDelivery::authenticationCompleted()
{
    m_context->statusMsg(
        localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Authentication completed. Sending the message.")));
    if (!m_signedInWhenReady)
        sendTheMessage();
}

void SmtpDelivery::authenticationFailed()
{
    m_context->statusMsg(
        localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Authentication failed. Closing the connection.")));
    const std::optional<int> code = lastReplyCode();
    const QString reply = lastReplyText();
    if (isTransient(code)) {
        decide(Kind::Deferred, reply, code);
    } else if (m_oauth) {
        // One line that names the account and what the server's status said, then its reply.
        decide(Kind::Failed,
               tr("The server refused the access token for %1: %2. (%3)")
                   .arg(singleLine(m_request.username), singleLine(m_client->errorString()), reply),
               code);
        m_outcome->tokenRefused = true;
        m_context->statusMsg(m_outcome->reason);
    } else {
        decide(Kind::Failed, tr("Authentication failed: %1").arg(reply), code);
    }
    closeConnection();
}

void SmtpDelivery::messageSent()
{
    if (keepsConnection()) {
        m_context->statusMsg(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Message sent.")));
        decide(Kind::Accepted, lastReplyText(), lastReplyCode());
        keepConnection();
        finish();
        return;
    }
    m_context->statusMsg(
        localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Message sent. Closing the connection.")));
    decide(Kind::Accepted, lastReplyText(), lastReplyCode());
    closeConnection();
}

void SmtpDelivery::messageNotSent()
{
    m_context->beep();
    const std::optional<int> code = lastReplyCode();
    QString reply = lastReplyText();
    if (!code && !m_client->errorString().isEmpty())
        reply = singleLine(m_client->errorString());
    if (!reply.isEmpty())
        m_context->statusMsg(tr("Message not sent: %1").arg(reply));
    decide(isTransient(code) ? Kind::Deferred : Kind::Refused, reply, code);
    // A refusal of this message is no reason to drop the connection the next one would open again.
    if (!isTransient(code) && keepsConnection()) {
        keepConnection();
        finish();
        return;
    }
    // Nothing more will go over this connection: end it rather than leave the server waiting.
    closeConnection();
}

// The order of the tests matters. A 454 to STARTTLS would be transient, but the upgrade test comes
// first and makes it Failed. Likewise, sent data wins over a transient code, because a retry could
// deliver the message twice. This has no effect if a decision was recorded earlier.
void SmtpDelivery::decideOnLoss(const QString& reason)
{
    const std::optional<int> code = lastReplyCode();
    // A TLS upgrade that did not happen is no temporary matter, whatever the server answered.
    if (m_upgrading)
        decide(Kind::Failed, reason, code);
    // Once the message data has gone, the server may hold the message whatever happens next.
    else if (m_client && m_client->messageDataSent())
        decide(Kind::Uncertain, reason);
    else if (isTransient(code))
        decide(Kind::Deferred, lastReplyText(), code);
    else
        decide(Kind::Failed, reason, code);
}

void SmtpDelivery::connectionLost()
{
    if (reopenAfterLoss())
        return;
    // Say why, so that a refused or failed TLS upgrade is not taken for a normal end.
    const QString why = m_client ? singleLine(m_client->errorString()) : QString();
    if (!why.isEmpty())
        m_context->statusMsg(why);
    m_context->statusMsg(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Connection closed. Done.")));
    decideOnLoss(why.isEmpty() ? tr("The server closed the connection.") : why);
    finish();
}

void SmtpDelivery::connectionTimedOut()
{
    m_context->statusMsg(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Connection lost.")));
    const QString why = m_client ? singleLine(m_client->errorString()) : QString();
    decideOnLoss(why.isEmpty() ? tr("The server did not answer in time.") : why);
    finish();
}

// Decides nothing itself: the slot that asked for the close has normally recorded the outcome, and
// finish() fills in Failed if none did.
void SmtpDelivery::connectionTerminated()
{
    m_context->statusMsg(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Connection closed. Done.")));
    finish();
}
