// Input: a mozLz4 file. Decoding must stay inside both buffers and never trust the length in the
// header beyond what the block can hold; a decoded text is exactly that length, and reading it as
// a session must not fail in any other way than giving none.

#include "FirefoxReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto text = decompressMozLz4(file);
    if (!text)
        return 0;
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= std::uint32_t(data[8 + i]) << (8 * i);
    if (std::uint32_t(text->size()) != length) {
        std::fprintf(stderr, "decoded %lld bytes, header says %u\n", static_cast<long long>(text->size()), length);
        std::abort();
    }
    readFirefoxSession(*text);
    return 0;
}
