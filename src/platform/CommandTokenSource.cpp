/*
 * Runs the user's token command as a child process and turns its exit, output or silence into one
 * answer. A fetch splits the command, starts the program and a timer, and returns; the process and
 * timer signals then compete, and the first to reach the shared finish step calls the callback.
 * The answer therefore depends on a running event loop. The destructor drops a run still under
 * way, whose callback is then not called.
 */
#include "CommandTokenSource.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include <memory>

namespace {

// Skips blank lines and trims the rest, so "\n  abc \nxyz" gives "abc"; empty when there is only
// white space.
QString firstLine(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return {};
}

} // namespace

CommandTokenSource::CommandTokenSource(QString command)
    : m_command(std::move(command))
{
}

CommandTokenSource::~CommandTokenSource()
{
    // The process may be inside one of its own signals (the answer ended the run): it goes once
    // control is back in the event loop, and its destructor reaps it.
    if (m_running) {
        m_running->disconnect();
        if (m_running->state() != QProcess::NotRunning)
            m_running->kill();
        m_running->deleteLater();
    }
}

AccessTokenSource::Availability CommandTokenSource::availability() const
{
    // Checks only that the command has a first word; a program that does not exist shows up in
    // fetch, as a failed start.
    if (QProcess::splitCommand(m_command).isEmpty())
        return {false, QCoreApplication::translate(
                           "CommandTokenSource", "Name the program that prints an access token in 'Token Command:'.")};
    return {};
}

void CommandTokenSource::fetch(std::chrono::milliseconds deadline, std::function<void(const Answer&)> done)
{
    QStringList words = QProcess::splitCommand(m_command);
    if (words.isEmpty()) {
        // Never from inside fetch: the caller is still in its own step.
        QTimer::singleShot(0, [done, why = availability().explanation] { done({{}, why, {}}); });
        return;
    }
    const QString program = words.takeFirst();
    auto* process = new QProcess;
    m_running = process;
    // Shared, because each connection below holds its own copy of finish and all copies must see
    // the same flag.
    auto finished = std::make_shared<bool>(false);
    const auto finish = [process, finished, done, program](const Answer& answer) {
        if (std::exchange(*finished, true))
            return;
        // Cut off before done runs, so the end of a killed process is not reported again. The
        // deletion is deferred because this can run inside one of the process's own signals.
        process->disconnect();
        process->deleteLater();
        done(answer);
    };
    auto* timer = new QTimer(process);
    timer->setSingleShot(true);
    QObject::connect(
        timer, &QTimer::timeout, process, [process, finish, program, limit = std::min(deadline, m_deadline)] {
            process->kill();
            finish({{},
                    QCoreApplication::translate("CommandTokenSource",
                                                "The token command %1 gave no access token within %2 seconds.")
                        .arg(program)
                        .arg(std::chrono::duration_cast<std::chrono::seconds>(limit).count()),
                    {}});
        });
    QObject::connect(
        process, &QProcess::errorOccurred, process, [process, finish, program](QProcess::ProcessError error) {
            // Other errors are left alone: a crash, for one, is followed by finished, which
            // reports it.
            if (error == QProcess::FailedToStart)
                finish(
                    {{},
                     QCoreApplication::translate("CommandTokenSource", "The token command %1 could not be started: %2")
                         .arg(program, process->errorString()),
                     {}});
        });
    QObject::connect(
        process, &QProcess::finished, process, [process, finish, program](int exitCode, QProcess::ExitStatus status) {
            const QString token = firstLine(process->readAllStandardOutput());
            const QString complaint = firstLine(process->readAllStandardError());
            // Output of a program that exits with a failure is not taken as a token.
            if (status == QProcess::NormalExit && exitCode == 0 && !token.isEmpty()) {
                finish({token, {}, {}});
                return;
            }
            // The abnormal end is tested first, since the exit code means something only after a
            // normal exit.
            QString why =
                status != QProcess::NormalExit
                    ? QCoreApplication::translate("CommandTokenSource", "The token command %1 ended abnormally.")
                          .arg(program)
                : exitCode != 0
                    ? QCoreApplication::translate("CommandTokenSource", "The token command %1 failed (exit status %2).")
                          .arg(program)
                          .arg(exitCode)
                    : QCoreApplication::translate("CommandTokenSource", "The token command %1 printed no access token.")
                          .arg(program);
            if (!complaint.isEmpty())
                why += QLatin1Char(' ') + complaint;
            finish({{}, why, {}});
        });
    // Standard input is closed, so a helper that asks a question gets an end of file, not a wait.
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(program, words, QIODevice::ReadOnly);
    // The shorter limit wins: a fetch allowing 10 s against the default 30 s ends after 10 s.
    timer->start(std::min(deadline, m_deadline));
}
