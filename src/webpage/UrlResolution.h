#pragma once

#include "FixedString.h"
#include "FixedStringList.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Scheme codes of a parsed page address; anything unrecognised counts as http.
enum SchemeCode : int
{
    kSchemeHttp = 1,
    kSchemeFtp = 2,
    kSchemeHttps = 3,
};

/// A page address split into the parts that references are resolved against: the scheme code,
/// the host (user, password and port included) and the directory with its segments.
class ParsedUrl
{
public:
    explicit ParsedUrl(const FixedString& address);
    explicit ParsedUrl(const char* address);

    int schemeCode() const { return m_schemeCode; }
    const FixedString& host() const { return m_host; }
    const FixedString& directory() const { return m_directory; }
    const FixedStringList& directorySegments() const { return m_segments; }

private:
    void parse(std::string_view address);

    int m_schemeCode = kSchemeHttp;
    FixedString m_host;
    FixedString m_directory;
    FixedStringList m_segments;
};

/// Whether the reference begins with a scheme and its ":" (RFC 3986: a letter, then letters,
/// digits, "+", "-" and "."), as "data:", "javascript:", "mailto:", "tel:" and "cid:" do. Such a
/// reference names something of its own and means the same on any page.
bool hasScheme(std::string_view reference);

/// The absolute address of a reference written in the page at `pageAddress`. A reference that
/// begins with a scheme (see `hasScheme`) or holds "://" anywhere is absolute already and is
/// answered as it is; every other one is joined to the page's host and directory by plain text
/// operations. The result is cut at 255 bytes.
FixedString resolveReference(const FixedString& pageAddress, int schemeCode, const FixedString& reference);
/// The same, for callers that resolve many references against one page and parse it once.
FixedString resolveReference(const ParsedUrl& page, int schemeCode, const FixedString& reference);

/// An absolute address as two pieces: a base prepared for the page and a part of the reference.
struct ResolvedReference
{
    std::string_view base;
    std::string_view rest;
};

/// Resolves references against one page exactly as `resolveReference` does, with the page's
/// parts joined once: each address is a prepared base followed by a part of the reference.
class ReferenceResolver
{
public:
    ReferenceResolver(const ParsedUrl& page, int schemeCode);

    /// The absolute address of `reference`, taken as a FixedString would hold it (up to its first
    /// NUL, cut at 255 bytes), cut at 255 bytes. The base views the resolver, the rest the
    /// reference.
    ResolvedReference resolve(std::string_view reference) const;

private:
    std::string m_prefix;          // "http:", "ftp:" or "https:"
    std::string m_host;            // prefix, "//" and the host
    std::string m_directory;       // the host's text, the directory and a "/"
    std::vector<std::string> m_up; // m_up[n]: the host's text and the directory less n segments
};

/// The address to resolve a page's references against when the page's own address may be longer
/// than the 255 bytes a FixedString holds. An address that fits is answered as it is. A longer one
/// is replaced by the shortest text that parses to the same scheme code, host and directory (its
/// file name, query and fragment dropped); when even that does not fit, there is none, and the
/// page is better left unrelinked than resolved against a cut directory.
std::optional<std::string> baseAddressForRelinking(std::string_view address);
