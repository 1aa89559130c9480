#include "VemkoController.h"

#include "AboutDialog.h"
#include "AttachmentListModel.h"
#include "AttachmentsWindow.h"
#include "BrowserCapture.h"
#include "ContactsWindow.h"
#include "Desktop.h"
#include "DoNotMailList.h"
#include "DoNotMailWindow.h"
#include "DraftStore.h"
#include "HtmlExport.h"
#include "ListFiles.h"
#include "LocalizedStrings.h"
#include "LogFile.h"
#include "LogPanel.h"
#include "MailboxActions.h"
#include "MailtoUrl.h"
#include "MainWindow.h"
#include "MessageTemplate.h"
#include "PageLoader.h"
#include "Preferences.h"
#include "PreferencesWindow.h"
#include "PreviewWindow.h"
#include "RecipientsWindow.h"
#include "RunHistoryWindow.h"
#include "SendLaterDialog.h"
#include "SenderCheck.h"
#include "SettingException.h"
#include "SettingsCheck.h"
#include "SetupPanel.h"
#include "TagReplacement.h"
#include "UserGuideWindow.h"
#include "WidgetAdapters.h"
#include "WindowConventions.h"

#include "SingleLine.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTextEdit>
#include <QTimer>

using RunState = RunController::RunState;

namespace {

/// Above this many people, the group question suggests an unsubscribe link.
constexpr qsizetype kUnsubscribeSuggestedAbove = 100;

/// Whether the log panel was shown when the window was last used.
const QString kLogPanelKey = QStringLiteral("window/logPanel");

/// What a queue's own files come to, as the group question shows it.
struct ListFilesSummary
{
    int count = 0;   ///< files named, passed or not
    int refused = 0; ///< of those, files the check refuses
    qint64 totalSize = 0;
    QStringList folders; ///< the folders they may come from
    QStringList details; ///< a line a file
};

ListFilesSummary summarizeListFiles(const QList<RunController::Recipient>& recipients)
{
    // The list behind the question is for looking through, not for a 100,000-person scroll.
    constexpr qsizetype kMaxDetails = 2000;
    ListFilesSummary summary;
    for (const RunController::Recipient& recipient : recipients) {
        const Person& person = recipient.person;
        if (person.attachments.isEmpty())
            continue;
        const QString folder = QDir::toNativeSeparators(person.attachmentFolder);
        if (!summary.folders.contains(folder))
            summary.folders.append(folder);
        for (const QString& path : person.attachments) {
            const CheckedListFile file = checkListFile(path, person.attachmentFolder);
            ++summary.count;
            summary.totalSize += file.size;
            summary.refused += file.passed() ? 0 : 1;
            if (summary.count <= kMaxDetails)
                summary.details.append(singleLine(recipient.address) + QStringLiteral(": ") +
                                       (file.passed()
                                            ? QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(file.path),
                                                                            AttachmentListModel::sizeText(file.size))
                                            : singleLine(file.problem)));
        }
    }
    if (summary.count > kMaxDetails)
        summary.details.append(QStringLiteral("…"));
    return summary;
}

} // namespace

VemkoController::VemkoController(std::shared_ptr<Preferences> defaults, DeliveryFactory factory, QObject* parent)
    : QObject(parent)
    , m_defaults(std::move(defaults))
    , m_mainWindow(std::make_unique<MainWindow>())
    , m_contactsWindow(std::make_unique<ContactsWindow>())
    , m_attachments(std::make_unique<AttachmentListModel>())
    , m_attachmentsWindow(std::make_unique<AttachmentsWindow>(m_attachments.get()))
{
    m_preferencesWindow = std::make_unique<PreferencesWindow>(m_defaults);
    m_statusThrottle = std::make_unique<Throttle>([this] { m_mainWindow->showStatus(m_statusLine); });
    m_recipientThrottle = std::make_unique<Throttle>([this] {
        // A person shown after the run ended would hide what the next Send mails.
        if (m_run->isRunning())
            m_mainWindow->showRecipientUnderWay(m_shownAddress, m_shownName);
    });
    connect(m_mainWindow->message()->document(), &QTextDocument::contentsChanged, this, [this] {
        m_htmlCache.clear();
        m_plainCache.reset();
    });

    m_run = std::make_unique<RunController>(m_defaults, std::move(factory));
    m_recipientsWindow = std::make_unique<RecipientsWindow>(m_run->sentRecipientsModel());
    setUpPageLoader();
    m_senderCheck = new SenderCheck(this);
    m_senderCheck->setCacheFile(SenderCheck::defaultCacheFile());
    connect(m_run.get(), &RunController::stateChanged, this, &VemkoController::followRunState);
    connect(m_run.get(), &RunController::statusShown, this, [this](const QString& line) {
        showStatus(line);
        Q_EMIT statusShown(line);
    });
    connect(m_run.get(), &RunController::progressChanged, this, &VemkoController::showProgress);
    connect(m_run.get(), &RunController::recipientStarted, this, &VemkoController::showRecipient);
    connect(m_run.get(), &RunController::queueChanged, this, &VemkoController::showQueue);
    connect(m_run.get(), &RunController::clearRequested, this, &VemkoController::reset);
    connect(m_run.get(), &RunController::alertRequested, this, &VemkoController::doAlert);
    connect(m_run.get(), &RunController::beepRequested, this, &VemkoController::beep);
    connect(m_run.get(), &RunController::quitRequested, this, &VemkoController::terminate);
    connect(m_run.get(), &RunController::pageFailed, this, &VemkoController::onPageFailed);
    connect(m_run.get(), &RunController::confirmationNeeded, this, &VemkoController::askBeforeTheFirstMessage);
    // A script's refused send says so in the log; the user pressed Send and is told in a box.
    connect(m_run.get(), &RunController::runRefused, this, [this](const QString& reason) {
        if (m_runOrigin == SendOrigin::User)
            doAlert(tr("The mailing was not started."), reason, RunController::AlertKind::Warning);
    });
    connect(m_run.get(), &RunController::scheduledMissed, this, &VemkoController::askAboutMissed);
    connect(m_run.get(), &RunController::scheduleChanged, this, [this] {
        if (!m_historyWindow || !m_historyWindow->isVisible())
            return;
        // A copy: the reload replaces the runs the selected path belongs to.
        const int selected = m_historyWindow->selectedRun();
        const QString path = selected >= 0 ? m_historyWindow->runs().at(selected).path : QString();
        m_historyWindow->reload(path);
    });
    if (const std::optional<QString> journals = SendJournal::defaultFolder()) {
        m_run->setJournalFolder(*journals);
        m_run->setLockFile(RunLock::defaultPath(), RunLock::Front::Window);
    }
    m_run->setDoNotMailFile(DoNotMailList::defaultPath());

    rememberPlace(m_mainWindow.get());
    connectCommands();
    setUpSecondaryWindows();
    followTheMessage();
    // The list last used is read at once, off this thread, so that Send knows its columns as tags
    // before the Contacts window is ever opened. A default folder never made is no list to read.
    m_mainWindow->setRecentLists(m_defaults->recentRecipientLists());
    m_mainWindow->setRecentTemplates(m_defaults->recentTemplates());
    const QString book = m_defaults->addressBookPath();
    if (QFileInfo::exists(book.startsWith(QLatin1String("~/")) ? QDir::homePath() + book.mid(1) : book))
        m_contactsWindow->setSource(book);
    if (QSettings(QStringLiteral("Corvane Software"), QStringLiteral("Vemko")).value(kLogPanelKey).toBool())
        setLogPanelShown(true);
}

VemkoController::~VemkoController()
{
    // Windows still open at the end keep their places; a closed one kept its place as it closed.
    for (QWidget* window :
         std::initializer_list<QWidget*>{m_mainWindow.get(), m_contactsWindow.get(), m_attachmentsWindow.get(),
                                         m_preferencesWindow.get(), m_recipientsWindow.get(), m_previewWindow.get(),
                                         m_historyWindow.get(), m_userGuide.get(), m_doNotMailWindow.get()})
        if (window && window->isVisible())
            keepPlace(window);
    // The run goes first: it may still tell the windows something as it ends.
    m_run.reset();
}

void VemkoController::setUpPageLoader()
{
    m_pageLoader = new PageLoader([this](const QString& text) { statusMsg(text); }, this);
    connect(m_pageLoader, &PageLoader::finished, this, [this](const PageOutcome& outcome) {
        if (const RunController::PageDone done = std::exchange(m_pageDone, nullptr))
            done(outcome);
    });
    m_run->setPageSource(
        [this](const QString& address, RunController::PageDone done) {
            // Without a page to fetch the run goes on at once, inside this Send.
            if (!PageLoader::namesWebPage(address)) {
                done(PageOutcome::none());
                return;
            }
            m_pageLoader->setSizeLimit(qint64(m_defaults->webPageSizeLimitMB()) * 1024 * 1024);
            m_pageDone = std::move(done);
            m_pageLoader->fetch(address);
        },
        [this] {
            m_pageDone = nullptr;
            m_pageLoader->cancel();
        });
}

