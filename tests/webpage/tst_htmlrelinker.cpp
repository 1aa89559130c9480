/*
 * Tests the relinking of pages in two ways: worked cases with literal results, and comparison with
 * the plain implementation on generated, stored and randomly changed pages. The small helpers
 * convert between QByteArray and the relinker's own text types and flatten lists and tables into
 * bytes, so that a failed comparison prints readable text. compareWithReference is the common path
 * of the differential tests; it checks dot words, then the attribute table, then the whole
 * rewrite. Random input comes from fixed seeds, so a failure can be repeated. The last test runs
 * the relink tool as a separate process and expects the same bytes as a call made here.
 */
#include "HtmlRelinker.h"
#include "PageGenerator.h"
#include "ReferenceRelinker.h"
#include "UrlResolution.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <memory>
#include <random>

namespace {

const char* const kPage = "http://host/dir/page.html";

// Splits the list at blanks and skips empty pieces, so an empty list gives an empty table. Keys go
// in as written, dot and letter case included; the lookup uses lower case, so a key in capitals
// never matches.
std::unique_ptr<ExtensionMappingTable> extensionsOf(const QByteArray& list)
{
    auto table = std::make_unique<ExtensionMappingTable>();
    for (const QByteArray& extension : list.split(' ')) {
        if (!extension.isEmpty())
            table->findOrInsert(std::string_view(extension.constData(), static_cast<std::size_t>(extension.size())));
    }
    return table;
}

// Borrows the bytes; the array must outlive the view.
std::string_view viewOf(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QByteArray bytesOf(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Passes the length along, so a NUL inside the bytes does not end the text here.
GrowableText textOf(const QByteArray& bytes)
{
    GrowableText text;
    text.assign(viewOf(bytes));
    return text;
}

FixedString fixed(const char* text)
{
    return FixedString(text);
}

// Keeps order and duplicates. '|' is not among the characters a dot word may hold, so it separates
// them without doubt.
QByteArray joined(const FixedStringList& list)
{
    QByteArrayList items;
    for (const FixedString& item : list)
        items << bytesOf(item.view());
    return items.join('|');
}

// Writes entries in table order, so comparing two dumps checks order as well as keys and values.
QByteArray dump(const LinkTable& table)
{
    QByteArray text;
    for (const auto& entry : table)
        text += bytesOf(entry.key.view()) + " => " + bytesOf(entry.value.view()) + '\n';
    return text;
}

/// "key=>value|key=>value", in table order.
void fillTable(LinkTable& table, const QByteArray& entries)
{
    for (const QByteArray& entry : entries.split('|')) {
        // The first arrow splits the entry: "=>V" enters an empty key, and an entry without an
        // arrow is skipped.
        const qsizetype arrow = entry.indexOf("=>");
        if (arrow < 0)
            continue;
        // The temporary arrays from left and mid live until the end of this statement, which keeps
        // both views valid while they are read.
        table.findOrInsert(viewOf(entry.left(arrow))).value.assign(viewOf(entry.mid(arrow + 2)));
    }
}

// Works on its own copy of the page, since relinkPage rewrites the text in place; the page handed
// in can be used again for the other implementation.
QByteArray relinkedFast(const QByteArray& address, const QByteArray& page, const ExtensionMappingTable& extensions)
{
    FixedString pageAddress;
    pageAddress.assign(viewOf(address));
    GrowableText text = textOf(page);
    relinkPage(pageAddress, text, extensions);
    return bytesOf(text.view());
}

QByteArray relinkedByReference(const QByteArray& address, const QByteArray& page,
                               const ExtensionMappingTable& extensions)
{
    FixedString pageAddress;
    pageAddress.assign(viewOf(address));
    GrowableText text = textOf(page);
    reference::relinkPage(pageAddress, text, extensions);
    return bytesOf(text.view());
}

/// Both implementations, pass by pass, so that a difference names the pass that made it.
void compareWithReference(const QByteArray& address, const QByteArray& page, const ExtensionMappingTable& extensions)
{
    // relinkPage drops what follows the first NUL, but the single passes are called directly here,
    // so they get the page already cut. The whole rewrite below gets the full bytes and has to cut
    // them itself.
    GrowableText text = textOf(page.left(page.indexOf('\0') < 0 ? page.size() : page.indexOf('\0')));
    QCOMPARE(joined(findDotLinks(text, extensions)), joined(reference::findDotLinks(text, extensions)));

    FixedString pageAddress;
    pageAddress.assign(viewOf(address));
    // Both attribute passes get the same scheme code, so a difference can't come from parsing the
    // address.
    const int scheme = ParsedUrl(pageAddress).schemeCode();
    LinkTable fast;
    LinkTable slow;
    findAttributeLinks(pageAddress, scheme, text, fast);
    reference::findAttributeLinks(pageAddress, scheme, text, slow);
    QCOMPARE(dump(fast), dump(slow));

    QCOMPARE(relinkedFast(address, page, extensions), relinkedByReference(address, page, extensions));
}

// ".c" can pass only through the table, since the short-token rule refuses one-byte endings; the
// others keep ordinary names in play.
const char* const kDifferentialExtensions = ".gif .png .html .c .pdf .js .css";

} // namespace

/// The relinker's three passes and the whole rewrite, checked against worked cases and against
/// the plain implementation of the same rules in ReferenceRelinker.
class TestHtmlRelinker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs each test with the _data slot of the same name and runs it once per row, so
    // the two must be renamed together.
    void relinksPage_data();
    void relinksPage();
    void findsDotLinks_data();
    void findsDotLinks();
    void findsAttributeLinksInRowOrder();
    void appliesLinkTable_data();
    void appliesLinkTable();
    void matchesReferenceOnGeneratedPages_data();
    void matchesReferenceOnGeneratedPages();
    void matchesReferenceOnCorpus();
    void matchesReferenceWhereCutsJoinMarks_data();
    void matchesReferenceWhereCutsJoinMarks();
    void matchesReferenceOnLargePage();
    void matchesReferenceWithShapeChangingEntries_data();
    void matchesReferenceWithShapeChangingEntries();
    void relinkToolRelinksThePage_data();
    void relinkToolRelinksThePage();
};

void TestHtmlRelinker::relinksPage_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("extensions");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray common(".gif .png .html .js");
    QTest::newRow("src in double quotes") << QByteArray("<img src=\"images/logo.gif\">") << common
                                          << QByteArray("<img src=\"http://host/dir/images/logo.gif\">");
    QTest::newRow("url() bare") << QByteArray("<div style=\"background:url(bg.png)\">") << common
                                << QByteArray("<div style=\"background:url(http://host/dir/bg.png)\">");
    QTest::newRow("url() in quotes") << QByteArray("a{background:url('bg.png')} b{background:url(\"bg.png\")}")
                                     << common
                                     << QByteArray("a{background:url('http://host/dir/bg.png')} "
                                                   "b{background:url(\"http://host/dir/bg.png\")}");
    // The bare href puts page.html into the table, but a key is replaced only between two quotes
    // or two parentheses, so this page stays as it is.
    QTest::newRow("unquoted href entered, not applied")
        << QByteArray("<a href=page.html>x</a>") << common << QByteArray("<a href=page.html>x</a>");
    QTest::newRow("unquoted href applied where quoted")
        << QByteArray("<a href=page.html>x</a><form action='page.html'>") << common
        << QByteArray("<a href=page.html>x</a><form action='http://host/dir/page.html'>");
    QTest::newRow("#top and mailto: untouched")
        << QByteArray("<a href=\"#top\">t</a><a href=\"mailto:me@example.org\">m</a> \"mailto:you@example.org\"")
        << common
        << QByteArray("<a href=\"#top\">t</a><a href=\"mailto:me@example.org\">m</a> \"mailto:you@example.org\"");
    QTest::newRow("schemes kept as they are")
        << QByteArray("<a href=\"javascript:show()\">j</a><img src=\"data:image/gif;base64,R0lGOD/x.gif\">"
                      "<a href='tel:+49301234'>t</a><img src=\"cid:logo.gif@x\"><a href=\"Mailto:a@b.html\">")
        << common
        << QByteArray("<a href=\"javascript:show()\">j</a><img src=\"data:image/gif;base64,R0lGOD/x.gif\">"
                      "<a href='tel:+49301234'>t</a><img src=\"cid:logo.gif@x\"><a href=\"Mailto:a@b.html\">");
    // The word in the first parentheses starts with a scheme and is dropped; x.gif has none and is
    // resolved.
    QTest::newRow("scheme-like dot-word in text kept") << QByteArray("see (cid:part.gif) and (x.gif)") << common
                                                       << QByteArray("see (cid:part.gif) and (http://host/dir/x.gif)");
    QTest::newRow("colon after a slash is relative")
        << QByteArray("<img src=\"a/b:c.gif\">") << common << QByteArray("<img src=\"http://host/dir/a/b:c.gif\">");
    QTest::newRow("absolute unchanged") << QByteArray("<script src=\"https://other/x.js\"></script>") << common
                                        << QByteArray("<script src=\"https://other/x.js\"></script>");
    QTest::newRow("quoted dot-word in text") << QByteArray("Start at \"index.html\" please.") << common
                                             << QByteArray("Start at \"http://host/dir/index.html\" please.");
    // The short-token rule looks for a letter from the second byte of the ending on. "c" has no
    // second byte, so only a table entry, as in the next row, lets it through.
    QTest::newRow("one-byte extension not in table") << QByteArray("see 'x.c'") << common << QByteArray("see 'x.c'");
    QTest::newRow("one-byte extension in table")
        << QByteArray("see 'x.c'") << QByteArray(".c") << QByteArray("see 'http://host/dir/x.c'");
    QTest::newRow("pdf through the table")
        << QByteArray("get (report.pdf)") << QByteArray(".pdf") << QByteArray("get (http://host/dir/report.pdf)");
    // With an empty table, "pdf" still passes: three bytes, and "d" and "f" are letters.
    QTest::newRow("pdf through the short-token rule")
        << QByteArray("get (report.pdf)") << QByteArray() << QByteArray("get (http://host/dir/report.pdf)");
    // No stop character follows the word, so it is never collected although "(" stands before it.
    QTest::newRow("dot-word at the very end") << QByteArray("last (end.gif") << common << QByteArray("last (end.gif");
    QTest::newRow("fragment through the href") << QByteArray("<a href=\"page.html#part\">p</a>") << common
                                               << QByteArray("<a href=\"http://host/dir/page.html#part\">p</a>");
    // The ending here is "html#part", nine bytes and not in the table, so no dot word results. In
    // the row above the href mark finds the value without looking at its ending.
    QTest::newRow("fragment not a dot-word")
        << QByteArray("go \"page.html#part\"") << common << QByteArray("go \"page.html#part\"");
    // The table holds both spellings, but the first entry replaces both places because the search
    // ignores case. The second entry then finds no quoted A.GIF left.
    QTest::newRow("keys differing in case") << QByteArray("\"a.gif\" \"A.GIF\"") << common
                                            << QByteArray("\"http://host/dir/a.gif\" \"http://host/dir/a.gif\"");
    QTest::newRow("empty href") << QByteArray("<a href=\"\">e</a>") << common << QByteArray("<a href=\"\">e</a>");
    QTest::newRow("nothing to relink") << QByteArray("Plain words, no links at all") << common
                                       << QByteArray("Plain words, no links at all");
    // The first match uses up the middle quote, so the second a.gif has no opening quote in that
    // search. Both words share one table entry, so no other search follows.
    QTest::newRow("shared quote taken once")
        << QByteArray("\"a.gif\"a.gif\"") << common << QByteArray("\"http://host/dir/a.gif\"a.gif\"");
    // The explicit length, 7 + 1 + 7 = 15, keeps the bytes behind the NUL in the array; without it
    // the input would already end there and the row would test nothing.
    QTest::newRow("text ends at NUL") << QByteArray("\"a.gif\"\0\"b.gif\"", 15) << common
                                      << QByteArray("\"http://host/dir/a.gif\"");
}

