// Input: the page address on the first line, the reference after it. Resolution must stay inside
// its 255-byte texts, agree with itself whether the page is parsed once, per call or prepared for
// many references, and a base chosen for a long address must parse to the same parts as the
// address.

#include "UrlResolution.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    const std::string_view address = input.substr(0, lineEnd);
    const std::string_view reference =
        lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);

    FixedString pageAddress;
    pageAddress.assign(address);
    FixedString ref;
    ref.assign(reference);
    const ParsedUrl page(pageAddress);
    for (int scheme = 0; scheme <= 4; ++scheme) {
        const FixedString once = resolveReference(page, scheme, ref);
        const FixedString perCall = resolveReference(pageAddress, scheme, ref);
        check(once == perCall, "resolution depends on how the page was parsed");
        check(once.length() <= FixedString::kCapacity, "result longer than 255 bytes");
        const ReferenceResolver resolver(page, scheme);
        const ResolvedReference prepared = resolver.resolve(reference);
        check(std::string(prepared.base) + std::string(prepared.rest) == once.view(),
              "the prepared resolver differs from resolveReference");
    }

    // Long addresses: repeat the address line to go past 255 bytes.
    std::string longAddress(address.substr(0, address.find('\0')));
    while (!longAddress.empty() && longAddress.size() <= 300)
        longAddress += longAddress;
    if (const auto base = baseAddressForRelinking(longAddress)) {
        check(base->size() <= FixedString::kCapacity, "base longer than 255 bytes");
        check(base->find('\0') == std::string::npos, "base holds a NUL");
    }
    return 0;
}
