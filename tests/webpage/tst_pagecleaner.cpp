/*
 * Runs cleanPage() over small snippets and one larger fixture page, and compares the markup, the
 * count of remote images and the list of their hosts with what is expected. Most tests are tables:
 * a function whose name ends in _data fills rows, and its partner runs once per row. Expected
 * pages are spelled out in full, so an unwanted change anywhere in the output fails the row. The
 * fixture tests also use the activecontent helpers as a second opinion on the result, and
 * replaceTags() to check that mail tags survive cleaning only where they may be filled in.
 */
#include "ActiveContent.h"
#include "PageCleaner.h"
#include "TagReplacement.h"

#include <QFile>
#include <QTest>

namespace {

// Builds the full page the cleaner writes. The parser supplies html, head and body even when the
// input has none, so a bare snippet still comes back inside this frame.
QString document(const QString& body, const QString& head = {})
{
    return QStringLiteral("<html><head>") + head + QStringLiteral("</head><body>") + body +
           QStringLiteral("</body></html>");
}

// Reads a page from the fixture directory, whose path is a string literal macro joined to "/" at
// compile time. A missing file ends the whole run through qFatal(), because an empty page would
// let the checks for removed content pass.
QString fixture(const QString& name)
{
    QFile file(QStringLiteral(VEMKO_WEBPAGE_FIXTURES "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the fixture %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

// Values for the tags, given by position. {toName} becomes "Ann <A&B>", which holds markup
// characters on purpose: a value put in unescaped would show up as a broken element.
TagGetters recipientTags()
{
    TagGetters getters{[] { return QStringLiteral("ann@example.org"); }, [] { return QStringLiteral("Ann <A&B>"); },
                       [] { return QStringLiteral("news@example.com"); }, [] { return QStringLiteral("News Desk"); },
                       [] { return QStringLiteral("Spring"); }};
    // The fixture uses {Company} only where it must stay unfilled, so "Acme" turning up in a mail
    // means that a tag in an address was replaced.
    getters.fields = {{QStringLiteral("Company"), QStringLiteral("Acme")}};
    return getters;
}

} // namespace

/// Cleaning a fetched page of everything that runs or acts, parsed as a browser parses it.
class TestPageCleaner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with the one of the same name plus _data, so both must be renamed
    // together.
    void cleansBody_data();
    void cleansBody();
    void cleansHead_data();
    void cleansHead();
    void fixtureLosesActiveContentOnly();
    void cleaningTwiceChangesNothing();
    void tagsFilledInOnlyInText();
    void countsRemoteImages_data();
    void countsRemoteImages();
    void deepPageCleaned();
};

// Rows for page bodies: first what must go, then what must stay. The expected text is the parsed
// tree written out again, so quotes, end tags and implied elements may differ from the input even
// where nothing was removed.
void TestPageCleaner::cleansBody_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");

    // Decodes both literals as UTF-8, since some rows hold characters outside ASCII, such as the
    // euro sign.
    const auto row = [](const char* name, const char* body, const char* expected) {
        QTest::newRow(name) << QString::fromUtf8(body) << QString::fromUtf8(expected);
    };
    // What goes.
    row("script", "<p>a<script>alert(1)</script>b</p>", "<p>ab</p>");
    row("script in capitals", "<SCRIPT type=text/javascript>alert(1)</SCRIPT>x", "x");
    // Only a real </script ends the element. The split '</scr'+'ipt>' is still script text, so
    // nothing of it may leak into the page before the x.
    row("script that hides its end", "<script>a='</scr'+'ipt>'</script>x", "x");
    row("event handlers", "<img src=\"a.gif\" onerror=\"x()\" OnLoad=\"y()\" alt=\"a\">",
        "<img src=\"a.gif\" alt=\"a\">");
    // Only the attribute goes. The element and its text stay, so the reader loses the link but not
    // the words.
    row("javascript: link", "<a href=\"javascript:x()\">t</a>", "<a>t</a>");
    row("javascript: in capitals", "<a href=\"JaVaScRiPt:x()\">t</a>", "<a>t</a>");
    row("javascript: after blanks", "<a href=\"  javascript:x()\">t</a>", "<a>t</a>");
    // Browsers skip control characters and blanks before a scheme, so the scheme has to be looked
    // for after them.
    row("javascript: after a control character", "<a href=\"&#1;&#31;javascript:x()\">t</a>", "<a>t</a>");
    // Browsers also drop tabs and line breaks anywhere in an address. "java", a tab and "script:"
    // therefore make a working javascript: link.
    row("javascript: with a tab inside", "<a href=\"java&#9;script:x()\">t</a>", "<a>t</a>");
    row("javascript: with a line break inside", "<a href=\"jav&#x0A;ascript:x()\">t</a>", "<a>t</a>");
    // The references decode to j, a and a colon. The check has to see the decoded value, as
    // comparing the source text would miss this one.
    row("javascript: by entities", "<a href=\"&#106;&#97;vascript&colon;x()\">t</a>", "<a>t</a>");
    row("vbscript:", "<a href=\"vbscript:msgbox(1)\">t</a>", "<a>t</a>");
    // The value decides, not the attribute's name: even data-x, which no browser follows by
    // itself, is dropped.
    row("javascript: in any attribute", "<div data-x=\"javascript:x()\" title=\"t\">d</div>",
        "<div title=\"t\">d</div>");
    // One bad candidate takes the whole srcset with it, including the harmless "a.png 1x". The src
    // still gives the image.
    row("javascript: in a srcset", "<img src=\"a.png\" srcset=\"a.png 1x, javascript:x() 2x\">", "<img src=\"a.png\">");
    // A data: address is refused in a link but kept in an img, as a later row shows, so the place
    // matters as well as the scheme.
    row("data: link", "<a href=\"data:text/html,&lt;script&gt;x()&lt;/script&gt;\">t</a>", "<a>t</a>");
    row("iframe", "<iframe src=\"http://ads/f.html\">inner</iframe>x", "x");
    // These go with their content, so the text "fallback" inside the object is lost too.
    row("object, param, embed, applet",
        "<object data=\"m.swf\"><param name=\"m\" value=\"m.swf\">fallback</object><embed src=\"m.swf\">"
        "<applet code=\"A.class\">a</applet>x",
        "x");
    // The form element itself is unwrapped: its children move up to its place, while input,
    // button, select and textarea go together with what they hold.
    row("form keeps its text, not its controls",
        "<form action=\"http://phish/\"><p>Log in</p><input name=\"u\"><button formaction=\"http://x/\">Go</button>"
        "<select><option>1</option></select><textarea>t</textarea><label>L</label></form>",
        "<p>Log in</p><label>L</label>");
    row("noscript", "a<noscript><img src=\"http://t/p.gif\"></noscript>x", "ax");
    row("template", "<template><script>x()</script></template>x", "x");
    // The drawing stays and loses only its script and handler. The self-closed circle comes back
    // with an explicit end tag.
    row("svg onload and script", "<svg onload=\"x()\" viewBox=\"0 0 1 1\"><script>x()</script><circle r=\"1\"/></svg>",
        "<svg viewBox=\"0 0 1 1\"><circle r=\"1\"></circle></svg>");
    row("svg javascript: link", "<svg><a xlink:href=\"javascript:x()\"><text>t</text></a></svg>",
        "<svg><a><text>t</text></a></svg>");
    // set and animate can write an attribute after the page has loaded, here a handler and a
    // javascript: href, so a check of the attributes present would not be enough.
    row("svg animation that sets an attribute",
        "<svg><a><set attributeName=\"onmouseover\" to=\"x()\"/><animate attributeName=\"href\" "
        "values=\"javascript:x()\"/><text>t</text></a></svg>",
        "<svg><a><text>t</text></a></svg>");
    // The whole style attribute goes, not just the declaration with the expression, and the match
    // ignores case.
    row("css expression", "<div style=\"width: EXPRESSION(x())\">d</div>", "<div>d</div>");
    // The parser also ends a comment at "--!>", so the script after it is real markup and must go.
    // The remaining " -->" is plain text, and its > is escaped.
    row("comment, also one that ends early", "a<!-- c -->b<!-- --!><script>x()</script> -->", "ab --&gt;");
    // Inside xmp, <b> is text and never an element. Written into a pre, it needs escaping or it
    // would turn into markup.
    row("raw text names shown as text", "<xmp><b>x</b></xmp>", "<pre>&lt;b&gt;x&lt;/b&gt;</pre>");
    // "<b</style>" opens an element named "b<", which is left out, its content kept.
    row("names that cannot be written", "<svg><style>a<b</style>c</svg>", "<svg><style>ac</style></svg>");
    // What stays.
    row("links and images", "<a href=\"http://h/p.html\" title=\"T\">p</a><img src=\"http://h/i.png\" alt=\"i\">",
        "<a href=\"http://h/p.html\" title=\"T\">p</a><img src=\"http://h/i.png\" alt=\"i\">");
    row("mailto:, tel:, cid: and data: images",
        "<a href=\"mailto:a@b.org\">m</a><a href=\"tel:+49\">t</a><img src=\"cid:x@y\"><img "
        "src=\"data:image/gif;base64,R0=\">",
        "<a href=\"mailto:a@b.org\">m</a><a href=\"tel:+49\">t</a><img src=\"cid:x@y\"><img "
        "src=\"data:image/gif;base64,R0=\">");
    // The parser adds the tbody and the writer quotes the border value, so neither counts as a
    // change made by cleaning.
    row("table", "<table border=1><tr><td background=\"http://h/c.png\">a</td></tr></table>",
        "<table border=\"1\"><tbody><tr><td background=\"http://h/c.png\">a</td></tr></tbody></table>");
    // References are decoded on reading, and only what text needs is escaped on writing: the quote
    // and the euro sign come back as plain characters.
    row("text escaped again", "<p>1 &lt; 2 &amp; &quot;3&quot; &gt; 0 &euro;</p>",
        "<p>1 &lt; 2 &amp; \"3\" &gt; 0 \u20ac</p>");
    row("attribute quotes escaped", "<p title='say \"hi\" &amp; go'>x</p>",
        "<p title=\"say &quot;hi&quot; &amp; go\">x</p>");
    // A parser drops one line break directly after <pre>. The text read here is "\nx", so the
    // writer must add a break, or each cleaning would eat a line.
    row("a line break after pre kept", "<pre>\n\nx</pre>", "<pre>\n\nx</pre>");
    // The parser gives SVG names their mixed case back: viewbox becomes viewBox. Written in lower
    // case, they would not match the names SVG defines.
    row("svg names in their case",
        "<svg viewbox=\"0 0 1 1\"><lineargradient id=\"g\"/><foreignObject><p>x</p></foreignObject></svg>",
        "<svg viewBox=\"0 0 1 1\"><linearGradient "
        "id=\"g\"></linearGradient><foreignObject><p>x</p></foreignObject></svg>");
    // Written raw, a carriage return would be read as a line feed by the next parser. As &#13; it
    // survives.
    row("control characters as references", "<p title=\"&#1;x&#13;\">a&#127;b</p>",
        "<p title=\"&#1;x&#13;\">a&#127;b</p>");
    row("void elements", "a<br>b<hr><img src=\"x\">", "a<br>b<hr><img src=\"x\">");
}

// Compares the whole page, so this also checks that the head stays empty for these snippets.
void TestPageCleaner::cleansBody()
{
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QCOMPARE(cleanPage(body).html, document(expected));
}

// Here the expected column holds the full page, because these rows differ in head, doctype or the
// presence of a body.
void TestPageCleaner::cleansHead_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("expected");

