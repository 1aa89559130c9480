/*
 * Keeps the do-not-mail file in memory as its lines plus an index from comparable address to line,
 * so that lookups are quick and the file's own wording survives a save. Reading stores each line's
 * text as found and attaches an entry where an address could be read. Adding and removing must
 * keep the lines and the index in step, and both stay in memory until save() is called. Importing
 * a foreign file shares the decoding and the address test but touches no list.
 */
#include "DoNotMailList.h"

#include "EmailAddress.h"
#include "PrivateFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>

namespace {

constexpr char kFileName[] = "do-not-mail.txt";

// Tries UTF-8 first because it can fail: a lone byte E9 before a line break is not valid UTF-8, so
// the text is read again as Windows-1252, where it is "é". The other way round, UTF-8 text would
// pass as Windows-1252 and come out garbled.
QString textOf(const QByteArray& data)
{
    // The byte order mark goes before either decoding; read as Windows-1252 it would put three
    // stray characters ahead of the first address.
    QByteArrayView bytes(data);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // What spreadsheets on Windows export when they are not told otherwise.
    QStringDecoder windows("windows-1252", QStringConverter::Flag::Stateless);
    // Which code pages Qt knows depends on how it was built. Latin-1 is the stand-by; it differs
    // from Windows-1252 in the bytes 80 to 9F.
    return windows.isValid() ? QString(windows.decode(bytes)) : QString::fromLatin1(bytes);
}

QStringList linesOf(const QString& text)
{
    // The pair comes first in the pattern, so that a Windows line end is one break and not two;
    // otherwise the reported line numbers would be wrong.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // "a\n" splits into "a" and an empty text. Dropping the latter keeps a save from adding a
    // blank line each time, and gives an empty file no lines at all, which add() looks for.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

/// The address a field holds: "addr", "<addr>", "Name <addr>" or "mailto:addr"; none otherwise.
std::optional<QString> addressIn(const QString& field)
{
    const std::optional<Mailbox> mailbox = parseMailbox(field.trimmed());
    if (!mailbox || !isValidAddress(mailbox->address))
        return std::nullopt;
    return mailbox->address;
}

} // namespace

QString DoNotMailList::defaultPath()
{
    const QString folder = PrivateFiles::dataFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + QLatin1String(kFileName);
}

DoNotMailList DoNotMailList::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return parse({}, path);
    return parse(file.readAll(), path);
}

DoNotMailList DoNotMailList::parse(const QByteArray& text, const QString& path)
{
    DoNotMailList list;
    list.m_path = path;
    const QStringList lines = linesOf(textOf(text));
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        Line kept{line, std::nullopt};
        const QString trimmed = line.trimmed();
        // Blank lines and comments are kept without an entry and are not reported as unreadable.
        if (!trimmed.isEmpty() && !trimmed.startsWith(u'#')) {
            const QStringList fields = line.split(u'\t');
            if (const std::optional<QString> address = addressIn(fields.at(0))) {
                // Anything after the second tab belongs to the reason, so a tab inside a reason
                // written by hand does not cut it short.
                Entry entry{*address, {}, fields.mid(2).join(u'\t').trimmed()};
                if (fields.size() > 1)
                    entry.date = QDate::fromString(fields.at(1).trimmed().left(10), Qt::ISODate);
                kept.entry = entry;
            } else {
                list.m_unreadable.append(i + 1);
            }
        }
        list.m_lines.append(kept);
    }
    list.reindex();
    return list;
}

void DoNotMailList::reindex()
{
    m_index.clear();
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        // An address on two lines is indexed at the later one and counted once by size().
        if (m_lines.at(i).entry)
            m_index.insert(comparableAddress(m_lines.at(i).entry->address), i);
    }
}

bool DoNotMailList::contains(const QString& address) const
{
    return m_index.contains(comparableAddress(address));
}

std::optional<DoNotMailList::Entry> DoNotMailList::find(const QString& address) const
{
    const auto found = m_index.constFind(comparableAddress(address));
    if (found == m_index.constEnd())
        return std::nullopt;
    return m_lines.at(*found).entry;
}

QList<DoNotMailList::Entry> DoNotMailList::entries() const
{
    QList<Entry> entries;
    QSet<QString> seen;
    for (const Line& line : m_lines) {
        if (line.entry && !seen.contains(comparableAddress(line.entry->address))) {
            seen.insert(comparableAddress(line.entry->address));
            entries.append(*line.entry);
        }
    }
    return entries;
}

