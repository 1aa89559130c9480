/*
 * Builds the preview window and fills it for one recipient at a time. The step buttons, the
 * recipient list, the edit timer and the show event lead to refresh(), which asks the source for
 * the queue again, clamps the index, composes that person's request into bytes and reads the
 * labels, tabs and attachments back out of those bytes. Ticks are kept in the items of the
 * recipient list, and they decide which of the two test signals the test button sends. The same
 * three browsers serve for the life of the window: a refresh takes them out of the tabs and puts
 * back those it has a part for.
 */
#include "PreviewWindow.h"

#include "AttachmentListModel.h"
#include "MessageBrowser.h"
#include "MessageComposer.h"
#include "MessageParts.h"
#include "SettingException.h"
#include "WindowConventions.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel* headerValue(QWidget* parent, const QString& accessibleName)
{
    auto* label = new QLabel(parent);
    // Names, addresses and subjects are shown as written, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    label->setAccessibleName(accessibleName);
    return label;
}

MessageBrowser* browser(QWidget* parent, const QString& accessibleName)
{
    // A page may name anything: a browser that loads and opens nothing of it.
    auto* view = new MessageBrowser(parent);
    view->setAccessibleName(accessibleName);
    view->hide(); // shown by the tabs when it has a part to show
    return view;
}

} // namespace

