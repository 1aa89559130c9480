#pragma once

#include "AddressBook.h"
#include "RecipientList.h"

#include "Throttle.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <optional>

/// What this session's runs did to each address: accepted (the sent list), refused with the
/// server's reply, or uncertain (the connection ended after the message data). A group queued
/// again skips every one of them; "retry refused" hands the refused back.
class SentList
{
public:
    struct Entry
    {
        Person person;
        QString address;
        QString reply;
    };

    const RecipientList& sent() const { return m_sent; }
    const QList<Entry>& refused() const { return m_refused; }
    const QList<Entry>& uncertain() const { return m_uncertain; }

    /// When and with which subject an address was mailed.
    using Mailed = RecipientList::Mailed;
    void addSent(const QString& address, const QDateTime& time = QDateTime::currentDateTime(),
                 const QString& subject = {});
    /// The last time the address was mailed (letter case ignored), if it was.
    std::optional<Mailed> mailed(const QString& address) const;
    void addRefused(const Person& person, const QString& address, const QString& reply);
    void addUncertain(const Person& person, const QString& address, const QString& reason);
    /// The refused people, in their order; they are no longer skipped.
    QList<Person> takeRefused();
    /// The uncertain people, in their order; they are no longer skipped.
    QList<Person> takeUncertain();
    void clear();

    /// Whether an address was accepted, refused or is uncertain (letter case ignored).
    bool skips(const QString& address) const;
    bool wasSent(const QString& address) const { return m_sent.contains(address); }
    qsizetype rows() const { return m_sent.count() + m_refused.size() + m_uncertain.size(); }

private:
    QList<Person> take(QList<Entry>& entries);

    RecipientList m_sent;
    QList<Entry> m_refused;
    QList<Entry> m_uncertain;
    QSet<QString> m_folded; // refused and uncertain addresses, case-folded
};

/// The sent list as a table: column "index" counts from 1, "email" the address, "status" what
/// happened (accepted, refused or uncertain, in the user's language), "reply" the server's answer to
/// a refused message or why one is uncertain.
class SentRecipientsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        IndexColumn,
        EmailColumn,
        StatusColumn,
        ReplyColumn
    };

    explicit SentRecipientsModel(const SentList& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    /// Call after the sent list has gained one entry at its end. A burst of them reaches the views
    /// as one insertion within Throttle::kInterval.
    void appended();
    /// Call after the list was changed in any other way.
    void reload();
    /// Shows the rows still held back, now.
    void flush() { m_insertions.flush(); }

private:
    void insertAppended();

    const SentList& m_list;
    int m_rows = 0; ///< the rows the views have been told of
    Throttle m_insertions;
};
