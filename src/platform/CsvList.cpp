#include "CsvList.h"

#include "EmailAddress.h"

#include "AddressBook.h"
#include "LocalizedStrings.h"
#include "SingleLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSettings>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <csv.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

// More problems than this for one list are summed up in one line: a list of 50,000 rows in the
// wrong columns would otherwise fill the log with 50,000 lines that all say the same.
constexpr qsizetype kMaxProblems = 50;
// Rows looked at when no header names the address column.
constexpr qsizetype kSampleRows = 50;
// A list this long (in bytes, past its first rows) is read on several threads; a shorter one is
// read sooner than the threads would start.
constexpr qsizetype kParallelBytes = 1 << 20;
constexpr qsizetype kMostThreads = 8;
// Progress is told after about this many bytes, not after every line.
constexpr qint64 kProgressBytes = 64 << 10;

/// The header in the form the known names are written in: lower case, no accents, letters and
/// digits only ("E-Mail-Adresse" and "e-mail adresse" both read "emailadresse").
QString headerKey(const QString& header)
{
    QString key;
    // Compatibility decomposition splits an accented letter into its base letter and a combining
    // mark, and the mark is neither letter nor number, so it drops out: "Prénom" becomes "prenom",
    // "Anhänge" becomes "anhange".
    for (const QChar c : header.normalized(QString::NormalizationForm_KD)) {
        if (c.isLetterOrNumber())
            key.append(c.toLower());
    }
    return key;
}

// Compares the whole key, never a part of it. Names in the lists below must be written as
// headerKey returns them; one with a capital, a hyphen or an accent would never match.
bool isOneOf(const QString& key, std::initializer_list<const char16_t*> names)
{
    for (const char16_t* name : names) {
        if (key == QStringView(name))
            return true;
    }
    return false;
}

bool isAddressHeader(const QString& key)
{
    return isOneOf(key,
                   {u"email", u"mail", u"emailaddress", u"emailadresse", u"emailadress", u"mailadresse", u"mailaddress",
                    u"adresseemail", u"adressemail", u"adresseelectronique", u"courriel", u"adressecourriel",
                    u"email1value", u"emailaddress1", u"primaryemail", u"emailprimary", u"to"});
}

bool isNameHeader(const QString& key)
{
    return isOneOf(key, {u"name", u"fullname", u"displayname", u"contactname", u"anzeigename", u"vollstandigername",
                         u"kontaktname", u"nomcomplet", u"nomaffiche", u"recipient"});
}

bool isFirstNameHeader(const QString& key)
{
    return isOneOf(key, {u"firstname", u"givenname", u"first", u"forename", u"vorname", u"rufname", u"prenom"});
}

bool isLastNameHeader(const QString& key)
{
    return isOneOf(
        key, {u"lastname", u"surname", u"familyname", u"last", u"nachname", u"familienname", u"nom", u"nomdefamille"});
}

bool isAttachmentHeader(const QString& key)
{
    return isOneOf(key, {u"attachment", u"attachments", u"anhang", u"anhange", u"piecejointe", u"piecesjointes"});
}

bool isGroupHeader(const QString& key)
{
    return isOneOf(key, {u"group", u"groups", u"gruppe", u"gruppen", u"groupe", u"groupes"});
}

bool isCcHeader(const QString& key)
{
    return isOneOf(
        key, {u"cc", u"copy", u"copyto", u"carboncopy", u"kopie", u"kopiean", u"copie", u"copiea", u"copiecarbone"});
}

bool isBccHeader(const QString& key)
{
    return isOneOf(
        key, {u"bcc", u"blindcopy", u"blindcarboncopy", u"blindkopie", u"cci", u"copiecachee", u"copiecarbonecachee"});
}

bool isReplyToHeader(const QString& key)
{
    return isOneOf(key, {u"replyto", u"antwortan", u"antwortadresse", u"repondrea", u"adressedereponse", u"reponsea"});
}

/// The address a list cell holds: the cell itself, or the address of "Name <addr>" or "mailto:addr".
std::optional<QString> addressIn(const QString& cell)
{
    // Most cells are a bare address: the mailbox parser has nothing to add to the address check there.
    const bool bare =
        std::count(cell.cbegin(), cell.cend(), u'@') == 1 && std::all_of(cell.cbegin(), cell.cend(), [](QChar c) {
            const char16_t u = c.unicode();
            return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.' ||
                   u == u'-' || u == u'_' || u == u'+' || u == u'@';
        });
    if (bare)
        return isValidAddress(cell) ? std::optional<QString>(cell) : std::nullopt;
    const std::optional<Mailbox> mailbox = parseMailbox(cell.trimmed());
    if (!mailbox || !isValidAddress(mailbox->address))
        return std::nullopt;
    return mailbox->address;
}

struct Decoded
{
    QByteArray converted; ///< the text when it had to be converted
    QByteArrayView utf8;
    QString encoding;
};

/// The list as UTF-8, from whatever encoding its bytes show.
Decoded decode(QByteArrayView data)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        return {{}, data.sliced(3), QStringLiteral("UTF-8")};
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        // Excel's "Unicode text" is UTF-16 with tabs.
        QStringDecoder decoder(data.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                               QStringConverter::Flag::Stateless);
        Decoded decoded{QString(decoder.decode(data.sliced(2))).toUtf8(), {}, QStringLiteral("UTF-16")};
        decoded.utf8 = decoded.converted;
        return decoded;
    }
    if (data.isValidUtf8())
        return {{}, data, QStringLiteral("UTF-8")};
    QStringDecoder windows("windows-1252", QStringConverter::Flag::Stateless);
    const QString text = windows.isValid() ? QString(windows.decode(data)) : QString::fromLatin1(data);
    Decoded decoded{text.toUtf8(), {}, QStringLiteral("Windows-1252")};
    decoded.utf8 = decoded.converted;
    return decoded;
}