    // A refresh would send the reader elsewhere without a click. The value is matched whatever its
    // case, as "Refresh" shows.
    QTest::newRow("meta refresh") << QStringLiteral("<meta http-equiv=\"Refresh\" content=\"0; url=http://t/\">x")
                                  << document(QStringLiteral("x"));
    QTest::newRow("charset kept") << QStringLiteral("<meta charset=\"iso-8859-1\"><meta http-equiv=\"Content-Type\" "
                                                    "content=\"text/html; charset=iso-8859-1\">x")
                                  << document(QStringLiteral("x"),
                                              QStringLiteral("<meta charset=\"iso-8859-1\"><meta "
                                                             "http-equiv=\"Content-Type\" content=\"text/html; "
                                                             "charset=iso-8859-1\">"));
    // A frameset stands in place of the body. Once it is gone only the head is left, so document()
    // cannot build this result.
    QTest::newRow("frameset") << QStringLiteral("<frameset><frame src=\"a.html\"></frameset>")
                              << QStringLiteral("<html><head></head></html>");
    QTest::newRow("base") << QStringLiteral("<base href=\"http://other/\">x") << document(QStringLiteral("x"));
    // The rel value is matched as words in any case, so "Alternate Stylesheet" is kept. The line
    // break after { in the style comes from the writer, and keeps something like {to} in a
    // stylesheet from being taken for a mail tag.
    QTest::newRow("stylesheets kept, other links not")
        << QStringLiteral("<link rel=\"Alternate Stylesheet\" href=\"a.css\"><link rel=\"preload\" as=\"script\" "
                          "href=\"a.js\"><link rel=\"import\" href=\"a.html\"><style>p { color: red }</style>x")
        << document(QStringLiteral("x"), QStringLiteral("<link rel=\"Alternate Stylesheet\" href=\"a.css\"><style>p "
                                                        "{\n color: red }</style>"));
    QTest::newRow("active stylesheet") << QStringLiteral("<style>p { behavior: url(x.htc) }</style>x")
                                       << document(QStringLiteral("x"));
    // Each < in a stylesheet is written as the CSS escape \3c with a space that ends it. CSS reads
    // the same character, but no HTML parser can find a tag there.
    QTest::newRow("stylesheet holds no <")
        << QStringLiteral("<style>p::after { content: \"</p><img src=x onerror=y>\" }</style>")
        << document({}, QStringLiteral("<style>p::after {\n content: \"\\3c /p>\\3c img src=x onerror=y>\" }</style>"));
    QTest::newRow("doctype kept") << QStringLiteral("<!DOCTYPE html>x")
                                  << QStringLiteral("<!DOCTYPE html>") + document(QStringLiteral("x"));
    // The name comes back in lower case, while both identifiers must stay as they are: browsers
    // choose their layout mode by them.
    QTest::newRow("legacy doctype kept")
        << QStringLiteral(
               "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">x")
        << QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
                          "\"http://www.w3.org/TR/html4/strict.dtd\">") +
               document(QStringLiteral("x"));
}

