/*
 * Every write ends in one of the two string_view overloads or assign(""), which stop at the first
 * NUL, cut the text to the room left and write the terminator, so length() can rely on strlen.
 */
#include "FixedString.h"

#include <QString>
#include <algorithm>

void FixedString::assign(const char* text)
{
    assign(text ? std::string_view(text) : std::string_view());
}

void FixedString::assign(std::string_view text)
{
    // Stop at an embedded NUL as a C string copy would.
    text = text.substr(0, std::min(text.find('\0'), text.size()));
    const std::size_t n = std::min(text.size(), kCapacity);
    if (n > 0)
        std::memcpy(m_bytes, text.data(), n);
    m_bytes[n] = '\0';
}

void FixedString::append(const char* text)
{
    if (text)
        append(std::string_view(text));
}

void FixedString::append(std::string_view text)
{
    text = text.substr(0, std::min(text.find('\0'), text.size()));
    const std::size_t used = length();
    // length() is at most kCapacity, so the subtraction cannot wrap; with 250 bytes held, a
    // 10-byte text adds only its first 5.
    const std::size_t n = std::min(text.size(), kCapacity - used);
    if (n > 0)
        std::memcpy(m_bytes + used, text.data(), n);
    m_bytes[used + n] = '\0';
}

void FixedString::assignString(const QString& string)
{
    const QByteArray utf8 = string.toUtf8();
    // Unlike assign, a text that is too long or holds a NUL is dropped whole: 256 bytes of UTF-8
    // leave the text empty.
    if (static_cast<std::size_t>(utf8.size()) > kCapacity || utf8.contains('\0'))
        assign("");
    else
        assign(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

bool FixedString::startsWith(const char* prefix, bool ignoreCase) const
{
    // A null prefix matches, as an empty one does.
    if (!prefix)
        return true;
    const std::size_t n = std::strlen(prefix);
    if (n > length())
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        const char a = ignoreCase ? asciiLower(m_bytes[i]) : m_bytes[i];
        const char b = ignoreCase ? asciiLower(prefix[i]) : prefix[i];
        if (a != b)
            return false;
    }
    return true;
}
