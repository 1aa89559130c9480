#include "RecipientList.h"

#include "EmailAddress.h"

void RecipientList::append(const QString& address, const QDateTime& time, const QString& subject)
{
    m_entries.append(address);
    Folded& folded = m_folded[comparableAddress(address)];
    ++folded.entries;
    folded.last = {time, subject};
}

void RecipientList::clear()
{
    m_entries.clear();
    m_folded.clear();
}

bool RecipientList::contains(const QString& address) const
{
    return m_folded.contains(comparableAddress(address));
}

std::optional<RecipientList::Mailed> RecipientList::mailed(const QString& address) const
{
    const auto found = m_folded.constFind(comparableAddress(address));
    if (found == m_folded.constEnd())
        return std::nullopt;
    return found->last;
}
