/*
 * Lists past runs in an upper table and the people of the selected run in a lower one, and writes
 * a run to a CSV file. reload() fills m_runs, and both models keep pointers into that list, so
 * they are detached before it is replaced. A change of selection goes to showRun(), which hands
 * the run to the lower model and shows the buttons that fit its state. Resuming, discarding,
 * starting, cancelling and checking for bounces are left to whoever hears the signals, which carry
 * the journal's path. The export reads the journal again and ranks outcomes in rowsOf() as the
 * lower table does.
 */
#include "RunHistoryWindow.h"

#include "DoNotMailWindow.h"
#include "ReadableTable.h"
#include "WindowConventions.h"

#include "CsvField.h"
#include "PlainToolTip.h"
#include "SingleLine.h"

#include <QAbstractTableModel>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSaveFile>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The tables sort by this role: dates as dates and counts as numbers, not as the text shown.
constexpr int kSortRole = Qt::UserRole + 1;

// One line of the exported file, as texts ready to be written; an empty text means that nothing is
// known.
struct Row
{
    QString address;
    QString name;
    QString outcome;
    QString time;
    QString reply;
    QString queueId;
    QString copy; ///< "missing" when the Sent copy could not be stored
    // Points into the queue of the run given to rowsOf(), so a row must not outlive that run.
    const Person* person = nullptr;
};

QString csvTime(const QDateTime& time)
{
    // The same form in any locale, unlike shortDateTime(): 2 March 2024, five past two in the
    // afternoon, is written 2024-03-02 14:05:00. An invalid time gives an empty text.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

/// The server's words about a bounce, with its status code first when there is one.
QString bounceWords(const SendJournal::Bounce& bounce)
{
    // Status 5.1.1 with "User unknown" gives "5.1.1 User unknown". A text that begins with 5.1.1
    // already is left as it is, so the code does not appear twice.
    return bounce.status.isEmpty() || bounce.diagnostic.startsWith(bounce.status)
               ? bounce.diagnostic
               : bounce.status + QLatin1Char(' ') + bounce.diagnostic;
}

/// Every person of the run in queue order, with the last thing known of them: a bounce or a delay
/// read later from the mailbox comes after the server's answer.
/// What the mailbox later said of the run's people, looked up by address in one step each: a run
/// whose copies all failed lists every person as missing one.
struct LaterNews
{
    // The pointers lead into the run's own list of bounces and are valid no longer than the run.
    QHash<QString, const SendJournal::Bounce*> lastBounce;
    QSet<QString> unsubscribed;
    QSet<QString> copiesMissing;

    // The keys are case-folded, so a lookup has to fold its address too, or it misses entries
    // written with capitals.
    explicit LaterNews(const SendJournal::Run& run)
    {
        // insert() replaces an earlier entry, so the last bounce listed for an address is the one
        // kept. The loop variable has to stay a reference, because its address is stored.
        for (const SendJournal::Bounce& bounce : run.bounces)
            lastBounce.insert(bounce.address.toCaseFolded(), &bounce);
        for (const QString& address : run.unsubscribed)
            unsubscribed.insert(address.toCaseFolded());
        for (const QString& address : run.copiesMissing)
            copiesMissing.insert(address.toCaseFolded());
    }
};

// Later steps overwrite earlier ones. Someone whose message was accepted, then bounced, and who
// then unsubscribed ends as "unsubscribed", with the time and reply of the bounce and the queue id
// of the recorded outcome.
QList<Row> rowsOf(const SendJournal::Run& run)
{
    const LaterNews news(run);
    QList<Row> rows;
    for (const Person& person : run.queue) {
        // A person without an address still gets a row, with that field empty, so the file has one
        // line per entry of the queue.
        const QString address = person.primaryAddress().value_or(QString());
        Row row{address, person.fullName(), SendJournal::notMailedText(), {}, {}, {}, {}, &person};
        if (const std::optional<SendJournal::Entry> last = run.lastOutcome(address)) {
            row.outcome = SendJournal::outcomeName(last->outcome);
            row.time = csvTime(last->time);
            row.reply = last->reply;
            row.queueId = last->queueId;
        }
        // Replaces the name of the outcome alone; time, reply and queue id stay those of the last
        // recorded one, if there is one.
        if (run.isUnanswered(address))
            row.outcome = SendJournal::outcomeName(SendJournal::Outcome::Uncertain);
        const QString folded = address.toCaseFolded();
        if (const SendJournal::Bounce* bounce = news.lastBounce.value(folded)) {
            // These words are not passed through tr(), so they are the same in the file whatever
            // language the window uses.
            row.outcome = bounce->state == SendJournal::Bounce::State::Bounced ? QStringLiteral("bounced")
                                                                               : QStringLiteral("delayed");
            row.time = csvTime(bounce->time);
            row.reply = bounceWords(*bounce);
        }
        // Asking to be left out comes after whatever the message met.
        if (news.unsubscribed.contains(folded))
            row.outcome = QStringLiteral("unsubscribed");
        if (news.copiesMissing.contains(folded))
            row.copy = QStringLiteral("missing");
        rows.append(row);
    }
    return rows;
}

QString shortDateTime(const QDateTime& time)
{
    // An invalid time becomes an empty text, and so an empty cell.
    return time.isValid() ? QLocale().toString(time.toLocalTime(), QLocale::ShortFormat) : QString();
}

} // namespace