void VemkoController::connectCommands()
{
    // The commands of the menus and the main window, and what the other windows ask for.
    connect(m_mainWindow.get(), &MainWindow::commandTriggered, this, &VemkoController::carryOut);
    connect(m_recipientsWindow.get(), &RecipientsWindow::resetRequested, this, &VemkoController::resetRecipients);
    connect(m_recipientsWindow.get(), &RecipientsWindow::retryRefusedRequested, this, &VemkoController::retryRefused);
    connect(m_recipientsWindow.get(), &RecipientsWindow::historyRequested, this, [this] { showRunHistory({}); });
    connect(m_recipientsWindow.get(), &RecipientsWindow::doNotMailRequested, this, &VemkoController::addToDoNotMail);
    connectMailbox();
    connect(m_contactsWindow.get(), &ContactsWindow::reloadRequested, this, &VemkoController::reloadAddressBook);
    connect(m_contactsWindow.get(), &ContactsWindow::loaded, this, [this] {
        for (const QString& problem : m_contactsWindow->addressBook().problems())
            statusMsg(problem);
    });
    // A list opened in the Contacts window or the File menu becomes the source; a source changed in
    // Preferences is read.
    connect(m_contactsWindow.get(), &ContactsWindow::sourceOpened, this, &VemkoController::openRecipientList);
    connect(m_mainWindow.get(), &MainWindow::recentListChosen, this, &VemkoController::openRecipientList);
    connect(m_mainWindow.get(), &MainWindow::recentTemplateChosen, this, &VemkoController::openTemplate);
    connect(m_preferencesWindow.get(), &PreferencesWindow::addressBookChanged, this, [this] {
        if (m_contactsWindow->isLoaded() || m_contactsWindow->isVisible())
            reloadAddressBook();
    });
    connect(m_contactsWindow.get(), &ContactsWindow::wholeGroupToggled, this, [this](bool on) {
        m_defaults->setValue(PreferenceKeys::wholeGroup, on);
        if (!on)
            m_run->dropQueue(); // back to one person, whether or not one is picked
    });
}

void VemkoController::carryOut(MainWindow::Command command)
{
    using Command = MainWindow::Command;
    switch (command) {
    case Command::NewMessage:
        return newMessage();
    case Command::NewFromTemplate:
        return chooseTemplateToOpen();
    case Command::SaveTemplate:
        return chooseTemplateToSave();
    case Command::ExportMessages:
        return exportMessages();
    case Command::Send:
        return send(SendOrigin::User);
    case Command::SendLater:
        return sendLater();
    case Command::TestEmail:
        return testEmail();
    case Command::TestToMe:
        return sendTestToMe();
    case Command::WebPage:
        return webPage();
    case Command::OpenRecipientList:
        return chooseRecipientList();
    case Command::AddFiles:
        return addFiles();
    case Command::Quit:
        return requestQuit(true);
    case Command::Preferences:
        return showPreferences();
    case Command::DoNotMailList:
        return showWindow(doNotMailWindow());
    case Command::UnsubscribeRequests:
        return readUnsubscribeRequests();
    case Command::Contacts:
        return addressBook();
    case Command::Attachments:
        return showWindow(m_attachmentsWindow.get());
    case Command::Recipients:
        showMailboxCommands();
        return showWindow(m_recipientsWindow.get());
    case Command::Preview:
        return showPreview();
    case Command::LogPanel:
        return setLogPanelShown(m_mainWindow->isLogPanelShown());
    case Command::ShowLog:
        return showLog();
    case Command::UserGuide:
        return showUserGuide();
    case Command::Website:
        return openWebsite();
    case Command::Store:
        return openStorePage();
    case Command::About:
        return showAbout();
    case Command::InsertField:
        return offerFields();
    }
}

void VemkoController::setUpSecondaryWindows()
{
    m_previewWindow = std::make_unique<PreviewWindow>(
        PreviewWindow::Source{[this] { return m_run->previewRecipients(fieldsRecipient()); },
                              [this](const RunController::Recipient& recipient) { return previewRequest(recipient); },
                              [this] { return webPageAddress(); }, [this] { return tagProblemLines(); }});
    connect(m_previewWindow.get(), &PreviewWindow::testRequested, this,
            [this](const RunController::Recipient& recipient) { sendTestOf(recipient); });
    connect(m_previewWindow.get(), &PreviewWindow::testsRequested, this,
            [this](const QList<RunController::Recipient>& recipients) {
                for (const RunController::Recipient& recipient : recipients)
                    sendTestOf(recipient);
            });
    connect(m_attachmentsWindow.get(), &AttachmentsWindow::summaryChanged, m_mainWindow.get(),
            &MainWindow::setAttachmentsSummary);
    for (QWidget* window : std::initializer_list<QWidget*>{m_contactsWindow.get(), m_attachmentsWindow.get(),
                                                           m_preferencesWindow.get(), m_recipientsWindow.get()})
        installCloseShortcuts(window);
}

void VemkoController::followTheMessage()
{
    // The preview and the draft follow the message as it is written.
    m_draftTimer = new QTimer(this);
    m_draftTimer->setSingleShot(true);
    m_draftTimer->setInterval(1000);
    connect(m_draftTimer, &QTimer::timeout, this, &VemkoController::saveDraft);
    connect(m_mainWindow.get(), &MainWindow::messageChanged, this, &VemkoController::messageEdited);
    connect(m_attachments.get(), &QAbstractItemModel::rowsInserted, this, &VemkoController::messageEdited);
    connect(m_attachments.get(), &QAbstractItemModel::rowsRemoved, this, &VemkoController::messageEdited);
    connect(m_attachments.get(), &QAbstractItemModel::rowsMoved, this, &VemkoController::messageEdited);
    connect(m_attachments.get(), &QAbstractItemModel::modelReset, this, &VemkoController::messageEdited);
    const auto followRecipients = [this] { m_previewWindow->scheduleRefresh(); };
    connect(m_mainWindow.get(), &MainWindow::recipientChanged, this, followRecipients);
    connect(m_run.get(), &RunController::stateChanged, this, followRecipients);
}

void VemkoController::setUpFields()
{
    m_run->dropQueue();
    m_run->resetRecipients();
    // The window hands over what the user picked; the run never reads the window.
    connect(m_contactsWindow.get(), &ContactsWindow::personChosen, this, &VemkoController::onPersonChosen);
    connect(m_contactsWindow.get(), &ContactsWindow::groupChosen, this, &VemkoController::onGroupChosen);
    connect(m_contactsWindow.get(), &ContactsWindow::nameSelectionDidChange, this, [this] {
        if (m_defaults->wholeGroup() && m_contactsWindow->selectedGroups().size() != 1)
            queueSelectedGroup(); // says what is missing
    });
    {
        const QSignalBlocker blocker(m_contactsWindow.get());
        m_contactsWindow->setWholeGroup(m_defaults->wholeGroup());
    }

    m_mainWindow->setRecipient(m_defaults->getDefaultTo().value_or(QString()),
                               m_defaults->getDefaultToName().value_or(QString()));
    // Only the user's own edits reach onRecipientEdited; the code's changes do not.
    connect(m_mainWindow.get(), &MainWindow::recipientEdited, this, &VemkoController::onRecipientEdited);
    connect(m_mainWindow.get(), &MainWindow::dropGroupRequested, this, &VemkoController::dropQueuedGroup);

    followContentType();
    connect(m_preferencesWindow.get(), &PreferencesWindow::contentTypeChanged, this,
            &VemkoController::followContentType);

    installSetupPanel(m_mainWindow.get(), m_defaults, m_run.get());
    followRunState();
    statusMsg(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Ready.")));
}

void VemkoController::followContentType()
{
    // Plain-text messages carry no formatting: the bar that makes it rests.
    const bool html = m_defaults->getSelectedContentType() == ContentType::Html;
    m_mainWindow->setFormatBarEnabled(
        html, html ? QString() : tr("The message is sent as plain text (Preferences ▸ Message ▸ Format)."));
}

// ---- The run ----------------------------------------------------------------------------------

void VemkoController::send(SendOrigin origin)
{
    if (!m_mainWindow->isSendEnabled())
        return;
    if (m_run->state() != RunState::Idle) {
        m_run->stop();
        return;
    }
    if (origin == SendOrigin::User) {
        confirmBeforeSending([this, origin] {
            // The answer may come when things have moved on: only an idle run starts.
            if (m_run->state() == RunState::Idle)
                sendUnlessAlreadyMailed(origin);
        });
        return;
    }
    sendUnlessAlreadyMailed(origin);
}

void VemkoController::startRun(SendOrigin origin, bool withPage, bool confirmFirst)
{
    m_runOrigin = origin;
    Mailing mailing;
    try {
        mailing = makeMailing();
    } catch (const SettingException& e) {
        m_run->cannotStart(e.statusLine());
        return;
    }
    if (!withPage)
        mailing.pageAddress.clear();
    if (const Mailing* resumed = m_run->mailing(); resumed && resumed->digest() != mailing.digest())
        statusMsg(tr("The mailing goes on with the message it began with; changes apply to the next mailing."));
    m_run->start(std::move(mailing), fieldsRecipient(), confirmFirst);
}

Mailing VemkoController::makeMailing(bool withDigests) const
{
    Mailing mailing;
    mailing.takeSettings(*m_defaults);
    mailing.subject = subject();
    mailing.plainText = plainText();
    if (mailing.contentType == ContentType::Html) {
        mailing.html = html(mailing.characterSet);
        mailing.inlineImages = inlineImages(mailing.characterSet);
    }
    for (const QString& path : attachments())
        mailing.attachments.append(MailingAttachment::describe(path, withDigests));
    mailing.pageAddress = webPageAddress();
    return mailing;
}

RunController::Recipient VemkoController::fieldsRecipient() const
{
    RunController::Recipient recipient{recipientAddress(), recipientName(), {}};
    // A person picked from the address book brings their own tags while the fields still name them.
    if (m_chosenPerson && m_chosenPerson->emails.contains(recipient.address, Qt::CaseInsensitive))
        recipient.person = *m_chosenPerson;
    return recipient;
}

DeliveryRequest VemkoController::previewRequest(const RunController::Recipient& recipient) const
{
    Mailing mailing = makeMailing(false);
    mailing.page = m_run->lastPage();
    return mailing.requestFor(recipient, checkListFiles(recipient.person).paths);
}

QString VemkoController::getMessage() const
{
    return makeMailing(false).plainBodyFor(fieldsRecipient());
}

std::optional<QString> VemkoController::getHTMLMessage() const
{
    Mailing mailing = makeMailing(false);
    mailing.html = html(mailing.characterSet);
    return mailing.htmlBodyFor(fieldsRecipient());
}

void VemkoController::sendTestOf(const RunController::Recipient& recipient)
{
    try {
        Mailing mailing = makeMailing();
        mailing.page = m_run->lastPage();
        m_run->sendTestMessage(mailing, recipient);
    } catch (const SettingException& e) {
        statusMsg(e.statusLine());
    }
}

void VemkoController::showProgress(const RunProgress& progress)
{
    ProgressBarIndicator& bar = m_mainWindow->progress();
    using Kind = RunProgress::Kind;
    switch (progress.kind) {
    case Kind::Steps:
        bar.setStyle(ProgressIndicator::Style::Bar);
        bar.setIndeterminate(false);
        bar.setMinValue(0);
        bar.setMaxValue(progress.total);
        bar.setDoubleValue(progress.done);
        return;
    case Kind::Busy:
        bar.setStyle(ProgressIndicator::Style::Spinning);
        bar.setIndeterminate(true);
        bar.startAnimation();
        return;
    case Kind::Stopped:
        bar.stopAnimation();
        return;
    case Kind::Done:
        bar.setStyle(ProgressIndicator::Style::Spinning);
        bar.setIndeterminate(true);
        bar.stopAnimation();
        return;
    }
}

void VemkoController::onPageFailed(const QString& reason)
{
    // A script's run has failed, and says so in the log; only the user is asked.
    if (m_runOrigin != SendOrigin::User)
        return;
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Vemko"), tr("Send without the web page?"),
                                QMessageBox::Yes | QMessageBox::No, m_mainWindow.get());
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(tr("The web page could not be fetched: %1").arg(singleLine(reason)));
    box->setDefaultButton(QMessageBox::No);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this](int answer) {
        if (answer == QMessageBox::Yes && m_run->state() == RunState::Idle)
            startRun(SendOrigin::User, false, true);
    });
    box->open();
}

