#include "VemkoController.h"

#include "AttachmentsController.h"
#include "AttachmentsWindow.h"
#include "BrowserCapture.h"
#include "ContactsWindow.h"
#include "DateDescription.h"
#include "Desktop.h"
#include "FormatBar.h"
#include "HtmlExport.h"
#include "LocalizedStrings.h"
#include "LogFile.h"
#include "MainWindow.h"
#include "PageLoader.h"
#include "Preferences.h"
#include "PreferencesWindow.h"
#include "RecipientsWindow.h"
#include "SettingException.h"
#include "TagReplacement.h"
#include "WidgetAdapters.h"
#include "ui_ContactsWindow.h"
#include "ui_MainWindow.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QTextCursor>
#include <QTextEdit>

VemkoController::VemkoController(std::shared_ptr<Preferences> defaults_, DeliveryFactory factory, QObject* parent)
    : QObject(parent)
    , m_mainWindow(std::make_unique<MainWindow>())
    , m_peoplePickerWindow(std::make_unique<ContactsWindow>())
    , m_recipientsModel(std::make_unique<SentRecipientsModel>(recipients))
    , m_recipientsWindow(std::make_unique<RecipientsWindow>(m_recipientsModel.get()))
    , attachments(std::make_unique<AttachmentsController>())
    , m_attachmentsWindow(std::make_unique<AttachmentsWindow>(attachments.get()))
    , defaults(std::move(defaults_))
    , m_factory(std::move(factory))
{
    m_preferencesWindow = std::make_unique<PreferencesWindow>(defaults);
    Ui::MainWindow& ui = m_mainWindow->ui();
    message = ui.message;
    status = ui.status;
    subject = ui.subject;
    to = ui.to;
    name = ui.name;
    webPageOrFile = ui.webPageOrFile;
    spinner = std::make_unique<ProgressBarIndicator>(ui.spinner);
    m_sendButtonWidget = ui.sendButton;
    sendButton = std::make_unique<PushButtonTitle>(ui.sendButton, [this] { updateSendEnabled(); });
    addressesButton = ui.addressesButton;

    auto* pageLoader = new PageLoader([this](const QString& text) { statusMsg(text); }, this);
    m_pageSource = [pageLoader](const QString& address) { return pageLoader->getWebPageOrFile(address); };

    connect(ui.sendButton, &QPushButton::clicked, this, &VemkoController::send);
    connect(ui.actionSend, &QAction::triggered, this, &VemkoController::send);
    connect(ui.actionQuit, &QAction::triggered, this, &VemkoController::terminate);
    connect(ui.actionTestEmail, &QAction::triggered, this, &VemkoController::testEmail);
    connect(ui.actionWebPage, &QAction::triggered, this, &VemkoController::webPage);
    connect(ui.webPageButton, &QToolButton::clicked, this, &VemkoController::webPage);
    connect(ui.actionPreferences, &QAction::triggered, this, &VemkoController::showPreferences);
    connect(ui.actionShowLog, &QAction::triggered, this, &VemkoController::openConsole);
    connect(ui.actionWebsite, &QAction::triggered, this, &VemkoController::goToWebsite);
    connect(ui.actionStore, &QAction::triggered, this, &VemkoController::goToMAS);
    connect(ui.addressesButton, &QToolButton::clicked, this, &VemkoController::addressBook);
    connect(ui.actionContacts, &QAction::triggered, this, &VemkoController::addressBook);
    connect(ui.actionAttachments, &QAction::triggered, this, [this] {
        m_attachmentsWindow->show();
        m_attachmentsWindow->raise();
        m_attachmentsWindow->activateWindow();
    });
    connect(ui.actionRecipients, &QAction::triggered, this, [this] {
        m_recipientsWindow->show();
        m_recipientsWindow->raise();
        m_recipientsWindow->activateWindow();
    });
    connect(m_recipientsWindow.get(), &RecipientsWindow::resetRequested, this, &VemkoController::resetRecipients);
    connect(m_peoplePickerWindow.get(), &ContactsWindow::reloadRequested, this, &VemkoController::reloadAddressBook);
    connect(m_peoplePickerWindow.get(), &ContactsWindow::wholeGroupToggled, this,
            [this](bool on) { defaults->setValue(PreferenceKeys::wholeGroup, on); });
}

