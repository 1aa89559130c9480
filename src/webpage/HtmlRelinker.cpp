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
// page after another, but in linear time: a 20 MB page with 300,000 references would otherwise
// take tens of gigabytes of comparisons in the last pass alone. The passes work on views of the
// page and on byte tables; nothing is allocated per reference except its entry in the link table.

namespace {

constexpr auto npos = std::string_view::npos;

std::string_view pageBytes(const GrowableText& text)
{
    const std::string_view bytes = text.view();
    return bytes.substr(0, bytes.find('\0'));
}

// One table answers every per-byte question the passes ask.
enum ByteClass : std::uint8_t
{
    kUrlByte = 1,  // may stand in a dot-word
    kStopByte = 2, // ends a dot-word
    kPairByte = 4, // opens or closes a quote pair
    kLetterByte = 8,
    kDigitByte = 16,
};

constexpr std::array<std::uint8_t, 256> makeByteClasses()
{
    std::array<std::uint8_t, 256> table{};
    for (int c = 'A'; c <= 'Z'; ++c)
        table[static_cast<unsigned char>(c)] = kUrlByte | kLetterByte;
    for (int c = 'a'; c <= 'z'; ++c)
        table[static_cast<unsigned char>(c)] = kUrlByte | kLetterByte;
    for (int c = '0'; c <= '9'; ++c)
        table[static_cast<unsigned char>(c)] = kUrlByte | kDigitByte;
    for (const char c : std::string_view("$-_.+!*'(),;/?:@&=\"#%<>"))
        table[static_cast<unsigned char>(c)] |= kUrlByte;
    for (const char c : std::string_view("\"'()<>\n\r"))
        table[static_cast<unsigned char>(c)] |= kStopByte;
    for (const char c : std::string_view("\"'()"))
        table[static_cast<unsigned char>(c)] |= kPairByte;
    return table;
}

constexpr std::array<std::uint8_t, 256> kByteClasses = makeByteClasses();

std::uint8_t classOf(char c)
{
    return kByteClasses[static_cast<unsigned char>(c)];
}

constexpr std::array<char, 256> makeLowerTable()
{
    std::array<char, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[static_cast<std::size_t>(c)] = asciiLower(static_cast<char>(c));
    return table;
}

constexpr std::array<char, 256> kLower = makeLowerTable();

char lower(char c)
{
    return kLower[static_cast<unsigned char>(c)];
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (prefix.size() > text.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower(text[i]) != lower(prefix[i]))
            return false;
    }
    return true;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && startsWithNoCase(a, b);
}

bool hasPairCharacter(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return (classOf(c) & kPairByte) != 0; });
}

bool isLinkedOut(std::string_view reference)
{
    return startsWithNoCase(reference, "#") || startsWithNoCase(reference, "mailto:");
}

std::string_view cutToFixed(std::string_view text)
{
    return text.substr(0, std::min(text.size(), FixedString::kCapacity));
}

/// Eight bytes at a time; with `lowered`, ASCII capitals count as small letters.
template<bool lowered>
std::uint64_t hashOf(std::string_view text)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    const auto mix = [](std::uint64_t hash, std::uint64_t word) {
        if constexpr (lowered) {
            // A byte is a capital when its low seven bits are 'A'..'Z' and its top bit is clear.
            const std::uint64_t low = word & (0x7f * kOnes);
            const std::uint64_t atLeastA = low + (0x80 - 'A') * kOnes;
            const std::uint64_t aboveZ = low + (0x80 - 'Z' - 1) * kOnes;
            const std::uint64_t capitals = (atLeastA ^ aboveZ) & ~word & (0x80 * kOnes);
            word |= capitals >> 2;
        }
        hash = (hash ^ word) * 0x9e3779b97f4a7c15ULL;
        return hash ^ (hash >> 31);
    };
    std::uint64_t hash = text.size();
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        hash = mix(hash, word);
    }
    if (i < text.size()) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, text.size() - i);
        hash = mix(hash, word);
    }
    // A byte changed near the top of a word moves only high bits so far: fold them down, since
    // the index takes its slot from the low ones.
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ULL;
    return hash ^ (hash >> 33);
}

std::uint64_t hashBytes(std::string_view text)
{
    return hashOf<false>(text);
}

std::uint64_t hashNoCase(std::string_view text)
{
    return hashOf<true>(text);
}

