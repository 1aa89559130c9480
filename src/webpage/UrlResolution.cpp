#include "UrlResolution.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr auto npos = std::string_view::npos;

/// Where the parts of an address stand; views into the address handed to `splitAddress`.
struct AddressParts
{
    int schemeCode = kSchemeHttp;
    std::string_view host;
    std::string_view directory;
    std::size_t pathStart = npos;     // the "/" that opens the path
    std::size_t directoryEnd = npos;  // the "/" that closes the directory, when there is one
    std::string_view withoutFragment; // the address up to its last "#"
};

int schemeCodeOf(std::string_view text)
{
    // The first non-empty piece between colons names the scheme, compared case-sensitively.
    std::size_t from = 0;
    for (;;) {
        const std::size_t colon = text.find(':', from);
        const std::string_view piece = text.substr(from, colon == npos ? npos : colon - from);
        if (!piece.empty()) {
            if (piece == "http")
                return kSchemeHttp;
            if (piece == "ftp")
                return kSchemeFtp;
            if (piece == "https")
                return kSchemeHttps;
            return kSchemeHttp;
        }
        if (colon == npos)
            return kSchemeHttp;
        from = colon + 1;
    }
}

AddressParts splitAddress(std::string_view address)
{
    AddressParts parts;
    if (address.empty())
        return parts;
    std::string_view text = address.substr(0, address.rfind('#'));
    parts.withoutFragment = text;
    parts.schemeCode = schemeCodeOf(text);

    const std::size_t separator = text.find("://");
    if (separator != npos) {
        const std::size_t from = separator + 3;
        const std::size_t slash = text.find('/', from);
        parts.host = text.substr(from, slash == npos ? npos : slash - from);
    }

    const std::size_t pathStart = separator != npos ? text.find('/', separator + 3) : text.find('/');
    parts.pathStart = pathStart;
    if (pathStart == npos)
        return parts;
    if (const std::size_t query = text.rfind('?'); query != npos && query > pathStart)
        text = text.substr(0, query);
    if (const std::size_t hash = text.rfind('#'); hash != npos)
        text = text.substr(0, hash);
    if (const std::size_t dollar = text.rfind('$'); dollar != npos)
        text = text.substr(0, dollar);
    const std::size_t lastSlash = text.rfind('/');
    if (lastSlash != npos && lastSlash > pathStart + 1) {
        parts.directory = text.substr(pathStart + 1, lastSlash - pathStart - 1);
        parts.directoryEnd = lastSlash;
    }
    return parts;
}

const char* schemePrefix(int schemeCode)
{
    switch (schemeCode) {
    case kSchemeFtp:
        return "ftp:";
    case kSchemeHttps:
        return "https:";
    default:
        return "http:";
    }
}

std::size_t countOccurrences(std::string_view text, std::string_view needle)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != npos; at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

bool isSchemeByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

} // namespace

bool hasScheme(std::string_view reference)
{
    if (reference.empty() ||
        !((reference[0] >= 'a' && reference[0] <= 'z') || (reference[0] >= 'A' && reference[0] <= 'Z')))
        return false;
    for (std::size_t i = 1; i < reference.size(); ++i) {
        if (reference[i] == ':')
            return true;
        if (!isSchemeByte(reference[i]))
            return false;
    }
    return false;
}

ParsedUrl::ParsedUrl(const FixedString& address)
{
    parse(address.view());
}

ParsedUrl::ParsedUrl(const char* address)
{
    FixedString text;
    text.assign(address);
    parse(text.view());
}

void ParsedUrl::parse(std::string_view address)
{
    const AddressParts parts = splitAddress(address);
    m_schemeCode = parts.schemeCode;
    m_host.assign(parts.host);
    m_directory.assign(parts.directory);
    std::string_view rest = m_directory.view();
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        if (!segment.empty())
            m_segments.append(segment);
        rest = slash == npos ? std::string_view() : rest.substr(slash + 1);
    }
}

FixedString resolveReference(const FixedString& pageAddress, int schemeCode, const FixedString& reference)
{
    return resolveReference(ParsedUrl(pageAddress), schemeCode, reference);
}

