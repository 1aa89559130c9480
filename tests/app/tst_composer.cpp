/*
 * Checks a rich-text message editor and its exporters by comparing what goes in with what comes
 * out. The export tests load HTML into a QTextDocument and examine the plain text or exported
 * HTML, in one case by letting a Python parser report which formatting reaches each run of text.
 * The editor tests build a real window, send it key events and read the resulting document back as
 * fragments, links or export. Editor tests that rely on shortcuts must first wait for the window
 * to be active. The tests share no state, except that one changes the application font for a
 * moment and puts it back.
 */
#include "FormatBar.h"
#include "HtmlExport.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>

namespace {

// Reads HTML as a mail reader does, with Python's html.parser, and lists each run of text as
// "text|formatting": b, i, u, color=…, a=…, ul/ol (the list around it), indent=… (the left margin
// of its paragraph).
const char* kReader = R"PY(
import sys, json, re
from html.parser import HTMLParser
VOID = {"br", "meta", "img", "hr", "link", "input", "col"}
def styles(attrs):
    out = {}
    for decl in (dict(attrs).get("style") or "").split(";"):
        if ":" in decl:
            k, v = decl.split(":", 1)
            out[k.strip().lower()] = v.strip()
    return out
class Reader(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack, self.runs = [], []
    def handle_starttag(self, tag, attrs):
        if tag not in VOID:
            self.stack.append((tag, dict(attrs), styles(attrs)))
    def handle_endtag(self, tag):
        for i in range(len(self.stack) - 1, -1, -1):
            if self.stack[i][0] == tag:
                del self.stack[i:]
                break
    def handle_data(self, data):
        tags = [t for t, _, _ in self.stack]
        if "body" not in tags or "style" in tags or (not data.strip() and "\n" in data):
            return
        f = set()
        for tag, attrs, css in self.stack:
            if tag in ("b", "strong") or css.get("font-weight") in ("bold", "600", "700", "800", "900"):
                f.add("b")
            if tag == "span" and css.get("font-weight") in ("normal", "400"):
                f.discard("b")
            if tag in ("i", "em") or css.get("font-style") == "italic":
                f.add("i")
            if tag == "u" or "underline" in css.get("text-decoration", ""):
                f.add("u")
            if "color" in css:
                f = {x for x in f if not x.startswith("color=")} | {"color=" + css["color"]}
            if tag == "a" and attrs.get("href"):
                f.add("a=" + attrs["href"])
            if tag in ("ul", "ol"):
                f = {x for x in f if x not in ("ul", "ol")} | {tag}
            if tag in ("p", "li") and css.get("margin-left", "0px") not in ("0px", "0"):
                f.add("indent=" + css["margin-left"])
        self.runs.append(data + ("|" + " ".join(sorted(f)) if f else ""))
r = Reader()
r.feed(sys.stdin.read())
print(json.dumps(r.runs))
)PY";

// Runs the script in a separate interpreter, with the HTML on stdin and a JSON array of strings on
// stdout. If the script fails, its output does not parse, the list comes back empty and the
// caller's comparison fails, with the Python error in the log.
QStringList readAsMailReader(const QString& html)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kReader)});
    python.waitForStarted();
    python.write(html.toUtf8());
    // The script reads stdin up to its end, so without closing the channel it would never answer
    // and the wait below would run into its 30 seconds.
    python.closeWriteChannel();
    python.waitForFinished(30000);
    if (python.exitCode() != 0)
        qWarning().noquote() << python.readAllStandardError();
    QStringList runs;
    for (const QJsonValue& run : QJsonDocument::fromJson(python.readAllStandardOutput()).array())
        runs << run.toString();
    return runs;
}

/// Every link of the document as "text -> address".
QStringList linksOf(const QTextDocument* document)
{
    QStringList links;
    // The address of the fragment just visited, empty after plain text. When it is not empty, the
    // list already has an entry, which makes links.last() valid below.
    QString lastHref;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            const QString href = format.isAnchor() ? format.anchorHref() : QString();
            // A link with mixed formatting is split into several fragments. Those with the same
            // address as their neighbour are joined by inserting their text before the arrow: "our
            // -> X" followed by "new" becomes "our new -> X".
            if (!href.isEmpty() && href == lastHref)
                links.last().insert(links.last().indexOf(QLatin1String(" -> ")), it.fragment().text());
            else if (!href.isEmpty())
                links << it.fragment().text() + QStringLiteral(" -> ") + href;
            lastHref = href;
        }
        // A link does not run on across paragraphs: the same address at the start of the next
        // block counts as a new link.
        lastHref.clear();
    }
    return links;
}

