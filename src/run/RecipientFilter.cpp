/*
 * Decides which people of a list a mailing goes to, by comparing one column's cell with a wanted
 * text. The test is made row by row in matches, which applied runs over a list; fromText builds a
 * filter from typed text and toText words one for display. An inactive filter passes everyone and
 * has no wording.
 */
#include "RecipientFilter.h"

#include <QCoreApplication>

bool RecipientFilter::matches(const QList<std::pair<QString, QString>>& fields) const
{
    if (!isActive())
        return true;
    const QString wanted = column.trimmed();
    QString cell;
    // The first header that matches wins, so a later column of the same name is not looked at.
    // Without a match the cell stays empty: IsNot "VIP" then passes the row, Is "VIP" does not.
    for (const auto& [header, text] : fields) {
        if (header.trimmed().compare(wanted, Qt::CaseInsensitive) == 0) {
            cell = text.trimmed();
            break;
        }
    }
    const QString needle = value.trimmed();
    switch (op) {
    case Operator::Is:
        return cell.compare(needle, Qt::CaseInsensitive) == 0;
    case Operator::IsNot:
        return cell.compare(needle, Qt::CaseInsensitive) != 0;
    case Operator::Contains:
        return cell.contains(needle, Qt::CaseInsensitive);
    case Operator::StartsWith:
        return cell.startsWith(needle, Qt::CaseInsensitive);
    case Operator::EndsWith:
        return cell.endsWith(needle, Qt::CaseInsensitive);
    }
    return false;
}

QList<Person> RecipientFilter::applied(const QList<Person>& people) const
{
    if (!isActive())
        return people;
    QList<Person> passing;
    for (const Person& person : people)
        if (matches(person))
            passing.append(person);
    return passing;
}

QString RecipientFilter::toText() const
{
    if (!isActive())
        return {};
    // In the order of Operator.
    static const char* const phrases[] = {QT_TRANSLATE_NOOP("RecipientFilter", "%1 is %2"),
                                          QT_TRANSLATE_NOOP("RecipientFilter", "%1 is not %2"),
                                          QT_TRANSLATE_NOOP("RecipientFilter", "%1 contains %2"),
                                          QT_TRANSLATE_NOOP("RecipientFilter", "%1 starts with %2"),
                                          QT_TRANSLATE_NOOP("RecipientFilter", "%1 ends with %2")};
    const char* phrase = phrases[int(op)];
    const QString shownValue =
        value.trimmed().isEmpty() ? QCoreApplication::translate("RecipientFilter", "empty") : value.trimmed();
    // Both texts go into one arg call, so a "%2" inside the column's name is not taken for a
    // placeholder.
    return QCoreApplication::translate("RecipientFilter", phrase).arg(column.trimmed(), shownValue);
}

std::optional<RecipientFilter> RecipientFilter::fromText(const QString& text)
{
    const qsizetype equals = text.indexOf(u'=');
    if (equals <= 0)
        return std::nullopt;
    // For "Ticket!=VIP" equals is 7 and the '!' is at 6, so the column is the first 6 characters
    // and the value starts at 8.
    const bool negated = text.at(equals - 1) == u'!';
    RecipientFilter filter;
    filter.column = text.first(negated ? equals - 1 : equals).trimmed();
    filter.op = negated ? Operator::IsNot : Operator::Is;
    filter.value = text.sliced(equals + 1).trimmed();
    // "!=VIP" gets past the check on equals but leaves no column, so it is turned down here.
    if (!filter.isActive())
        return std::nullopt;
    return filter;
}
