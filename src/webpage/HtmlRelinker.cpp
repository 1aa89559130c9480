#include "HtmlRelinker.h"

#include "UrlResolution.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Every pass here gives the same bytes as applying its rules literally, one search over the whole
// page after another, but in about linear time: a 5 MB page with 20,000 references would
// otherwise take tens of gigabytes of comparisons in the last pass alone.

namespace {

constexpr auto npos = std::string_view::npos;

std::string_view pageBytes(const GrowableText& text)
{
    const std::string_view bytes = text.view();
    return bytes.substr(0, bytes.find('\0'));
}

bool isStopCharacter(char c)
{
    return c == '"' || c == '\'' || c == '(' || c == ')' || c == '<' || c == '>' || c == '\n' || c == '\r';
}

bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

constexpr std::array<bool, 256> makeUrlCharacters()
{
    std::array<bool, 256> table{};
    for (int c = 'A'; c <= 'Z'; ++c)
        table[static_cast<unsigned char>(c)] = true;
    for (int c = 'a'; c <= 'z'; ++c)
        table[static_cast<unsigned char>(c)] = true;
    for (int c = '0'; c <= '9'; ++c)
        table[static_cast<unsigned char>(c)] = true;
    for (const char c : std::string_view("$-_.+!*'(),;/?:@&=\"#%<>"))
        table[static_cast<unsigned char>(c)] = true;
    return table;
}

constexpr std::array<bool, 256> kUrlCharacters = makeUrlCharacters();

bool isUrlCharacter(char c)
{
    return kUrlCharacters[static_cast<unsigned char>(c)];
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (prefix.size() > text.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (asciiLower(text[i]) != asciiLower(prefix[i]))
            return false;
    }
    return true;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && startsWithNoCase(a, b);
}

std::size_t findNoCase(std::string_view text, std::string_view needle, std::size_t from)
{
    if (needle.empty() || needle.size() > text.size())
        return npos;
    const std::size_t last = text.size() - needle.size();
    if (from > last)
        return npos;
    const std::string_view rest = needle.substr(1);
    const char first = needle.front();
    if (!isAsciiLetter(first)) {
        for (std::size_t i = from; i <= last; ++i) {
            const void* found = std::memchr(text.data() + i, first, last + 1 - i);
            if (!found)
                return npos;
            i = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
            if (startsWithNoCase(text.substr(i + 1), rest))
                return i;
        }
        return npos;
    }
    // A letter in either case is the lower-case one with bit 0x20 set.
    const auto lower = static_cast<unsigned char>(asciiLower(first));
    for (std::size_t i = from; i <= last; ++i) {
        if ((static_cast<unsigned char>(text[i]) | 0x20) == lower && startsWithNoCase(text.substr(i + 1), rest))
            return i;
    }
    return npos;
}

bool isLinkedOut(std::string_view reference)
{
    return startsWithNoCase(reference, "#") || startsWithNoCase(reference, "mailto:");
}

/// Resolves a reference and enters it; a key already present keeps its place and, since a
/// reference always resolves alike against one page, its value.
void enterReference(LinkTable& table, const ParsedUrl& page, int schemeCode, std::string_view reference)
{
    FixedString key;
    key.assign(reference);
    if (table.find(key.view()))
        return;
    table.findOrInsert(key.view()).value = ResolveReference(page, schemeCode, key);
}

std::size_t longestKey(const ExtensionMappingTable& extensions)
{
    std::size_t longest = 0;
    for (const auto& entry : extensions)
        longest = std::max(longest, entry.key.length());
    return longest;
}

bool passesExtensionTest(std::string_view ending, const ExtensionMappingTable& extensions, std::size_t longest)
{
    if (ending.empty())
        return true;
    // "." and the lowered ending, cut at 255 bytes as a FixedString key would be.
    if (std::min(ending.size() + 1, FixedString::kCapacity) <= longest) {
        std::string key = ".";
        for (std::size_t i = 0; i < ending.size() && key.size() < FixedString::kCapacity; ++i)
            key += asciiLower(ending[i]);
        if (extensions.find(key))
            return true;
    }
    if (ending.size() > 4)
        return false;
    bool letter = false;
    for (std::size_t i = 1; i < ending.size(); ++i) {
        if (!isAsciiLetter(ending[i]) && !isAsciiDigit(ending[i]))
            return false;
        letter = letter || isAsciiLetter(ending[i]);
    }
    return letter;
}

// ---------------------------------------------------------------------------------------------
// Attribute links

struct AttributePattern
{
    std::string_view start;
    std::string_view end;
};

// The order matters: a stretch taken by an earlier row is no longer there for a later one.
constexpr std::array<AttributePattern, 12> kAttributeTable{{
    {"HREF=\"", "\""},
    {"SRC=\"", "\""},
    {"HREF='", "'"},
    {"SRC='", "'"},
    {"SRC=", " "},
    {"background=\"", "\""},
    {"background='", "'"},
    {"HREF=", ">"},
    {"SRC=", ">"},
    {"background=", ">"},
    {"HREF=", " "},
    {"background=", " "},
}};

/// Takes every value of one attribute row out of the working copy, as repeated cuts of the first
/// marked stretch would, in one pass. The copy is rebuilt in `out`; a cut joins the bytes on its
/// two sides, so the next start mark may begin up to its own length minus one before the cut.
template<class OnValue>
void cutAllBetween(const std::string& in, std::string& out, AttributePattern row, OnValue onValue)
{
    out.clear();
    const std::size_t startLength = row.start.size();
    std::size_t cursor = 0; // in[cursor..] is the copy after out
    std::size_t resume = 0; // no start mark begins in out before this index

    const auto matchesAcross = [&](std::size_t q) {
        for (std::size_t k = 0; k < startLength; ++k) {
            const std::size_t p = q + k;
            char c;
            if (p < out.size()) {
                c = out[p];
            } else {
                const std::size_t at = cursor + (p - out.size());
                if (at >= in.size())
                    return false;
                c = in[at];
            }
            if (asciiLower(c) != asciiLower(row.start[k]))
                return false;
        }
        return true;
    };

    for (;;) {
        std::size_t start = npos;  // index in out of the start mark
        std::size_t valueFrom = 0; // index in in of the value
        for (std::size_t q = resume; q < out.size(); ++q) {
            if (matchesAcross(q)) {
                start = q;
                valueFrom = cursor + (startLength - (out.size() - q));
                break;
            }
        }
        if (start == npos) {
            const std::size_t found = findNoCase(in, row.start, cursor);
            if (found == npos)
                break;
            out.append(in, cursor, found - cursor);
            cursor = found;
            start = out.size();
            valueFrom = found + startLength;
        }
        const std::size_t end = findNoCase(in, row.end, valueFrom);
        if (end == npos)
            break;
        onValue(std::string_view(in).substr(valueFrom, end - valueFrom));
        out.resize(start);
        cursor = end + row.end.size();
        resume = start >= startLength - 1 ? start - (startLength - 1) : 0;
    }
    out.append(in, cursor);
}

// ---------------------------------------------------------------------------------------------
// Applying the link table
//
// A key is replaced only between an opening and a closing character of a quote pair, and the
// replacement keeps those two characters. So the page is held as a list of nodes, each one such
// character followed by the stretch up to the next one; a key matches a run of whole nodes, and
// a replacement touches only the nodes of its match. An index from the lowered text of each
// stretch to its nodes finds every place a key can stand without searching the page.

bool isPairCharacter(char c)
{
    return c == '"' || c == '\'' || c == '(' || c == ')';
}

struct QuotePair
{
    char open;
    char close;
};

constexpr std::array<QuotePair, 3> kQuotePairs{{{'"', '"'}, {'\'', '\''}, {'(', ')'}}};

/// A text cut at its pair characters: stretches[0], then delimiters[i] and stretches[i] in turn.
struct Pieces
{
    std::vector<std::string_view> stretches;
    std::vector<char> delimiters; // delimiters[0] unused