/// Types the text into the widget, a line break as Return.
void type(QWidget* widget, const QString& text)
{
    // Splitting keeps empty parts, so "a\n" gives "a" and "", and the final Return is still
    // pressed.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(widget, Qt::Key_Return);
        QTest::keyClicks(widget, lines.at(i));
    }
}

/// A main window with the message editor and its format bar, shown and active so that the
/// bar's shortcuts work.
struct Composer
{
    // The member initialisers have already created the editor and the bar when this body runs.
    // Showing the window only requests activation, which may come later, so tests that press
    // shortcuts call qWaitForWindowActive themselves.
    Composer()
    {
        window.setCentralWidget(editor);
        window.addToolBar(bar);
        installFormatBar(bar, editor);
        window.show();
        editor->setFocus();
    }
    // Finds a bar action by its exact text and returns null if there is none, so callers must
    // check the result before using it.
    QAction* action(const QString& text) const
    {
        for (QAction* a : bar->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    QMainWindow window;
    // Both widgets are created without a parent. The constructor hands them to the window, which
    // deletes them, so they must not be deleted here.
    QTextEdit* editor = new QTextEdit;
    QToolBar* bar = new QToolBar;
};

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills a table first,
// and the test of the same name then runs once per row, with QFETCH reading the columns by name.
// Column names and types must therefore match between the two.
class TestComposer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void plainTextKeepsListsAndLinks_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("plain");
        QTest::newRow("paragraphs and a blank line")
            << R"(<p>First</p><p style="-qt-paragraph-type:empty"><br /></p><p>Second</p>)"
            << "First\n\nSecond";
        QTest::newRow("bulleted list") << "<p>Items:</p><ul><li>one</li><li>two</li></ul><p>after</p>"
                                       << "Items:\n- one\n- two\nafter";
        QTest::newRow("numbered list") << "<ol><li>first</li><li>second</li></ol>"
                                       << "1. first\n2. second";
        // The continuation line is indented by four blanks: two for the nesting level and two for
        // the width of "- ", so that "more" lines up under "deep". The numbered list after it
        // starts again without indentation.
        QTest::newRow("nested list, a line break in an item")
            << "<ul><li>top<ul><li>deep<br />more</li></ul></li></ul><ol><li>one</li></ol>"
            << "- top\n  - deep\n    more\n1. one";
        // The bold word splits the link into three fragments, yet the address must appear once,
        // after the last of them and before the comma.
        QTest::newRow("link over differently formatted text")
            << R"(<p>See <a href="https://example.org/">our <b>new</b> site</a>, or <a href="mailto:a@example.org">write</a>.</p>)"
            << "See our new site <https://example.org/>, or write <mailto:a@example.org>.";
        // The address is left out only if the text is exactly the address. The second link shows
        // one address and leads to another, so both are written.
        QTest::newRow("link that shows its address")
            << R"(<p><a href="https://example.org/">https://example.org/</a> and <a href="https://a.example/">https://b.example/</a></p>)"
            << "https://example.org/ and https://b.example/ <https://a.example/>";
        // No plain text separates the two links, so only the change of address tells where the
        // first one ends.
        QTest::newRow("two links side by side")
            << R"(<p><a href="https://a.example/">A</a><a href="https://b.example/">B</a></p>)"
            << "A <https://a.example/>B <https://b.example/>";
    }
    void plainTextKeepsListsAndLinks()
    {
        QFETCH(QString, html);
        QFETCH(QString, plain);
        QTextDocument document;
        document.setHtml(html);
        QCOMPARE(plainTextRendering(document), plain);
    }

