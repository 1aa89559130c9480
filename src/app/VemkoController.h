#pragma once

#include "AddressBook.h"
#include "BrowserCapture.h"
#include "Delivery.h"
#include "HtmlExport.h"
#include "MailingExport.h"
#include "MainWindow.h"
#include "RunController.h"
#include "Throttle.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class AboutDialog;
class AttachmentListModel;
class AttachmentsWindow;
class ContactsWindow;
class DoNotMailWindow;
class DraftStore;
struct MessageTemplate;
class PageLoader;
class Preferences;
class ProgressBarIndicator;
class PreferencesWindow;
class PreviewWindow;
class QMessageBox;
class QTimer;
class RecipientsWindow;
class RunHistoryWindow;
class SenderCheck;
class UnsubscribeRequestsDialog;
class MailboxActions;
class SendLaterDialog;
class UserGuideWindow;

/// The application's windows and commands around the run: at Send it makes the mailing from the
/// main window's fields and the preferences and hands it to the run, shows what the run reports
/// (its state on the Send/Stop button, its progress, status lines and questions), hands the chosen
/// person or group to the run, and carries out the menu commands.
class VemkoController : public QObject
{
    Q_OBJECT

public:
    using PageSource = RunController::PageSource;

    VemkoController(std::shared_ptr<Preferences> defaults, DeliveryFactory factory, QObject* parent = nullptr);
    ~VemkoController() override;

    /// Sets up the fields once the windows exist; shows "Ready." (logging is not on yet).
    void setUpFields();
    /// Where the run takes the web page from (the page loader by default).
    void setPageSource(PageSource source, RunController::PageCancel cancel = {})
    {
        m_run->setPageSource(std::move(source), std::move(cancel));
    }
    /// Where the web-page command takes the browser's page from (the running browsers by default).
    void setPageCapture(std::function<CapturedPage()> capture) { m_pageCapture = std::move(capture); }

    RunController& run() const { return *m_run; }
    /// The check of the sender the group confirmation shows (the tests give it their DNS server).
    SenderCheck& senderCheck() const { return *m_senderCheck; }

    /// Makes the path (vCards, or a CSV or TSV list) the source of the recipients, now and at the
    /// next start, first in File ▸ Recent Lists, and reads it.
    void openRecipientList(const QString& path);

    // The run, as the window's commands reach it.
    /// Who pressed Send: the user is asked before a group run or a message with a mistyped tag;
    /// a script never is.
    enum class SendOrigin
    {
        Script,
        User
    };
    /// The Send/Stop command.
    void send(SendOrigin origin = SendOrigin::Script);
    /// The checks before a run the user starts from idle: a tag written wrong, then, for a queue of
    /// more than one person or with a list's own files, one question naming them; `go` follows
    /// when the user agrees.
    void confirmBeforeSending(std::function<void()> go);
    /// Fills the field picker with the tags and the queue's first person's values, as it opens.
    void offerFields();
    /// One line for each tag of the message that would not do what it seems to, saying where it is.
    QStringList tagProblemLines() const;
    bool isRunning() const { return m_run->isRunning(); }
    int openExchanges() const { return m_run->openDeliveries(); }
    bool hasPeopleQueue() const { return m_run->hasPeopleQueue(); }
    const std::optional<PeopleQueue>& peopleQueue() const { return m_run->peopleQueue(); }
    const RecipientList& sentRecipients() const { return m_run->sentRecipients(); }
    void addRecipient(const QString& address) { m_run->addRecipient(address, subject()); }
    void resetRecipients() { m_run->resetRecipients(); }
    /// Puts the refused people back into the queue and sends at once; false when there are none.
    bool retryRefused();
    void statusMsg(const QString& message) { m_run->statusMsg(message); }
    /// Empties the message and the subject and puts the default recipient back.
    void reset();
    /// What New Message empties: the message, its page, its attachments and the draft.
    void clearComposition();

    ProgressBarIndicator& progressBar() const { return m_mainWindow->progress(); }

    /// The mailing a Send would make now, from the fields and the preferences (may raise
    /// SettingException); without digests of the attachments unless asked, for the preview.
    Mailing makeMailing(bool withDigests = true) const;
    /// Whom the fields name, with the person picked from the address book while they name them.
    RunController::Recipient fieldsRecipient() const;
    /// The message the recipient would get now (may raise SettingException).
    DeliveryRequest previewRequest(const RunController::Recipient& recipient) const;