void TestPageCleaner::cleansHead()
{
    QFETCH(QString, page);
    QFETCH(QString, expected);
    QCOMPARE(cleanPage(page).html, expected);
}

// Checks one realistic page from both sides: nothing active is left, and what a reader sees is
// still there.
void TestPageCleaner::fixtureLosesActiveContentOnly()
{
    const QString page = fixture(QStringLiteral("clean-corpus/active-content.html"));
    // Proves that the detector finds something in the raw fixture. Otherwise the empty result
    // after cleaning would mean nothing.
    QVERIFY(!activecontent::activeContentIn(page).isEmpty());
    const CleanedPage cleaned = cleanPage(page);
    QCOMPARE(activecontent::activeContentIn(cleaned.html), QStringList());

    // What a reader sees stays: text, links, images, the table, stylesheets, the character set.
    for (const char* kept :
         {"<meta charset=\"utf-8\">", "<title>Spring news for {toName}</title>",
          "<link rel=\"stylesheet\" href=\"http://www.example.com/style.css\">", "<body bgcolor=\"#ffffff\">",
          "<h1>Spring news</h1>", "Dear {toName}, our <a href=\"http://www.example.com/offers.html\">offers</a>",
          "<a href=\"mailto:sales@example.com\">mail us</a>", "<a href=\"tel:+4930123456\">call us</a>",
          "<img src=\"http://img.example.com/logo.png\" alt=\"Logo\">", "<img src=\"cid:banner@example.com\"",
          "<img src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\" alt=\"inline\">", "<p>Your account</p>",
          "<td background=\"http://img.example.com/cell.png\">Price</td><td>9 \u20ac</td>",
          "<div style=\"color: red\">red</div>", "<p>Thanks, {fromName}</p>", "<circle cx=\"5\" cy=\"5\" r=\"4\">"})
        QVERIFY2(cleaned.html.contains(QString::fromUtf8(kept)), kept);
    // Plain substrings, so a leftover counts wherever it hides, be it an attribute, a comment or a
    // stylesheet.
    for (const char* gone : {"tracker.example.net", "elsewhere.example.net", "app.js", "ads.example.net", "movie.swf",
                             "phish.example.net", "expression", "steal", "noscript.gif", "comment"})
        QVERIFY2(!cleaned.html.contains(QString::fromUtf8(gone)), gone);
    // Compares the full list in page order, so a link that wrongly kept its href fails here as
    // well as one that lost it.
    QCOMPARE(activecontent::attributeValues(cleaned.html, QStringLiteral("a"), "href"),
             QStringList({QStringLiteral("http://www.example.com/offers.html"),
                          QStringLiteral("mailto:sales@example.com"), QStringLiteral("tel:+4930123456")}));
}