/// The end of the physical line that starts at from, past its CRLF, LF or CR.
qsizetype lineEnd(QByteArrayView text, qsizetype from)
{
    // For "a\r\nb" from 0 the scan stops at 1 and the CRLF adds 2, giving 3. A last line without a
    // break ends at the text's size, so a caller that goes on from the result always moves
    // forward.
    qsizetype end = from;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r')
        ++end;
    if (end < text.size())
        end += (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
    return end;
}

/// Excel's first line "sep=;" names the separator; the line is no part of the table.
std::optional<char> excelSeparatorLine(QByteArrayView line)
{
    // Trimming takes off the line break, and a quoted "sep=;" loses its quotes, which leaves
    // exactly five characters, the last being the separator.
    line = line.trimmed();
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"')
        line = line.sliced(1, line.size() - 2);
    if (line.size() == 5 && line.first(4).compare("sep=", Qt::CaseInsensitive) == 0)
        return line[4];
    return std::nullopt;
}

/// The separator the header line uses most, outside quotes; a tie goes to the rarer character in
/// ordinary text (tab, then semicolon, then comma).
char guessSeparator(QByteArrayView text, bool tabByName)
{
    int tabs = 0, semicolons = 0, commas = 0, bars = 0;
    // A doubled quote inside a quoted field flips this twice and so changes nothing. In Name;"Doe,
    // Ann";Mail the comma is skipped, leaving two semicolons and no comma.
    bool quoted = false;
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '\n' || c == '\r')
            break;
        else if (c == '\t')
            ++tabs;
        else if (c == ';')
            ++semicolons;
        else if (c == ',')
            ++commas;
        else if (c == '|')
            ++bars;
    }
    const int most = std::max({tabs, semicolons, commas, bars});
    // A header with no candidate at all is a list of one column, where the file name is the only
    // hint left.
    if (most == 0)
        return tabByName ? '\t' : ',';
    if (tabs == most)
        return '\t';
    if (semicolons == most)
        return ';';
    if (commas == most)
        return ',';
    return '|';
}

int spaceOnly(unsigned char c)
{
    return c == CSV_SPACE;
}

/// Rows as libcsv hands them over, each with the line it began on.
class RowReader
{
public:
    RowReader(char separator, std::function<bool(QStringList&&, qsizetype)> receiver)
        : m_receiver(std::move(receiver))
    {
        csv_init(&m_parser, 0);
        csv_set_delim(&m_parser, static_cast<unsigned char>(separator));
        // A tab is a blank to libcsv, which would strip it from the ends of a TSV field.
        if (separator == '\t')
            csv_set_space_func(&m_parser, spaceOnly);
    }
    ~RowReader() { csv_free(&m_parser); }
    // The parser owns a buffer that the destructor frees; a copy would free it a second time.
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    /// Whether libcsv gave up (it runs out of memory only).
    bool failed() const { return m_failed; }
    /// Where the last read ended in its text, and the number of the line that starts there.
    qsizetype position() const { return m_position; }
    qsizetype nextLine() const { return m_nextLine; }
    /// Whether the text read so far ended a row: what follows reads the same on a fresh parser.
    bool betweenRows() const
    {
        // libcsv's state 0 is "no row begun".
        return m_betweenRows && m_parser.pstate == 0 && m_parser.entry_pos == 0 && m_parser.quoted == 0;
    }

    enum class Outcome
    {
        Finished,
        Stopped,
        HandedOff,
        Failed
    };
    /// Feeds the text one physical line at a time so that every row knows its line number. handOff,
    /// asked between rows with the position reached, may end the reading there; so does onLine
    /// answering false (Stopped). The last row is only ended when finish is set.
    Outcome read(QByteArrayView text, qsizetype firstLine, const std::function<bool(qint64)>& onLine,
                 const std::function<bool(qsizetype)>& handOff = {}, bool finish = true)
    {
        qsizetype line = firstLine;
        qsizetype pos = 0;
        Outcome outcome = Outcome::Finished;
        for (; pos < text.size(); ++line) {
            if (m_stopped) {
                outcome = Outcome::Stopped;
                break;
            }
            if (handOff && betweenRows() && handOff(pos)) {
                outcome = Outcome::HandedOff;
                break;
            }
            const qsizetype end = lineEnd(text, pos);
            const QByteArrayView piece = text.sliced(pos, end - pos);
            if (m_betweenRows && piece.trimmed().size() > 0) {
                m_rowLine = line;
                m_betweenRows = false;
            }
            if (csv_parse(&m_parser, piece.data(), size_t(piece.size()), onField, onRow, this) !=
                size_t(piece.size())) {
                m_failed = true;
                outcome = Outcome::Failed;
                break;
            }
            pos = end;
            if (!onLine(pos))
                m_stopped = true;
        }
        if (outcome == Outcome::Finished && m_stopped)
            outcome = Outcome::Stopped;
        m_position = pos;
        m_nextLine = line;
        if (outcome == Outcome::Finished && finish)
            csv_fini(&m_parser, onField, onRow, this);
        return outcome;
    }

private:
    // Called by libcsv for each field before the onRow of its row. The data is not
    // null-terminated, so the size must be passed on.
    static void onField(void* data, size_t size, void* self)
    {
        auto* reader = static_cast<RowReader*>(self);
        reader->m_fields.append(QString::fromUtf8(static_cast<const char*>(data), qsizetype(size)).trimmed());
    }