/// Open addressing over 32-bit ids, for the tables built once per page; the caller says what an
/// id's text is and how two texts compare. A slot holds the id and the hash's top half, so most
/// misses end without looking at any text.
class IdIndex
{
public:
    static constexpr std::uint32_t kNone = 0xffffffffU;

    template<class Equal>
    std::uint32_t find(std::uint64_t hash, Equal equal) const
    {
        if (m_slots.empty())
            return kNone;
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        for (std::size_t slot = hash & m_mask;; slot = (slot + 1) & m_mask) {
            const Slot& s = m_slots[slot];
            if (s.id == kNone)
                return kNone;
            if (s.tag == tag && equal(s.id))
                return s.id;
        }
    }

    /// Asks for the slot a later `find` of this hash reads first.
    void prefetch(std::uint64_t hash) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[hash & m_mask]);
    }

    /// Enters an id known to be absent.
    void insert(std::uint64_t hash, std::uint32_t id)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        place(static_cast<std::uint32_t>(hash >> 32), hash, id);
        ++m_count;
    }

private:
    struct Slot
    {
        std::uint32_t tag = 0;
        std::uint32_t id = kNone;
    };

    void place(std::uint32_t tag, std::uint64_t hash, std::uint32_t id)
    {
        std::size_t slot = hash & m_mask;
        while (m_slots[slot].id != kNone)
            slot = (slot + 1) & m_mask;
        m_slots[slot] = {tag, id};
        m_hashes[slot] = hash;
    }

    void grow()
    {
        std::vector<Slot> old(std::max<std::size_t>(64, m_slots.size() * 2));
        std::vector<std::uint64_t> oldHashes(old.size());
        old.swap(m_slots);
        oldHashes.swap(m_hashes);
        m_mask = m_slots.size() - 1;
        for (std::size_t i = 0; i < old.size(); ++i) {
            if (old[i].id != kNone)
                place(old[i].tag, oldHashes[i], old[i].id);
        }
    }

    std::vector<Slot> m_slots;
    std::vector<std::uint64_t> m_hashes; // beside the slots, read only when growing
    std::size_t m_mask = 0;
    std::size_t m_count = 0;
};

// ---------------------------------------------------------------------------------------------
// Dot links

/// The extension table's keys, for lookups that happen once per dot-word.
class ExtensionSet
{
public:
    explicit ExtensionSet(const ExtensionMappingTable& extensions)
    {
        for (const auto& entry : extensions) {
            const std::string_view key = entry.key.view();
            m_longest = std::max(m_longest, key.size());
            m_keys.push_back(key);
            m_index.insert(hashBytes(key), static_cast<std::uint32_t>(m_keys.size() - 1));
        }
    }

    /// Whether "." and the lowered ending, cut at 255 bytes as a FixedString key would be, is a key.
    bool containsEnding(std::string_view ending) const
    {
        if (std::min(ending.size() + 1, FixedString::kCapacity) > m_longest)
            return false;
        char key[FixedString::kCapacity];
        key[0] = '.';
        for (std::size_t i = 0; i < ending.size(); ++i)
            key[i + 1] = lower(ending[i]);
        const std::string_view k(key, ending.size() + 1);
        return m_index.find(hashBytes(k), [&](std::uint32_t id) { return m_keys[id] == k; }) != IdIndex::kNone;
    }

private:
    std::vector<std::string_view> m_keys;
    IdIndex m_index;
    std::size_t m_longest = 0;
};

bool passesExtensionTest(std::string_view ending, const ExtensionSet& extensions)
{
    if (ending.empty())
        return true;
    if (extensions.containsEnding(ending))
        return true;
    if (ending.size() > 4)
        return false;
    bool letter = false;
    for (std::size_t i = 1; i < ending.size(); ++i) {
        const std::uint8_t c = classOf(ending[i]);
        if (!(c & (kLetterByte | kDigitByte)))
            return false;
        letter = letter || (c & kLetterByte);
    }
    return letter;
}

