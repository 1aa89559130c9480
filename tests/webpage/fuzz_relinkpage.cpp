// Input: the page address on the first line, the page after it. The relinker must neither crash
// nor read out of bounds, and on small pages must give the bytes of the plain implementation.

#include "HtmlRelinker.h"
#include "ReferenceRelinker.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

const ExtensionMappingTable& extensions()
{
    static ExtensionMappingTable* table = [] {
        auto* t = new ExtensionMappingTable;
        for (const char* extension : {".gif", ".png", ".html", ".c", ".pdf", ".js", ".css"})
            t->findOrInsert(extension);
        return t;
    }();
    return *table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    const std::string_view address = input.substr(0, lineEnd);
    const std::string_view page = lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);

    FixedString pageAddress;
    pageAddress.assign(address);
    GrowableText fast;
    fast.assign(page);
    relinkPage(pageAddress, fast, extensions());

    // The plain implementation is quadratic; keep the comparison to pages it finishes quickly.
    if (page.size() <= 8192) {
        GrowableText slow;
        slow.assign(page);
        reference::relinkPage(pageAddress, slow, extensions());
        if (fast.view() != slow.view()) {
            std::fprintf(stderr, "relinked pages differ\n");
            std::abort();
        }
    }
    return 0;
}
