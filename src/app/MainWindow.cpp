#include "MainWindow.h"

#include "FormatBar.h"
#include "LogPanel.h"
#include "MessageBrowser.h"
#include "PlainToolTip.h"
#include "WidgetAdapters.h"
#include "WindowConventions.h"
#include "ui_MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QStyle>
#include <QTextCursor>
#include <QToolButton>
#include <algorithm>
#include <utility>

namespace {

using Command = MainWindow::Command;

/// The menu item of each command.
constexpr std::pair<Command, QAction * Ui::MainWindow::*> kCommandActions[] = {
    {Command::NewMessage, &Ui::MainWindow::actionNewMessage},
    {Command::NewFromTemplate, &Ui::MainWindow::actionNewFromTemplate},
    {Command::SaveTemplate, &Ui::MainWindow::actionSaveTemplate},
    {Command::OpenRecipientList, &Ui::MainWindow::actionOpenRecipientList},
    {Command::Send, &Ui::MainWindow::actionSend},
    {Command::SendLater, &Ui::MainWindow::actionSendLater},
    {Command::TestEmail, &Ui::MainWindow::actionTestEmail},
    {Command::TestToMe, &Ui::MainWindow::actionTestToMe},
    {Command::ExportMessages, &Ui::MainWindow::actionExportMessages},
    {Command::WebPage, &Ui::MainWindow::actionWebPage},
    {Command::AddFiles, &Ui::MainWindow::actionAddFiles},
    {Command::Quit, &Ui::MainWindow::actionQuit},
    {Command::Preferences, &Ui::MainWindow::actionPreferences},
    {Command::DoNotMailList, &Ui::MainWindow::actionDoNotMail},
    {Command::UnsubscribeRequests, &Ui::MainWindow::actionUnsubscribeRequests},
    {Command::Contacts, &Ui::MainWindow::actionContacts},
    {Command::Attachments, &Ui::MainWindow::actionAttachments},
    {Command::Recipients, &Ui::MainWindow::actionRecipients},
    {Command::Preview, &Ui::MainWindow::actionPreview},
    {Command::LogPanel, &Ui::MainWindow::actionLogPanel},
    {Command::ShowLog, &Ui::MainWindow::actionShowLog},
    {Command::UserGuide, &Ui::MainWindow::actionUserGuide},
    {Command::Website, &Ui::MainWindow::actionWebsite},
    {Command::Store, &Ui::MainWindow::actionStore},
    {Command::About, &Ui::MainWindow::actionAbout},
};

/// The line cut after the last word that fits with "…", so no word is shown in part; a first word
/// wider than the room is cut where it must be.
QString elidedAtWord(const QString& line, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(line) <= width)
        return line;
    const QString ellipsis = QStringLiteral("…");
    const QString byCharacter = metrics.elidedText(line, Qt::ElideRight, width);
    // Qt's cut keeps whole characters; going back from it to a blank keeps whole words.
    const QString kept = byCharacter.endsWith(ellipsis) ? byCharacter.chopped(ellipsis.size()) : byCharacter;
    qsizetype cut = kept.size();
    if (cut < line.size() && !line.at(cut).isSpace()) {
        const qsizetype blank = kept.lastIndexOf(QLatin1Char(' '));
        if (blank <= 0)
            return byCharacter;
        cut = blank;
    }
    QString shown = line.left(cut);
    while (!shown.isEmpty() && (shown.back().isSpace() || QStringLiteral(",;:").contains(shown.back())))
        shown.chop(1);
    return shown.isEmpty() ? byCharacter : shown + ellipsis;
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_ui(new Ui::MainWindow)
{
    m_ui->setupUi(this);
    setGuideSection(this, "writing");
    connectCommands();
    connectEditMenu();
    setUpFields();
    setUpFieldPicker();
    setUpLogPanel();
    orderTabs();
}

MainWindow::~MainWindow()
{
    // Closing the window as it goes moves the focus: its form is gone by the time that is told.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void MainWindow::connectCommands()
{
    for (const auto& [command, action] : kCommandActions)
        connect(m_ui.get()->*action, &QAction::triggered, this, [this, command] { Q_EMIT commandTriggered(command); });
    // The buttons beside the fields and under the message give the commands of their menu items.
    const std::pair<QAbstractButton*, Command> buttons[] = {{m_ui->sendButton, Command::Send},
                                                            {m_ui->previewButton, Command::Preview},
                                                            {m_ui->webPageButton, Command::WebPage},
                                                            {m_ui->addressesButton, Command::Contacts}};
    for (const auto& [button, command] : buttons)
        connect(button, &QAbstractButton::clicked, this, [this, command] { Q_EMIT commandTriggered(command); });
}

void MainWindow::setRecentLists(const QStringList& paths)
{
    fillRecentMenu(m_ui->recentListsMenu, paths, &MainWindow::recentListChosen);
}

void MainWindow::setRecentTemplates(const QStringList& paths)
{
    fillRecentMenu(m_ui->recentTemplatesMenu, paths, &MainWindow::recentTemplateChosen);
}

void MainWindow::fillRecentMenu(QMenu* menu, const QStringList& paths, void (MainWindow::*chosen)(const QString&))
{
    menu->clear();
    for (const QString& path : paths) {
        // The mnemonics 1 to 9 reach the files without the mouse, the same in every language.
        QAction* action =
            menu->addAction(QStringLiteral("&%1 %2")
                                .arg(menu->actions().size() + 1)
                                .arg(QDir::toNativeSeparators(path).replace(QLatin1Char('&'), QLatin1String("&&"))));
        action->setEnabled(QFileInfo::exists(path));
        connect(action, &QAction::triggered, this, [this, path, chosen] { Q_EMIT(this->*chosen)(path); });
    }
    menu->setEnabled(!paths.isEmpty());
}

void MainWindow::connectEditMenu()
{
    // The Edit menu acts on the field that has the focus, in whichever window it is.
    const auto onFocusWidget = [this](QAction* action, const char* slot) {
        connect(action, &QAction::triggered, this, [slot] {
            QWidget* focus = QApplication::focusWidget();
            if (focus && focus->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(slot).constData()) >= 0)
                QMetaObject::invokeMethod(focus, QByteArray(slot).chopped(2).constData());
        });
    };
    onFocusWidget(m_ui->actionUndo, "undo()");
    onFocusWidget(m_ui->actionRedo, "redo()");
    onFocusWidget(m_ui->actionCut, "cut()");
    onFocusWidget(m_ui->actionCopy, "copy()");
    onFocusWidget(m_ui->actionPaste, "paste()");
    onFocusWidget(m_ui->actionSelectAll, "selectAll()");
}

void MainWindow::setUpFields()
{
    m_progress = std::make_unique<ProgressBarIndicator>(m_ui->spinner);
    // Replies, names and addresses are shown as written, never as markup.
    m_ui->status->setTextFormat(Qt::PlainText);
    m_ui->status->setSizePolicy(QSizePolicy::Ignored, m_ui->status->sizePolicy().verticalPolicy());
    m_ui->status->setWordWrap(false);
    m_ui->status->installEventFilter(this);

    const QIcon bookIcon = QIcon::fromTheme(QStringLiteral("x-office-address-book"));
    if (!bookIcon.isNull())
        m_ui->addressesButton->setIcon(bookIcon);
    m_ui->webPageButton->setIcon(QIcon::fromTheme(QStringLiteral("web-browser")));
    // Pasted or restored HTML may name any file or address as an image: the editor loads none of them.
    m_ui->message->setDocument(new MessageDocument(m_ui->message));
    showToolTipsAsWritten(m_ui->message);
    installFormatBar(m_ui->formatBar, m_ui->message);
    m_ui->formatBar->setVisible(true);

    connect(m_ui->message->document(), &QTextDocument::contentsChanged, this, &MainWindow::messageChanged);
    connect(m_ui->subject, &QLineEdit::textChanged, this, &MainWindow::messageChanged);
    connect(m_ui->webPageOrFile, &QLineEdit::textChanged, this, &MainWindow::messageChanged);
    for (QLineEdit* field : {m_ui->to, m_ui->name}) {
        connect(field, &QLineEdit::textChanged, this, &MainWindow::recipientChanged);
        connect(field, &QLineEdit::textEdited, this, &MainWindow::recipientEdited);
    }
    m_dropGroup = m_ui->to->addAction(
        QIcon::fromTheme(QStringLiteral("edit-clear"), style()->standardIcon(QStyle::SP_LineEditClearButton)),
        QLineEdit::TrailingPosition);
    m_dropGroup->setObjectName(QStringLiteral("dropGroup"));
    m_dropGroup->setToolTip(tr("Drop the group and write to one person"));
    m_dropGroup->setVisible(false);
    connect(m_dropGroup, &QAction::triggered, this, &MainWindow::dropGroupRequested);

    // A mail editor takes Tab as text (in a list it indents the item); Ctrl+Tab leaves it.
    m_ui->message->setTabChangesFocus(false);
    m_ui->message->installEventFilter(this);
}

void MainWindow::orderTabs()
{
    QList<QWidget*> chain;
    if (m_panelAbove) {
        // The panel's own order, as its widgets were made.
        for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain())
            if (m_panelAbove->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
                chain << w;
    }
    chain << m_ui->to << m_ui->addressesButton << m_ui->name << m_ui->subject << m_ui->webPageOrFile
          << m_ui->webPageButton;
    if (m_attachmentsButton)
        chain << m_attachmentsButton;
    for (QAction* action : m_ui->formatBar->actions()) {
        QWidget* control = m_ui->formatBar->widgetForAction(action);
        if (!control || action->isSeparator())
            continue;
        // Reached with Tab, but a click leaves the focus in the text it formats.
        if (qobject_cast<QToolButton*>(control))
            control->setFocusPolicy(Qt::TabFocus);
        // A combo box's own field takes the focus for it.
        chain << (control->focusProxy() ? control->focusProxy() : control);
    }
    chain << m_ui->message;
    for (QWidget* w : m_logPanel->findChildren<QWidget*>())
        if (w->focusPolicy() & Qt::TabFocus)
            chain << w;
    chain << m_ui->previewButton << m_ui->sendButton;
    for (qsizetype i = 0; i + 1 < chain.size(); ++i)
        setTabOrder(chain.at(i), chain.at(i + 1));
}

void MainWindow::putFirstInTabOrder(QWidget* panel)
{
    m_panelAbove = panel;
    orderTabs();
}

void MainWindow::setRecipientFieldsReadOnly(bool readOnly)
{
    for (QLineEdit* field : {m_ui->to, m_ui->name}) {
        field->setReadOnly(readOnly);
        // A field that cannot be edited cannot be emptied either: only the group's own button stays.
        field->setClearButtonEnabled(!readOnly);
        // Greyed as the desktop greys a field that cannot be edited; the window's own otherwise.
        QPalette greyed;
        if (readOnly)
            greyed.setColor(QPalette::Base, palette().color(QPalette::Window));
        field->setPalette(greyed);
    }
    if (!readOnly) {
        m_ui->name->setPlaceholderText(QString());
        m_ui->to->setToolTip(QString());
        m_ui->name->setToolTip(QString());
    }
}

void MainWindow::setUpFieldPicker()
{
    m_fieldMenu = new QMenu(tr("Insert &Field"), this);
    m_ui->insertFieldButton->setMenu(m_fieldMenu);
    // The samples are the queue's first person as it is now, so the menu is filled as it opens.
    connect(m_fieldMenu, &QMenu::aboutToShow, this, [this] { Q_EMIT commandTriggered(Command::InsertField); });
    // With the editing commands, before the lists and Preferences.
    m_ui->editMenu->insertMenu(m_ui->actionDoNotMail, m_fieldMenu);
    m_ui->editMenu->insertSeparator(m_ui->actionDoNotMail);

    m_lastTagField = m_ui->message;
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now == m_ui->subject || now == m_ui->message)
            m_lastTagField = now;
    });
    m_ui->message->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ui->message, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        m_lastTagField = m_ui->message;
        std::unique_ptr<QMenu> menu(m_ui->message->createStandardContextMenu(at));
        menu->addSeparator();
        menu->addMenu(m_fieldMenu);
        menu->exec(m_ui->message->viewport()->mapToGlobal(at));
    });
}