VemkoController::~VemkoController() = default;

void VemkoController::awakeFromNib()
{
    people.reset();
    recipients.clear();
    m_recipientsModel->reload();
    connect(m_peoplePickerWindow.get(), &ContactsWindow::nameSelectionDidChange, this,
            &VemkoController::abRecordSelected);
    connect(m_peoplePickerWindow.get(), &ContactsWindow::valueSelectionDidChange, this,
            &VemkoController::abRecordSelected);
    {
        const QSignalBlocker blocker(m_peoplePickerWindow.get());
        m_peoplePickerWindow->ui().wholeGroupButton->setChecked(wholeGroup());
    }

    if (const std::optional<QString> address = getDefaultTo())
        to->setText(*address);
    if (const std::optional<QString> toName = getDefaultToName())
        name->setText(*toName);

    const QIcon bookIcon = QIcon::fromTheme(QStringLiteral("x-office-address-book"));
    if (!bookIcon.isNull())
        addressesButton->setIcon(bookIcon);
    m_mainWindow->ui().webPageButton->setIcon(QIcon::fromTheme(QStringLiteral("web-browser")));

    // Only the user's own edits reach textDidChange; the code's setText does not.
    connect(to, &QLineEdit::textEdited, this, &VemkoController::textDidChange);
    connect(name, &QLineEdit::textEdited, this, &VemkoController::textDidChange);

    installFormatBar(m_mainWindow->ui().formatBar, message);
    m_mainWindow->ui().formatBar->setVisible(true);

    sendButton->setTitle(localizedString("Send"));
    updateSendEnabled();
    statusMsg(localizedString("Ready."));
}

// ---- The mailing loop -------------------------------------------------------------------------

void VemkoController::send()
{
    if (m_loadingPage || !m_sendButtonWidget->isEnabled())
        return;
    m_recipientsWindow->show();
    m_recipientsWindow->raise();
    m_recipientsWindow->activateWindow();

    // A stop takes effect before the page is fetched: an exchange that ends while the fetch waits
    // must already find the run stopped, or it would start the next person.
    const bool stopping = isRunning();
    if (stopping)
        abort();

    // The page is fetched on every press, a stop included; no second press while it loads.
    m_loadingPage = true;
    updateSendEnabled();
    webPageOrFileContents = m_pageSource ? m_pageSource(webPageOrFile->text()) : std::nullopt;
    m_loadingPage = false;
    updateSendEnabled();
    if (stopping)
        return;

    sendButton->setTitle(localizedString("Stop"));
    stopSending = false;
    statusMsg(localizedString("Sending mail."));
    defaults->synchronize();
    if (people) {
        spinner->setStyle(ProgressIndicator::Style::Bar);
        spinner->setIndeterminate(false);
        spinner->setMinValue(0);
        spinner->setMaxValue(static_cast<double>(people->size()));
        spinner->setDoubleValue(0);
        sendMember();
    } else {
        spinner->setStyle(ProgressIndicator::Style::Spinning);
        spinner->setIndeterminate(true);
        startDelivery();
    }
    updateSendEnabled();
}

bool VemkoController::sendMember()
{
    if (stopSending)
        return false;
    while (people && !people->isEmpty()) {
        spinner->setDoubleValue(spinner->maxValue() - static_cast<double>(people->size()) + 1);
        // The person leaves the queue before the delivery starts: a queue never holds the
        // person whose message is under way.
        const Person person = people->takeFirst();
        name->setText(person.fullName());
        if (const std::optional<QString> address = person.primaryAddress()) {
            to->setText(*address);
            // A run that goes on after an error stop is running again, and can be stopped.
            sendButton->setTitle(localizedString("Stop"));
            startDelivery();
            return true;
        }
    }
    spinner->setStyle(ProgressIndicator::Style::Spinning);
    spinner->setIndeterminate(true);
    spinner->startAnimation();
    spinner->stopAnimation();
    people.reset();
    statusMsg(localizedString("[Mailing completed at ") + standardDateDescription() + QStringLiteral("]"));
    sendButton->setTitle(localizedString("Send"));
    updateSendEnabled();
    return false;
}

