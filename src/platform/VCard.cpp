#include "VCard.h"

#include "SingleLine.h"

#include <QStringDecoder>
#include <algorithm>

namespace {

// An unfolded line longer than this is dropped: no property we read comes near it, and it keeps
// one broken or hostile line from holding a second copy of a large file.
constexpr qsizetype kMaxLineBytes = 1 << 20;
// More lines than this in one card means the END went missing in a large file, or a broken writer.
constexpr qsizetype kMaxPropertiesPerCard = 5000;
constexpr qsizetype kMaxParameters = 64;

bool startsWithNoCase(QByteArrayView text, QByteArrayView prefix)
{
    return text.size() >= prefix.size() && qstrnicmp(text.data(), prefix.size(), prefix.data(), prefix.size()) == 0;
}

bool containsNoCase(QByteArrayView text, QByteArrayView word)
{
    for (qsizetype i = 0; i + word.size() <= text.size(); ++i) {
        if (qstrnicmp(text.data() + i, word.size(), word.data(), word.size()) == 0)
            return true;
    }
    return false;
}

bool isBlank(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

/// The physical lines of a text, ended by CRLF, LF or a lone CR.
class LineCursor
{
public:
    explicit LineCursor(QByteArrayView data)
        : m_data(data)
    {
    }

    bool atEnd() const { return m_pos >= m_data.size(); }

    /// The next line without its terminator; it is not consumed.
    QByteArrayView peek()
    {
        if (m_peekedAt != m_pos) {
            qsizetype end = m_pos;
            while (end < m_data.size() && m_data[end] != '\n' && m_data[end] != '\r')
                ++end;
            m_peekedEnd = end;
            m_peekedNext = end;
            if (end < m_data.size())
                m_peekedNext =
                    (m_data[end] == '\r' && end + 1 < m_data.size() && m_data[end + 1] == '\n') ? end + 2 : end + 1;
            m_peekedAt = m_pos;
        }
        return m_data.sliced(m_pos, m_peekedEnd - m_pos);
    }

    QByteArrayView take()
    {
        const QByteArrayView line = peek();
        m_pos = m_peekedNext;
        ++m_line;
        return line;
    }

    /// The 1-based number of the line the next take() gives.
    qsizetype lineNumber() const { return m_line; }

private:
    QByteArrayView m_data;
    qsizetype m_pos = 0;
    qsizetype m_peekedAt = -1;
    qsizetype m_peekedEnd = 0;
    qsizetype m_peekedNext = 0;
    qsizetype m_line = 1;
};

bool isCardBoundary(QByteArrayView line)
{
    return startsWithNoCase(line, "END:VCARD") || startsWithNoCase(line, "BEGIN:VCARD");
}

/// One logical line, unfolded. It views the input when the line was not folded.
struct LogicalLine
{
    QByteArrayView text;
    QByteArray joined;
    qsizetype number = 0;
    bool overlong = false;
    bool binary = false; ///< a PHOTO, LOGO or SOUND line, passed over unread
};

/// Whether the head (the text before the value's colon) names a property whose value is media.
bool isMediaHead(QByteArrayView head)
{
    qsizetype end = 0;
    while (end < head.size() && head[end] != ';')
        ++end;
    QByteArrayView name = head.first(end).trimmed();
    if (const qsizetype dot = name.lastIndexOf('.'); dot >= 0)
        name = name.sliced(dot + 1);
    for (const char* media : {"PHOTO", "LOGO", "SOUND"}) {
        if (name.compare(media, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

/// Joins the continuation lines of the line that starts at the cursor: a line that begins with a
/// blank or tab continues the previous one (the blank is dropped), and a quoted-printable value that
/// ends in "=" continues on the next line whatever it begins with. Linear in the line's length.
void readLogicalLine(LineCursor& cursor, LogicalLine& line)
{
    line.joined.clear();
    line.overlong = false;
    line.binary = false;
    line.number = cursor.lineNumber();
    const QByteArrayView first = cursor.take();
    line.text = first;

    bool headKnown = false;
    bool quotedPrintable = false;
    auto learnHead = [&](QByteArrayView whole, QByteArrayView piece) {
        if (headKnown || !piece.contains(':'))
            return;
        headKnown = true;
        const QByteArrayView head = whole.first(whole.indexOf(':'));
        quotedPrintable = containsNoCase(head, "QUOTED-PRINTABLE");
        line.binary = isMediaHead(head);
    };
    learnHead(first, first);

    QByteArrayView last = first;
    bool usingJoined = false;
    while (!cursor.atEnd()) {
        const QByteArrayView next = cursor.peek();
        const bool softBreak = quotedPrintable && last.endsWith('=') && !isCardBoundary(next);
        const bool folded = !softBreak && !next.isEmpty() && (next[0] == ' ' || next[0] == '\t');
        if (!softBreak && !folded)
            break;
        cursor.take();
        const QByteArrayView piece = softBreak ? next : next.sliced(1);
        last = next;
        if (line.overlong || line.binary)
            continue;
        if (!usingJoined) {
            line.joined = first.toByteArray();
            usingJoined = true;
        }
        if (softBreak)
            line.joined.chop(1);
        if (line.joined.size() + piece.size() > kMaxLineBytes) {
            line.overlong = true;
            line.joined = QByteArray();
            headKnown = true;
            continue;
        }
        line.joined.append(piece);
        learnHead(line.joined, piece);
    }
    if (usingJoined)
        line.text = line.joined;
}

/// The position of the colon that ends the name and parameters: the first one outside double
/// quotes, else the first one at all (an unbalanced quote in a parameter), else -1.
qsizetype findValueColon(QByteArrayView line)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return i;
    }
    return line.indexOf(':');
}

/// Splits at the separator where it stands outside double quotes.
QList<QByteArrayView> splitOutsideQuotes(QByteArrayView text, char separator)
{
    QList<QByteArrayView> parts;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == separator && !quoted) {
            parts.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    parts.append(text.sliced(start));
    return parts;
}

QByteArrayView unquoted(QByteArrayView text)
{
    text = text.trimmed();
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.sliced(1, text.size() - 2);
    return text;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QByteArray decodeQuotedPrintable(QByteArrayView in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '=' && i + 2 < in.size() && hexDigit(in[i + 1]) >= 0 && hexDigit(in[i + 2]) >= 0) {
            out.append(char(hexDigit(in[i + 1]) * 16 + hexDigit(in[i + 2])));
            i += 2;
        } else if (c == '=' && i + 1 == in.size()) {
            // a soft break left at the very end of the value
        } else {
            out.append(c);
        }
    }
    return out;
}

QString decodeWindows1252(QByteArrayView bytes)
{
    QStringDecoder decoder("windows-1252", QStringConverter::Flag::Stateless);
    if (decoder.isValid())
        return decoder.decode(bytes);
    return QString::fromLatin1(bytes);
}

/// Text in the named character set. Without one, or with one we do not know, UTF-8 is taken, and
/// bytes that are not UTF-8 are read as Windows-1252, which is what writers of 2.1 cards without a
/// CHARSET usually meant.
QString decodeText(QByteArrayView bytes, const QString& charset)
{
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    if (!charset.isEmpty() && charset.compare(u"UTF-8", Qt::CaseInsensitive) != 0 &&
        charset.compare(u"UTF8", Qt::CaseInsensitive) != 0) {
        const QByteArray name = charset.toLatin1();
        QStringDecoder decoder(name.constData(), QStringConverter::Flag::Stateless);
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return decodeWindows1252(bytes);
}

bool isBareEncoding(QByteArrayView token)
{
    for (const char* encoding : {"QUOTED-PRINTABLE", "BASE64", "B", "8BIT", "7BIT"}) {
        if (token.compare(encoding, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString upperLatin1(QByteArrayView text)
{
    return QString::fromLatin1(text.trimmed()).toUpper();
}

void appendParameters(QByteArrayView token, QList<VCardParameter>& parameters)
{
    token = token.trimmed();
    if (token.isEmpty())
        return;
    const qsizetype equals = token.indexOf('=');
    if (equals < 0) {
        parameters.append({QString::fromLatin1(isBareEncoding(token) ? "ENCODING" : "TYPE"), upperLatin1(token)});
        return;
    }
    const QString name = upperLatin1(token.first(equals));
    for (const QByteArrayView element : splitOutsideQuotes(token.sliced(equals + 1), ',')) {
        if (parameters.size() >= kMaxParameters)
            return;
        const QByteArrayView value = unquoted(element);
        // A quoted TYPE list ("home,pref") names several types, as in RFC 6350's own examples.
        const QList<QByteArrayView> parts = name == u"TYPE" ? splitOutsideQuotes(value, ',') : QList{value};
        for (const QByteArrayView part : parts) {
            if (!part.trimmed().isEmpty() && parameters.size() < kMaxParameters)
                parameters.append({name, QString::fromUtf8(part.trimmed())});
        }
    }
}

enum class LineKind
{
    Blank,
    NoColon,
    NoName,
    Property
};

LineKind parseProperty(QByteArrayView line, VCardProperty& property)
{
    if (isBlank(line))
        return LineKind::Blank;
    const qsizetype colon = findValueColon(line);
    if (colon < 0)
        return LineKind::NoColon;
    const QList<QByteArrayView> head = splitOutsideQuotes(line.first(colon), ';');
    const QByteArrayView groupAndName = head.front().trimmed();
    const qsizetype dot = groupAndName.lastIndexOf('.');
    property.group = QString::fromLatin1(dot < 0 ? QByteArrayView() : groupAndName.first(dot));
    property.name = upperLatin1(groupAndName.sliced(dot + 1));
    // Names are letters, digits and dashes; anything else ("# note: …") is no property line.
    if (property.name.isEmpty() || !std::all_of(property.name.cbegin(), property.name.cend(), [](QChar c) {
            return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
        }))
        return LineKind::NoName;
    property.parameters.clear();
    for (qsizetype i = 1; i < head.size() && property.parameters.size() < kMaxParameters; ++i)
        appendParameters(head[i], property.parameters);

    const QByteArrayView raw = line.sliced(colon + 1);
    const QStringList encodings = property.parameterValues(u"ENCODING");
    const QStringList charsets = property.parameterValues(u"CHARSET");
    const QString charset = charsets.isEmpty() ? QString() : charsets.front();
    const QString encoding = encodings.isEmpty() ? QString() : encodings.front();
    if (encoding.compare(u"QUOTED-PRINTABLE", Qt::CaseInsensitive) == 0)
        property.value = decodeText(decodeQuotedPrintable(raw), charset);
    else if (encoding.compare(u"BASE64", Qt::CaseInsensitive) == 0 || encoding.compare(u"B", Qt::CaseInsensitive) == 0)
        property.value = QString::fromLatin1(raw);
    else
        property.value = decodeText(raw, charset);
    return LineKind::Property;
}

bool isBase64Line(QByteArrayView line)
{
    return std::all_of(line.begin(), line.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
               c == '=' || c == ' ' || c == '\t';
    });
}

bool isEncodedBinary(const VCardProperty& property)
{
    const QStringList encodings = property.parameterValues(u"ENCODING");
    return !encodings.isEmpty() && (encodings.front().compare(u"BASE64", Qt::CaseInsensitive) == 0 ||
                                    encodings.front().compare(u"B", Qt::CaseInsensitive) == 0);
}

bool isMarker(const VCardProperty& property, QStringView marker)
{
    return property.group.isEmpty() && property.name == marker &&
           QStringView(property.value).trimmed().compare(u"VCARD", Qt::CaseInsensitive) == 0;
}

QString unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\' || i + 1 == text.size()) {
            out.append(c);
            continue;
        }
        const QChar next = text[++i];
        if (next == u'n' || next == u'N')
            out.append(u'\n');
        else if (next == u',' || next == u';' || next == u'\\' || next == u':')
            out.append(next);
        else
            out.append(c).append(next);
    }
    return out;
}

QList<QStringView> splitUnescaped(QStringView text, QChar separator)
{
    QList<QStringView> parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\')
            ++i;
        else if (text[i] == separator) {
            parts.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    parts.append(text.sliced(start));
    return parts;
}

} // namespace

QStringList VCardProperty::parameterValues(QStringView parameterName) const
{
    QStringList values;
    for (const VCardParameter& parameter : parameters) {
        if (parameter.name.compare(parameterName, Qt::CaseInsensitive) == 0)
            values.append(parameter.value);
    }
    return values;
}

bool VCardProperty::hasType(QStringView type) const
{
    return std::any_of(parameters.begin(), parameters.end(), [type](const VCardParameter& parameter) {
        return parameter.name == u"TYPE" && parameter.value.compare(type, Qt::CaseInsensitive) == 0;
    });
}

std::optional<int> VCardProperty::preference() const
{
    std::optional<int> rank;
    if (hasType(u"pref"))
        rank = 1;
    for (const QString& written : parameterValues(u"PREF")) {
        bool ok = false;
        const int number = written.toInt(&ok);
        if (ok)
            rank = std::min(rank.value_or(100), std::clamp(number, 1, 100));
    }
    return rank;
}

QString VCardProperty::text() const
{
    return unescape(value);
}

QStringList VCardProperty::components() const
{
    QStringList parts;
    for (const QStringView part : splitUnescaped(value, u';'))
        parts.append(unescape(part));
    return parts;
}

QStringList VCardProperty::listValues() const
{
    QStringList elements;
    for (const QStringView element : splitUnescaped(value, u',')) {
        QString text = unescape(element).trimmed();
        if (!text.isEmpty())
            elements.append(std::move(text));
    }
    return elements;
}

const VCardProperty* VCard::property(QStringView name) const
{
    for (const VCardProperty& candidate : properties) {
        if (candidate.name.compare(name, Qt::CaseInsensitive) == 0)
            return &candidate;
    }
    return nullptr;
}

QString VCard::text(QStringView name) const
{
    const VCardProperty* found = property(name);
    return found ? found->text().trimmed() : QString();
}

namespace {

/// The text as UTF-8 bytes: a byte order mark dropped, UTF-16 (which some Windows tools write)
/// converted into `converted`.
QByteArrayView utf8Text(QByteArrayView data, QByteArray& converted)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        return data.sliced(3);
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(data.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        converted = QString(decoder.decode(data.sliced(2))).toUtf8();
        return converted;
    }
    return data;
}

/// Follows the logical lines of a text through its cards: the card open, how deep inside cards
/// nested in an AGENT, and what is wrong with it, until its END hands it to the receiver or a
/// missing END leaves it out.
class CardReader
{
public:
    explicit CardReader(const std::function<bool(VCard&&)>& receiver)
        : m_receiver(receiver)
    {
    }

    bool stopped() const { return m_result.stopped; }

    void read(const LogicalLine& line)
    {
        if (line.overlong)
            return;
        if (line.binary) {
            m_inBinary = true; // 2.1 base64 data may go on over lines that are not indented
            return;
        }
        const LineKind kind = parseProperty(line.text, m_property);
        const bool begins = kind == LineKind::Property && isMarker(m_property, u"BEGIN");
        const bool ends = kind == LineKind::Property && isMarker(m_property, u"END");
        if (m_depth == 0) {
            if (begins)
                beginCard(line.number);
        } else if (begins) {
            beginInsideCard(line.number);
        } else if (ends) {
            if (m_depth > 1)
                --m_depth;
            else
                finishCard(true);
            m_agentPending = false;
        } else {
            addToCard(line, kind);
        }
    }

    /// The counts and issues of the whole text, once its last line was read.
    VCardReadResult finish()
    {
        if (m_depth > 0 && !m_result.stopped)
            finishCard(false);
        return std::move(m_result);
    }

private:
    void beginCard(qsizetype at)
    {
        m_depth = 1;
        m_card = VCard();
        m_cardLine = at;
        m_tooLong = false;
        m_agentPending = false;
        m_inBinary = false;
        m_badLines.clear();
        m_badLineCount = 0;
        m_controlLines.clear();
        m_controlLineCount = 0;
    }

    void beginInsideCard(qsizetype at)
    {
        // A 2.1 AGENT may hold a whole card; any other BEGIN means this card's END is missing.
        if (m_agentPending || m_depth > 1) {
            ++m_depth;
            m_agentPending = false;
            return;
        }
        finishCard(false);
        if (!m_result.stopped)
            beginCard(at);
    }

    void addToCard(const LogicalLine& line, LineKind kind)
    {
        if (m_depth > 1 || kind == LineKind::Blank)
            return;
        if (kind == LineKind::NoColon && m_inBinary && isBase64Line(line.text))
            return;
        m_inBinary = false;
        if (kind != LineKind::Property) {
            // A bare name, a comment, a value continued with a backslash: only the line is lost.
            if (++m_badLineCount <= VCardReadResult::kMaxIssues)
                m_badLines.append(line.number);
            return;
        }
        if (m_card.properties.size() >= kMaxPropertiesPerCard) {
            m_tooLong = true;
            return;
        }
        if (removeControlCharacters(m_property.value) && ++m_controlLineCount <= VCardReadResult::kMaxIssues)
            m_controlLines.append(line.number);
        m_agentPending = m_property.name == u"AGENT" && m_property.value.trimmed().isEmpty();
        m_inBinary = isEncodedBinary(m_property);
        m_card.properties.append(std::move(m_property));
        m_property = VCardProperty();
    }

    /// Ends the open card: handed on when its END was read, else left out as possibly cut off.
    void finishCard(bool terminated)
    {
        m_depth = 0;
        const QString name = cardName();
        if (!terminated || m_tooLong) {
            ++m_result.malformed;
            issue(m_tooLong ? VCardIssue::Kind::TooLong : VCardIssue::Kind::Unterminated, m_cardLine, name);
        } else {
            for (const qsizetype bad : std::as_const(m_badLines))
                issue(VCardIssue::Kind::BadLine, bad, name);
            for (const qsizetype cleaned : std::as_const(m_controlLines))
                issue(VCardIssue::Kind::ControlCharacters, cleaned, name);
            m_result.badLines += m_badLineCount;
            ++m_result.cards;
            if (!m_receiver(std::move(m_card)))
                m_result.stopped = true;
        }
        m_card = VCard();
        m_badLines.clear();
        m_badLineCount = 0;
        m_controlLines.clear();
        m_controlLineCount = 0;
    }

    QString cardName() const
    {
        QString name = m_card.text(u"FN");
        if (name.isEmpty()) {
            if (const VCardProperty* email = m_card.property(u"EMAIL"))
                name = email->text().trimmed();
        }
        return name;
    }

    void issue(VCardIssue::Kind kind, qsizetype at, const QString& name)
    {
        if (m_result.issues.size() < VCardReadResult::kMaxIssues)
            m_result.issues.append({kind, at, name});
    }

    const std::function<bool(VCard&&)>& m_receiver;
    VCardReadResult m_result;
    VCardProperty m_property; ///< the line being read, until it joins the card
    VCard m_card;
    int m_depth = 0; ///< 0 outside a card, 1 in one, more inside a card nested in an AGENT
    qsizetype m_cardLine = 0;
    bool m_tooLong = false;
    bool m_agentPending = false;
    bool m_inBinary = false;
    QList<qsizetype> m_badLines; ///< reported once the card's name is known
    qsizetype m_badLineCount = 0;
    QList<qsizetype> m_controlLines; ///< lines whose value lost control characters, reported likewise
    qsizetype m_controlLineCount = 0;
};

} // namespace

VCardReadResult readVCards(QByteArrayView data, const std::function<bool(VCard&&)>& receiver)
{
    QByteArray converted;
    LineCursor cursor(utf8Text(data, converted));
    CardReader reader(receiver);
    LogicalLine line;
    while (!cursor.atEnd() && !reader.stopped()) {
        readLogicalLine(cursor, line);
        reader.read(line);
    }
    return reader.finish();
}

QList<VCard> parseVCards(QByteArrayView data, qsizetype* malformed)
{
    QList<VCard> cards;
    const VCardReadResult result = readVCards(data, [&cards](VCard&& card) {
        cards.append(std::move(card));
        return true;
    });
    if (malformed)
        *malformed = result.malformed;
    return cards;
}
