#pragma once

#include <QScopedPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class AttachmentListModel;
class QPushButton;
class QTableView;

namespace Ui {
class AttachmentsWindow;
}

/// The window that shows the attachments list: files added or dropped in, rows dragged to reorder
/// them, the total size, a delete command (Delete All can be undone) and double-click to open. The list itself lives in
/// the controller, which the window uses but does not own.
class AttachmentsWindow : public QWidget
{
    Q_OBJECT

public:
    explicit AttachmentsWindow(AttachmentListModel* controller, QWidget* parent = nullptr);
    ~AttachmentsWindow() override;

    /// The Add Files command: a file dialog for several files at once, appended in the order chosen.
    void addFiles();
    /// Where addFiles() gets its files from; a file dialog unless a test says otherwise.
    void setFileChooser(std::function<QStringList(QWidget* parent)> chooser) { m_chooser = std::move(chooser); }

    /// Where the file dialog opens: the folder files were last added from while it exists, else the home
    /// folder (never the program's working directory, which means nothing to the user).
    static QString startFolder(const QString& lastFolder);
    /// "2 files, 1.3 MB"; empty without files.
    QString summaryText() const;

    /// How many files are attached, in words.
    QString countText() const;
    /// Their total size, in brackets; empty without files.
    QString sizeText() const;
    /// The warning that the message grows past what many servers take; empty while none is shown.
    QString sizeWarning() const;

    // The widgets a test works as the user does.
    QTableView* table() const;
    QPushButton* deleteButton() const;
    /// Shown while a Delete All can be undone.
    QPushButton* undoButton() const;

Q_SIGNALS:
    /// The list changed: summaryText() as it is now.
    void summaryChanged(const QString& summary);

private:
    void deleteButtonClicked();
    void deleteSelection();
    void openCurrent();
    void updateState();

    QScopedPointer<Ui::AttachmentsWindow> m_ui;
    AttachmentListModel* m_controller;
    std::function<QStringList(QWidget* parent)> m_chooser;
    QStringList m_deleted; ///< what Delete All took, until the list changes otherwise
    bool m_deletingAll = false;
};