// The output must be a fixed point. This catches writing that parses back differently, for
// instance a line break that is added or lost on each pass.
void TestPageCleaner::cleaningTwiceChangesNothing()
{
    const CleanedPage once = cleanPage(fixture(QStringLiteral("clean-corpus/active-content.html")));
    const CleanedPage twice = cleanPage(once.html);
    QCOMPARE(twice.html, once.html);
    QCOMPARE(twice.remoteImageHosts, once.remoteImageHosts);
    QCOMPARE(twice.remoteImages, once.remoteImages);
}

// Follows a page as it is mailed: cleaned first, then replaceTags() runs over the finished markup
// with an escaper for the values. Since that second step works on a plain string, the cleaner has
// to write tags in addresses so that they are no longer recognised.
void TestPageCleaner::tagsFilledInOnlyInText()
{
    const CleanedPage cleaned = cleanPage(fixture(QStringLiteral("clean-corpus/active-content.html")));
    const QString mailed =
        replaceTags(cleaned.html, recipientTags(), [](const QString& value) { return value.toHtmlEscaped(); });

    // In text, the tags are filled in, and a value is text, not markup.
    QVERIFY(mailed.contains(QStringLiteral("<p>Dear Ann &lt;A&amp;B&gt;, our")));
    QVERIFY(mailed.contains(QStringLiteral("<title>Spring news for Ann &lt;A&amp;B&gt;</title>")));
    QVERIFY(mailed.contains(QStringLiteral("<p>Thanks, News Desk</p>")));
    // In addresses, never: not in an attribute, not in a stylesheet.
    QVERIFY(!mailed.contains(QStringLiteral("ann@example.org")));
    // Would appear if {Company} in the tracking image's address had been filled in.
    QVERIFY(!mailed.contains(QStringLiteral("Acme")));
    // And the addresses still say what the page said, as a browser reads them.
    QVERIFY(activecontent::attributeValues(mailed, QStringLiteral("img"), "src")
                .contains(QStringLiteral("http://track.example.net/pixel.gif?id={to}&list={Company}")));
    // Here the tag is split by the line break written after {, so the replacement does not see
    // {to}.
    QVERIFY(mailed.contains(QStringLiteral("url(http://track.example.net/bg.gif?who={\nto})")));
}

