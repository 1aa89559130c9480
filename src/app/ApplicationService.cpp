/*
 * Connects the controller to the session bus in both directions. Calls coming in reach the
 * adaptor, which passes them to the service, and the service turns each into calls on the
 * controller or its main window. Going out, a second process uses the static forwarding call,
 * which needs no controller, to hand its addresses to the process that owns the name. Action
 * results travel back as a bool, and the adaptor logs a warning when it is false.
 */
#include "ApplicationService.h"

#include "LogFile.h"
#include "MainWindow.h"
#include "VemkoController.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>

const QString ApplicationService::applicationId = QStringLiteral("com.corvanesoftware.Vemko");
const QString ApplicationService::objectPath = QStringLiteral("/com/corvanesoftware/Vemko");

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.Application");

/// The first parameter as text, whether it came wrapped in a variant or not.
QString firstText(const QVariantList& parameter)
{
    // D-Bus delivers an element of a variant array wrapped in QDBusVariant, and plain toString()
    // on that gives an empty text. An empty list gives an empty text as well.
    if (parameter.isEmpty())
        return {};
    const QVariant& first = parameter.first();
    if (first.canConvert<QDBusVariant>())
        return first.value<QDBusVariant>().variant().toString();
    return first.toString();
}

} // namespace

ApplicationService::ApplicationService(VemkoController& controller, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
{
    // Owned by this object as its child. Qt exports the adaptors it finds among the children of a
    // registered object, so this has to exist before registerOnSessionBus().
    new ApplicationAdaptor(this);
}

bool ApplicationService::registerOnSessionBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The name comes first: when another instance holds it, no object is exported.
    if (!bus.registerService(applicationId))
        return false;
    return bus.registerObject(objectPath, this);
}

bool ApplicationService::forwardToRunningInstance(const QStringList& urls)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Asks for an owner first, because a call to a name nobody owns can make the bus start a
    // program for it.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(applicationId))
        return false;
    QDBusInterface running(applicationId, objectPath, kInterface, bus);
    const QDBusMessage reply = urls.isEmpty() ? running.call(QStringLiteral("Activate"), QVariantMap())
                                              : running.call(QStringLiteral("Open"), urls, QVariantMap());
    // An error reply or a timeout has another message type and counts as not forwarded.
    return reply.type() == QDBusMessage::ReplyMessage;
}

void ApplicationService::activate()
{
    MainWindow* window = m_controller.mainWindow();
    window->show();
    window->raise();
    window->activateWindow();
}

void ApplicationService::open(const QStringList& urls)
{
    // The window comes up first, so it is already visible when the addresses are taken over, one
    // after the other.
    activate();
    for (const QString& url : urls)
        m_controller.openMailtoUrl(url);
}

bool ApplicationService::activateAction(const QString& name, const QVariantList& parameter)
{
    if (name == QLatin1String("send")) {
        return m_controller.sendFromScript(false);
    } else if (name == QLatin1String("send-again")) {
        return m_controller.sendFromScript(true);
    } else if (name == QLatin1String("resume")) {
        if (!m_controller.resumeUnfinishedRun(true)) {
            logStatusLine(tr("Warning: resume: there is no unfinished mailing to take up."));
            qWarning("Vemko: resume: there is no unfinished mailing to take up");
            return true; // said once, not again as an unknown action
        }
    } else if (name == QLatin1String("stop")) {
        // The call that starts a mailing also stops a running one. Without the test, a stop while
        // idle would begin to send.
        if (m_controller.isRunning())
            m_controller.send();
    } else if (name == QLatin1String("retry-refused")) {
        return m_controller.retryRefused();
    } else if (name == QLatin1String("test-email")) {
        m_controller.testEmail();
    } else if (name == QLatin1String("show-log")) {
        m_controller.showLog();
    } else if (name == QLatin1String("select-person")) {
        return m_controller.selectPerson(firstText(parameter));
    } else if (name == QLatin1String("select-group")) {
        return m_controller.selectGroup(firstText(parameter));
    } else {
        return false;
    }
    return true;
}

ApplicationAdaptor::ApplicationAdaptor(ApplicationService* service)
    : QDBusAbstractAdaptor(service)
    , m_service(service)
{
}

void ApplicationAdaptor::Activate(const QVariantMap&)
{
    m_service->activate();
}

void ApplicationAdaptor::Open(const QStringList& uris, const QVariantMap&)
{
    m_service->open(uris);
}

void ApplicationAdaptor::ActivateAction(const QString& actionName, const QVariantList& parameter, const QVariantMap&)
{
    if (!m_service->activateAction(actionName, parameter))
        qWarning("Vemko: the action \"%s\" is unknown or its parameter names nothing in the address book",
                 qPrintable(actionName));
}
