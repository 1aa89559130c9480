/*
 * Checks the text containers at their size limits and with odd input. FixedString holds at most
 * 255 bytes and cuts the rest, and the items of FixedStringList and the keys of FixedStringMap
 * share that limit. GrowableText instead grows in blocks of 32000 bytes and keeps a zero byte
 * after its text. It can also be without a buffer, a state in which most edits do nothing. Two
 * helpers convert between plain strings and GrowableText, so that tests compare whole contents.
 */
#include "FixedString.h"
#include "FixedStringList.h"
#include "FixedStringMap.h"
#include "GrowableText.h"

#include <QTest>
#include <string>

namespace {

GrowableText textOf(const std::string& bytes)
{
    GrowableText text;
    text.assign(bytes);
    return text;
}

QByteArray bytesOf(const GrowableText& text)
{
    // The length is passed on, so the comparison does not depend on the final zero byte; tests
    // check that byte separately.
    return QByteArray(text.text(), text.length());
}

} // namespace

class TestTextBuffers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fixedStringCutsAt255()
    {
        FixedString s;
        s.assign(std::string(300, 'a').c_str());
        QCOMPARE(s.length(), 255u);
        // The string is full, so nothing is added and the last byte stays an "a".
        s.append("\r");
        QCOMPARE(s.length(), 255u);
        QCOMPARE(s.text()[254], 'a');

        s.assign(std::string(254, 'b').c_str());
        // One byte is free: the carriage return fits and the line feed is dropped.
        s.append("\r\n");
        QCOMPARE(s.length(), 255u);
        QCOMPARE(s.text()[254], '\r');

        // Null counts as empty text: assigning it clears the 255 bytes held so far, and appending
        // it adds nothing.
        s.assign(static_cast<const char*>(nullptr));
        QVERIFY(s.isEmpty());
        s.append(static_cast<const char*>(nullptr));
        QVERIFY(s.isEmpty());
    }

    void fixedStringStartsWith()
    {
        const FixedString s("HTTP://host/");
        QVERIFY(s.startsWithNoCase("http://"));
        QVERIFY(!s.startsWith("http://", false));
        QVERIFY(s.startsWith("HTTP", false));
        // A prefix longer than the text cannot match, even if the text agrees as far as it goes.
        QVERIFY(!s.startsWithNoCase("HTTP://host/and more"));
    }

    void fixedStringAssignString()
    {
        FixedString s;
        s.assignString(QStringLiteral("Grüße"));
        QCOMPARE(QByteArray(s.text()), QStringLiteral("Grüße").toUtf8());
        // Unlike assign, this does not cut. A text that is too long leaves the string empty, and
        // the earlier value is gone as well.
        s.assignString(QString(200, QChar(0x00FC))); // 400 bytes of UTF-8 do not fit
        QVERIFY(s.isEmpty());
    }

    void growableCapacity_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<uint>("capacity");
        // Capacity is the length divided by 32000, rounded down, plus one, times 32000. The zero
        // byte needs room too, so 31999 still fits one block, 32000 needs two and 64001 needs
        // three.
        QTest::newRow("empty") << 0 << 32000u;
        QTest::newRow("one byte short of a block") << 31999 << 32000u;
        QTest::newRow("exactly one block") << 32000 << 64000u;
        QTest::newRow("one byte over two blocks") << 64001 << 96000u;
    }
    void growableCapacity()
    {
        QFETCH(int, length);
        QFETCH(uint, capacity);
        const GrowableText text = textOf(std::string(static_cast<std::size_t>(length), 'x'));
        QCOMPARE(text.capacity(), capacity);
        QCOMPARE(text.length(), length);
        QCOMPARE(text.block(), 32000);
    }

    void growableGrowsBeforeTheLastFreeByte()
    {
        GrowableText text = textOf(std::string(31998, 'x'));
        QCOMPARE(text.capacity(), 32000u);
        text.appendChar('y'); // free room was capacity - 1 - length = 1
        QCOMPARE(text.capacity(), 32000u);
        text.appendChar('z'); // length 31999: no room left
        QCOMPARE(text.capacity(), 64000u);
        QCOMPARE(text.length(), 32000);
        QCOMPARE(text.text()[31999], 'z');
        QCOMPARE(text.text()[32000], '\0');

        // grow adds to the present capacity whatever room is free: 64000 plus two blocks gives
        // 128000, and one more byte asked for adds a whole block.
        QCOMPARE(text.grow(32000), 128000u); // exactly one block short: two blocks
        QCOMPARE(text.grow(1), 160000u);
    }

    void growableEditing_data()
    {
        QTest::addColumn<QByteArray>("operation");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray del("delete"), sub("substring"), ins("insert");
        // Both ends of a range are included and are clamped to the text: 3 to 100 becomes 3 to 9
        // and leaves "012".
        QTest::newRow("delete tail clamped") << del << 3 << 100 << QByteArray("012");
        QTest::newRow("delete head clamped") << del << -5 << 1 << QByteArray("23456789");
        // A range whose end lies before its start deletes nothing.
        QTest::newRow("delete reversed") << del << 5 << 4 << QByteArray("0123456789");
        QTest::newRow("delete one") << del << 4 << 4 << QByteArray("012356789");
        QTest::newRow("substring all clamped") << sub << 0 << 1000 << QByteArray("0123456789");
        QTest::newRow("substring reversed") << sub << 2 << 1 << QByteArray();
        QTest::newRow("substring middle") << sub << 2 << 4 << QByteArray("234");
        QTest::newRow("insert at start") << ins << 0 << 0 << QByteArray("ab0123456789");
        QTest::newRow("insert at end") << ins << 10 << 0 << QByteArray("0123456789ab");
        // The length, here 10, is the last valid place to insert; anything beyond is ignored, not
        // clamped.
        QTest::newRow("insert beyond end") << ins << 11 << 0 << QByteArray("0123456789");
    }
    void growableEditing()
    {
        QFETCH(QByteArray, operation);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QByteArray, expected);
        GrowableText text = textOf("0123456789");
        if (operation == "delete") {
            text.deleteRange(from, to);
        } else if (operation == "insert") {
            text.insertAt(from, "ab");
        } else {
            const GrowableText part = text.substring(from, to);
            // Even the reversed range gives a text that has a buffer, though it is empty.
            QVERIFY(part.hasBuffer());
            QCOMPARE(bytesOf(part), expected);
            QCOMPARE(bytesOf(text), QByteArray("0123456789"));
            // A substring leaves its source alone, so the checks for edits in place do not apply.
            return;
        }
        QCOMPARE(bytesOf(text), expected);
        QCOMPARE(text.text()[text.length()], '\0');
    }

    void growableNoBufferState()
    {
        const GrowableText source = textOf("abc");
        // The range 5 to 9 is in order as given but lies behind the three bytes of the source.
        // That yields a text without a buffer, unlike a range that was reversed from the start.
        GrowableText empty = source.substring(5, 9); // empty only after clamping
        QVERIFY(!empty.hasBuffer());
        // Appending, inserting and assigning are all ignored without a buffer, and grow reports 0.
        // Only appendChar, further down, creates one.
        empty.append("x");
        empty.insertAt(0, "x");
        empty.assign(source);
        QCOMPARE(empty.length(), 0);
        QCOMPARE(empty.grow(10), 0u);
        GrowableText out;
        QVERIFY(!empty.cutBetweenNoCase("a", "c", out));
        empty.appendChar('q');
        QVERIFY(empty.hasBuffer());
        QCOMPARE(bytesOf(empty), QByteArray("q"));
    }

    void growableFindNoCase()
    {
        const GrowableText text = textOf("<a Href=\"x\"> <A HREF=\"y\"> \xC3\x84");
        QCOMPARE(text.findNoCase("HREF="), 3);
        // The search starts at 4, just past the first match's first letter; the result still
        // counts from the start of the text.
        QCOMPARE(text.findNoCase("href=", 4), 16);
        // An empty search text is never found, so callers cannot loop on it.
        QCOMPARE(text.findNoCase(""), -1);
        QCOMPARE(text.findNoCase("\xC3\xA4"), -1); // only ASCII letters fold
        QVERIFY(text.startsWithNoCase("<A hREF"));
        QVERIFY(!text.startsWithNoCase("<a href=\"x\"> <a href=\"y\"> \xC3\x84 and more"));
    }

    void growableCutBetweenNoCase()
    {
        GrowableText text = textOf("<img src=\"one.gif\"><img SRC=\"two.gif\">");
        GrowableText out;
        QVERIFY(text.cutBetweenNoCase("SRC=\"", "\"", out));
        QCOMPARE(bytesOf(out), QByteArray("one.gif"));
        // Both marks are removed together with the value between them, so the next call finds the
        // second image.
        QCOMPARE(bytesOf(text), QByteArray("<img ><img SRC=\"two.gif\">"));
        QVERIFY(text.cutBetweenNoCase("SRC=\"", "\"", out));
        QCOMPARE(bytesOf(out), QByteArray("two.gif"));
        QVERIFY(!text.cutBetweenNoCase("SRC=\"", "\"", out));
        // A failed cut empties the output, so the previous value does not linger.
        QCOMPARE(out.length(), 0);

        GrowableText unterminated = textOf("src=\"open");
        // Without the closing mark nothing is cut and the text stays whole.
        QVERIFY(!unterminated.cutBetweenNoCase("src=\"", "\"", out));
        QCOMPARE(bytesOf(unterminated), QByteArray("src=\"open"));
        GrowableText emptyValue = textOf("a src=\"\" b");
        // An empty value is still a hit. The return value, not the length of the output, tells it
        // from a miss.
        QVERIFY(emptyValue.cutBetweenNoCase("SRC=\"", "\"", out));
        QCOMPARE(out.length(), 0);
        QCOMPARE(bytesOf(emptyValue), QByteArray("a  b"));
    }

    void growableReplace()
    {
        GrowableText text = textOf("\"a.gif\" and \"A.GIF\" and \"a.gif\"");
        // The quotes are part of the search text, so the file name at the end of an inserted
        // address does not match again.
        text.replaceAllNoCase("\"a.gif\"", "\"http://host/dir/a.gif\"");
        QCOMPARE(bytesOf(text), QByteArray("\"http://host/dir/a.gif\" and \"http://host/dir/a.gif\" and "
                                           "\"http://host/dir/a.gif\""));

        GrowableText first = textOf("x x x");
        // The search starts at index 1, so the first "x" is passed over and the one at index 2 is
        // replaced.
        first.replaceFirstNoCase(1, "X", "yy");
        QCOMPARE(bytesOf(first), QByteArray("x yy x"));
        // An empty search text and a null replacement both leave the text as it is.
        first.replaceAllNoCase("", "z");
        first.replaceAllNoCase("x", nullptr);
        QCOMPARE(bytesOf(first), QByteArray("x yy x"));

        GrowableText lower = textOf("AbC\xC3\x84");
        lower.toLower();
        QCOMPARE(bytesOf(lower), QByteArray("abc\xC3\x84"));
    }

    void growableCopiesOwnTheirBytes()
    {
        GrowableText text = textOf(std::string(40000, 'a'));
        GrowableText copy(text);
        QCOMPARE(copy.capacity(), text.capacity());
        // Both ends are included, so 39991 bytes go and 9 remain; the copy must keep all of its
        // own.
        text.deleteRange(0, 39990);
        QCOMPARE(copy.length(), 40000);
        text.append(text); // appending itself must not read freed bytes
        QCOMPARE(bytesOf(text), QByteArray(18, 'a'));
        // The inserted view points into the text's own buffer, so its bytes must survive the shift
        // that makes room for them: 18 plus 4 gives 22.
        text.insertAt(2, std::string_view(text.text() + 4, 4));
        QCOMPARE(text.length(), 22);
    }

    void listKeepsOrderAndDuplicates()
    {
        FixedStringList list;
        list.append("b");
        list.append("a");
        list.append("b");
        list.append(std::string(300, 'c'));
        QCOMPARE(list.count(), 4u);
        QCOMPARE(QByteArray(list.at(2).text()), QByteArray("b"));
        QCOMPARE(list.at(3).length(), 255u);
        // The copy owns its items, so clearing the first list leaves it with four.
        FixedStringList copy = list;
        list.clear();
        QCOMPARE(list.count(), 0u);
        QCOMPARE(copy.count(), 4u);
    }

    void mapKeepsFirstPlaceAndLastValue()
    {
        // The text given here is the value a new entry starts with, as "alpha" shows below.
        FixedStringMap<FixedString> map(FixedString("default"));
        map.findOrInsert("zeta").value.assign("1");
        map.findOrInsert("alpha");
        map.findOrInsert("zeta").value.assign("2");
        QCOMPARE(map.count(), 2u);

        QStringList order;
        for (const auto& entry : map)
            order << QString::fromUtf8(entry.key.text()) + QLatin1Char('=') + QString::fromUtf8(entry.value.text());
        QCOMPARE(order, QStringList({QStringLiteral("zeta=2"), QStringLiteral("alpha=default")}));

        QVERIFY(map.find("alpha"));
        QVERIFY(!map.find("ALPHA"));
        // Keys must match as a whole and in their case; the start of a key is not enough.
        QVERIFY(!map.find("alph"));

        // Keys equal in their first 255 bytes share one entry.
        map.findOrInsert(std::string(255, 'k') + "one");
        map.findOrInsert(std::string(255, 'k') + "two");
        QCOMPARE(map.count(), 3u);
        // The lookup cuts its key as well, so a third ending finds the same entry.
        QVERIFY(map.find(std::string(255, 'k') + "three"));

        map.clear();
        QCOMPARE(map.count(), 0u);
        QVERIFY(!map.find("zeta"));
    }
};

QTEST_APPLESS_MAIN(TestTextBuffers)
#include "tst_textbuffers.moc"
