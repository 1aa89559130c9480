#include "FirefoxReader.h"

#include "SessionFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <lz4.h>

#include <algorithm>

namespace {

constexpr char kMozLz4Magic[] = "mozLz40"; // with its terminating NUL, the eight-byte magic
constexpr qsizetype kMagicSize = sizeof kMozLz4Magic;
constexpr qsizetype kHeaderSize = kMagicSize + 4;
// An LZ4 block cannot expand by more than this factor; a larger claimed length is a lie, and
// believing it would allocate memory for nothing.
constexpr qsizetype kLz4MostExpansion = 255;
constexpr qsizetype kLargestText = 256 * 1024 * 1024;

/// The element at a 1-based index as Firefox counts tabs, windows and entries; an index out of
/// range means the first (for a window or a tab) and the last (for an entry, see below).
QJsonObject elementAt(const QJsonArray& array, qint64 oneBased, bool outOfRangeMeansLast)
{
    if (array.isEmpty())
        return {};
    if (oneBased < 1 || oneBased > array.size())
        return (outOfRangeMeansLast ? array.last() : array.first()).toObject();
    return array.at(oneBased - 1).toObject();
}

} // namespace

QStringList FirefoxReader::executableNames() const
{
    return {QStringLiteral("firefox"), QStringLiteral("firefox-esr"), QStringLiteral("firefox-bin")};
}

BrowserPage FirefoxReader::currentPage(const SessionLocations& locations) const
{
    // The classic folder, the XDG one of newer releases, and the Snap and Flatpak ones.
    const QStringList folders = {
        locations.home + QStringLiteral("/.mozilla/firefox"),
        locations.configHome + QStringLiteral("/mozilla/firefox"),
        locations.home + QStringLiteral("/snap/firefox/common/.mozilla/firefox"),
        locations.home + QStringLiteral("/.var/app/org.mozilla.firefox/.mozilla/firefox"),
    };
    QStringList candidates;
    for (const QString& folder : folders) {
        if (const auto profile = firefoxDefaultProfile(folder))
            candidates.append(*profile + QStringLiteral("/sessionstore-backups/recovery.jsonlz4"));
    }
    const auto path = SessionFiles::newest(candidates);
    if (!path)
        return {};
    const auto file = SessionFiles::read(*path);
    if (!file)
        return {};
    const auto json = decompressMozLz4(*file);
    return json ? readFirefoxSession(*json) : BrowserPage{};
}

std::optional<QByteArray> decompressMozLz4(QByteArrayView file)
{
    if (file.size() < kHeaderSize || file.first(kMagicSize) != QByteArrayView(kMozLz4Magic, kMagicSize))
        return std::nullopt;
    ByteCursor header(file.sliced(kMagicSize, 4));
    const qsizetype length = *header.u32le();
    const QByteArrayView block = file.sliced(kHeaderSize);
    if (length > kLargestText || length > block.size() * kLz4MostExpansion)
        return std::nullopt;
    if (length == 0)
        return block.isEmpty() || (block.size() == 1 && block[0] == 0) ? std::optional(QByteArray()) : std::nullopt;
    QByteArray text(length, Qt::Uninitialized);
    const int decoded =
        LZ4_decompress_safe(block.data(), text.data(), static_cast<int>(block.size()), static_cast<int>(length));
    if (decoded != length)
        return std::nullopt;
    return text;
}

BrowserPage readFirefoxSession(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonObject session = document.object();
    // ["sessionrestore", 1] since the format began; a later number is a layout we do not know.
    const QJsonArray version = session.value(QLatin1String("version")).toArray();
    if (version.size() >= 2 && version.at(1).toInteger(1) > 1)
        return {};

    const QJsonObject window = elementAt(session.value(QLatin1String("windows")).toArray(),
                                         session.value(QLatin1String("selectedWindow")).toInteger(1), false);
    const QJsonObject tab = elementAt(window.value(QLatin1String("tabs")).toArray(),
                                      window.value(QLatin1String("selected")).toInteger(1), false);
    // A tab's "index" is its current entry; without one, Firefox shows the newest entry.
    const QJsonArray entries = tab.value(QLatin1String("entries")).toArray();
    const QJsonObject entry = elementAt(entries, tab.value(QLatin1String("index")).toInteger(entries.size()), true);
    return {nonEmpty(entry.value(QLatin1String("url")).toString()),
            nonEmpty(entry.value(QLatin1String("title")).toString())};
}

std::optional<QString> firefoxDefaultProfile(const QString& firefoxFolder)
{
    const auto ini = SessionFiles::read(firefoxFolder + QStringLiteral("/profiles.ini"));
    if (!ini)
        return std::nullopt;
    const auto sections = SessionFiles::readIni(*ini);

    struct Profile
    {
        QString path;
        bool isDefault = false;
    };
    QList<Profile> profiles;
    QStringList installDefaults;
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        const QHash<QString, QString>& keys = section.value();
        if (section.key().startsWith(QLatin1String("Install"))) {
            if (!keys.value(QStringLiteral("Default")).isEmpty())
                installDefaults.append(keys.value(QStringLiteral("Default")));
        } else if (section.key().startsWith(QLatin1String("Profile")) && keys.contains(QStringLiteral("Path"))) {
            const QString path = keys.value(QStringLiteral("Path"));
            const bool relative = keys.value(QStringLiteral("IsRelative"), QStringLiteral("1")) != QLatin1String("0");
            profiles.append({relative ? firefoxFolder + QLatin1Char('/') + path : path,
                             keys.value(QStringLiteral("Default")) == QLatin1String("1")});
        }
    }
    const auto resolve = [&](const QString& path) {
        return QDir::isAbsolutePath(path) ? path : firefoxFolder + QLatin1Char('/') + path;
    };
    installDefaults.sort();
    if (!installDefaults.isEmpty()) {
        // One install section per Firefox installed; the hash naming each depends on where it
        // is installed, so of several we take the profile written to last.
        QStringList paths;
        for (const QString& path : std::as_const(installDefaults))
            paths.append(resolve(path) + QStringLiteral("/sessionstore-backups/recovery.jsonlz4"));
        if (const auto newest = SessionFiles::newest(paths))
            return newest->chopped(QStringLiteral("/sessionstore-backups/recovery.jsonlz4").size());
        return resolve(installDefaults.first());
    }
    const auto marked = std::find_if(profiles.cbegin(), profiles.cend(), [](const Profile& p) { return p.isDefault; });
    if (marked != profiles.cend())
        return marked->path;
    if (profiles.size() == 1)
        return profiles.first().path;
    return std::nullopt;
}