/// Calls `onCandidate` with each dot-word of the page, in order, uncut.
///
/// For a dot at d the word runs back to just after the last stop byte before it (never taking the
/// first byte of the page) and on to just before the next stop byte after it; every byte of it
/// must be a URL byte. Both scans end at the first stop or non-URL byte, and a later dot of the
/// same word reuses what they found, so each byte is looked at a bounded number of times.
template<class OnCandidate>
void scanDotLinks(std::string_view s, const ExtensionSet& extensions, OnCandidate onCandidate)
{
    const std::size_t n = s.size();
    // Backward: `wordFrom` is where the word of the dot at `backDot` begins, or npos when a
    // non-URL byte ends it first.
    std::size_t backDot = npos;
    std::size_t wordFrom = npos;
    // Forward: `ahead` is the first stop or non-URL byte at or after `aheadFrom`, or n.
    std::size_t aheadFrom = 0;
    std::size_t ahead = 0;
    bool aheadKnown = false;

    for (std::size_t d = 0; d < n; ++d) {
        const void* dot = std::memchr(s.data() + d, '.', n - d);
        if (!dot)
            break;
        d = static_cast<std::size_t>(static_cast<const char*>(dot) - s.data());

        if (!aheadKnown || ahead < d + 1) {
            aheadFrom = d + 1;
            ahead = aheadFrom;
            while (ahead < n && (classOf(s[ahead]) & (kUrlByte | kStopByte)) == kUrlByte)
                ++ahead;
            aheadKnown = true;
        }
        if (ahead == n)
            break; // no stop byte after this dot, nor after any later one
        if (!(classOf(s[ahead]) & kStopByte))
            continue; // a non-URL byte comes before the stop
        const std::string_view ending = s.substr(d + 1, ahead - d - 1);
        if (ending.empty())
            continue;

        // Back from the dot to the byte after the previous dot looked at, or to the second byte
        // of the page; a clean stretch means this dot's word starts where that dot's did.
        const std::size_t floor = backDot == npos ? 1 : backDot + 1;
        std::size_t from = npos;
        bool refused = false;
        bool found = false;
        for (std::size_t j = d; j > floor && !found;) {
            const std::uint8_t c = classOf(s[--j]);
            if (c & kStopByte) {
                from = j + 1;
                found = true;
            } else if (!(c & kUrlByte)) {
                refused = true;
                found = true;
            }
        }
        if (!found) {
            if (backDot == npos)
                from = 1;
            else if (wordFrom == npos)
                refused = true;
            else
                from = wordFrom;
        }
        backDot = d;
        wordFrom = refused ? npos : from;
        if (refused || from >= d)
            continue;
        if (!passesExtensionTest(ending, extensions))
            continue;
        onCandidate(s.substr(from, ahead - from));
    }
}

// ---------------------------------------------------------------------------------------------
// Attribute links

struct AttributePattern
{
    std::string_view start;
    char end;
};

// The order matters: a stretch taken by an earlier row is no longer there for a later one.
constexpr std::array<AttributePattern, 12> kAttributeTable{{
    {"HREF=\"", '"'},
    {"SRC=\"", '"'},
    {"HREF='", '\''},
    {"SRC='", '\''},
    {"SRC=", ' '},
    {"background=\"", '"'},
    {"background='", '\''},
    {"HREF=", '>'},
    {"SRC=", '>'},
    {"background=", '>'},
    {"HREF=", ' '},
    {"background=", ' '},
}};

/// The first start mark of the row at or after `from`: every mark holds one "=", which memchr
/// finds far faster than a case-blind search for the first letter.
std::size_t findStartMark(std::string_view text, std::string_view mark, std::size_t from)
{
    const std::size_t equals = mark.find('=');
    if (mark.size() > text.size())
        return npos;
    const std::size_t last = text.size() - mark.size();
    for (std::size_t q = from; q <= last;) {
        const void* found = std::memchr(text.data() + q + equals, '=', last - q + 1);
        if (!found)
            return npos;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) - equals;
        if (startsWithNoCase(text.substr(at), mark))
            return at;
        q = at + 1;
    }
    return npos;
}

