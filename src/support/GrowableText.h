#pragma once

#include <cstdint>
#include <string_view>

/// A heap text for whole pages: grows in blocks of 32000 bytes and offers the editing and
/// ASCII-case-insensitive search operations the HTML relinker is built from.
///
/// All indexes are byte indexes from 0. A text can be in the no-buffer state (only an empty
/// `substring` makes one); editing then does nothing until `assign(text)` or `appendChar`.
class GrowableText
{
public:
    static constexpr std::int32_t kDefaultBlock = 32000;

    GrowableText();
    GrowableText(const GrowableText& other);
    GrowableText(GrowableText&& other) noexcept;
    GrowableText& operator=(const GrowableText& other);
    GrowableText& operator=(GrowableText&& other) noexcept;
    ~GrowableText();

    void assign(const char* text);
    void assign(std::string_view text);
    /// Takes content, capacity and block of the other text; nothing when either side has no buffer.
    void assign(const GrowableText& other);

    void append(const char* text);
    void append(std::string_view text);
    void append(const GrowableText& other);
    void appendChar(char byte);
    void prepend(const char* text);
    /// Inserts before the byte at index (index == length appends); an empty text changes nothing.
    void insertAt(std::int32_t index, std::string_view text);
    void insertAt(std::int32_t index, const char* text);
    /// Removes bytes max(from, 0) through min(to, length - 1), both included.
    void deleteRange(std::int32_t from, std::int32_t to);
    void replaceRange(std::int32_t from, std::int32_t to, const char* text);

    /// Index of the first occurrence at or after `from`, ignoring ASCII case, or -1.
    std::int32_t findNoCase(const char* text, std::int32_t from = 0) const;
    bool startsWithNoCase(const char* text) const;
    void toLower();

    /// Bytes max(from, 0) through min(to, length - 1); an empty text when from > to, and the
    /// no-buffer state when the range is empty only after clamping.
    GrowableText substring(std::int32_t from, std::int32_t to) const;

    /// Takes the bytes between the first start mark and the end mark after it into `out`, removes
    /// the marked stretch with both marks, and answers whether both marks were found.
    bool cutBetweenNoCase(const char* startMark, const char* endMark, GrowableText& out);
    void replaceFirstNoCase(std::int32_t from, const char* target, const char* replacement);
    /// Replaces every occurrence; the search goes on after the inserted text, never inside it.
    void replaceAllNoCase(const char* target, const char* replacement);

    /// Enlarges the buffer by the smallest whole number of blocks above the shortfall.
    /// Answers the new capacity, or 0 with no buffer.
    std::uint32_t grow(std::int32_t shortfall);

    /// The bytes, NUL-terminated; an empty text in the no-buffer state.
    const char* text() const { return m_data ? m_data : ""; }
    std::string_view view() const { return {text(), static_cast<std::size_t>(m_length)}; }
    std::int32_t length() const { return m_length; }
    std::uint32_t capacity() const { return m_capacity; }
    std::int32_t block() const { return m_block; }
    bool hasBuffer() const { return m_data != nullptr; }

private:
    struct NoBuffer
    {
    };
    explicit GrowableText(NoBuffer);

    /// Makes room for n more bytes; false when there is none to be had.
    bool reserveFor(std::int64_t n);
    void setContent(std::string_view bytes);

    char* m_data = nullptr;
    std::int32_t m_length = 0;
    std::uint32_t m_capacity = 0;
    std::int32_t m_block = kDefaultBlock;
};