    // The exported HTML shows in a mail reader as it shows in the editor, and carries none of the
    // editor's private markup.
    void exportedHtmlReadsTheSameInAMailReader_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("runs");
        QTest::newRow("bold, italic, underline") << "<p>a <b>bold</b> <i>slanted</i> <u>lined</u></p>"
                                                 << QStringList{"a ", "bold|b", " ", "slanted|i", " ", "lined|u"};
        QTest::newRow("colour") << R"(<p><span style="color:#ff0000">red <b>bold</b></span></p>)"
                                << QStringList{"red |color=#ff0000", "bold|b color=#ff0000"};
        // The parser decodes &amp; in the attribute, hence the bare & in the expected run. Blue
        // and underline are expected too: the script knows only tags and inline styles, so the
        // look of a link has to be written into the HTML.
        QTest::newRow("link") << R"(<p><a href="https://example.org/?a=1&amp;b=2">site</a></p>)"
                              << QStringList{"site|a=https://example.org/?a=1&b=2 color=#0000ff u"};
        QTest::newRow("lists") << "<ul><li>dot</li></ul><ol><li>one</li><li>two</li></ol>"
                               << QStringList{"dot|ul", "one|ol", "two|ol"};
        // One indent step counts as 40 pixels: two steps give 80px, and a margin of 10 plus one
        // step gives 50px. The exporter has to turn Qt's private indent property into an ordinary
        // margin.
        QTest::newRow("an indented paragraph keeps its indent")
            << R"(<p style="-qt-block-indent:2">indented</p><p style="margin-left:10px; -qt-block-indent:1">both</p>)"
            << QStringList{"indented|indent=80px", "both|indent=50px"};
        // A line break carries no text, so the empty paragraph must add no run between "a" and
        // "b".
        QTest::newRow("an empty paragraph")
            << R"(<p>a</p><p style="-qt-paragraph-type:empty"><br /></p><p>b</p>)" << QStringList{"a", "b"};
    }
    void exportedHtmlReadsTheSameInAMailReader()
    {
        QFETCH(QString, html);
        QFETCH(QStringList, runs);
        QTextDocument document;
        document.setHtml(html);
        // A failed export turns into an empty string. That passes the markup checks, but then
        // yields no runs, and every row expects at least one.
        const QString exported = exportHtml(document, CharacterSet::Utf8).value_or(QString());
        for (const char* name : {"-qt-", "qrichtext"})
            QVERIFY2(!exported.contains(QLatin1String(name)), qPrintable(exported));
        QCOMPARE(readAsMailReader(exported), runs);
    }

    // What Qt's own export wrote and a mail reader has no use for, and images only the sender's
    // machine could show.
    void exportedHtmlHasNoEditorMarkup()
    {
        // The directory and the photo in it are deleted when this object goes out of scope, so it
        // has to live until the last export below has read the file.
        QTemporaryDir dir;
        QImage picture(3, 2, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QString file = dir.filePath(QStringLiteral("photo.png"));
        QVERIFY(picture.save(file));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        // The same picture now exists twice, as a file and as a data URL, which lets the test
        // check that both end up as one image part.
        const QString dataUrl = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());

        QTextDocument document;
        // The paragraph mixes the image sources a message can hold: embedded data, a plain path, a
        // file URL, a web address and a path that does not exist. Passing both values to one arg()
        // call replaces them in a single pass, and %2 is filled in at both places.
        document.setHtml(
            QStringLiteral("<p align=\"center\">Dear <span style=\"font-size:18pt; color:#008000\">Ann</span>,</p>"
                           "<p>pasted <img src=\"%1\" width=\"30\"> dropped <img src=\"%2\"> "
                           "again <img src=\"file://%2\"> web <img src=\"https://example.org/a.png\"> "
                           "gone <img src=\"/nowhere/missing.png\"></p><ul><li>one<ul><li>deep</li></ul></li>"
                           "<li>two</li></ul>")
                .arg(dataUrl, file));
        // Typed after the greeting: an empty line, blanks a reader would run together, two empty lines.
        QTextCursor cursor(document.begin());
        cursor.movePosition(QTextCursor::EndOfBlock);
        // The explicit empty format drops the greeting's centring, which a plain insertBlock()
        // would copy to the new lines.
        cursor.insertBlock(QTextBlockFormat());
        cursor.insertBlock();
        cursor.insertText(QStringLiteral("  two  blanks & a <tag>"));
        cursor.insertBlock();
        cursor.insertBlock();
        const std::optional<ExportedHtml> exported = exportMessageHtml(document, CharacterSet::Utf8);
        QVERIFY(exported);
        const QString& html = exported->html;
        QVERIFY2(html.startsWith(QLatin1String("<!DOCTYPE html>\n")), qPrintable(html));
        QVERIFY(html.contains(QLatin1String("<meta charset=\"utf-8\" />")));
        // With white-space ruled out as a style, blanks can only survive as &nbsp;, which a check
        // below looks for. The local path and both local URL schemes must be gone as well,
        // including those of the missing image.
        for (const char* markup : {"-qt-", "qrichtext", "<p><br", "<p style=\"margin:0\"></p>", "white-space",
                                   "margin-top:0px", "HTML 4.0", "<style", "data:", "file:", "/nowhere"})
            QVERIFY2(!html.contains(QLatin1String(markup)), markup);
        QVERIFY2(html.contains(QLatin1String("text-align:center")), qPrintable(html));
        QVERIFY2(html.contains(QLatin1String("<span style=\"color:#008000; font-size:18pt\">Ann</span>")),
                 qPrintable(html));
        // The empty line becomes a <br> in the same paragraph as the text. Both leading blanks
        // turn into &nbsp;, but of the two inner ones only the second does, so the line can still
        // wrap there.
        QVERIFY2(
            html.contains(QLatin1String("<p style=\"margin:0\"><br>&nbsp;&nbsp;two &nbsp;blanks &amp; a &lt;tag&gt;")),
            qPrintable(html));
        // The nested list has to sit inside the <li> it belongs to, and that item closes only
        // after the inner list.
        QVERIFY2(html.contains(QLatin1String("<ul>\n<li>one<ul>\n<li>deep</li></ul>\n</li>\n<li>two</li></ul>")),
                 qPrintable(html));
        QVERIFY(html.contains(QLatin1String("<img src=\"https://example.org/a.png\"")));
        // The pasted and the dropped image are the same picture: one part, named three times.
        QCOMPARE(exported->images.size(), 1);
        const InlineImage& image = exported->images.first();
        QCOMPARE(image.mimeType, QStringLiteral("image/png"));
        // Decodes the attached bytes instead of comparing them, so the check holds for any
        // encoding of the red picture.
        QCOMPARE(QImage::fromData(image.bytes).pixelColor(0, 0), QColor(Qt::red));
        // Three references stand for the data URL, the plain path and the file URL. The web image
        // keeps its address and is not counted.
        QCOMPARE(html.count(QStringLiteral("src=\"cid:") + image.contentId + QLatin1Char('"')), 3);
        QVERIFY(html.contains(QLatin1String(" width=\"30\"")));
        // Two empty lines in a row are two line breaks, not two empty paragraphs.
        QVERIFY2(html.contains(QLatin1String("&lt;tag&gt;<br><br><br>pasted")), qPrintable(html));
        // The same message gives the same parts every time.
        QCOMPARE(exportMessageHtml(document, CharacterSet::Utf8)->html, html);
    }

    void messageEditorUsesAMailSafeFont_data()
    {
        QTest::addColumn<qreal>("desktopPoints");
        QTest::addColumn<qreal>("points");
        // The two rows show a lower limit: 9 points are raised to 11, while 14 points are above it
        // and stay.
        QTest::newRow("small desktop font: 11 pt") << 9.0 << 11.0;
        QTest::newRow("larger desktop font kept") << 14.0 << 14.0;
    }
    void messageEditorUsesAMailSafeFont()
    {
        QFETCH(qreal, desktopPoints);
        QFETCH(qreal, points);
        const QFont desktop = QApplication::font();
        QFont font = desktop;
        font.setPointSizeF(desktopPoints);
        // The editor has to be built while the changed font is in force. The desktop font is
        // restored before the first check because a failing check returns at once and would
        // otherwise leave the changed font to later tests.
        QApplication::setFont(font);
        Composer composer;
        QApplication::setFont(desktop);

        QCOMPARE(composer.editor->font().pointSizeF(), points);
        QTest::keyClicks(composer.editor, QStringLiteral("Hello"));
        const QString html = exportHtml(*composer.editor->document(), CharacterSet::Utf8).value_or(QString());
        // Generic families unquoted: a quoted 'sans-serif' would name a font, not the reader's face.
        const QRegularExpression body(QStringLiteral("<body style=\"[^\"]*font-family:'Arial','Helvetica',sans-serif; "
                                                     "font-size:%1pt;")
                                          .arg(points));
        // The pattern cannot leave the style attribute, because [^"]* stops at its closing quote.
        // For 11.0 the size is written as "11", so it looks for "font-size:11pt;".
        QVERIFY2(body.match(html).hasMatch(), qPrintable(html));
        QVERIFY2(!html.contains(QLatin1String("Sans Serif")), qPrintable(html));
    }

    // Without a selection a style applies to what is typed next; the word at the cursor keeps
    // its own.
    void stylesApplyToTheTextTypedNext_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("byShortcut");
        // The id of the text format property the action should set, which the test reads back from
        // each fragment.
        QTest::addColumn<int>("property");
        QTest::newRow("bold") << "Bold" << false << int(QTextFormat::FontWeight);
        QTest::newRow("italic") << "Italic" << false << int(QTextFormat::FontItalic);
        QTest::newRow("underline") << "Underline" << false << int(QTextFormat::TextUnderlineStyle);
        QTest::newRow("bold by Ctrl+B") << "Bold" << true << int(QTextFormat::FontWeight);
        QTest::newRow("underline by Ctrl+U") << "Underline" << true << int(QTextFormat::TextUnderlineStyle);
    }
    void stylesApplyToTheTextTypedNext()
    {
        QFETCH(QString, action);
        QFETCH(bool, byShortcut);
        QFETCH(int, property);
        Composer composer;
        QVERIFY(QTest::qWaitForWindowActive(&composer.window));
        QAction* toggle = composer.action(action);
        QVERIFY(toggle);
        // Takes either route to the same action: the real key sequence sent to the editor, which
        // also tests that the shortcut reaches it, or a direct trigger.
        const auto press = [&] {
            if (byShortcut)
                QTest::keySequence(composer.editor, toggle->shortcut());
            else
                toggle->trigger();
        };
        QTest::keyClicks(composer.editor, QStringLiteral("plain word"));
        // The cursor stands right behind "word" here, so a toggle that formatted the word at the
        // cursor would show up in the first piece.
        press();
        QVERIFY(toggle->isChecked());
        QTest::keyClicks(composer.editor, QStringLiteral(" styled"));
        press();
        QVERIFY(!toggle->isChecked());
        QTest::keyClicks(composer.editor, QStringLiteral(" plain"));

        QStringList pieces;
        const QTextBlock block = composer.editor->document()->firstBlock();
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // Weight needs its own comparison, since a normal weight is also a number other than
            // zero. Italic is stored as a bool and the underline style as an int, and each getter
            // returns false or 0 for the other type.
            const bool styled = property == QTextFormat::FontWeight
                                    ? format.fontWeight() > QFont::Normal
                                    : format.boolProperty(property) || format.intProperty(property) != 0;
            pieces << it.fragment().text() + (styled ? QStringLiteral("*") : QString());
        }
        // Neighbouring text with equal formatting forms one fragment, so exactly three pieces also
        // prove that both toggles took effect at the right character.
        QCOMPARE(pieces, QStringList({"plain word", " styled*", " plain"}));
    }

    void typedAddressesBecomeLinks_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("links");
        QTest::newRow("https, then a blank")
            << "see https://example.org/path?q=1 now"
            << QStringList{"https://example.org/path?q=1 -> https://example.org/path?q=1"};
        QTest::newRow("http, then Enter")
            << "HTTP://example.org\nnext" << QStringList{"HTTP://example.org -> HTTP://example.org"};
        QTest::newRow("www gains its scheme")
            << "at www.example.org today" << QStringList{"www.example.org -> http://www.example.org"};
        // The ")." after the first address is cut off. In "x_(y))" only the last bracket goes,
        // because the one before it closes a bracket within the address.
        QTest::newRow("closing punctuation is no part of it")
            << "(see www.example.org/a). And https://example.org/x_(y)) too"
            << QStringList{"www.example.org/a -> http://www.example.org/a",
                           "https://example.org/x_(y) -> https://example.org/x_(y)"};
        // The trailing blank matters: it ends the last word, so that "wwwexample.org" is really
        // examined and turned down.
        QTest::newRow("not addresses") << "ftp://example.org www. http:// ann@example.org wwwexample.org "
                                       << QStringList{};
        QTest::newRow("no blank after it yet") << "https://example.org" << QStringList{};
    }
    void typedAddressesBecomeLinks()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, links);
        Composer composer;
        type(composer.editor, typed);
        // Turning text into a link may change only its format: the characters, including www
        // without a scheme, stay as typed.
        QCOMPARE(composer.editor->toPlainText(), typed);
        QCOMPARE(linksOf(composer.editor->document()), links);
    }

    // Ctrl+K opens the link dialog: at the cursor it inserts a new link, on a selection it links
    // the selected text, on a link it edits that link; an empty address removes the link. What is
    // typed after the dialog is plain text.
    void linkDialog_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("shownText");
        QTest::addColumn<QString>("shownAddress");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("boldWord");

        // In "Visit the old site now" the link covers positions 6 to 18. The rows put the cursor
        // at 8, inside it, and at 18 and 6, its two ends, all of which must count as being on the
        // link.
        const QString link = QStringLiteral("Visit <a href=\"https://old.example/\">the <b>old</b> site</a> now");
        // The &nbsp; keeps the HTML parser from merging the two blanks, so position 6 lies between
        // them and the new link gets a blank on either side.
        QTest::newRow("a new link at the cursor") << "Visit&nbsp; today" << 6 << 6 << ""
                                                  << ""
                                                  << "our site"
                                                  << "https://example.org/"
                                                  << "Visit our site <https://example.org/>! today"
                                                  << "";
        QTest::newRow("the selection becomes the link") << "Visit today" << 6 << 11 << "today"
                                                        << ""
                                                        << "today"
                                                        << "www.example.org"
                                                        << "Visit today <http://www.example.org>!"
                                                        << "";
        QTest::newRow("on a link: a new address, its formatting kept")
            << link << 8 << 8 << "the old site"
            << "https://old.example/"
            << "the old site"
            << "https://new.example/"
            << "Visit the old site <https://new.example/>! now"
            << "old";
        // Replacing the text also replaces the bold word, so boldWord is empty and the weight
        // check is skipped.
        QTest::newRow("on a link: new text") << link << 18 << 18 << "the old site"
                                             << "https://old.example/"
                                             << "new site"
                                             << "https://old.example/"
                                             << "Visit new site <https://old.example/>! now"
                                             << "";
        QTest::newRow("an empty address removes the link") << link << 6 << 6 << "the old site"
                                                           << "https://old.example/"
                                                           << "the old site"
                                                           << ""
                                                           << "Visit the old site! now"
                                                           << "old";
    }
    void linkDialog()
    {
        QFETCH(QString, html);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, shownText);
        QFETCH(QString, shownAddress);
        QFETCH(QString, text);
        QFETCH(QString, address);
        QFETCH(QString, plain);
        QFETCH(QString, boldWord);
        Composer composer;
        composer.editor->setHtml(html);
        QTextCursor cursor = composer.editor->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        // textCursor() returns a copy, so the selection takes effect only once it is set back on
        // the editor.
        composer.editor->setTextCursor(cursor);
        QVERIFY(QTest::qWaitForWindowActive(&composer.window));

        QTest::keyClick(composer.editor, Qt::Key_K, Qt::ControlModifier);
        // The dialog is expected to be a child of the editor and to open without blocking. With a
        // nested event loop, the key click above would not return until the dialog was closed.
        auto* dialog = composer.editor->findChild<QDialog*>();
        QVERIFY(dialog && dialog->isVisible());
        auto* textField = dialog->findChild<QLineEdit*>(QStringLiteral("linkText"));
        auto* addressField = dialog->findChild<QLineEdit*>(QStringLiteral("linkAddress"));
        QCOMPARE(textField->text(), shownText);
        QCOMPARE(addressField->text(), shownAddress);
        textField->setText(text);
        addressField->setText(address);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        // The dialog is still read after it has closed, so it must not be destroyed within the
        // click itself.
        QVERIFY(!dialog->isVisible());
        // The mark shows where the cursor was left and with which format: it has to land behind
        // the whole link, even when the cursor began at its start, and outside the address in the
        // rendering.
        QTest::keyClicks(composer.editor, QStringLiteral("!"));

        QCOMPARE(plainTextRendering(*composer.editor->document()), plain);
        if (!boldWord.isEmpty()) {
            const QString all = composer.editor->toPlainText();
            QTextCursor probe(composer.editor->document());
            // charFormat() describes the character before the cursor, hence the + 1. In "Visit the
            // old site! now" the word "old" starts at 10, and position 11 reads its "o".
            probe.setPosition(static_cast<int>(all.indexOf(boldWord)) + 1);
            QVERIFY(probe.charFormat().fontWeight() > QFont::Normal);
        }
    }
};

// Supplies a main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestComposer)
#include "tst_composer.moc"