/// One row per run, newest first: when it started, its subject and group, and how many people it
/// mailed, had refused, left uncertain and has still to mail.
class RunListModel : public QAbstractTableModel
{
public:
    // The columns from SentColumn to CopiesMissingColumn have to stay together and in the order of
    // m_counts, because data() finds a count at column - SentColumn: BouncedColumn is 6,
    // SentColumn is 2, so it reads entry 4. A new count column needs a place in both.
    enum Column
    {
        DateColumn,
        SubjectColumn,
        SentColumn,
        RefusedColumn,
        UncertainColumn,
        LeftColumn,
        BouncedColumn,
        DelayedColumn,
        UnsubscribedColumn,
        CopiesMissingColumn,
        GroupColumn, // last: its width is what the others leave
        ColumnCount
    };

    using QAbstractTableModel::QAbstractTableModel;

    // Keeps the pointer, not a copy: the list has to stay in place until another one, or null, is
    // set. The counts are worked out once here, so that painting and sorting need not go through a
    // run's outcomes for each cell.
    void setRuns(const QList<SendJournal::Run>* runs)
    {
        beginResetModel();
        m_runs = runs;
        m_counts.clear();
        if (runs) {
            // The values follow the order of the columns. The third adds the unanswered addresses
            // to the uncertain outcomes: 2 uncertain and 3 unanswered show as 5.
            for (const SendJournal::Run& run : *runs)
                m_counts.append({run.count(SendJournal::Outcome::Accepted), run.count(SendJournal::Outcome::Refused),
                                 qsizetype(run.count(SendJournal::Outcome::Uncertain)) + run.unanswered.size(),
                                 run.left(), run.countBounces(SendJournal::Bounce::State::Bounced),
                                 run.countBounces(SendJournal::Bounce::State::Delayed), run.unsubscribed.size(),
                                 run.countCopiesMissing()});
        }
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A table has no rows below a cell, so a valid parent gives 0, as does a model without
        // runs.
        return parent.isValid() || !m_runs ? 0 : int(m_runs->size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!m_runs || index.row() < 0 || index.row() >= m_runs->size())
            return {};
        const SendJournal::Run& run = m_runs->at(index.row());
        const int column = index.column();
        // The count columns are answered in full here, so the code below deals with date, subject
        // and group alone.
        if (column >= SentColumn && column <= CopiesMissingColumn) {
            const qsizetype count = m_counts.at(index.row()).at(column - SentColumn);
            if (role == Qt::DisplayRole)
                return QLocale().toString(count);
            if (role == kSortRole)
                return count;
            if (role == Qt::TextAlignmentRole)
                return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        }
        // A mailing sent later is listed at its time, marked as waiting until it has begun.
        const QDateTime when = run.scheduledFor.value_or(run.started);
        // The prefix depends on waiting(), but the time does not: a run that was scheduled keeps
        // its scheduled time here after it has begun.
        const QString date =
            run.waiting() ? RunHistoryWindow::tr("due %1").arg(shortDateTime(when)) : shortDateTime(when);
        // An empty group stands for a mailing to a single recipient. Subject and group are cut to
        // one line for the cell.
        const QString text = column == DateColumn      ? date
                             : column == SubjectColumn ? singleLine(run.subject, 200)
                             : run.group.isEmpty()     ? RunHistoryWindow::tr("one recipient")
                                                       : singleLine(run.group, 200);
        if (role == Qt::DisplayRole)
            return text;
        // The date is handed over as a QDateTime, so neither the locale's way of writing it nor
        // the "due" prefix affects the order.
        if (role == kSortRole)
            return column == DateColumn ? QVariant(when) : QVariant(text);
        // Takes the subject itself rather than the shortened text, so the tool tip can show what
        // the cell leaves out.
        if (role == Qt::ToolTipRole && column == SubjectColumn && !run.subject.isEmpty())
            return plainToolTip(run.subject);
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case DateColumn:
            return RunHistoryWindow::tr("Date");
        case SubjectColumn:
            return RunHistoryWindow::tr("Subject");
        case GroupColumn:
            return RunHistoryWindow::tr("Group");
        case SentColumn:
            return RunHistoryWindow::tr("Sent");
        case RefusedColumn:
            return RunHistoryWindow::tr("Refused");
        case UncertainColumn:
            return RunHistoryWindow::tr("Uncertain");
        case LeftColumn:
            return RunHistoryWindow::tr("Left");
        case BouncedColumn:
            return RunHistoryWindow::tr("Bounced");
        case DelayedColumn:
            return RunHistoryWindow::tr("Delayed");
        case UnsubscribedColumn:
            return RunHistoryWindow::tr("Unsubscribed");
        case CopiesMissingColumn:
            return RunHistoryWindow::tr("Copies Missing");
        }
        return {};
    }

