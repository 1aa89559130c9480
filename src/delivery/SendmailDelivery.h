#pragma once

#include "Delivery.h"

#include <QObject>
#include <QProcess>
#include <QTimer>

/// One message handed to the system's mail program (Postfix's, Exim's or msmtp's sendmail), which
/// queues it and does the retries and the pacing a mail server does. The envelope is given on the
/// command line, never read from the message (-t): `sendmail -i -f SENDER -- RECIPIENT`. The
/// program's exit status is the outcome, by the sysexits convention it follows, and its error
/// output is the reply.
class SendmailDelivery : public QObject, public Delivery
{
    Q_OBJECT

public:
    static constexpr const char* DefaultProgram = "/usr/sbin/sendmail";

    SendmailDelivery();

    void send(const DeliveryRequest& request, DeliveryContext& context, Done done) override;
    void sendNotification(const DeliveryRequest& request, const QString& text, DeliveryContext& context,
                          Done done) override;

    /// How long the program may take before it is stopped, for tests.
    static void setDeadline(std::chrono::milliseconds deadline);

    /// The outcome an exit status stands for (0 accepted, EX_TEMPFAIL deferred, EX_NOUSER,
    /// EX_NOHOST and EX_DATAERR refused, anything else failed).
    static DeliveryOutcome::Kind outcomeOfExit(int status);

private:
    void handOver(const QByteArray* bytes);
    void finished(int exitCode, QProcess::ExitStatus status);
    void report(DeliveryOutcome outcome);
    QString errorLine();

    DeliveryRequest m_request;
    DeliveryContext* m_context = nullptr;
    Done m_done;
    QProcess m_process;
    QTimer m_deadline;
    bool m_reported = false;
    QString m_messageId;
    std::shared_ptr<const OutgoingMessage> m_message;
};
