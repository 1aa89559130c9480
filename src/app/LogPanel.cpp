/*
 * Shows log lines in a filtered list. Lines go as items into a source model, a proxy keeps those
 * that match the filter field, and the view shows the proxy, so shownLines() and isShownAsError()
 * count rows after filtering. follow() registers a log listener, then loads the file; live entries
 * arrive through the event loop and end in appendLine(). Both ways in build their items with
 * lineItem() and keep at most kMaxLines.
 */
#include "LogPanel.h"

#include "LogFile.h"

#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kErrorRole = Qt::UserRole + 1;
// A long session must not grow the panel without end; the file keeps everything.
constexpr int kMaxLines = 20000;

QStandardItem* lineItem(const QString& line)
{
    auto* item = new QStandardItem(line);
    if (LogPanel::isErrorLine(line)) {
        // Kept as data beside the colour, so isShownAsError() can ask for it through the proxy.
        item->setData(true, kErrorRole);
        item->setForeground(QColor(Qt::red).darker(130));
        item->setIcon(QIcon::fromTheme(QStringLiteral("dialog-error")));
    }
    return item;
}

} // namespace

LogPanel::LogPanel(QWidget* parent)
    : QWidget(parent)
    , m_lines(new QStandardItemModel(this))
    , m_shown(new QSortFilterProxyModel(this))
    , m_filter(new QLineEdit(this))
    , m_view(new QListView(this))
{
    m_shown->setSourceModel(m_lines);
    m_shown->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_filter->setPlaceholderText(tr("Filter the log"));
    m_filter->setAccessibleName(tr("Log filter"));
    m_filter->setClearButtonEnabled(true);
    // The typed text is matched literally: a dot finds a dot.
    connect(m_filter, &QLineEdit::textChanged, m_shown, &QSortFilterProxyModel::setFilterFixedString);
    m_view->setModel(m_shown);
    m_view->setAccessibleName(tr("Log"));
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The view measures one row and takes the rest as equal, which matters with thousands of
    // lines.
    m_view->setUniformItemSizes(true);
    m_view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_filter);
    layout->addWidget(m_view);
}

LogPanel::~LogPanel()
{
    // The listener holds this panel's pointer, so it must not outlive the panel.
    if (m_listener)
        removeLogListener(m_listener);
}

bool LogPanel::isErrorLine(const QString& line)
{
    const QString markers[] = {
        tr("not sent"),          tr("refused:"), tr("failed"), QStringLiteral("not sent"), QStringLiteral("refused:"),
        QStringLiteral("failed")};
    // Case counts here, unlike for the markers below: "2 Failed" is an error, "error 5" is not.
    if (line.startsWith(tr("Error")) || line.startsWith(QLatin1String("Error")))
        return true;
    return std::any_of(std::begin(markers), std::end(markers),
                       [&line](const QString& marker) { return line.contains(marker, Qt::CaseInsensitive); });
}

void LogPanel::follow(const QString& path)
{
    if (m_listener)
        return;
    // Lines are logged on any thread; the panel takes them on its own. The file holds those logged
    // before, and is not read again.
    m_listener = addLogListener([this](const QString& line) {
        QMetaObject::invokeMethod(
            this, [this, line] { appendLine(line); }, Qt::QueuedConnection);
    });
    QFile file(path);
    // Without a readable file the earlier lines are lacking, but the listener is already in place.
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The log's lines end in a carriage return alone.
    QString text = QString::fromUtf8(file.readAll());
    // Pairs go first, or each would become two breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList earlier = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // With 20005 lines, mid(5) keeps the newest 20000.
    if (earlier.size() > kMaxLines)
        earlier = earlier.mid(earlier.size() - kMaxLines);
    // One insertion makes all the rows, which are then filled in place.
    m_lines->insertRows(0, static_cast<int>(earlier.size()));
    for (qsizetype i = 0; i < earlier.size(); ++i)
        m_lines->setItem(static_cast<int>(i), 0, lineItem(earlier.at(i)));
    m_view->scrollToBottom();
}

void LogPanel::appendLine(const QString& line)
{
    // Read before the row is added, since a longer list raises the maximum. When everything fits,
    // both are 0 and the view follows.
    const bool atEnd = m_view->verticalScrollBar()->value() == m_view->verticalScrollBar()->maximum();
    m_lines->appendRow(lineItem(line));
    if (m_lines->rowCount() > kMaxLines)
        m_lines->removeRows(0, m_lines->rowCount() - kMaxLines);
    // Following the newest line, unless the user has scrolled back to read.
    if (atEnd)
        m_view->scrollToBottom();
}

QStringList LogPanel::shownLines() const
{
    QStringList lines;
    for (int row = 0; row < m_shown->rowCount(); ++row)
        lines << m_shown->index(row, 0).data().toString();
    return lines;
}

bool LogPanel::isShownAsError(int shownRow) const
{
    return m_shown->index(shownRow, 0).data(kErrorRole).toBool();
}