void MainWindow::setInsertableFields(const QList<InsertableField>& builtIn, const QList<InsertableField>& columns)
{
    m_fieldMenu->clear();
    const auto add = [this](const InsertableField& field) {
        QString text = field.name;
        // A value is outside text: long ones are cut, and an '&' is no mnemonic.
        if (!field.sample.isEmpty())
            text += QStringLiteral(" — ") + fontMetrics().elidedText(field.sample.simplified(), Qt::ElideRight,
                                                                     fontMetrics().averageCharWidth() * 40);
        QAction* action = m_fieldMenu->addAction(text.replace(QLatin1Char('&'), QLatin1String("&&")));
        connect(action, &QAction::triggered, this, [this, tag = field.tag] { insertField(tag); });
    };
    for (const InsertableField& field : builtIn)
        add(field);
    if (!columns.isEmpty())
        m_fieldMenu->addSeparator();
    for (const InsertableField& field : columns)
        add(field);
}

void MainWindow::insertField(const QString& tag)
{
    if (m_lastTagField == m_ui->subject)
        m_ui->subject->insert(tag);
    else
        m_ui->message->insertPlainText(tag);
    m_lastTagField->setFocus(Qt::OtherFocusReason);
}

QToolButton* MainWindow::insertFieldButton() const
{
    return m_ui->insertFieldButton;
}