/// Takes every value of one attribute row out of the working text, as repeated cuts of the first
/// marked stretch would, in one pass. A cut joins the bytes on its two sides, so the next start
/// mark may begin up to its own length minus one before the cut. Returns false, leaving `out`
/// untouched, when the row cuts nothing.
template<class OnValue>
bool cutAllBetween(std::string_view in, std::string& out, AttributePattern row, OnValue onValue)
{
    const std::size_t startLength = row.start.size();
    std::size_t cursor = 0; // in[cursor..] is the text after out
    std::size_t resume = 0; // no start mark begins in out before this index
    bool cut = false;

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
            if (lower(c) != lower(row.start[k]))
                return false;
        }
        return true;
    };

    for (;;) {
        std::size_t start = npos;  // index in out of the start mark
        std::size_t valueFrom = 0; // index in in of the value
        for (std::size_t q = resume; cut && q < out.size(); ++q) {
            if (matchesAcross(q)) {
                start = q;
                valueFrom = cursor + (startLength - (out.size() - q));
                break;
            }
        }
        if (start == npos) {
            const std::size_t found = findStartMark(in, row.start, cursor);
            if (found == npos)
                break;
            const void* end = std::memchr(in.data() + found + startLength, row.end, in.size() - found - startLength);
            if (!end)
                break;
            if (!cut) {
                out.clear();
                out.reserve(in.size());
                cut = true;
            }
            out.append(in.data() + cursor, found - cursor);
            cursor = found;
            start = out.size();
            valueFrom = found + startLength;
        }
        const void* endMark = std::memchr(in.data() + valueFrom, row.end, in.size() - valueFrom);
        if (!endMark)
            break;
        const auto end = static_cast<std::size_t>(static_cast<const char*>(endMark) - in.data());
        onValue(in.substr(valueFrom, end - valueFrom));
        out.resize(start);
        cursor = end + 1;
        resume = start >= startLength - 1 ? start - (startLength - 1) : 0;
    }
    if (cut)
        out.append(in.data() + cursor, in.size() - cursor);
    return cut;
}