private:
    // Not owned: the window's m_runs, or null while reload() replaces its contents.
    const QList<SendJournal::Run>* m_runs = nullptr;
    QList<std::array<qsizetype, 8>> m_counts; ///< per run: sent, refused, uncertain, left, bounced, delayed,
                                              ///< unsubscribed, copies
};

/// The people of one run in queue order, each with the last thing that happened to them. What is
/// shown is read from the run as the view asks for it; only each row's last outcome is looked up
/// ahead, so a run of a hundred thousand people costs one pass when it is selected.
class RunPeopleModel : public QAbstractTableModel
{
public:
    enum Column
    {
        EmailColumn,
        NameColumn,
        OutcomeColumn,
        TimeColumn,
        ReplyColumn,
        ColumnCount
    };

    using QAbstractTableModel::QAbstractTableModel;

    // Keeps the pointer and looks up what is known of each person once. m_last gets an entry even
    // for someone of whom nothing is known, because data() uses one row number for both the queue
    // and m_last.
    void setRun(const SendJournal::Run* run)
    {
        beginResetModel();
        m_run = run;
        m_last.clear();
        if (run) {
            // Pointers into the run rather than copies: a row costs a few bytes, not its outcome's size.
            const LaterNews news(*run);
            m_last.reserve(run->queue.size());
            for (const Person& person : run->queue) {
                const QString address = person.primaryAddress().value_or(QString());
                const QString folded = address.toCaseFolded();
                // The lookup tables end with this block, but the pointers taken from them lead
                // into the run, so they stay good for as long as the run does.
                m_last.append({run->lastOutcomeEntry(address), news.lastBounce.value(folded),
                               run->isUnanswered(address), news.unsubscribed.contains(folded)});
            }
        }
        endResetModel();
    }

    // Counts m_last, which is empty without a run, so m_run need not be tested here.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_last.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!m_run || index.row() < 0 || index.row() >= m_last.size())
            return {};
        // Other roles, such as fonts and colours, are turned away before any person is looked at.
        if (role != Qt::DisplayRole && role != kSortRole && role != Qt::ToolTipRole)
            return {};
        const Person& person = m_run->queue.at(index.row());
        const Last& last = m_last.at(index.row());
        switch (index.column()) {
        case EmailColumn:
            return role == Qt::ToolTipRole ? QVariant() : QVariant(person.primaryAddress().value_or(QString()));
        case NameColumn:
            return role == Qt::ToolTipRole ? QVariant() : QVariant(singleLine(person.fullName(), 200));
        case OutcomeColumn:
            if (role == Qt::ToolTipRole)
                return {};
            // The order of these tests is the ranking rowsOf() uses: unsubscribed, then bounce,
            // then unanswered, then the recorded outcome. A change has to be made in both places,
            // or the table and the exported file would disagree.
            if (last.unsubscribed)
                return RunHistoryWindow::tr("unsubscribed");
            if (last.bounce)
                return SendJournal::bounceText(last.bounce->state);
            if (last.unanswered)
                return SendJournal::outcomeText(SendJournal::Outcome::Uncertain);
            return last.entry ? SendJournal::outcomeText(last.entry->outcome) : SendJournal::notMailedText();
        case TimeColumn: {
            // At least one of the two pointers has to be set before a time is read below. Someone
            // known just as unsubscribed has neither, and the cell stays empty.
            if ((!last.entry && !last.bounce) || role == Qt::ToolTipRole)
                return {};
            const QDateTime time = last.bounce ? last.bounce->time : last.entry->time;
            return role == kSortRole ? QVariant(time) : QVariant(shortDateTime(time));
        }
        case ReplyColumn: {
            // The bounce's words go before the server's answer. The cell and the sorting use one
            // line of the text, while the tool tip is made from the whole of it.
            const QString reply = last.bounce ? bounceWords(*last.bounce) : last.entry ? last.entry->reply : QString();
            if (reply.isEmpty())
                return {};
            return role == Qt::ToolTipRole ? QVariant(plainToolTip(reply)) : QVariant(singleLine(reply));
        }
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case EmailColumn:
            return RunHistoryWindow::tr("Email");
        case NameColumn:
            return RunHistoryWindow::tr("Name");
        case OutcomeColumn:
            return RunHistoryWindow::tr("Outcome");
        case TimeColumn:
            return RunHistoryWindow::tr("Time");
        case ReplyColumn:
            return RunHistoryWindow::tr("Reply");
        }
        return {};
    }