FixedString resolveReference(const ParsedUrl& page, int schemeCode, const FixedString& reference)
{
    if (hasScheme(reference.view()))
        return reference;
    const char* prefix = schemePrefix(schemeCode);

    FixedString r;
    if (reference.startsWith("./", false)) {
        r.assign(reference.view().substr(2));
    } else if (reference.startsWith("//", false)) {
        r.assign(prefix);
        r.append(reference.view());
    } else {
        r = reference;
    }
    if (r.view().find("://") != npos)
        return r;

    FixedString result;
    result.assign(prefix);
    result.append("//");
    result.append(page.host().view());

    if (r.startsWith("/", false)) {
        result.append(r.view());
    } else if (r.startsWith("../", false)) {
        const std::size_t n = countOccurrences(r.view(), "../");
        result.append("/");
        const std::size_t segments = page.directorySegments().count();
        if (segments > n) {
            for (std::size_t i = 0; i < segments - n; ++i) {
                result.append(page.directorySegments().at(i).view());
                result.append("/");
            }
        }
        result.append(r.view().substr(3 * n));
    } else {
        if (!page.directory().isEmpty()) {
            result.append("/");
            result.append(page.directory().view());
        }
        result.append("/");
        result.append(r.view());
    }
    return result;
}

ReferenceResolver::ReferenceResolver(const ParsedUrl& page, int schemeCode)
    : m_prefix(schemePrefix(schemeCode))
{
    m_host = m_prefix + "//";
    m_host.append(page.host().view());
    m_directory = m_host;
    if (!page.directory().isEmpty()) {
        m_directory += '/';
        m_directory.append(page.directory().view());
    }
    m_directory += '/';
    const std::size_t segments = page.directorySegments().count();
    for (std::size_t n = 0; n <= segments; ++n) {
        std::string up = m_host + '/';
        for (std::size_t i = 0; i + n < segments; ++i) {
            up.append(page.directorySegments().at(i).view());
            up += '/';
        }
        m_up.push_back(std::move(up));
    }
}

ResolvedReference ReferenceResolver::resolve(std::string_view reference) const
{
    reference = reference.substr(0, std::min({reference.find('\0'), reference.size(), FixedString::kCapacity}));
    // The base and the rest of the reference, cut at 255 bytes together.
    const auto joined = [](std::string_view base, std::string_view rest) {
        base = base.substr(0, FixedString::kCapacity);
        return ResolvedReference{base, rest.substr(0, FixedString::kCapacity - base.size())};
    };

    // Byte by byte rather than with starts_with: this runs once for every reference of a page.
    const auto begins = [](std::string_view text, char first, char second) {
        return text.size() >= 2 && text[0] == first && text[1] == second;
    };
    if (hasScheme(reference))
        return {{}, reference};
    std::string_view r = reference;
    if (begins(r, '.', '/'))
        r.remove_prefix(2);
    else if (begins(r, '/', '/'))
        return joined(m_prefix, r); // the scheme's prefix makes it absolute
    if (!r.empty() && std::memchr(r.data(), ':', r.size()) && r.find("://") != npos)
        return {{}, r};
    if (!r.empty() && r[0] == '/')
        return joined(m_host, r);
    if (begins(r, '.', '.') && r.size() >= 3 && r[2] == '/') {
        const std::size_t n = countOccurrences(r, "../");
        return joined(m_up[std::min(n, m_up.size() - 1)], r.substr(3 * n));
    }
    return joined(m_directory, r);
}

std::optional<std::string> baseAddressForRelinking(std::string_view address)
{
    if (address.size() <= FixedString::kCapacity)
        return std::string(address);

    const AddressParts full = splitAddress(address);
    const std::string_view text = full.withoutFragment;
    std::string base;
    if (full.pathStart == npos) {
        base.assign(text);
    } else if (full.directoryEnd == npos) {
        base.assign(text.substr(0, full.pathStart + 1));
    } else {
        base.assign(text.substr(0, full.directoryEnd + 1));
        // The directory is what stands before the last "?", "$" and "/" once the query and the
        // file name are gone: a "?" or "$" kept inside it needs one more of its kind at the end
        // to be cut at instead.
        if (base.find('$') != npos)
            base += '$';
        if (base.find('?', full.pathStart) != npos)
            base += '?';
    }
    if (base.size() > FixedString::kCapacity)
        return std::nullopt;

    const AddressParts check = splitAddress(base);
    if (check.schemeCode != full.schemeCode || check.host != full.host || check.directory != full.directory)
        return std::nullopt;
    return base;
}
