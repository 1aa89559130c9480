#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

class QString;

/// A text of at most 255 bytes held inline; every write is cut silently at 255 bytes.
class FixedString
{
public:
    static constexpr std::size_t kCapacity = 255;

    FixedString() = default;
    explicit FixedString(const char* text) { assign(text); }

    /// Copies the text, cut at 255 bytes; a null text gives the empty text.
    void assign(const char* text);
    void assign(std::string_view text);
    /// Adds the text at the end, cut so that the whole stays within 255 bytes.
    void append(const char* text);
    void append(std::string_view text);
    /// Copies the UTF-8 form of the string; a string whose UTF-8 form does not fit gives the empty text.
    void assignString(const QString& string);

    bool startsWith(const char* prefix, bool ignoreCase) const;
    bool startsWithNoCase(const char* prefix) const { return startsWith(prefix, true); }

    const char* text() const { return m_bytes; }
    std::size_t length() const { return std::strlen(m_bytes); }
    bool isEmpty() const { return m_bytes[0] == '\0'; }
    std::string_view view() const { return {m_bytes, length()}; }

    friend bool operator==(const FixedString& a, const FixedString& b) { return a.view() == b.view(); }
    friend bool operator<(const FixedString& a, const FixedString& b) { return a.view() < b.view(); }

private:
    char m_bytes[kCapacity + 1] = {};
};

/// ASCII-only case folding, shared by the byte-text code.
constexpr char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
