/*
 * Tests how the current page's address and title are taken from browser session files. The readers
 * get bytes from SessionWriters.h, from inline text or from fixtures, and their results are
 * compared as optional texts. The searches across browsers run with a FakeProcessList and with two
 * home directories that initTestCase writes: m_full has a page for each of the five browsers,
 * m_bare little more than Firefox's. Tests that need files of their own put them into separate
 * folders of the same temporary directory, so they do not disturb the shared homes.
 */
#include "BrowserCapture.h"
#include "ChromiumReader.h"
#include "FalkonReader.h"
#include "FirefoxReader.h"
#include "GnomeWebReader.h"
#include "ProcessList.h"
#include "SessionWriters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using OptionalText = std::optional<QString>;
// Qt Test stores data columns as meta types, so the optional text has to be declared as one. An
// empty optional means that nothing was found, which the tests keep apart from an empty text.
Q_DECLARE_METATYPE(OptionalText)

namespace {

/// A process list that says what it is told.
class FakeProcessList : public ProcessList
{
public:
    explicit FakeProcessList(QStringList names)
        : m_names(std::move(names))
    {
    }
    QStringList executableNames() const override { return m_names; }

private:
    QStringList m_names;
};

QString fixture(const QString& name)
{
    // The macro must expand to a string literal, because it is joined with the "/" at compile
    // time.
    return QStringLiteral(VEMKO_BROWSER_FIXTURES "/") + name;
}

// Returns a value, so QVERIFY, which leaves a function with a plain return, cannot be used here. A
// missing fixture ends the whole program instead.
QByteArray readFixture(const QString& name)
{
    QFile file(fixture(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// A null pointer stands for "not found", which lets the data rows write text(nullptr) for a
// missing address or title.
OptionalText text(const char* value)
{
    return value ? OptionalText(QString::fromUtf8(value)) : std::nullopt;
}

// A failed check marks the running test as failed but returns from this function alone; the caller
// goes on with its next line.
void write(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), data.size());
}

// The texts are put into the JSON without escaping, so they must not hold quotes or backslashes.
// Firefox counts index, selected and selectedWindow from one, so the ones here mean the first
// entry, tab and window.
QByteArray firefoxJson(const char* url, const char* title)
{
    return QByteArray(R"({"version":["sessionrestore",1],"windows":[{"tabs":[{"entries":[{"url":")") + url +
           R"(","title":")" + title + R"("}],"index":1}],"selected":1}],"selectedWindow":1})";
}

// No escaping here either, so an ampersand or a quote in the texts would break the XML. Unlike
// Firefox's numbers, active-tab counts from zero.
QByteArray gnomeWebXml(const char* url, const char* title)
{
    return QByteArray(R"(<?xml version="1.0"?><session><window active-tab="0"><embed url=")") + url + R"(" title=")" +
           title + R"("/></window></session>)";
}

// One window with the id 1 and one tab with the id 7, at index 0 and selected.
QByteArray oneTabLog(const char* url, const char* title)
{
    return SnssLog().windowType(1).tab(1, 7, 0, url, QString::fromUtf8(title)).selectedTab(1, 0).bytes();
}

} // namespace

/// Taking the page address and title from the browsers' own session state: the readers against
/// files in the shapes the browsers write, and the two search orders over the five browsers.
class TestBrowserCapture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void searchOrders_data();
    void searchOrders();
    void runningApplicationsAreFoundByName();
    void systemProcessListHoldsThisProgram();

    void gnomeWeb_data();
    void gnomeWeb();
    void firefoxSelectedWindowAndTab();
    void firefoxSession_data();
    void firefoxSession();
    void firefoxFileWrittenByFirefox();
    void mozLz4_data();
    void mozLz4();
    void firefoxDefaultProfile_data();
    void firefoxDefaultProfile();
    void chromium_data();
    void chromium();
    void chromiumFileWrittenByChromium();
    void chromiumNewestSessionFile();
    void falkon_data();
    void falkon();