void TestHtmlRelinker::relinksPage()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, extensions);
    QFETCH(QByteArray, expected);

    const auto table = extensionsOf(extensions);
    // Both implementations are held to the literal result, so a mistake they share would still
    // show.
    QCOMPARE(relinkedFast(kPage, page, *table), expected);
    QCOMPARE(relinkedByReference(kPage, page, *table), expected);
}

void TestHtmlRelinker::findsDotLinks_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("extensions");
    QTest::addColumn<QByteArray>("candidates");

    QTest::newRow("stop characters on both sides")
        << QByteArray("<a>x.gif</a>(y.png)'z.js'\"w.html\"") << QByteArray() << QByteArray("x.gif|y.png|z.js|w.html");
    QTest::newRow("line ends stop") << QByteArray("\na/b.gif\r") << QByteArray() << QByteArray("a/b.gif");
    QTest::newRow("no stop after the word") << QByteArray("\"a.gif\" b.gif") << QByteArray() << QByteArray("a.gif");
    // The blank is no stop, so the word is "see a.gif", and the blank then fails the URL character
    // test.
    QTest::newRow("space is taken, then refused") << QByteArray("\"see a.gif\"") << QByteArray() << QByteArray();
    // The walk backwards ends at index 1, so the "a" at index 0 is lost. In the next row nothing
    // at all is left before the dot.
    QTest::newRow("first byte never taken") << QByteArray("ab.gif\"") << QByteArray() << QByteArray("b.gif");
    QTest::newRow("dot at index 1 has no word before") << QByteArray("a.gif\"") << QByteArray() << QByteArray();
    // An empty ending passes the extension test and is refused by the length check after it.
    QTest::newRow("empty ending dropped") << QByteArray("\"ab.\"") << QByteArray() << QByteArray();
    // Without a table, bytes from the second on decide: "1b" has the letter b, "b1" and "123" have
    // only digits there, "c" has nothing there, and "abcde" is longer than four bytes.
    QTest::newRow("short-token rule") << QByteArray("\"a.b1\" \"a.1b\" \"a.123\" \"a.abcd\" \"a.abcde\" \"a.c\"")
                                      << QByteArray() << QByteArray("a.1b|a.abcd");
    // "-x" passes because only the x is looked at; in "--" the second byte is neither letter nor
    // digit.
    QTest::newRow("first byte of ending not examined")
        << QByteArray("\"a.-x\" \"a.--\"") << QByteArray() << QByteArray("a.-x");
    // JPEG would pass by the short-token rule too; Html5x has six bytes and needs the lowered
    // lookup. The candidates keep their spelling.
    QTest::newRow("table is looked up lowered")
        << QByteArray("\"a.JPEG\" \"a.Html5x\"") << QByteArray(".jpeg .html5x") << QByteArray("a.JPEG|a.Html5x");
    QTest::newRow("capital table keys never match") << QByteArray("\"a.c\"") << QByteArray(".C") << QByteArray();
    QTest::newRow("fragment and mailto dropped")
        << QByteArray("\"#a.gif\" \"MailTo:x@y.org\"") << QByteArray() << QByteArray();
    QTest::newRow("words with a scheme dropped")
        << QByteArray("\"data:a.gif\" (tel:1.gif) \"https://h/x.gif\" \"a/b:c.gif\"") << QByteArray()
        << QByteArray("a/b:c.gif");
    // In the first word the bytes of the accented letter are no URL characters. In the second the
    // ending "g{f" already fails the short-token rule.
    QTest::newRow("non-URL bytes refused") << QByteArray("\"a\xc3\xa9.gif\" \"a.g{f\"") << QByteArray() << QByteArray();
    // The first dot gives the ending "b.gif", five bytes and not in the table, so only the second
    // dot yields the word.
    QTest::newRow("every dot of a word") << QByteArray("\"a.b.gif\"") << QByteArray() << QByteArray("a.b.gif");
    QTest::newRow("duplicates kept") << QByteArray("(x.gif)(x.gif)") << QByteArray() << QByteArray("x.gif|x.gif");
    // The ending is tested on the full word before it is cut, so the candidate is kept although
    // its first 255 bytes no longer hold the ".gif".
    QTest::newRow("cut at 255 bytes") << QByteArray("\"" + QByteArray(300, 'a') + ".gif\"") << QByteArray()
                                      << QByteArray(QByteArray(300, 'a').left(255));
}

