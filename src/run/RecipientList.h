#pragma once

#include <QHash>
#include <QStringList>

/// The addresses whose messages were accepted, in the order of acceptance, duplicates kept, with an
/// index beside it so that asking for an address costs one lookup whatever the list's length.
/// Two addresses are the same when comparableAddress makes them equal; blanks count.
class RecipientList
{
public:
    void append(const QString& address);
    void clear();
    bool contains(const QString& address) const;

    qsizetype count() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QString& at(qsizetype index) const { return m_entries.at(index); }
    const QStringList& entries() const { return m_entries; }

private:
    QStringList m_entries;
    QHash<QString, qsizetype> m_folded; // comparableAddress -> number of entries
};
