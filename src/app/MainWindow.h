#pragma once

#include <QMainWindow>
#include <QScopedPointer>

namespace Ui {
class MainWindow;
}

/// The main window: for now only the status line.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    /// Shows the message on the status line and appends it to the log.
    void statusMsg(const QString& message);
    QString statusText() const;

private:
    QScopedPointer<Ui::MainWindow> m_ui;
};