void MainWindow::setUpLogPanel()
{
    auto* dock = new QDockWidget(tr("Log"), this);
    dock->setObjectName(QStringLiteral("logDock"));
    // View ▸ Log alone shows and hides it, so the menu item always tells the truth.
    dock->setFeatures(QDockWidget::DockWidgetMovable);
    dock->setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    m_logPanel = new LogPanel(dock);
    dock->setWidget(m_logPanel);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    dock->hide();
    connect(m_ui->actionLogPanel, &QAction::toggled, dock, &QDockWidget::setVisible);
}

void MainWindow::setLogPanelShown(bool shown)
{
    m_ui->actionLogPanel->setChecked(shown);
}

bool MainWindow::isLogPanelShown() const
{
    return m_ui->actionLogPanel->isChecked();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->status && event->type() == QEvent::Resize)
        elideStatus();
    if (watched == m_ui->message && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && (key->modifiers() & Qt::ControlModifier))
            return focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::trigger(Command command)
{
    const auto found = std::find_if(std::begin(kCommandActions), std::end(kCommandActions),
                                    [command](const auto& entry) { return entry.first == command; });
    if (found != std::end(kCommandActions))
        (m_ui.get()->*found->second)->trigger();
}

QString MainWindow::recipientAddress() const
{
    return m_queuedGroupShown ? QString() : m_ui->to->text();
}

