#include "UrlResolution.h"

#include <QTest>
#include <string>

namespace {

FixedString fixed(const QByteArray& bytes)
{
    FixedString text;
    text.assign(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return text;
}

QByteArray bytesOf(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

/// The reference resolved by a ReferenceResolver, its two pieces joined.
QByteArray resolvedOnce(const ParsedUrl& page, int scheme, const QByteArray& reference)
{
    const ReferenceResolver resolver(page, scheme);
    const ResolvedReference resolved =
        resolver.resolve(std::string_view(reference.constData(), static_cast<std::size_t>(reference.size())));
    return bytesOf(resolved.base) + bytesOf(resolved.rest);
}

} // namespace

/// Splitting page addresses and resolving references against them.
class TestUrlResolution : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesAddress_data();
    void parsesAddress();
    void resolvesReference_data();
    void resolvesReference();
    void cutsResultAt255Bytes();
    void baseForLongAddress_data();
    void baseForLongAddress();
};

void TestUrlResolution::parsesAddress_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArray>("directory");
    QTest::addColumn<QByteArray>("segments"); // joined by "|"

    QTest::newRow("plain") << QByteArray("http://host/a/b/page.html") << 1 << QByteArray("host") << QByteArray("a/b")
                           << QByteArray("a|b");
    QTest::newRow("empty") << QByteArray() << 1 << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("ftp") << QByteArray("ftp://files/pub/x.txt") << 2 << QByteArray("files") << QByteArray("pub")
                         << QByteArray("pub");
    QTest::newRow("https") << QByteArray("https://host/x") << 3 << QByteArray("host") << QByteArray() << QByteArray();
    QTest::newRow("capital scheme is http")
        << QByteArray("HTTPS://host/a/p.html") << 1 << QByteArray("host") << QByteArray("a") << QByteArray("a");
    QTest::newRow("no path") << QByteArray("http://host") << 1 << QByteArray("host") << QByteArray() << QByteArray();
    QTest::newRow("trailing slash") << QByteArray("http://host/a/") << 1 << QByteArray("host") << QByteArray("a")
                                    << QByteArray("a");
    QTest::newRow("query with slash") << QByteArray("http://host/a/p.cgi?r=/b/c") << 1 << QByteArray("host")
                                      << QByteArray("a") << QByteArray("a");
    QTest::newRow("dollar") << QByteArray("http://host/a/b$c/d/p.html") << 1 << QByteArray("host") << QByteArray("a")
                            << QByteArray("a");
    QTest::newRow("fragment with slash") << QByteArray("http://host/a/p.html#x/y/z") << 1 << QByteArray("host")
                                         << QByteArray("a") << QByteArray("a");
    QTest::newRow("user password port") << QByteArray("http://me:secret@host:8080/a/b/p.html") << 1
                                        << QByteArray("me:secret@host:8080") << QByteArray("a/b") << QByteArray("a|b");
    QTest::newRow("empty segments dropped")
        << QByteArray("http://host/a//b/p") << 1 << QByteArray("host") << QByteArray("a//b") << QByteArray("a|b");
    QTest::newRow("double slash after host")
        << QByteArray("http://host//p") << 1 << QByteArray("host") << QByteArray() << QByteArray();
    QTest::newRow("no scheme separator") << QByteArray("host/a/b/p.html") << 1 << QByteArray() << QByteArray("a/b")
                                         << QByteArray("a|b");
    QTest::newRow("leading colon") << QByteArray("::ftp://h/d/p") << 2 << QByteArray("h") << QByteArray("d")
                                   << QByteArray("d");
}

void TestUrlResolution::parsesAddress()
{
    QFETCH(QByteArray, address);
    QFETCH(int, scheme);
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, directory);
    QFETCH(QByteArray, segments);

    const ParsedUrl parsed(fixed(address));
    QCOMPARE(parsed.schemeCode(), scheme);
    QCOMPARE(bytesOf(parsed.host().view()), host);
    QCOMPARE(bytesOf(parsed.directory().view()), directory);
    QByteArrayList pieces;
    for (const FixedString& segment : parsed.directorySegments())
        pieces << bytesOf(segment.view());
    QCOMPARE(pieces.join('|'), segments);
}