    // Message bodies with the tags replaced for the recipient in the fields.
    QString getMessage() const;
    std::optional<QString> getHTMLMessage() const;

    // The fields of the main window.
    QString recipientAddress() const;
    QString recipientName() const;
    void setRecipient(const QString& address, const QString& name);
    /// The person of a group run under way, shown in the fields a moment later.
    void showRecipient(const QString& address, const QString& name);
    QString subject() const;
    /// The message as plain text, tags not yet replaced.
    QString plainText() const;
    /// The message as HTML in the character set, tags not yet replaced; none when it cannot be
    /// written in it.
    std::optional<QString> html(CharacterSet characterSet) const;
    /// The images that HTML names by "cid:".
    InlineImages inlineImages(CharacterSet characterSet) const;
    const std::optional<ExportedHtml>& exportedHtml(CharacterSet characterSet) const;
    QString webPageAddress() const;
    QStringList attachments() const;
    void showStatus(const QString& line);
    /// The alert sound; tests stand in for it.
    virtual void beep();

    // Recipient selection.
    void onPersonChosen(const Person& person, const QString& address);
    void onGroupChosen(const Group& group);
    bool queueSelectedGroup();
    /// An edit of the recipient fields by the user drops the people queue.
    void onRecipientEdited();

    // Commands.
    /// Shows the Contacts window, reading the address book the first time.
    void addressBook();
    void reloadAddressBook();
    /// Asks for the list File ▸ Open Recipient List opens.
    void chooseRecipientList();
    /// Reads the address book before returning (for scripts, which name people and groups).
    void loadAddressBookNow();
    void doAlert(const QString& message, const QString& informative,
                 RunController::AlertKind kind = RunController::AlertKind::Warning);
    /// A mailto: URL from the desktop: its first address goes into the address field, its subject
    /// and body into empty fields; a queued group goes.
    void openMailtoUrl(const QString& url);
    /// Fills the page address and the subject from the page a running browser shows.
    void webPage();
    /// Sends a test message to the sender's own address and reports what the server did.
    void testEmail() { m_run->testEmail(); }
    /// The real message of the recipient in the preview (or the first of the queue), to the sender.
    void sendTestToMe();
    /// File ▸ Save as Template…: asks where, then saveTemplate.
    void chooseTemplateToSave();
    /// Writes the message as it is now to a template file, first in File ▸ Recent Templates; false
    /// (with the reason shown) when it cannot be written.
    bool saveTemplate(const QString& path);
    /// File ▸ New from Template…: asks which, then openTemplate.
    void chooseTemplateToOpen();
    /// Replaces the message by the template's, asking first when there is something to lose; a
    /// file that cannot be read is reported and changes nothing.
    void openTemplate(const QString& path);
    /// File ▸ Export Messages…: asks for a folder or an mbox file, then exportMessagesTo.
    void exportMessages();
    /// Writes the message of each person a Send would mail to the target, with a progress dialog
    /// and Cancel, the web page fetched first as Send fetches it; exportFinished follows. False when
    /// it cannot begin (a setting is missing, an export is under way, nobody to export).
    bool exportMessagesTo(const ExportTarget& target);
    /// The export under way, if any.
    MailingExport* messageExport() const { return m_export.data(); }
    /// File ▸ New Message: empties the message, its page and attachments and the draft, asking
    /// first when there is something to lose.
    void newMessage();
    void showPreview();
    /// The file dialog of the Attachments window.
    void addFiles();
    void showUserGuide();
    void showAbout();
    /// Where Show Log hands the file; false sends it to the viewer inside the application.
    void setLogOpener(std::function<bool(const QString& path)> opener) { m_logOpener = std::move(opener); }

    /// Keeps the message in this store while it is written, and restores the draft found there.
    void setDraftStore(std::unique_ptr<DraftStore> store);
    /// Writes the draft now if the message changed since it was last written.
    void saveDraft();
    /// Hands the log file to the desktop's opener; when it fails, shows the log panel instead.
    void showLog();
    /// Shows or hides the log panel, as View ▸ Log does, and remembers it for the next start.
    void setLogPanelShown(bool shown);
    void openWebsite();
    void openStorePage();
    void showPreferences();
    /// The person with this address, selected as in person mode; false when nobody has it.
    bool selectPerson(const QString& address);
    /// The group queued as a whole-group selection would, filter included; false when there is none.
    bool selectGroup(const QString& name);
    virtual void terminate();
    /// Quit, from the menu (asks first while a run is under way) or from a termination signal (does
    /// not ask): the message under way is finished and recorded before the application ends.
    void requestQuit(bool ask);

