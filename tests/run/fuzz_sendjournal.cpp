#include "SendJournal.h"

#include <cstddef>
#include <cstdint>

// Whatever a damaged or hostile journal holds, reading it ends, and what it gives hangs together.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const SendJournal::Run run = SendJournal::parse(text, QStringLiteral("fuzz.jsonl"));
    const QList<Person> left = run.remaining();
    if (left.size() > run.queue.size())
        __builtin_trap();
    for (const Person& person : left)
        if (!person.primaryAddress())
            __builtin_trap();
    return 0;
}
