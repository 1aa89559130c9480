/*
 * Turns a server's raw answer to LIST into folder records, decodes their names for display and
 * picks the folder that holds sent mail. parseListResponses cuts the answer into lines and hands
 * each to a ListLineReader, which keeps one position and moves it past every piece it accepts, so
 * the pieces must be asked for in the order they stand in the line. A line that breaks the
 * expected form is dropped and the rest are still read. sentFolder then works on the finished
 * records, trusting attributes before names.
 */
#include "ImapFolders.h"

#include <QStringDecoder>

#include <algorithm>

bool ImapFolder::hasAttribute(QLatin1StringView attribute) const
{
    return attributes.contains(attribute, Qt::CaseInsensitive);
}

namespace {

/// Reads the pieces of one LIST line after "* LIST ": a parenthesised list, then a quoted string
/// or NIL, then an atom, a quoted string or a literal whose bytes follow the line.
class ListLineReader
{
public:
    explicit ListLineReader(QByteArrayView text)
        : m_text(text)
    {
    }

    bool atEnd() const { return m_at >= m_text.size(); }
    QByteArrayView rest() const { return m_text.sliced(m_at); }

    void skipSpaces()
    {
        while (m_at < m_text.size() && m_text[m_at] == ' ')
            ++m_at;
    }

    // Moves past the word only when it matches exactly, letter case included. A failed take leaves
    // the position alone, so the caller can try another form at the same place, as
    // parseListResponses does with NIL and then a quoted delimiter.
    bool take(QByteArrayView word)
    {
        if (!m_text.sliced(m_at).startsWith(word))
            return false;
        m_at += word.size();
        return true;
    }

    std::optional<QStringList> attributes()
    {
        if (!take("("))
            return std::nullopt;
        // The list ends at the first closing parenthesis; nesting is not expected. "()" gives an
        // empty list, which is a valid result and differs from the nullopt of a malformed line.
        const qsizetype close = m_text.indexOf(')', m_at);
        if (close < 0)
            return std::nullopt;
        const QString inside = QString::fromLatin1(m_text.sliced(m_at, close - m_at));
        m_at = close + 1;
        return inside.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }

    // Returns the text without its quotes and escapes: "a\"b" in the line becomes a"b. A missing
    // closing quote or a backslash at the very end gives nullopt, with the position already moved,
    // so the caller has to give up on the line.
    std::optional<QByteArray> quoted()
    {
        if (!take("\""))
            return std::nullopt;
        QByteArray value;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"')
                return value;
            if (c == '\\') {
                if (m_at >= m_text.size())
                    return std::nullopt;
                value += m_text[m_at++];
            } else {
                value += c;
            }
        }
        return std::nullopt;
    }

    /// The mailbox name at the end of the line; a literal's bytes come from the next line.
    std::optional<QByteArray> mailbox(QByteArrayView nextLine, bool& usedNextLine)
    {
        // Cleared before any return, so that the caller skips the next line only when a literal
        // was really taken from it.
        usedNextLine = false;
        if (m_at >= m_text.size())
            return std::nullopt;
        if (m_text[m_at] == '"')
            return quoted();
        if (m_text[m_at] == '{') {
            // For "{11}" the digits between the braces give size 11, and the name is the first 11
            // bytes of the next line. A count that is not a number, is negative or exceeds that
            // line is refused, which also keeps first() within its bounds.
            const qsizetype close = m_text.indexOf('}', m_at);
            bool ok = false;
            const qsizetype size = close < 0 ? -1 : m_text.sliced(m_at + 1, close - m_at - 1).toLongLong(&ok);
            if (!ok || size < 0 || size > nextLine.size())
                return std::nullopt;
            usedNextLine = true;
            return nextLine.first(size).toByteArray();
        }
        // An unquoted name runs to the end of the line, so a space in it means the line is not of
        // the expected form.
        QByteArrayView atom = m_text.sliced(m_at);
        if (atom.isEmpty() || atom.contains(' '))
            return std::nullopt;
        return atom.toByteArray();
    }

private:
    QByteArrayView m_text;
    qsizetype m_at = 0;
};

QList<QByteArrayView> linesOf(QByteArrayView text)
{
    // The views point into the caller's buffer, which must outlive them. "a\r\nb" gives "a" and
    // "b"; a last line without a line feed still counts, and a closing line feed adds no empty
    // line.
    QList<QByteArrayView> lines;
    while (!text.isEmpty()) {
        qsizetype end = text.indexOf('\n');
        QByteArrayView line = end < 0 ? text : text.first(end);
        text = end < 0 ? QByteArrayView() : text.sliced(end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(line);
    }
    return lines;
}

} // namespace

