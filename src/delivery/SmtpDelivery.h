#pragma once

#include "Delivery.h"
#include "OutgoingMessage.h"

#include <QObject>
#include <QPointer>
#include <QSet>

class SmtpClient;

/// One message to one recipient over one SMTP connection: composes the message from the request,
/// drives its client through the exchange, reports every stage on the status line, and reports the
/// exchange's outcome once its connection has ended. Nobody holds a delivery object: it frees
/// itself after reporting.
class SmtpDelivery : public QObject, public Delivery
{
    Q_OBJECT

public:
    SmtpDelivery();
    ~SmtpDelivery() override;

    static DeliveryFactory factory();
    /// Ends every exchange still under way, at quit, while the application still exists.
    static void releaseAll();

    void send(const DeliveryRequest& request, DeliveryContext& context, Done done) override;
    void sendNotification(const DeliveryRequest& request, const QString& text, DeliveryContext& context,
                          Done done) override;

private:
    static QSet<SmtpDelivery*>& live();
    void start();
    void startClient();
    /// Records the outcome; the first one recorded is the one reported.
    void decide(DeliveryOutcome::Kind kind, const QString& reason, std::optional<int> code = std::nullopt);
    void failBeforeConnecting(DeliveryOutcome::Kind kind, const QString& reason);
    /// True, with the outcome decided, when the sender address holds a line break.
    bool refuseSenderLineBreak();
    /// False, with the outcome decided, when the sender or the recipient is no valid address.
    bool refuseInvalidAddresses();
    void finish();
    /// The outcome of a connection that ended without a decision: lost, or timed out.
    void decideOnLoss(const QString& reason);

    void connectionEstablished();
    void serviceInitialized();
    void authenticationCompleted();
    void authenticationFailed();
    void messageSent();
    void messageNotSent();
    void connectionLost();
    void connectionTimedOut();
    void connectionTerminated();

    void sendTheMessage();
    void closeConnection();
    std::optional<int> lastReplyCode() const;
    QString lastReplyText() const;

    QPointer<SmtpClient> m_client;
    DeliveryRequest m_request;
    DeliveryContext* m_context = nullptr;
    Done m_done;
    std::optional<DeliveryOutcome> m_outcome;
    bool m_notification = false; ///< a test message, to the sender itself
    bool m_finished = false;
    bool m_upgrading = false; ///< STARTTLS asked for, the service not yet ready again
    std::shared_ptr<OutgoingMessage> m_message;
};
