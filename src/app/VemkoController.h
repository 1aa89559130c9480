#pragma once

#include "AddressBook.h"
#include "BrowserCapture.h"
#include "DeliveryController.h"
#include "RecipientList.h"
#include "TagReplacement.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class AttachmentsController;
class AttachmentsWindow;
class ContactsWindow;
class MainWindow;
class Preferences;
class ProgressBarIndicator;
class PreferencesWindow;
class PushButtonTitle;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QToolButton;
class RecipientsWindow;
class SentRecipientsModel;

/// The application's main controller: the main window's fields, the Send/Stop command and the loop
/// that mails the people queue one person at a time, recipient selection and the sent list, the
/// settings and the message bodies handed to each delivery.
///
/// A run is event-driven: the controller starts one delivery per message and returns; the delivery
/// calls `sendMember` again when its connection has ended. Only one exchange is open at a time:
/// while a stopped run's last exchange is still open, Send stays disabled.
class VemkoController : public QObject, public DeliveryController
{
    Q_OBJECT

public:
    /// Fetches the page named in the web-page field; none when there is no page to send.
    using PageSource = std::function<std::optional<QString>(const QString& address)>;

    VemkoController(std::shared_ptr<Preferences> defaults, DeliveryFactory factory, QObject* parent = nullptr);
    ~VemkoController() override;

    /// Sets up the fields once the windows exist; shows "Ready." (logging is not on yet).
    void awakeFromNib();
    void setPageSource(PageSource source) { m_pageSource = std::move(source); }
    /// Where the web-page command takes the browser's page from (the running browsers by default).
    void setPageCapture(std::function<CapturedPage()> capture) { m_pageCapture = std::move(capture); }

    // The mailing loop.
    void send();
    bool sendMember() override;
    void abort() override;
    void reset() override;
    void statusMsg(const QString& message) override;
    bool getPeople() const override { return people.has_value(); }
    /// The people queue itself, or none.
    const std::optional<QList<Person>>& peopleQueue() const { return people; }
    ProgressIndicator& getSpinner() override;
    TitledButton& getSendButton() override;
    const QStringList& getAttachments() const override;
    bool isRunning() const;

    // Settings and per-recipient fields; the getters of required values raise SettingException.
    QString getTo() const override;
    QString getToName() const override;
    QString getSubject() const override;
    QString getFrom() const override;
    QString getFromName() const override;
    std::optional<QString> getDefaultTo() const;
    std::optional<QString> getDefaultToName() const;
    int getSelectedContentType() const override;
    int getSelectedCharacterSet() const override;
    int getSelectedLoginMechanism() const override;
    bool useSSL() const override;
    QString getServer() const override;
    int getPort() const override;
    int completionAction() const override;
    QString getUsername() const override;
    QString getPassword() const override;
    bool wholeGroup() const;
    std::optional<QString> trustedCertificatesFile() const override;
    /// The text with the five tags replaced for the current recipient and sender.
    QString replaceTags(const QString& text) const;

    // Message bodies.
    QString getMessage() const override;
    std::optional<QString> getHTMLMessage() const override;
    std::optional<QString> getWebPageOrFileContents() const override;

    // Recipient selection and the sent list.
    void abRecordSelected();
    bool abGroupSelected();
    void filterPeopleByRecipients();
    void addRecipient(const QString& address) override;
    void resetRecipients();
    bool recipientsContains(const QString& address) const;
    const RecipientList& sentRecipients() const { return recipients; }

    // Commands.
    /// Shows the Contacts window, reading the address book the first time.
    void addressBook();
    void reloadAddressBook();
    /// An edit of the recipient fields by the user drops the people queue.
    void textDidChange();
    void doAlert(const QString& message, const QString& informative);
    /// A mailto: URL from the desktop: everything after "mailto:" goes into the address field.
    void handleGetURLEvent(const QString& url);
    /// Fills the page address and the subject from the page a running browser shows.
    void webPage();
    /// Sends a test message to the sender's own address and says so at once.
    void testEmail();
    void openConsole();
    void goToWebsite();
    void goToMAS();
    void showPreferences();
    /// The person with this address, selected as in person mode; false when nobody has it.
    bool selectPerson(const QString& address);
    /// The group queued as a whole-group selection would, filter included; false when there is none.
    bool selectGroup(const QString& name);

    void beep() override;
    void terminate() override;
    void exchangeStarted() override;
    void exchangeEnded() override;
    int openExchanges() const { return m_openExchanges; }

    MainWindow* mainWindow() const { return m_mainWindow.get(); }
    ContactsWindow* peoplePickerWindow() const { return m_peoplePickerWindow.get(); }
    RecipientsWindow* recipientsWindow() const { return m_recipientsWindow.get(); }
    AttachmentsWindow* attachmentsWindow() const { return m_attachmentsWindow.get(); }
    PreferencesWindow* preferencesWindow() const { return m_preferencesWindow.get(); }
    AttachmentsController& attachmentsController() const { return *attachments; }

Q_SIGNALS:
    /// Every status message, as it is shown.
    void statusShown(const QString& message);

private:
    void startDelivery();
    void queueGroup(const Group& group);
    void updateSendEnabled();
    QString requiredField(const QLineEdit* field, const char* exceptionName, const char* reasonKey) const;
    TagGetters tagGetters() const;
    QString escapedReplaceTags(const QString& html) const;

    // The sent list comes before the table model that shows it; the windows come before the
    // outlets below, which point into them.
    RecipientList recipients;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<ContactsWindow> m_peoplePickerWindow;
    std::unique_ptr<SentRecipientsModel> m_recipientsModel;
    std::unique_ptr<RecipientsWindow> m_recipientsWindow;
    std::unique_ptr<AttachmentsController> attachments;
    std::unique_ptr<AttachmentsWindow> m_attachmentsWindow;
    std::unique_ptr<PreferencesWindow> m_preferencesWindow;

    QTextEdit* message = nullptr;
    QLabel* status = nullptr;
    QLineEdit* subject = nullptr;
    QLineEdit* to = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* webPageOrFile = nullptr;
    std::unique_ptr<ProgressBarIndicator> spinner;
    QPushButton* m_sendButtonWidget = nullptr;
    std::unique_ptr<PushButtonTitle> sendButton;
    QToolButton* addressesButton = nullptr;

    std::shared_ptr<Preferences> defaults;
    DeliveryFactory m_factory;
    PageSource m_pageSource;
    std::function<CapturedPage()> m_pageCapture;

    std::optional<QList<Person>> people;
    bool stopSending = false;
    std::optional<QString> webPageOrFileContents;
    int m_openExchanges = 0;
    bool m_loadingPage = false;
};