private:
    // What setRun() found for one person. Null pointers mean no recorded outcome and no bounce;
    // set ones belong to the run.
    struct Last
    {
        const SendJournal::Entry* entry = nullptr;
        const SendJournal::Bounce* bounce = nullptr;
        bool unanswered = false;
        bool unsubscribed = false;
    };

    const SendJournal::Run* m_run = nullptr;
    QList<Last> m_last;
};

RunHistoryWindow::RunHistoryWindow(const QString& journalFolder, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_folder(journalFolder)
    , m_runModel(new RunListModel(this))
    , m_peopleModel(new RunPeopleModel(this))
{
    setWindowTitle(tr("Run History"));
    resize(900, 560);
    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setChildrenCollapsible(false);
    // Goes over the addresses of the two members, because the loop also creates the views and has
    // to store them there. The order puts the runs above the people.
    for (QTableView** view : {&m_runsView, &m_peopleView}) {
        *view = new QTableView(splitter);
        (*view)->setSelectionBehavior(QAbstractItemView::SelectRows);
        (*view)->setEditTriggers(QAbstractItemView::NoEditTriggers);
        (*view)->setAlternatingRowColors(true);
        (*view)->verticalHeader()->setVisible(false);
    }
    m_runsView->setAccessibleName(tr("Past runs"));
    // selectedRun() takes the first selected row, so there must not be a second. The people table
    // keeps its default mode, which lets several be selected for the do-not-mail list.
    m_runsView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_peopleView->setAccessibleName(tr("Recipients of the selected run"));
    // The sorting proxies are kept because a row on screen is not an index into m_runs once the
    // table is sorted; selectedRun() and selectRun() translate through them.
    m_runsSorted = showSortable(m_runsView, m_runModel, kSortRole);
    m_peopleSorted = showSortable(m_peopleView, m_peopleModel, kSortRole);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);
    m_damage = new QLabel(this);
    m_damage->setTextFormat(Qt::PlainText);
    m_damage->setWordWrap(true);
    layout->addWidget(m_damage);
    // A run that did not end can be taken up or given up here, for as long as it stays unfinished.
    auto* buttons = new QHBoxLayout;
    m_resume = new QPushButton(tr("&Resume…"), this);
    m_resume->setToolTip(tr("Send to the people this run has not mailed yet, with the message it began with"));
    m_discard = new QPushButton(tr("&Discard"), this);
    m_discard->setToolTip(tr("Give up this run: nobody else is mailed, its history stays"));
    m_export = new QPushButton(tr("&Export CSV…"), this);
    m_startNow = new QPushButton(tr("Send &Now"), this);
    m_startNow->setToolTip(tr("Send this mailing now instead of at its time"));
    m_cancel = new QPushButton(tr("&Cancel Mailing"), this);
    m_cancel->setToolTip(tr("Give up this mailing: nobody is mailed, it stays in the history as cancelled"));
    buttons->addWidget(m_resume);
    buttons->addWidget(m_discard);
    buttons->addWidget(m_startNow);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    addMailboxButtons(buttons);
    buttons->addWidget(m_export);
    layout->addLayout(buttons);
    // Each of these buttons hands the selected run's journal on to its signal.
    const std::pair<QPushButton*, void (RunHistoryWindow::*)(const QString&)> forwards[] = {
        {m_resume, &RunHistoryWindow::resumeRequested},
        {m_discard, &RunHistoryWindow::discardRequested},
        {m_startNow, &RunHistoryWindow::startNowRequested},
        {m_cancel, &RunHistoryWindow::cancelRequested}};
    // The signal is captured by value, since the array it comes from ends with the constructor.
    for (const auto& [button, signal] : forwards)
        connect(button, &QPushButton::clicked, this, [this, signal] {
            // A copy: whoever hears it may reload the runs, and the path with them.
            if (const int index = selectedRun(); index >= 0 && index < m_runs.size())
                Q_EMIT(this->*signal)(QString(m_runs.at(index).path));
        });

    // Has to come after showSortable(): setting a model gives the view a new selection model, and
    // a connection to the earlier one would hear nothing.
    connect(m_runsView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { showRun(selectedRun()); });
    addDoNotMailCommand(
        m_peopleView,
        [](const QModelIndex& index) { return index.siblingAtColumn(RunPeopleModel::EmailColumn).data().toString(); },
        [this](const QStringList& addresses) { Q_EMIT doNotMailRequested(addresses); });
    connect(m_export, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getSaveFileName(this, tr("Export Run"), QString(), tr("CSV files (*.csv)"));
        // An empty name means that the dialog was cancelled.
        if (!file.isEmpty())
            exportCsv(file);
    });
    installCloseShortcuts(this);
    setGuideSection(this, "history");
}