/// Calls `onValue` with each value the attribute rows take out of the page, in row order.
template<class OnValue>
void scanAttributeLinks(std::string_view page, OnValue onValue)
{
    std::string buffers[2];
    std::string_view current = page;
    int next = 0;
    for (const AttributePattern& row : kAttributeTable) {
        if (cutAllBetween(current, buffers[next], row, onValue)) {
            current = buffers[next];
            next ^= 1;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The link table of one page

/// References and their resolved addresses, in first-insertion order, with their bytes in one
/// block; the relinker's own form of a LinkTable.
class Links
{
public:
    std::size_t count() const { return m_entries.size(); }
    std::string_view key(std::size_t i) const { return {m_bytes.data() + m_entries[i].key, m_entries[i].keyLength}; }
    std::string_view value(std::size_t i) const
    {
        return {m_bytes.data() + m_entries[i].value, m_entries[i].valueLength};
    }

    /// The reference, cut at 255 bytes as a FixedString key is, unless it is in already.
    void enter(std::string_view reference, const ParsedUrl& page, int schemeCode)
    {
        const std::string_view key = cutToFixed(reference);
        const std::uint64_t hash = hashBytes(key);
        if (m_index.find(hash, [&](std::uint32_t id) { return this->key(id) == key; }) != IdIndex::kNone)
            return;
        FixedString fixedKey;
        fixedKey.assign(key);
        const FixedString value = resolveReference(page, schemeCode, fixedKey);
        add(hash, key, value.view());
    }

    /// An entry whose key is known to be new.
    void add(std::uint64_t hash, std::string_view key, std::string_view value)
    {
        Entry entry;
        entry.key = m_bytes.size();
        entry.keyLength = static_cast<std::uint32_t>(key.size());
        m_bytes.append(key);
        entry.value = m_bytes.size();
        entry.valueLength = static_cast<std::uint32_t>(value.size());
        m_bytes.append(value);
        m_entries.push_back(entry);
        m_index.insert(hash, static_cast<std::uint32_t>(m_entries.size() - 1));
    }

private:
    struct Entry
    {
        std::size_t key;
        std::size_t value;
        std::uint32_t keyLength;
        std::uint32_t valueLength;
    };

    std::string m_bytes;
    std::vector<Entry> m_entries;
    IdIndex m_index;
};

// ---------------------------------------------------------------------------------------------
// Applying the link table
//
// Entry by entry, in table order, each of `"key"`, `'key'` and `(key)` is replaced, ignoring
// case, left to right, the search going on after each replacement. The replacement keeps the two
// pair characters, so for a key and a value without pair characters the page keeps its shape: a
// row of stretches between pair characters, and only the stretch between `"` and `"`, `'` and `'`
// or `(` and `)` can change, from one whole key to its value. What a stretch ends as is then
// decided stretch by stretch, left to right, in one pass:
// - it is a candidate of the first entry (after the one that changed it last) whose key is its
//   text, ignoring case;
// - it is taken unless the stretch before it shares its opening character (`"a"a"`) and was taken
//   by the same entry, since the search went on after that character;
// - when taken it holds the entry's value, and may be a later entry's candidate in turn.
// An entry whose key or value holds a pair character changes the shape; it is applied by itself
// with one search over the page, between runs of the others.

struct QuotePair
{
    char open;
    char close;
};

constexpr std::array<QuotePair, 3> kQuotePairs{{{'"', '"'}, {'\'', '\''}, {'(', ')'}}};

/// Replaces every `open key close` by `open value close` as one left-to-right replace-all does.
std::string replaceAllBetween(std::string_view text, std::string_view key, std::string_view value, QuotePair pair)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    const std::size_t needle = key.size() + 2;
    std::size_t cursor = 0;
    for (std::size_t at = cursor; at + needle <= text.size();) {
        const void* found = std::memchr(text.data() + at, pair.open, text.size() - needle + 1 - at);
        if (!found)
            break;
        at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        if (text[at + needle - 1] == pair.close && equalsNoCase(text.substr(at + 1, key.size()), key)) {
            out.append(text.data() + cursor, at - cursor);
            out += pair.open;
            out.append(value);
            out += pair.close;
            at += needle;
            cursor = at;
        } else {
            ++at;
        }
    }
    out.append(text.data() + cursor, text.size() - cursor);
    return out;
}

/// The entries of a link table grouped by their lowered keys, for the one-pass rewrite.
class LinkApplier
{
public:
    LinkApplier(const std::vector<std::string_view>& keys, const std::vector<std::string_view>& values)
        : m_keys(keys)
        , m_values(values)
    {
        const std::size_t count = keys.size();
        m_groupOfKey.assign(count, IdIndex::kNone);
        std::vector<std::uint32_t> groupSize;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string_view key = keys[i];
            m_complex.push_back(!key.empty() && (hasPairCharacter(key) || hasPairCharacter(values[i])));
            if (key.empty())
                continue;
            const std::uint64_t hash = hashNoCase(key);
            std::uint32_t group = findGroup(hash, key);
            if (group == IdIndex::kNone) {
                group = static_cast<std::uint32_t>(m_groupText.size());
                m_groupText.push_back(key);
                m_groups.insert(hash, group);
                groupSize.push_back(0);
            }
            m_groupOfKey[i] = group;
            ++groupSize[group];
        }
        // The members of each group, in table order, side by side.
        m_groupStart.assign(groupSize.size() + 1, 0);
        for (std::size_t g = 0; g < groupSize.size(); ++g)
            m_groupStart[g + 1] = m_groupStart[g] + groupSize[g];
        m_members.resize(m_groupStart.back());
        std::vector<std::uint32_t> fill(m_groupStart.begin(), m_groupStart.end() - 1);
        for (std::size_t i = 0; i < count; ++i) {
            if (m_groupOfKey[i] != IdIndex::kNone)
                m_members[fill[m_groupOfKey[i]]++] = static_cast<std::uint32_t>(i);
        }
        m_valueGroup.assign(count, kUnknown);
    }

    /// How many entries change the page's shape and need a search of their own.
    std::size_t complexCount() const
    {
        return static_cast<std::size_t>(std::count(m_complex.begin(), m_complex.end(), true));
    }

    std::string apply(std::string_view page)
    {
        std::string text;
        std::string_view current = page;
        const std::size_t count = m_keys.size();
        for (std::size_t i = 0; i < count;) {
            if (m_complex[i]) {
                if (m_keys[i].size() <= current.size()) {
                    for (const QuotePair pair : kQuotePairs) {
                        text = replaceAllBetween(current, m_keys[i], m_values[i], pair);
                        current = text;
                    }
                }
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < count && !m_complex[end])
                ++end;
            text = rewriteStretches(current, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(end));
            current = text;
            i = end;
        }
        if (current.data() != text.data())
            text.assign(current);
        return text;
    }

private:
    static constexpr std::uint32_t kUnknown = 0xfffffffeU;

    std::uint32_t findGroup(std::uint64_t hash, std::string_view text) const
    {
        return m_groups.find(hash, [&](std::uint32_t g) { return equalsNoCase(m_groupText[g], text); });
    }

    std::uint32_t groupOfText(std::string_view text) const
    {
        if (text.empty() || text.size() > FixedString::kCapacity)
            return IdIndex::kNone;
        return findGroup(hashNoCase(text), text);
    }

    std::uint32_t groupOfValue(std::uint32_t entry)
    {
        if (m_valueGroup[entry] == kUnknown)
            m_valueGroup[entry] = groupOfText(m_values[entry]);
        return m_valueGroup[entry];
    }

    /// The first member of the group at or after `from` and before `to`.
    std::uint32_t firstMember(std::uint32_t group, std::uint32_t from, std::uint32_t to) const
    {
        const auto begin = m_members.begin() + m_groupStart[group];
        const auto end = m_members.begin() + m_groupStart[group + 1];
        const auto it = std::lower_bound(begin, end, from);
        return it != end && *it < to ? *it : IdIndex::kNone;
    }

    /// A stretch between the characters of a quote pair, short enough to be a key.
    struct Stretch
    {
        std::uint64_t hash;
        std::uint32_t from;
        std::uint32_t length;
        int kind;
    };

    /// The stretches that can hold a key, in page order.
    static std::vector<Stretch> quotedStretches(std::string_view text)
    {
        std::vector<Stretch> stretches;
        char left = '\0'; // the pair character before the stretch; none at the start
        const std::size_t n = text.size();
        for (std::size_t from = 0; from < n;) {
            std::size_t to = from;
            while (to < n && !(classOf(text[to]) & kPairByte))
                ++to;
            if (to == n)
                break;
            const char right = text[to];
            const std::size_t length = to - from;
            if (length > 0 && length <= FixedString::kCapacity) {
                for (std::size_t p = 0; p < kQuotePairs.size(); ++p) {
                    if (left == kQuotePairs[p].open && right == kQuotePairs[p].close) {
                        const std::string_view stretch = text.substr(from, length);
                        stretches.push_back({hashNoCase(stretch), static_cast<std::uint32_t>(from),
                                             static_cast<std::uint32_t>(length), static_cast<int>(p)});
                    }
                }
            }
            left = right;
            from = to + 1;
        }
        return stretches;
    }

    /// Entries first through last - 1, none of which holds a pair character, in one pass.
    std::string rewriteStretches(std::string_view text, std::uint32_t first, std::uint32_t last)
    {
        const std::vector<Stretch> stretches = quotedStretches(text);
        std::string out;
        out.reserve(text.size() + text.size() / 4);
        std::vector<std::uint32_t> takenBefore; // the entries that took the stretch before
        std::vector<std::uint32_t> taken;
        std::size_t copied = 0;
        std::size_t previousEnd = 0;
        int previousKind = -1;
        // The index is far bigger than the caches: ask for a stretch's slot well before it is read.
        constexpr std::size_t kAhead = 16;
        for (std::size_t i = 0; i < std::min(kAhead, stretches.size()); ++i)
            m_groups.prefetch(stretches[i].hash);
        for (std::size_t i = 0; i < stretches.size(); ++i) {
            if (i + kAhead < stretches.size())
                m_groups.prefetch(stretches[i + kAhead].hash);
            const Stretch& s = stretches[i];
            const std::string_view stretch = text.substr(s.from, s.length);
            // Between `"` and `"` or `'` and `'`, the stretch just before, of the same kind, shares
            // the opening character.
            const bool sharesOpening = s.kind == previousKind && s.kind != 2 && s.from == previousEnd + 1;
            if (!sharesOpening)
                takenBefore.clear();
            taken.clear();
            std::string_view result = stretch;
            std::uint32_t group = findGroup(s.hash, stretch);
            std::uint32_t next = first;
            while (group != IdIndex::kNone) {
                const std::uint32_t entry = firstMember(group, next, last);
                if (entry == IdIndex::kNone)
                    break;
                next = entry + 1;
                if (std::find(takenBefore.begin(), takenBefore.end(), entry) != takenBefore.end())
                    continue;
                taken.push_back(entry);
                result = m_values[entry];
                group = groupOfValue(entry);
            }
            if (!taken.empty()) {
                out.append(text.data() + copied, s.from - copied);
                out.append(result);
                copied = s.from + s.length;
            }
            takenBefore.swap(taken);
            previousKind = s.kind;
            previousEnd = s.from + s.length;
        }
        out.append(text.data() + copied, text.size() - copied);
        return out;
    }

    const std::vector<std::string_view>& m_keys;
    const std::vector<std::string_view>& m_values;
    std::vector<bool> m_complex;
    IdIndex m_groups;                          // lowered key -> group
    std::vector<std::string_view> m_groupText; // a key of each group, for comparing
    std::vector<std::uint32_t> m_groupOfKey;
    std::vector<std::uint32_t> m_groupStart; // members of group g: m_members[start[g], start[g + 1])
    std::vector<std::uint32_t> m_members;
    std::vector<std::uint32_t> m_valueGroup; // lowered value -> group, looked up once
};

// ---------------------------------------------------------------------------------------------
// The general rewrite, for tables with many entries that change the page's shape
//
// The page is held as a list of nodes, each one pair character followed by the stretch up to the
// next one; a key matches a run of whole nodes, and a replacement touches only the nodes of its
// match. An index from the lowered text of each stretch to its nodes finds every place a key can
// stand without searching the page.

bool isPairCharacter(char c)
{
    return c == '"' || c == '\'' || c == '(' || c == ')';
}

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

// Past this many entries that each need a search of the whole page, the node list is cheaper.
constexpr std::size_t kMaxSearchedEntries = 16;

std::string applyLinks(std::string_view page, const std::vector<std::string_view>& keys,
                       const std::vector<std::string_view>& values)
{
    LinkApplier applier(keys, values);
    if (applier.complexCount() <= kMaxSearchedEntries)
        return applier.apply(page);
    LinkedPage linked(page);
    for (std::size_t i = 0; i < keys.size(); ++i)
        linked.apply(keys[i], values[i]);
    return linked.text();
}

} // namespace