void VemkoController::startDelivery()
{
    Delivery* delivery = m_factory ? m_factory() : nullptr;
    if (!delivery) {
        statusMsg(tr("No mail transport is available."));
        abort();
        return;
    }
    delivery->sendMail(*this);
}

void VemkoController::abort()
{
    spinner->stopAnimation();
    stopSending = true;
    sendButton->setTitle(localizedString("Send"));
    updateSendEnabled();
}

bool VemkoController::isRunning() const
{
    return sendButton->title() != localizedString("Send");
}

void VemkoController::reset()
{
    QTextCursor cursor(message->document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText(); // one edit, one undo step
    statusMsg(localizedString("Ready."));
    subject->clear();
    to->setText(getDefaultTo().value_or(QString()));
    name->setText(getDefaultToName().value_or(QString()));
}

void VemkoController::statusMsg(const QString& text)
{
    status->setText(text);
    logStatusLine(text);
    Q_EMIT statusShown(text);
}

ProgressIndicator& VemkoController::getSpinner()
{
    return *spinner;
}

TitledButton& VemkoController::getSendButton()
{
    return *sendButton;
}

const QStringList& VemkoController::getAttachments() const
{
    return attachments->getAttachments();
}

void VemkoController::exchangeStarted()
{
    ++m_openExchanges;
    updateSendEnabled();
}

void VemkoController::exchangeEnded()
{
    if (m_openExchanges > 0)
        --m_openExchanges;
    updateSendEnabled();
}

void VemkoController::updateSendEnabled()
{
    // Stop is always possible; a new run waits until the last exchange has ended.
    const bool finishing = !isRunning() && m_openExchanges > 0;
    const bool enabled = !m_loadingPage && !finishing;
    m_sendButtonWidget->setEnabled(enabled);
    m_mainWindow->ui().actionSend->setEnabled(enabled);
    m_sendButtonWidget->setToolTip(finishing ? tr("Finishing the message under way…")
                                             : tr("Send or stop (Ctrl+Return)"));
}

void VemkoController::beep()
{
    QApplication::beep();
}

void VemkoController::terminate()
{
    QCoreApplication::quit();
}

// ---- Settings and fields ----------------------------------------------------------------------

QString VemkoController::requiredField(const QLineEdit* field, const char* exceptionName, const char* reasonKey) const
{
    QString text = field->text();
    if (text.isEmpty())
        throw SettingException(QString::fromLatin1(exceptionName), localizedString(reasonKey));
    return text;
}

QString VemkoController::getTo() const
{
    return requiredField(to, "NoRecipientsEmail", "The 'Recipient Address:' value has not been specified.");
}

QString VemkoController::getToName() const
{
    return requiredField(name, "NoRecipientsName", "The 'Recipients Name:' value has not been specified.");
}

QString VemkoController::getSubject() const
{
    return subject->text();
}

QString VemkoController::getFrom() const
{
    return defaults->getFrom();
}

QString VemkoController::getFromName() const
{
    return defaults->getFromName();
}

std::optional<QString> VemkoController::getDefaultTo() const
{
    return defaults->getDefaultTo();
}

std::optional<QString> VemkoController::getDefaultToName() const
{
    return defaults->getDefaultToName();
}

int VemkoController::getSelectedContentType() const
{
    return defaults->getSelectedContentType();
}

int VemkoController::getSelectedCharacterSet() const
{
    return defaults->getSelectedCharacterSet();
}

int VemkoController::getSelectedLoginMechanism() const
{
    return defaults->getSelectedLoginMechanism();
}

bool VemkoController::useSSL() const
{
    return defaults->useSSL();
}

QString VemkoController::getServer() const
{
    return defaults->getServer();
}

int VemkoController::getPort() const
{
    return defaults->getPort();
}

int VemkoController::completionAction() const
{
    return defaults->completionAction();
}

QString VemkoController::getUsername() const
{
    return defaults->getUsername();
}

QString VemkoController::getPassword() const
{
    return defaults->getPassword();
}

bool VemkoController::wholeGroup() const
{
    return defaults->wholeGroup();
}

std::optional<QString> VemkoController::trustedCertificatesFile() const
{
    return defaults->trustedCertificatesFile();
}

TagGetters VemkoController::tagGetters() const
{
    return {[this] { return getTo(); }, [this] { return getToName(); }, [this] { return getFrom(); },
            [this] { return getFromName(); }, [this] { return getSubject(); }};
}

QString VemkoController::replaceTags(const QString& text) const
{
    return ::replaceTags(text, tagGetters());
}

QString VemkoController::escapedReplaceTags(const QString& html) const
{
    // In an HTML body a value is text, not markup: "Tom & Jerry <tj>" must show as written.
    return ::replaceTags(html, tagGetters(), [](const QString& value) { return value.toHtmlEscaped(); });
}

// ---- Message bodies ---------------------------------------------------------------------------

QString VemkoController::getMessage() const
{
    return replaceTags(message->toPlainText());
}

std::optional<QString> VemkoController::getHTMLMessage() const
{
    const std::optional<QString> html = exportHtml(*message->document(), getSelectedCharacterSet());
    if (!html)
        return std::nullopt;
    return escapedReplaceTags(*html);
}

std::optional<QString> VemkoController::getWebPageOrFileContents() const
{
    if (!webPageOrFileContents)
        return std::nullopt;
    return escapedReplaceTags(*webPageOrFileContents);
}

// ---- Recipient selection and the sent list ----------------------------------------------------

void VemkoController::abRecordSelected()
{
    if (wholeGroup()) {
        abGroupSelected();
        return;
    }
    people.reset();
    const QList<Person> records = m_peoplePickerWindow->selectedRecords();
    if (records.isEmpty())
        return;
    const Person& person = records.first();
    if (m_peoplePickerWindow->isKeyWindow()) {
        name->setText(person.fullName());
        const QStringList values = m_peoplePickerWindow->selectedValues();
        to->setText(values.isEmpty() ? person.primaryAddress().value_or(QString()) : values.first());
    }
}

bool VemkoController::abGroupSelected()
{
    const QList<Group> groups = m_peoplePickerWindow->selectedGroups();
    if (groups.size() != 1) {
        m_peoplePickerWindow->show();
        m_peoplePickerWindow->raise();
        m_peoplePickerWindow->activateWindow();
        doAlert(QStringLiteral("Select the group in the Contacts window."),
                QStringLiteral("When the \"Whole Group\" checkbox is selected in the Contacts window, select a group "
                               "and then command-click at least one group recipient."));
        return false;
    }
    const Group& group = groups.first();
    if (m_peoplePickerWindow->isKeyWindow()) {
        name->setText(group.name);
        to->setText(group.name);
    }
    queueGroup(group);
    return true;
}

void VemkoController::queueGroup(const Group& group)
{
    people = group.members;
    filterPeopleByRecipients();
}

void VemkoController::filterPeopleByRecipients()
{
    if (recipients.isEmpty() || !people)
        return;
    statusMsg(QStringLiteral("Filtering people by sent recipients..."));
    QList<Person> kept;
    kept.reserve(people->size());
    for (Person& person : *people) {
        const std::optional<QString> address = person.primaryAddress();
        if (address && recipientsContains(*address)) {
            statusMsg(QStringLiteral("Skipping %1").arg(*address));
            continue;
        }
        kept.append(std::move(person));
    }
    people = std::move(kept);
}

bool VemkoController::recipientsContains(const QString& address) const
{
    return recipients.contains(address);
}

void VemkoController::addRecipient(const QString& address)
{
    recipients.append(address);
    m_recipientsModel->appended();
}

void VemkoController::resetRecipients()
{
    recipients.clear();
    m_recipientsModel->reload();
}

// ---- Commands ---------------------------------------------------------------------------------

void VemkoController::addressBook()
{
    if (!m_peoplePickerWindow->isLoaded())
        reloadAddressBook();
    m_peoplePickerWindow->show();
    m_peoplePickerWindow->raise();
}

void VemkoController::reloadAddressBook()
{
    const QString path = defaults->addressBookPath();
    AddressBook book = AddressBook::load(path);
    for (const QString& problem : book.problems())
        statusMsg(problem);
    m_peoplePickerWindow->setAddressBook(std::move(book), path);
}

void VemkoController::textDidChange()
{
    people.reset();
}

void VemkoController::doAlert(const QString& text, const QString& informative)
{
    beep();
    auto* box =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Vemko"), text, QMessageBox::Ok, m_mainWindow.get());
    box->setInformativeText(informative);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void VemkoController::handleGetURLEvent(const QString& url)
{
    static const QString scheme = QStringLiteral("mailto:");
    if (!url.startsWith(scheme, Qt::CaseSensitive))
        return;
    // As handed over: a query stays in the field and nothing is decoded.
    to->setText(url.mid(scheme.size()));
}

void VemkoController::webPage()
{
    const CapturedPage page = m_pageCapture ? m_pageCapture() : captureFrontBrowserPage();
    if (!page.url) {
        doAlert(QString::fromUtf8(kCaptureFailedMessage), QString::fromUtf8(kCaptureFailedInformative));
        return;
    }
    webPageOrFile->setText(*page.url);
    if (page.title)
        subject->setText(*page.title);
}

void VemkoController::testEmail()
{
    Delivery* delivery = m_factory ? m_factory() : nullptr;
    if (!delivery) {
        statusMsg(tr("No mail transport is available."));
        return;
    }
    QString from;
    try {
        delivery->sendEmailNotification(*this,
                                        QStringLiteral("If you received this message, email functionality is working."),
                                        QStringLiteral("Vemko Test Email"));
        from = getFrom();
    } catch (const SettingException& e) {
        // Nothing was sent, so no alert may say otherwise.
        statusMsg(fillPlaceholders(localizedString("Error (%@): %@"), {e.name(), e.reason()}));
        return;
    }
    doAlert(QStringLiteral("A test email has been sent to %1").arg(from),
            QStringLiteral("Check the email account for this recipient to see if was sent successfully."));
}

void VemkoController::openConsole()
{
    openLogFile([](const QString& path) { Desktop::openFile(path); });
}

void VemkoController::goToWebsite()
{
    Desktop::openUrl(QUrl(QStringLiteral(VEMKO_WEBSITE_URL)));
}

void VemkoController::goToMAS()
{
    Desktop::openUrl(QUrl(QStringLiteral(VEMKO_STORE_URL)));
}

void VemkoController::showPreferences()
{
    m_preferencesWindow->show();
    m_preferencesWindow->raise();
    m_preferencesWindow->activateWindow();
}

bool VemkoController::selectPerson(const QString& address)
{
    if (!m_peoplePickerWindow->isLoaded())
        reloadAddressBook();
    for (const Person& person : m_peoplePickerWindow->addressBook().people()) {
        if (person.emails.contains(address, Qt::CaseInsensitive)) {
            people.reset();
            name->setText(person.fullName());
            to->setText(address);
            return true;
        }
    }
    return false;
}

bool VemkoController::selectGroup(const QString& groupName)
{
    if (!m_peoplePickerWindow->isLoaded())
        reloadAddressBook();
    for (const Group& group : m_peoplePickerWindow->addressBook().groups()) {
        if (group.name == groupName) {
            name->setText(group.name);
            to->setText(group.name);
            queueGroup(group);
            return true;
        }
    }
    return false;
}