// The widgets are made once, here. refresh() changes their texts, tabs and visibility, so the
// pointers the accessors return stay valid as long as the window does.
PreviewWindow::PreviewWindow(Source source, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_source(std::move(source))
    , m_debounce(new QTimer(this))
{
    setWindowTitle(tr("Preview"));
    resize(880, 620);
    // Each start() begins the 300 ms anew: edits at 0, 100 and 250 ms end in one refresh at about
    // 550 ms.
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(300);
    connect(m_debounce, &QTimer::timeout, this, &PreviewWindow::refresh);

    m_previous = new QPushButton(tr("&Previous"), this);
    m_previous->setToolTip(tr("The message of the previous recipient in the queue"));
    m_next = new QPushButton(tr("&Next"), this);
    m_next->setToolTip(tr("The message of the next recipient in the queue"));
    m_position = new QLabel(this);
    m_test = new QPushButton(tr("Send This Message to &Me"), this);
    m_test->setToolTip(tr("Send this recipient's message to your own address, with \"[Test]\" before the subject"));
    connect(m_previous, &QPushButton::clicked, this, [this] { showRecipient(m_index - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showRecipient(m_index + 1); });
    // Ticks win over the recipient shown. With nothing ticked the current recipient is sent, and
    // with an empty queue neither signal goes out.
    connect(m_test, &QPushButton::clicked, this, [this] {
        if (const QList<Recipient> ticked = tickedRecipients(); !ticked.isEmpty())
            Q_EMIT testsRequested(ticked);
        else if (const std::optional<Recipient> recipient = currentRecipient())
            Q_EMIT testRequested(*recipient);
    });
    m_recipientList = new QListWidget(this);
    m_recipientList->setAccessibleName(tr("Recipients"));
    m_recipientList->setToolTip(
        tr("Tick up to %1 recipients to send each of their messages to yourself as a test").arg(kMaxTicked));
    m_recipientList->setUniformItemSizes(true); // a queue may hold many thousands
    // The row is -1 when the list has no current row. A row equal to m_index is on show already
    // and is not composed again.
    connect(m_recipientList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != m_index)
            showRecipient(row);
    });
    // Any change to an item's data arrives here, not just a tick by the user, so code that fills
    // or corrects items has to block the list's signals first.
    connect(m_recipientList, &QListWidget::itemChanged, this, &PreviewWindow::onTickChanged);
    m_tickNote = new QLabel(this);
    m_tickNote->setTextFormat(Qt::PlainText);
    m_tickNote->setWordWrap(true);
    auto* steps = new QHBoxLayout;
    steps->addWidget(m_previous);
    steps->addWidget(m_position);
    steps->addWidget(m_next);
    steps->addStretch(1);
    steps->addWidget(m_test);

    m_problem = new QLabel(this);
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setWordWrap(true);
    m_tagProblems = new QLabel(this);
    m_tagProblems->setTextFormat(Qt::PlainText);
    m_tagProblems->setWordWrap(true);
    m_tagProblems->setAccessibleName(tr("Tags written wrong"));
    m_tagProblems->hide();
    m_from = headerValue(this, tr("From"));
    m_to = headerValue(this, tr("To"));
    m_subject = headerValue(this, tr("Subject"));
    auto* headers = new QFormLayout;
    headers->addRow(tr("From:"), m_from);
    headers->addRow(tr("To:"), m_to);
    headers->addRow(tr("Subject:"), m_subject);

    m_imagesNotice = new QLabel(this);
    m_imagesNotice->setTextFormat(Qt::PlainText);
    m_imagesNotice->setWordWrap(true);
    m_imagesNotice->hide();
    m_tabs = new QTabWidget(this);
    // Adding the first tab and removing tabs come through here too, not just a click. The exchange
    // empties m_showPage before the call, so the page is laid out once per refresh however often
    // its tab is opened.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        // A page of megabytes takes a second or more to lay out: only when someone looks at it.
        if (m_tabs->currentWidget() == m_pageBody && m_showPage)
            std::exchange(m_showPage, nullptr)();
        showImagesNotice();
    });
    m_body = browser(this, tr("Message as the recipient sees it"));
    m_plain = browser(this, tr("Plain-text version"));
    m_pageBody = browser(this, tr("Web page part"));
    // Keeps the default text format, which recognises markup, because refresh() puts a link in it.
    // Whatever is inserted there has to be escaped first.
    m_page = new QLabel(this);
    m_page->setWordWrap(true);
    m_page->setOpenExternalLinks(true);
    m_attachments = new QListWidget(this);
    m_attachments->setAccessibleName(tr("Attachments"));
    // Room for about six lines of text, 96 pixels for a font 16 high; a longer list scrolls.
    m_attachments->setMaximumHeight(fontMetrics().height() * 6);
    m_size = new QLabel(this);
    m_size->setTextFormat(Qt::PlainText);
    m_size->setWordWrap(true);

    auto* message = new QWidget(this);
    auto* messageLayout = new QVBoxLayout(message);
    messageLayout->setContentsMargins(0, 0, 0, 0);
    messageLayout->addWidget(m_problem);
    messageLayout->addWidget(m_tagProblems);
    messageLayout->addLayout(headers);
    messageLayout->addWidget(m_imagesNotice);
    messageLayout->addWidget(m_tabs, 1);
    messageLayout->addWidget(m_page);
    messageLayout->addWidget(m_attachments);
    messageLayout->addWidget(m_size);
    auto* people = new QWidget(this);
    auto* peopleLayout = new QVBoxLayout(people);
    peopleLayout->setContentsMargins(0, 0, 0, 0);
    peopleLayout->addWidget(m_recipientList, 1);
    peopleLayout->addWidget(m_tickNote);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(people);
    splitter->addWidget(message);
    // The message side takes the extra width when the window grows; the list of people keeps its
    // own.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 640});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(steps);
    layout->addWidget(splitter, 1);
    installCloseShortcuts(this);
    setGuideSection(this, "preview");
}

void PreviewWindow::showEvent(QShowEvent* event)
{
    // scheduleRefresh() drops edits made while the window is hidden, so they are caught up with
    // here.
    refresh();
    QWidget::showEvent(event);
}

void PreviewWindow::scheduleRefresh()
{
    if (isVisible())
        m_debounce->start();
}