void VemkoController::sendUnlessAlreadyMailed(SendOrigin origin)
{
    // One recipient from the fields who was mailed this session: a second copy only when asked for.
    const QString address = recipientAddress();
    const std::optional<SentList::Mailed> mailed =
        m_run->hasPeopleQueue() ? std::nullopt : m_run->sentList().mailed(address);
    const auto go = [this, origin] {
        // Every setting a run lacks is named at once, with the way to Preferences; the run itself
        // still says on the status line what stopped it.
        const QList<SettingProblem> problems = settingProblems(*m_defaults);
        if (!problems.isEmpty())
            showSettingProblems(m_mainWindow.get(), problems,
                                [this](const char* key) { m_preferencesWindow->focusSetting(key); });
        showRunWindow();
        // The user's group question comes once the page is there, and names what it loads.
        startRun(origin, true, origin == SendOrigin::User);
    };
    if (!mailed) {
        go();
        return;
    }
    auto* box = new QMessageBox(
        QMessageBox::Question, QStringLiteral("Vemko"),
        tr("%1 was mailed at %2 (%3). Send again?")
            .arg(singleLine(address), mailed->time.toString(QStringLiteral("HH:mm")), singleLine(mailed->subject)),
        QMessageBox::NoButton, m_mainWindow.get());
    box->setTextFormat(Qt::PlainText);
    QPushButton* again = box->addButton(tr("Send Again"), QMessageBox::AcceptRole);
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(QMessageBox::Cancel);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, again, go](QAbstractButton* button) {
        if (button == again && m_run->state() == RunState::Idle)
            go();
    });
    box->open();
}

bool VemkoController::sendFromScript(bool again)
{
    if (m_run->isRunning())
        return true;
    if (!again && !m_run->hasPeopleQueue()) {
        if (const std::optional<SentList::Mailed> mailed = m_run->sentList().mailed(recipientAddress())) {
            const QString warning =
                tr("Warning: not sent: %1 was mailed at %2 (%3); send-again sends it anyway.")
                    .arg(singleLine(recipientAddress()), mailed->time.toString(QStringLiteral("HH:mm")),
                         singleLine(mailed->subject));
            logStatusLine(warning);
            qWarning("Vemko: %s", qPrintable(warning));
            return false;
        }
    }
    showRunWindow();
    startRun(SendOrigin::Script);
    return true;
}

QStringList VemkoController::tagProblemLines() const
{
    // A tag written wrong would reach every recipient as written; a list's columns are tags too.
    const QList<RunController::Recipient> recipients = m_run->previewRecipients(fieldsRecipient());
    QStringList fieldNames;
    if (!recipients.isEmpty())
        for (const auto& field : recipients.first().person.fields)
            fieldNames.append(field.first);
    // A person typed into the fields has no columns, but a tag of the list read is no typo.
    if (const QList<Person>& people = m_contactsWindow->addressBook().people(); !people.isEmpty())
        for (const auto& field : people.first().fields)
            if (!fieldNames.contains(field.first))
                fieldNames.append(field.first);
    const std::optional<QString> html = this->html(m_defaults->getSelectedCharacterSet());
    // Only the body of the HTML: its style sheet has braces of its own. Its tags are the plain text's,
    // whose lines are the editor's; the HTML adds only what the plain text does not show.
    const QString htmlBody =
        html ? html->mid(std::max<qsizetype>(0, html->indexOf(QLatin1String("<body")))) : QString();
    QList<std::pair<QString, TagProblem>> found;
    QSet<QString> seen;
    for (const TagProblem& problem : tagProblems(subject(), fieldNames))
        found.append({tr("Subject"), problem});
    for (const TagProblem& problem : tagProblems(plainText(), fieldNames)) {
        found.append({tr("Line %1").arg(problem.line), problem});
        seen.insert(problem.written);
    }
    for (const TagProblem& problem : tagProblems(htmlBody, fieldNames, TagMarkup::Html))
        if (!seen.contains(problem.written))
            found.append({tr("HTML"), problem});

    QStringList lines;
    for (const auto& [where, problem] : found) {
        switch (problem.kind) {
        case TagProblem::Kind::UnknownName:
            lines << (problem.corrected.isEmpty()
                          ? tr("%1: %2 is not a tag.").arg(where, problem.written)
                          : tr("%1: %2 is not a tag; did you mean %3?").arg(where, problem.written, problem.corrected));
            break;
        case TagProblem::Kind::UnknownColumn:
            lines << (problem.corrected.isEmpty() ? tr("%1: %2 names no column.").arg(where, problem.written)
                                                  : tr("%1: %2 names no column; did you mean %3?")
                                                        .arg(where, problem.written, problem.corrected));
            break;
        case TagProblem::Kind::IfWithoutEnd:
            lines << tr("%1: %2 has no {end}.").arg(where, problem.written);
            break;
        case TagProblem::Kind::ElseWithoutIf:
        case TagProblem::Kind::EndWithoutIf:
            lines << tr("%1: %2 has no {if} before it.").arg(where, problem.written);
            break;
        case TagProblem::Kind::SecondElse:
            lines << tr("%1: %2 is a second {else} of the same {if}.").arg(where, problem.written);
            break;
        }
    }
    return lines;
}

void VemkoController::offerFields()
{
    using Field = MainWindow::InsertableField;
    const QList<RunController::Recipient> recipients = m_run->previewRecipients(fieldsRecipient());
    const RunController::Recipient first = recipients.isEmpty() ? RunController::Recipient() : recipients.first();
    const auto setting = [](auto getter) {
        try {
            return getter();
        } catch (const SettingException&) {
            return QString();
        }
    };
    // A built-in tag shows how it is written, so the picker also teaches the tags.
    const auto builtInField = [](const char* tag, const QString& name, const QString& sample) {
        const QString written = QLatin1Char('{') + QLatin1String(tag) + QLatin1Char('}');
        return Field{written, name + QLatin1Char(' ') + written, sample};
    };
    const QList<Field> builtIn{
        builtInField("to", tr("Recipient's address"), first.address),
        builtInField("toName", tr("Recipient's name"), first.name),
        builtInField("firstName", tr("First name"), first.person.firstName),
        builtInField("lastName", tr("Last name"), first.person.lastName),
        builtInField("from", tr("Your address"), setting([this] { return m_defaults->getFrom(); })),
        builtInField("fromName", tr("Your name"), setting([this] { return m_defaults->getFromName(); })),
        builtInField("subject", tr("Subject"), subject())};
    // The queue's person brings the columns; a person typed into the fields has none, but the list read has.
    QList<std::pair<QString, QString>> columns = first.person.fields;
    if (columns.isEmpty())
        if (const QList<Person>& people = m_contactsWindow->addressBook().people(); !people.isEmpty())
            for (const auto& field : people.first().fields)
                columns.append({field.first, QString()});
    QList<Field> listFields;
    for (const auto& [header, value] : columns)
        if (!header.trimmed().isEmpty())
            listFields.append({QLatin1Char('{') + header.trimmed() + QLatin1Char('}'), header.trimmed(), value});
    m_mainWindow->setInsertableFields(builtIn, listFields);
}

void VemkoController::confirmBeforeSending(std::function<void()> go)
{
    enum Answer
    {
        SendAnswer,
        CancelAnswer
    };
    const QStringList lines = tagProblemLines();
    if (lines.isEmpty()) {
        go();
        return;
    }
    ask({lines.join(QLatin1Char('\n')),
         tr("Such text is sent as written. Send anyway, or cancel and correct it."),
         {{tr("Send Anyway"), SendAnswer}, {tr("Cancel"), CancelAnswer}},
         CancelAnswer},
        [go](int answer) {
            if (answer == SendAnswer)
                go();
        });
}

