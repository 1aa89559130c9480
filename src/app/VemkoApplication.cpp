#include "VemkoApplication.h"

#include "DraftStore.h"
#include "InternetConfig.h"
#include "LogFile.h"
#include "MainWindow.h"
#include "Preferences.h"
#include "StartupTimeline.h"
#include "VemkoController.h"

#include <QEvent>
#include <QIcon>
#include <QStandardPaths>

namespace {

/// Marks the main window's first paint, then removes itself.
class FirstPaint : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            StartupTimeline::mark("painted");
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

} // namespace

VemkoApplication::VemkoApplication(std::shared_ptr<Preferences> defaults, DeliveryFactory factory, QObject* parent)
    : QObject(parent)
    , m_controller(std::make_unique<VemkoController>(std::move(defaults), std::move(factory)))
{
    m_controller->setUpFields();
    m_controller->setDraftStore(std::make_unique<DraftStore>(DraftStore::defaultPath()));
}

VemkoApplication::~VemkoApplication() = default;

void VemkoApplication::installIconTheme()
{
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString icons = data + QStringLiteral("/icons");
        if (!paths.contains(icons))
            paths << icons;
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}

void VemkoApplication::applicationWillFinishLaunching()
{
    MainWindow* window = m_controller->mainWindow();
    if (qEnvironmentVariableIsSet("VEMKO_TIMELINE"))
        window->installEventFilter(new FirstPaint(window));
    window->show();
    window->raise();
    window->activateWindow();
    startLogging();
    loadExtensionMappings();
    m_controller->offerUnfinishedRun();
    m_controller->offerScheduledMailing();
}

void VemkoApplication::applicationWillTerminate()
{
    m_controller->saveDraft();
    stopLogging();
}
