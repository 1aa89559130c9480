#include "GnomeWebReader.h"

#include "SessionFiles.h"

#include <QXmlStreamReader>

QStringList GnomeWebReader::executableNames() const
{
    return {QStringLiteral("epiphany"), QStringLiteral("epiphany-browser")};
}

BrowserPage GnomeWebReader::currentPage(const SessionLocations& locations) const
{
    const auto path = SessionFiles::newest({
        locations.dataHome + QStringLiteral("/epiphany/session_state.xml"),
        locations.home + QStringLiteral("/.var/app/org.gnome.Epiphany/data/epiphany/session_state.xml"),
    });
    if (!path)
        return {};
    const auto xml = SessionFiles::read(*path);
    return xml ? readGnomeWebSession(*xml) : BrowserPage{};
}

BrowserPage readGnomeWebSession(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("session"))
        return {};
    // GTK lists an application's windows most recently focused first, and GNOME Web writes them
    // in that order: the first window is the one the user was in.
    std::optional<BrowserPage> result;
    while (!result && reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("window")) {
            reader.skipCurrentElement();
            continue;
        }
        bool numeric = false;
        const int activeTab = reader.attributes().value(QLatin1String("active-tab")).toInt(&numeric);
        std::optional<BrowserPage> first;
        int index = 0;
        while (reader.readNextStartElement()) {
            if (reader.name() == QLatin1String("embed")) {
                const QXmlStreamAttributes attributes = reader.attributes();
                const BrowserPage page{nonEmpty(attributes.value(QLatin1String("url")).toString()),
                                       nonEmpty(attributes.value(QLatin1String("title")).toString())};
                if (!first)
                    first = page;
                if (numeric && index == activeTab)
                    result = page;
                ++index;
            }
            reader.skipCurrentElement();
        }
        if (!result)
            result = first ? first : BrowserPage{};
    }
    // A file cut short or malformed anywhere is not trusted at all.
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError() || !result)
        return {};
    return *result;
}