void relinkPage(const FixedString& pageAddress, GrowableText& pageText)
{
    relinkPage(pageAddress, pageText, extensionMappingTable());
}

void relinkPage(const FixedString& pageAddress, GrowableText& pageText, const ExtensionMappingTable& extensions)
{
    const std::string_view bytes = pageText.view();
    if (const std::size_t nul = bytes.find('\0'); nul != npos)
        pageText.deleteRange(static_cast<std::int32_t>(nul), pageText.length() - 1);

    const std::string_view page = pageText.view();
    const ParsedUrl parsed(pageAddress);
    const int schemeCode = parsed.schemeCode();
    Links links;
    scanDotLinks(page, ExtensionSet(extensions), [&](std::string_view candidate) {
        if (!isLinkedOut(candidate))
            links.enter(candidate, parsed, schemeCode);
    });
    scanAttributeLinks(page, [&](std::string_view value) {
        if (!isLinkedOut(value))
            links.enter(value, parsed, schemeCode);
    });
    if (links.count() == 0)
        return;

    std::vector<std::string_view> keys;
    std::vector<std::string_view> values;
    keys.reserve(links.count());
    values.reserve(links.count());
    for (std::size_t i = 0; i < links.count(); ++i) {
        keys.push_back(links.key(i));
        values.push_back(links.value(i));
    }
    pageText.assign(applyLinks(page, keys, values));
}

