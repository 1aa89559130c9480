#pragma once

#include "AddressBook.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

/// Which rows of a list a mailing goes to: one column compared with a text ("Ticket Type is VIP",
/// "Email ends with @example.org"), letter case and the blanks around a cell ignored. A filter
/// without a column takes everyone.
struct RecipientFilter
{
    enum class Operator
    {
        Is,
        IsNot,
        Contains,
        StartsWith,
        EndsWith,
    };
    QString column;
    Operator op = Operator::Is;
    QString value;

    bool isActive() const { return !column.trimmed().isEmpty(); }
    /// Whether a row with these columns passes; a row without the column has it empty.
    bool matches(const QList<std::pair<QString, QString>>& fields) const;
    bool matches(const Person& person) const { return matches(person.fields); }
    /// The people of the list that pass, in their order.
    QList<Person> applied(const QList<Person>& people) const;
    /// As a person reads it, in the user's language: "Ticket Type is VIP"; empty when inactive.
    QString toText() const;
    /// A filter as a command line writes it: "COLUMN=VALUE" or "COLUMN!=VALUE"; none without '='.
    static std::optional<RecipientFilter> fromText(const QString& text);

    bool operator==(const RecipientFilter&) const = default;
};