std::optional<PreviewWindow::Recipient> PreviewWindow::currentRecipient() const
{
    // An empty queue leaves m_index at 0, so the upper bound is the test that catches it. The same
    // holds before the first refresh.
    if (m_index < 0 || m_index >= m_recipients.size())
        return std::nullopt;
    return m_recipients.at(m_index);
}

QList<PreviewWindow::Recipient> PreviewWindow::tickedRecipients() const
{
    QList<Recipient> ticked;
    // Rows are paired with m_recipients by position. Both lengths bound the loop, because the two
    // can differ while refresh() is changing the queue.
    for (int row = 0; row < m_recipientList->count() && row < m_recipients.size(); ++row)
        if (m_recipientList->item(row)->checkState() == Qt::Checked)
            ticked.append(m_recipients.at(row));
    return ticked;
}

void PreviewWindow::fillRecipientList()
{
    // Rebuilt only when the people changed, so that typing in the message keeps the ticks and the
    // place in a long list.
    bool same = m_recipientList->count() == m_recipients.size();
    // Address and name are compared in queue order, so a person who moved or was renamed also
    // leads to a rebuild. The loop stops at the first difference.
    for (int row = 0; same && row < m_recipients.size(); ++row)
        same = m_recipientList->item(row)->data(Qt::UserRole).toString() == m_recipients.at(row).address &&
               m_recipientList->item(row)->data(Qt::UserRole + 1).toString() == m_recipients.at(row).name;
    if (!same) {
        QSet<QString> ticked;
        for (const Recipient& recipient : tickedRecipients())
            ticked.insert(recipient.address);
        // Clearing and filling would otherwise report a change of row and a change for the items,
        // and run onTickChanged() in the middle of the rebuild. The view still follows, since the
        // model's own signals are not blocked.
        const QSignalBlocker blocker(m_recipientList);
        m_recipientList->clear();
        int tickedCount = 0;
        for (const Recipient& recipient : m_recipients) {
            // Names and addresses come from a list: shown as written, never as markup.
            auto* item = new QListWidgetItem(recipient.name.isEmpty()
                                                 ? recipient.address
                                                 : QStringLiteral("%1 <%2>").arg(recipient.name, recipient.address),
                                             m_recipientList);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setData(Qt::UserRole, recipient.address);
            item->setData(Qt::UserRole + 1, recipient.name);
            // onTickChanged() cannot hold the limit while the signals are blocked, so it is
            // counted here. It is needed because the match goes by address, and one address may
            // stand in several rows.
            const bool tick = tickedCount < kMaxTicked && ticked.contains(recipient.address);
            tickedCount += tick ? 1 : 0;
            item->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
        }
    }
    const QSignalBlocker blocker(m_recipientList);
    // refresh() has clamped m_index before this call, so with anyone in the queue it names an
    // existing row; -1 leaves no row current.
    m_recipientList->setCurrentRow(m_recipients.isEmpty() ? -1 : m_index);
    // Runs even when the rows were kept, and so also replaces a note about the limit left by
    // onTickChanged().
    showTicks();
}

void PreviewWindow::onTickChanged(QListWidgetItem* item)
{
    // The item already has its new state here, so the count includes it: the eleventh tick gives
    // 11, which is over 10, and is taken back.
    const qsizetype ticked = tickedRecipients().size();
    if (item->checkState() == Qt::Checked && ticked > kMaxTicked) {
        // Taking the tick back is itself a change of the item and would call this method again.
        const QSignalBlocker blocker(m_recipientList);
        item->setCheckState(Qt::Unchecked);
        m_tickNote->setText(tr("At most %1 messages can be sent as tests at once.").arg(kMaxTicked));
        // Leaves without showTicks(), which would replace the note just set. The button's text
        // still fits, as the earlier ticks stand.
        return;
    }
    showTicks();
}

