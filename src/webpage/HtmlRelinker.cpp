#include "HtmlRelinker.h"

#include "UrlResolution.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Every pass here gives the same bytes as applying its rules literally, one search over the whole
// page after another, but in linear time: a 20 MB page with 300,000 references would otherwise
// take tens of gigabytes of comparisons in the last pass alone. The passes read the page where it
// lies, through byte tables, and copy nothing of it but the output; nothing is allocated per
// reference except its entry in the link table. On a large page the attribute rows, and then the
// second half of the rewrite, run on a thread of their own.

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

constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;

/// Eight bytes with their ASCII capitals made small: a byte is a capital when its low seven bits
/// are 'A'..'Z' and its top bit is clear.
std::uint64_t lowerWord(std::uint64_t word)
{
    const std::uint64_t low = word & (0x7f * kEveryByte);
    const std::uint64_t atLeastA = low + (0x80 - 'A') * kEveryByte;
    const std::uint64_t aboveZ = low + (0x80 - 'Z' - 1) * kEveryByte;
    const std::uint64_t capitals = (atLeastA ^ aboveZ) & ~word & (0x80 * kEveryByte);
    return word | capitals >> 2;
}

/// Bytes i to i + 7 of the text as a little-endian word, those past its end zero.
std::uint64_t wordAt(std::string_view text, std::size_t i)
{
    const std::size_t n = text.size();
    std::uint64_t word = 0;
    if (i + 8 <= n) {
        std::memcpy(&word, text.data() + i, 8);
    } else if (n >= 8) {
        // The last eight bytes, with those before i shifted out.
        std::memcpy(&word, text.data() + n - 8, 8);
        word >>= 8 * (8 - (n - i));
    } else {
        for (std::size_t k = i; k < n; ++k)
            word |= std::uint64_t{static_cast<unsigned char>(text[k])} << (8 * (k - i));
    }
    return word;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); i += 8) {
        if (lowerWord(wordAt(a, i)) != lowerWord(wordAt(b, i)))
            return false;
    }
    return true;
}

/// Bit i set when byte i of the `length` (at most 64) bytes at `p` is one of `"`, `'`, `(`
/// and `)`; sixteen bytes at a time where the processor compares them at once.
std::uint64_t pairBytesOf(const char* p, std::size_t length)
{
    std::uint64_t mask = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i apostrophe = _mm_set1_epi8('\'');
    const __m128i parenthesis = _mm_set1_epi8(')'); // '(' is ')' less its low bit
    const __m128i lowBit = _mm_set1_epi8(1);
    for (; i + 16 <= length; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, apostrophe)),
                                          _mm_cmpeq_epi8(_mm_or_si128(bytes, lowBit), parenthesis));
        mask |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(hits))) << i;
    }
#endif
    for (; i < length; ++i) {
        if (classOf(p[i]) & kPairByte)
            mask |= std::uint64_t{1} << i;
    }
    return mask;
}

bool hasPairCharacter(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); i += 64) {
        if (pairBytesOf(text.data() + i, std::min<std::size_t>(64, text.size() - i)))
            return true;
    }
    return false;
}

/// A fragment stays on the page; a reference with a scheme ("data:", "javascript:", "mailto:",
/// "http:") resolves to itself, so it is left out of the table rather than entered as itself.
/// Judged on the key the table would hold: the reference's first 255 bytes.
bool isLinkedOut(std::string_view reference)
{
    reference = reference.substr(0, FixedString::kCapacity);
    return (!reference.empty() && reference[0] == '#') || hasScheme(reference);
}

/// Eight bytes at a time. With `folded`, every byte counts with its 0x20 bit set: a capital and
/// its small letter hash alike, and so do a few other pairs, which only cost a comparison.
template<bool folded>
std::uint64_t hashOf(std::string_view text)
{
    constexpr std::uint64_t kFold = folded ? 0x20 * kEveryByte : 0;
    std::uint64_t hash = text.size();
    for (std::size_t i = 0; i < text.size(); i += 8)
        hash = (hash ^ (wordAt(text, i) | kFold)) * 0x9e3779b97f4a7c15ULL;
    // A byte changed near the top of a word moves only high bits so far: mix them through the
    // whole hash, since the index and the filters each take their bits from a different part.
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

/// Texts of at most 255 bytes, each with its length in the byte before it, appended in blocks
/// that never move, so that views of them stay valid.
class ShortTexts
{
public:
    std::string_view append(std::string_view text)
    {
        const std::size_t need = text.size() + 1;
        if (m_blocks.empty() || m_used + need > kBlock) {
            m_blocks.emplace_back(new char[kBlock]);
            m_used = 0;
        }
        char* at = m_blocks.back().get() + m_used;
        at[0] = static_cast<char>(text.size());
        std::copy(text.begin(), text.end(), at + 1);
        m_used += need;
        return {at + 1, text.size()};
    }

    /// The length of a text that `append` answered, from the text's first byte.
    static std::size_t lengthAt(const char* text) { return static_cast<unsigned char>(text[-1]); }

private:
    static constexpr std::size_t kBlock = std::size_t{1} << 20;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_used = 0;
};

/// Texts held by a ShortTexts to 32-bit ids, by open addressing. A slot holds the id, the text's
/// place and the hash's top half, which also says where the slot stands, so a lookup reads the
/// slot and, when the hash agrees, the text, and nothing else.
class TextIndex
{
public:
    static constexpr std::uint32_t kNone = 0xffffffffU;

    /// The first id, in probe order, of the hash whose text `matches`.
    template<class Matches>
    std::uint32_t findIf(std::uint64_t hash, std::size_t length, Matches matches) const
    {
        if (m_slots.empty())
            return kNone;
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        for (std::size_t slot = tag >> m_shift;; slot = (slot + 1) & m_mask) {
            const Slot& s = m_slots[slot];
            if (s.id == kNone)
                return kNone;
            if (s.tag == tag && ShortTexts::lengthAt(s.text) == length && matches(std::string_view(s.text, length)))
                return s.id;
        }
    }

    std::uint32_t find(std::uint64_t hash, std::string_view text) const
    {
        return findIf(hash, text.size(), [text](std::string_view t) { return t == text; });
    }

    std::uint32_t findNoCase(std::uint64_t hash, std::string_view text) const
    {
        return findIf(hash, text.size(), [text](std::string_view t) { return equalsNoCase(t, text); });
    }

    /// What a lookup of a text finds: its own id, the first id whose text equals it but for
    /// letter case, and the free slot where the lookup ended.
    struct Probe
    {
        std::uint32_t id = kNone;
        std::uint32_t variant = kNone;
        std::size_t slot = 0;
    };

    Probe probe(std::uint64_t hash, std::string_view text) const
    {
        Probe found;
        if (m_slots.empty())
            return found;
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        for (std::size_t slot = tag >> m_shift;; slot = (slot + 1) & m_mask) {
            const Slot& s = m_slots[slot];
            if (s.id == kNone) {
                found.slot = slot;
                return found;
            }
            if (s.tag != tag || ShortTexts::lengthAt(s.text) != text.size())
                continue;
            const std::string_view candidate(s.text, text.size());
            if (candidate == text) {
                found.id = s.id;
                return found;
            }
            if (found.variant == kNone && equalsNoCase(candidate, text))
                found.variant = s.id;
        }
    }

    /// Enters a text of a ShortTexts that `probe` did not find, at the slot it ended at.
    void insertAt(const Probe& probe, std::uint64_t hash, std::string_view text, std::uint32_t id)
    {
        const Slot slot{static_cast<std::uint32_t>(hash >> 32), id, text.data()};
        if ((m_count + 1) * 4 > m_slots.size() * 3) {
            grow();
            place(slot);
        } else {
            m_slots[probe.slot] = slot;
        }
        ++m_count;
    }

    /// Asks for the slot that a later lookup of this hash reads first.
    void prefetchSlot(std::uint64_t hash) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[static_cast<std::uint32_t>(hash >> 32) >> m_shift]);
    }

    /// Once the slot is in: asks for the text of the first slot on from it with the hash's tag,
    /// which a lookup compares first, and answers its id, or kNone. A hint, not an answer.
    std::uint32_t prefetchText(std::uint64_t hash) const
    {
        if (m_slots.empty())
            return kNone;
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        std::size_t slot = tag >> m_shift;
        for (int probes = 0; probes < 8; ++probes, slot = (slot + 1) & m_mask) {
            const Slot& s = m_slots[slot];
            if (s.id == kNone)
                return kNone;
            if (s.tag == tag) {
                __builtin_prefetch(s.text - 1);
                return s.id;
            }
        }
        return kNone;
    }

    /// Enters a text of a ShortTexts, known to be absent.
    void insert(std::uint64_t hash, std::string_view text, std::uint32_t id)
    {
        if ((m_count + 1) * 4 > m_slots.size() * 3)
            grow();
        place({static_cast<std::uint32_t>(hash >> 32), id, text.data()});
        ++m_count;
    }

