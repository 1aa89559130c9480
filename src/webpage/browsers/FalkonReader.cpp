#include "FalkonReader.h"

#include "SessionFiles.h"

namespace {

constexpr std::int32_t kSessionVersion = 4;
constexpr std::int32_t kNewestWindowVersion = 2;
constexpr std::int32_t kNewestTabVersion = 6;
constexpr std::uint32_t kNullLength = 0xffffffff;

/// The QDataStream encodings met in the file, read by hand so that no length or count in a bad
/// file can make us allocate more than the file holds.
class StreamReader
{
public:
    explicit StreamReader(QByteArrayView data)
        : m_cursor(data)
    {
    }

    bool ok() const { return m_cursor.ok(); }
    std::optional<std::int32_t> readInt() { return m_cursor.i32be(); }

    std::optional<QByteArrayView> readBytes()
    {
        const auto length = m_cursor.u32be();
        if (!length)
            return std::nullopt;
        if (*length == kNullLength)
            return QByteArrayView();
        return m_cursor.bytes(*length);
    }

    std::optional<QString> readString()
    {
        const auto bytes = readBytes();
        if (!bytes || bytes->size() % 2 != 0)
            return std::nullopt;
        QString text(bytes->size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const auto high = static_cast<std::uint8_t>((*bytes)[2 * i]);
            const auto low = static_cast<std::uint8_t>((*bytes)[2 * i + 1]);
            text[i] = QChar(static_cast<char16_t>((high << 8) | low));
        }
        return text;
    }

    /// A QUrl is written as its encoded form.
    std::optional<QString> readUrl()
    {
        const auto bytes = readBytes();
        return bytes ? std::optional(QString::fromUtf8(*bytes)) : std::nullopt;
    }

    /// A QImage (a tab's icon): a flag for "not null", then a PNG file, which carries no length
    /// of its own and ends with its IEND chunk.
    bool skipImage()
    {
        const auto present = m_cursor.i32be();
        if (!present)
            return false;
        if (*present == 0)
            return true;
        static const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
        const auto signature = m_cursor.bytes(8);
        if (!signature || *signature != pngSignature)
            return false;
        for (;;) {
            const auto length = m_cursor.u32be();
            const auto type = m_cursor.bytes(4);
            if (!type || !m_cursor.skip(qsizetype(*length) + 4))
                return false;
            if (*type == QByteArrayView("IEND"))
                return true;
        }
    }

    bool skip(qsizetype count) { return m_cursor.skip(count); }

    bool skipIntList()
    {
        const auto count = m_cursor.u32be();
        return count && m_cursor.skip(qsizetype(*count) * 4);
    }

    /// A QHash<QString, QVariant> whose values are of the plain kinds Falkon stores.
    bool skipVariantHash()
    {
        const auto count = m_cursor.u32be();
        if (!count)
            return false;
        for (std::uint32_t i = 0; i < *count; ++i) {
            if (!readBytes() || !skipVariant())
                return false;
        }
        return true;
    }

private:
    bool skipVariant()
    {
        const auto type = m_cursor.u32be();
        const auto isNull = m_cursor.u8();
        if (!isNull)
            return false;
        switch (*type) {
        case 1: // bool
            return m_cursor.skip(1);
        case 2: // int
        case 3: // uint
            return m_cursor.skip(4);
        case 4: // qlonglong
        case 5: // qulonglong
        case 6: // double
            return m_cursor.skip(8);
        case 10: // QString
        case 12: // QByteArray
        case 17: // QUrl
            return readBytes().has_value();
        case 11: { // QStringList
            const auto count = m_cursor.u32be();
            if (!count)
                return false;
            for (std::uint32_t i = 0; i < *count; ++i) {
                if (!readBytes())
                    return false;
            }
            return true;
        }
        default:
            return false;
        }
    }

    ByteCursor m_cursor;
};

} // namespace

BrowserPage FalkonReader::currentPage(const SessionLocations& locations) const
{
    const QString profiles = locations.configHome + QStringLiteral("/falkon/profiles");
    QString profile = QStringLiteral("default");
    if (const auto ini = SessionFiles::read(profiles + QStringLiteral("/profiles.ini"))) {
        const QString start =
            SessionFiles::readIni(*ini).value(QStringLiteral("Profiles")).value(QStringLiteral("startProfile"));
        if (!start.isEmpty() && !start.contains(QLatin1Char('/')))
            profile = start;
    }
    const auto session = SessionFiles::read(profiles + QLatin1Char('/') + profile + QStringLiteral("/session.dat"));
    return session ? readFalkonSession(*session) : BrowserPage{};
}

BrowserPage readFalkonSession(const QByteArray& session)
{
    StreamReader in(session);
    const auto version = in.readInt();
    const auto windowCount = in.readInt();
    if (!windowCount || *version != kSessionVersion || *windowCount < 1)
        return {};

    const auto windowVersion = in.readInt();
    if (!windowVersion || *windowVersion < 1 || *windowVersion > kNewestWindowVersion)
        return {};
    in.readBytes(); // window state
    in.readBytes(); // geometry
    in.readInt();   // virtual desktop
    const auto currentTab = in.readInt();
    const auto tabCount = in.readInt();
    if (!tabCount || *tabCount < 1)
        return {};
    const std::int32_t wanted = *currentTab >= 0 && *currentTab < *tabCount ? *currentTab : 0;

    for (std::int32_t index = 0; index < *tabCount; ++index) {
        const auto tabVersion = in.readInt();
        if (!tabVersion || *tabVersion < 1)
            return {};
        const auto title = in.readString();
        const auto url = in.readUrl();
        if (!url)
            return {};
        if (index == wanted)
            return {nonEmpty(*url), nonEmpty(*title)};
        // Where an older tab ends depends on fields added one version at a time; past the
        // newest we know, the next tab cannot be found.
        if (*tabVersion > kNewestTabVersion)
            return {};
        bool ok = in.skipImage() && in.readBytes(); // icon, history
        if (*tabVersion >= 2)
            ok = ok && in.skip(1); // pinned
        if (*tabVersion >= 3)
            ok = ok && in.skip(4); // zoom level
        if (*tabVersion >= 4)
            ok = ok && in.skip(4); // parent tab
        if (*tabVersion >= 5)
            ok = ok && in.skipIntList(); // child tabs
        if (*tabVersion >= 6)
            ok = ok && in.skipVariantHash(); // plugins' data
        if (!ok)
            return {};
    }
    return {};
}
