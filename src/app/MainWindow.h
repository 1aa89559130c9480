#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QScopedPointer>
#include <memory>

namespace Ui {
class MainWindow;
}
class LogPanel;
class ProgressBarIndicator;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QToolButton;

/// The main window: the recipient, the subject, the web page and the text of the message, the
/// status line and the run's progress, and the menus. Its commands are handed on with
/// commandTriggered; the controller carries them out. The Edit menu acts on whichever field has the
/// focus, in any window.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    /// The commands of the menus and of the window's buttons.
    enum class Command
    {
        NewMessage,
        NewFromTemplate,
        SaveTemplate,
        OpenRecipientList,
        Send, ///< also Stop, while a run is under way
        SendLater,
        TestEmail,
        TestToMe,
        ExportMessages,
        WebPage,
        AddFiles,
        Quit,
        Preferences,
        DoNotMailList,
        UnsubscribeRequests,
        Contacts,
        Attachments,
        Recipients,
        Preview,
        LogPanel, ///< shows or hides the log panel; isLogPanelShown says which
        ShowLog,
        UserGuide,
        Website,
        Store,
        About,
        InsertField, ///< the field picker opens: the controller fills it with setInsertableFields
    };
    Q_ENUM(Command)

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    /// Gives the command as its menu item does, if the item is enabled.
    void trigger(Command command);
    /// A tag the field picker offers: what it puts in, what the menu calls it, and its value for the
    /// first person of the queue.
    struct InsertableField
    {
        QString tag;
        QString name;
        QString sample;
    };
    /// Fills the field picker (the Insert Field button, Edit ▸ Insert Field and the message's context
    /// menu), built-in tags first; a separator comes before the first column of the list.
    void setInsertableFields(const QList<InsertableField>& builtIn, const QList<InsertableField>& columns);
    /// Puts the tag at the cursor of the subject or the message, whichever had the focus last, and
    /// gives that field the focus again.
    void insertField(const QString& tag);
    QMenu* insertFieldMenu() const { return m_fieldMenu; }
    QToolButton* insertFieldButton() const;

    /// Fills File ▸ Recent Lists, newest first; a path that no longer exists stays, disabled, as the
    /// list may be on a disk not mounted now.
    void setRecentLists(const QStringList& paths);
    /// Fills File ▸ Recent Templates the same way.
    void setRecentTemplates(const QStringList& paths);
    /// Puts a panel shown above the fields first in the Tab order.
    void putFirstInTabOrder(QWidget* panel);

    // The message as it is written. Setting a field by code is no edit of the user's.
    QString recipientAddress() const;
    QString recipientName() const;
    void setRecipient(const QString& address, const QString& name);
    void setRecipientAddress(const QString& address);
    /// With a group queued the fields name the group and its count, read-only, and read as empty:
    /// Send mails the queue, not a person. The address field's button drops the group.
    void showQueuedGroup(const QString& summary, const QString& toolTip);
    bool isQueuedGroupShown() const { return m_queuedGroupShown; }
    /// The person a group run is mailing now, read-only until setRecipient or showQueuedGroup.
    void showRecipientUnderWay(const QString& address, const QString& name);
    /// Whether the fields hold a person the user may edit, not a queue or a run's person.
    bool isRecipientEditable() const;
    QString subject() const;
    void setSubject(const QString& subject);
    QString webPageAddress() const;
    void setWebPageAddress(const QString& address);
    /// The editor of the text; its document is the message.
    QTextEdit* message() const;
    /// Empties the subject and the text, each as one step the user can undo.
    void clearMessage();
    /// Empties the web page field, as a step the user can undo.
    void clearWebPage();

    // What the window shows of the run.
    /// The newest status line, cut at a word to the width of the window and ended in "…"; the whole
    /// line is its tooltip.
    void showStatus(const QString& line);
    /// A line that must be read in full (an error, a run's summary), wrapped below the message
    /// until the next one or until it is emptied.
    void showLastResult(const QString& line);
    QString lastResult() const;
    /// The log panel at the bottom of the window, and View ▸ Log that shows it.
    void setLogPanelShown(bool shown);
    bool isLogPanelShown() const;
    LogPanel* logPanel() const { return m_logPanel; }
    ProgressBarIndicator& progress() const { return *m_progress; }
    /// The Send/Stop button's title and tooltip.
    void setSendTitle(const QString& title, const QString& toolTip);
    /// A line above the message while a run is under way; empty hides it.
    void setRunNote(const QString& note);
    QString runNote() const;
    /// Send and Stop, as a button and as a menu item.
    void setSendEnabled(bool enabled);
    bool isSendEnabled() const;
    /// The formatting bar rests, saying why, while the message goes as plain text.
    void setFormatBarEnabled(bool enabled, const QString& toolTip);
    bool isFormatBarEnabled() const;

    /// What is attached ("2 files, 1.3 MB"), shown beside the web page as a button that opens the
    /// Attachments window; empty hides it.
    void setAttachmentsSummary(const QString& summary);
    /// Null until a summary was first shown.
    QToolButton* attachmentsButton() const { return m_attachmentsButton; }

    // The widgets a test works as the user does.
    QLineEdit* recipientAddressField() const;
    QLineEdit* recipientNameField() const;
    /// The address field's button that drops a queued group.
    QAction* dropGroupAction() const { return m_dropGroup; }
    QPushButton* sendButton() const;
    QLabel* statusLine() const;
    QLabel* lastResultBar() const;
    QProgressBar* progressBar() const;

Q_SIGNALS:
    void commandTriggered(MainWindow::Command command);
    /// A list was chosen in File ▸ Recent Lists.
    void recentListChosen(const QString& path);
    /// A template was chosen in File ▸ Recent Templates.
    void recentTemplateChosen(const QString& path);
    /// The address or the name changed, by code or by the user.
    void recipientChanged();
    /// The user edited the address or the name.
    void recipientEdited();
    /// The subject, the web page or the text changed.
    void messageChanged();
    /// The user asked to drop the queued group and write to one person again.
    void dropGroupRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectCommands();
    void setUpLogPanel();
    void elideStatus();
    void connectEditMenu();
    void setUpFields();
    void fillRecentMenu(QMenu* menu, const QStringList& paths, void (MainWindow::*chosen)(const QString&));
    void setRecipientFieldsReadOnly(bool readOnly);
    /// The Tab order follows the reading order: the panel above the fields, the fields, the
    /// formatting bar, the message, the log panel, Preview and Send last.
    void orderTabs();
    void setUpFieldPicker();

    QScopedPointer<Ui::MainWindow> m_ui;
    std::unique_ptr<ProgressBarIndicator> m_progress;
    LogPanel* m_logPanel = nullptr;
    QToolButton* m_attachmentsButton = nullptr;
    QMenu* m_fieldMenu = nullptr;
    QWidget* m_lastTagField = nullptr; ///< the subject or the message
    QString m_status;
    QAction* m_dropGroup = nullptr;
    bool m_queuedGroupShown = false;
    QPointer<QWidget> m_panelAbove;
};
