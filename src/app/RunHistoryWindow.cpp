#include "RunHistoryWindow.h"

#include "DoNotMailWindow.h"
#include "WindowConventions.h"

#include "CsvField.h"
#include "SingleLine.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

struct Row
{
    QString address;
    QString name;
    QString outcome;
    QString time;
    QString reply;
    QString queueId;
};

/// Every person of the run in queue order, with the last thing that happened to them.
QList<Row> rowsOf(const SendJournal::Run& run)
{
    QList<Row> rows;
    for (const Person& person : run.queue) {
        const QString address = person.primaryAddress().value_or(QString());
        Row row{address, person.fullName(), RunHistoryWindow::tr("not mailed"), {}, {}, {}};
        if (const std::optional<SendJournal::Entry> last = run.lastOutcome(address)) {
            row.outcome = SendJournal::outcomeName(last->outcome);
            row.time = last->time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            row.reply = last->reply;
            row.queueId = last->queueId;
        }
        if (run.isUnanswered(address))
            row.outcome = SendJournal::outcomeName(SendJournal::Outcome::Uncertain);
        rows.append(row);
    }
    return rows;
}

} // namespace

RunHistoryWindow::RunHistoryWindow(const QString& journalFolder, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_folder(journalFolder)
{
    setWindowTitle(tr("Run History"));
    resize(820, 480);
    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(this);
    m_list = new QListWidget(splitter);
    m_list->setAccessibleName(tr("Past runs"));
    m_recipients = new QTableWidget(0, 5, splitter);
    m_recipients->setAccessibleName(tr("Recipients of the selected run"));
    m_recipients->setHorizontalHeaderLabels({tr("Email"), tr("Name"), tr("Outcome"), tr("Time"), tr("Reply")});
    m_recipients->horizontalHeader()->setStretchLastSection(true);
    m_recipients->verticalHeader()->setVisible(false);
    m_recipients->setEditTriggers(QAbstractItemView::NoEditTriggers);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter);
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
    buttons->addWidget(m_resume);
    buttons->addWidget(m_discard);
    buttons->addStretch();
    buttons->addWidget(m_export);
    layout->addLayout(buttons);
    connect(m_resume, &QPushButton::clicked, this, [this] {
        if (const int index = selectedRun(); index >= 0 && index < m_runs.size())
            Q_EMIT resumeRequested(m_runs.at(index).path);
    });
    connect(m_discard, &QPushButton::clicked, this, [this] {
        if (const int index = selectedRun(); index >= 0 && index < m_runs.size())
            Q_EMIT discardRequested(m_runs.at(index).path);
    });

    connect(m_list, &QListWidget::currentRowChanged, this, &RunHistoryWindow::showRun);
    m_recipients->setSelectionBehavior(QAbstractItemView::SelectRows);
    addDoNotMailCommand(
        m_recipients,
        [this](const QModelIndex& index) {
            const QTableWidgetItem* item = m_recipients->item(index.row(), 0);
            return item ? item->text() : QString();
        },
        [this](const QStringList& addresses) { Q_EMIT doNotMailRequested(addresses); });
    connect(m_export, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getSaveFileName(this, tr("Export Run"), QString(), tr("CSV files (*.csv)"));
        if (!file.isEmpty())
            exportCsv(file);
    });
    installCloseShortcuts(this);
    setGuideSection(this, "history");
}

void RunHistoryWindow::reload(const QString& path)
{
    m_runs = m_folder.isEmpty() ? QList<SendJournal::Run>() : SendJournal::history(m_folder);
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    int select = m_runs.isEmpty() ? -1 : 0;
    for (qsizetype i = 0; i < m_runs.size(); ++i) {
        const SendJournal::Run& run = m_runs.at(i);
        const QString when = run.started.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        m_list->addItem(tr("%1  %2 — %3: %4 sent, %5 refused, %6 uncertain")
                            .arg(when, singleLine(run.subject, 60),
                                 run.group.isEmpty() ? tr("one recipient") : singleLine(run.group, 40))
                            .arg(run.count(SendJournal::Outcome::Accepted))
                            .arg(run.count(SendJournal::Outcome::Refused))
                            .arg(run.count(SendJournal::Outcome::Uncertain) + run.unanswered.size()));
        if (run.path == path)
            select = int(i);
    }
    m_list->setCurrentRow(select);
    showRun(select);
}

int RunHistoryWindow::selectedRun() const
{
    return m_list->currentRow();
}

void RunHistoryWindow::showRun(int index)
{
    m_recipients->setRowCount(0);
    m_export->setEnabled(index >= 0);
    const bool unfinished = index >= 0 && index < m_runs.size() && !m_runs.at(index).ended;
    m_resume->setVisible(unfinished);
    m_discard->setVisible(unfinished);
    m_damage->clear();
    if (index < 0 || index >= m_runs.size())
        return;
    const SendJournal::Run& run = m_runs.at(index);
    if (!run.damage.isEmpty())
        m_damage->setText(tr("This journal is damaged: %1").arg(run.damage));
    const QList<Row> rows = rowsOf(run);
    m_recipients->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const Row& row = rows.at(r);
        const QString cells[] = {row.address, row.name, row.outcome, row.time, row.reply};
        for (int c = 0; c < 5; ++c)
            m_recipients->setItem(r, c, new QTableWidgetItem(singleLine(cells[c])));
    }
}

bool RunHistoryWindow::exportCsv(const QString& fileName) const
{
    const int index = selectedRun();
    if (index < 0 || index >= m_runs.size())
        return false;
    QString text = QStringLiteral("email,name,outcome,time,reply,queue id\r\n");
    for (const Row& row : rowsOf(m_runs.at(index))) {
        QStringList fields;
        for (const QString& value : {row.address, row.name, row.outcome, row.time, row.reply, row.queueId})
            fields << csvField(value);
        text += fields.join(u',') + QStringLiteral("\r\n");
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}
