/*
 * Hands one message to a local mail program through its standard input and turns the program's
 * exit status into a delivery outcome. Both ways of sending check the envelope, then meet in
 * handOver, which starts the process, writes the message and closes the channel. From there the
 * event loop takes over: the process ends, fails to start or overruns the deadline, and each path
 * leads to report. The first report wins, and the object then deletes itself, so it serves a
 * single message and has to live on the heap.
 */
#include "SendmailDelivery.h"

#include "Envelope.h"
#include "MessageComposer.h"
#include "SingleLine.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <sysexits.h>

namespace {

// Shared by all deliveries and read when a program has started, so a change leaves timers already
// running as they are.
std::chrono::milliseconds deadline = std::chrono::minutes(2);

} // namespace

SendmailDelivery::SendmailDelivery()
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        // Stopped after the whole message was written, it may already be in the queue.
        const bool written = m_process.bytesToWrite() == 0;
        // The kill makes the process signal finished later; by then the report below has been
        // made, and the second one is dropped.
        m_process.kill();
        report({written ? DeliveryOutcome::Kind::Uncertain : DeliveryOutcome::Kind::Failed,
                tr("The mail program %1 did not finish in time.").arg(m_request.sendmailPath),
                std::nullopt,
                {}});
    });
    connect(&m_process, &QProcess::finished, this, &SendmailDelivery::finished);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Other errors are passed over here: a crash, for one, also arrives in finished, which
        // reports it.
        if (error == QProcess::FailedToStart)
            report({DeliveryOutcome::Kind::Failed,
                    tr("The mail program %1 could not be started: %2")
                        .arg(m_request.sendmailPath, singleLine(m_process.errorString())),
                    std::nullopt,
                    {}});
    });
}

void SendmailDelivery::setDeadline(std::chrono::milliseconds limit)
{
    deadline = limit;
}

// Sorts by the sysexits codes: 75 (EX_TEMPFAIL) gives Deferred, 67 (EX_NOUSER) gives Refused, and
// a status without a case, such as 1, gives Failed.
DeliveryOutcome::Kind SendmailDelivery::outcomeOfExit(int status)
{
    switch (status) {
    case EX_OK:
        return DeliveryOutcome::Kind::Accepted;
    case EX_TEMPFAIL:
        return DeliveryOutcome::Kind::Deferred;
    case EX_NOUSER:
    case EX_NOHOST:
    case EX_DATAERR:
        return DeliveryOutcome::Kind::Refused;
    default:
        return DeliveryOutcome::Kind::Failed;
    }
}

void SendmailDelivery::send(const DeliveryRequest& request, DeliveryContext& context, Done done)
{
    m_request = request;
    m_context = &context;
    m_done = std::move(done);
    // Checked before beforeHandOver runs, so a refused envelope never triggers that hook.
    if (const std::optional<DeliveryOutcome> refused = checkEnvelope(m_request)) {
        report(*refused);
        return;
    }
    m_context->statusMsg(tr("Handing the message to %1 to the local mail system.").arg(m_request.to));
    if (m_request.beforeHandOver)
        m_request.beforeHandOver();
    handOver(nullptr);
}

void SendmailDelivery::sendNotification(const DeliveryRequest& request, const QString& text, DeliveryContext& context,
                                        Done done)
{
    m_request = request;
    // Set before the envelope check, so that the check sees the recipient really used.
    m_request.to = request.from;
    m_context = &context;
    m_done = std::move(done);
    if (const std::optional<DeliveryOutcome> refused = checkEnvelope(m_request)) {
        report(*refused);
        return;
    }
    const QByteArray message = plainTextMessage(m_request.subject, m_request.from, text, m_request.fromName);
    handOver(&message);
}

