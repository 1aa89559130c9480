// GMime declares members named "signals": it comes before any Qt header.
#include "GMimeObjects.h"

#include "EmailAddress.h"

#include "MailtoUrl.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QStringView>
#include <algorithm>
#include <arpa/inet.h>
#include <idn2.h>
#include <memory>
#include <mutex>

namespace {

// RFC 5321, 4.5.3.1: a local part of 64 octets, a domain of 255, and a path of 256 with its angle brackets.
constexpr qsizetype kMostLocalPartOctets = 64;
constexpr qsizetype kMostDomainOctets = 255;
constexpr qsizetype kMostLabelOctets = 63;
constexpr qsizetype kMostAddressOctets = 254;

bool isAsciiLetterOrDigit(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

/// A character that never belongs in an address, not even quoted: controls (C0, DEL, C1), any kind of
/// white space or line separator, and what is not a character at all.
bool isForbidden(char32_t c)
{
    if (c < 0x21 || c == 0x7f || (c >= 0x80 && c < 0xa0))
        return true;
    if (c < 0x80)
        return false;
    const QChar::Category category = QChar::category(c);
    return QChar::isSpace(c) || category == QChar::Separator_Line || category == QChar::Separator_Paragraph ||
           category == QChar::Other_NotAssigned || category == QChar::Other_Surrogate || c == 0xfeff;
}

/// atext of RFC 5322, widened by RFC 6531 to every non-ASCII character.
bool isAtext(char32_t c)
{
    static constexpr QStringView kSpecials = u"!#$%&'*+-/=?^_`{|}~";
    return c >= 0x80 || isAsciiLetterOrDigit(c) || kSpecials.contains(QChar(c));
}

bool isDotAtom(const QList<uint>& text)
{
    if (text.isEmpty() || text.front() == '.' || text.back() == '.')
        return false;
    char32_t previous = 0;
    for (const uint c : text) {
        if (c == '.' ? previous == '.' : !isAtext(c))
            return false;
        previous = c;
    }
    return true;
}

/// Quoted-string of RFC 5321 (qtextSMTP and quoted-pairSMTP, non-ASCII per RFC 6531), with white space
/// excluded: no mail system needs a blank inside an address, and a blank in a path confuses many servers.
bool isQuotedString(const QList<uint>& text)
{
    if (text.size() < 3 || text.front() != '"' || text.back() != '"')
        return false;
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        const char32_t c = text.at(i);
        if (c == '\\') {
            ++i;
            if (i + 1 >= text.size() || text.at(i) < 0x21 || text.at(i) > 0x7e)
                return false;
        } else if (c == '"') {
            return false;
        }
    }
    return true;
}

bool isLocalPart(const QString& local)
{
    const QList<uint> text = local.toUcs4();
    return local.toUtf8().size() <= kMostLocalPartOctets && (isDotAtom(text) || isQuotedString(text));
}

bool isAsciiHostName(const QByteArray& name)
{
    if (name.isEmpty() || name.size() > kMostDomainOctets)
        return false;
    const QList<QByteArray> labels = name.split('.');
    for (const QByteArray& label : labels) {
        if (label.isEmpty() || label.size() > kMostLabelOctets || label.front() == '-' || label.back() == '-')
            return false;
        for (const char c : label) {
            if (!isAsciiLetterOrDigit(static_cast<unsigned char>(c)) && c != '-')
                return false;
        }
    }
    // RFC 3696, 2: a top-level domain is never all digits, so "1.2.3.4" is not a host name.
    const QByteArray& top = labels.back();
    return !std::all_of(top.begin(), top.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/// "[192.0.2.1]" or "[IPv6:2001:db8::1]" (RFC 5321, 4.1.3), returned as written. General address literals
/// have no registered tag and are refused.
bool isAddressLiteral(const QString& domain)
{
    if (domain.size() < 3 || !domain.startsWith(QLatin1Char('[')) || !domain.endsWith(QLatin1Char(']')))
        return false;
    const QString inner = domain.mid(1, domain.size() - 2);
    unsigned char bytes[16];
    if (inner.startsWith(QLatin1String("IPv6:"), Qt::CaseInsensitive))
        return inet_pton(AF_INET6, inner.mid(5).toLatin1().constData(), bytes) == 1;
    return inet_pton(AF_INET, inner.toLatin1().constData(), bytes) == 1;
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

/// The domain as the envelope carries it: an address literal or an ASCII name as written, a name with
/// non-ASCII labels (or with A-labels, which must decode) converted by libidn2.
std::optional<QString> envelopeDomain(const QString& domain)
{
    if (domain.startsWith(QLatin1Char('[')))
        return isAddressLiteral(domain) ? std::optional<QString>(domain) : std::nullopt;
    return asciiHostName(domain);
}

/// The index of the '@' between local part and domain: the last one, as a quoted local part may hold '@'.
qsizetype atSign(const QString& address)
{
    return address.lastIndexOf(QLatin1Char('@'));
}

/// The bare address of a mailbox as it was written: inside the angle brackets when there are any (outside
/// quotes and comments), else the whole text.
QString writtenAddress(const QString& text)
{
    bool quoted = false;
    int commentDepth = 0;
    qsizetype open = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\')) {
            ++i;
        } else if (quoted) {
            quoted = c != QLatin1Char('"');
        } else if (c == QLatin1Char('"') && commentDepth == 0) {
            quoted = true;
        } else if (c == QLatin1Char('(')) {
            ++commentDepth;
        } else if (c == QLatin1Char(')') && commentDepth > 0) {
            --commentDepth;
        } else if (commentDepth == 0 && open < 0 && c == QLatin1Char('<')) {
            open = i;
        } else if (commentDepth == 0 && open >= 0 && c == QLatin1Char('>')) {
            return text.mid(open + 1, i - open - 1).trimmed();
        }
    }
    return open >= 0 ? text.mid(open + 1).trimmed() : text;
}

} // namespace

std::optional<Mailbox> parseMailbox(const QString& text)
{
    QString input = text.trimmed();
    if (const std::optional<MailtoUrl> mailto = parseMailtoUrl(input)) {
        if (mailto->to.size() != 1)
            return std::nullopt;
        input = mailto->to.front();
    }
    if (input.isEmpty())
        return std::nullopt;

    initGMime();
    const QByteArray utf8 = input.toUtf8();
    GObjectPtr<InternetAddressList> list(internet_address_list_parse(nullptr, utf8.constData()));
    if (!list || internet_address_list_length(list.get()) != 1)
        return std::nullopt;
    InternetAddress* parsed = internet_address_list_get_address(list.get(), 0);
    if (!INTERNET_ADDRESS_IS_MAILBOX(parsed))
        return std::nullopt;
    // GMime's own copy of the address is cleaned up (A-labels decoded, stray text dropped), so the
    // address comes from the text itself and the caller's validation sees what was written.
    const QString address = writtenAddress(input);
    if (address.isEmpty() || atSign(address) < 0)
        return std::nullopt;
    return Mailbox{QString::fromUtf8(internet_address_get_name(parsed)), address};
}

MailboxList parseMailboxList(const QString& text)
{
    MailboxList list;
    static const QRegularExpression entry(QStringLiteral(R"((?:"[^"]*"|[^,;"])+)"));
    for (auto it = entry.globalMatch(text); it.hasNext();) {
        const QString written = it.next().captured().trimmed();
        if (written.isEmpty())
            continue;
        const std::optional<Mailbox> mailbox = parseMailbox(written);
        if (mailbox && isValidAddress(mailbox->address))
            list.mailboxes.append(*mailbox);
        else
            list.invalid.append(written);
    }
    return list;
}

std::optional<QString> asciiHostName(const QString& name)
{
    if (!QStringView(name).isValidUtf16())
        return std::nullopt;
    QByteArray ascii = name.toUtf8();
    if (!isAscii(name) || ascii.toLower().startsWith("xn--") || ascii.toLower().contains(".xn--")) {
        const QList<uint> characters = name.toUcs4();
        if (std::any_of(characters.begin(), characters.end(), [](uint c) { return isForbidden(c); }))
            return std::nullopt;
        char* converted = nullptr;
        if (idn2_to_ascii_8z(ascii.constData(), &converted, IDN2_NONTRANSITIONAL) != IDN2_OK)
            return std::nullopt;
        const QByteArray result(converted);
        idn2_free(converted);
        // A name that was ASCII already keeps its spelling; the conversion only proved its A-labels.
        if (!isAscii(name))
            ascii = result;
    }
    if (!isAsciiHostName(ascii))
        return std::nullopt;
    return QString::fromLatin1(ascii);
}

std::optional<QString> asciiDomainForm(const QString& address)
{
    if (!QStringView(address).isValidUtf16())
        return std::nullopt;
    const QList<uint> characters = address.toUcs4();
    // Quoted strings may hold other specials, but never these.
    if (std::any_of(characters.begin(), characters.end(), [](uint c) { return isForbidden(c); }))
        return std::nullopt;
    const qsizetype at = atSign(address);
    if (at < 0)
        return std::nullopt;
    const QString local = address.left(at);
    if (!isLocalPart(local))
        return std::nullopt;
    const std::optional<QString> domain = envelopeDomain(address.mid(at + 1));
    if (!domain)
        return std::nullopt;
    const QString result = local + QLatin1Char('@') + *domain;
    if (result.toUtf8().size() > kMostAddressOctets)
        return std::nullopt;
    return result;
}

namespace {

/// For an address of ASCII letters, digits and ". - _ +" around one '@', the answer of the general
/// check without its conversions (a list of 100,000 people checks 100,000 of these); none for any
/// other text, and for A-labels, which only libidn2 can judge.
std::optional<bool> plainAddressValidity(QStringView address)
{
    if (address.size() > kMostAddressOctets)
        return std::nullopt;
    qsizetype at = -1;
    for (qsizetype i = 0; i < address.size(); ++i) {
        const char16_t c = address[i].unicode();
        if (c == u'@') {
            if (at >= 0)
                return std::nullopt;
            at = i;
        } else if (!isAsciiLetterOrDigit(c) && c != u'.' && c != u'-' && c != u'_' && c != u'+') {
            return std::nullopt;
        }
    }
    if (at < 0)
        return std::nullopt;
    const QStringView local = address.first(at);
    const QStringView domain = address.sliced(at + 1);
    if (domain.startsWith(u"xn--", Qt::CaseInsensitive) || domain.contains(u".xn--", Qt::CaseInsensitive))
        return std::nullopt;
    if (local.isEmpty() || local.size() > kMostLocalPartOctets || local.front() == u'.' || local.back() == u'.' ||
        local.contains(u".."))
        return false;
    if (domain.isEmpty() || domain.size() > kMostDomainOctets)
        return false;
    qsizetype labelStart = 0;
    bool topAllDigits = true;
    for (qsizetype i = 0; i <= domain.size(); ++i) {
        if (i < domain.size() && domain[i] != u'.') {
            const char16_t c = domain[i].unicode();
            if (c == u'_' || c == u'+')
                return false;
            topAllDigits = topAllDigits && c >= u'0' && c <= u'9';
            continue;
        }
        const QStringView label = domain.sliced(labelStart, i - labelStart);
        if (label.isEmpty() || label.size() > kMostLabelOctets || label.front() == u'-' || label.back() == u'-')
            return false;
        if (i < domain.size())
            topAllDigits = true;
        labelStart = i + 1;
    }
    return !topAllDigits;
}

} // namespace

bool isValidAddress(const QString& address)
{
    if (const std::optional<bool> plain = plainAddressValidity(address))
        return *plain;
    return asciiDomainForm(address).has_value();
}

QString comparableAddress(const QString& address)
{
    // An ASCII address is its own A-label form: folding it whole is the same rule, without the
    // parse (the journals compare every address of a large run at each start).
    if (std::all_of(address.cbegin(), address.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return address.toLower();
    const std::optional<QString> ascii = asciiDomainForm(address);
    if (!ascii)
        return address.toCaseFolded();
    const qsizetype at = ascii->lastIndexOf(QLatin1Char('@'));
    return ascii->left(at).toCaseFolded() + QLatin1Char('@') + ascii->mid(at + 1).toLower();
}

bool needsSmtpUtf8(const QString& address)
{
    const qsizetype at = atSign(address);
    return !isAscii(QStringView(address).left(at < 0 ? address.size() : at));
}

bool isThisMachine(const QString& host)
{
    QString name = host.trimmed();
    if (name.startsWith(u'[') && name.endsWith(u']'))
        name = name.sliced(1, name.size() - 2);
    if (name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        name.endsWith(QLatin1String(".localhost"), Qt::CaseInsensitive) || name == QLatin1String("::1"))
        return true;
    // 127.0.0.0/8, written as four decimal parts.
    const QStringList parts = name.split(u'.');
    if (parts.size() != 4 || parts.first() != QLatin1String("127"))
        return false;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value < 0 || value > 255)
            return false;
    }
    return true;
}