void RunHistoryWindow::addMailboxButtons(QHBoxLayout* buttons)
{
    m_checkBounces = new QPushButton(tr("Check for &Bounces"), this);
    m_checkBounces->setToolTip(tr("Read the inbox for reports of messages of this run that did not arrive; "
                                  "nothing in the mailbox is changed"));
    // Stays hidden until showRun() finds m_mailboxAvailable set.
    m_checkBounces->setVisible(false);
    buttons->addWidget(m_checkBounces);
    connect(m_checkBounces, &QPushButton::clicked, this, [this] {
        if (const int index = selectedRun(); index >= 0 && index < m_runs.size())
            Q_EMIT checkBouncesRequested(m_runs.at(index).path);
    });
}

void RunHistoryWindow::setMailboxAvailable(bool available)
{
    // Remembered rather than applied to the button alone, because showRun() sets its visibility
    // again at each change of selection.
    m_mailboxAvailable = available;
    showRun(selectedRun());
}

// Reads the journals again and selects the run whose journal is at `path`. The first run is taken
// when the path is empty or no longer found, and none when there are no runs.
void RunHistoryWindow::reload(const QString& path)
{
    int select = -1;
    {
        // One pass over the selected run's people, after the selection is made, not one per step.
        const QSignalBlocker blocker(m_runsView->selectionModel());
        // Neither table may read the runs while they are replaced.
        m_peopleModel->setRun(nullptr);
        m_runModel->setRuns(nullptr);
        m_runs = m_folder.isEmpty() ? QList<SendJournal::Run>()
                                    : SendJournal::history(m_folder, SendJournal::Reading::Summary);
        // The pointer is the same as before, but the call is still needed: it resets the model and
        // counts the new runs.
        m_runModel->setRuns(&m_runs);
        select = m_runs.isEmpty() ? -1 : 0;
        for (qsizetype i = 0; i < m_runs.size(); ++i) {
            if (!path.isEmpty() && m_runs.at(i).path == path)
                select = int(i);
        }
        selectRun(select);
    }
    // The view learns from the selection model's signals what to repaint. They were blocked above,
    // so it is told to repaint here.
    m_runsView->viewport()->update();
    // The blocked signal did not reach showRun() either. `select` is an index into m_runs already
    // and needs no translation.
    showRun(select);
}

int RunHistoryWindow::selectedRun() const
{
    const QModelIndexList rows = m_runsView->selectionModel()->selectedRows();
    // The result is an index into m_runs: sorted by subject, the top row on screen may be run 7 of
    // the list. Callers have to expect -1, for no selection.
    return rows.isEmpty() ? -1 : m_runsSorted->mapToSource(rows.first()).row();
}

