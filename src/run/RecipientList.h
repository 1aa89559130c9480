#pragma once

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <optional>

/// The addresses whose messages were accepted, in the order of acceptance, duplicates kept, with an
/// index beside it so that asking for an address costs one lookup whatever the list's length, and
/// when and with which subject each was last mailed. Two addresses are the same when
/// comparableAddress makes them equal; blanks count.
class RecipientList
{
public:
    struct Mailed
    {
        QDateTime time;
        QString subject;
    };

    void append(const QString& address, const QDateTime& time = {}, const QString& subject = {});
    void clear();
    bool contains(const QString& address) const;
    /// The last time the address was appended, with its subject; none when it never was.
    std::optional<Mailed> mailed(const QString& address) const;

    qsizetype count() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QString& at(qsizetype index) const { return m_entries.at(index); }
    const QStringList& entries() const { return m_entries; }

private:
    QStringList m_entries;
    // One table for both questions: at 100,000 messages a second one cost half as much again.
    struct Folded
    {
        qsizetype entries = 0;
        Mailed last;
    };
    QHash<QString, Folded> m_folded; // comparableAddress
};