void TestUrlResolution::resolvesReference_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("reference");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray page("http://host/a/b/page.html");
    QTest::newRow("relative") << page << QByteArray("img/x.gif") << QByteArray("http://host/a/b/img/x.gif");
    QTest::newRow("dot slash") << page << QByteArray("./x.gif") << QByteArray("http://host/a/b/x.gif");
    QTest::newRow("root") << page << QByteArray("/x.gif") << QByteArray("http://host/x.gif");
    QTest::newRow("up one") << page << QByteArray("../x.gif") << QByteArray("http://host/a/x.gif");
    QTest::newRow("up two") << page << QByteArray("../../x.gif") << QByteArray("http://host/x.gif");
    QTest::newRow("up past the root") << page << QByteArray("../../../../x.gif") << QByteArray("http://host/x.gif");
    QTest::newRow("scheme relative") << page << QByteArray("//cdn/x.js") << QByteArray("http://cdn/x.js");
    QTest::newRow("absolute") << page << QByteArray("https://other/x.html") << QByteArray("https://other/x.html");
    QTest::newRow("separator in query") << page << QByteArray("go.php?to=http://other/")
                                        << QByteArray("go.php?to=http://other/");
    QTest::newRow("empty") << page << QByteArray() << QByteArray("http://host/a/b/");
    QTest::newRow("query") << page << QByteArray("?q=1") << QByteArray("http://host/a/b/?q=1");
    QTest::newRow("dot slash dropped once") << page << QByteArray("././x.gif") << QByteArray("http://host/a/b/./x.gif");
    QTest::newRow("every up counted") << page << QByteArray("../c/../x.gif") << QByteArray("http://host/./x.gif");
    // A reference with a scheme names something of its own: it is never joined to the page.
    QTest::newRow("javascript") << page << QByteArray("javascript:go()") << QByteArray("javascript:go()");
    QTest::newRow("data") << page << QByteArray("data:image/png;base64,iVBORw0KGgo=/..")
                          << QByteArray("data:image/png;base64,iVBORw0KGgo=/..");
    QTest::newRow("mailto") << page << QByteArray("mailto:ann@example.org?subject=Hi")
                            << QByteArray("mailto:ann@example.org?subject=Hi");
    QTest::newRow("tel") << page << QByteArray("tel:+49-30-1234") << QByteArray("tel:+49-30-1234");
    QTest::newRow("cid") << page << QByteArray("cid:logo@example.org") << QByteArray("cid:logo@example.org");
    QTest::newRow("scheme in capitals") << page << QByteArray("JaVaScRiPt:go()") << QByteArray("JaVaScRiPt:go()");
    QTest::newRow("scheme with + - .") << page << QByteArray("view-source+x.y:z") << QByteArray("view-source+x.y:z");
    QTest::newRow("one-letter scheme") << page << QByteArray("c:x") << QByteArray("c:x");
    QTest::newRow("scheme not starting with a letter")
        << page << QByteArray("1x:y") << QByteArray("http://host/a/b/1x:y");
    QTest::newRow("empty scheme") << page << QByteArray(":x") << QByteArray("http://host/a/b/:x");
    QTest::newRow("colon after a slash") << page << QByteArray("a/b:c") << QByteArray("http://host/a/b/a/b:c");
    QTest::newRow("colon after a blank") << page << QByteArray(" javascript:go()")
                                         << QByteArray("http://host/a/b/ javascript:go()");
    QTest::newRow("dot slash before a scheme")
        << page << QByteArray("./javascript:go()") << QByteArray("http://host/a/b/javascript:go()");
    QTest::newRow("no path") << QByteArray("http://host") << QByteArray("x.html") << QByteArray("http://host/x.html");
    QTest::newRow("no path, up") << QByteArray("http://host") << QByteArray("../x.html")
                                 << QByteArray("http://host/x.html");
    QTest::newRow("trailing slash") << QByteArray("http://host/a/") << QByteArray("x.html")
                                    << QByteArray("http://host/a/x.html");
    QTest::newRow("query with slash") << QByteArray("http://host/a/p.cgi?r=/b/c") << QByteArray("x.html")
                                      << QByteArray("http://host/a/x.html");
    QTest::newRow("dollar") << QByteArray("http://host/a/b$c/d/p.html") << QByteArray("x.html")
                            << QByteArray("http://host/a/x.html");
    QTest::newRow("capital scheme") << QByteArray("HTTPS://host/a/p.html") << QByteArray("x.html")
                                    << QByteArray("http://host/a/x.html");
    QTest::newRow("capital scheme, scheme relative")
        << QByteArray("HTTPS://host/a/p.html") << QByteArray("//cdn/y") << QByteArray("http://cdn/y");
    QTest::newRow("https page") << QByteArray("https://host/a/p.html") << QByteArray("//cdn/y")
                                << QByteArray("https://cdn/y");
    QTest::newRow("ftp page") << QByteArray("ftp://host/a/p.html") << QByteArray("/y") << QByteArray("ftp://host/y");
    QTest::newRow("user password port") << QByteArray("http://me:pw@host:81/a/p.html") << QByteArray("/x.gif")
                                        << QByteArray("http://me:pw@host:81/x.gif");
    QTest::newRow("user password port, up") << QByteArray("http://me:pw@host:81/a/b/p.html") << QByteArray("../x.gif")
                                            << QByteArray("http://me:pw@host:81/a/x.gif");
}

