#include "ApplicationService.h"
#include "CommandLine.h"
#include "LocalizedStrings.h"
#include "MethodDelivery.h"
#include "Preferences.h"
#include "PrivateFiles.h"
#include "SmtpDelivery.h"
#include "StartupTimeline.h"
#include "TerminationSignals.h"
#include "VemkoApplication.h"
#include "VemkoController.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QSettings>
#include <csignal>

int main(int argc, char* argv[])
{
    // vemko send, resume, history, check: no window, and no display needed.
    {
        QStringList arguments;
        for (int n = 0; n < argc; ++n)
            arguments << QString::fromLocal8Bit(argv[n]);
        if (CommandLine::handles(arguments))
            return CommandLine::run(argc, argv);
    }
    StartupTimeline::mark("main");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Corvane Software"));
    QApplication::setApplicationName(QStringLiteral("Vemko"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vemko"));
    QApplication::setDesktopFileName(ApplicationService::applicationId);

    // First of all, so that a signal during start-up, too, ends in a normal quit once the loop runs.
    TerminationSignals termination({SIGTERM, SIGINT});
    QMetaObject::Connection untilTheWindows =
        QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, &QCoreApplication::quit);

    // vemko mailto:… — the desktop's handler for mailto links. One instance runs per session: a
    // second launch hands its URL to the first and ends.
    const QStringList urls = QApplication::arguments().mid(1);
    if (ApplicationService::forwardToRunningInstance(urls))
        return 0;

    // Before anything is written: an earlier version left its files readable to all.
    PrivateFiles::tightenAtStart(QSettings().fileName());
    installLocalizedStrings(QLocale());
    VemkoApplication::installIconTheme();
    QApplication::setWindowIcon(QIcon::fromTheme(ApplicationService::applicationId,
                                                 QIcon(QStringLiteral(":/packaging/com.corvanesoftware.Vemko.svg"))));
    VemkoApplication vemko(std::make_shared<Preferences>(), mailDeliveries());
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &vemko, &VemkoApplication::applicationWillTerminate);
    // From now on a termination signal lets the message under way finish and be recorded first.
    QObject::disconnect(untilTheWindows);
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &vemko.controller(),
                     [&vemko] { vemko.controller().requestQuit(false); });
    ApplicationService service(vemko.controller());
    service.registerOnSessionBus(); // without a session bus the command line alone serves

    vemko.applicationWillFinishLaunching();
    for (const QString& url : urls)
        vemko.controller().openMailtoUrl(url);
    const int status = QApplication::exec();
    SmtpDelivery::releaseAll();
    return status;
}