private:
    // Removed with its contents when the test object is destroyed. Qt Test runs initTestCase
    // first, so the data functions and tests can rely on the two homes below.
    QTemporaryDir m_homes;
    SessionLocations m_full;
    SessionLocations m_bare;
};

void TestBrowserCapture::initTestCase()
{
    QVERIFY(m_homes.isValid());
    // Every browser with a page of its own.
    m_full = SessionLocations::underHome(m_homes.filePath(QStringLiteral("full")));
    // Address and title differ from browser to browser, so a result also shows which browser's
    // file was read.
    write(m_full.dataHome + "/epiphany/session_state.xml", gnomeWebXml("https://gnome-web.example/", "GNOME Web page"));
    write(m_full.home + "/.mozilla/firefox/profiles.ini",
          "[Profile0]\nName=default-esr\nIsRelative=1\nPath=abcd.default-esr\nDefault=1\n");
    // The folder has to be the one that Path names in the profiles.ini above, since Firefox's
    // session is looked up through that file.
    write(m_full.home + "/.mozilla/firefox/abcd.default-esr/sessionstore-backups/recovery.jsonlz4",
          mozLz4File(firefoxJson("https://firefox.example/", "Firefox page")));
    write(m_full.configHome + "/chromium/Default/Sessions/Session_13400000000000000",
          oneTabLog("https://chromium.example/", "Chromium page"));
    write(m_full.configHome + "/google-chrome/Default/Sessions/Session_13400000000000000",
          oneTabLog("https://chrome.example/", "Chrome page"));
    write(m_full.configHome + "/falkon/profiles/profiles.ini", "[Profiles]\nstartProfile=default\n");
    // startProfile in the file above names this folder.
    write(m_full.configHome + "/falkon/profiles/default/session.dat",
          falkonSession({{0, {{QStringLiteral("Falkon page"), QStringLiteral("https://falkon.example/")}}}}));

    // GNOME Web with no window open, Firefox with its page, nothing of the others.
    m_bare = SessionLocations::underHome(m_homes.filePath(QStringLiteral("bare")));
    // The file exists but has no window. A running GNOME Web then gives no page, and the tests
    // check that the search does not go on to Firefox.
    write(m_bare.dataHome + "/epiphany/session_state.xml", R"(<?xml version="1.0"?><session/>)");
    // No Default=1 is needed, because the only profile counts as the default one.
    write(m_bare.home + "/.mozilla/firefox/profiles.ini", "[Profile0]\nIsRelative=1\nPath=p\n");
    write(m_bare.home + "/.mozilla/firefox/p/sessionstore-backups/recovery.jsonlz4",
          mozLz4File(firefoxJson("https://firefox.example/", "Firefox page")));
}

void TestBrowserCapture::searchOrders_data()
{
    QTest::addColumn<bool>("bare");
    QTest::addColumn<QStringList>("running");
    QTest::addColumn<OptionalText>("url");
    QTest::addColumn<OptionalText>("title");

    // The expected title is the one browserPageTitle gives by itself. What the combined capture
    // makes of it is worked out in searchOrders.
    const auto row = [](const char* name, bool bare, QStringList running, const char* url, const char* title) {
        QTest::newRow(name) << bare << running << text(url) << text(title);
    };
    // Firefox is named first in the process list and GNOME Web still wins: the order of the
    // browsers decides, not that of the processes.
    row("GNOME Web and Firefox: both from GNOME Web", false, {"firefox-esr", "epiphany"}, "https://gnome-web.example/",
        "GNOME Web page");
    // Shows that address and title have separate orders: Falkon comes before Firefox for the
    // address and after it for the title.
    row("Falkon and Firefox: address from Falkon, title from Firefox", false, {"falkon", "firefox"},
        "https://falkon.example/", "Firefox page");
    row("Chromium and Chrome: both from Chrome", false, {"chromium", "chrome"}, "https://chrome.example/",
        "Chrome page");
    row("only Firefox", false, {"bash", "firefox-esr"}, "https://firefox.example/", "Firefox page");
    row("only Chromium", false, {"chromium"}, "https://chromium.example/", "Chromium page");
    row("all five: GNOME Web", false, {"falkon", "chrome", "chromium", "firefox", "epiphany"},
        "https://gnome-web.example/", "GNOME Web page");
    row("a browser outside the five counts as none", false, {"konqueror", "bash"}, nullptr, nullptr);
    row("nothing runs", false, {}, nullptr, nullptr);
    row("GNOME Web without a window: no address, no title, though Firefox has both", true, {"epiphany", "firefox"},
        nullptr, nullptr);
    // The address search picks Falkon, which has no session file here, and does not fall back to
    // Firefox. The title search picks Firefox and finds one, and captureFrontBrowserPage then has
    // to leave that title out.
    row("Falkon without a session: the title alone is dropped", true, {"falkon", "firefox"}, nullptr, "Firefox page");
}