// The count is of images, while the host list names each host once, so the two numbers may differ.
void TestPageCleaner::countsRemoteImages_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("hosts");
    QTest::addColumn<int>("count");

    QTest::newRow("none") << QStringLiteral("<p>text</p><a href=\"http://h/\">link</a>") << QStringList() << 0;
    // Three images on two hosts: b.example is listed first because it appears first, and A.example
    // is lowered. The scheme counts in capitals too.
    QTest::newRow("hosts in order, each once")
        << QStringLiteral("<img src=\"http://b.example/1.png\"><img src=\"HTTPS://A.example/2.png\">"
                          "<img src=\"http://b.example/3.png\">")
        << QStringList({QStringLiteral("b.example"), QStringLiteral("a.example")}) << 3;
    QTest::newRow("inline, cid: and relative not counted")
        << QStringLiteral("<img src=\"data:image/gif;base64,R0=\"><img src=\"cid:a@b\"><img src=\"x.png\">")
        << QStringList() << 0;
    // An element counts once however many candidates its srcset has: s.example is listed and
    // t.example is not, which gives four.
    QTest::newRow("srcset, background, svg image, poster")
        << QStringLiteral("<img srcset=\"http://s.example/a.png 1x, http://t.example/b.png 2x\">"
                          "<table><tr><td background=\"http://c.example/bg.png\"></table><svg><image "
                          "href=\"http://v.example/i.png\"/>"
                          "</svg><video poster=\"http://p.example/p.jpg\"></video>")
        << QStringList({QStringLiteral("s.example"), QStringLiteral("c.example"), QStringLiteral("v.example"),
                        QStringLiteral("p.example")})
        << 4;
    // The javascript: candidate removes the srcset, and s.example goes with it. The numbers
    // describe the cleaned page, not the one fetched.
    QTest::newRow("images that go are not counted")
        << QStringLiteral("<img srcset=\"http://s.example/a.png 1x, javascript:x() 2x\"><img src=\"javascript:x()\">")
        << QStringList() << 0;
    QTest::newRow("images inside what goes are not counted")
        << QStringLiteral("a<noscript><img src=\"http://n.example/p.gif\"></noscript><iframe><img "
                          "src=\"http://i.example/p.gif\"></iframe>")
        << QStringList() << 0;
}