    explicit Pieces(std::string_view text)
    {
        std::size_t from = 0;
        delimiters.push_back('\0');
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (isPairCharacter(text[i])) {
                stretches.push_back(text.substr(from, i - from));
                delimiters.push_back(text[i]);
                from = i + 1;
            }
        }
        stretches.push_back(text.substr(from));
    }
    std::size_t count() const { return stretches.size(); }
};

std::uint64_t hashNoCase(std::string_view text)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(asciiLower(c));
        hash *= 1099511628211ULL;
    }
    return hash;
}

class LinkedPage
{
public:
    explicit LinkedPage(std::string_view text)
        : m_text(text)
    {
        const Pieces pieces(m_text);
        Node* previous = nullptr;
        for (std::size_t i = 0; i < pieces.count(); ++i) {
            Node* node = newNode(pieces.delimiters[i], pieces.stretches[i]);
            link(previous, node);
            previous = node;
        }
        m_head = &m_nodes.front();
    }

    void apply(std::string_view key, std::string_view value)
    {
        if (key.empty())
            return;
        const Pieces keyPieces(key);
        const Pieces valuePieces(value);
        for (const QuotePair pair : kQuotePairs)
            replaceAll(keyPieces, valuePieces, pair);
    }

    std::string text() const
    {
        std::string result;
        result.reserve(m_text.size());
        for (const Node* node = m_head; node; node = node->next) {
            if (node->delimiter)
                result += node->delimiter;
            result.append(node->stretch);
        }
        return result;
    }

private:
    struct Node
    {
        std::string_view stretch;
        Node* previous = nullptr;
        Node* next = nullptr;
        std::uint64_t hash = 0;
        std::uint32_t matchMark = 0;
        std::uint32_t visitMark = 0;
        char delimiter = '\0'; // only the first node has none
        bool alive = true;
    };