void TestHtmlRelinker::findsDotLinks()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, extensions);
    QFETCH(QByteArray, candidates);

    const auto table = extensionsOf(extensions);
    const GrowableText page = textOf(text);
    QCOMPARE(joined(findDotLinks(page, *table)), candidates);
    QCOMPARE(joined(reference::findDotLinks(page, *table)), candidates);
}

void TestHtmlRelinker::findsAttributeLinksInRowOrder()
{
    // "HREHREF=..." joins into a new HREF=" once the inner one has been taken out.
    const GrowableText page = textOf("<a HREF=\"one.html\"><img src='two.gif'><img SRC=three.gif alt>"
                                     "<a href=four.html><td background=\"five.png\"><a href=\"#top\">"
                                     "<a href=\"mailto:x@y\">HREHREF=\"gone\"F=\"joined\"");
    LinkTable table;
    findAttributeLinks(fixed(kPage), 1, page, table);
    QByteArrayList keys;
    for (const auto& entry : table)
        keys << bytesOf(entry.key.view());
    // Order follows the rows of marks, not the page: four.html stands before five.png in the page,
    // but the row for HREF= up to > comes after the one for background=". The #top and mailto:
    // values are cut out without being entered.
    QCOMPARE(keys.join('|'), QByteArray("one.html|gone|joined|two.gif|three.gif|five.png|four.html"));
    QCOMPARE(bytesOf(table.find("two.gif")->value.view()), QByteArray("http://host/dir/two.gif"));

    LinkTable slow;
    reference::findAttributeLinks(fixed(kPage), 1, page, slow);
    QCOMPARE(dump(table), dump(slow));
}