void TestBrowserCapture::searchOrders()
{
    QFETCH(bool, bare);
    QFETCH(QStringList, running);
    QFETCH(OptionalText, url);
    QFETCH(OptionalText, title);

    const FakeProcessList processes(running);
    const SessionLocations& locations = bare ? m_bare : m_full;
    // The two searches are checked by themselves first, so a failure shows whether an order or the
    // combination below is wrong.
    QCOMPARE(browserPageUrl(processes, locations), url);
    QCOMPARE(browserPageTitle(processes, locations), title);

    // No address: nothing changes, even with a title.
    const CapturedPage page = captureFrontBrowserPage(processes, locations);
    QCOMPARE(page.url, url);
    // The title is expected only together with an address: in the Falkon row without a session,
    // title is "Firefox page" but page.title must be empty.
    QCOMPARE(page.title, url ? title : std::nullopt);
}

void TestBrowserCapture::runningApplicationsAreFoundByName()
{
    // The slots are not named after the programs they stand for: "chrome" fills InternetExplorer,
    // and Camino belongs to Chromium. The name "firefox-esr" counts as Firefox.
    const FakeProcessList processes({QStringLiteral("firefox-esr"), QStringLiteral("chrome")});
    QVERIFY(lookUpRunningApplication(BrowserSlot::Firefox, processes));
    QVERIFY(lookUpRunningApplication(BrowserSlot::InternetExplorer, processes));
    QVERIFY(!lookUpRunningApplication(BrowserSlot::Camino, processes)); // "chrome" is not Chromium
    QVERIFY(!lookUpRunningApplication(BrowserSlot::Safari, processes));
    QVERIFY(!lookUpRunningApplication(BrowserSlot::OmniWeb, processes));
}

void TestBrowserCapture::systemProcessListHoldsThisProgram()
{
    // Not const, because removeDuplicates below changes the list. It returns how many names it
    // removed, so 0 means that there were no duplicates.
    QStringList names = SystemProcessList().executableNames();
    QVERIFY2(names.contains(QFileInfo(QCoreApplication::applicationFilePath()).fileName()),
             qPrintable(names.join(QLatin1Char(' '))));
    QCOMPARE(names.removeDuplicates(), 0);
    // With a process directory that does not exist, the list is empty and nothing fails.
    QVERIFY(SystemProcessList(m_homes.filePath(QStringLiteral("no-such-proc"))).executableNames().isEmpty());
}