// With null bytes the message comes from the request; otherwise the bytes go out as they are.
void SendmailDelivery::handOver(const QByteArray* bytes)
{
    const QString program = m_request.sendmailPath.isEmpty() ? QLatin1String(DefaultProgram) : m_request.sendmailPath;
    // Stored back so that later reports name the program really run, the default included.
    m_request.sendmailPath = program;
    if (!QFileInfo(program).isExecutable()) {
        report({DeliveryOutcome::Kind::Failed,
                tr("The mail program %1 was not found, or cannot be run.").arg(program),
                std::nullopt,
                {}});
        return;
    }
    // "--" ends the options: no address, however written, is read as one.
    m_process.setProgram(program);
    // With -i a line holding a single dot does not end the message; -f sets the envelope sender.
    m_process.setArguments(
        {QStringLiteral("-i"), QStringLiteral("-f"), m_request.from, QStringLiteral("--"), m_request.to});
    m_process.start();
    if (!m_process.waitForStarted())
        return; // errorOccurred has reported it
    m_deadline.start(deadline);
    if (bytes) {
        m_process.write(*bytes);
    } else {
        // A message composed ahead is taken out of the request and used; without one it is
        // composed now.
        const std::shared_ptr<MimeMessage> message =
            m_request.composed ? std::exchange(m_request.composed, {}) : composeOutgoing(m_request);
        m_messageId = message->messageId();
        m_message = message;
        message->writeTo([this](const char* data, qsizetype size) { m_process.write(data, size); });
    }
    // End of input tells the program the message is complete; QProcess closes the channel only
    // after its buffered data is written.
    m_process.closeWriteChannel();
}

// Gives the first line that is not blank, cut to 300 characters, or an empty string. Reading
// drains the error output, so a second call would not see the same text.
QString SendmailDelivery::errorLine()
{
    const QStringList lines = QString::fromLocal8Bit(m_process.readAllStandardError()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString said = singleLine(line).trimmed();
        if (!said.isEmpty())
            return said.left(300);
    }
    return {};
}

void SendmailDelivery::finished(int exitCode, QProcess::ExitStatus status)
{
    m_deadline.stop();
    const QString said = errorLine();
    // After a crash the exit code means nothing, and the message may already be queued, hence
    // Uncertain.
    if (status != QProcess::NormalExit) {
        report({DeliveryOutcome::Kind::Uncertain,
                tr("The mail program %1 ended abnormally after taking the message.").arg(m_request.sendmailPath),
                std::nullopt,
                {}});
        return;
    }
    const DeliveryOutcome::Kind kind = outcomeOfExit(exitCode);
    QString reason;
    if (kind == DeliveryOutcome::Kind::Accepted)
        reason = tr("handed to the local mail system");
    else if (said.isEmpty())
        reason = tr("The mail program %1 ended with status %2.").arg(m_request.sendmailPath).arg(exitCode);
    else
        reason = said;
    if (kind == DeliveryOutcome::Kind::Accepted)
        m_context->statusMsg(tr("Handed to the local mail system."));
    // As over SMTP: a refusal or a failure is heard and said with the program's own words; a
    // deferral is the run's to announce with its next try.
    if (kind == DeliveryOutcome::Kind::Refused || kind == DeliveryOutcome::Kind::Failed) {
        m_context->beep();
        m_context->statusMsg(tr("Message not sent: %1").arg(reason));
    }
    report({kind, reason, exitCode, {}});
}

void SendmailDelivery::report(DeliveryOutcome outcome)
{
    if (m_reported)
        return;
    m_reported = true;
    outcome.messageId = m_messageId;
    if (outcome.kind == DeliveryOutcome::Kind::Accepted && m_request.keepMessage)
        outcome.message = m_message;
    // Never from inside send: the caller may not be ready to hear the end yet.
    QMetaObject::invokeMethod(
        this,
        [this, outcome] {
            // Copied so that the callback does not depend on this object, whose deletion is
            // scheduled next.
            const Done done = m_done;
            deleteLater();
            if (done)
                done(outcome);
        },
        Qt::QueuedConnection);
}