QString DoNotMailList::lineFor(const Entry& entry)
{
    QString line = entry.address;
    // A reason without a date still gets its empty date field, "addr", tab, tab, "reason", because
    // parse() looks for the reason in the third field.
    if (entry.date.isValid() || !entry.reason.isEmpty())
        line += u'\t' + entry.date.toString(Qt::ISODate);
    if (!entry.reason.isEmpty())
        line += u'\t' + entry.reason;
    return line;
}

bool DoNotMailList::add(const Entry& given)
{
    if (!isValidAddress(given.address) || contains(given.address))
        return false;
    // A tab or a line break in the reason would make a line of its own, or a field.
    Entry entry = given;
    entry.reason = entry.reason.simplified();
    // Only a list without a single line gets the heading; a file that holds just comments keeps
    // its own.
    if (m_lines.isEmpty())
        m_lines.append({QCoreApplication::translate("DoNotMailList",
                                                    "# Vemko never mails these addresses. One a line; after a tab, "
                                                    "the date (YYYY-MM-DD), and after another tab, the reason."),
                        std::nullopt});
    m_lines.append({lineFor(entry), entry});
    // The new line is the last, so its position is the size less one and no other position
    // changes.
    m_index.insert(comparableAddress(entry.address), m_lines.size() - 1);
    return true;
}

bool DoNotMailList::remove(const QString& address)
{
    const QString key = comparableAddress(address);
    if (!m_index.contains(key))
        return false;
    // Every line of the address goes, also a second one written by hand.
    m_lines.removeIf([&key](const Line& line) { return line.entry && comparableAddress(line.entry->address) == key; });
    // The lines behind a removed one moved up, so the stored positions no longer fit.
    reindex();
    return true;
}

QByteArray DoNotMailList::toText() const
{
    // The text goes out as UTF-8 with "\n" after each line, whatever encoding and line ends the
    // file had when it was read.
    QByteArray text;
    for (const Line& line : m_lines)
        text += line.text.toUtf8() + '\n';
    return text;
}

bool DoNotMailList::save()
{
    m_error.clear();
    // The folder is made for the default path alone; a list kept elsewhere needs its folder to
    // exist.
    if (m_path == defaultPath())
        PrivateFiles::makeDataFolder();
    // QSaveFile writes to a temporary file and replaces the old one at commit, so a failure before
    // that leaves the old list whole. The permissions are set before the text is written, so that
    // it does not lie there with wider ones.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(PrivateFiles::kFile) || file.write(toText()) < 0 ||
        !file.commit()) {
        m_error = file.errorString();
        return false;
    }
    return true;
}

DoNotMailList::Import DoNotMailList::parseImport(const QByteArray& data)
{
    Import import;
    QSet<QString> seen;
    const QStringList lines = linesOf(textOf(data));
    // A field is whatever lies between separators outside quotes: "Smith, Ann" <ann@…> stays one.
    static const QRegularExpression field(QStringLiteral(R"((?:"[^"]*"|[^,;\t"])+)"));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        // A line without '@' is skipped as a header at the very top; further down it is reported
        // as a problem.
        if (line.isEmpty() || line.startsWith(u'#') || (i == 0 && !line.contains(u'@')))
            continue;
        bool found = false;
        QStringList bad;
        for (auto it = field.globalMatch(line); it.hasNext();) {
            QString text = it.next().captured().trimmed();
            // Quotes around a whole field are taken off, while "Smith, Ann" <addr> ends in '>' and
            // keeps those around the name.
            if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
                text = text.mid(1, text.size() - 2).trimmed();
            if (const std::optional<QString> address = addressIn(text)) {
                // Set for a repeated address too, so that a line holding nothing new is not
                // reported as holding no address.
                found = true;
                if (!seen.contains(comparableAddress(*address))) {
                    seen.insert(comparableAddress(*address));
                    import.addresses.append(*address);
                }
            } else if (text.contains(u'@')) {
                // Other columns, such as a name or a town, are passed over; a field counts as a
                // mistake when it has an '@' but gives no valid address.
                bad.append(text);
            }
        }
        // A line can give both a good address and a problem: the good one is imported and the bad
        // one is named.
        if (!bad.isEmpty())
            import.problems.append(QCoreApplication::translate("DoNotMailList", "Line %1: \"%2\" is no e-mail address.")
                                       .arg(i + 1)
                                       .arg(bad.join(QStringLiteral(", "))));
        else if (!found)
            import.problems.append(
                QCoreApplication::translate("DoNotMailList", "Line %1 holds no e-mail address.").arg(i + 1));
    }
    return import;
}