    static void onRow(int, void* self)
    {
        auto* reader = static_cast<RowReader*>(self);
        const qsizetype width = reader->m_fields.size();
        if (!reader->m_stopped && !reader->m_receiver(std::move(reader->m_fields), reader->m_rowLine))
            reader->m_stopped = true;
        // The next row is most likely as wide: one allocation for its cells instead of one per doubling.
        reader->m_fields = QStringList();
        reader->m_fields.reserve(width);
        reader->m_betweenRows = true;
    }

    csv_parser m_parser{};
    std::function<bool(QStringList&&, qsizetype)> m_receiver;
    QStringList m_fields;
    qsizetype m_rowLine = 1;
    qsizetype m_position = 0;
    qsizetype m_nextLine = 1;
    bool m_betweenRows = true;
    bool m_stopped = false;
    bool m_failed = false;
};

// True also for a row without fields. Lines made up of separators only, such as ";;;", are thus
// neither header nor data and don't count as rows.
bool isEmptyRow(const QStringList& fields)
{
    return std::all_of(fields.begin(), fields.end(), [](const QString& field) { return field.isEmpty(); });
}

/// The columns the header names, or for the address the first column whose values are addresses.
CsvColumns detectColumns(const QStringList& headers, const QList<QStringList>& sample)
{
    CsvColumns columns;
    int first = -1, last = -1;
    for (int i = 0; i < headers.size(); ++i) {
        const QString key = headerKey(headers.at(i));
        // The first matching column wins for each role. "Vorname", "Nachname", "E-Mail" sets first
        // to 0, last to 1 and the address to 2, which ends as name 0 and lastName 1.
        if (columns.address < 0 && isAddressHeader(key))
            columns.address = i;
        else if (columns.name < 0 && isNameHeader(key))
            columns.name = i;
        else if (first < 0 && isFirstNameHeader(key))
            first = i;
        else if (last < 0 && isLastNameHeader(key))
            last = i;
    }
    if (columns.address < 0) {
        for (int i = 0; i < headers.size() && columns.address < 0; ++i) {
            qsizetype filled = 0, addresses = 0;
            for (const QStringList& row : sample) {
                // A row shorter than the header gives an empty value here, so missing cells don't
                // count against the column.
                if (row.value(i).isEmpty())
                    continue;
                ++filled;
                if (addressIn(row.value(i)))
                    ++addresses;
            }
            // At least half of the filled cells must be addresses: of 10 filled cells 5 are
            // enough, 4 are not. The first condition keeps out a column that is empty throughout,
            // where 0 >= 0 would hold.
            if (addresses > 0 && addresses * 2 >= filled)
                columns.address = i;
        }
    }
    // A column with the full name takes precedence over separate first and last names. A last name
    // without a first name goes into name, so that lastName is set only together with name.
    if (columns.name < 0 && first >= 0) {
        columns.name = first;
        columns.lastName = last;
    } else if (columns.name < 0) {
        columns.name = last;
    }
    return columns;
}

// Brings columns from any origin into the range of the header, with -1 for a column that is not
// used: with 3 columns, an index of 5 becomes -1.
CsvColumns checked(CsvColumns columns, qsizetype count)
{
    for (int* column : {&columns.address, &columns.name, &columns.lastName}) {
        if (*column < -1 || *column >= count)
            *column = -1;
    }
    // addRow takes a set lastName to mean that name holds the first name, so a lone last name has
    // to move to name.
    if (columns.name < 0 && columns.lastName >= 0)
        std::swap(columns.name, columns.lastName);
    return columns;
}

QString separatorName(char separator)
{
    switch (separator) {
    case '\t':
        return localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Tab-separated"));
    case ';':
        return localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Semicolon-separated"));
    case ',':
        return localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Comma-separated"));
    default:
        // A bar, or whatever other character a "sep=" line named.
        return localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Separated by \"%1\""))
            .arg(QChar::fromLatin1(separator));
    }
}

QString settingsGroup(const QString& path)
{
    // Encoding the path turns its slashes into "%2F"; QSettings would otherwise read each one as a
    // nested group. Cleaning it first lets different spellings such as "a//b.csv" and "a/b.csv"
    // share one entry.
    return QStringLiteral("recipientLists/") + QString::fromLatin1(QUrl::toPercentEncoding(QDir::cleanPath(path)));
}

QString expandedPath(const QString& typed, const QDir& folder)
{
    // Slicing off one character keeps the slash, so "~/a.pdf" becomes the home path followed by
    // "/a.pdf". Any other relative path starts at the folder given.
    if (typed.startsWith(QStringLiteral("~/")))
        return QDir::cleanPath(QDir::homePath() + typed.sliced(1));
    return QDir::cleanPath(folder.absoluteFilePath(typed));
}

/// One row, checked and made a person, before it takes its place in the list.
struct ReadRow
{
    qsizetype line = 0;
    bool cleaned = false; ///< control characters were removed
    QString cell;         ///< the address column as written, when it holds no address
    std::optional<QString> address;
    QString key;            ///< the address in lower case, to find repeats
    qsizetype repeatOf = 0; ///< the line that gave the address before, when a long list's threads found one
    Person person;
    QStringList groups; ///< each group the row names, once, in the order it names them
};

/// Builds people and groups row by row.
class ListBuilder
{
public:
    ListBuilder(const QString& path, CsvList& list)
        : m_path(path)
        , m_folderPath(listFilesFolder(path))
        , m_list(list)
    {
        m_list.groups.append(Group{QFileInfo(path).completeBaseName(), {}});
    }

