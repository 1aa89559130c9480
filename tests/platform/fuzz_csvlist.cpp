// Feeds arbitrary bytes to the recipient-list reader: it may not crash, hang or read outside what
// it was given, whatever the separator, the quoting or the encoding.
#include "AddressBook.h"
#include "CsvList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    // The first byte picks the columns, so that chosen columns past the row's end are tried too.
    const std::optional<CsvColumns> columns =
        size > 0 && data[0] % 2 ? std::optional(CsvColumns{data[0] % 5 - 1, data[0] % 7 - 1, data[0] % 3 - 1})
                                : std::nullopt;
    for (const QString& path : {QStringLiteral("/lists/fuzz.csv"), QStringLiteral("/lists/fuzz.tsv")}) {
        const CsvList list = readCsvList(bytes, path, columns);
        (void)list.info.summary();
        for (const Person& person : list.people) {
            (void)person.fullName();
            (void)person.field(u"email");
        }
    }
    return 0;
}
