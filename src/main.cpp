#include "LocalizedStrings.h"
#include "Preferences.h"
#include "SMTP.h"
#include "TerminationSignals.h"
#include "VemkoApplication.h"

#include <QApplication>
#include <QLocale>
#include <csignal>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Corvane Software"));
    QApplication::setApplicationName(QStringLiteral("Vemko"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vemko"));
    installLocalizedStrings(QLocale());
    VemkoApplication::installIconTheme();

    // First of all, so that a signal during start-up, too, ends in a normal quit once the loop runs.
    TerminationSignals termination({SIGTERM, SIGINT});
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, &QCoreApplication::quit);

    VemkoApplication vemko(std::make_shared<Preferences>(), SMTP::factory());
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &vemko, &VemkoApplication::applicationWillTerminate);

    vemko.applicationWillFinishLaunching();
    return QApplication::exec();
}
