/*
 * Keeps a text in one heap buffer of m_capacity + 1 bytes, with a NUL after the m_length bytes in
 * use. Appending, prepending and inserting all end in insertAt, which asks reserveFor for room and
 * so grows the buffer by whole blocks. Replacing is a deleteRange followed by an insertAt at the
 * same index, and the case-blind replace and cut operations first locate their range with
 * findNoCase. Any edit may move the buffer, so pointers and views taken earlier must not be used
 * after it.
 */
#include "GrowableText.h"

#include "FixedString.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>

namespace {

// Lengths stay well inside the signed 32-bit range the indexes use.
constexpr std::int64_t kMaxLength = std::numeric_limits<std::int32_t>::max() / 2;

// Constructing a string_view from a null pointer is undefined, so null becomes the empty view
// here.
std::string_view viewOf(const char* text)
{
    return text ? std::string_view(text) : std::string_view();
}

bool matchesAt(const char* content, std::int32_t contentLength, std::int32_t at, std::string_view needle)
{
    // The sum is taken in 64 bits so that a huge needle cannot overflow it. An empty needle passes
    // and matches, which makes startsWithNoCase true for null or empty text.
    if (static_cast<std::int64_t>(at) + static_cast<std::int64_t>(needle.size()) > contentLength)
        return false;
    for (std::size_t k = 0; k < needle.size(); ++k) {
        if (asciiLower(content[at + static_cast<std::int32_t>(k)]) != asciiLower(needle[k]))
            return false;
    }
    return true;
}

} // namespace

GrowableText::GrowableText()
    : m_data(new char[kDefaultBlock + 1])
    , m_capacity(kDefaultBlock)
{
    m_data[0] = '\0';
}

GrowableText::GrowableText(NoBuffer)
{
}

// The length plus one takes the terminator along. A source without a buffer gives a copy without
// one.
GrowableText::GrowableText(const GrowableText& other)
    : m_length(other.m_length)
    , m_capacity(other.m_capacity)
    , m_block(other.m_block)
{
    if (other.m_data) {
        m_data = new char[m_capacity + 1];
        std::memcpy(m_data, other.m_data, static_cast<std::size_t>(m_length) + 1);
    }
}