    void setHeaders(const QStringList& headers)
    {
        m_list.info.headers = headers;
        m_context = {QDir(m_folderPath), headers};
        for (int i = 0; i < headers.size(); ++i) {
            const QString key = headerKey(headers.at(i));
            if (m_attachmentColumn < 0 && isAttachmentHeader(key))
                m_attachmentColumn = i;
            else if (m_groupColumn < 0 && isGroupHeader(key))
                m_groupColumn = i;
        }
    }

    /// What readRow needs of its own on each thread.
    struct Context
    {
        QDir folder; ///< a QDir caches what it looks up
        /// Every person holds the headers: threads that share one copy wait on its reference count.
        QStringList headers;
    };
    Context context() const
    {
        Context context{QDir(m_folderPath), {}};
        // Read only: the threads share the list, and a detach on one of them would write to it.
        for (const QString& header : std::as_const(m_list.info.headers))
            context.headers.append(QString(header.constData(), header.size()));
        return context;
    }

    /// The part of a row's work that needs no other row; safe on any thread with its own context.
    ReadRow readRow(QStringList&& row, qsizetype line, const Context& context) const
    {
        const QDir& folder = context.folder;
        ReadRow read;
        read.line = line;
        for (QString& cell : row)
            read.cleaned |= removeControlCharacters(cell);
        const CsvColumns& columns = m_list.info.columns;
        const QString cell = row.value(columns.address);
        read.address = addressIn(cell);
        if (!read.address) {
            read.cell = cell;
            return read;
        }
        read.key = read.address->toLower();
        Person& person = read.person;
        person.emails.append(*read.address);
        person.primaryEmail = 0;
        if (columns.lastName >= 0) {
            person.firstName = row.value(columns.name);
            person.lastName = row.value(columns.lastName);
        } else {
            person.formattedName = row.value(columns.name);
        }
        const QStringList& headers = context.headers;
        person.fields.reserve(headers.size());
        for (int i = 0; i < headers.size(); ++i)
            person.fields.append({headers.at(i), row.value(i)});
        if (m_attachmentColumn >= 0) {
            for (const QString& typed : row.value(m_attachmentColumn).split(u';', Qt::SkipEmptyParts)) {
                if (!typed.trimmed().isEmpty())
                    person.attachments.append(expandedPath(typed.trimmed(), folder));
            }
            if (!person.attachments.isEmpty())
                person.attachmentFolder = folder.absolutePath();
        }
        if (m_groupColumn >= 0) {
            // Split by hand: a regular expression a row costs more than the rest of the row.
            const QString groups = row.value(m_groupColumn);
            for (qsizetype from = 0, to = 0; from <= groups.size(); from = to + 1) {
                to = from;
                while (to < groups.size() && groups.at(to) != u',' && groups.at(to) != u';')
                    ++to;
                const QStringView written = QStringView(groups).sliced(from, to - from).trimmed();
                if (written.isEmpty())
                    continue;
                // The usual cell names one group: its text is the name, shared rather than copied.
                const QString name = written.size() == groups.size() ? groups : written.toString();
                if (!read.groups.contains(name))
                    read.groups.append(name);
            }
        }
        return read;
    }

    void addRow(QStringList&& row, qsizetype line) { addRead(readRow(std::move(row), line, m_context)); }

    /// Adds a row read by readRow, in list order: what depends on the rows before it.
    void addRead(ReadRow&& read)
    {
        std::optional<qsizetype> repeatOf;
        if (read.address) {
            if (const auto seen = m_lines.constFind(read.key); seen != m_lines.cend())
                repeatOf = *seen;
            else
                m_lines.emplace(read.key, read.line);
        }
        if (!tellProblems(read, repeatOf))
            return;
        m_list.people.append(std::move(read.person));
        for (const QString& name : std::as_const(read.groups))
            m_list.groups[groupIndex(name)].members.append(m_list.people.constLast());
    }

    /// Each address so far, in lower case, with the line of the row that gave it.
    const QHash<QString, qsizetype>& lines() const { return m_lines; }

    /// Tells what is wrong with a row, in list order; false when the row is left out.
    bool tellProblems(const ReadRow& read, const std::optional<qsizetype>& repeatOf)
    {
        const qsizetype line = read.line;
        if (read.cleaned)
            problem([&] {
                return localizedString(QT_TRANSLATE_NOOP("LocalizedStrings",
                                                         "Line %1 of %2 held control characters; they were removed"))
                    .arg(QString::number(line), QDir::toNativeSeparators(m_path));
            });
        const QString& cell = read.cell;
        const std::optional<QString>& address = read.address;
        if (!address) {
            problem([&] {
                return cell.isEmpty()
                           ? localizedString(QT_TRANSLATE_NOOP("LocalizedStrings",
                                                               "Line %1 of %2 has no e-mail address and was left out"))
                                 .arg(QString::number(line), QDir::toNativeSeparators(m_path))
                           : localizedString(
                                 QT_TRANSLATE_NOOP("LocalizedStrings",
                                                   "Line %1 of %2: \"%3\" is no e-mail address; the row was left out"))
                                 .arg(QString::number(line), QDir::toNativeSeparators(m_path), cell);
            });
            return false;
        }
        if (repeatOf) {
            problem([&] {
                return localizedString(
                           QT_TRANSLATE_NOOP("LocalizedStrings",
                                             "Line %1 of %2: %3 is already on line %4; the row was left out"))
                    .arg(QString::number(line), QDir::toNativeSeparators(m_path), *address, QString::number(*repeatOf));
            });
            return false;
        }
        return true;
    }

    /// The index in the list's groups of the group with this name, which is added when new.
    qsizetype groupIndex(const QString& name)
    {
        auto it = m_groups.constFind(name);
        if (it == m_groups.cend()) {
            it = m_groups.insert(name, m_list.groups.size());
            m_list.groups.append(Group{name, {}});
        }
        return *it;
    }