void TestHtmlRelinker::appliesLinkTable_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QByteArray>("expected");

    // Only a matching pair counts, so the mixed marks and the bare a at the end stay.
    QTest::newRow("three pairs") << QByteArray("\"a\" 'a' (a) \"a' (a\" a") << QByteArray("a=>V")
                                 << QByteArray("\"V\" 'V' (V) \"a' (a\" a");
    QTest::newRow("letter case ignored") << QByteArray("\"ImG.GiF\"") << QByteArray("img.gif=>V")
                                         << QByteArray("\"V\"");
    // The first match takes the quotes on both sides of the first a, which leaves the middle a
    // without an opening one; the search goes on behind it and finds the last.
    QTest::newRow("shared quote skipped by one entry")
        << QByteArray("\"a\"a\"a\"") << QByteArray("a=>V") << QByteArray("\"V\"a\"V\"");
    // The entry for "a" leaves "V"a" behind. The entry for "A" starts a new search, in which the
    // quote that closes V opens the remaining a.
    QTest::newRow("later spelling takes the skipped one")
        << QByteArray("\"a\"a\"") << QByteArray("a=>V|A=>W") << QByteArray("\"V\"W\"");
    QTest::newRow("inserted text not searched again")
        << QByteArray("\"x\" (x)") << QByteArray("x=>xx") << QByteArray("\"xx\" (xx)");
    // Entries run in table order: the first turns "a" into "b", and the second then changes both
    // places to "c".
    QTest::newRow("later entry rewrites an earlier value")
        << QByteArray("\"a\" \"b\"") << QByteArray("a=>b|b=>c") << QByteArray("\"c\" \"c\"");
    QTest::newRow("key holding quotes and parentheses")
        << QByteArray("<a href=\"javascript:show('x')\"> (javascript:show('x'))")
        << QByteArray("javascript:show('x')=>J('1')") << QByteArray("<a href=\"J('1')\"> (J('1'))");
    // The two possible matches share the quote in the middle, so only the first is replaced.
    QTest::newRow("overlapping matches of a quoted key")
        << QByteArray("\"a\"b\"a\"b\"") << QByteArray("a\"b=>V") << QByteArray("\"V\"a\"b\"");
    // After the first entry the page is "x"y" "x"y", so the key with a quote in it matches a value
    // just put in as well as the original text.
    QTest::newRow("value with a quote splits the stretch")
        << QByteArray("\"a\" \"x\"y\"") << QByteArray("a=>x\"y|x\"y=>Z") << QByteArray("\"Z\" \"Z\"");
    QTest::newRow("empty key never applied")
        << QByteArray("<a href=\"\">") << QByteArray("=>V") << QByteArray("<a href=\"\">");
    // The key () needs a pair around it, so (()) becomes (V); a bare () would not be touched.
    QTest::newRow("key made of pair characters")
        << QByteArray("(()) ('') \"''\"") << QByteArray("()=>V|''=>W") << QByteArray("(V) (W) \"W\"");
}

