#include "VemkoApplication.h"

#include "InternetConfig.h"
#include "LocalizedStrings.h"
#include "LogFile.h"
#include "MainWindow.h"

VemkoApplication::VemkoApplication(QObject* parent)
    : QObject(parent)
    , m_mainWindow(std::make_unique<MainWindow>())
{
    m_mainWindow->statusMsg(localizedString("Ready."));
}

VemkoApplication::~VemkoApplication() = default;

void VemkoApplication::applicationWillFinishLaunching()
{
    m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
    startLogging();
    loadExtensionMappings();
}

void VemkoApplication::applicationWillTerminate()
{
    stopLogging();
}