    /// At start-up: offers to take up a run that a crash, a kill or a quit cut short.
    void offerUnfinishedRun();
    /// At start-up: takes up the mailing that waits to be sent later, asking first when its time
    /// passed while Vemko was not running.
    void offerScheduledMailing();
    /// File ▸ Send Later…: asks for the time, then scheduleMailing.
    void sendLater();
    SendLaterDialog* sendLaterDialog() const;
    /// Keeps the mailing as Send would make it now, to go at `at`.
    bool scheduleMailing(const QDateTime& at);
    /// Asks once, naming the unfinished run and the people left, and sends it when the user agrees.
    void askToResume();
    /// Takes up the unfinished run and, when asked, sends at once; false when there is none.
    bool resumeUnfinishedRun(bool sendNow);
    /// Send as a script asks for it: never a question; a message to an address mailed this session
    /// is refused (with a warning line in the log) unless `again`.
    bool sendFromScript(bool again);

    MainWindow* mainWindow() const { return m_mainWindow.get(); }
    ContactsWindow* contactsWindow() const { return m_contactsWindow.get(); }
    RecipientsWindow* recipientsWindow() const { return m_recipientsWindow.get(); }
    /// The past runs and their recipients, with the run of the journal at `path` selected (the
    /// newest when empty).
    void showRunHistory(const QString& path);
    RunHistoryWindow* runHistoryWindow() const { return m_historyWindow.get(); }
    /// The do-not-mail list's window, made the first time it is asked for.
    DoNotMailWindow* doNotMailWindow();
    /// Puts the addresses on the do-not-mail list (the Sent Recipients and History command).
    void addToDoNotMail(const QStringList& addresses);
    UnsubscribeRequestsDialog* unsubscribeRequestsDialog() const { return m_unsubscribeDialog.get(); }
    void readUnsubscribeRequests();
    /// Bounce checks and the moving of matched reports.
    MailboxActions* mailboxActions() const { return m_mailbox.get(); }
    /// How long after a run the inbox is read for its bounces, when the preferences say so.
    void setBounceCheckDelay(std::chrono::milliseconds delay) { m_bounceCheckDelay = delay; }
    AttachmentsWindow* attachmentsWindow() const { return m_attachmentsWindow.get(); }
    PreferencesWindow* preferencesWindow() const { return m_preferencesWindow.get(); }
    PreviewWindow* previewWindow() const { return m_previewWindow.get(); }
    UserGuideWindow* userGuideWindow() const { return m_userGuide.get(); }
    AboutDialog* aboutDialog() const { return m_about.get(); }
    AttachmentListModel& attachmentList() const { return *m_attachments; }

Q_SIGNALS:
    /// Every status message, as it is shown.
    void statusShown(const QString& message);
    /// An export came to its end, cancelled or not.
    void exportFinished(const ExportResult& result);

private:
    void connectCommands();
    void showProgress(const RunProgress& progress);
    /// Send This Message to Me for the recipient, with the message as it is now.
    void sendTestOf(const RunController::Recipient& recipient);
    /// The template's message in place of the one in the window.
    void applyTemplate(const MessageTemplate& message, const QString& path);
    void rememberTemplate(const QString& path);
    /// The editor's bar follows the content type chosen.
    void followContentType();
    void reportExport(const ExportResult& result, const ExportTarget& target);
    void carryOut(MainWindow::Command command);
    void setUpSecondaryWindows();
    void followTheMessage();
    void followRunState();
    /// The fields say what the next Send mails: the queued group and its count, else a person.
    void showQueue();
    void dropQueuedGroup();
    void stopThenQuit();
    /// False, after asking, when the message would go to an address already mailed this session.
    void sendUnlessAlreadyMailed(SendOrigin origin);
    /// Makes the mailing of this press and starts the run with it; without the page when the user
    /// chose to go on without one that could not be fetched.
    void startRun(SendOrigin origin, bool withPage = true, bool confirmFirst = false);
    /// The question before a group's first message, once the page is fetched: whom, the list's
    /// own files, the images the page loads; the run waits for the answer.
    void askBeforeTheFirstMessage();
    void setUpPageLoader();
    /// A run the user started asks whether to go on without the page (the run has stopped).
    void onPageFailed(const QString& reason);
    std::optional<SendJournal::Run> unfinishedRun() const;
    void showWindow(QWidget* window);
    void showRunWindow();
    void messageEdited();
    bool messageIsEmpty() const;
    /// A question for the user, with its buttons and the answer each gives. The default button is
    /// the first unless named; details go behind the box's Show Details.
    struct Question
    {
        QString text;
        QString informative;
        QList<std::pair<QString, int>> buttons;
        int escape = 0;
        std::optional<int> defaultAnswer = {};
        QString details = {};
    };
    /// The one way the window asks: a window-modal box that returns at once; `then` gets the
    /// answer. A run under way holds while the question is open.
    /// The box stays open until answered, and deletes itself then.
    QMessageBox* ask(const Question& question, std::function<void(int answer)> then);
    /// Adds what the check of the sender found to the group confirmation, as lines of their own.
    static void addSenderFindings(QMessageBox* box, const QStringList& findings, bool afterOthers);

