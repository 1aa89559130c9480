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
    {Command::OpenRecipientList, &Ui::MainWindow::actionOpenRecipientList},
    {Command::Send, &Ui::MainWindow::actionSend},
    {Command::TestEmail, &Ui::MainWindow::actionTestEmail},
    {Command::TestToMe, &Ui::MainWindow::actionTestToMe},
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
    setUpLogPanel();
}

MainWindow::~MainWindow() = default;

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
    QMenu* menu = m_ui->recentListsMenu;
    menu->clear();
    for (const QString& path : paths) {
        // The mnemonics 1 to 9 reach the lists without the mouse, the same in every language.
        QAction* action =
            menu->addAction(QStringLiteral("&%1 %2")
                                .arg(menu->actions().size() + 1)
                                .arg(QDir::toNativeSeparators(path).replace(QLatin1Char('&'), QLatin1String("&&"))));
        action->setEnabled(QFileInfo::exists(path));
        connect(action, &QAction::triggered, this, [this, path] { Q_EMIT recentListChosen(path); });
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
    return m_ui->to->text();
}

QString MainWindow::recipientName() const
{
    return m_ui->name->text();
}

void MainWindow::setRecipient(const QString& address, const QString& name)
{
    m_ui->name->setText(name);
    m_ui->to->setText(address);
}

void MainWindow::setRecipientAddress(const QString& address)
{
    m_ui->to->setText(address);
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
        setTabOrder(m_ui->webPageButton, m_attachmentsButton);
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