void PreviewWindow::showTicks()
{
    const qsizetype ticked = tickedRecipients().size();
    m_tickNote->setText(ticked == 0 ? QString() : tr("%1 of %2 ticked for a test").arg(ticked).arg(kMaxTicked));
    // The condition has to match the one in the button's click handler, or the text would promise
    // something other than what is sent.
    m_test->setText(ticked == 0 ? tr("Send This Message to &Me") : tr("Send the Ticked Messages to &Me"));
}

void PreviewWindow::showRecipient(int index)
{
    // Any index will do, since refresh() clamps it: in a queue of three, 7 shows the third
    // recipient and -1 the first.
    m_index = index;
    refresh();
}

// Empties what belongs to one message and shows the problem instead; an empty text hides that
// line. refresh() calls it when there is no message and also before it fills in a new one, so
// nothing of the previous recipient stays on show.
void PreviewWindow::clearMessage(const QString& problem)
{
    // composed() then returns empty bytes for as long as no message is shown.
    m_composed.clear();
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
    for (QLabel* label : {m_from, m_to, m_subject, m_size})
        label->clear();
    // Before the tabs go: removing the first one makes the page's tab current for a moment.
    m_showPage = nullptr;
    // Takes the browsers out without deleting them, so refresh() can add them again. When the last
    // tab goes, the change of tab also hides the images notice.
    m_tabs->clear();
    m_page->hide();
    m_attachments->clear();
    m_attachments->hide();
}

void PreviewWindow::showImagesNotice()
{
    // Without tabs the current widget is null. The cast passes null through, and the notice comes
    // out empty and hidden.
    const auto* view = qobject_cast<const MessageBrowser*>(m_tabs->currentWidget());
    const QString notice = view ? view->notShownNotice() : QString();
    m_imagesNotice->setText(notice);
    m_imagesNotice->setVisible(!notice.isEmpty());
}

