#pragma once

#include "Delivery.h"

#include <QObject>
#include <memory>

class Preferences;
class VemkoController;

/// Start-up and shutdown of the application around its main controller.
class VemkoApplication : public QObject
{
    Q_OBJECT

public:
    /// Loads the windows and sets up the controller, which shows "Ready." (before logging starts,
    /// so it is not logged), and restores the draft of the last launch.
    explicit VemkoApplication(std::shared_ptr<Preferences> defaults, DeliveryFactory factory,
                              QObject* parent = nullptr);
    ~VemkoApplication() override;

    /// Makes the system icon themes reachable also where the platform names none (plain X
    /// sessions, the offscreen platform), with Adwaita as the fallback.
    static void installIconTheme();

    /// Main window in front, logging on, the extension table filled.
    void applicationWillFinishLaunching();
    /// Keeps the message as the draft and writes the log's stop line.
    void applicationWillTerminate();

    VemkoController& controller() const { return *m_controller; }

private:
    std::unique_ptr<VemkoController> m_controller;
};