    CsvList& list() { return m_list; }

    void finish()
    {
        // The list's own group is everyone in list order: the people themselves, shared.
        m_list.groups.front().members = m_list.people;
        if (m_problems > kMaxProblems)
            m_list.problems.append(
                localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "%1 more rows of %2 were left out"))
                    .arg(QString::number(m_problems - kMaxProblems), QDir::toNativeSeparators(m_path)));
    }

private:
    /// Counts a problem; only those that are told are written out (a list in the wrong columns has
    /// one a row).
    template<typename Text>
    void problem(const Text& text)
    {
        if (++m_problems <= kMaxProblems)
            m_list.problems.append(text());
    }

    QString m_path;
    QString m_folderPath;
    Context m_context;
    CsvList& m_list;
    QHash<QString, qsizetype> m_lines;  // address in lower case → the line that gave it
    QHash<QString, qsizetype> m_groups; // group name → its index
    int m_attachmentColumn = -1;
    int m_groupColumn = -1;
    qsizetype m_problems = 0;
};

enum class ParallelOutcome
{
    Done,
    Stopped,
    NotSplit
};

/// Runs work(0) … work(count - 1) at once, work(0) on this thread.
template<typename Work>
void onThreads(size_t count, const Work& work)
{
    std::vector<std::thread> workers;
    workers.reserve(count);
    for (size_t i = 1; i < count; ++i)
        workers.emplace_back([&work, i] { work(i); });
    work(size_t(0));
    for (std::thread& worker : workers)
        worker.join();
}

/// What the in-order step needs to know of a row, kept apart from the rows so that it walks a few
/// bytes a row rather than the rows themselves.
enum RowMark : quint8
{
    kCleaned = 1,
    kNoAddress = 2,
    kRepeat = 4
};

/// One stretch of a long list, read on a thread of its own.
struct Stretch
{
    QByteArrayView text;
    std::vector<ReadRow> rows;
    std::vector<quint8> marks; ///< the RowMarks of each row
    /// The rows with an address, by the share of the hashes their address falls in: the thread
    /// of a share walks its own rows only.
    std::vector<std::vector<qint32>> byShare;
    std::vector<qint32> kept; ///< each row's place among the people the stretch adds, -1 when left out
    /// The groups the stretch's rows name, in the order the stretch first names them.
    struct Named
    {
        QString name;
        std::vector<qint32> rows;
        qint32 firstKept = -1;
        qsizetype index = -1; ///< in the list's groups
    };
    std::vector<Named> groups;
    QHash<QString, qsizetype> groupIndex; ///< name → index in groups
    qsizetype lines = 0;
    qsizetype lineBase = 0;   ///< the number of the stretch's first line
    qsizetype peopleBase = 0; ///< where its people begin in the list
    RowReader::Outcome outcome = RowReader::Outcome::Failed;
    bool endsRow = false;
    // Counted for the progress while the stretch is read.
    std::atomic<qsizetype> rowsRead{0};
    std::atomic<qint64> bytesRead{0};

    static size_t shareOf(const QString& key, size_t shares) { return qHash(key, 0) % shares; }

    void add(ReadRow&& read)
    {
        const auto row = qint32(rows.size());
        quint8 mark = read.cleaned ? kCleaned : 0;
        if (!read.address)
            mark |= kNoAddress;
        marks.push_back(mark);
        if (read.address)
            byShare[shareOf(read.key, byShare.size())].push_back(row);
        for (const QString& name : std::as_const(read.groups)) {
            auto it = groupIndex.constFind(name);
            if (it == groupIndex.cend()) {
                it = groupIndex.insert(name, qsizetype(groups.size()));
                groups.push_back({name, {}});
            }
            groups[size_t(*it)].rows.push_back(row);
        }
        rows.push_back(std::move(read));
    }
};

/// Finds the repeated addresses of the stretches, each thread the addresses of one share of the
/// hashes, so that no table is shared or merged; the first row of an address is the one before
/// all others in list order, as each share is walked in list order. alongside runs on a thread of
/// its own meanwhile.
void findRepeats(std::vector<std::unique_ptr<Stretch>>& stretches, const ListBuilder& builder, qsizetype rows,
                 const std::function<void()>& alongside)
{
    const size_t shares = stretches.size();
    onThreads(shares + 1, [&](size_t thread) {
        if (thread == 0) {
            alongside();
            return;
        }
        const size_t share = thread - 1;
        // Views of the rows' own keys: the rows outlive the table, and no key's count is touched.
        QHash<QStringView, qsizetype> seen;
        seen.reserve(rows / qsizetype(shares) + rows / qsizetype(shares * 8) + 16);
        for (auto it = builder.lines().cbegin(); it != builder.lines().cend(); ++it) {
            if (Stretch::shareOf(it.key(), shares) == share)
                seen.insert(it.key(), it.value());
        }
        for (const std::unique_ptr<Stretch>& stretch : stretches) {
            for (const qint32 i : stretch->byShare[share]) {
                ReadRow& read = stretch->rows[size_t(i)];
                // Lines begin at 1: a new entry's 0 says the address is new.
                qsizetype& first = seen[read.key];
                if (first == 0) {
                    first = read.line + stretch->lineBase;
                } else {
                    read.repeatOf = first;
                    stretch->marks[size_t(i)] |= kRepeat;
                }
            }
        }
    });
}