void TestBrowserCapture::gnomeWeb_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<OptionalText>("url");
    QTest::addColumn<OptionalText>("title");

    const QByteArray written = readFixture(QStringLiteral("gnome-web-session_state.xml"));
    QTest::newRow("first window, its active tab")
        << written << text("https://focused.example/two") << text("Focused, tab two");
    QByteArray outOfRange = written;
    // Relies on the fixture holding active-tab="1". If it did not, replace() would change nothing
    // and the row would fail on its expected address.
    outOfRange.replace("active-tab=\"1\"", "active-tab=\"9\"");
    QTest::newRow("active tab out of range: the first tab")
        << outOfRange << text("https://focused.example/one") << text("Focused, tab one");
    // The closing tag has 9 characters, so the cut falls three bytes behind it. The first window
    // is complete at that point, yet no page is expected, because the document as a whole is
    // broken.
    QTest::newRow("cut short") << written.left(written.indexOf("</window>") + 12) << text(nullptr) << text(nullptr);
    QTest::newRow("no window") << QByteArray("<?xml version=\"1.0\"?>\n<session>\n</session>\n") << text(nullptr)
                               << text(nullptr);
    // An empty title attribute counts as no title, not as an empty one.
    QTest::newRow("empty title") << gnomeWebXml("https://x.example/", "") << text("https://x.example/")
                                 << text(nullptr);
    QTest::newRow("not a session") << QByteArray("<bookmarks/>") << text(nullptr) << text(nullptr);
    QTest::newRow("empty file") << QByteArray() << text(nullptr) << text(nullptr);
}

void TestBrowserCapture::gnomeWeb()
{
    QFETCH(QByteArray, xml);
    QFETCH(OptionalText, url);
    QFETCH(OptionalText, title);
    const BrowserPage page = readGnomeWebSession(xml);
    QCOMPARE(page.url, url);
    QCOMPARE(page.title, title);
}

void TestBrowserCapture::firefoxSelectedWindowAndTab()
{
    // Two windows, the second selected; its second tab selected, on the second of three entries.
    const BrowserPage page = readFirefoxSession(readFixture(QStringLiteral("firefox/two-windows.json")));
    QCOMPARE(page.url, text("https://second.example/b2"));
    QCOMPARE(page.title, text("B, second page"));
}

void TestBrowserCapture::firefoxSession_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<OptionalText>("url");
    QTest::addColumn<OptionalText>("title");

    // This row and the next ones have no version field, which the reader has to accept. Without an
    // index the last entry is the newest, so b is expected and not a.
    QTest::newRow("no index: the newest entry")
        << QByteArray(R"({"windows":[{"tabs":[{"entries":[{"url":"https://a/"},{"url":"https://b/","title":"B"}]}]}]})")
        << text("https://b/") << text("B");
    QTest::newRow("entry without a title")
        << QByteArray(R"({"windows":[{"tabs":[{"entries":[{"url":"about:blank"}],"index":1}],"selected":1}]})")
        << text("about:blank") << text(nullptr);
    // There is one window and the file asks for the fourth.
    QTest::newRow("selected window out of range: the first")
        << QByteArray(R"({"windows":[{"tabs":[{"entries":[{"url":"https://a/","title":"A"}]}]}],"selectedWindow":4})")
        << text("https://a/") << text("A");
    // The text the user typed is no address of a page, so it must not stand in for the missing
    // entries.
    QTest::newRow("tab without entries")
        << QByteArray(R"({"windows":[{"tabs":[{"entries":[],"userTypedValue":"typed"}],"selected":1}]})")
        << text(nullptr) << text(nullptr);
    QTest::newRow("no window") << QByteArray(R"({"windows":[],"_closedWindows":[]})") << text(nullptr) << text(nullptr);
    // The content is the same as in a readable file; the format number 2 alone makes the reader
    // give no page.
    QTest::newRow("newer format")
        << firefoxJson("https://a/", "A").replace(R"("sessionrestore",1)", R"("sessionrestore",2)") << text(nullptr)
        << text(nullptr);
    // Cuts off ":1}", so the window and its tab are complete but the JSON is not.
    QTest::newRow("cut short") << firefoxJson("https://a/", "A").chopped(3) << text(nullptr) << text(nullptr);
}

void TestBrowserCapture::firefoxSession()
{
    QFETCH(QByteArray, json);
    QFETCH(OptionalText, url);
    QFETCH(OptionalText, title);
    const BrowserPage page = readFirefoxSession(json);
    QCOMPARE(page.url, url);
    QCOMPARE(page.title, title);
}

void TestBrowserCapture::firefoxFileWrittenByFirefox()
{
    // recovery.jsonlz4 as firefox-esr wrote it, showing a page from a local server.
    const auto json = decompressMozLz4(readFixture(QStringLiteral("firefox/recovery.jsonlz4")));
    // Has to come before the dereference below: on failure QVERIFY leaves the test, and an empty
    // optional is not read.
    QVERIFY(json);
    const BrowserPage page = readFirefoxSession(*json);
    QCOMPARE(page.url, text("http://127.0.0.1:8765/index.html"));
    QCOMPARE(page.title, text("Vemko test page"));
}

void TestBrowserCapture::mozLz4_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("decodes");

    // The 12 bytes repeated 200 times make 2400 bytes that compress well. The name hides the
    // helper text() within this function.
    const QByteArray text = QByteArray(R"({"windows":[)").repeated(200);
    const QByteArray good = mozLz4File(text);
    QTest::newRow("written by us") << good << true;
    // Replaces the seven letters and leaves the NUL that belongs to the magic in place.
    QTest::newRow("wrong magic") << QByteArray(good).replace(0, 7, "mozLz41") << false;
    QTest::newRow("block cut short") << good.chopped(5) << false;
    // Exactly the header, eight bytes of magic and four of length: 2400 bytes are announced and no
    // block follows.
    QTest::newRow("header only") << good.left(12) << false;
    QTest::newRow("shorter than the header") << good.left(9) << false;
    QByteArray longer = good;
    // Offset 8 is the lowest byte of the length. 2400 is 0x960, so 0x60 becomes 0x61 without a
    // carry and the header claims 2401 bytes.
    longer[8] = static_cast<char>(static_cast<unsigned char>(longer[8]) + 1);
    QTest::newRow("claims one byte more") << longer << false;
    QByteArray huge = good;
    // Lowest byte first this is 0x7fffffff, the largest signed 32-bit number. The reader must
    // refuse it although the block itself is intact.
    huge.replace(8, 4, QByteArray("\xff\xff\xff\x7f", 4));
    QTest::newRow("claims two gigabytes") << huge << false;
    // The length of 16 is given because the literal holds NULs, at the first of which it would
    // otherwise end: 8 bytes of magic, 4 for a length of 16, and 4 of block.
    QTest::newRow("garbage block") << QByteArray("mozLz40\0\x10\0\0\0\xff\xff\xff\xff", 16) << false;
}

