#pragma once

#include "FakeDelivery.h"
#include "Preferences.h"
#include "VemkoController.h"

#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

/// What the controller's tests share: a preferences file of each test's own with a sender and a
/// server, the real controller over fake deliveries, and every status line it shows.
class ControllerFixture : public QObject
{
protected:
    void setUpController(const QString& senderName, std::shared_ptr<CredentialStore> store = nullptr)
    {
        FakeDelivery::clear();
        const QString file = m_dir.path() + QStringLiteral("/prefs-") + QTest::currentTestFunction() +
                             QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')) +
                             QStringLiteral(".conf");
        QFile::remove(file);
        m_prefsFile = file;
        m_prefs = std::make_shared<Preferences>(file, std::move(store));
        m_prefs->setValue(PreferenceKeys::senderEmail, QStringLiteral("me@example.org"));
        m_prefs->setValue(PreferenceKeys::senderName, senderName);
        m_prefs->setValue(PreferenceKeys::serverAddress, QStringLiteral("smtp.example.org"));
        m_prefs->setValue(PreferenceKeys::serverPort, 25);
        m_controller = std::make_unique<VemkoController>(m_prefs, FakeDelivery::factory());
        m_controller->setUpFields();
        m_statuses.clear();
        connect(m_controller.get(), &VemkoController::statusShown, this,
                [this](const QString& text) { m_statuses << text; });
    }

    void tearDownController()
    {
        FakeDelivery::clear();
        m_controller.reset();
    }

    QTemporaryDir m_dir;
    QString m_prefsFile;
    std::shared_ptr<Preferences> m_prefs;
    std::unique_ptr<VemkoController> m_controller;
    QStringList m_statuses;
};