FixedStringList findDotLinks(const GrowableText& text)
{
    return findDotLinks(text, extensionMappingTable());
}

FixedStringList findDotLinks(const GrowableText& text, const ExtensionMappingTable& extensions)
{
    FixedStringList candidates;
    scanDotLinks(pageBytes(text), ExtensionSet(extensions), [&](std::string_view candidate) {
        FixedString item;
        item.assign(candidate);
        if (!isLinkedOut(item.view()))
            candidates.append(item);
    });
    return candidates;
}

void findAttributeLinks(const FixedString& pageAddress, int schemeCode, const GrowableText& pageText, LinkTable& table)
{
    const ParsedUrl page(pageAddress);
    scanAttributeLinks(pageBytes(pageText), [&](std::string_view value) {
        if (isLinkedOut(value))
            return;
        FixedString key;
        key.assign(value);
        // A key already present keeps its place and, since a reference always resolves alike
        // against one page, its value.
        if (!table.find(key.view()))
            table.findOrInsert(key.view()).value = resolveReference(page, schemeCode, key);
    });
}

void applyLinkTable(GrowableText& pageText, const LinkTable& table)
{
    if (table.count() == 0)
        return;
    std::vector<std::string_view> keys;
    std::vector<std::string_view> values;
    keys.reserve(table.count());
    values.reserve(table.count());
    for (const auto& entry : table) {
        keys.push_back(entry.key.view());
        values.push_back(entry.value.view());
    }
    pageText.assign(applyLinks(pageBytes(pageText), keys, values));
}