void TestHtmlRelinker::appliesLinkTable()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, expected);

    LinkTable links;
    // Table order is the order written in the row, and several rows depend on it.
    fillTable(links, table);
    GrowableText fast = textOf(page);
    applyLinkTable(fast, links);
    QCOMPARE(bytesOf(fast.view()), expected);
    // Starts from the page again, because the first call changed its own copy in place.
    GrowableText slow = textOf(page);
    reference::applyLinkTable(slow, links);
    QCOMPARE(bytesOf(slow.view()), expected);
}

void TestHtmlRelinker::matchesReferenceOnGeneratedPages_data()
{
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("address");
    // The address goes by seed % 4 and the size by seed % 10, so the 60000-byte pages, seeds 10,
    // 20, 30 and 40, get only the addresses for remainders 2 and 0.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const QByteArray address = seed % 4 == 0   ? QByteArray("HTTPS://Me:pw@Host:8080/a/b$c/d/p.cgi?r=/x/y")
                                   : seed % 4 == 1 ? QByteArray(kPage)
                                   : seed % 4 == 2 ? QByteArray("https://host")
                                                   : QByteArray("ftp://host/a/b/c/d/");
        QTest::addRow("seed %u", seed) << seed << (seed % 10 == 0 ? 60000 : 4000) << address;
    }
}