QString MainWindow::recipientName() const
{
    return m_queuedGroupShown ? QString() : m_ui->name->text();
}

void MainWindow::setRecipient(const QString& address, const QString& name)
{
    m_queuedGroupShown = false;
    m_dropGroup->setVisible(false);
    setRecipientFieldsReadOnly(false);
    m_ui->name->setText(name);
    m_ui->to->setText(address);
}

void MainWindow::setRecipientAddress(const QString& address)
{
    if (!isRecipientEditable())
        setRecipient(address, QString());
    m_ui->to->setText(address);
}

void MainWindow::showQueuedGroup(const QString& summary, const QString& toolTip)
{
    m_queuedGroupShown = true;
    setRecipientFieldsReadOnly(true);
    m_ui->name->clear();
    m_ui->name->setPlaceholderText(tr("Each person's own name"));
    m_ui->to->setText(summary);
    setPlainToolTip(m_ui->to, toolTip);
    setPlainToolTip(m_ui->name, toolTip);
    m_dropGroup->setVisible(true);
}

void MainWindow::showRecipientUnderWay(const QString& address, const QString& name)
{
    m_queuedGroupShown = false;
    m_dropGroup->setVisible(false);
    setRecipientFieldsReadOnly(true);
    m_ui->name->setPlaceholderText(QString());
    m_ui->name->setText(name);
    m_ui->to->setText(address);
    m_ui->to->setToolTip(QString());
    m_ui->name->setToolTip(QString());
}

bool MainWindow::isRecipientEditable() const
{
    return !m_ui->to->isReadOnly();
}

QString MainWindow::subject() const
{
    return m_ui->subject->text();
}

void MainWindow::setSubject(const QString& subject)
{
    m_ui->subject->setText(subject);
}

