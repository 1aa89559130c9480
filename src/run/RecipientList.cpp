#include "RecipientList.h"

#include "EmailAddress.h"

void RecipientList::append(const QString& address)
{
    m_entries.append(address);
    ++m_folded[comparableAddress(address)];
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