QList<ImapFolder> parseListResponses(QByteArrayView responses)
{
    QList<ImapFolder> folders;
    const QList<QByteArrayView> lines = linesOf(responses);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        ListLineReader reader(lines[i]);
        if (!reader.take("* LIST "))
            continue;
        reader.skipSpaces();
        ImapFolder folder;
        const std::optional<QStringList> attributes = reader.attributes();
        if (!attributes)
            continue;
        folder.attributes = *attributes;
        reader.skipSpaces();
        // NIL leaves the delimiter null, which sentFolder reads as a name without levels.
        if (!reader.take("NIL")) {
            const std::optional<QByteArray> delimiter = reader.quoted();
            if (!delimiter || delimiter->size() != 1)
                continue;
            folder.delimiter = QLatin1Char(delimiter->at(0));
        }
        reader.skipSpaces();
        bool usedNextLine = false;
        const std::optional<QByteArray> name =
            reader.mailbox(i + 1 < lines.size() ? lines[i + 1] : QByteArrayView(), usedNextLine);
        // Done before the name is checked: even a rejected literal has used up its line, which
        // must not be read again as a response of its own.
        if (usedNextLine)
            ++i;
        // A literal may hold any byte; a name that could end a command line is no folder of ours.
        if (!name || name->isEmpty() ||
            std::any_of(name->cbegin(), name->cend(), [](char c) { return uchar(c) < 0x20 || c == 0x7f; }))
            continue;
        folder.name = *name;
        // A name that is not valid modified UTF-7 is still listed, shown byte for byte as Latin-1;
        // commands use the untouched name.
        folder.displayName = decodeMailboxName(*name).value_or(QString::fromLatin1(*name));
        folders.append(folder);
    }
    return folders;
}

std::optional<QString> decodeMailboxName(QByteArrayView name)
{
    // Printable ASCII is copied, while "&...-" holds UTF-16BE in base64. "Entw&APw-rfe" decodes
    // APw to the bytes 00 FC, giving "Entwürfe"; the empty run "&-" stands for a plain ampersand.
    QString text;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e)
            return std::nullopt;
        if (c != '&') {
            text += QLatin1Char(c);
            continue;
        }
        const qsizetype end = name.indexOf('-', i + 1);
        if (end < 0)
            return std::nullopt;
        const QByteArrayView encoded = name.sliced(i + 1, end - i - 1);
        // Leaves i on the closing '-', which the loop's own increment then steps over.
        i = end;
        if (encoded.isEmpty()) {
            text += QLatin1Char('&');
            continue;
        }
        QByteArray base64 = encoded.toByteArray();
        // This base64 variant writes ',' where the standard alphabet has '/', so it is changed
        // back before decoding.
        base64.replace(',', '/');
        const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        // UTF-16 comes in two-byte units, so an odd number of bytes cannot be text.
        if (!decoded || decoded.decoded.size() % 2 != 0)
            return std::nullopt;
        QStringDecoder utf16(QStringDecoder::Utf16BE);
        const QString piece = utf16(decoded.decoded);
        if (utf16.hasError())
            return std::nullopt;
        text += piece;
    }
    return text;
}

std::optional<ImapFolder> sentFolder(const QList<ImapFolder>& folders)
{
    // The whole list is searched for the mark first, so a marked folder wins over one that merely
    // has a likely name earlier in the list.
    for (const ImapFolder& folder : folders) {
        if (folder.hasAttribute(QLatin1StringView("\\Sent")))
            return folder;
    }
    // The names a server without SPECIAL-USE is most likely to have, in the order of how common.
    static const QStringList names = {
        QStringLiteral("Sent"),     QStringLiteral("Sent Items"),        QStringLiteral("Sent Messages"),
        QStringLiteral("Gesendet"), QStringLiteral("Gesendete Objekte"), QStringLiteral("Envoyés")};
    // The wanted names form the outer loop, so their order decides and not the server's: "Sent" is
    // chosen even if "Gesendet" was listed before it.
    for (const QString& wanted : names) {
        for (const ImapFolder& folder : folders) {
            if (folder.hasAttribute(QLatin1StringView("\\Noselect")) ||
                folder.hasAttribute(QLatin1StringView("\\NonExistent")))
                continue;
            // With the delimiter '.', "INBOX.Sent" is compared as "Sent"; without a delimiter the
            // whole name is compared.
            const QString last =
                folder.delimiter.isNull() ? folder.displayName : folder.displayName.section(folder.delimiter, -1);
            if (last.compare(wanted, Qt::CaseInsensitive) == 0)
                return folder;
        }
    }
    return std::nullopt;
}
