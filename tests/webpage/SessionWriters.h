/*
 * Builds the files in memory and returns their bytes; storing them is left to the caller. SnssLog
 * appends one record per call to its buffer and returns itself, so a log is written as a chain
 * that ends in bytes(). mozLz4File puts a header before a compressed block, and falkonSession
 * streams windows and their tabs with QDataStream. Versions, indexes and ids are written as given,
 * without checks, so that tests can also produce files a reader has to refuse.
 */
#pragma once

// Writers of small browser session files in the shapes the browsers write them, for the tests
// and the fuzzers' seeds.

#include <QByteArray>
#include <QDataStream>
#include <QHash>
#include <QIODevice>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <lz4.h>

/// An SNSS command log, one command at a time.
class SnssLog
{
public:
    // The header is eight bytes, the four letters and the version. A test that joins two logs cuts
    // exactly these off the second.
    explicit SnssLog(std::int32_t version = 3)
    {
        m_data.append("SNSS", 4);
        appendInt(m_data, version);
    }

    SnssLog& command(std::uint8_t id, const QByteArray& payload)
    {
        // The size counts the id byte and the payload but not its own two bytes: a payload of 8
        // bytes gives 9, written as 09 00. It has 16 bits, so a payload may have at most 65534
        // bytes.
        const auto size = static_cast<std::uint16_t>(payload.size() + 1);
        m_data.append(static_cast<char>(size & 0xff));
        m_data.append(static_cast<char>(size >> 8));
        m_data.append(static_cast<char>(id));
        m_data.append(payload);
        return *this;
    }
    // An empty list is allowed and writes the id alone, which is how the tests make a malformed
    // command.
    SnssLog& ints(std::uint8_t id, std::initializer_list<std::int32_t> values)
    {
        QByteArray payload;
        for (const std::int32_t value : values)
            appendInt(payload, value);
        return command(id, payload);
    }

    SnssLog& tabInWindow(std::int32_t window, std::int32_t tab) { return ints(0, {window, tab}); }
    SnssLog& tabIndex(std::int32_t tab, std::int32_t index) { return ints(2, {tab, index}); }
    SnssLog& selectedNavigation(std::int32_t tab, std::int32_t index) { return ints(7, {tab, index}); }
    SnssLog& selectedTab(std::int32_t window, std::int32_t index) { return ints(8, {window, index}); }
    // Needed for a window to count: the tests expect no page from a log whose window has tabs but
    // no such command.
    SnssLog& windowType(std::int32_t window) { return ints(9, {window, 0}); }
    SnssLog& activeWindow(std::int32_t window) { return ints(20, {window}); }
    SnssLog& prunedFromBack(std::int32_t tab, std::int32_t index) { return ints(5, {tab, index}); }
    SnssLog& pruned(std::int32_t tab, std::int32_t index, std::int32_t count) { return ints(24, {tab, index, count}); }
    SnssLog& tabClosed(std::int32_t tab) { return ints(16, {tab, 0, 0, 0}); } // id, padding, close time
    SnssLog& windowClosed(std::int32_t window) { return ints(17, {window, 0, 0, 0}); }
    SnssLog& marker() { return command(255, {}); }

    /// An UpdateTabNavigation command: a pickle of the tab, the entry's index, its address and
    /// title, then fields the reader passes over.
    SnssLog& navigation(std::int32_t tab, std::int32_t index, const QByteArray& url, const QString& title)
    {
        // Built apart from the payload because its size has to stand in front of it.
        QByteArray body;
        appendInt(body, tab);
        appendInt(body, index);
        appendInt(body, static_cast<std::int32_t>(url.size()));
        body.append(url);
        align(body);
        // The title's length counts UTF-16 units, not bytes: "A" is written as length 1, two bytes
        // of text and two of padding.
        appendInt(body, static_cast<std::int32_t>(title.size()));
        for (const QChar c : title) {
            body.append(static_cast<char>(c.unicode() & 0xff));
            body.append(static_cast<char>(c.unicode() >> 8));
        }
        align(body);
        appendInt(body, 0); // page state
        appendInt(body, 1); // transition
        QByteArray payload;
        appendInt(payload, static_cast<std::int32_t>(body.size()));
        return command(6, payload + body);
    }

