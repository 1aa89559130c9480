#pragma once

#include "Delivery.h"
#include "OutgoingMessage.h"
#include "SmtpClient.h"
#include "SmtpConnectionCache.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <chrono>

/// One message to one recipient over one SMTP connection: composes the message from the request,
/// drives its client through the exchange, reports every stage on the status line, and reports the
/// exchange's outcome once its connection has ended. Nobody holds a delivery object: it frees
/// itself after reporting.
///
/// With keepConnectionOpen, an accepted or refused message leaves its connection open in the
/// SmtpConnectionCache and reports at once; the next delivery to the same server takes it and goes
/// straight to MAIL FROM, with no connection lines on the status line. If that connection turns
/// out to be gone before the server answered the new message's MAIL, the message goes over a
/// new connection: nothing of it had been handed over.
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
    /// Sends over the kept connection when there is one for the request's server, else opens one.
    void start();
    void openConnection();
    /// Makes the client this delivery's and follows its notifications.
    void attach(SmtpClient* client);
    SmtpConnectionCache::Key connectionKey() const;
    /// Whether the connection stays open for the run's next message after this one.
    bool keepsConnection() const;
    /// Hands the client to the cache for the next message.
    void keepConnection();
    /// True, with a new connection under way, when a kept connection ended before the message began.
    bool reopenAfterLoss();
    /// Records the outcome; the first one recorded is the one reported.
    void decide(DeliveryOutcome::Kind kind, const QString& reason, std::optional<int> code = std::nullopt);
    void failBeforeConnecting(DeliveryOutcome::Kind kind, const QString& reason);
    /// True, with the outcome decided, when the sender address holds a line break.
    bool refuseSenderLineBreak();
    /// False, with the outcome decided, when the sender or the recipient is no valid address.
    bool refuseInvalidAddresses();
    /// The CC, BCC and Reply-To addresses in their A-label form; false (the person refused) for one
    /// that is no valid address.
    bool refuseInvalidCopies();
    /// RCPT TO for the recipient, then each copy once.
    QStringList envelopeRecipients() const;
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

    /// The AUTH mechanism for the request and what the server offers; none, with the outcome
    /// decided, when there is none to use.
    const char* chooseMechanism();
    /// The password, or empty when there is none to be had.
    QString passwordOf() const;
    void sendTheMessage();
    /// Gives the client the message: at once over a kept connection, with the connection when
    /// nothing is to be decided before it goes, else later in serviceInitialized.
    void handOverWhenPossible();
    /// Whether the session ends with the message being handed over.
    SmtpClient::Then afterMessage() const;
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
    bool m_sentWhenReady = false;     ///< the client sends the message once the server is ready
    bool m_signedInWhenReady = false; ///< the client starts TLS, logs in and sends by itself
    bool m_upgrading = false;         ///< STARTTLS asked for, the service not yet ready again
    bool m_reused = false;            ///< the client came from the cache with a connection open
    bool m_oauth = false;             ///< signing in with an access token
    int m_carried = 0;                ///< messages the connection carried before this one
    std::chrono::steady_clock::time_point m_opened;
    std::shared_ptr<OutgoingMessage> m_message;
    QString m_messageId;
};