/// Reads the rest of a long list on several threads, each a stretch that begins after a line end,
/// and adds the rows in list order. A stretch that turns out to begin inside a quoted field would
/// read differently alone: then nothing is added and the caller reads on by itself (NotSplit), as
/// it does when libcsv fails or the text is too short to be worth splitting. progress is told the
/// rows and the bytes passed, on this thread, and may stop the reading. Only the problems and the
/// order of new groups are found on this thread alone; repeats, the people and the groups'
/// members are made on all of them.
ParallelOutcome readInParallel(QByteArrayView text, qsizetype firstLine, char separator, ListBuilder& builder,
                               qsizetype& rows, const std::function<bool(qsizetype, qint64)>& progress)
{
    const qsizetype threads = std::min<qsizetype>(
        {kMostThreads, qsizetype(std::thread::hardware_concurrency()), text.size() / (kParallelBytes / 2)});
    if (threads < 2)
        return ParallelOutcome::NotSplit;

    std::vector<std::unique_ptr<Stretch>> stretches;
    for (qsizetype begin = 0; begin < text.size();) {
        qsizetype end = text.size();
        if (qsizetype(stretches.size()) + 1 < threads) {
            const qsizetype target = std::max(begin + 1, text.size() * qsizetype(stretches.size() + 1) / threads);
            const qsizetype newline = target < text.size() ? text.sliced(target).indexOf('\n') : -1;
            end = newline < 0 ? text.size() : target + newline + 1;
        }
        auto stretch = std::make_unique<Stretch>();
        stretch->text = text.sliced(begin, end - begin);
        stretches.push_back(std::move(stretch));
        begin = end;
    }

    std::atomic<bool> stop{false};
    onThreads(stretches.size(), [&](size_t index) {
        Stretch& stretch = *stretches[index];
        const bool first = index == 0;
        const bool last = index + 1 == stretches.size();
        // A row a line, most often: the rows grow in place instead of being moved at each doubling.
        const auto lines = size_t(std::count(stretch.text.begin(), stretch.text.end(), '\n') + 1);
        stretch.rows.reserve(lines);
        stretch.marks.reserve(lines);
        stretch.byShare.resize(stretches.size());
        for (std::vector<qint32>& share : stretch.byShare)
            share.reserve(lines / stretches.size() + lines / (stretches.size() * 8) + 1);
        const ListBuilder::Context context = builder.context();
        qint64 sinceTold = 0;
        RowReader reader(separator, [&](QStringList&& row, qsizetype line) {
            if (!first && stop.load(std::memory_order_relaxed))
                return false;
            if (isEmptyRow(row))
                return true;
            stretch.add(builder.readRow(std::move(row), line, context));
            stretch.rowsRead.store(qsizetype(stretch.rows.size()), std::memory_order_relaxed);
            return true;
        });
        stretch.outcome = reader.read(
            stretch.text, 0,
            [&](qint64 done) {
                if (!first) {
                    stretch.bytesRead.store(done, std::memory_order_relaxed);
                    return !stop.load(std::memory_order_relaxed);
                }
                // The first stretch's thread tells the progress of all of them as it goes.
                if (done - sinceTold < kProgressBytes)
                    return true;
                sinceTold = done;
                qsizetype rowsNow = rows + qsizetype(stretch.rows.size());
                qint64 bytesNow = done;
                for (size_t i = 1; i < stretches.size(); ++i) {
                    rowsNow += stretches[i]->rowsRead.load(std::memory_order_relaxed);
                    bytesNow += stretches[i]->bytesRead.load(std::memory_order_relaxed);
                }
                if (!progress(rowsNow, bytesNow))
                    stop.store(true);
                return !stop.load();
            },
            {}, last);
        stretch.lines = reader.nextLine();
        stretch.endsRow = reader.betweenRows();
    });

    qsizetype read = 0;
    qsizetype lineBase = firstLine;
    for (size_t i = 0; i < stretches.size(); ++i) {
        Stretch& stretch = *stretches[i];
        if (stretch.outcome == RowReader::Outcome::Failed || (i + 1 < stretches.size() && !stretch.endsRow))
            return stop.load() ? ParallelOutcome::Stopped : ParallelOutcome::NotSplit;
        if (stretch.outcome != RowReader::Outcome::Finished)
            return ParallelOutcome::Stopped;
        stretch.lineBase = lineBase;
        lineBase += stretch.lines;
        read += qsizetype(stretch.rows.size());
    }
    rows += read;
    if (!progress(rows, text.size()))
        return ParallelOutcome::Stopped;

    // Making room for the people, which touches every page of it, runs beside the search for repeats:
    // a place for each row with an address, those of repeats given back below.
    qsizetype addressed = 0;
    for (const std::unique_ptr<Stretch>& stretch : stretches) {
        for (const std::vector<qint32>& share : stretch->byShare)
            addressed += qsizetype(share.size());
    }
    QList<Person>& people = builder.list().people;
    const qsizetype peopleBefore = people.size();
    findRepeats(stretches, builder, read, [&] { people.resize(peopleBefore + addressed); });

    // In list order: the problems, where each stretch's people go, and the list's new groups.
    qsizetype kept = 0;
    for (const std::unique_ptr<Stretch>& stretch : stretches) {
        stretch->peopleBase = peopleBefore + kept;
        stretch->kept.resize(stretch->rows.size());
        qint32 keptHere = 0;
        for (size_t i = 0; i < stretch->rows.size(); ++i) {
            const quint8 mark = stretch->marks[i];
            bool keep = mark == 0;
            if (!keep) {
                ReadRow& row = stretch->rows[i];
                row.line += stretch->lineBase;
                std::optional<qsizetype> repeatOf;
                if (mark & kRepeat)
                    repeatOf = row.repeatOf;
                keep = builder.tellProblems(row, repeatOf);
            }
            stretch->kept[i] = keep ? keptHere++ : -1;
        }
        kept += keptHere;
        // A group that only left-out rows name is no group; one is new where its first kept row names it.
        std::vector<size_t> order;
        for (size_t g = 0; g < stretch->groups.size(); ++g) {
            Stretch::Named& named = stretch->groups[g];
            const auto firstKept = std::find_if(named.rows.cbegin(), named.rows.cend(),
                                                [&](qint32 row) { return stretch->kept[size_t(row)] >= 0; });
            if (firstKept == named.rows.cend())
                continue;
            named.firstKept = *firstKept;
            order.push_back(g);
        }
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const Stretch::Named& one = stretch->groups[a];
            const Stretch::Named& other = stretch->groups[b];
            if (one.firstKept != other.firstKept)
                return one.firstKept < other.firstKept;
            const QStringList& named = stretch->rows[size_t(one.firstKept)].groups;
            return named.indexOf(one.name) < named.indexOf(other.name);
        });
        for (const size_t g : order)
            stretch->groups[g].index = builder.groupIndex(stretch->groups[g].name);
    }

    // The people are moved into their places on the threads that read them.
    people.resize(peopleBefore + kept);
    Person* const places = people.data();
    onThreads(stretches.size(), [&](size_t index) {
        Stretch& stretch = *stretches[index];
        for (size_t i = 0; i < stretch.rows.size(); ++i) {
            if (stretch.kept[i] >= 0)
                places[stretch.peopleBase + stretch.kept[i]] = std::move(stretch.rows[i].person);
        }
        stretch.rows = {};
        stretch.marks = {};
        stretch.byShare = {};
    });

    // Each group's members are copied on one thread, the groups shared out as the threads come free.
    QList<Group>& groups = builder.list().groups;
    std::vector<std::vector<std::pair<const Stretch*, const Stretch::Named*>>> parts(size_t(groups.size()));
    for (const std::unique_ptr<Stretch>& stretch : stretches) {
        for (const Stretch::Named& named : stretch->groups) {
            if (named.index >= 0)
                parts[size_t(named.index)].push_back({stretch.get(), &named});
        }
    }
    std::vector<size_t> filled;
    for (size_t g = 0; g < parts.size(); ++g) {
        if (!parts[g].empty())
            filled.push_back(g);
    }
    Group* const groupData = groups.data();
    std::atomic<size_t> next{0};
    onThreads(std::min(stretches.size(), filled.size()), [&](size_t) {
        for (size_t job = next++; job < filled.size(); job = next++) {
            Group& group = groupData[filled[job]];
            const auto& named = parts[filled[job]];
            qsizetype count = 0;
            for (const auto& [stretch, part] : named)
                count += qsizetype(part->rows.size());
            group.members.reserve(group.members.size() + count);
            for (const auto& [stretch, part] : named) {
                for (const qint32 row : part->rows) {
                    if (const qint32 place = stretch->kept[size_t(row)]; place >= 0)
                        group.members.append(places[stretch->peopleBase + place]);
                }
            }
        }
    });
    return ParallelOutcome::Done;
}

} // namespace

