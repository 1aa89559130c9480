#include "ChromiumReader.h"

#include "SessionFiles.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace {

// Command identifiers of the session log that decide which page is shown.
enum Command : std::uint8_t
{
    SetTabWindow = 0,
    SetTabIndexInWindow = 2,
    TabNavigationPathPrunedFromBack = 5,
    UpdateTabNavigation = 6,
    SetSelectedNavigationIndex = 7,
    SetSelectedTabInIndex = 8,
    SetWindowType = 9,
    TabNavigationPathPrunedFromFront = 11,
    TabClosed = 16,
    WindowClosed = 17,
    SetActiveWindow = 20,
    TabNavigationPathPruned = 24,
    InitialStateMarker = 255,
};

constexpr std::uint32_t kSignature = 0x53534E53; // "SNSS" read as a little-endian number

struct Navigation
{
    QString url;
    QString title;
};

struct Tab
{
    std::int32_t window = 0;
    std::int32_t visualIndex = 0;
    std::int32_t currentNavigation = 0;
    std::map<std::int32_t, Navigation> navigations; // by navigation index
};

struct Window
{
    std::int32_t selectedTab = 0;
    bool hasType = false; // the browser restores only windows whose type it was told
};

struct Session
{
    std::map<std::int32_t, Tab> tabs;
    std::map<std::int32_t, Window> windows;
    std::optional<std::int32_t> activeWindow;
};

/// Removes count entries from index on and renumbers those after them, as the browser does when
/// the back/forward list is cut.
void prune(Tab& tab, std::int32_t index, std::int32_t count)
{
    const std::int64_t end = std::int64_t(index) + count;
    if (tab.currentNavigation >= index && tab.currentNavigation < end)
        tab.currentNavigation = index - 1;
    else if (tab.currentNavigation >= end)
        tab.currentNavigation = static_cast<std::int32_t>(tab.currentNavigation - count);
    std::map<std::int32_t, Navigation> kept;
    for (auto& [at, navigation] : tab.navigations) {
        if (at < index)
            kept.emplace(at, std::move(navigation));
        else if (at >= end)
            kept.emplace(static_cast<std::int32_t>(at - count), std::move(navigation));
    }
    tab.navigations = std::move(kept);
}

/// The reads of base::Pickle: 32-bit fields, strings with a length, all 4-byte aligned.
class Pickle
{
public:
    explicit Pickle(QByteArrayView payload)
        : m_cursor(payload)
    {
        const auto size = m_cursor.u32le();
        m_ok = size && *size <= m_cursor.remaining();
    }
    std::optional<std::int32_t> readInt() { return m_ok ? m_cursor.i32le() : std::nullopt; }
    std::optional<QString> readString()
    {
        const auto length = readInt();
        if (!length)
            return std::nullopt;
        const auto bytes = m_cursor.bytes(*length);
        if (!bytes || !m_cursor.align(4))
            return std::nullopt;
        return QString::fromUtf8(*bytes);
    }
    std::optional<QString> readString16()
    {
        const auto length = readInt();
        if (!length || *length < 0 || *length > m_cursor.remaining() / 2)
            return std::nullopt;
        const auto bytes = m_cursor.bytes(qsizetype(*length) * 2);
        if (!bytes || !m_cursor.align(4))
            return std::nullopt;
        QString text(*length, Qt::Uninitialized);
        for (qsizetype i = 0; i < *length; ++i) {
            const auto low = static_cast<std::uint8_t>((*bytes)[2 * i]);
            const auto high = static_cast<std::uint8_t>((*bytes)[2 * i + 1]);
            text[i] = QChar(static_cast<char16_t>(low | (high << 8)));
        }
        return text;
    }

private:
    ByteCursor m_cursor;
    bool m_ok = false;
};