void TestHtmlRelinker::matchesReferenceOnGeneratedPages()
{
    QFETCH(unsigned, seed);
    QFETCH(int, size);
    QFETCH(QByteArray, address);

    const auto extensions = extensionsOf(kDifferentialExtensions);
    // The seed alone decides the page, so one failing row can be run again by its name.
    PageGenerator generator(seed);
    const std::string page = generator.page(static_cast<std::size_t>(size));
    compareWithReference(address, QByteArray::fromStdString(page), *extensions);

    // The same page with a few bytes changed at random.
    std::mt19937 random(seed);
    // The replacement bytes are ones the passes react to, such as quotes, parentheses, dots and
    // '='. The string has 12 characters, so % 12 never reaches its closing NUL.
    std::string mutated = page;
    for (int i = 0; i < 20; ++i)
        mutated[random() % mutated.size()] = "\"'()<>.= \n#x"[random() % 12];
    compareWithReference(address, QByteArray::fromStdString(mutated), *extensions);
}

void TestHtmlRelinker::matchesReferenceOnCorpus()
{
    // Each file: the page address on the first line, the page after it.
    const QDir corpus(QStringLiteral(VEMKO_WEBPAGE_FIXTURES "/relink-corpus"));
    const QStringList files = corpus.entryList(QDir::Files);
    // An empty or misplaced folder would otherwise pass without comparing anything.
    QVERIFY(!files.isEmpty());
    const auto extensions = extensionsOf(kDifferentialExtensions);
    for (const QString& name : files) {
        QFile file(corpus.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const qsizetype lineEnd = bytes.indexOf('\n');
        // A file without a line end is an address with an empty page.
        const QByteArray address = lineEnd < 0 ? bytes : bytes.left(lineEnd);
        const QByteArray page = lineEnd < 0 ? QByteArray() : bytes.mid(lineEnd + 1);
        // Keeps the address within the 255 bytes that a FixedString holds.
        compareWithReference(address.left(255), page, *extensions);
        // A failed QCOMPARE leaves only the helper, so the loop goes on. The failed state stays
        // set, which means files after the first bad one are named too; the first name printed is
        // the one to look at.
        if (QTest::currentTestFailed())
            qWarning() << "corpus file" << name;
    }
}

void TestHtmlRelinker::matchesReferenceWhereCutsJoinMarks_data()
{
    // One row's cuts join the bytes around them, and a later row's mark or value may stand across
    // the join: the rows must see the page as cut, not as written.
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("keys"); // the attribute links in table order
    // The HREF=" row takes out HREF="x.html", and the SR and C=" left on either side make the mark
    // SRC=" for the next row.
    QTest::newRow("mark joined around a cut")
        << QByteArray("<img SRHREF=\"x.html\"C=\"y.gif\">") << QByteArray("x.html|y.gif");
    QTest::newRow("\"=\" after the cut takes the letter before it")
        << QByteArray("<img SRCHREF=\"x.html\"=\"y.gif\">") << QByteArray("x.html|y.gif");
    // Once both quoted values are gone, "<a =c.png>" is left. The '=' has no attribute name before
    // it any more, so c.png must not be found.
    QTest::newRow("\"=\" after the cut loses its letter")
        << QByteArray("<a href=\"a.html\"SRC=\"b.gif\"=c.png>") << QByteArray("a.html|b.gif");
    QTest::newRow("cut at the page's start")
        << QByteArray("HREF=\"a.html\"=\"b\" SRC=\"c.gif\"") << QByteArray("a.html|c.gif");
    // The href inside the src value is cut first. The blanks on both sides of it stay, hence the
    // two blanks in the second key.
    QTest::newRow("value across an earlier cut")
        << QByteArray("<img src=\"a href=\"x.html\" b.gif\">") << QByteArray("x.html|a  b.gif");
    // The joined value has 400 bytes and the key keeps 255 of them, 200 a and 55 b.
    QTest::newRow("long value across an earlier cut")
        << QByteArray("<td background=\"" + QByteArray(200, 'a') + "HREF=\"x\"" + QByteArray(200, 'b') + "\">")
        << QByteArray("x|" + QByteArray(QByteArray(200, 'a') + QByteArray(200, 'b')).left(255));
    // Taking out "a" leaves HRHREF="b"EF="c"SR, then HREF="c"SR, so each cut makes the next match.
    QTest::newRow("joins in a chain") << QByteArray("HRHRHREF=\"a\"EF=\"b\"EF=\"c\"SR") << QByteArray("a|b|c");
    // After the HREF=" row has cut both quoted links, three blanks stand between x and y. The bare
    // row that ends at > comes before the one that ends at a blank, so it takes "x   y" whole.
    QTest::newRow("end mark beyond several cuts")
        << QByteArray("<a href=x href=\"1\" href=\"2\" y>") << QByteArray("1|2|x   y");
}

void TestHtmlRelinker::matchesReferenceWhereCutsJoinMarks()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, keys);

    LinkTable table;
    findAttributeLinks(fixed(kPage), 1, textOf(page), table);
    QByteArrayList found;
    for (const auto& entry : table)
        found << bytesOf(entry.key.view());
    QCOMPARE(found.join('|'), keys);
    // The key list alone would not show a wrong value or a wrong rewrite, so the page goes through
    // the full comparison too.
    compareWithReference(kPage, page, *extensionsOf(kDifferentialExtensions));
}

