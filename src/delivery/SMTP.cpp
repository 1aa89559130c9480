#include "SMTP.h"

#include "DateDescription.h"
#include "LocalizedStrings.h"
#include "MessageComposer.h"
#include "SettingException.h"
#include "SmtpClient.h"

#include <QStringDecoder>

namespace {

void refuseLineBreak(const QString& address, const char* name, const char* reasonKey)
{
    if (holdsLineBreak(address))
        throw SettingException(QString::fromLatin1(name), localizedString(reasonKey));
}

} // namespace

QSet<SMTP*>& SMTP::live()
{
    static QSet<SMTP*> deliveries;
    return deliveries;
}

SMTP::SMTP()
{
    live().insert(this);
}

SMTP::~SMTP()
{
    live().remove(this);
}

void SMTP::releaseAll()
{
    // Their clients stop their worker threads as they go.
    const QSet<SMTP*> deliveries = live();
    qDeleteAll(deliveries);
}

DeliveryFactory SMTP::factory()
{
    return [] { return new SMTP; };
}

void SMTP::setState(State state)
{
    m_state = state;
}

template<class Step>
void SMTP::guarded(Step step)
{
    try {
        step();
    } catch (const SettingException& e) {
        deliveryErrorHandler(e.name(), e.reason());
    } catch (const std::invalid_argument& e) {
        deliveryErrorHandler(QStringLiteral("InvalidArgument"), QString::fromUtf8(e.what()));
    }
}

void SMTP::deliveryErrorHandler(const QString& name, const QString& reason)
{
    _controller->statusMsg(fillPlaceholders(localizedString("Error (%@): %@"), {name, reason}));
    const bool connected = _smtp;
    setState(State::Halted);
    if (m_notification) {
        // A test message is no part of a run: the run's indicator and button stay as they are.
        if (!connected)
            deleteLater();
        return;
    }
    ProgressIndicator& spinner = _controller->getSpinner();
    if (_controller->getPeople()) {
        spinner.setStyle(ProgressIndicator::Style::Spinning);
        spinner.setIndeterminate(true);
        spinner.startAnimation();
        spinner.stopAnimation();
    } else {
        spinner.stopAnimation();
    }
    _controller->getSendButton().setTitle(localizedString("Send"));
    // Without a connection nothing will ever call again.
    if (!connected)
        deleteLater();
}

void SMTP::sendMail(DeliveryController& controller)
{
    _controller = &controller;
    guarded([this] {
        _controller->statusMsg(localizedString("[Mailing started at ") + standardDateDescription() +
                               localizedString("]"));
        succeeded = false;
        if (!_controller->getPeople())
            _controller->getSpinner().startAnimation();

        MimeMessage message;
        message.setSubject(_controller->getSubject());
        const QString fromName = _controller->getFromName();
        const QString from = _controller->getFrom();
        refuseLineBreak(from, "BadSenderEmailAddress",
                        "The sender 'Email Address:' preference value holds a line break.");
        message.setFrom(fromName, from);
        const QString toName = _controller->getToName();
        const QString to = _controller->getTo();
        refuseLineBreak(to, "BadRecipientsEmail", "The 'Recipient Address:' value holds a line break.");
        _controller->statusMsg(QStringLiteral("[") + standardDateDescription() + QStringLiteral("]") +
                               localizedString(" Mail to: ") + toName + QStringLiteral(" <") + to +
                               QStringLiteral(">"));
        message.addTo(toName, to);

        const int contentType = _controller->getSelectedContentType();
        const int characterSet = _controller->getSelectedCharacterSet();
        if (contentType == 1)
            message.addBodyPart(_controller->getMessage(), "text/plain", characterSet);
        else if (contentType == 0)
            message.addBodyPart(_controller->getHTMLMessage(), "text/html", characterSet);
        if (const std::optional<QString> page = _controller->getWebPageOrFileContents())
            message.addBodyPart(*page, "text/html", characterSet);
        const QStringList& attachments = _controller->getAttachments();
        for (qsizetype i = 0; i < attachments.size(); ++i)
            message.addAttachment(attachments.at(i)); // an unreadable path is skipped silently

        m_message = message.toBytes();
        m_envelopeFrom = from;
        m_envelopeTo = to;
        const QString server = _controller->getServer();
        const int port = _controller->getPort();
        startClient(server, port);
        _controller->statusMsg(fillPlaceholders(localizedString("Connecting to the %@ server."), {server}));
        _controller->exchangeStarted();
        setState(State::Connecting);
        _smtp->connectInBackgroundAndNotify();
    });
}

void SMTP::sendEmailNotification(DeliveryController& controller, const QString& text, const QString& subject)
{
    _controller = &controller;
    m_notification = true;
    try {
        const QString from = controller.getFrom();
        refuseLineBreak(from, "BadSenderEmailAddress",
                        "The sender 'Email Address:' preference value holds a line break.");
        controller.statusMsg(QStringLiteral("Composing message to %1.").arg(from));
        m_message = plainTextMessage(subject, from, text);
        m_envelopeFrom = from;
        m_envelopeTo = from;
        const int port = controller.getPort();
        const QString server = controller.getServer();
        startClient(server, port);
        controller.statusMsg(QStringLiteral("Connecting to the %1 server...").arg(server));
    } catch (...) {
        // Nothing was connected, so nothing would ever free this object.
        deleteLater();
        throw;
    }
    setState(State::Connecting);
    _smtp->connectInBackgroundAndNotify();
}

