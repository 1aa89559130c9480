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

    VemkoApplication vemko(std::make_shared<Preferences>(), SMTP::factory());
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &vemko, &VemkoApplication::applicationWillTerminate);
    TerminationSignals termination({SIGTERM, SIGINT});
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, &QCoreApplication::quit);

    vemko.applicationWillFinishLaunching();
    return QApplication::exec();
}
