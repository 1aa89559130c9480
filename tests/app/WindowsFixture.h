#pragma once

#include "LocalizedStrings.h"
#include "Preferences.h"
#include "VemkoApplication.h"
#include "VemkoController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <memory>

/// The application's windows as a user first meets them: empty preferences in `prefsFile`, the
/// language of the environment when VEMKO_TEST_TRANSLATE is set, the icon theme, a log file to
/// show, and a desktop that opens no file. False when the log file cannot be made.
inline bool startWindows(const QString& prefsFile, std::shared_ptr<Preferences>& prefs,
                         std::unique_ptr<VemkoController>& controller)
{
    // As the application does: English has catalogued plural forms too.
    installLocalizedStrings(qEnvironmentVariableIntValue("VEMKO_TEST_TRANSLATE") ? QLocale() : QLocale::c());
    QApplication::setApplicationDisplayName(QStringLiteral("Vemko"));
    VemkoApplication::installIconTheme();
    prefs = std::make_shared<Preferences>(prefsFile, nullptr);
    controller = std::make_unique<VemkoController>(prefs, DeliveryFactory());
    controller->setUpFields();
    controller->setLogOpener([](const QString&) { return false; });
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/Corvane Software/Vemko");
    QFile log(folder + QStringLiteral("/Vemko.log"));
    return QDir().mkpath(folder) && log.open(QIODevice::Append) && log.write("Ready.\r") > 0;
}