    /// A tab with one entry in a window, at a visual index.
    SnssLog& tab(std::int32_t window, std::int32_t tab, std::int32_t index, const QByteArray& url, const QString& title)
    {
        // Does not write the window's type, so a caller has to add windowType for the same window.
        return tabInWindow(window, tab).tabIndex(tab, index).navigation(tab, 0, url, title).selectedNavigation(tab, 0);
    }

    QByteArray bytes() const { return m_data; }

private:
    static void appendInt(QByteArray& to, std::int32_t value)
    {
        // Unsigned, so that the shifts are well defined for negative values; the lowest byte comes
        // first.
        const auto u = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            to.append(static_cast<char>((u >> shift) & 0xff));
    }
    static void align(QByteArray& to)
    {
        while (to.size() % 4 != 0)
            to.append('\0');
    }

    QByteArray m_data;
};

/// A mozLz4 file holding the text.
inline QByteArray mozLz4File(const QByteArray& text)
{
    // The bound is the largest size LZ4 can need for this input. The block is cut to the size
    // really used afterwards.
    QByteArray block(LZ4_compressBound(static_cast<int>(text.size())), Qt::Uninitialized);
    const int size = LZ4_compress_default(text.constData(), block.data(), static_cast<int>(text.size()),
                                          static_cast<int>(block.size()));
    block.truncate(size);
    // The literal has seven characters, and the count of 8 takes in its closing NUL. With the four
    // bytes of the uncompressed length, the header is 12 bytes long.
    QByteArray file("mozLz40", 8);
    const auto length = static_cast<std::uint32_t>(text.size());
    for (int shift = 0; shift < 32; shift += 8)
        file.append(static_cast<char>((length >> shift) & 0xff));
    return file + block;
}

// The tests fill this and FalkonWindow with braces, so the order of the members matters.
struct FalkonTab
{
    QString title;
    QString url;
    bool withIcon = false;
};

struct FalkonWindow
{
    // Counts from zero and is not checked against tabs, so an index out of range can be written on
    // purpose.
    std::int32_t currentTab = 0;
    QList<FalkonTab> tabs;
};

/// A Falkon session.dat as Falkon 3 and later writes it.
inline QByteArray falkonSession(const QList<FalkonWindow>& windows, std::int32_t sessionVersion = 4,
                                std::int32_t tabVersion = 6)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // The casts fix the width in the stream: a Qt 6 container size has 64 bits on 64-bit platforms
    // and would otherwise take eight bytes.
    out << sessionVersion << std::int32_t(windows.size());
    for (const FalkonWindow& window : windows) {
        out << std::int32_t(2) << QByteArray("state") << QByteArray("geometry") << std::int32_t(-1) << window.currentTab
            << std::int32_t(window.tabs.size());
        for (const FalkonTab& tab : window.tabs) {
            QImage icon;
            // With an icon the image field has encoded picture data of varying length, which a
            // reader must get past to reach the next tab. Without one a null image is written.
            if (tab.withIcon) {
                icon = QImage(16, 16, QImage::Format_ARGB32);
                icon.fill(Qt::darkCyan);
            }
            out << tabVersion << tab.title << QByteArray(tab.url.toUtf8()) << icon << QByteArray("history");
            // Each tab version from 2 to 6 adds its fields after those of the version before.
            // Version 3, for example, ends after the zoom level, and a number above 6 writes the
            // same fields as 6.
            if (tabVersion >= 2)
                out << false; // pinned
            if (tabVersion >= 3)
                out << std::int32_t(0); // zoom level
            if (tabVersion >= 4)
                out << std::int32_t(-1); // parent tab
            if (tabVersion >= 5)
                out << QList<std::int32_t>{1, 2}; // child tabs
            if (tabVersion >= 6)
                out << std::uint32_t(2) << QStringLiteral("plugin") << QVariant(QStringLiteral("value"))
                    << QStringLiteral("count") << QVariant(3);
        }
        out << QHash<QString, QVariant>{{QStringLiteral("SideBar"), QString()}};
    }
    out << std::int32_t(1) << QByteArray() << QByteArray();
    return data;
}