QString CsvListInfo::summary() const
{
    return QCoreApplication::translate("CsvList", "%1, %2, %Ln rows", nullptr, int(rows))
        .arg(separatorName(separator), encoding);
}

// Wraps fixed columns as a choice that ignores the headers. Capturing by reference holds because
// the choice is only needed until the call below returns.
CsvList readCsvList(QByteArrayView data, const QString& path, const std::optional<CsvColumns>& columns,
                    const CsvProgress& progress)
{
    return readCsvList(
        data, path, [&columns](const QStringList&) { return columns; }, progress);
}

CsvList readCsvList(QByteArrayView data, const QString& path, const CsvColumnChoice& choose,
                    const CsvProgress& progress)
{
    CsvList list;
    const Decoded decoded = decode(data);
    list.info.encoding = decoded.encoding;
    QByteArrayView text = decoded.utf8;

    qsizetype firstLine = 1;
    const qsizetype firstEnd = lineEnd(text, 0);
    const std::optional<char> named = excelSeparatorLine(text.first(firstEnd));
    if (named) {
        text = text.sliced(firstEnd);
        firstLine = 2;
    }
    const bool tabByName = path.endsWith(QStringLiteral(".tsv"), Qt::CaseInsensitive) ||
                           path.endsWith(QStringLiteral(".tab"), Qt::CaseInsensitive);
    list.info.separator = named.value_or(guessSeparator(text, tabByName));

    // The header and the first rows are held back until the columns are known, since without a
    // header naming the address the values tell which column holds it.
    std::optional<QStringList> headers;
    qsizetype headerLine = firstLine;
    QList<std::pair<QStringList, qsizetype>> held;
    std::optional<ListBuilder> builder;
    auto start = [&]() {
        if (!headers)
            return;
        // A first row that holds an address where a header should be is data: the list has no header.
        bool headerless = false;
        if (std::none_of(headers->begin(), headers->end(),
                         [](const QString& header) { return isAddressHeader(headerKey(header)); })) {
            headerless = std::any_of(headers->begin(), headers->end(),
                                     [](const QString& header) { return addressIn(header).has_value(); });
        }
        QStringList names = *headers;
        if (headerless) {
            held.prepend({*headers, headerLine});
            ++list.info.rows;
            for (int i = 0; i < names.size(); ++i)
                names[i] =
                    localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Column %1")).arg(QString::number(i + 1));
        }
        QList<QStringList> sample;
        for (const auto& [row, line] : std::as_const(held))
            sample.append(row);
        list.info.detected = detectColumns(names, sample);
        const std::optional<CsvColumns> chosen = choose ? choose(names) : std::nullopt;
        list.info.columns = checked(chosen.value_or(list.info.detected), names.size());
        builder.emplace(path, list);
        builder->setHeaders(names);
        for (auto& [row, line] : held)
            builder->addRow(std::move(row), line);
        held.clear();
    };

    RowReader reader(list.info.separator, [&](QStringList&& row, qsizetype line) {
        if (isEmptyRow(row))
            return true;
        if (!headers) {
            headers = std::move(row);
            headerLine = line;
            return true;
        }
        ++list.info.rows;
        if (builder)
            builder->addRow(std::move(row), line);
        else {
            held.append({std::move(row), line});
            if (held.size() >= kSampleRows)
                start();
        }
        return true;
    });
    const qint64 total = text.size();
    // The threads' reading runs ahead of the in-order step that follows it: what is told never goes back.
    qsizetype toldRows = 0;
    qint64 toldBytes = 0;
    auto passed = [&](qsizetype rows, qint64 done) {
        toldRows = std::max(toldRows, rows);
        toldBytes = std::max(toldBytes, std::min(done, total) * data.size() / std::max<qint64>(total, 1));
        return !progress || progress(toldRows, toldBytes);
    };
    RowReader::Outcome outcome = reader.read(
        text, firstLine, [&](qint64 done) { return passed(list.info.rows, done); },
        [&](qsizetype pos) { return builder && total - pos >= kParallelBytes; });
    if (outcome == RowReader::Outcome::HandedOff) {
        const qsizetype from = reader.position();
        const ParallelOutcome parallel =
            readInParallel(text.sliced(from), reader.nextLine(), list.info.separator, *builder, list.info.rows,
                           [&](qsizetype rows, qint64 done) { return passed(rows, from + done); });
        if (parallel == ParallelOutcome::Done)
            outcome = RowReader::Outcome::Finished;
        else if (parallel == ParallelOutcome::Stopped)
            outcome = RowReader::Outcome::Stopped;
        else
            outcome = reader.read(text.sliced(from), reader.nextLine(),
                                  [&](qint64 done) { return passed(list.info.rows, from + done); });
    }
    if (!builder && outcome == RowReader::Outcome::Finished)
        start();
    if (reader.failed())
        list.problems.append(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Could not read all of the list %1"))
                                 .arg(QDir::toNativeSeparators(path)));
    if (builder)
        builder->finish();
    else
        list.groups.append(Group{QFileInfo(path).completeBaseName(), {}});
    if (headers && list.info.columns.address < 0)
        list.problems.prepend(
            localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "No column of %1 holds e-mail addresses"))
                .arg(QDir::toNativeSeparators(path)));
    return list;
}

