// Input: a Chromium session log. Replaying it must stay inside the buffer whatever the sizes,
// counts and indexes in it say, and an address or title, when found, is never empty.

#include "ChromiumReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray log(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const BrowserPage page = readChromiumSession(log);
    if ((page.url && page.url->isEmpty()) || (page.title && page.title->isEmpty())) {
        std::fprintf(stderr, "an empty text given as found\n");
        std::abort();
    }
    return 0;
}
