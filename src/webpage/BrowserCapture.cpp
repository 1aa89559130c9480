#include "BrowserCapture.h"

#include "ProcessList.h"
#include "browsers/ChromiumReader.h"
#include "browsers/FalkonReader.h"
#include "browsers/FirefoxReader.h"
#include "browsers/GnomeWebReader.h"

#include <QDir>

#include <algorithm>

namespace {

using PagePart = std::optional<QString> BrowserPage::*;

/// The first running browser in the order decides, even when its state gives nothing.
std::optional<QString> lookUp(const std::array<BrowserSlot, 5>& order, PagePart part, const ProcessList& processes,
                              const SessionLocations& locations)
{
    const QStringList running = processes.executableNames();
    for (const BrowserSlot slot : order) {
        const BrowserReader& reader = readerForSlot(slot);
        const QStringList names = reader.executableNames();
        if (std::any_of(names.cbegin(), names.cend(), [&](const QString& name) { return running.contains(name); }))
            return reader.currentPage(locations).*part;
    }
    return std::nullopt;
}

QString environmentFolder(const char* variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable);
    // The XDG rules: a relative path is to be ignored.
    return QDir::isAbsolutePath(value) ? value : fallback;
}

} // namespace

SessionLocations SessionLocations::forCurrentUser()
{
    const QString home = QDir::homePath();
    return {home, environmentFolder("XDG_CONFIG_HOME", home + QStringLiteral("/.config")),
            environmentFolder("XDG_DATA_HOME", home + QStringLiteral("/.local/share"))};
}

SessionLocations SessionLocations::underHome(const QString& home)
{
    return {home, home + QStringLiteral("/.config"), home + QStringLiteral("/.local/share")};
}

const BrowserReader& readerForSlot(BrowserSlot slot)
{
    static const GnomeWebReader gnomeWeb;
    static const FirefoxReader firefox;
    static const ChromiumReader chromium(QStringLiteral("Chromium"), QStringLiteral("chromium"),
                                         {QStringLiteral("chromium"), QStringLiteral("chromium-browser")});
    static const ChromiumReader chrome(QStringLiteral("Google Chrome"), QStringLiteral("google-chrome"),
                                       {QStringLiteral("chrome")});
    static const FalkonReader falkon;
    switch (slot) {
    case BrowserSlot::Safari:
        return gnomeWeb;
    case BrowserSlot::Firefox:
        return firefox;
    case BrowserSlot::Camino:
        return chromium;
    case BrowserSlot::InternetExplorer:
        return chrome;
    case BrowserSlot::OmniWeb:
        break;
    }
    return falkon;
}

bool lookUpRunningApplication(BrowserSlot slot, const ProcessList& processes)
{
    const QStringList running = processes.executableNames();
    const QStringList names = readerForSlot(slot).executableNames();
    return std::any_of(names.cbegin(), names.cend(), [&](const QString& name) { return running.contains(name); });
}

bool lookUpRunningApplication(BrowserSlot slot)
{
    return lookUpRunningApplication(slot, SystemProcessList());
}

std::optional<QString> browserPageUrl(const ProcessList& processes, const SessionLocations& locations)
{
    return lookUp(kUrlSearchOrder, &BrowserPage::url, processes, locations);
}

std::optional<QString> browserPageUrl()
{
    return browserPageUrl(SystemProcessList(), SessionLocations::forCurrentUser());
}

std::optional<QString> browserPageTitle(const ProcessList& processes, const SessionLocations& locations)
{
    return lookUp(kTitleSearchOrder, &BrowserPage::title, processes, locations);
}

std::optional<QString> browserPageTitle()
{
    return browserPageTitle(SystemProcessList(), SessionLocations::forCurrentUser());
}

CapturedPage captureFrontBrowserPage(const ProcessList& processes, const SessionLocations& locations)
{
    CapturedPage page;
    page.url = browserPageUrl(processes, locations);
    page.title = browserPageTitle(processes, locations);
    if (!page.url)
        page.title.reset();
    return page;
}

CapturedPage captureFrontBrowserPage()
{
    return captureFrontBrowserPage(SystemProcessList(), SessionLocations::forCurrentUser());
}
