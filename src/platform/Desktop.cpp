#include "Desktop.h"

#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <memory>

namespace Desktop {

bool openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

bool openFile(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void openFileChecked(const QString& path, QObject* context, std::function<void(bool opened)> done)
{
    // Some openers run the viewer in the foreground and exit only when it closes: one still running
    // after a while has shown the file.
    constexpr int kShownAfterMs = 5000;
    auto* process = new QProcess(context);
    auto answer = std::make_shared<std::function<void(bool)>>(std::move(done));
    const auto finish = [process, answer](bool opened) {
        if (!*answer)
            return;
        const auto once = std::exchange(*answer, nullptr);
        once(opened);
        if (process->state() == QProcess::NotRunning)
            process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, process,
                     [process, finish](int exitCode, QProcess::ExitStatus status) {
                         finish(status == QProcess::NormalExit && exitCode == 0);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            finish(false);
            process->deleteLater();
        }
    });
    QTimer::singleShot(kShownAfterMs, process, [finish] { finish(true); });
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(QStringLiteral("xdg-open"), {path});
}

} // namespace Desktop