namespace {

/// Each finding of the sender check as a line of its own, marked so that wrapped lines still read apart.
QString findingLines(const QStringList& findings)
{
    QStringList lines;
    for (const QString& finding : findings)
        lines << QStringLiteral("• ") + finding;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void VemkoController::askBeforeTheFirstMessage()
{
    enum Answer
    {
        SendAnswer,
        PreviewAnswer,
        CancelAnswer
    };
    const Mailing* mailing = m_run->mailing();
    const QList<RunController::Recipient> recipients = m_run->previewRecipients(fieldsRecipient());
    // Files a list names for its people are always shown before they go, question or not: the list
    // may come from someone else.
    const ListFilesSummary files = summarizeListFiles(recipients);
    if (!mailing || !m_run->hasPeopleQueue() ||
        !((recipients.size() > 1 && m_defaults->confirmGroupSend()) || files.count > 0)) {
        m_run->confirm(true);
        return;
    }
    const QString subjectText = mailing->subject.trimmed();
    const QString title = subjectText.isEmpty() ? tr("this message") : QStringLiteral("\"%1\"").arg(subjectText);
    const int skipped = m_run->groupSkipped();
    const QString name = m_run->groupName();
    Question group;
    const QString filter = m_run->groupFilter();
    if (!name.isEmpty() && !filter.isEmpty())
        group.text =
            tr("Send %1 to %2 of %3 people in %4 (%5)?")
                .arg(title, QLocale().toString(recipients.size()),
                     QLocale().toString(std::max<qsizetype>(m_run->wholeGroupSize(), recipients.size())), name, filter);
    else
        group.text = name.isEmpty() ? tr("Send %1 to %2 people?").arg(title).arg(recipients.size())
                                    : tr("Send %1 to %2 people in %3?").arg(title).arg(recipients.size()).arg(name);
    if (skipped > 0)
        group.text += QLatin1Char(' ') + (skipped == 1 ? tr("(1 already mailed is skipped.)")
                                                       : tr("(%1 already mailed are skipped.)").arg(skipped));
    QStringList informative{
        tr("Each of them gets their own message. Preferences ▸ Sending can turn this question off.")};
    if (files.count > 0) {
        const QString size = AttachmentListModel::sizeText(files.totalSize);
        const QString folders = files.folders.join(QStringLiteral(", "));
        informative = {
            files.count == 1
                ? tr("The list attaches 1 file of its own to these messages, %1, from %2.").arg(size, folders)
                : tr("The list attaches %1 files of its own to these messages, %2 in all, from %3.")
                      .arg(QLocale().toString(files.count), size, folders)};
        if (files.refused > 0)
            informative << tr("%1 of them may not be attached; those people will be refused.")
                               .arg(QLocale().toString(files.refused));
        informative << tr("Show Details lists every file.");
    }
    // Images a page loads from the web tell their sites when, and from where, a message was opened.
    if (mailing->page && mailing->pageRemoteImages > 0)
        informative << (mailing->pageRemoteImages == 1
                            ? tr("The web page loads 1 image from %1 when a recipient opens it.")
                                  .arg(mailing->pageRemoteImageHosts.value(0))
                            : tr("The web page loads %1 images from %2 when a recipient opens it.")
                                  .arg(QLocale().toString(mailing->pageRemoteImages),
                                       mailing->pageRemoteImageHosts.mid(0, 3).join(QStringLiteral(", "))));
    if (recipients.size() > kUnsubscribeSuggestedAbove && !mailing->addUnsubscribeLink)
        informative << tr("For a group this large, the big mail services expect a way to unsubscribe: "
                          "Preferences ▸ Message ▸ Add an unsubscribe link.");
    group.informative = informative.join(QLatin1Char(' '));
    group.buttons = {{tr("Send"), SendAnswer}, {tr("Preview"), PreviewAnswer}, {tr("Cancel"), CancelAnswer}};
    group.escape = CancelAnswer;
    group.defaultAnswer = files.count > 0 ? CancelAnswer : SendAnswer;
    group.details = files.details.join(QLatin1Char('\n'));
    // What receivers' filters will make of the sender: the checks that need no network go into the
    // question at once, the domain's DNS records when they come, never holding the question up.
    const bool checkSender = recipients.size() > 1;
    const QStringList senderFindings =
        checkSender
            ? SenderCheck::localFindings({mailing->from, mailing->username, mailing->server, int(recipients.size())})
            : QStringList();
    if (!senderFindings.isEmpty())
        group.informative += QStringLiteral("\n\n") + findingLines(senderFindings);
    QMessageBox* box = ask(group, [this](int answer) {
        m_senderCheck->cancel();
        m_run->confirm(answer == SendAnswer);
        if (answer == PreviewAnswer)
            showPreview();
    });
    if (checkSender) {
        connect(m_senderCheck, &SenderCheck::domainChecked, box,
                [box, local = !senderFindings.isEmpty()](const QString&, const QStringList& findings) {
                    addSenderFindings(box, findings, local);
                });
        m_senderCheck->check(mailing->from);
    }
}

void VemkoController::addSenderFindings(QMessageBox* box, const QStringList& findings, bool afterOthers)
{
    if (findings.isEmpty())
        return;
    box->setInformativeText(box->informativeText() + (afterOthers ? QStringLiteral("\n") : QStringLiteral("\n\n")) +
                            findingLines(findings));
}

QMessageBox* VemkoController::ask(const Question& question, std::function<void(int answer)> then)
{
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Vemko"), QString(), QMessageBox::NoButton,
                                m_mainWindow.get());
    setPlainTexts(box, question.text, question.informative);
    // The details are a plain-text view: file names from a list show as written.
    if (!question.details.isEmpty())
        box->setDetailedText(question.details);
    auto answers = std::make_shared<QHash<QAbstractButton*, int>>();
    for (const auto& [title, answer] : question.buttons) {
        QPushButton* button =
            box->addButton(title, answer == question.escape ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
        answers->insert(button, answer);
        if (answer == question.escape)
            box->setEscapeButton(button);
        if (question.defaultAnswer ? answer == *question.defaultAnswer : answers->size() == 1)
            box->setDefaultButton(button);
    }
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // A question asked during a run holds it: no new message starts before the answer.
    const bool held = m_run->isHeld();
    m_run->setHeld(true);
    connect(box, &QMessageBox::finished, this, [this, box, answers, held, escape = question.escape, then] {
        m_run->setHeld(held);
        then(answers->value(box->clickedButton(), escape));
    });
    box->open();
    return box;
}

bool VemkoController::retryRefused()
{
    if (!m_run->retryRefused())
        return false;
    if (!m_run->isRunning())
        startRun(SendOrigin::Script);
    return true;
}

void VemkoController::followRunState()
{
    // The button's title, its state and the indicator follow the run state, and only it.
    const RunState state = m_run->state();
    const QString title = state == RunState::Idle ? localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Send"))
                                                  : localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Stop"));
    m_mainWindow->setSendTitle(title, state == RunState::Stopping ? tr("Finishing the message under way…")
                                      : state == RunState::Idle   ? tr("Send or stop (Ctrl+Return)")
                                                                  : tr("Stop the mailing (Ctrl+Return). Changes to the "
                                                                         "message apply to the next mailing."));
    // The editor stays open during a run; what is written there is not what this run sends.
    m_mainWindow->setRunNote(state == RunState::Idle ? QString()
                                                     : tr("A mailing is under way with the message as it was at Send: "
                                                          "changes here apply to the next mailing."));
    // While the page loads, Stop ends the fetch at once.
    m_mainWindow->setSendEnabled(state != RunState::Stopping);
    // The last error or the summary of a run stays readable in full until the next run starts.
    if (state != RunState::Idle && !m_runUnderWay)
        m_mainWindow->showLastResult(QString());
    if (state == RunState::Idle && m_runUnderWay && !m_statusLine.isEmpty())
        m_mainWindow->showLastResult(m_statusLine);
    m_runUnderWay = state != RunState::Idle;
    if (state == RunState::Idle) {
        // A run's last lines, person and step show at once.
        m_statusThrottle->flush();
        m_recipientThrottle->flush();
        m_mainWindow->progress().flush();
        if (!m_run->hasPeopleQueue())
            m_mainWindow->progress().stopAnimation();
        showQueue();
    }
}

void VemkoController::showQueue()
{
    if (m_run->isRunning())
        return; // the fields show the person under way
    if (m_run->hasPeopleQueue()) {
        const QString group = singleLine(m_run->groupName(), 80);
        const qsizetype people = m_run->peopleQueue()->size();
        const QString count = people == 0   ? tr("nobody left to mail")
                              : people == 1 ? tr("1 person")
                                            : tr("%1 people").arg(QLocale().toString(people));
        QStringList help{tr("Send mails each of them their own message.")};
        if (m_run->groupSkipped() > 0)
            help << tr("%1 mailed before are left out.").arg(QLocale().toString(m_run->groupSkipped()));
        help << tr("To write to one person, untick Whole Group in Contacts or click the button at the end of the "
                   "field.");
        m_mainWindow->showQueuedGroup(group.isEmpty() ? count : QStringLiteral("%1 — %2").arg(group, count),
                                      help.join(QLatin1Char(' ')));
        return;
    }
    // The fields named a queue or a run's person: now they name whom Send would mail.
    if (!m_mainWindow->isRecipientEditable())
        m_mainWindow->setRecipient(m_defaults->getDefaultTo().value_or(QString()),
                                   m_defaults->getDefaultToName().value_or(QString()));
}

void VemkoController::dropQueuedGroup()
{
    m_run->dropQueue();
    // One person again: the Contacts window's pick names a person, not a group.
    m_defaults->setValue(PreferenceKeys::wholeGroup, false);
    m_contactsWindow->setWholeGroup(false);
    m_mainWindow->recipientAddressField()->setFocus();
}

void VemkoController::reset()
{
    m_mainWindow->clearMessage();
    statusMsg(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Ready.")));
    m_mainWindow->setRecipient(m_defaults->getDefaultTo().value_or(QString()),
                               m_defaults->getDefaultToName().value_or(QString()));
    showQueue(); // a group kept queued is what the next Send mails
}

void VemkoController::terminate()
{
    saveDraft(); // the message written so far is kept without asking
    // exit, not quit: quit stops when a window (a question still open, say) declines to close.
    QCoreApplication::exit(0);
}

void VemkoController::requestQuit(bool ask)
{
    if (!m_run->isRunning()) {
        terminate();
        return;
    }
    if (!ask) {
        stopThenQuit();
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Vemko"),
                                tr("A mailing is under way (%1 of %2 sent). Stop after the message under way and quit?")
                                    .arg(m_run->countSent())
                                    .arg(m_run->runSize()),
                                QMessageBox::NoButton, m_mainWindow.get());
    QPushButton* quit = box->addButton(tr("Stop and Quit"), QMessageBox::AcceptRole);
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(QMessageBox::Cancel);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // While the user reads the question no new message starts; the one under way finishes.
    m_run->setHeld(true);
    connect(box, &QMessageBox::finished, this, [this, box, quit] {
        const bool quitting = box->clickedButton() == quit;
        if (quitting)
            stopThenQuit();
        m_run->setHeld(false);
    });
    box->open();
}

void VemkoController::stopThenQuit()
{
    m_run->stop();
    if (!m_run->isRunning()) {
        terminate();
        return;
    }
    // The outcome of the message under way is recorded first; a server that never answers does not
    // hold the quit for long (its person is then uncertain at the next start).
    connect(m_run.get(), &RunController::stateChanged, this, [this](RunController::RunState state) {
        if (state == RunState::Idle)
            terminate();
    });
    QTimer::singleShot(std::chrono::seconds(30), this, &VemkoController::terminate);
}

// ---- A run cut short ---------------------------------------------------------------------------

void VemkoController::showRunHistory(const QString& path)
{
    if (!m_historyWindow) {
        m_historyWindow = std::make_unique<RunHistoryWindow>(SendJournal::defaultFolder().value_or(QString()));
        connect(m_historyWindow.get(), &RunHistoryWindow::resumeRequested, this, [this](const QString& journal) {
            const std::optional<SendJournal::Run> run = unfinishedRun();
            if (run && run->path == journal)
                askToResume();
            else
                statusMsg(tr("Only the newest unfinished mailing can be resumed."));
        });
        connect(m_historyWindow.get(), &RunHistoryWindow::doNotMailRequested, this, &VemkoController::addToDoNotMail);
        connect(m_historyWindow.get(), &RunHistoryWindow::checkBouncesRequested, this,
                [this](const QString& journal) { m_mailbox->checkBounces(journal, m_historyWindow.get()); });
        connect(m_historyWindow.get(), &RunHistoryWindow::startNowRequested, this, [this](const QString& journal) {
            const std::optional<SendJournal::Run>& waiting = m_run->scheduled();
            if (!waiting || waiting->path != journal)
                statusMsg(tr("Only the next mailing to be sent later can be started now."));
            else if (m_run->isRunning())
                statusMsg(tr("A mailing is under way: this one starts when it has ended, or stop it first."));
            else
                m_run->startScheduled();
        });
        connect(m_historyWindow.get(), &RunHistoryWindow::cancelRequested, this, [this](const QString& journal) {
            const std::optional<SendJournal::Run>& waiting = m_run->scheduled();
            if (waiting && waiting->path == journal)
                m_run->cancelScheduled();
            else
                SendJournal::close(journal, QStringLiteral("cancelled"));
            m_historyWindow->reload(journal);
        });
        connect(m_historyWindow.get(), &RunHistoryWindow::discardRequested, this, [this](const QString& journal) {
            if (m_run->isRunning())
                return;
            if (m_resumeOffer)
                m_resumeOffer->close();
            SendJournal::close(journal, QStringLiteral("discarded"));
            m_historyWindow->reload(journal);
        });
    }
    m_historyWindow->reload(path);
    showMailboxCommands();
    showWindow(m_historyWindow.get());
}

// ---- The mailbox ------------------------------------------------------------------------------

void VemkoController::connectMailbox()
{
    m_mailbox = std::make_unique<MailboxActions>(m_defaults, [this](const QString& line) { statusMsg(line); });
    connect(m_mailbox.get(), &MailboxActions::checked, this, [this](const QString& journal) {
        if (m_historyWindow)
            m_historyWindow->reload(journal);
    });
    connect(m_recipientsWindow.get(), &RecipientsWindow::checkBouncesRequested, this, [this] {
        const QString journal = MailboxActions::newestSendingRun(SendJournal::defaultFolder().value_or(QString()));
        if (journal.isEmpty())
            statusMsg(tr("No run has sent a message to look for bounces of."));
        else
            m_mailbox->checkBounces(journal, m_recipientsWindow.get());
    });
    connect(m_run.get(), &RunController::copiesSettled, this, [this](const QString& journal) {
        if (m_historyWindow && m_historyWindow->isVisible())
            m_historyWindow->reload(journal);
    });
    // Reports take a while to come back: the check after a run waits for them, and asks nothing.
    connect(m_run.get(), &RunController::stateChanged, this, [this](RunController::RunState state) {
        if (state != RunController::RunState::Idle || !m_defaults->value(Setting::checkBouncesAfterRun) ||
            !m_mailbox->available())
            return;
        const QString journal = MailboxActions::newestSendingRun(SendJournal::defaultFolder().value_or(QString()));
        if (journal.isEmpty())
            return;
        QTimer::singleShot(m_bounceCheckDelay, this, [this, journal] { m_mailbox->checkAfterRun(journal); });
    });
    showMailboxCommands();
}

void VemkoController::showMailboxCommands()
{
    const bool available = m_mailbox->available();
    m_recipientsWindow->setMailboxAvailable(available);
    if (m_historyWindow)
        m_historyWindow->setMailboxAvailable(available);
}

void VemkoController::sendLater()
{
    if (m_run->isRunning() || m_sendLater)
        return;
    auto* dialog = new SendLaterDialog(subject(), m_run->now(), m_mainWindow.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    m_sendLater = dialog;
    connect(dialog, &QDialog::accepted, this, [this, dialog] { scheduleMailing(dialog->when()); });
    dialog->open();
}

SendLaterDialog* VemkoController::sendLaterDialog() const
{
    return m_sendLater;
}

bool VemkoController::scheduleMailing(const QDateTime& at)
{
    Mailing mailing;
    try {
        mailing = makeMailing();
    } catch (const SettingException& e) {
        statusMsg(e.statusLine());
        return false;
    }
    return m_run->schedule(std::move(mailing), fieldsRecipient(), at);
}

void VemkoController::offerScheduledMailing()
{
    // After the offer to resume, if there is one: one question at a time.
    if (m_resumeOffer) {
        connect(m_resumeOffer, &QObject::destroyed, this, [this] { m_run->loadScheduled(); });
        return;
    }
    m_run->loadScheduled();
}

void VemkoController::askAboutMissed(const SendJournal::Run& run)
{
    enum
    {
        SendNow,
        NotNow,
    };
    const QString path = run.path;
    ask({tr("The mailing '%1' was due %2 and has not gone out. Send it now?")
             .arg(singleLine(run.subject, 80), RunController::whenText(*run.scheduledFor, m_run->now())),
         tr("Not Now keeps it in History (Sent Recipients ▸ History…), where it can be sent or cancelled."),
         {{tr("Send Now"), SendNow}, {tr("Not Now"), NotNow}},
         NotNow,
         SendNow},
        [this, path](int answer) {
            const std::optional<SendJournal::Run>& waiting = m_run->scheduled();
            if (answer == SendNow && waiting && waiting->path == path)
                m_run->startScheduled();
        });
}

std::optional<SendJournal::Run> VemkoController::unfinishedRun() const
{
    const std::optional<QString> folder = SendJournal::defaultFolder();
    if (!folder)
        return std::nullopt;
    return SendJournal::unfinished(*folder);
}

void VemkoController::offerUnfinishedRun()
{
    const std::optional<SendJournal::Run> run = unfinishedRun();
    if (!run)
        return;
    // Whatever the user does next, a fresh Send of the same mailing skips whom this run mailed.
    m_run->rememberMailed(*run);
    if (!run->damage.isEmpty())
        statusMsg(tr("The journal %1 is damaged: %2 What could be read is used.")
                      .arg(QFileInfo(run->path).fileName(), run->damage));
    const int uncertain = run->count(SendJournal::Outcome::Uncertain) + int(run->unanswered.size());
    const int done = run->count(SendJournal::Outcome::Accepted);
    QString text =
        tr("The mailing \"%1\" to %2 stopped after %3 of %4")
            .arg(singleLine(run->subject), run->group.isEmpty() ? tr("one recipient") : singleLine(run->group))
            .arg(done)
            .arg(run->queue.size());
    text += uncertain > 0 ? tr(" (%n uncertain).", nullptr, uncertain) : QStringLiteral(".");
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Vemko"), text, QMessageBox::NoButton,
                                m_mainWindow.get());
    setPlainTexts(box, text,
                  tr("Resume takes it up where it stopped; people it may have mailed are marked "
                     "uncertain and are not mailed again unless you choose to."));
    QPushButton* resume = box->addButton(tr("Resume"), QMessageBox::AcceptRole);
    QPushButton* review = box->addButton(tr("Review"), QMessageBox::ActionRole);
    QPushButton* discard = box->addButton(tr("Discard"), QMessageBox::DestructiveRole);
    box->setDefaultButton(resume);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_resumeOffer = box;
    const QString path = run->path;
    connect(box, &QMessageBox::buttonClicked, this, [this, resume, review, discard, path](QAbstractButton* button) {
        if (button == resume) {
            askToResume();
        } else if (button == review) {
            showRunHistory(path); // its people and what happened to each, with Resume and Discard
        } else if (button == discard) {
            SendJournal::close(path, QStringLiteral("discarded"));
        }
    });
    box->open();
}

void VemkoController::askToResume()
{
    const std::optional<SendJournal::Run> run = unfinishedRun();
    if (!run || m_run->isRunning())
        return;
    const qsizetype left = run->remaining().size();
    if (left == 0) {
        // Nobody is left to mail: taking it up only ends it, with its summary.
        resumeUnfinishedRun(true);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Vemko"), QString(), QMessageBox::NoButton,
                                m_mainWindow.get());
    setPlainTexts(
        box,
        left == 1
            ? tr("Resume '%1' for the 1 person left?").arg(singleLine(run->subject, 80))
            : tr("Resume '%1' for the %2 people left?").arg(singleLine(run->subject, 80), QLocale().toString(left)),
        run->mailing ? tr("They get the message the mailing began with.")
                     : tr("This journal does not hold its message: they get the message as it is now."));
    QPushButton* resume = box->addButton(tr("Resume"), QMessageBox::AcceptRole);
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(resume);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, resume](QAbstractButton* button) {
        if (button != resume || m_run->isRunning())
            return;
        if (resumeUnfinishedRun(false))
            startRun(SendOrigin::User);
    });
    box->open();
}

bool VemkoController::resumeUnfinishedRun(bool sendNow)
{
    const std::optional<SendJournal::Run> run = unfinishedRun();
    if (!run || m_run->isRunning())
        return false;
    if (m_resumeOffer)
        m_resumeOffer->close();
    m_run->restore(*run);
    if (m_mainWindow->subject().isEmpty())
        m_mainWindow->setSubject(run->subject);
    statusMsg(tr("Resumed the mailing \"%1\": %n left to mail.", nullptr, int(m_run->peopleQueue()->size()))
                  .arg(singleLine(run->subject)));
    if (sendNow)
        startRun(SendOrigin::Script);
    return true;
}

// ---- The message as it is written: preview and draft --------------------------------------------

void VemkoController::messageEdited()
{
    m_previewWindow->scheduleRefresh();
    if (!m_drafts || m_restoringDraft)
        return;
    m_draftChanged = true;
    m_draftTimer->start();
}

bool VemkoController::messageIsEmpty() const
{
    return m_mainWindow->message()->document()->isEmpty() && m_mainWindow->subject().isEmpty() &&
           m_mainWindow->webPageAddress().isEmpty() && m_attachments->rowCount() == 0;
}

void VemkoController::setDraftStore(std::unique_ptr<DraftStore> store)
{
    m_drafts = std::move(store);
    if (!m_drafts)
        return;
    const std::optional<Draft> draft = m_drafts->load();
    if (!draft)
        return;
    m_restoringDraft = true;
    m_mainWindow->setSubject(draft->subject);
    m_mainWindow->message()->setHtml(draft->html);
    m_mainWindow->message()->document()->clearUndoRedoStacks();
    m_mainWindow->setWebPageAddress(draft->pageAddress);
    m_attachments->setAttachments(draft->attachments);
    m_restoringDraft = false;
}

void VemkoController::saveDraft()
{
    m_draftTimer->stop();
    if (!m_drafts || !m_draftChanged)
        return;
    m_draftChanged = false;
    if (messageIsEmpty()) {
        m_drafts->remove();
        return;
    }
    const QTextEdit* text = m_mainWindow->message();
    m_drafts->save({m_mainWindow->subject(), text->document()->isEmpty() ? QString() : text->toHtml(),
                    m_mainWindow->webPageAddress(), m_attachments->getAttachments()});
}

void VemkoController::newMessage()
{
    if (m_run->hasPeopleQueue() && !m_run->groupName().isEmpty()) {
        enum
        {
            KeepGroup,
            DropGroup,
            Cancel
        };
        const QString queued = m_run->groupName();
        const QString group = singleLine(queued, 80);
        const qsizetype people = m_run->peopleQueue()->size();
        const QString question = people == 1
                                     ? tr("Start a new message for the queued group \"%1\" (1 person)?").arg(group)
                                     : tr("Start a new message for the queued group \"%1\" (%2 people)?")
                                           .arg(group, QLocale().toString(people));
        ask({question,
             messageIsEmpty() ? tr("Keep the Group keeps it queued; Drop the Group empties the queue.")
                              : tr("The subject, the text, the web page and the attachments are removed. Keep "
                                   "the Group keeps it queued; Drop the Group empties the queue."),
             {{tr("Keep the Group"), KeepGroup}, {tr("Drop the Group"), DropGroup}, {tr("Cancel"), Cancel}},
             Cancel,
             KeepGroup},
            [this, queued](int answer) {
                if (answer == Cancel)
                    return;
                clearComposition();
                if (answer == DropGroup) {
                    m_run->dropQueue();
                    const QSignalBlocker blocker(m_contactsWindow.get());
                    m_contactsWindow->selectAllContacts();
                }
            });
        return;
    }
    if (!messageIsEmpty()) {
        enum
        {
            Discard,
            Keep
        };
        ask({tr("Discard this message and start a new one?"),
             tr("The subject, the text, the web page and the attachments are removed."),
             {{tr("Discard"), Discard}, {tr("Cancel"), Keep}},
             Keep},
            [this](int answer) {
                if (answer == Discard)
                    clearComposition();
            });
        return;
    }
    clearComposition();
}

void VemkoController::clearComposition()
{
    reset();
    m_mainWindow->clearWebPage();
    m_attachments->setAttachments({});
    m_mainWindow->message()->setFocus();
    if (m_drafts) {
        m_draftTimer->stop();
        m_draftChanged = false;
        m_drafts->remove();
    }
}

// ---- Templates and export -----------------------------------------------------------------------

namespace {

const QString kTemplateFilter = QStringLiteral("*.") + QLatin1String(MessageTemplate::kSuffix);

} // namespace

void VemkoController::chooseTemplateToSave()
{
    const QStringList recent = m_defaults->recentTemplates();
    const QString start = recent.isEmpty() ? QDir::homePath() : QFileInfo(recent.first()).absolutePath();
    QString path = QFileDialog::getSaveFileName(m_mainWindow.get(), tr("Save as Template"), start,
                                                tr("Vemko templates (%1)").arg(kTemplateFilter));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + QLatin1String(MessageTemplate::kSuffix);
    saveTemplate(path);
}

bool VemkoController::saveTemplate(const QString& path)
{
    MessageTemplate message = MessageTemplate::fromDocument(*m_mainWindow->message()->document());
    message.subject = m_mainWindow->subject();
    message.contentType = m_defaults->getSelectedContentType();
    message.attachments = m_attachments->getAttachments();
    message.pageAddress = m_mainWindow->webPageAddress();
    if (const QString error = message.save(path); !error.isEmpty()) {
        doAlert(tr("The template could not be saved."), tr("%1: %2").arg(QDir::toNativeSeparators(path), error));
        return false;
    }
    rememberTemplate(path);
    statusMsg(tr("The message was saved as the template %1.").arg(QDir::toNativeSeparators(path)));
    return true;
}

void VemkoController::chooseTemplateToOpen()
{
    const QStringList recent = m_defaults->recentTemplates();
    const QString start = recent.isEmpty() ? QDir::homePath() : QFileInfo(recent.first()).absolutePath();
    const QString path = QFileDialog::getOpenFileName(m_mainWindow.get(), tr("New from Template"), start,
                                                      tr("Vemko templates (%1);;All files (*)").arg(kTemplateFilter));
    if (!path.isEmpty())
        openTemplate(path);
}

void VemkoController::openTemplate(const QString& path)
{
    // Read before asking: a file that cannot be used must not cost the message in the window.
    const MessageTemplate::Loaded loaded = MessageTemplate::load(path);
    if (!loaded.message) {
        doAlert(tr("The template could not be opened."),
                tr("%1: %2").arg(QDir::toNativeSeparators(path), loaded.error));
        return;
    }
    if (messageIsEmpty()) {
        applyTemplate(*loaded.message, path);
        return;
    }
    enum
    {
        Replace,
        Keep
    };
    ask({tr("Replace this message with the template?"),
         tr("The subject, the text, the web page and the attachments are replaced by the template's."),
         {{tr("Replace"), Replace}, {tr("Cancel"), Keep}},
         Keep},
        [this, message = *loaded.message, path](int answer) {
            if (answer == Replace)
                applyTemplate(message, path);
        });
}

void VemkoController::applyTemplate(const MessageTemplate& message, const QString& path)
{
    // The recipient and a queued group stay: a template is the message, not whom it goes to.
    m_mainWindow->clearMessage();
    m_mainWindow->setSubject(message.subject);
    message.toDocument(*m_mainWindow->message()->document());
    m_mainWindow->message()->document()->clearUndoRedoStacks();
    m_mainWindow->setWebPageAddress(message.pageAddress);
    m_attachments->setAttachments(message.attachments);
    if (message.contentType != m_defaults->getSelectedContentType()) {
        m_defaults->setValue(PreferenceKeys::selectedContentType, int(message.contentType));
        if (m_preferencesWindow->isVisible())
            m_preferencesWindow->load();
        followContentType();
    }
    m_htmlCache.clear();
    m_plainCache.reset();
    rememberTemplate(path);
    m_mainWindow->message()->setFocus();
    statusMsg(tr("A new message from the template %1.").arg(QDir::toNativeSeparators(path)));
}

void VemkoController::rememberTemplate(const QString& path)
{
    constexpr qsizetype kShown = 8;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList recent = m_defaults->recentTemplates();
    recent.removeAll(absolute);
    recent.prepend(absolute);
    recent = recent.mid(0, kShown);
    m_defaults->setValue(PreferenceKeys::recentTemplates, recent.join(QLatin1Char('\n')));
    m_mainWindow->setRecentTemplates(recent);
}

void VemkoController::exportMessages()
{
    if (m_export)
        return;
    const qsizetype count = m_run->previewRecipients(fieldsRecipient()).size();
    enum
    {
        ToFolder,
        ToMbox,
        Cancel
    };
    ask({count == 1 ? tr("Export the message for 1 person?")
                    : tr("Export the messages for %1 people?").arg(QLocale().toString(count)),
         tr("Each message is written as Send would compose it, and nothing is sent. A folder gets one .eml file "
            "a person; an mbox file holds them all."),
         {{tr("To a Folder…"), ToFolder}, {tr("To an mbox File…"), ToMbox}, {tr("Cancel"), Cancel}},
         Cancel},
        [this](int answer) {
            if (answer == ToFolder) {
                const QString folder =
                    QFileDialog::getExistingDirectory(m_mainWindow.get(), tr("Export Messages to a Folder"));
                if (folder.isEmpty())
                    return;
                const QStringList taken =
                    MailingExport::existingFiles(folder, m_run->previewRecipients(fieldsRecipient()));
                if (taken.isEmpty()) {
                    exportMessagesTo({ExportTarget::Kind::Folder, folder, false});
                    return;
                }
                enum
                {
                    ReplaceFiles,
                    KeepFiles
                };
                ask({taken.size() == 1 ? tr("Replace 1 file in %1?").arg(QDir::toNativeSeparators(folder))
                                       : tr("Replace %1 files in %2?")
                                             .arg(QLocale().toString(taken.size()), QDir::toNativeSeparators(folder)),
                     tr("Files of an earlier export have the names these messages take."),
                     {{tr("Replace"), ReplaceFiles}, {tr("Cancel"), KeepFiles}},
                     KeepFiles,
                     std::nullopt,
                     taken.join(QLatin1Char('\n'))},
                    [this, folder](int replace) {
                        if (replace == ReplaceFiles)
                            exportMessagesTo({ExportTarget::Kind::Folder, folder, true});
                    });
            } else if (answer == ToMbox) {
                // The dialog asks before it lets an existing file be chosen.
                const QString path = QFileDialog::getSaveFileName(
                    m_mainWindow.get(), tr("Export Messages to an mbox File"),
                    QDir::homePath() + QStringLiteral("/messages.mbox"), tr("mbox files (*.mbox);;All files (*)"));
                if (!path.isEmpty())
                    exportMessagesTo({ExportTarget::Kind::Mbox, path, true});
            }
        });
}

bool VemkoController::exportMessagesTo(const ExportTarget& target)
{
    if (m_export || m_exportPending)
        return false;
    const QList<RunController::Recipient> recipients = m_run->previewRecipients(fieldsRecipient());
    if (recipients.isEmpty()) {
        statusMsg(tr("Nobody is left in the queue to export a message for."));
        return false;
    }
    Mailing mailing;
    try {
        mailing = makeMailing(false);
    } catch (const SettingException& e) {
        statusMsg(e.statusLine());
        return false;
    }
    // The page is fetched as Send would fetch it, so that each message is the one Send would compose.
    m_exportPending = true;
    m_run->fetchPage(mailing.pageAddress, [this, mailing, recipients, target](const PageOutcome& outcome) mutable {
        m_exportPending = false;
        if (outcome.kind == PageOutcome::Kind::Failed) {
            statusMsg(tr("The web page could not be fetched: %1").arg(singleLine(outcome.reason)));
            m_mainWindow->showLastResult(tr("Nothing was exported: the web page could not be fetched."));
            return;
        }
        mailing.page = outcome.kind == PageOutcome::Kind::Page ? std::optional<QString>(outcome.page) : std::nullopt;
        mailing.pageRemoteImages = outcome.remoteImages;
        mailing.pageRemoteImageHosts = outcome.remoteImageHosts;
        startExport(std::move(mailing), recipients, target);
    });
    return true;
}

void VemkoController::startExport(Mailing mailing, const QList<RunController::Recipient>& recipients,
                                  const ExportTarget& target)
{
    m_export = new MailingExport(std::move(mailing), recipients, target, this);
    auto* progress =
        new QProgressDialog(tr("Exporting the messages…"), tr("Cancel"), 0, m_export->total(), m_mainWindow.get());
    progress->setWindowTitle(tr("Export Messages"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(500);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    connect(progress, &QProgressDialog::canceled, m_export, &MailingExport::cancel);
    connect(m_export, &MailingExport::progressChanged, progress, [progress](int done, int total) {
        progress->setValue(done);
        progress->setLabelText(tr("Exporting message %1 of %2…").arg(done).arg(total));
    });
    connect(m_export, &MailingExport::finished, this, [this, progress, target](const ExportResult& result) {
        progress->deleteLater();
        m_export->deleteLater();
        m_export.clear();
        reportExport(result, target);
        Q_EMIT exportFinished(result);
    });
    statusMsg(tr("Exporting %1 messages to %2…")
                  .arg(QLocale().toString(m_export->total()), QDir::toNativeSeparators(target.path)));
    m_export->start();
}

void VemkoController::reportExport(const ExportResult& result, const ExportTarget& target)
{
    const QString where = QDir::toNativeSeparators(target.path);
    for (const ExportResult::Refusal& refusal : result.refused)
        statusMsg(tr("Not exported for %1: %2").arg(singleLine(refusal.address), singleLine(refusal.reason)));
    QString summary;
    if (!result.error.isEmpty())
        summary = tr("The export stopped: %1").arg(result.error);
    else if (result.cancelled)
        summary = target.kind == ExportTarget::Kind::Mbox
                      ? tr("The export was cancelled; no mbox file was written.")
                      : tr("The export was cancelled after %1 messages.").arg(QLocale().toString(result.written));
    else
        summary = tr("%1 messages exported to %2; nothing was sent.").arg(QLocale().toString(result.written), where);
    if (!result.refused.isEmpty())
        summary += QLatin1Char(' ') + tr("%1 people were left out (see the log).").arg(result.refused.size());
    statusMsg(summary);
    m_mainWindow->showLastResult(summary);
}

// ---- What the run sees of the main window ------------------------------------------------------

QString VemkoController::recipientAddress() const
{
    return m_mainWindow->recipientAddress();
}

QString VemkoController::recipientName() const
{
    return m_mainWindow->recipientName();
}

void VemkoController::setRecipient(const QString& address, const QString& name)
{
    m_mainWindow->setRecipient(address, name);
}

void VemkoController::showRecipient(const QString& address, const QString& name)
{
    m_shownAddress = address;
    m_shownName = name;
    m_recipientThrottle->changed();
}

QString VemkoController::subject() const
{
    return m_mainWindow->subject();
}

QString VemkoController::plainText() const
{
    // Rendered once per change of the message, not once per recipient.
    if (!m_plainCache)
        m_plainCache = plainTextRendering(*m_mainWindow->message()->document());
    return *m_plainCache;
}

const std::optional<ExportedHtml>& VemkoController::exportedHtml(CharacterSet characterSet) const
{
    auto cached = m_htmlCache.find(characterSet);
    if (cached == m_htmlCache.end())
        cached =
            m_htmlCache.insert(characterSet, exportMessageHtml(*m_mainWindow->message()->document(), characterSet));
    return *cached;
}

std::optional<QString> VemkoController::html(CharacterSet characterSet) const
{
    if (const std::optional<ExportedHtml>& exported = exportedHtml(characterSet))
        return exported->html;
    return std::nullopt;
}

InlineImages VemkoController::inlineImages(CharacterSet characterSet) const
{
    const std::optional<ExportedHtml>& exported = exportedHtml(characterSet);
    return exported ? exported->images : InlineImages();
}

QString VemkoController::webPageAddress() const
{
    return m_mainWindow->webPageAddress();
}

QStringList VemkoController::attachments() const
{
    return m_attachments->getAttachments();
}

void VemkoController::showStatus(const QString& line)
{
    // The log has every line already; the label shows the newest within the throttle's interval.
    m_statusLine = line;
    m_statusThrottle->changed();
    // An error must be read in full, not only when it happens to be the newest line.
    if (LogPanel::isErrorLine(line))
        m_mainWindow->showLastResult(line);
}

void VemkoController::beep()
{
    QApplication::beep();
}

// ---- Recipient selection ----------------------------------------------------------------------

void VemkoController::onPersonChosen(const Person& person, const QString& address)
{
    if (m_defaults->wholeGroup())
        return;
    m_run->dropQueue();
    // Only the user's own pick in the window fills the fields.
    if (m_contactsWindow->isActiveWindow()) {
        setRecipient(address, person.fullName());
        m_chosenPerson = person;
    }
}

void VemkoController::onGroupChosen(const Group& group)
{
    if (!m_defaults->wholeGroup())
        return;
    // A group narrowed by the row filter says so, and of how many, in the question before sending.
    qsizetype wholeSize = 0;
    for (const Group& whole : m_contactsWindow->addressBook().groups())
        if (whole.name == group.name)
            wholeSize = whole.members.size();
    m_run->queueGroup(group, m_contactsWindow->rowFilter().toText(), wholeSize);
    m_previewWindow->scheduleRefresh();
}

bool VemkoController::queueSelectedGroup()
{
    const QList<Group> groups = m_contactsWindow->selectedGroups();
    if (groups.size() != 1) {
        showWindow(m_contactsWindow.get());
        doAlert(tr("Select the group in the Contacts window."),
                tr("With \"Whole Group\" ticked, every member of the group selected in the Contacts window "
                   "is queued: select one group in the list on the left (All Contacts is no group)."));
        return false;
    }
    onGroupChosen(groups.first());
    return m_run->hasPeopleQueue();
}

void VemkoController::onRecipientEdited()
{
    m_run->dropQueue();
}

// ---- Commands ---------------------------------------------------------------------------------

void VemkoController::showRunWindow()
{
    // Beside the main window like the others, but without taking the focus from the message.
    rememberPlace(m_recipientsWindow.get(), m_mainWindow.get());
    m_recipientsWindow->show();
}

void VemkoController::showWindow(QWidget* window)
{
    rememberPlace(window, m_mainWindow.get());
    window->show();
    window->raise();
    window->activateWindow();
}

void VemkoController::addressBook()
{
    // The window shows at once; the book is read off the GUI thread and fills it when done.
    if (!m_contactsWindow->isLoaded())
        m_contactsWindow->setSource(m_defaults->addressBookPath());
    showWindow(m_contactsWindow.get());
}

void VemkoController::reloadAddressBook()
{
    m_contactsWindow->setSource(m_defaults->addressBookPath());
}

namespace {

// Enough to find again the lists of the last weeks without the menu growing long.
constexpr qsizetype kRecentListsShown = 8;

} // namespace

void VemkoController::openRecipientList(const QString& path)
{
    if (path.isEmpty())
        return;
    m_defaults->setValue(PreferenceKeys::addressBookPath, path);
    QStringList recent = m_defaults->recentRecipientLists();
    recent.removeAll(path);
    recent.prepend(path);
    recent = recent.mid(0, kRecentListsShown);
    m_defaults->setValue(PreferenceKeys::recentRecipientLists, recent.join(QLatin1Char('\n')));
    m_mainWindow->setRecentLists(recent);
    if (m_contactsWindow->source() != path || !m_contactsWindow->isLoaded())
        m_contactsWindow->setSource(path);
}

void VemkoController::chooseRecipientList()
{
    const QString current = m_defaults->addressBookPath();
    const QString path = QFileDialog::getOpenFileName(
        m_mainWindow.get(), tr("Open Recipient List"), QFileInfo(current).absolutePath(),
        tr("Contacts and lists (*.vcf *.vcard *.csv *.tsv);;Recipient lists (*.csv *.tsv);;vCards (*.vcf "
           "*.vcard);;All files (*)"));
    openRecipientList(path);
}

void VemkoController::loadAddressBookNow()
{
    // A script picks a person or a group by name: it needs the book read before it answers.
    const QString path = m_defaults->addressBookPath();
    // The start's read of it may be under way: its end comes sooner than a second read would.
    if (m_contactsWindow->source() == path && m_contactsWindow->finishLoading())
        return;
    AddressBook book = AddressBook::load(path);
    for (const QString& problem : book.problems())
        statusMsg(problem);
    m_contactsWindow->setAddressBook(std::move(book), path);
}

void VemkoController::doAlert(const QString& text, const QString& informative, RunController::AlertKind kind)
{
    using Kind = RunController::AlertKind;
    beep();
    const QMessageBox::Icon icon = kind == Kind::Information ? QMessageBox::Information
                                   : kind == Kind::Critical  ? QMessageBox::Critical
                                                             : QMessageBox::Warning;
    auto* box = new QMessageBox(icon, QStringLiteral("Vemko"), text, QMessageBox::Ok, m_mainWindow.get());
    setPlainTexts(box, text, informative);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void VemkoController::openMailtoUrl(const QString& url)
{
    const std::optional<MailtoUrl> mailto = parseMailtoUrl(url);
    if (!mailto)
        return;
    // What the fields show is what Send does: a queued group goes, as when the fields are edited.
    m_run->dropQueue();
    // The name is the address book's for that address, or none: never the one the fields held
    // for somebody else.
    const QString address = mailto->to.value(0);
    const QList<Person>& people = m_contactsWindow->addressBook().people();
    const auto known = std::find_if(people.cbegin(), people.cend(), [&address](const Person& person) {
        return person.emails.contains(address, Qt::CaseInsensitive);
    });
    m_chosenPerson = known != people.cend() ? std::optional<Person>(*known) : std::nullopt;
    m_mainWindow->setRecipient(address, known != people.cend() ? known->fullName() : QString());
    if (mailto->to.size() > 1)
        statusMsg(tr("The link names %n recipients; only the first is in the address field.", nullptr,
                     int(mailto->to.size())));
    // A subject or a text already written is not replaced by a link's.
    if (m_mainWindow->subject().isEmpty() && !mailto->subject.isEmpty())
        m_mainWindow->setSubject(mailto->subject);
    if (m_mainWindow->message()->document()->isEmpty() && !mailto->body.isEmpty())
        m_mainWindow->message()->setPlainText(mailto->body);
}

void VemkoController::webPage()
{
    const CapturedPage page = m_pageCapture ? m_pageCapture() : captureFrontBrowserPage();
    if (!page.url) {
        doAlert(QCoreApplication::translate("BrowserCapture", kCaptureFailedMessage),
                QCoreApplication::translate("BrowserCapture", kCaptureFailedInformative));
        return;
    }
    m_mainWindow->setWebPageAddress(*page.url);
    if (page.title)
        m_mainWindow->setSubject(*page.title);
}

void VemkoController::showLog()
{
    // No program on this desktop opens it, or the one that does fails: the panel shows it.
    const auto fallBack = [this](bool opened) {
        if (!opened)
            setLogPanelShown(true);
    };
    bool handedOver = false;
    openLogFile([&](const QString& path) {
        handedOver = true;
        if (m_logOpener)
            fallBack(m_logOpener(path));
        else
            Desktop::openFileChecked(path, this, fallBack);
    });
    if (!handedOver)
        fallBack(false);
}

void VemkoController::setLogPanelShown(bool shown)
{
    if (shown)
        m_mainWindow->logPanel()->follow(logFilePath());
    m_mainWindow->setLogPanelShown(shown);
    // A state of the window, not a preference: it is kept beside the window's other state.
    QSettings(QStringLiteral("Corvane Software"), QStringLiteral("Vemko")).setValue(kLogPanelKey, shown);
}

void VemkoController::sendTestToMe()
{
    // Ticked rows each go as their own test, so the versions a condition makes can be compared.
    if (m_previewWindow->isVisible()) {
        if (const QList<RunController::Recipient> ticked = m_previewWindow->tickedRecipients(); !ticked.isEmpty()) {
            for (const RunController::Recipient& recipient : ticked)
                sendTestOf(recipient);
            return;
        }
    }
    std::optional<RunController::Recipient> recipient =
        m_previewWindow->isVisible() ? m_previewWindow->currentRecipient() : std::nullopt;
    if (!recipient) {
        const QList<RunController::Recipient> recipients = m_run->previewRecipients(fieldsRecipient());
        if (recipients.isEmpty()) {
            statusMsg(tr("Nobody is left in the queue to send a test for."));
            return;
        }
        recipient = recipients.first();
    }
    sendTestOf(*recipient);
}

void VemkoController::showPreview()
{
    showWindow(m_previewWindow.get());
    m_previewWindow->refresh();
}

void VemkoController::addFiles()
{
    showWindow(m_attachmentsWindow.get());
    m_attachmentsWindow->addFiles();
}

void VemkoController::showUserGuide()
{
    // F1 is the application's key: the window it was pressed in names the section.
    const QString section = guideSection(QApplication::activeWindow());
    if (!m_userGuide)
        m_userGuide = std::make_unique<UserGuideWindow>();
    if (QApplication::activeWindow() != m_userGuide.get())
        m_userGuide->showSection(section);
    showWindow(m_userGuide.get());
}

void VemkoController::showAbout()
{
    if (!m_about)
        m_about = std::make_unique<AboutDialog>(m_mainWindow.get());
    // A dialog: Qt centres it over the main window, and it need not remember a place.
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

void VemkoController::openWebsite()
{
    Desktop::openUrl(QUrl(QStringLiteral(VEMKO_WEBSITE_URL)));
}

void VemkoController::openStorePage()
{
    Desktop::openUrl(QUrl(QStringLiteral(VEMKO_STORE_URL)));
}

void VemkoController::showPreferences()
{
    showWindow(m_preferencesWindow.get());
}

bool VemkoController::selectPerson(const QString& address)
{
    if (!m_contactsWindow->isLoaded())
        loadAddressBookNow();
    for (const Person& person : m_contactsWindow->addressBook().people()) {
        if (person.emails.contains(address, Qt::CaseInsensitive)) {
            m_run->dropQueue();
            setRecipient(address, person.fullName());
            m_chosenPerson = person;
            return true;
        }
    }
    return false;
}

bool VemkoController::selectGroup(const QString& groupName)
{
    if (!m_contactsWindow->isLoaded())
        loadAddressBookNow();
    for (const Group& group : m_contactsWindow->addressBook().groups()) {
        if (group.name == groupName) {
            m_run->queueGroup(group);
            return true;
        }
    }
    return false;
}

// ---- The do-not-mail list ---------------------------------------------------------------------

DoNotMailWindow* VemkoController::doNotMailWindow()
{
    if (!m_doNotMailWindow) {
        m_doNotMailWindow = std::make_unique<DoNotMailWindow>(DoNotMailList::defaultPath());
        rememberPlace(m_doNotMailWindow.get(), m_mainWindow.get());
    }
    return m_doNotMailWindow.get();
}

void VemkoController::addToDoNotMail(const QStringList& addresses)
{
    DoNotMailWindow* window = doNotMailWindow();
    const std::optional<int> added = window->addAddresses(addresses, tr("added from the sent list"));
    if (!added)
        statusMsg(window->report());
    else
        statusMsg(*added == 1 ? tr("1 address added to the do-not-mail list.")
                              : tr("%1 addresses added to the do-not-mail list.").arg(*added));
}

void VemkoController::readUnsubscribeRequests()
{
    if (!m_unsubscribeDialog)
        m_unsubscribeDialog = std::make_unique<UnsubscribeRequestsDialog>(
            doNotMailWindow(), SendJournal::defaultFolder().value_or(QString()));
    showWindow(m_unsubscribeDialog.get());
}