void TestHtmlRelinker::matchesReferenceOnLargePage()
{
    // Large enough for the attribute rows to run on a thread of their own, and, when no key or
    // value holds a quote or a parenthesis, for the page's halves to be rewritten at once.
    const auto extensions = extensionsOf(kDifferentialExtensions);
    PageGenerator generator(99);
    compareWithReference(kPage, QByteArray::fromStdString(generator.page(300000)), *extensions);

    // In this page no key can hold a quote or a parenthesis, since the pieces put none inside a
    // name. Numbers run from 0 to 399, so the same names come back many times in different
    // surroundings.
    std::mt19937 random(5);
    QByteArray page;
    while (page.size() < 300000) {
        const QByteArray n = QByteArray::number(random() % 400);
        switch (random() % 8) {
        case 0:
            page += "<img src=\"img/p" + n + ".gif\" alt=\"x\">";
            break;
        case 1:
            // Unquoted, so the key enters the table without this place being rewritten.
            page += "<a href=pages/c" + n + ".html>";
            break;
        case 2:
            page += "url(img/b" + n + ".png)(img/b" + n + ".png)";
            break;
        case 3:
            // The same images in capitals: a key of its own in the table, but also matched by the
            // lower-case key.
            page += "'IMG/P" + n + ".GIF'";
            break;
        case 4:
            // The middle quote is shared, so one search can replace only one of the two names.
            page += "\"img/p" + n + ".gif\"img/p" + n + ".gif\"";
            break;
        case 5:
            // A false start of HREF= that no other piece completes.
            page += "HRE";
            break;
        default:
            // The blanks make this word fail the URL character test, so the dots cost a search but
            // give no link.
            page += " text. more" + n + ".html\n";
        }
    }
    compareWithReference(kPage, page, *extensions);
}

