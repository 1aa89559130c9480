#pragma once

#include "DeliveryController.h"

#include <QObject>
#include <QPointer>
#include <QSet>

class SmtpClient;

/// One message to one recipient over one SMTP connection: composes the message from the
/// controller's fields, drives its client through the exchange, reports every stage on the status
/// line and hands control back to the mailing loop when the connection ends. Nobody holds a
/// delivery object: it frees itself after the last notification of its exchange, or at once when
/// composing fails before any connection.
class SMTP : public QObject, public Delivery
{
    Q_OBJECT

public:
    /// The stages of one exchange; the notification handlers move between them.
    enum class State
    {
        Idle,
        Connecting,
        Connected,
        Upgrading,
        Authenticating,
        Sending,
        Closing,
        Refused,
        Halted,
        Ended
    };
    Q_ENUM(State)

    SMTP();
    ~SMTP() override;

    static DeliveryFactory factory();
    /// Ends every exchange still under way, at quit, while the application still exists.
    static void releaseAll();

    void sendMail(DeliveryController& controller) override;
    /// A plain-text message to the sender's own address, outside any run. A setting exception
    /// while preparing it passes on to the caller, and nothing is connected.
    void sendEmailNotification(DeliveryController& controller, const QString& message, const QString& subject) override;

    State state() const { return m_state; }

private:
    static QSet<SMTP*>& live();
    void startClient(const QString& server, int port);
    void deliveryErrorHandler(const QString& name, const QString& reason);
    template<class Step>
    void guarded(Step step);

    void connectionEstablished();
    void serviceInitialized();
    void authenticationCompleted();
    void authenticationFailed();
    void messageSent();
    void messageNotSent();
    void connectionLost();
    void connectionTimedOut();
    void connectionTerminated();

    void releaseClient();
    void sendTheMessage();
    void setState(State state);

    QPointer<SmtpClient> _smtp;
    DeliveryController* _controller = nullptr;
    bool succeeded = false;
    State m_state = State::Idle;
    bool m_notification = false; ///< a test message: no run-related steps
    QByteArray m_message;
    QString m_envelopeFrom;
    QString m_envelopeTo;
};