// The source is left in the no-buffer state but keeps its block size, because setContent and grow
// divide by it.
GrowableText::GrowableText(GrowableText&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_length(std::exchange(other.m_length, 0))
    , m_capacity(std::exchange(other.m_capacity, 0))
    , m_block(other.m_block)
{
}

GrowableText& GrowableText::operator=(const GrowableText& other)
{
    if (this != &other) {
        // The copy is complete before anything here is released, so a failed allocation leaves
        // this text as it was.
        GrowableText copy(other);
        *this = std::move(copy);
    }
    return *this;
}

GrowableText& GrowableText::operator=(GrowableText&& other) noexcept
{
    if (this != &other) {
        delete[] m_data;
        m_data = std::exchange(other.m_data, nullptr);
        m_length = std::exchange(other.m_length, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_block = other.m_block;
    }
    return *this;
}

GrowableText::~GrowableText()
{
    delete[] m_data;
}

// The bytes must not lie in this text's own buffer, which may be freed before they are copied.
void GrowableText::setContent(std::string_view bytes)
{
    const std::int64_t n = std::min<std::int64_t>(static_cast<std::int64_t>(bytes.size()), kMaxLength);
    // Rounds up to a whole block strictly above n: 31999 bytes get a capacity of 32000, while
    // 32000 bytes get 64000. This keeps one byte free, as reserveFor expects.
    const auto capacity = static_cast<std::uint32_t>((n / m_block + 1) * m_block);
    if (!m_data || capacity != m_capacity) {
        delete[] m_data;
        m_data = new char[capacity + 1];
        m_capacity = capacity;
    }
    // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (n > 0)
        std::memcpy(m_data, bytes.data(), static_cast<std::size_t>(n));
    m_length = static_cast<std::int32_t>(n);
    m_data[m_length] = '\0';
}

void GrowableText::assign(const char* text)
{
    setContent(viewOf(text));
}

void GrowableText::assign(std::string_view text)
{
    setContent(text);
}

void GrowableText::assign(const GrowableText& other)
{
    if (!m_data || !other.m_data || this == &other)
        return;
    *this = other;
}

std::uint32_t GrowableText::grow(std::int32_t shortfall)
{
    if (!m_data)
        return 0;
    shortfall = std::max(shortfall, 0);
    // At least one block is added even for a shortfall of 0; a shortfall of 1 adds 32000 and one
    // of 32000 adds 64000.
    const std::int64_t added = (static_cast<std::int64_t>(shortfall) / m_block + 1) * m_block;
    const auto capacity = static_cast<std::uint32_t>(m_capacity + added);
    char* data = new char[capacity + 1];
    std::memcpy(data, m_data, static_cast<std::size_t>(m_length) + 1);
    delete[] m_data;
    m_data = data;
    m_capacity = capacity;
    return m_capacity;
}

bool GrowableText::reserveFor(std::int64_t n)
{
    // Past the maximum length the request is refused, and insertAt then drops the whole text
    // instead of cutting it.
    if (!m_data || m_length + n > kMaxLength)
        return false;
    // One byte of the capacity is always kept free, besides the terminator's own.
    const std::int64_t freeRoom = static_cast<std::int64_t>(m_capacity) - 1 - m_length;
    // With capacity 32000 and length 31990 the free room is 9, so 10 more bytes give a shortfall
    // of 1 and a new capacity of 64000.
    if (n > freeRoom)
        return grow(static_cast<std::int32_t>(n - freeRoom)) != 0;
    return true;
}

void GrowableText::append(const char* text)
{
    append(viewOf(text));
}

void GrowableText::append(std::string_view text)
{
    insertAt(m_length, text);
}

void GrowableText::append(const GrowableText& other)
{
    if (!other.m_data)
        return;
    if (this == &other) {
        const GrowableText copy(other);
        append(copy.view());
    } else {
        append(other.view());
    }
}

void GrowableText::appendChar(char byte)
{
    // Without a buffer insertAt would ignore the byte, so a fresh default buffer comes first.
    if (!m_data)
        *this = GrowableText();
    insertAt(m_length, std::string_view(&byte, 1));
}

void GrowableText::prepend(const char* text)
{
    insertAt(0, viewOf(text));
}

void GrowableText::insertAt(std::int32_t index, const char* text)
{
    insertAt(index, viewOf(text));
}

void GrowableText::insertAt(std::int32_t index, std::string_view text)
{
    if (text.empty() || !m_data || index < 0 || index > m_length)
        return;
    // The text may point into our own buffer, which growing frees.
    const std::less_equal<const char*> notAfter;
    // std::less_equal orders even pointers into unrelated arrays, where the built-in comparison
    // gives an unspecified result.
    const bool aliased = notAfter(m_data, text.data()) && notAfter(text.data(), m_data + m_capacity);
    std::string owned;
    if (aliased) {
        owned.assign(text);
        text = owned;
    }
    const auto n = static_cast<std::int64_t>(text.size());
    if (!reserveFor(n))
        return;
    // The tail moves together with its terminator, and the ranges may overlap, hence memmove.
    // Inserting 3 bytes at index 2 of "abcd" moves "cd" and the NUL to index 5.
    std::memmove(m_data + index + n, m_data + index, static_cast<std::size_t>(m_length - index) + 1);
    std::memcpy(m_data + index, text.data(), text.size());
    m_length += static_cast<std::int32_t>(n);
}

void GrowableText::deleteRange(std::int32_t from, std::int32_t to)
{
    if (!m_data)
        return;
    const std::int32_t lo = std::max(from, 0);
    // In an empty text hi becomes -1, so the check below always returns.
    const std::int32_t hi = std::min(to, m_length - 1);
    if (lo > hi)
        return;
    // Deleting 1 through 2 from "abcdef" moves "def" and the NUL, 4 bytes, to index 1 and leaves
    // length 4.
    std::memmove(m_data + lo, m_data + hi + 1, static_cast<std::size_t>(m_length - hi - 1) + 1);
    m_length -= hi - lo + 1;
}

void GrowableText::replaceRange(std::int32_t from, std::int32_t to, const char* text)
{
    // Null leaves the range alone, whereas an empty text deletes it.
    if (!text)
        return;
    deleteRange(from, to);
    insertAt(std::max(from, 0), text);
}

std::int32_t GrowableText::findNoCase(const char* text, std::int32_t from) const
{
    const std::string_view needle = viewOf(text);
    if (needle.empty() || !m_data)
        return -1;
    const char first = asciiLower(needle.front());
    // Negative when the needle is longer than the text, so the loop does not run.
    const std::int64_t last = static_cast<std::int64_t>(m_length) - static_cast<std::int64_t>(needle.size());
    for (std::int64_t i = std::max(from, 0); i <= last; ++i) {
        const auto at = static_cast<std::int32_t>(i);
        if (asciiLower(m_data[at]) == first && matchesAt(m_data, m_length, at, needle))
            return at;
    }
    return -1;
}

bool GrowableText::startsWithNoCase(const char* text) const
{
    return matchesAt(this->text(), m_length, 0, viewOf(text));
}

void GrowableText::toLower()
{
    for (std::int32_t i = 0; i < m_length; ++i)
        m_data[i] = asciiLower(m_data[i]);
}

GrowableText GrowableText::substring(std::int32_t from, std::int32_t to) const
{
    if (from > to)
        return GrowableText();
    const std::int32_t lo = std::max(from, 0);
    const std::int32_t hi = std::min(to, m_length - 1);
    // On a 5-byte text, substring(7, 9) clamps to 7 through 4 and ends here, while substring(3, 2)
    // has already returned an empty text with a buffer.
    if (lo > hi)
        return GrowableText(NoBuffer{});
    GrowableText part;
    part.assign(view().substr(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo + 1)));
    return part;
}

bool GrowableText::cutBetweenNoCase(const char* startMark, const char* endMark, GrowableText& out)
{
    // Emptied before the search, so a failed call leaves no old content in it; out must therefore
    // be a different text from this one.
    out.assign("");
    if (!m_data)
        return false;
    const std::int32_t start = findNoCase(startMark);
    if (start < 0)
        return false;
    const auto startLength = static_cast<std::int32_t>(viewOf(startMark).size());
    // Searching from behind the start mark keeps the two marks from overlapping.
    const std::int32_t end = findNoCase(endMark, start + startLength);
    if (end < 0)
        return false;
    const std::string_view between = view().substr(static_cast<std::size_t>(start + startLength),
                                                   static_cast<std::size_t>(end - start - startLength));
    // The bytes are copied out before deleteRange shifts the buffer under the view. In
    // "x<b>y</b>z" with the marks "<b>" and "</b>", start is 1 and end is 5, "y" is taken, and
    // deleting 1 through 8 leaves "xz".
    GrowableText taken;
    taken.assign(between);
    deleteRange(start, end + static_cast<std::int32_t>(viewOf(endMark).size()) - 1);
    out.assign(taken.view());
    return true;
}

void GrowableText::replaceFirstNoCase(std::int32_t from, const char* target, const char* replacement)
{
    if (!replacement || !m_data)
        return;
    const std::int32_t at = findNoCase(target, from);
    if (at >= 0)
        replaceRange(at, at + static_cast<std::int32_t>(viewOf(target).size()) - 1, replacement);
}

void GrowableText::replaceAllNoCase(const char* target, const char* replacement)
{
    if (!replacement || !m_data)
        return;
    const auto targetLength = static_cast<std::int32_t>(viewOf(target).size());
    const auto replacementLength = static_cast<std::int32_t>(std::strlen(replacement));
    // Resuming behind the replacement lets "a" be replaced by "aa" without looping forever. An
    // empty target is never found, so nothing changes.
    for (std::int32_t at = findNoCase(target); at >= 0; at = findNoCase(target, at + replacementLength))
        replaceRange(at, at + targetLength - 1, replacement);
}