/// Two 32-bit fields, the shape of most commands; none when the payload is too short.
std::optional<std::pair<std::int32_t, std::int32_t>> idAndValue(QByteArrayView payload)
{
    ByteCursor cursor(payload);
    const auto id = cursor.i32le();
    const auto value = cursor.i32le();
    if (!id || !value)
        return std::nullopt;
    return std::pair(*id, *value);
}

/// The one id of the commands that close a tab or a window or make a window active.
std::optional<std::int32_t> singleId(QByteArrayView payload)
{
    ByteCursor cursor(payload);
    return cursor.i32le();
}

/// The window a tab is in, its place there and the entry it shows, or its closing.
bool applyToTab(Session& session, std::uint8_t command, QByteArrayView payload)
{
    if (command == TabClosed) {
        const auto id = singleId(payload);
        if (!id)
            return false;
        session.tabs.erase(*id);
        return true;
    }
    const auto p = idAndValue(payload);
    if (!p)
        return false;
    switch (command) {
    case SetTabWindow: // window, tab
        session.tabs[p->second].window = p->first;
        break;
    case SetTabIndexInWindow:
        session.tabs[p->first].visualIndex = p->second;
        break;
    case SetSelectedNavigationIndex:
        session.tabs[p->first].currentNavigation = p->second;
        break;
    }
    return true;
}

/// A window's selected tab and type, its closing, or which window is active.
bool applyToWindow(Session& session, std::uint8_t command, QByteArrayView payload)
{
    if (command == WindowClosed || command == SetActiveWindow) {
        const auto id = singleId(payload);
        if (!id)
            return false;
        if (command == WindowClosed)
            session.windows.erase(*id);
        else
            session.activeWindow = *id;
        return true;
    }
    const auto p = idAndValue(payload);
    if (!p)
        return false;
    if (command == SetSelectedTabInIndex)
        session.windows[p->first].selectedTab = p->second;
    else
        session.windows[p->first].hasType = true;
    return true;
}

/// A tab's back/forward list: an entry written, or entries cut from it.
bool applyToNavigations(Session& session, std::uint8_t command, QByteArrayView payload)
{
    switch (command) {
    case UpdateTabNavigation: {
        Pickle pickle(payload);
        const auto tab = pickle.readInt();
        const auto index = pickle.readInt();
        const auto url = pickle.readString();
        const auto title = pickle.readString16();
        if (!title) // the reads stop at the first that fails
            return false;
        session.tabs[*tab].navigations[*index] = {*url, *title};
        return true;
    }
    case TabNavigationPathPrunedFromBack: {
        const auto p = idAndValue(payload); // tab, first index removed
        if (!p)
            return false;
        auto& navigations = session.tabs[p->first].navigations;
        navigations.erase(navigations.lower_bound(p->second), navigations.end());
        return true;
    }
    case TabNavigationPathPrunedFromFront: {
        const auto p = idAndValue(payload); // tab, count removed
        if (!p || p->second <= 0)
            return false;
        prune(session.tabs[p->first], 0, p->second);
        return true;
    }
    case TabNavigationPathPruned: {
        ByteCursor cursor(payload);
        const auto tab = cursor.i32le();
        const auto index = cursor.i32le();
        const auto count = cursor.i32le();
        if (!count || *index < 0 || *count <= 0)
            return false;
        prune(session.tabs[*tab], *index, *count);
        return true;
    }
    }
    return true;
}

/// Applies one command; false when its payload is malformed, after which the browser trusts
/// nothing more of the log.
bool apply(Session& session, std::uint8_t command, QByteArrayView payload)
{
    switch (command) {
    case SetTabWindow:
    case SetTabIndexInWindow:
    case SetSelectedNavigationIndex:
    case TabClosed:
        return applyToTab(session, command, payload);
    case SetSelectedTabInIndex:
    case SetWindowType:
    case WindowClosed:
    case SetActiveWindow:
        return applyToWindow(session, command, payload);
    case UpdateTabNavigation:
    case TabNavigationPathPrunedFromBack:
    case TabNavigationPathPrunedFromFront:
    case TabNavigationPathPruned:
        return applyToNavigations(session, command, payload);
    default:
        // Commands of no interest here, and those of browsers newer than this reader.
        return true;
    }
}

