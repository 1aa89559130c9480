/*
 * Keeps what happened to each mailed address in three groups and shows them as one table: accepted
 * rows first, then refused, then uncertain. Refused and uncertain entries also leave their folded
 * address in one shared set, so a skip check need not scan those lists. The table model reads the
 * list by reference and stores only a row count, so whoever changes the list must tell the model
 * afterwards.
 */
#include "SentList.h"

#include "EmailAddress.h"
#include "PlainToolTip.h"
#include "SendJournal.h"
#include "SingleLine.h"

void SentList::addSent(const QString& address, const QDateTime& time, const QString& subject)
{
    m_sent.append(address, time, subject);
}

std::optional<SentList::Mailed> SentList::mailed(const QString& address) const
{
    return m_sent.mailed(address);
}

void SentList::addRefused(const Person& person, const QString& address, const QString& reply)
{
    m_refused.append({person, address, reply});
    m_folded.insert(comparableAddress(address));
}

void SentList::addUncertain(const Person& person, const QString& address, const QString& reason)
{
    m_uncertain.append({person, address, reason});
    m_folded.insert(comparableAddress(address));
}

// Empties the member list itself, as it is passed by reference. The model hears nothing of this:
// call its reload() before a view reads the rows again.
QList<Person> SentList::take(QList<Entry>& entries)
{
    QList<Person> people;
    people.reserve(entries.size());
    for (Entry& entry : entries) {
        // Has to fold the address exactly as the add methods did, or it would stay skipped after
        // its person was handed back.
        m_folded.remove(comparableAddress(entry.address));
        people.append(std::move(entry.person));
    }
    entries.clear();
    return people;
}

QList<Person> SentList::takeRefused()
{
    return take(m_refused);
}

QList<Person> SentList::takeUncertain()
{
    return take(m_uncertain);
}

void SentList::clear()
{
    m_sent.clear();
    m_refused.clear();
    m_uncertain.clear();
    m_folded.clear();
}

bool SentList::skips(const QString& address) const
{
    return m_sent.contains(address) || m_folded.contains(comparableAddress(address));
}

SentRecipientsModel::SentRecipientsModel(const SentList& list, QObject* parent)
    : QAbstractTableModel(parent)
    , m_list(list)
    , m_insertions([this] { insertAppended(); })
{
    // The list may not be built yet when the model is: reload() reads it once it is.
}

int SentRecipientsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int SentRecipientsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ReplyColumn + 1;
}

QVariant SentRecipientsModel::data(const QModelIndex& index, int role) const
{
    // Checked against the rows announced to the views, not those in the list, which may be ahead
    // while insertions are held back.
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    // A server's reply may run over lines: the cell shows one, the tooltip all of it.
    if (role == Qt::ToolTipRole && index.column() == ReplyColumn) {
        // The edit role gives the reply with its line breaks; an accepted row gives an empty text
        // and so no tooltip.
        const QString reply = data(index, Qt::EditRole).toString();
        return reply.isEmpty() ? QVariant() : QVariant(plainToolTip(reply));
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    if (index.column() == IndexColumn)
        return index.row() + 1;
    qsizetype row = index.row();
    const qsizetype sent = m_list.sent().count();
    if (row < sent) {
        switch (index.column()) {
        case EmailColumn:
            return m_list.sent().at(row);
        case StatusColumn:
            return SendJournal::outcomeText(SendJournal::Outcome::Accepted);
        default:
            return QString();
        }
    }
    // With 3 accepted, 2 refused and 1 uncertain, table row 4 becomes 1, the second refused entry;
    // row 5 becomes 2, which is past the refused ones and so uncertain entry 0.
    row -= sent;
    const bool refused = row < m_list.refused().size();
    const SentList::Entry& entry =
        refused ? m_list.refused().at(row) : m_list.uncertain().at(row - m_list.refused().size());
    switch (index.column()) {
    case EmailColumn:
        return entry.address;
    case StatusColumn:
        return SendJournal::outcomeText(refused ? SendJournal::Outcome::Refused : SendJournal::Outcome::Uncertain);
    default:
        return role == Qt::DisplayRole ? singleLine(entry.reply) : entry.reply;
    }
}

QVariant SentRecipientsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    // In the order of the Column enum, as are the titles below: the section number indexes both.
    static const char* const ids[] = {"index", "email", "status", "reply"};
    if (section < 0 || section > ReplyColumn)
        return {};
    if (role == Qt::DisplayRole) {
        const QString titles[] = {tr("#"), tr("Email"), tr("Status"), tr("Reply")};
        return titles[section];
    }
    if (role == Qt::UserRole) // the columns' identifiers
        return QString::fromLatin1(ids[section]);
    return {};
}

void SentRecipientsModel::appended()
{
    // Rows after the accepted ones move down when a refused or uncertain one exists.
    if (!m_list.refused().isEmpty() || !m_list.uncertain().isEmpty()) {
        // A reset is not throttled, so a burst is gathered into one insertion only while all
        // entries are accepted ones.
        reload();
        return;
    }
    m_insertions.changed();
}

// Run by the throttle, perhaps several entries late: with 10 rows announced and 14 in the list,
// rows 10 to 13 go in as one insertion.
void SentRecipientsModel::insertAppended()
{
    const int rows = static_cast<int>(m_list.rows());
    // The list shrank since the last announcement, which no insertion can express.
    if (rows < m_rows) {
        reload();
        return;
    }
    // A reload() in between has already counted the new rows, and an empty range must not reach
    // beginInsertRows().
    if (rows == m_rows)
        return;
    beginInsertRows({}, m_rows, rows - 1);
    // Qt expects the row count to change between the begin and end calls.
    m_rows = rows;
    endInsertRows();
}

void SentRecipientsModel::reload()
{
    beginResetModel();
    m_rows = static_cast<int>(m_list.rows());
    endResetModel();
}