QString MainWindow::webPageAddress() const
{
    return m_ui->webPageOrFile->text();
}

void MainWindow::setWebPageAddress(const QString& address)
{
    m_ui->webPageOrFile->setText(address);
}

QTextEdit* MainWindow::message() const
{
    return m_ui->message;
}

void MainWindow::clearMessage()
{
    QTextCursor cursor(m_ui->message->document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText(); // one edit, one undo step
    m_ui->subject->clear();
}

void MainWindow::clearWebPage()
{
    m_ui->webPageOrFile->clear();
}

void MainWindow::showStatus(const QString& line)
{
    m_status = line;
    m_ui->status->setToolTip(plainToolTip(line));
    elideStatus();
}

void MainWindow::elideStatus()
{
    // A long line never makes the window lay itself out again; the whole line is in the tooltip
    // and the log.
    QLabel* status = m_ui->status;
    // Until the window is laid out, the label has no width of its own; it is cut when it gets one.
    status->setText(status->isVisible() ? elidedAtWord(m_status, status->fontMetrics(), status->contentsRect().width())
                                        : m_status);
}

void MainWindow::setAttachmentsSummary(const QString& summary)
{
    if (!m_attachmentsButton) {
        m_attachmentsButton = new QToolButton(this);
        m_attachmentsButton->setObjectName(QStringLiteral("attachmentsButton"));
        m_attachmentsButton->setAutoRaise(true);
        m_attachmentsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Without an icon theme the style's file icon still marks it as more than a label.
        m_attachmentsButton->setIcon(
            QIcon::fromTheme(QStringLiteral("mail-attachment"), style()->standardIcon(QStyle::SP_FileIcon)));
        m_attachmentsButton->setToolTip(tr("Show the attached files"));
        m_attachmentsButton->setAccessibleName(tr("Attached files"));
        m_ui->webPageLayout->addWidget(m_attachmentsButton);
        orderTabs();
        connect(m_attachmentsButton, &QToolButton::clicked, this,
                [this] { Q_EMIT commandTriggered(Command::Attachments); });
    }
    m_attachmentsButton->setText(summary);
    m_attachmentsButton->setVisible(!summary.isEmpty());
}

void MainWindow::showLastResult(const QString& line)
{
    m_ui->messageBar->setText(line);
    m_ui->messageBar->setVisible(!line.isEmpty());
}

QString MainWindow::lastResult() const
{
    return m_ui->messageBar->isHidden() ? QString() : m_ui->messageBar->text();
}

void MainWindow::setRunNote(const QString& note)
{
    m_ui->runNote->setText(note);
    m_ui->runNote->setVisible(!note.isEmpty());
}

QString MainWindow::runNote() const
{
    return m_ui->runNote->isHidden() ? QString() : m_ui->runNote->text();
}

void MainWindow::setSendTitle(const QString& title, const QString& toolTip)
{
    m_ui->sendButton->setText(title);
    m_ui->sendButton->setAccessibleName(title);
    m_ui->sendButton->setToolTip(toolTip);
}

void MainWindow::setSendEnabled(bool enabled)
{
    m_ui->sendButton->setEnabled(enabled);
    m_ui->actionSend->setEnabled(enabled);
    m_ui->actionSendLater->setEnabled(enabled);
}

bool MainWindow::isSendEnabled() const
{
    return m_ui->sendButton->isEnabled();
}

void MainWindow::setFormatBarEnabled(bool enabled, const QString& toolTip)
{
    m_ui->formatBar->setEnabled(enabled);
    m_ui->formatBar->setToolTip(toolTip);
}

bool MainWindow::isFormatBarEnabled() const
{
    return m_ui->formatBar->isEnabled();
}

QLineEdit* MainWindow::recipientAddressField() const
{
    return m_ui->to;
}

QLineEdit* MainWindow::recipientNameField() const
{
    return m_ui->name;
}

QPushButton* MainWindow::sendButton() const
{
    return m_ui->sendButton;
}

QLabel* MainWindow::statusLine() const
{
    return m_ui->status;
}

QLabel* MainWindow::lastResultBar() const
{
    return m_ui->messageBar;
}

QProgressBar* MainWindow::progressBar() const
{
    return m_ui->spinner;
}