void TestBrowserCapture::mozLz4()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, decodes);
    const auto text = decompressMozLz4(file);
    QCOMPARE(text.has_value(), decodes);
    // Must be the same text as in mozLz4_data. The check above has already left the test if
    // nothing was decoded, so the dereference is valid here.
    if (decodes)
        QCOMPARE(*text, QByteArray(R"({"windows":[)").repeated(200));
}

void TestBrowserCapture::firefoxDefaultProfile_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<OptionalText>("profile");

    // The two sections disagree on purpose: the install section names x.default-esr while Profile1
    // carries the mark.
    QTest::newRow("install section wins over Default=1")
        << QByteArray("[Install4F96D1932A9F858E]\nDefault=x.default-esr\nLocked=1\n\n[Profile1]\nPath=y.other\n"
                      "Default=1\nIsRelative=1\n\n[Profile0]\nPath=x.default-esr\nIsRelative=1\n\n[General]\n"
                      "StartWithLastProfile=1\nVersion=2\n")
        << text("x.default-esr");
    QTest::newRow("Default=1") << QByteArray("[Profile0]\nPath=a\n[Profile1]\nPath=b\nDefault=1\n") << text("b");
    // Also covers lines that end in CR LF: a CR left on the value would make the path differ from
    // "only".
    QTest::newRow("the only profile") << QByteArray("[Profile0]\r\nName=default\r\nIsRelative=1\r\nPath=only\r\n")
                                      << text("only");
    QTest::newRow("absolute path") << QByteArray("[Profile0]\nIsRelative=0\nPath=/srv/profiles/mine\n")
                                   << text("/srv/profiles/mine");
    // With several profiles and no mark, no profile is expected instead of a guess.
    QTest::newRow("two profiles, none marked")
        << QByteArray("[Profile0]\nPath=a\n[Profile1]\nPath=b\n") << text(nullptr);
    QTest::newRow("no profile") << QByteArray("[General]\nVersion=2\n") << text(nullptr);
}

