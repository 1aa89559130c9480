#pragma once

#include <QObject>
#include <memory>

class MainWindow;

/// Start-up and shutdown of the application around its main window.
class VemkoApplication : public QObject
{
    Q_OBJECT

public:
    /// Loads the main window and shows "Ready." (before logging starts, so it is not logged).
    explicit VemkoApplication(QObject* parent = nullptr);
    ~VemkoApplication() override;

    /// Main window in front, logging on, the extension table filled.
    void applicationWillFinishLaunching();
    /// Writes the log's stop line; nothing else is saved.
    void applicationWillTerminate();

    MainWindow* mainWindow() const { return m_mainWindow.get(); }

private:
    std::unique_ptr<MainWindow> m_mainWindow;
};