void RunHistoryWindow::selectRun(int index)
{
    // An index out of range clears the selection; reload() passes -1 this way when there are no
    // runs.
    if (index < 0 || index >= m_runs.size()) {
        m_runsView->clearSelection();
        return;
    }
    const QModelIndex shown = m_runsSorted->mapFromSource(m_runModel->index(index, 0));
    // Whole rows are selected because selectedRows(), on which selectedRun() relies, reports just
    // those rows that are selected in full.
    m_runsView->selectionModel()->setCurrentIndex(shown,
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_runsView->scrollTo(shown);
}

// The model as the table shows it. Its row numbers follow the sorting and filter, so they are not
// the indexes selectRun() takes; recipientsModel() is the sorted one too.
QAbstractItemModel* RunHistoryWindow::runsModel() const
{
    return m_runsSorted;
}

QAbstractItemModel* RunHistoryWindow::recipientsModel() const
{
    return m_peopleSorted;
}

// Brings the buttons, the damage line and the people table in step with one run of m_runs. An
// index out of range, such as -1, empties the table and disables the export.
void RunHistoryWindow::showRun(int index)
{
    const bool valid = index >= 0 && index < m_runs.size();
    m_export->setEnabled(valid);
    const bool waiting = valid && m_runs.at(index).waiting();
    // A waiting run has not ended either, so it is ruled out by name. That leaves one pair of
    // buttons at most: Resume and Discard for an unfinished run, Send Now and Cancel for a waiting
    // one, none for one that has ended.
    const bool unfinished = valid && !m_runs.at(index).ended && !waiting;
    m_resume->setVisible(unfinished);
    m_discard->setVisible(unfinished);
    m_checkBounces->setVisible(m_mailboxAvailable);
    m_checkBounces->setEnabled(valid && !m_runs.at(index).sentMessageIds().isEmpty());
    m_startNow->setVisible(waiting);
    m_cancel->setVisible(waiting);
    m_damage->clear();
    // The model points into m_runs from here on, until reload() detaches it.
    m_peopleModel->setRun(valid ? &m_runs.at(index) : nullptr);
    if (valid && !m_runs.at(index).damage.isEmpty())
        m_damage->setText(tr("This journal is damaged: %1").arg(m_runs.at(index).damage));
}

// Returns false when no run is selected, when the journal's people can no longer be read, or when
// the file cannot be opened or completed.
bool RunHistoryWindow::exportCsv(const QString& fileName) const
{
    const int index = selectedRun();
    if (index < 0 || index >= m_runs.size())
        return false;
    // The runs shown are read without the list's columns, which the file carries: read this one whole.
    const SendJournal::Run run = SendJournal::read(m_runs.at(index).path);
    // An empty queue is a failure only if the run shown has people. A run without any gives a file
    // with just the heading line.
    if (run.queue.isEmpty() && !m_runs.at(index).queue.isEmpty())
        return false; // the journal has gone since
    // The rows point to persons inside `run`, which therefore has to live until the last row is
    // written.
    const QList<Row> rows = rowsOf(run);
    // The list's own columns follow, so that the file can go back into the spreadsheet it came from.
    QStringList listColumns;
    // Titles are gathered in the order they first appear: one person with Ticket and City and
    // another with City and Seat give Ticket, City, Seat.
    for (const Row& row : rows)
        for (const auto& [header, value] : row.person->fields)
            if (!listColumns.contains(header))
                listColumns << header;
    QStringList header{QStringLiteral("email"),    QStringLiteral("name"),  QStringLiteral("outcome"),
                       QStringLiteral("time"),     QStringLiteral("reply"), QStringLiteral("queue id"),
                       QStringLiteral("sent copy")};
    // The list's titles may hold commas or quotes, so they go through csvField(); the fixed ones
    // above need no such treatment.
    for (const QString& column : std::as_const(listColumns))
        header << csvField(column);
    QString text = header.join(u',') + QStringLiteral("\r\n");
    for (const Row& row : rows) {
        QStringList fields;
        // The order has to match the seven fixed titles of the header.
        for (const QString& value : {row.address, row.name, row.outcome, row.time, row.reply, row.queueId, row.copy})
            fields << csvField(value);
        for (const QString& column : std::as_const(listColumns)) {
            // Stays empty when this person lacks the column, so that the cells after it keep their
            // place under the right titles.
            QString value;
            for (const auto& [name, field] : row.person->fields)
                if (name == column)
                    value = field;
            fields << csvField(value);
        }
        text += fields.join(u',') + QStringLiteral("\r\n");
    }
    // Writes to a temporary file that commit() puts in place of the target, so a failed export
    // leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    // A write error is remembered by the file and makes this false, so the result of write() need
    // not be tested apart.
    return file.commit();
}