void TestPageCleaner::countsRemoteImages()
{
    QFETCH(QString, body);
    QFETCH(QStringList, hosts);
    QFETCH(int, count);
    const CleanedPage cleaned = cleanPage(body);
    QCOMPARE(cleaned.remoteImageHosts, hosts);
    QCOMPARE(cleaned.remoteImages, count);
}

// Nests elements far deeper than a recursive walk could be relied on to survive, with a script at
// the very bottom.
void TestPageCleaner::deepPageCleaned()
{
    // Written without recursion, and gumbo's own recursive freeing is never called. (Gumbo takes
    // time that grows with the square of the depth, so the page is no deeper than this.)
    constexpr int kDepth = 20000;
    QString page;
    page.reserve(kDepth * 11 + 64);
    // No end tags are written. The parser closes the open elements at the end of the input, which
    // is why exactly kDepth end tags are expected in the output.
    for (int i = 0; i < kDepth; ++i)
        page += QStringLiteral("<div>");
    page += QStringLiteral("<script>x()</script>deep");
    const QString html = cleanPage(page).html;
    // The innermost div has lost its script but kept its text, so cleaning reached the full depth.
    QVERIFY(html.contains(QStringLiteral("<div>deep</div>")));
    QVERIFY(!html.contains(QStringLiteral("script")));
    QCOMPARE(html.count(QStringLiteral("</div>")), kDepth);
}

// Needs no display, as the guiless main creates a QCoreApplication. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPageCleaner)
#include "tst_pagecleaner.moc"