void TestBrowserCapture::firefoxDefaultProfile()
{
    QFETCH(QByteArray, ini);
    QFETCH(OptionalText, profile);
    // The name of the data row is part of the folder, so the rows do not read each other's
    // profiles.ini.
    const QString folder = m_homes.filePath(QStringLiteral("profiles-%1").arg(QTest::currentDataTag()));
    write(folder + "/profiles.ini", ini);
    // The qualifier is needed because the test function of the same name hides the free function.
    const auto found = ::firefoxDefaultProfile(folder);
    // The rows give the path as the ini file has it. A relative one is expected below the folder
    // of profiles.ini, an absolute one unchanged.
    if (profile && !profile->startsWith(QLatin1Char('/')))
        profile = folder + QLatin1Char('/') + *profile;
    QCOMPARE(found, profile);
}

void TestBrowserCapture::chromium_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<OptionalText>("url");
    QTest::addColumn<OptionalText>("title");

    // Three tabs opened, the third dragged to the front, the first closed, the second selected.
    const SnssLog opened = SnssLog()
                               .windowType(1)
                               .tab(1, 10, 0, "https://a.example/", "A")
                               .tab(1, 11, 1, "https://b.example/", "B")
                               .tab(1, 12, 2, "https://c.example/", "C")
                               .selectedTab(1, 2);
    // Commands append to the log they are called on, so the constant log is copied first. After
    // the moves C has index 0, A index 1 and B index 2, and the selected index 0 means C.
    const QByteArray moved = SnssLog(opened).tabIndex(12, 0).tabIndex(10, 1).tabIndex(11, 2).selectedTab(1, 0).bytes();
    QTest::newRow("opened and moved") << moved << text("https://c.example/") << text("C");
    // The added commands are written as a log of their own, and mid(8) cuts off its header so that
    // they continue the first log. With A closed and B moved to index 1, the selected index 1
    // means B.
    QTest::newRow("opened, moved and closed")
        << (moved + SnssLog(1).tabClosed(10).tabIndex(11, 1).selectedTab(1, 1).bytes().mid(8))
        << text("https://b.example/") << text("B");
    QTest::newRow("selected index matches no tab: the first")
        << SnssLog(opened).selectedTab(1, 7).bytes() << text("https://a.example/") << text("A");

    // One tab with the entries 0, 1 and 2, the last one selected. The rows below copy this log and
    // go on from there.
    const SnssLog history = SnssLog()
                                .windowType(1)
                                .tab(1, 5, 0, "https://one.example/", "One")
                                .navigation(5, 1, "https://two.example/", "Two")
                                .navigation(5, 2, "https://three.example/", "Three")
                                .selectedNavigation(5, 2)
                                .selectedTab(1, 0);
    QTest::newRow("newest entry") << history.bytes() << text("https://three.example/") << text("Three");
    QTest::newRow("went back") << SnssLog(history).selectedNavigation(5, 1).bytes() << text("https://two.example/")
                               << text("Two");
    // Selecting entry 0 and pruning from index 1 leaves "One" alone, and the new page then takes
    // index 1.
    QTest::newRow("went back, then elsewhere") << SnssLog(history)
                                                      .selectedNavigation(5, 0)
                                                      .prunedFromBack(5, 1)
                                                      .navigation(5, 1, "https://four.example/", "Four")
                                                      .selectedNavigation(5, 1)
                                                      .bytes()
                                               << text("https://four.example/") << text("Four");
    // Removes two entries from index 0 on, so "Three" moves from index 2 to 0. No new selection is
    // logged, yet "Three" is still expected.
    QTest::newRow("oldest entries pruned")
        << SnssLog(history).pruned(5, 0, 2).bytes() << text("https://three.example/") << text("Three");
    // A second navigation command for the same index replaces the entry.
    QTest::newRow("title updated")
        << SnssLog(history).navigation(5, 2, "https://three.example/", "Three, loaded").bytes()
        << text("https://three.example/") << text("Three, loaded");

    const SnssLog twoWindows = SnssLog()
                                   .windowType(1)
                                   .tab(1, 1, 0, "https://w1.example/", "Window 1")
                                   .selectedTab(1, 0)
                                   .windowType(2)
                                   .tab(2, 2, 0, "https://w2.example/", "Window 2")
                                   .selectedTab(2, 0);
    QTest::newRow("no active window: the oldest")
        << twoWindows.bytes() << text("https://w1.example/") << text("Window 1");
    QTest::newRow("active window") << SnssLog(twoWindows).activeWindow(2).bytes() << text("https://w2.example/")
                                   << text("Window 2");
    // The closed window can no longer be the active one, so the result is that of the remaining
    // window.
    QTest::newRow("active window closed") << SnssLog(twoWindows).activeWindow(2).windowClosed(2).bytes()
                                          << text("https://w1.example/") << text("Window 1");
    // Ids 255 and 99 are skipped by their size, and the command after them must still take effect.
    QTest::newRow("marker and unknown commands passed over")
        << SnssLog(twoWindows).marker().command(99, "future").activeWindow(2).bytes() << text("https://w2.example/")
        << text("Window 2");
    // The last command announces five bytes and has three left, so it does not count. The commands
    // before it do, which gives the same result as a log without an active window.
    QTest::newRow("last command cut short")
        << SnssLog(twoWindows).activeWindow(2).bytes().chopped(2) << text("https://w1.example/") << text("Window 1");
    // An active window command without a window id. Reading stops there, so the valid command
    // behind it has no effect, but what was read before is kept.
    QTest::newRow("malformed command ends the log")
        << SnssLog(twoWindows).ints(20, {}).activeWindow(2).bytes() << text("https://w1.example/") << text("Window 1");
    QTest::newRow("version 1") << SnssLog(1).windowType(3).tab(3, 4, 0, "https://v1.example/", "V1").bytes()
                               << text("https://v1.example/") << text("V1");
    QTest::newRow("window never typed") << SnssLog().tab(1, 4, 0, "https://x.example/", "X").bytes() << text(nullptr)
                                        << text(nullptr);
    QTest::newRow("only tab closed")
        << SnssLog().windowType(1).tab(1, 4, 0, "https://x.example/", "X").tabClosed(4).bytes() << text(nullptr)
        << text(nullptr);
    // The commands are written in plain form here too, so it is the version number 4 that makes
    // the reader refuse the log.
    QTest::newRow("encrypted") << SnssLog(4).windowType(1).tab(1, 4, 0, "https://x.example/", "X").bytes()
                               << text(nullptr) << text(nullptr);
    QTest::newRow("newer version") << SnssLog(6).windowType(1).tab(1, 4, 0, "https://x.example/", "X").bytes()
                                   << text(nullptr) << text(nullptr);
    // The four letters and two of the version's four bytes.
    QTest::newRow("header cut short") << QByteArray("SNSS\x03\0", 6) << text(nullptr) << text(nullptr);
    QTest::newRow("not a session log") << QByteArray("PK\x03\x04 a zip file") << text(nullptr) << text(nullptr);
}