void TestHtmlRelinker::matchesReferenceWithShapeChangingEntries_data()
{
    // Keys or values holding quotes or parentheses change where the pairs stand; a few of them are
    // applied one by one between the others, many of them over a list of nodes.
    QTest::addColumn<int>("scripts");
    QTest::addColumn<QByteArray>("address");
    QTest::newRow("none") << 0 << QByteArray(kPage);
    QTest::newRow("a few scripts") << 3 << QByteArray(kPage);
    QTest::newRow("many scripts") << 40 << QByteArray(kPage);
    QTest::newRow("parentheses in every value") << 0 << QByteArray("http://host/a(b)/p.html");
    QTest::newRow("a quote in every value") << 2 << QByteArray("http://host/it's/p.html");
}

void TestHtmlRelinker::matchesReferenceWithShapeChangingEntries()
{
    QFETCH(int, scripts);
    QFETCH(QByteArray, address);

    // The seed depends only on the number of scripts, so "none" and "parentheses in every value"
    // relink the same page and differ only in the address.
    std::mt19937 random(static_cast<unsigned>(scripts) + 1);
    QByteArray page;
    for (int i = 0; i < 3000; ++i) {
        const QByteArray n = QByteArray::number(random() % 50);
        switch (random() % 6) {
        case 0:
            // Without scripts the remainder below would divide by zero, so this case falls through
            // to the next.
            if (scripts > 0) {
                const QByteArray call = "javascript:show" + QByteArray::number(random() % scripts) + "('" + n + "')";
                // The same call stands in double quotes, bare, and in parentheses, with single
                // quotes and parentheses of its own inside.
                page += "<a href=\"" + call + "\">" + call + "</a> (" + call + ")";
                break;
            }
            [[fallthrough]];
        case 1:
            page += "<img src=\"img/p" + n + ".gif\">\"img/P" + n + ".GIF\"";
            break;
        case 2:
            page += "url(img/p" + n + ".gif)'img/p" + n + ".gif'";
            break;
        case 3:
            page += "\"img/p" + n + ".gif\"img/p" + n + ".gif\"";
            break;
        case 4:
            // With kPage these are the addresses that img/p names resolve to, so the page already
            // holds text equal to what the relinker puts in.
            page += "<a href=http://host/dir/img/p" + n + ".gif>x</a> \"http://host/dir/img/p" + n + ".gif\"";
            break;
        default:
            page += " text. more" + n + ".html\n";
        }
    }
    compareWithReference(address, page, *extensionsOf(kDifferentialExtensions));
}

void TestHtmlRelinker::relinkToolRelinksThePage_data()
{
    // "base" is the address that the expected result is relinked with. It equals the typed address
    // when that is short; the one with 300 q's is longer than 255 bytes and is expected to fall
    // back to its directory.
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("base");
    QTest::newRow("as typed") << QByteArray(kPage) << QByteArray(kPage);
    QTest::newRow("long query") << QByteArray("http://host/a/b/p.cgi?q=" + QByteArray(300, 'q'))
                                << QByteArray("http://host/a/b/");
}

void TestHtmlRelinker::relinkToolRelinksThePage()
{
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, base);

    // The tool loads the extension table as the application does; so does this process.
    loadExtensionMappings();
    PageGenerator generator(7);
    const QByteArray page = QByteArray::fromStdString(generator.page(20000));

    QProcess tool;
    tool.start(QStringLiteral(VEMKO_RELINK_TOOL), {QString::fromUtf8(address)});
    QVERIFY(tool.waitForStarted());
    tool.write(page);
    // Ends the tool's input. A tool that reads to the end would otherwise keep waiting until the
    // 60 seconds below are over.
    tool.closeWriteChannel();
    QVERIFY(tool.waitForFinished(60000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 0);
    const QByteArray output = tool.readAllStandardOutput();
    // Relinks with the base, not with the typed address, and with the table loaded above, which
    // must match the one the tool loads.
    QCOMPARE(output, relinkedFast(base, page, extensionMappingTable()));
    // If both sides left the page alone, the comparison above would still pass; this makes sure
    // that something was relinked.
    QVERIFY(output != page);
}

QTEST_GUILESS_MAIN(TestHtmlRelinker)
#include "tst_htmlrelinker.moc"
