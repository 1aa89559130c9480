#pragma once

#include <QDBusAbstractAdaptor>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class VemkoController;

/// The application on the session bus, as desktops and scripts expect it: the
/// org.freedesktop.Application interface under the desktop file's id. A second launch hands its
/// mailto: address to the running instance through it, and a user's script can drive a mailing
/// with its actions ("send", "stop", "test-email", "show-log", "select-person", "select-group").
class ApplicationService : public QObject
{
    Q_OBJECT

public:
    static const QString applicationId; ///< "com.corvanesoftware.Vemko"
    static const QString objectPath;    ///< "/com/corvanesoftware/Vemko"

    explicit ApplicationService(VemkoController& controller, QObject* parent = nullptr);

    /// Takes the application's name on the session bus; false when there is no bus or another
    /// instance holds the name.
    bool registerOnSessionBus();
    /// Hands the URLs (or, with none, an activation) to the instance that holds the name; false
    /// when there is none or the call fails.
    static bool forwardToRunningInstance(const QStringList& urls);

    void activate();
    void open(const QStringList& urls);
    /// False for an unknown action or a missing parameter.
    bool activateAction(const QString& name, const QVariantList& parameter);

private:
    VemkoController& m_controller;
};

/// The D-Bus face of ApplicationService.
class ApplicationAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    explicit ApplicationAdaptor(ApplicationService* service);

public Q_SLOTS:
    void Activate(const QVariantMap& platformData);
    void Open(const QStringList& uris, const QVariantMap& platformData);
    void ActivateAction(const QString& actionName, const QVariantList& parameter, const QVariantMap& platformData);

private:
    ApplicationService* m_service;
};