    // Stretches longer than any key cannot match and are left out of the index.
    static bool indexable(std::string_view stretch)
    {
        return !stretch.empty() && stretch.size() <= FixedString::kCapacity;
    }

    Node* newNode(char delimiter, std::string_view stretch)
    {
        Node& node = m_nodes.emplace_back();
        node.delimiter = delimiter;
        setStretch(&node, stretch);
        return &node;
    }

    void setStretch(Node* node, std::string_view stretch)
    {
        node->stretch = stretch;
        if (indexable(stretch)) {
            node->hash = hashNoCase(stretch);
            m_index[node->hash].push_back(node);
        }
    }

    static void link(Node* before, Node* after)
    {
        if (before)
            before->next = after;
        if (after)
            after->previous = before;
    }

    /// Whether the key, cut into pieces, stands at `start` between the pair's characters.
    static bool matchesAt(const Node* start, const Pieces& key, QuotePair pair)
    {
        const Node* node = start;
        for (std::size_t i = 0; i < key.count(); ++i, node = node->next) {
            if (!node || node->delimiter != (i == 0 ? pair.open : key.delimiters[i]) ||
                !equalsNoCase(node->stretch, key.stretches[i]))
                return false;
        }
        return node && node->delimiter == pair.close;
    }

    std::vector<Node*> findMatches(const Pieces& key, QuotePair pair)
    {
        ++m_mark;
        std::vector<Node*> matches;
        const auto consider = [&](Node* start) {
            if (start && start->matchMark != m_mark && matchesAt(start, key, pair)) {
                start->matchMark = m_mark;
                matches.push_back(start);
            }
        };

        std::size_t anchor = 0;
        while (anchor < key.count() && key.stretches[anchor].empty())
            ++anchor;
        if (anchor == key.count()) {
            // A key made of pair characters only: no stretch to look up, so walk the page.
            for (Node* node = m_head; node; node = node->next)
                consider(node);
            return matches;
        }

        const std::uint64_t hash = hashNoCase(key.stretches[anchor]);
        const auto bucket = m_index.find(hash);
        if (bucket == m_index.end())
            return matches;
        // Drop the entries of nodes that are gone, changed or listed twice while walking.
        ++m_visit;
        std::vector<Node*>& nodes = bucket->second;
        std::size_t kept = 0;
        for (Node* node : nodes) {
            if (!node->alive || node->hash != hash || !indexable(node->stretch) || node->visitMark == m_visit)
                continue;
            node->visitMark = m_visit;
            nodes[kept++] = node;
            Node* start = node;
            for (std::size_t i = 0; i < anchor && start; ++i)
                start = start->previous;
            consider(start);
        }
        nodes.resize(kept);
        return matches;
    }

    /// The matches a left-to-right replace-all takes: it resumes after each replacement, whose
    /// closing character is the next node's, so a match starting within `span` nodes of a taken
    /// one is passed over.
    std::vector<Node*> takenMatches(const std::vector<Node*>& matches, std::size_t span) const
    {
        std::vector<Node*> taken;
        for (Node* first : matches) {
            const Node* before = first->previous;
            bool opensRun = true;
            for (std::size_t i = 0; i < span && before; ++i, before = before->previous) {
                if (before->matchMark == m_mark) {
                    opensRun = false;
                    break;
                }
            }
            if (!opensRun)
                continue;
            std::size_t offset = 0;
            std::size_t lastMatch = 0;
            std::size_t lastTaken = 0;
            bool tookAny = false;
            for (Node* node = first; node && offset - lastMatch <= span; node = node->next, ++offset) {
                if (node->matchMark != m_mark)
                    continue;
                lastMatch = offset;
                if (!tookAny || offset - lastTaken > span) {
                    taken.push_back(node);
                    lastTaken = offset;
                    tookAny = true;
                }
            }
        }
        return taken;
    }

    void replaceAll(const Pieces& key, const Pieces& value, QuotePair pair)
    {
        const std::vector<Node*> matches = findMatches(key, pair);
        if (matches.empty())
            return;
        // A match covers key.count() nodes and the closing character of the next one.
        for (Node* start : takenMatches(matches, key.count()))
            replaceAt(start, key.count(), value);
    }