void TestBrowserCapture::chromium()
{
    QFETCH(QByteArray, log);
    QFETCH(OptionalText, url);
    QFETCH(OptionalText, title);
    const BrowserPage page = readChromiumSession(log);
    QCOMPARE(page.url, url);
    QCOMPARE(page.title, title);
}

void TestBrowserCapture::chromiumFileWrittenByChromium()
{
    // A session log as headless Chromium 156 wrote it, after the page replaced its history state.
    const BrowserPage page = readChromiumSession(readFixture(QStringLiteral("chromium/replaced-state.snss")));
    QCOMPARE(page.url, text("http://127.0.0.1:8765/push.html#shown"));
    QCOMPARE(page.title, text("Vemko test page"));
}

void TestBrowserCapture::chromiumNewestSessionFile()
{
    const SessionLocations home = SessionLocations::underHome(m_homes.filePath(QStringLiteral("chromium-files")));
    // The profile is not called Default, so the reader has to take its name from last_used in
    // Local State.
    const QString sessions = home.configHome + "/chromium/Work/Sessions/";
    write(home.configHome + "/chromium/Local State", R"({"profile":{"last_used":"Work"}})");
    // The names are set against the times: the higher number belongs to the older file, so picking
    // by name would give the wrong page.
    write(sessions + "Session_13400000000000002", oneTabLog("https://older.example/", "Older"));
    write(sessions + "Session_13400000000000001", oneTabLog("https://newer.example/", "Newer"));
    write(sessions + "Tabs_13400000000000001", oneTabLog("https://closed-tabs.example/", "Closed tabs"));
    QFile newest(sessions + "Session_13400000000000001");
    // setFileTime needs an open file, and ReadWrite keeps the content that WriteOnly would have
    // cut off.
    QVERIFY(newest.open(QIODevice::ReadWrite));
    // The files are written within moments of each other and their times could be equal, so this
    // one is set a minute ahead.
    QVERIFY(newest.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));

    // Camino is the slot for Chromium, so this goes through the whole lookup from the home
    // directory to the file.
    const BrowserPage page = readerForSlot(BrowserSlot::Camino).currentPage(home);
    QCOMPARE(page.url, text("https://newer.example/"));
}