void TestUrlResolution::resolvesReference()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, reference);
    QFETCH(QByteArray, expected);

    const FixedString address = fixed(page);
    const ParsedUrl parsed(address);
    const FixedString result = resolveReference(address, parsed.schemeCode(), fixed(reference));
    QCOMPARE(bytesOf(result.view()), expected);
    QCOMPARE(bytesOf(resolveReference(parsed, parsed.schemeCode(), fixed(reference)).view()), expected);
    QCOMPARE(resolvedOnce(parsed, parsed.schemeCode(), reference), expected);
}

void TestUrlResolution::cutsResultAt255Bytes()
{
    const FixedString page = fixed("http://host/a/b/page.html");
    const QByteArray reference(250, 'x');
    const FixedString result = resolveReference(page, 1, fixed(reference));
    const QByteArray expected = QByteArray("http://host/a/b/" + reference).left(255);
    QCOMPARE(result.length(), 255u);
    QCOMPARE(bytesOf(result.view()), expected);
    QCOMPARE(resolvedOnce(ParsedUrl(page), 1, reference), expected);
    QCOMPARE(resolvedOnce(ParsedUrl(page), 1, "//" + reference), QByteArray("http://" + reference).left(255));
    // The reference itself is taken as a FixedString holds it.
    QCOMPARE(resolvedOnce(ParsedUrl(page), 1, "../x" + QByteArray(300, 'y')),
             bytesOf(resolveReference(page, 1, fixed("../x" + QByteArray(300, 'y'))).view()));
    QCOMPARE(resolvedOnce(ParsedUrl(page), 1, QByteArray("x.gif\0y", 7)), QByteArray("http://host/a/b/x.gif"));
}

void TestUrlResolution::baseForLongAddress_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("expected"); // empty: no base
    const QByteArray longQuery = "?q=" + QByteArray(300, 'q');
    const QByteArray longName = QByteArray(300, 'n') + ".html";
    QTest::newRow("fits as typed") << QByteArray("http://host/a/p.html?x#y") << QByteArray("http://host/a/p.html?x#y");
    QTest::newRow("long query") << QByteArray("http://host/a/b/p.cgi" + longQuery) << QByteArray("http://host/a/b/");
    QTest::newRow("long file name") << QByteArray("http://host/a/" + longName) << QByteArray("http://host/a/");
    QTest::newRow("long fragment") << QByteArray("http://host/p.html#" + QByteArray(300, 'f'))
                                   << QByteArray("http://host/");
    QTest::newRow("question mark in directory")
        << QByteArray("http://host/a?b/c/p.cgi?" + QByteArray(300, 'q')) << QByteArray("http://host/a?b/c/?");
    QTest::newRow("dollar in host") << QByteArray("http://ho$t/a/b$/c/p?" + QByteArray(300, 'q'))
                                    << QByteArray("http://ho$t/a/$");
    QTest::newRow("long directory") << QByteArray("http://host/" + QByteArray(300, 'd') + "/p.html") << QByteArray();
    QTest::newRow("long host") << QByteArray("http://" + QByteArray(300, 'h')) << QByteArray();
}

void TestUrlResolution::baseForLongAddress()
{
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, expected);

    const std::optional<std::string> base =
        baseAddressForRelinking(std::string_view(address.constData(), static_cast<std::size_t>(address.size())));
    if (expected.isEmpty()) {
        QVERIFY(!base);
        return;
    }
    QVERIFY(base);
    QCOMPARE(QByteArray::fromStdString(*base), expected);
}

QTEST_GUILESS_MAIN(TestUrlResolution)
#include "tst_urlresolution.moc"