    void replaceAt(Node* start, std::size_t nodeCount, const Pieces& value)
    {
        Node* after = start;
        for (std::size_t i = 0; i < nodeCount; ++i)
            after = after->next;
        for (Node* gone = start->next; gone != after; gone = gone->next)
            gone->alive = false;
        setStretch(start, value.stretches[0]);
        Node* previous = start;
        for (std::size_t i = 1; i < value.count(); ++i) {
            Node* node = newNode(value.delimiters[i], value.stretches[i]);
            link(previous, node);
            previous = node;
        }
        link(previous, after);
    }

    std::string m_text; // the original page, which the first stretches view
    std::deque<Node> m_nodes;
    Node* m_head = nullptr;
    std::unordered_map<std::uint64_t, std::vector<Node*>> m_index;
    std::uint32_t m_mark = 0;
    std::uint32_t m_visit = 0;
};

} // namespace

void RelinkPage(const FixedString& pageAddress, GrowableText& pageText)
{
    RelinkPage(pageAddress, pageText, extensionMappingTable());
}

void RelinkPage(const FixedString& pageAddress, GrowableText& pageText, const ExtensionMappingTable& extensions)
{
    const std::string_view bytes = pageText.view();
    if (const std::size_t nul = bytes.find('\0'); nul != npos)
        pageText.deleteRange(static_cast<std::int32_t>(nul), pageText.length() - 1);

    const ParsedUrl page(pageAddress);
    const int schemeCode = page.schemeCode();
    LinkTable table;
    for (const FixedString& candidate : FindDotLinks(pageText, extensions))
        enterReference(table, page, schemeCode, candidate.view());
    FindAttributeLinks(pageAddress, schemeCode, pageText, table);
    ApplyLinkTable(pageText, table);
}

FixedStringList FindDotLinks(const GrowableText& text)
{
    return FindDotLinks(text, extensionMappingTable());
}

FixedStringList FindDotLinks(const GrowableText& text, const ExtensionMappingTable& extensions)
{
    FixedStringList candidates;
    const std::string_view s = pageBytes(text);
    const std::size_t n = s.size();
    const std::size_t longest = longestKey(extensions);

    // Before the dot: the last stop character and the last non-URL character seen. After it:
    // the next of each, found again only once the scan has passed them.
    std::size_t lastStop = npos;
    std::size_t lastOther = npos;
    std::size_t nextStop = 0;
    std::size_t nextOther = 0;
    bool nextStopFound = false;
    bool nextOtherFound = false;

    for (std::size_t d = 0; d < n; ++d) {
        const char c = s[d];
        if (c != '.') {
            if (isStopCharacter(c))
                lastStop = d;
            if (!isUrlCharacter(c))
                lastOther = d;
            continue;
        }
        if (!nextStopFound || nextStop <= d) {
            nextStop = std::max(nextStop, d + 1);
            while (nextStop < n && !isStopCharacter(s[nextStop]))
                ++nextStop;
            nextStopFound = true;
        }
        if (nextStop == n)
            break; // no later dot has a stop character after it either
        if (!nextOtherFound || nextOther <= d) {
            nextOther = std::max(nextOther, d + 1);
            while (nextOther < n && isUrlCharacter(s[nextOther]))
                ++nextOther;
            nextOtherFound = true;
        }

        // The backward scan never takes the first byte of the text.
        const std::size_t from = lastStop == npos ? 1 : std::max<std::size_t>(lastStop + 1, 1);
        const std::string_view ending = s.substr(d + 1, nextStop - d - 1);
        if (ending.empty() || from >= d || nextOther < nextStop || (lastOther != npos && lastOther >= from))
            continue;
        if (!passesExtensionTest(ending, extensions, longest))
            continue;
        FixedString candidate;
        candidate.assign(s.substr(from, nextStop - from));
        if (!isLinkedOut(candidate.view()))
            candidates.append(candidate);
    }
    return candidates;
}

void FindAttributeLinks(const FixedString& pageAddress, int schemeCode, const GrowableText& pageText, LinkTable& table)
{
    const ParsedUrl page(pageAddress);
    std::string copy(pageBytes(pageText));
    std::string rebuilt;
    rebuilt.reserve(copy.size());
    for (const AttributePattern& row : kAttributeTable) {
        cutAllBetween(copy, rebuilt, row, [&](std::string_view value) {
            if (!isLinkedOut(value))
                enterReference(table, page, schemeCode, value);
        });
        copy.swap(rebuilt);
    }
}

void ApplyLinkTable(GrowableText& pageText, const LinkTable& table)
{
    if (table.count() == 0)
        return;
    LinkedPage page(pageBytes(pageText));
    for (const auto& entry : table)
        page.apply(entry.key.view(), entry.value.view());
    pageText.assign(page.text());
}