void SMTP::startClient(const QString& server, int port)
{
    _smtp = new SmtpClient(server, port, this);
    if (const std::optional<QString> trusted = _controller->trustedCertificatesFile())
        _smtp->setTrustedCertificatesFile(*trusted);
    connect(_smtp, &SmtpClient::connectionEstablished, this, &SMTP::connectionEstablished);
    connect(_smtp, &SmtpClient::serviceInitialized, this, &SMTP::serviceInitialized);
    connect(_smtp, &SmtpClient::authenticationCompleted, this, &SMTP::authenticationCompleted);
    connect(_smtp, &SmtpClient::authenticationFailed, this, &SMTP::authenticationFailed);
    connect(_smtp, &SmtpClient::messageSent, this, &SMTP::messageSent);
    connect(_smtp, &SmtpClient::messageNotSent, this, &SMTP::messageNotSent);
    connect(_smtp, &SmtpClient::connectionLost, this, &SMTP::connectionLost);
    connect(_smtp, &SmtpClient::connectionTimedOut, this, &SMTP::connectionTimedOut);
    connect(_smtp, &SmtpClient::connectionTerminated, this, &SMTP::connectionTerminated);
}

void SMTP::sendTheMessage()
{
    setState(State::Sending);
    _smtp->sendMessage(m_message, m_envelopeFrom, m_envelopeTo);
}

void SMTP::connectionEstablished()
{
    guarded([this] {
        setState(State::Connected);
        _controller->statusMsg(
            fillPlaceholders(localizedString("Connected to the %@ server."), {_controller->getServer()}));
        if (_controller->useSSL() && _smtp->isSSL()) {
            _controller->statusMsg(localizedString("Starting SSL."));
            _smtp->startSSL();
        }
    });
}

void SMTP::serviceInitialized()
{
    guarded([this] {
        if (_controller->useSSL() && !_smtp->isSSL()) {
            _controller->statusMsg(localizedString("SSL handshaking..."));
            setState(State::Upgrading);
            _smtp->startTLS();
            return;
        }
        const int selection = _controller->getSelectedLoginMechanism();
        if (selection == 0) {
            _controller->statusMsg(localizedString("Sending the message."));
            sendTheMessage();
            return;
        }
        _controller->statusMsg(fillPlaceholders(localizedString("Available authentication mechanisms: %@"),
                                                {_smtp->supportedMechanisms().join(QStringLiteral(", "))}));
        static const char* const mechanisms[] = {nullptr, "PLAIN", "LOGIN", "CRAM-MD5"};
        if (selection < 1 || selection > 3) {
            // No such choice in the settings: close rather than leave the server waiting.
            setState(State::Closing);
            _smtp->close();
            return;
        }
        // Reading the password may wait for the desktop's keyring, and events go on meanwhile:
        // the connection may have ended and this object been released by then.
        const QPointer<SMTP> self(this);
        const QString user = _controller->getUsername();
        const QString password = _controller->getPassword();
        if (!self || !_smtp)
            return;
        setState(State::Authenticating);
        _smtp->authenticate(user, password, QString::fromLatin1(mechanisms[selection]));
    });
}

void SMTP::authenticationCompleted()
{
    guarded([this] {
        _controller->statusMsg(localizedString("Authentication completed. Sending the message."));
        sendTheMessage();
    });
}

void SMTP::authenticationFailed()
{
    guarded([this] {
        _controller->statusMsg(localizedString("Authentication failed. Closing the connection."));
        setState(State::Closing);
        _smtp->close();
    });
}

void SMTP::messageSent()
{
    guarded([this] {
        if (!m_notification) {
            // The field must still name a recipient, but what is recorded is the address this
            // message went to, whatever the field holds by now.
            _controller->getTo();
            _controller->addRecipient(m_envelopeTo);
        }
        _controller->statusMsg(localizedString("Message sent. Closing the connection."));
        succeeded = true;
        setState(State::Closing);
        _smtp->close();
    });
}

void SMTP::messageNotSent()
{
    _controller->beep();
    succeeded = false;
    setState(State::Refused);
    if (const std::optional<QByteArray> reply = _smtp->lastResponse()) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(*reply);
        if (!utf8.hasError())
            _controller->statusMsg(QStringLiteral("Message not sent: %1").arg(text));
    }
    if (!m_notification)
        _controller->abort();
    // Nothing more will go over this connection: end it rather than leave the server waiting.
    _smtp->close();
}

void SMTP::connectionLost()
{
    // Say why, so that a refused or failed TLS upgrade is not taken for a normal end.
    if (_smtp && !_smtp->errorString().isEmpty())
        _controller->statusMsg(_smtp->errorString());
    connectionTerminated();
}

void SMTP::connectionTimedOut()
{
    _controller->statusMsg(localizedString("Connection lost."));
    releaseClient();
    setState(State::Ended);
    deleteLater();
}

void SMTP::connectionTerminated()
{
    _controller->statusMsg(localizedString("Connection closed. Done."));
    releaseClient();
    setState(State::Ended);
    deleteLater();
    if (m_notification)
        return;
    if (_controller->sendMember())
        return;
    if (!_controller->getPeople())
        _controller->getSpinner().stopAnimation();
    if (succeeded) {
        const int action = _controller->completionAction();
        if (action == 1)
            _controller->terminate();
        else if (action == 2)
            _controller->reset();
    }
}

void SMTP::releaseClient()
{
    // The client may be inside its own notification: it goes once control is back in the loop.
    if (_smtp) {
        _smtp->deleteLater();
        _smtp = nullptr;
        if (!m_notification)
            _controller->exchangeEnded();
    }
}
