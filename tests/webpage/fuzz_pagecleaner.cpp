// Cleans arbitrary bytes as a page: it may not crash, and what it writes, read again by the HTML5
// parser as a mail client would read it, holds no script, no event handler, no javascript:
// address and none of the other elements that run or act.
#include "ActiveContent.h"
#include "PageCleaner.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString page = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const CleanedPage cleaned = cleanPage(page);
    const QStringList found = activecontent::activeContentIn(cleaned.html);
    if (!found.isEmpty()) {
        std::fprintf(stderr, "active content left: %s\n", qPrintable(found.join(QLatin1String(", "))));
        std::abort();
    }
    if (cleaned.remoteImageHosts.size() > cleaned.remoteImages)
        std::abort();
    return 0;
}