void PreviewWindow::refresh()
{
    // This call does the work a pending timer would do, so the timer need not fire as well.
    m_debounce->stop();
    // Asked for anew at each refresh, because the queue may have changed since the last one.
    m_recipients = m_source.recipients();
    const int count = static_cast<int>(m_recipients.size());
    // The place in the queue is kept, not the person: index 4 in a queue that now has three people
    // becomes 2. The empty queue is handled apart because qBound() needs an upper bound that is
    // not below the lower one, and count - 1 would be -1.
    m_index = count == 0 ? 0 : qBound(0, m_index, count - 1);
    m_previous->setEnabled(m_index > 0);
    m_next->setEnabled(m_index + 1 < count);
    m_test->setEnabled(count > 0);
    m_position->setText(count == 0 ? QString() : tr("Recipient %1 of %2").arg(m_index + 1).arg(count));
    // The list and the tag problems are brought up to date before the early returns below, so they
    // are right even when no message can be shown.
    fillRecipientList();
    // Calling an unset std::function would throw, so this optional one is tested first.
    const QStringList tagProblems = m_source.tagProblems ? m_source.tagProblems() : QStringList();
    m_tagProblems->setText(tagProblems.join(QLatin1Char('\n')));
    m_tagProblems->setVisible(!tagProblems.isEmpty());
    const std::optional<Recipient> recipient = currentRecipient();
    if (!recipient) {
        clearMessage(tr("Nobody to preview: everyone in the queue has been mailed already."));
        return;
    }

    DeliveryRequest request;
    // A SettingException becomes the text of the problem line. Other exceptions are not caught
    // here and pass to the caller.
    try {
        request = m_source.request(*recipient);
    } catch (const SettingException& e) {
        clearMessage(e.reason());
        return;
    }
    // Rows of the attachment list are added below, so those of the previous message have to go
    // first.
    clearMessage({});
    m_composed = composeMessage(request);
    const MessageParts message = readMessageParts(m_composed);
    m_from->setText(message.from);
    m_to->setText(message.to);
    m_subject->setText(message.subject);

    // The parts come in the order composeMessage writes them: the bodies, the page, the files.
    QList<MessageParts::Part> texts;
    // A part with a file name is listed as an attachment, even when it has a content id too. A
    // nameless image/png with a content id is skipped, and a nameless text/html goes to the texts,
    // content id or not.
    for (const MessageParts::Part& part : message.parts) {
        if (!part.contentId.isEmpty() && part.fileName.isEmpty() && !part.mimeType.startsWith(QLatin1String("text/")))
            continue; // an inline image, shown in its body
        if (!part.fileName.isEmpty())
            m_attachments->addItem(tr("%1 (%2)").arg(part.fileName, AttachmentListModel::sizeText(part.size)));
        else
            texts.append(part);
    }
    // The message's own images, for the cid: URLs of its HTML; nothing else is ever loaded.
    InlineParts inlineParts;
    // Goes through all the parts again, since a named file with a content id can be referred to
    // from the HTML as well.
    for (const MessageParts::Part& part : message.parts)
        if (!part.contentId.isEmpty())
            inlineParts.insert(part.contentId, part.content);
    std::optional<MessageParts::Part> page;
    // The page is written after the bodies, so it is the last of the texts. It has to be taken out
    // before the loop below, which would otherwise treat it as a body.
    if (request.pageHtml && !texts.isEmpty())
        page = texts.takeLast();
    // What a reader shows first (the HTML, or the plain text in plain mode), then the plain version
    // that readers without HTML show.
    std::optional<MessageParts::Part> shown;
    std::optional<MessageParts::Part> alternative;
    // With HTML and an alternative plain text, the HTML is shown first and the text gets the
    // second tab. A lone plain text that is not marked as an alternative is shown first itself. Of
    // several parts of one kind the last is taken.
    for (const MessageParts::Part& part : texts) {
        if (part.mimeType == QLatin1String("text/html") || !part.alternative)
            shown = part;
        else
            alternative = part;
    }
    if (shown) {
        if (shown->mimeType == QLatin1String("text/html"))
            m_body->showHtml(shown->text, inlineParts);
        else
            m_body->setPlainText(shown->text);
        m_tabs->addTab(m_body, tr("Message"));
    }
    if (alternative) {
        m_plain->setPlainText(alternative->text);
        m_tabs->addTab(m_plain, tr("Plain-Text Version"));
    }
    if (page) {
        // Text and images are captured as copies, because the locals are gone by the time the tab
        // is opened. This has to be set before addTab(): if the page is the only tab it becomes
        // current at once, and the handler must find the function there.
        m_showPage = [this, text = page->text, inlineParts] { m_pageBody->showHtml(text, inlineParts); };
        m_tabs->addTab(m_pageBody, tr("Web Page"));
    }
    const QString address = m_source.webPageAddress().trimmed();
    // Both values go into one arg() call, which does not look for placeholders in the text it
    // inserts. With two calls in a row, a %20 in the address would be taken for a place to fill.
    // Escaping also covers quotes, so the address cannot end the href early.
    if (!page && !address.isEmpty()) {
        // The run fetches the page when it starts; until then the preview links to it.
        m_page->setText(
            tr("The web page is fetched when the run starts and sent as an extra part: <a href=\"%1\">%2</a>")
                .arg(address.toHtmlEscaped(), address.toHtmlEscaped()));
        m_page->show();
    }
    // A refresh ends on the first tab, whichever was open before. Without tabs the call does
    // nothing.
    m_tabs->setCurrentIndex(0);
    // The first tab is normally current already, so the line above need not signal a change; the
    // notice is set directly.
    showImagesNotice();
    m_attachments->setVisible(m_attachments->count() > 0);
    // Measured on the composed bytes, so headers and encoding count as well as the files. A
    // warning takes the place of the plain size.
    const QString warning = AttachmentListModel::sizeWarning(m_composed.size());
    m_size->setText(warning.isEmpty() ? tr("Message size: %1").arg(AttachmentListModel::sizeText(m_composed.size()))
                                      : warning);
}
