#pragma once

#include <QScopedPointer>
#include <QWidget>

class AttachmentsController;

namespace Ui {
class AttachmentsWindow;
}

/// The window that shows the attachments list: files dropped in, rows dragged to reorder them,
/// a delete command and double-click to open. The list itself lives in the controller, which
/// the window uses but does not own.
class AttachmentsWindow : public QWidget
{
    Q_OBJECT

public:
    explicit AttachmentsWindow(AttachmentsController* controller, QWidget* parent = nullptr);
    ~AttachmentsWindow() override;

    Ui::AttachmentsWindow& ui() { return *m_ui; }

private:
    void deleteButtonClicked();
    void deleteSelection();
    void openCurrent();
    void updateState();

    QScopedPointer<Ui::AttachmentsWindow> m_ui;
    AttachmentsController* m_controller;
};