BrowserPage pageOf(const Tab& tab)
{
    // The current entry, else the first after it, else the last: the browser's own choice when
    // the index and the entries disagree.
    auto entry = tab.navigations.lower_bound(tab.currentNavigation);
    if (entry == tab.navigations.end())
        entry = std::prev(entry);
    return {nonEmpty(entry->second.url), nonEmpty(entry->second.title)};
}

} // namespace

ChromiumReader::ChromiumReader(QString name, QString configFolder, QStringList executableNames)
    : m_name(std::move(name))
    , m_configFolder(std::move(configFolder))
    , m_executableNames(std::move(executableNames))
{
}

BrowserPage ChromiumReader::currentPage(const SessionLocations& locations) const
{
    const QString folder = locations.configHome + QLatin1Char('/') + m_configFolder;
    QString profile = QStringLiteral("Default");
    if (const auto localState = SessionFiles::read(folder + QStringLiteral("/Local State"))) {
        const QJsonObject profiles =
            QJsonDocument::fromJson(*localState).object().value(QLatin1String("profile")).toObject();
        const QString lastUsed = profiles.value(QLatin1String("last_used")).toString();
        if (!lastUsed.isEmpty() && !lastUsed.contains(QLatin1Char('/')))
            profile = lastUsed;
    }
    const QString profileFolder = folder + QLatin1Char('/') + profile;
    QStringList candidates;
    const QDir sessions(profileFolder + QStringLiteral("/Sessions"));
    for (const QString& file : sessions.entryList({QStringLiteral("Session_*")}, QDir::Files))
        candidates.append(sessions.filePath(file));
    candidates.append(profileFolder + QStringLiteral("/Current Session")); // before version 86
    const auto path = SessionFiles::newest(candidates);
    if (!path)
        return {};
    const auto log = SessionFiles::read(*path);
    return log ? readChromiumSession(*log) : BrowserPage{};
}

BrowserPage readChromiumSession(const QByteArray& log)
{
    ByteCursor cursor(log);
    const auto signature = cursor.u32le();
    const auto version = cursor.i32le();
    // 2 and 4 are the encrypted forms of 1 and 3; 3 adds a marker command we pass over.
    if (!version || *signature != kSignature || (*version != 1 && *version != 3))
        return {};

    Session session;
    while (!cursor.atEnd()) {
        const auto size = cursor.u16le();
        if (!size || *size == 0)
            break;
        const auto command = cursor.bytes(*size);
        if (!command)
            break; // the last command, still being written
        const auto id = static_cast<std::uint8_t>(command->front());
        if (id != InitialStateMarker && !apply(session, id, command->sliced(1)))
            break;
    }

    // The windows the browser would restore: told their type, with at least one tab with an
    // entry; tabs in their visual order.
    std::map<std::int32_t, std::vector<const Tab*>> windowTabs;
    for (const auto& [id, tab] : session.tabs) {
        const auto window = session.windows.find(tab.window);
        if (window != session.windows.end() && window->second.hasType && !tab.navigations.empty())
            windowTabs[tab.window].push_back(&tab);
    }
    if (windowTabs.empty())
        return {};
    auto chosen = windowTabs.begin(); // the oldest window, when none is marked active
    if (session.activeWindow && windowTabs.count(*session.activeWindow))
        chosen = windowTabs.find(*session.activeWindow);
    std::vector<const Tab*>& tabs = chosen->second;
    std::stable_sort(tabs.begin(), tabs.end(),
                     [](const Tab* a, const Tab* b) { return a->visualIndex < b->visualIndex; });
    const std::int32_t selected = session.windows[chosen->first].selectedTab;
    const auto tab = std::find_if(tabs.begin(), tabs.end(), [&](const Tab* t) { return t->visualIndex == selected; });
    return pageOf(tab != tabs.end() ? **tab : *tabs.front());
}