void TestBrowserCapture::falkon_data()
{
    QTest::addColumn<QByteArray>("session");
    QTest::addColumn<OptionalText>("url");
    QTest::addColumn<OptionalText>("title");

    // The current tab is the third, behind one tab with an icon and one without. A reader that
    // gets past an image wrongly would not arrive at "Three".
    const FalkonWindow first{2,
                             {{QStringLiteral("One"), QStringLiteral("https://one.example/"), true},
                              {QStringLiteral("Two"), QStringLiteral("https://two.example/"), false},
                              {QStringLiteral("Three"), QStringLiteral("https://three.example/"), true}}};
    const FalkonWindow second{0, {{QStringLiteral("Other"), QStringLiteral("https://other.example/"), true}}};
    QTest::newRow("current tab after tabs with icons")
        << falkonSession({first, second}) << text("https://three.example/") << text("Three");
    // The index 5 is beyond the three tabs, so the first one is expected.
    QTest::newRow("current tab out of range: the first")
        << falkonSession({{5, first.tabs}}) << text("https://one.example/") << text("One");
    // Tab version 3 has the pinned and zoom fields but not the parent, child and plugin fields.
    QTest::newRow("older tabs") << falkonSession({first}, 4, 3) << text("https://three.example/") << text("Three");
    // A reader cannot know how long an unknown tab version is, so it cannot get past the first two
    // tabs to the current one.
    QTest::newRow("newer tabs before the current one")
        << falkonSession({first}, 4, 7) << text(nullptr) << text(nullptr);
    QTest::newRow("newer session version") << falkonSession({first}, 5) << text(nullptr) << text(nullptr);
    QTest::newRow("no window") << falkonSession({}) << text(nullptr) << text(nullptr);
    QTest::newRow("cut short") << falkonSession({first}).left(300) << text(nullptr) << text(nullptr);
}

void TestBrowserCapture::falkon()
{
    QFETCH(QByteArray, session);
    QFETCH(OptionalText, url);
    QFETCH(OptionalText, title);
    const BrowserPage page = readFalkonSession(session);
    QCOMPARE(page.url, url);
    QCOMPARE(page.title, title);
}

// Creates the QCoreApplication that systemProcessListHoldsThisProgram asks for the path of the
// running program.
QTEST_GUILESS_MAIN(TestBrowserCapture)
#include "tst_browsercapture.moc"
