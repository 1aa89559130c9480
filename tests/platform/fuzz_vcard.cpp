// Feeds arbitrary bytes to the vCard reader and the address book built on it: neither may crash,
// hang or read outside what it was given.
#include "AddressBook.h"
#include "VCard.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));

    qsizetype malformed = 0;
    for (const VCard& card : parseVCards(bytes, &malformed)) {
        for (const VCardProperty& property : card.properties) {
            (void)property.text();
            (void)property.components();
            (void)property.listValues();
            (void)property.preference();
        }
    }

    const AddressBook book = AddressBook::fromData(bytes, QStringLiteral("fuzz.vcf"));
    for (const Person& person : book.people()) {
        (void)person.fullName();
        (void)person.primaryAddress();
    }
    for (const Group& group : book.groups()) {
        for (const Person& member : group.members)
            (void)member.fullName();
    }
    return 0;
}