private:
    struct Slot
    {
        std::uint32_t tag = 0;
        std::uint32_t id = kNone;
        const char* text = nullptr;
    };

    void place(const Slot& slot)
    {
        std::size_t at = slot.tag >> m_shift;
        while (m_slots[at].id != kNone)
            at = (at + 1) & m_mask;
        m_slots[at] = slot;
    }

    void grow()
    {
        std::vector<Slot> old(m_slots.empty() ? 64 : m_slots.size() * 2);
        old.swap(m_slots);
        m_mask = m_slots.size() - 1;
        m_shift = 32 - static_cast<unsigned>(__builtin_ctzll(m_slots.size()));
        for (const Slot& slot : old) {
            if (slot.id != kNone)
                place(slot);
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    unsigned m_shift = 0; // the slot of a tag is tag >> m_shift
    std::size_t m_count = 0;
};

/// A vector in blocks that never move: growing copies nothing.
template<class T>
class BlockVector
{
public:
    std::size_t size() const { return m_size; }
    T& operator[](std::size_t i) { return m_blocks[i >> kShift][i & (kBlock - 1)]; }
    const T& operator[](std::size_t i) const { return m_blocks[i >> kShift][i & (kBlock - 1)]; }

    void push_back(const T& item)
    {
        if ((m_size & (kBlock - 1)) == 0)
            m_blocks.emplace_back(new T[kBlock]);
        m_blocks.back()[m_size & (kBlock - 1)] = item;
        ++m_size;
    }

private:
    static constexpr unsigned kShift = 14;
    static constexpr std::size_t kBlock = std::size_t{1} << kShift;
    std::vector<std::unique_ptr<T[]>> m_blocks;
    std::size_t m_size = 0;
};

// ---------------------------------------------------------------------------------------------
// Dot links

/// The extension table's keys, for lookups that happen once per dot-word.
class ExtensionSet
{
public:
    explicit ExtensionSet(const ExtensionMappingTable& extensions)
    {
        std::uint32_t id = 0;
        for (const auto& entry : extensions) {
            const std::string_view key = m_keys.append(entry.key.view());
            m_longest = std::max(m_longest, key.size());
            m_index.insert(hashBytes(key), key, id++);
        }
    }

    /// Whether "." and the lowered ending, cut at 255 bytes as a FixedString key would be, is a key.
    bool containsEnding(std::string_view ending) const
    {
        const std::size_t length = std::min(ending.size(), FixedString::kCapacity - 1);
        if (length + 1 > m_longest)
            return false;
        char key[FixedString::kCapacity];
        key[0] = '.';
        for (std::size_t i = 0; i < length; ++i)
            key[i + 1] = lower(ending[i]);
        const std::string_view k(key, length + 1);
        return m_index.find(hashBytes(k), k) != TextIndex::kNone;
    }

private:
    ShortTexts m_keys;
    TextIndex m_index;
    std::size_t m_longest = 0;
};

/// Whether the ending (the bytes after the dot) is a short token: at most four bytes, of which
/// all but the first are letters or digits, one of them a letter.
bool isShortToken(std::string_view ending)
{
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

/// An ending passes when it is empty, a short token or in the table; the cheap test first.
bool passesExtensionTest(std::string_view ending, const ExtensionSet& extensions)
{
    return ending.empty() || isShortToken(ending) || extensions.containsEnding(ending);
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

/// The rows' working text: the page less what the rows have cut so far, held as the stretches
/// of the page that remain, in order. Cutting only ever drops bytes, so no byte is copied, and a
/// byte keeps its index in the page for good.
class CutText
{
public:
    struct Span
    {
        std::size_t from;
        std::size_t to;
    };

    /// A place in the text: the span it lies in and its index in the page; past the last byte,
    /// the span count.
    struct Place
    {
        std::size_t span;
        std::size_t at;
    };

    explicit CutText(std::string_view page)
        : m_page(page)
    {
        if (!page.empty())
            m_spans.push_back({0, page.size()});
    }

    std::string_view page() const { return m_page; }
    const std::vector<Span>& spans() const { return m_spans; }
    void setSpans(std::vector<Span>& spans) { m_spans.swap(spans); }

    Place begin() const { return {0, m_spans.empty() ? 0 : m_spans[0].from}; }
    bool atEnd(Place place) const { return place.span >= m_spans.size(); }

    /// The place `count` bytes on, or the end.
    Place forward(Place place, std::size_t count) const
    {
        while (place.span < m_spans.size()) {
            const std::size_t room = m_spans[place.span].to - place.at;
            if (count < room)
                return {place.span, place.at + count};
            count -= room;
            if (++place.span < m_spans.size())
                place.at = m_spans[place.span].from;
        }
        return place;
    }

    /// The place `count` bytes back, or false when the text begins less than that before.
    bool backward(Place& place, std::size_t count) const
    {
        while (count > place.at - m_spans[place.span].from) {
            count -= place.at - m_spans[place.span].from + 1;
            if (place.span == 0)
                return false;
            --place.span;
            place.at = m_spans[place.span].to - 1;
        }
        place.at -= count;
        return true;
    }

    /// Up to `count` bytes of the text from the place on, into `bytes`; answers how many.
    std::size_t read(Place place, std::size_t count, char* bytes) const
    {
        std::size_t done = 0;
        while (done < count && place.span < m_spans.size()) {
            const std::size_t taken = std::min(count - done, m_spans[place.span].to - place.at);
            std::memcpy(bytes + done, m_page.data() + place.at, taken);
            done += taken;
            place = forward(place, taken);
        }
        return done;
    }

    /// The first place at or after `place` holding `byte`, or the end.
    Place find(Place place, char byte) const
    {
        while (place.span < m_spans.size()) {
            const Span& span = m_spans[place.span];
            if (const void* found = std::memchr(m_page.data() + place.at, byte, span.to - place.at))
                return {place.span, static_cast<std::size_t>(static_cast<const char*>(found) - m_page.data())};
            if (++place.span < m_spans.size())
                place.at = m_spans[place.span].from;
        }
        return place;
    }

    /// How many bytes of the text lie from `from` up to `to`.
    std::size_t distance(Place from, Place to) const
    {
        std::size_t count = 0;
        for (; from.span < to.span; from = {from.span + 1, m_spans[from.span + 1].from})
            count += m_spans[from.span].to - from.at;
        return count + (to.span < m_spans.size() ? to.at - from.at : 0);
    }

private:
    std::string_view m_page;
    std::vector<Span> m_spans;
};

/// The kind of start mark an "=" after this byte can end: 0 for HREF, 1 for SRC, 2 for
/// background, by the word's last letter in either case; -1 for none.
int markKindAfter(char byte)
{
    switch (lower(byte)) {
    case 'f':
        return 0;
    case 'c':
        return 1;
    case 'd':
        return 2;
    default:
        return -1;
    }
}

/// What one row cut out of the working text: the stretches of the page it took out, in order,
/// and each "=" that a cut left standing right after it, with the kind of mark the byte now
/// before it gives it.
struct RowCuts
{
    struct Join
    {
        std::size_t at;
        int kind;
    };

    std::vector<CutText::Span> removed;
    std::vector<Join> joins;
};

/// Where the start marks of the rows can stand in the working text: each "=" after the letter
/// that ends a mark's word (F of HREF, C of SRC, D of background, in either case), by that
/// letter, as page indexes. Every row looks only at its own places.
class MarkPlaces
{
public:
    /// The places of the letter that ends the mark's word.
    static int kindOf(std::string_view mark) { return markKindAfter(mark[mark.find('=') - 1]); }

    void collect(std::string_view page)
    {
        for (std::size_t from = 1; from < page.size();) {
            const void* found = std::memchr(page.data() + from, '=', page.size() - from);
            if (!found)
                break;
            const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - page.data());
            if (const int kind = markKindAfter(page[at - 1]); kind >= 0)
                m_places[static_cast<std::size_t>(kind)].push_back(at);
            from = at + 1;
        }
    }

    /// After a row's cuts: a place that was cut out goes, and an "=" that a cut left standing
    /// after it is placed again by the byte now before it.
    void keep(const RowCuts& cuts)
    {
        for (std::size_t kind = 0; kind < m_places.size(); ++kind) {
            m_next.clear();
            std::size_t removed = 0;
            std::size_t join = 0;
            const auto joinsBefore = [&](std::size_t at) {
                for (; join < cuts.joins.size() && cuts.joins[join].at < at; ++join) {
                    if (cuts.joins[join].kind == static_cast<int>(kind))
                        m_next.push_back(cuts.joins[join].at);
                }
            };
            for (const std::size_t at : m_places[kind]) {
                while (removed < cuts.removed.size() && cuts.removed[removed].to <= at)
                    ++removed;
                if (removed < cuts.removed.size() && cuts.removed[removed].from <= at)
                    continue;
                joinsBefore(at);
                if (join < cuts.joins.size() && cuts.joins[join].at == at)
                    continue; // placed again by its join
                m_next.push_back(at);
            }
            joinsBefore(std::numeric_limits<std::size_t>::max());
            m_places[kind].swap(m_next);
        }
    }

    const std::vector<std::size_t>& of(int kind) const { return m_places[static_cast<std::size_t>(kind)]; }

private:
    std::array<std::vector<std::size_t>, 3> m_places;
    std::vector<std::size_t> m_next;
};

/// Takes every value of one attribute row out of the working text, as repeated cuts of the first
/// marked stretch would, in one pass. A cut joins the bytes on its two sides, so the next start
/// mark may begin up to its own length minus one before the cut. `onValue` gets each value (cut
/// at 255 bytes when its bytes lie apart in the page, which is all any caller reads of it) and
/// its index in the page, or npos when they lie apart. Answers whether the row cut anything.
template<class OnValue>
bool cutRow(CutText& text, AttributePattern row, const MarkPlaces& places, std::vector<CutText::Span>& kept,
            RowCuts& cuts, OnValue onValue)
{
    cuts.removed.clear();
    cuts.joins.clear();
    using Place = CutText::Place;
    const std::string_view page = text.page();
    const std::vector<CutText::Span>& spans = text.spans();
    const std::string_view mark = row.start;
    const std::size_t length = mark.size();
    const std::size_t equals = mark.find('=');
    const std::vector<std::size_t>& marks = places.of(MarkPlaces::kindOf(mark));
    constexpr std::size_t kMarksAhead = 16;
    std::size_t nextMark = 0;
    std::size_t markSpan = 0; // the span of marks[nextMark]

    // What the row keeps so far, as spans of the page: the working text's bytes before `cursor`,
    // less the stretches cut.
    kept.clear();
    std::size_t keptLength = 0;
    const auto keep = [&](Place from, Place to) {
        while (from.span < to.span || (from.span == to.span && from.at < to.at && from.span < spans.size())) {
            const std::size_t end = from.span < to.span ? spans[from.span].to : to.at;
            if (end > from.at) {
                if (!kept.empty() && kept.back().to == from.at)
                    kept.back().to = end;
                else
                    kept.push_back({from.at, end});
                keptLength += end - from.at;
            }
            if (from.span == to.span)
                break;
            from = {from.span + 1, from.span + 1 < spans.size() ? spans[from.span + 1].from : 0};
        }
    };
    const auto unkeep = [&](std::size_t count) {
        keptLength -= count;
        while (count > 0) {
            const std::size_t taken = std::min(count, kept.back().to - kept.back().from);
            kept.back().to -= taken;
            if (kept.back().to == kept.back().from)
                kept.pop_back();
            count -= taken;
        }
    };
    // The page index of kept byte `index`, one of the last few.
    const auto pageIndexOfKept = [&](std::size_t index) {
        std::size_t back = keptLength - index;
        for (std::size_t i = kept.size();; --i) {
            const std::size_t spanLength = kept[i - 1].to - kept[i - 1].from;
            if (back <= spanLength)
                return kept[i - 1].to - back;
            back -= spanLength;
        }
    };
    // The last `count` bytes kept, into `bytes`.
    const auto readKept = [&](std::size_t count, char* bytes) {
        std::size_t at = count;
        for (std::size_t i = kept.size(); at > 0 && i-- > 0;) {
            const std::size_t taken = std::min(at, kept[i].to - kept[i].from);
            std::memcpy(bytes + at - taken, page.data() + kept[i].to - taken, taken);
            at -= taken;
        }
    };
    // The first start mark at or after the place, found from the places of its "=".
    const auto findMark = [&](Place from) -> std::optional<Place> {
        char bytes[16];
        if (text.atEnd(from))
            return std::nullopt;
        for (; nextMark < marks.size(); ++nextMark) {
            // The places lie too far apart for the processor to see a pattern in their reads.
            if (nextMark + kMarksAhead < marks.size())
                __builtin_prefetch(page.data() + marks[nextMark + kMarksAhead] - equals);
            const std::size_t at = marks[nextMark];
            if (at < from.at)
                continue; // before the cursor, whatever span it lies in
            while (spans[markSpan].to <= at)
                ++markSpan;
            Place start{markSpan, at}; // the "=", and then the mark's first byte
            if (!text.backward(start, equals) || start.span < from.span ||
                (start.span == from.span && start.at < from.at))
                continue;
            if (start.at + length <= spans[start.span].to) {
                if (startsWithNoCase(page.substr(start.at), mark))
                    return start;
            } else if (text.read(start, length, bytes) == length && startsWithNoCase({bytes, length}, mark)) {
                return start;
            }
        }
        return std::nullopt;
    };

    Place cursor = text.begin(); // the working text after what the row has taken in
    std::size_t resume = 0;      // no start mark begins in the kept bytes before this many
    bool cut = false;
    char window[32];
    char value[FixedString::kCapacity];
    for (;;) {
        std::size_t start = npos; // how many kept bytes stand before the start mark
        Place valueFrom{};
        if (cut && resume < keptLength) {
            // A mark that begins in the kept bytes just before the cut and goes on after it.
            const std::size_t before = keptLength - resume; // at most the mark's length less one
            readKept(before, window);
            const std::size_t after = text.read(cursor, length, window + before);
            for (std::size_t q = 0; q < before; ++q) {
                if (q + length <= before + after && startsWithNoCase({window + q, length}, mark)) {
                    start = resume + q;
                    valueFrom = text.forward(cursor, length - (before - q));
                    break;
                }
            }
        }
        if (start == npos) {
            const std::optional<Place> found = findMark(cursor);
            if (!found)
                break;
            keep(cursor, *found);
            cursor = *found;
            start = keptLength;
            valueFrom = text.forward(*found, length);
        }
        const Place end = text.find(valueFrom, row.end);
        if (text.atEnd(end))
            break;
        if (valueFrom.span == end.span) {
            onValue(page.substr(valueFrom.at, end.at - valueFrom.at), valueFrom.at);
        } else {
            const std::size_t size = std::min(text.distance(valueFrom, end), FixedString::kCapacity);
            text.read(valueFrom, size, value);
            onValue(std::string_view(value, size), npos);
        }
        // The cut runs from the mark's first byte, which may be a kept one, to the end mark.
        const std::size_t cutFrom = start < keptLength ? pageIndexOfKept(start) : cursor.at;
        while (!cuts.removed.empty() && cuts.removed.back().from >= cutFrom)
            cuts.removed.pop_back();
        cuts.removed.push_back({cutFrom, end.at + 1});
        while (!cuts.joins.empty() && cuts.joins.back().at >= cutFrom)
            cuts.joins.pop_back();
        unkeep(keptLength - start);
        cursor = text.forward(end, 1);
        if (!text.atEnd(cursor) && page[cursor.at] == '=')
            cuts.joins.push_back({cursor.at, kept.empty() ? -1 : markKindAfter(page[kept.back().to - 1])});
        resume = start >= length - 1 ? start - (length - 1) : 0;
        cut = true;
    }
    if (!cut)
        return false;
    keep(cursor, {spans.size(), 0});
    return true;
}

/// Calls `onValue` with each value the attribute rows take out of the page, in row order, and
/// its index in the page (npos when its bytes lie apart there).
template<class OnValue>
void scanAttributeLinks(std::string_view page, OnValue onValue)
{
    CutText text(page);
    MarkPlaces places;
    places.collect(page);
    std::vector<CutText::Span> kept;
    RowCuts cuts;
    for (const AttributePattern& row : kAttributeTable) {
        if (cutRow(text, row, places, kept, cuts, onValue)) {
            text.setSpans(kept);
            places.keep(cuts);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The link table of one page

/// A set of hashes that answers "certainly not in" from a bit table small enough for the
/// caches, so that most texts that are no key never reach the index.
class HashFilter
{
public:
    void reset(std::size_t count)
    {
        std::size_t bits = 4096;
        while (bits < count * 8)
            bits *= 2;
        m_shift = 64 - static_cast<unsigned>(__builtin_ctzll(bits));
        m_words.assign(bits / 64, 0);
    }

    void add(std::uint64_t hash)
    {
        const std::uint64_t bit = hash >> m_shift;
        m_words[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }

    bool mayContain(std::uint64_t hash) const
    {
        const std::uint64_t bit = hash >> m_shift;
        return (m_words[bit / 64] >> (bit % 64)) & 1;
    }

private:
    std::vector<std::uint64_t> m_words = std::vector<std::uint64_t>(64, 0);
    unsigned m_shift = 52;
};

/// References and their addresses, in first-insertion order, grouped by their keys' text
/// ignoring case: the relinker's own form of a LinkTable, and what the rewrite looks up stretches
/// in. Keys and values hold at most 255 bytes.
class LinkSet
{
public:
    static constexpr std::uint32_t kNone = TextIndex::kNone;

    /// With a resolver, `enter` takes references and resolves each new one; without, `add`
    /// takes entries with their values.
    explicit LinkSet(const ReferenceResolver* resolver = nullptr)
        : m_resolver(resolver)
    {
    }

    std::size_t count() const { return m_entries.size(); }
    std::string_view key(std::uint32_t i) const { return {m_entries[i].key, m_entries[i].keyLength}; }
    /// The entry's value, as a base followed by a part of the key (or by nothing).
    ResolvedReference value(std::uint32_t i) const
    {
        const Entry& entry = m_entries[i];
        return {{entry.base, entry.baseLength}, {entry.key + entry.restOffset, entry.restLength}};
    }
    std::string valueText(std::uint32_t i) const
    {
        const ResolvedReference pieces = value(i);
        std::string text(pieces.base);
        text.append(pieces.rest);
        return text;
    }
    /// Whether the entry's key or value holds a pair character, so that applying it changes
    /// where the pairs stand.
    bool isComplex(std::uint32_t i) const { return m_entries[i].complex; }
    std::size_t complexCount() const { return m_complexCount; }

    /// Enters the reference, cut at 255 bytes as a FixedString key is, unless it is in already,
    /// and answers its entry. `plain` says that it holds no pair character.
    std::uint32_t enter(std::string_view reference, bool plain)
    {
        reference = reference.substr(0, FixedString::kCapacity);
        return enter(reference, hashNoCase(reference), plain);
    }

    /// The same for a reference already cut, with its hashNoCase.
    std::uint32_t enter(std::string_view reference, std::uint64_t hash, bool plain)
    {
        const TextIndex::Probe probe = m_index.probe(hash, reference);
        if (probe.id != kNone)
            return probe.id;
        const std::string_view key = m_texts.append(reference);
        const ResolvedReference value = m_resolver->resolve(key);
        return insert(probe, hash, key, value, !plain && hasPairCharacter(key));
    }

    /// An entry whose key is known to be new; the value must stay in place.
    void add(std::string_view key, std::string_view value)
    {
        const std::string_view stored = m_texts.append(key.substr(0, FixedString::kCapacity));
        const std::uint64_t hash = hashNoCase(stored);
        insert(m_index.probe(hash, stored), hash, stored, {value.substr(0, FixedString::kCapacity), {}},
               hasPairCharacter(stored));
    }

    /// Readies the lookups below, once every entry is in.
    void seal()
    {
        const std::size_t count = m_entries.size();
        m_filter.reset(count);
        m_ends.fill(0);
        std::vector<std::uint32_t> sizes(count, 0);
        for (std::uint32_t i = 0; i < count; ++i) {
            const Entry& entry = m_entries[i];
            if (entry.keyLength == 0)
                continue;
            m_filter.add(entry.hash);
            const auto first = static_cast<unsigned char>(lower(entry.key[0]));
            const auto last = static_cast<unsigned char>(lower(entry.key[entry.keyLength - 1]));
            const unsigned pair = first << 8 | last;
            m_ends[pair / 64] |= std::uint64_t{1} << (pair % 64);
            ++sizes[entry.head];
        }
        // The members of each group, in table order, side by side.
        m_memberBegin.assign(count, 0);
        m_memberEnd.assign(count, 0);
        std::uint32_t start = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            m_memberBegin[i] = m_memberEnd[i] = start;
            start += sizes[i];
        }
        m_members.resize(start);
        for (std::uint32_t i = 0; i < count; ++i) {
            if (m_entries[i].keyLength > 0)
                m_members[m_memberEnd[m_entries[i].head]++] = i;
        }
    }

    /// Whether a text may be a key, from its first and last bytes: false for most that are not,
    /// at the cost of two bytes and a bit looked up.
    bool mayBeKey(std::string_view text) const
    {
        const auto first = static_cast<unsigned char>(lower(text.front()));
        const auto last = static_cast<unsigned char>(lower(text.back()));
        const unsigned pair = first << 8 | last;
        return (m_ends[pair / 64] >> (pair % 64)) & 1;
    }

    /// The same from the text's hashNoCase, with a second table.
    bool mayBeKey(std::uint64_t hash) const { return m_filter.mayContain(hash); }

    void prefetchSlot(std::uint64_t hash) const { m_index.prefetchSlot(hash); }

    /// Once the slot is in: asks for the key and the entry that a lookup of the hash may find.
    void prefetchKey(std::uint64_t hash) const
    {
        const std::uint32_t id = m_index.prefetchText(hash);
        if (id != kNone)
            __builtin_prefetch(&m_entries[id]);
    }

    /// The group of the keys equal to the text but for letter case, named by its first entry in
    /// table order, or kNone. `hash` is the text's hashNoCase.
    std::uint32_t groupOf(std::uint64_t hash, std::string_view text) const
    {
        if (text.empty() || text.size() > FixedString::kCapacity || !m_filter.mayContain(hash))
            return kNone;
        const std::uint32_t id = m_index.findNoCase(hash, text);
        return id == kNone ? kNone : m_entries[id].head;
    }

    /// The group of the entry's key.
    std::uint32_t groupOfEntry(std::uint32_t id) const { return m_entries[id].head; }

    /// Asks for the entry, whose group a later groupOfEntry reads.
    void prefetchEntry(std::uint32_t id) const { __builtin_prefetch(&m_entries[id]); }

    /// The first member of the group at or after entry `from` and before entry `to`, or kNone.
    std::uint32_t firstMember(std::uint32_t group, std::uint32_t from, std::uint32_t to) const
    {
        std::uint32_t member = group;
        if (member < from) {
            const auto begin = m_members.begin() + m_memberBegin[group];
            const auto end = m_members.begin() + m_memberEnd[group];
            const auto it = std::lower_bound(begin, end, from);
            member = it != end ? *it : kNone;
        }
        return member < to ? member : kNone;
    }

    /// The group that the entry's value falls in, or kNone.
    std::uint32_t groupOfValue(std::uint32_t id) const
    {
        const ResolvedReference pieces = value(id);
        char bytes[2 * FixedString::kCapacity];
        std::copy(pieces.base.begin(), pieces.base.end(), bytes);
        std::copy(pieces.rest.begin(), pieces.rest.end(), bytes + pieces.base.size());
        const std::string_view text(bytes, pieces.base.size() + pieces.rest.size());
        return text.empty() ? kNone : groupOf(hashNoCase(text), text);
    }

private:
    struct Entry
    {
        const char* key;
        const char* base;   // the value's first piece
        std::uint64_t hash; // hashNoCase of the key
        std::uint32_t head; // the group's first entry
        std::uint8_t keyLength;
        std::uint8_t baseLength;
        std::uint8_t restOffset; // the value's second piece, in the key
        std::uint8_t restLength;
        bool complex;
    };

    /// `key` is held by m_texts, the value's rest, if any, lies in it, and `probe` did not find it.
    std::uint32_t insert(const TextIndex::Probe& probe, std::uint64_t hash, std::string_view key,
                         ResolvedReference value, bool keyHasPair)
    {
        const auto id = static_cast<std::uint32_t>(m_entries.size());
        const std::uint32_t variant = key.empty() ? kNone : probe.variant;
        Entry entry;
        entry.key = key.data();
        entry.base = value.base.data();
        entry.hash = hash;
        entry.head = variant == kNone ? id : m_entries[variant].head;
        entry.keyLength = static_cast<std::uint8_t>(key.size());
        entry.baseLength = static_cast<std::uint8_t>(value.base.size());
        entry.restOffset = static_cast<std::uint8_t>(value.rest.empty() ? 0 : value.rest.data() - key.data());
        entry.restLength = static_cast<std::uint8_t>(value.rest.size());
        entry.complex = !key.empty() && (keyHasPair || baseHasPair(value.base));
        m_complexCount += entry.complex ? 1 : 0;
        m_entries.push_back(entry);
        if (!key.empty())
            m_index.insertAt(probe, hash, key, id);
        return id;
    }

    /// The bases of resolved values are a few texts of the resolver's, met again and again:
    /// the last few are remembered.
    bool baseHasPair(std::string_view base)
    {
        for (const KnownBase& known : m_bases) {
            if (known.base.data() == base.data() && known.base.size() == base.size())
                return known.hasPair;
        }
        m_bases[m_nextBase] = {base, hasPairCharacter(base)};
        const bool hasPair = m_bases[m_nextBase].hasPair;
        m_nextBase = (m_nextBase + 1) % m_bases.size();
        return hasPair;
    }

    const ReferenceResolver* m_resolver;
    ShortTexts m_texts;
    BlockVector<Entry> m_entries;
    std::size_t m_complexCount = 0;
    struct KnownBase
    {
        std::string_view base;
        bool hasPair = false;
    };
    std::array<KnownBase, 8> m_bases{};
    std::size_t m_nextBase = 0;
    TextIndex m_index;
    HashFilter m_filter;
    std::array<std::uint64_t, 65536 / 64> m_ends{}; // the lowered first and last bytes of the keys
    std::vector<std::uint32_t> m_members;
    std::vector<std::uint32_t> m_memberBegin; // the members of group g: m_members[begin[g], end[g])
    std::vector<std::uint32_t> m_memberEnd;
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

/// The stretches between the characters of a quote pair that are short enough to be a key, in
/// page order. The pair characters are found 64 bytes at a time, as bits of a mask.
class StretchScanner
{
public:
    struct Stretch
    {
        std::size_t from;
        std::size_t length;
        int kind; // the pair's index in kQuotePairs
    };

    /// The stretches of the text from `from` on; `left` is the pair character just before it.
    explicit StretchScanner(std::string_view text, std::size_t from = 0, char left = '\0')
        : m_text(text)
        , m_base(from)
        , m_from(from)
        , m_left(left)
    {
        load();
    }

    bool next(Stretch& stretch)
    {
        for (;;) {
            while (m_mask == 0) {
                m_base += 64;
                if (m_base >= m_text.size())
                    return false;
                load();
            }
            const std::size_t to = m_base + static_cast<std::size_t>(__builtin_ctzll(m_mask));
            m_mask &= m_mask - 1;
            const char left = m_left;
            const char right = m_text[to];
            const std::size_t from = m_from;
            m_left = right;
            m_from = to + 1;
            const std::size_t length = to - from;
            if (length == 0 || length > FixedString::kCapacity)
                continue;
            for (std::size_t p = 0; p < kQuotePairs.size(); ++p) {
                if (left == kQuotePairs[p].open && right == kQuotePairs[p].close) {
                    stretch = {from, length, static_cast<int>(p)};
                    return true;
                }
            }
        }
    }

private:
    void load()
    {
        if (m_base < m_text.size())
            m_mask = pairBytesOf(m_text.data() + m_base, std::min<std::size_t>(64, m_text.size() - m_base));
    }

    std::string_view m_text;
    std::size_t m_base;       // the block of 64 bytes that m_mask covers
    std::uint64_t m_mask = 0; // its pair characters not yet passed
    std::size_t m_from;       // where the next stretch begins
    char m_left;              // the pair character before it; none at the start
};

/// Where a rewritten page goes: its pieces gathered in a buffer and handed on in blocks, so that
/// the many small pieces of a dense page cost a copy each and no call.
class PageOutput
{
public:
    explicit PageOutput(const std::function<void(std::string_view)>& write)
        : m_write(write)
    {
    }
    PageOutput(const PageOutput&) = delete;
    PageOutput& operator=(const PageOutput&) = delete;
    ~PageOutput() { flush(); }

    void append(std::string_view piece)
    {
        if (piece.size() > kBlock - m_used) {
            flush();
            if (piece.size() >= kBlock) {
                m_write(piece);
                return;
            }
        }
        std::copy(piece.begin(), piece.end(), m_buffer.data() + m_used);
        m_used += piece.size();
    }

    void flush()
    {
        if (m_used > 0)
            m_write({m_buffer.data(), m_used});
        m_used = 0;
    }

private:
    static constexpr std::size_t kBlock = std::size_t{1} << 16;
    const std::function<void(std::string_view)>& m_write;
    std::array<char, kBlock> m_buffer;
    std::size_t m_used = 0;
};

/// A dot link of the page: where it stands and the entry it was entered as. A stretch or an
/// attribute value standing just there is that key, known without a lookup.
struct DotLink
{
    std::uint32_t from;
    std::uint32_t length;
    std::uint32_t entry;
};

/// The dot links of a page, in page order; none for a page past 4 GB.
using DotLinks = std::vector<DotLink>;

/// Entries first through last - 1 of the set, none of which holds a pair character, applied in
/// one pass to the text from `from` on (a stretch of the page that begins after a parenthesis
/// when `from` is not 0); the result goes to `out` piece by piece.
///
/// Only a stretch that may be a key, by its ends and then by its hash, is looked up. The index,
/// the entries and the keys are far bigger than the caches on a dense page, so each such stretch
/// waits in a queue while what its lookup reads is asked for: its slot when it comes in, its key
/// and entry half way through.
void rewriteStretches(std::string_view text, const LinkSet& links, std::uint32_t first, std::uint32_t last,
                      const DotLinks* dots, PageOutput& out, std::size_t from = 0)
{
    struct Queued
    {
        StretchScanner::Stretch stretch;
        std::uint64_t hash;  // hashNoCase of the stretch, unless its entry is known
        std::uint32_t entry; // the entry whose key the stretch is, when known, else kNone
        bool followsQueued;  // the stretch before it is the one queued before it
    };
    std::size_t nextDot = 0;
    constexpr std::size_t kDepth = 16;
    constexpr std::size_t kMask = kDepth - 1;
    StretchScanner scanner(text, from, from > 0 ? text[from - 1] : '\0');
    std::array<Queued, kDepth> queue{};
    std::size_t head = 0;
    std::size_t queued = 0;
    bool more = true;
    bool lastQueued = false; // whether the last stretch scanned went into the queue

    std::vector<std::uint32_t> takenBefore; // the entries that took the stretch before
    std::vector<std::uint32_t> taken;
    // The group of each entry's value, looked up when first needed; each rewrite keeps its own,
    // so that the two halves of a page share nothing they write.
    constexpr std::uint32_t kUnknown = 0xfffffffeU;
    std::vector<std::uint32_t> valueGroups(links.count(), kUnknown);
    std::size_t copied = from;
    std::size_t previousEnd = 0;
    int previousKind = -1;
    for (;;) {
        while (more && queued < kDepth) {
            StretchScanner::Stretch s;
            if (!scanner.next(s)) {
                more = false;
                break;
            }
            if (dots) {
                while (nextDot < dots->size() && (*dots)[nextDot].from < s.from)
                    ++nextDot;
                if (nextDot < dots->size() && (*dots)[nextDot].from == s.from && (*dots)[nextDot].length == s.length) {
                    const std::uint32_t entry = (*dots)[nextDot].entry;
                    queue[(head + queued) & kMask] = {s, 0, entry, lastQueued};
                    lastQueued = true;
                    links.prefetchEntry(entry);
                    ++queued;
                    continue;
                }
            }
            // A stretch that is no key takes nothing; all the next one needs to know is that.
            const std::string_view stretch = text.substr(s.from, s.length);
            std::uint64_t hash = 0;
            if (!links.mayBeKey(stretch) || !links.mayBeKey(hash = hashNoCase(stretch))) {
                lastQueued = false;
                continue;
            }
            queue[(head + queued) & kMask] = {s, hash, LinkSet::kNone, lastQueued};
            lastQueued = true;
            links.prefetchSlot(hash);
            ++queued;
            if (queued > kDepth / 2) {
                const Queued& half = queue[(head + queued - 1 - kDepth / 2) & kMask];
                if (half.entry == LinkSet::kNone)
                    links.prefetchKey(half.hash);
            }
        }
        if (queued == 0)
            break;
        const Queued& q = queue[head];
        head = (head + 1) & kMask;
        --queued;

        const StretchScanner::Stretch& s = q.stretch;
        const std::string_view stretch = text.substr(s.from, s.length);
        // Between `"` and `"` or `'` and `'`, the stretch just before, of the same kind, shares
        // the opening character.
        const bool sharesOpening =
            q.followsQueued && s.kind == previousKind && s.kind != 2 && s.from == previousEnd + 1;
        if (!sharesOpening)
            takenBefore.clear();
        taken.clear();
        ResolvedReference result;
        std::uint32_t group = q.entry != LinkSet::kNone ? links.groupOfEntry(q.entry) : links.groupOf(q.hash, stretch);
        std::uint32_t next = first;
        while (group != LinkSet::kNone) {
            const std::uint32_t entry = links.firstMember(group, next, last);
            if (entry == LinkSet::kNone)
                break;
            next = entry + 1;
            if (std::find(takenBefore.begin(), takenBefore.end(), entry) != takenBefore.end())
                continue;
            taken.push_back(entry);
            result = links.value(entry);
            if (valueGroups[entry] == kUnknown)
                valueGroups[entry] = links.groupOfValue(entry);
            group = valueGroups[entry];
        }
        if (!taken.empty()) {
            out.append(text.substr(copied, s.from - copied));
            out.append(result.base);
            out.append(result.rest);
            copied = s.from + s.length;
        }
        takenBefore.swap(taken);
        previousKind = s.kind;
        previousEnd = s.from + s.length;
    }
    out.append(text.substr(copied));
}

/// The work on a thread of its own, or, where no thread can be had, nothing: the caller then
/// does it itself.
template<class Work>
auto onThreadOfItsOwn(Work work) -> std::future<decltype(work())>
{
    try {
        return std::async(std::launch::async, std::move(work));
    } catch (const std::system_error&) {
        return {};
    }
}

/// Past this size a page is worth a second thread: its attribute rows run on one while its dot
/// links are entered (both only read the page, and the rows' values are entered after the dot
/// links), and its two halves are rewritten at once.
constexpr std::size_t kPageSizeForThread = std::size_t{1} << 18;

/// Where a large page can be rewritten in two halves at once: just after a parenthesis a little
/// past its middle. A stretch just after a parenthesis never shares its opening character with the
/// one before, so the second half begins as a page does. npos when there is none.
std::size_t halfway(std::string_view page)
{
    if (page.size() < kPageSizeForThread)
        return npos;
    // The second half is the smaller: its thread writes it into memory of its own first.
    const std::size_t middle = page.size() / 100 * 58;
    const void* open = std::memchr(page.data() + middle, '(', page.size() - middle);
    const void* close = std::memchr(page.data() + middle, ')', page.size() - middle);
    const char* first = !open    ? static_cast<const char*>(close)
                        : !close ? static_cast<const char*>(open)
                                 : std::min(static_cast<const char*>(open), static_cast<const char*>(close));
    return first ? static_cast<std::size_t>(first - page.data()) + 1 : npos;
}

/// All of the set's entries, none of which holds a pair character, applied to the page; a large
/// page's second half on a thread of its own, into a text of its own, which follows the first.
void rewriteAll(std::string_view page, const LinkSet& links, const DotLinks& dots, PageOutput& out)
{
    const auto count = static_cast<std::uint32_t>(links.count());
    const std::size_t half = halfway(page);
    if (half == npos || half >= page.size()) {
        rewriteStretches(page, links, 0, count, &dots, out);
        return;
    }
    std::future<std::string> second = onThreadOfItsOwn([&] {
        std::string text;
        text.reserve((page.size() - half) + (page.size() - half) / 2);
        const std::function<void(std::string_view)> append = [&text](std::string_view piece) { text.append(piece); };
        {
            PageOutput secondOut(append);
            rewriteStretches(page, links, 0, count, &dots, secondOut, half);
        }
        return text;
    });
    if (!second.valid()) {
        rewriteStretches(page, links, 0, count, &dots, out);
        return;
    }
    rewriteStretches(page.substr(0, half), links, 0, count, &dots, out);
    out.append(second.get());
}

/// Applies the set's entries in table order, those that change the page's shape one by one
/// between runs of the others.
void applyInRuns(std::string_view page, LinkSet& links, const DotLinks& dots, PageOutput& out)
{
    std::string text;
    std::string_view current = page;
    const auto count = static_cast<std::uint32_t>(links.count());
    for (std::uint32_t i = 0; i < count;) {
        if (links.isComplex(i)) {
            if (links.key(i).size() <= current.size()) {
                const std::string value = links.valueText(i);
                for (const QuotePair pair : kQuotePairs) {
                    text = replaceAllBetween(current, links.key(i), value, pair);
                    current = text;
                }
            }
            ++i;
            continue;
        }
        std::uint32_t end = i;
        while (end < count && !links.isComplex(end))
            ++end;
        if (end == count && i == 0) {
            // The common case: nothing changes the shape, and the page goes out as it is rewritten.
            rewriteAll(current, links, dots, out);
            return;
        }
        std::string rewritten;
        rewritten.reserve(current.size() + current.size() / 4);
        {
            const std::function<void(std::string_view)> append = [&rewritten](std::string_view piece) {
                rewritten.append(piece);
            };
            PageOutput pass(append);
            rewriteStretches(current, links, i, end, current.data() == page.data() ? &dots : nullptr, pass);
        }
        text = std::move(rewritten);
        current = text;
        i = end;
    }
    out.append(current);
}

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

/// Applies the set's entries to the page, in table order.
void applyLinks(std::string_view page, LinkSet& links, const DotLinks& dots,
                const std::function<void(std::string_view)>& write)
{
    links.seal();
    PageOutput out(write);
    if (links.complexCount() <= kMaxSearchedEntries) {
        applyInRuns(page, links, dots, out);
        return;
    }
    LinkedPage linked(page);
    ShortTexts values; // the page's nodes view them
    for (std::uint32_t i = 0; i < links.count(); ++i)
        linked.apply(links.key(i), values.append(links.valueText(i)));
    out.append(linked.text());
}

/// The page's link set: its dot links, then its attribute links, each reference once; and
/// where the dot links stand, in `dots`.
/// The values the attribute rows take out of a page, in row order, less those linked out.
class AttributeValues
{
public:
    /// A value: where it stands in the page, or, when its bytes lie apart there (npos), where
    /// its bytes stand in `gathered`; and the hashNoCase of its key, found while they are at hand.
    struct Value
    {
        std::size_t at;
        std::size_t from;
        std::size_t length;
        std::uint64_t hash;
    };

    explicit AttributeValues(std::string_view page)
    {
        scanAttributeLinks(page, [&](std::string_view value, std::size_t at) {
            if (isLinkedOut(value))
                return;
            const std::uint64_t hash = hashNoCase(value.substr(0, FixedString::kCapacity));
            if (at != npos) {
                m_values.push_back({at, 0, value.size(), hash});
            } else {
                m_values.push_back({npos, m_gathered.size(), value.size(), hash});
                m_gathered.append(value);
            }
        });
    }

    const std::vector<Value>& values() const { return m_values; }
    std::string_view text(std::string_view page, const Value& value) const
    {
        return value.at != npos ? page.substr(value.at, value.length)
                                : std::string_view(m_gathered).substr(value.from, value.length);
    }

private:
    std::vector<Value> m_values;
    std::string m_gathered;
};

void collectLinks(std::string_view page, const ExtensionMappingTable& extensions, LinkSet& links, DotLinks& dots)
{
    std::future<AttributeValues> rows;
    if (page.size() >= kPageSizeForThread)
        rows = onThreadOfItsOwn([page] { return AttributeValues(page); });

    // The dot links are entered a few places after they are found, their slot and then their key
    // asked for meanwhile: the scan between two of them keeps the processor from overlapping
    // their lookups by itself.
    const bool placed = page.size() <= std::numeric_limits<std::uint32_t>::max();
    struct Found
    {
        std::string_view key;
        std::uint64_t hash;
    };
    constexpr std::size_t kAhead = 16;
    std::array<Found, kAhead> found{};
    std::size_t entered = 0; // of the dot links found so far
    std::size_t count = 0;
    const auto enterOne = [&] {
        const Found& next = found[entered % kAhead];
        // A dot link is made of URL bytes that stop no word, and so holds no pair character.
        const std::uint32_t entry = links.enter(next.key, next.hash, true);
        if (placed)
            dots[entered].entry = entry;
        ++entered;
    };
    scanDotLinks(page, ExtensionSet(extensions), [&](std::string_view candidate) {
        if (isLinkedOut(candidate))
            return;
        if (count - entered == kAhead)
            enterOne();
        const std::string_view key = candidate.substr(0, FixedString::kCapacity);
        const std::uint64_t hash = hashNoCase(key);
        found[count % kAhead] = {key, hash};
        links.prefetchSlot(hash);
        if (count - entered >= kAhead / 2)
            links.prefetchKey(found[(count - kAhead / 2) % kAhead].hash);
        ++count;
        if (placed)
            dots.push_back({static_cast<std::uint32_t>(candidate.data() - page.data()),
                            static_cast<std::uint32_t>(std::min<std::size_t>(candidate.size(), 0xffffffffU)), 0});
    });
    while (entered < count)
        enterOne();

    const AttributeValues values = rows.valid() ? rows.get() : AttributeValues(page);
    // A value standing where a dot link stands is that link, which is in already. The values of
    // each row come in page order, so the search goes on from the last one until a row begins.
    std::size_t nextDot = 0;
    std::size_t lastAt = 0;
    const std::vector<AttributeValues::Value>& all = values.values();
    constexpr std::size_t kValuesAhead = 8;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Most values are dot links, passed over; a lookup of one that is not waits on memory
        // twice, so the slots and keys of the values coming are asked for.
        if (i + kValuesAhead < all.size())
            links.prefetchSlot(all[i + kValuesAhead].hash);
        if (i + kValuesAhead / 2 < all.size())
            links.prefetchKey(all[i + kValuesAhead / 2].hash);
        const AttributeValues::Value& value = all[i];
        const std::size_t at = value.at;
        if (at != npos && !dots.empty()) {
            if (at < lastAt)
                nextDot = static_cast<std::size_t>(
                    std::lower_bound(dots.begin(), dots.end(), at,
                                     [](const DotLink& dot, std::size_t from) { return dot.from < from; }) -
                    dots.begin());
            lastAt = at;
            while (nextDot < dots.size() && dots[nextDot].from < at)
                ++nextDot;
            if (nextDot < dots.size() && dots[nextDot].from == at && dots[nextDot].length == value.length)
                continue;
        }
        links.enter(values.text(page, value).substr(0, FixedString::kCapacity), value.hash, false);
    }
}

} // namespace

void relinkPage(const FixedString& pageAddress, GrowableText& pageText)
{
    relinkPage(pageAddress, pageText, extensionMappingTable());
}

void relinkPage(const FixedString& pageAddress, GrowableText& pageText, const ExtensionMappingTable& extensions)
{
    const std::string_view page = pageBytes(pageText);
    std::string result;
    result.reserve(page.size() + page.size() / 4);
    relinkPage(pageAddress, page, extensions, [&result](std::string_view piece) { result.append(piece); });
    pageText.assign(result);
}

void relinkPage(const FixedString& pageAddress, std::string_view page, const ExtensionMappingTable& extensions,
                const std::function<void(std::string_view)>& write)
{
    page = page.substr(0, page.find('\0'));
    const ParsedUrl parsed(pageAddress);
    const ReferenceResolver resolver(parsed, parsed.schemeCode());
    LinkSet links(&resolver);
    DotLinks dots;
    collectLinks(page, extensions, links, dots);
    if (links.count() == 0)
        write(page);
    else
        applyLinks(page, links, dots, write);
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
    scanAttributeLinks(pageBytes(pageText), [&](std::string_view value, std::size_t) {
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
    LinkSet links;
    for (const auto& entry : table)
        links.add(entry.key.view(), entry.value.view());
    const std::string_view page = pageBytes(pageText);
    std::string result;
    result.reserve(page.size() + page.size() / 4);
    applyLinks(page, links, {}, [&result](std::string_view piece) { result.append(piece); });
    pageText.assign(result);
}