// Finds the saved columns by their header text, so they still fit when the list's columns have
// changed places. If a saved header is gone, the whole choice is dropped rather than used in part.
std::optional<CsvColumns> savedCsvColumns(const QString& path, const QStringList& headers)
{
    QSettings settings(QStringLiteral("Corvane Software"), QStringLiteral("Vemko"));
    settings.beginGroup(settingsGroup(path));
    if (!settings.contains(QStringLiteral("address")))
        return std::nullopt;
    auto column = [&](const char* key) -> std::optional<int> {
        const QString header = settings.value(QLatin1String(key)).toString();
        // An empty text was saved for a column not in use, which differs from a header that can no
        // longer be found.
        if (header.isEmpty())
            return -1;
        const qsizetype index = headers.indexOf(header);
        if (index < 0)
            return std::nullopt;
        return int(index);
    };
    const std::optional<int> address = column("address");
    const std::optional<int> name = column("name");
    const std::optional<int> lastName = column("lastName");
    if (!address || !name || !lastName)
        return std::nullopt;
    return CsvColumns{*address, *name, *lastName};
}

QString listFilesFolder(const QString& path)
{
    QSettings settings(QStringLiteral("Corvane Software"), QStringLiteral("Vemko"));
    settings.beginGroup(settingsGroup(path));
    const QString chosen = settings.value(QStringLiteral("filesFolder")).toString();
    return chosen.isEmpty() ? QFileInfo(path).absolutePath() : QDir(chosen).absolutePath();
}

void setListFilesFolder(const QString& path, const QString& folder)
{
    QSettings settings(QStringLiteral("Corvane Software"), QStringLiteral("Vemko"));
    settings.beginGroup(settingsGroup(path));
    if (folder.isEmpty())
        settings.remove(QStringLiteral("filesFolder"));
    else
        settings.setValue(QStringLiteral("filesFolder"), QDir(folder).absolutePath());
}

void saveCsvColumns(const QString& path, const QStringList& headers, const CsvColumns& columns)
{
    QSettings settings(QStringLiteral("Corvane Software"), QStringLiteral("Vemko"));
    settings.beginGroup(settingsGroup(path));
    // A column of -1 is saved as empty text. The address key is thus written in every case, and
    // savedCsvColumns can take its presence as the sign that a choice was saved.
    settings.setValue(QStringLiteral("address"), headers.value(columns.address));
    settings.setValue(QStringLiteral("name"), headers.value(columns.name));
    settings.setValue(QStringLiteral("lastName"), headers.value(columns.lastName));
}

CopyFields copyFieldsOf(const Person& person)
{
    CopyFields copies;
    for (const auto& [header, value] : person.fields) {
        const QString key = headerKey(header);
        QString* field = isCcHeader(key)        ? &copies.cc
                         : isBccHeader(key)     ? &copies.bcc
                         : isReplyToHeader(key) ? &copies.replyTo
                                                : nullptr;
        if (field && field->isEmpty())
            *field = value.trimmed();
    }
    return copies;
}