    std::shared_ptr<Preferences> m_defaults;
    // The windows come before the run, which the main window's fields serve.
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<ContactsWindow> m_contactsWindow;
    std::unique_ptr<AttachmentListModel> m_attachments;
    std::unique_ptr<AttachmentsWindow> m_attachmentsWindow;
    std::unique_ptr<PreferencesWindow> m_preferencesWindow;

    QString m_statusLine; ///< the newest status line, shown by m_statusThrottle
    std::unique_ptr<Throttle> m_statusThrottle;
    QString m_shownAddress; ///< the newest person of a group run, shown by m_recipientThrottle
    QString m_shownName;
    std::unique_ptr<Throttle> m_recipientThrottle;

    std::unique_ptr<RunController> m_run;
    std::unique_ptr<RecipientsWindow> m_recipientsWindow;
    std::unique_ptr<PreviewWindow> m_previewWindow;
    std::unique_ptr<UserGuideWindow> m_userGuide;
    std::unique_ptr<AboutDialog> m_about;
    std::function<CapturedPage()> m_pageCapture;
    PageLoader* m_pageLoader = nullptr;          ///< owned as a child
    SenderCheck* m_senderCheck = nullptr;        ///< owned as a child
    RunController::PageDone m_pageDone;          ///< where the page under way goes
    SendOrigin m_runOrigin = SendOrigin::Script; ///< who started the run: only the user is asked
    QPointer<QMessageBox> m_resumeOffer;
    void startExport(Mailing mailing, const QList<RunController::Recipient>& recipients, const ExportTarget& target);
    QPointer<MailingExport> m_export;
    bool m_exportPending = false;                                         ///< the export waits for its page
    mutable QHash<CharacterSet, std::optional<ExportedHtml>> m_htmlCache; ///< the message's HTML per character set
    mutable std::optional<QString> m_plainCache;
    std::unique_ptr<RunHistoryWindow> m_historyWindow;
    std::unique_ptr<DoNotMailWindow> m_doNotMailWindow;
    std::unique_ptr<UnsubscribeRequestsDialog> m_unsubscribeDialog;
    std::unique_ptr<MailboxActions> m_mailbox;
    std::chrono::milliseconds m_bounceCheckDelay{std::chrono::minutes(5)};
    /// What the windows offer about the mailbox, and the check after a run.
    void connectMailbox();
    /// Shows Check for Bounces where the account has an incoming side.
    void showMailboxCommands();
    QPointer<SendLaterDialog> m_sendLater;
    /// "The mailing '…' was due at 09:00 and has not gone out. Send it now?"
    void askAboutMissed(const SendJournal::Run& run);
    std::function<bool(const QString& path)> m_logOpener;
    bool m_runUnderWay = false;
    std::optional<Person> m_chosenPerson; ///< the person picked, while the fields name them

    std::unique_ptr<DraftStore> m_drafts;
    QTimer* m_draftTimer = nullptr;
    bool m_draftChanged = false;
    bool m_restoringDraft = false;
};
