#pragma once

#include "AddressBook.h"

#include <QList>
#include <algorithm>

/// The people a run has yet to mail, in order: the list it was queued from, shared rather than
/// copied, and how far the run has got in it. Taking a person off the head copies nobody, where a
/// QList still shared with the address book would copy every one of its people at the first removal.
class PeopleQueue
{
public:
    using const_iterator = QList<Person>::const_iterator;

    PeopleQueue() = default;
    // A list is a queue of its people: implicit, as QList itself would be taken.
    PeopleQueue(QList<Person> people)
        : m_people(std::move(people))
    {
    }

    qsizetype size() const { return m_people.size() - m_head; }
    bool isEmpty() const { return size() == 0; }
    const Person& first() const { return m_people.at(m_head); }
    const Person& at(qsizetype index) const { return m_people.at(m_head + index); }
    const_iterator begin() const { return m_people.cbegin() + m_head; }
    const_iterator end() const { return m_people.cend(); }

    void removeFirst() { ++m_head; }
    void append(const QList<Person>& people)
    {
        compact();
        m_people.append(people);
    }
    /// Removes the people the predicate is true of, asking it once a person in order; the list is
    /// copied only when there are some.
    template<typename Predicate>
    qsizetype removeIf(Predicate predicate)
    {
        const const_iterator found = std::find_if(begin(), end(), predicate);
        if (found == end())
            return 0;
        QList<Person> kept(begin(), found);
        kept.reserve(size() - 1);
        for (const_iterator person = found + 1; person != end(); ++person)
            if (!predicate(*person))
                kept.append(*person);
        const qsizetype removed = size() - kept.size();
        m_people = std::move(kept);
        m_head = 0;
        return removed;
    }
    /// The people left, as a list: the one queued, shared, while nobody has been taken off.
    QList<Person> toList() const { return m_head == 0 ? m_people : m_people.sliced(m_head); }

private:
    void compact()
    {
        if (m_head > 0) {
            m_people = m_people.sliced(m_head);
            m_head = 0;
        }
    }

    QList<Person> m_people;
    qsizetype m_head = 0; ///< people before it have left the queue
};
