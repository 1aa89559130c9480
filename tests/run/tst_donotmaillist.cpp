/*
 * Checks the do-not-mail list by feeding it text and reading back what it holds, stops and writes.
 * Most cases start from bytes in memory given to parse or parseImport. The two that save do so in
 * a temporary folder and read the file again, so they cover the round trip from text to entries
 * and back. Each slot builds its own list, so the slots share no state and can run in any order.
 */
#include "DoNotMailList.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The do-not-mail list as its file holds it: which addresses it stops, what a save keeps, and what
// an import of a messy file finds.

class TestDoNotMailList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One rule for every comparison: the domain ignoring case and in either IDNA form, the local
    // part ignoring case, and nothing looser.
    void whichAddressesTheListStops_data()
    {
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("same") << "ann@example.org"
                              << "ann@example.org" << true;
        QTest::newRow("domain case") << "ann@example.org"
                                     << "ann@EXAMPLE.Org" << true;
        QTest::newRow("local case") << "Ann@example.org"
                                    << "ann@example.org" << true;
        // The two spellings of one domain have to meet in both directions, so this row and the
        // next swap which form is listed and which is asked for. The next one also mixes upper and
        // lower case in both.
        QTest::newRow("U-label listed, A-label sent") << "ann@bücher.example"
                                                      << "ann@xn--bcher-kva.example" << true;
        QTest::newRow("A-label listed, U-label sent") << "ann@XN--BCHER-KVA.example"
                                                      << "ann@Bücher.example" << true;
        // From here on the rows guard against matching too much: a prefix of the local part, a
        // parent domain or a tag after a plus sign must not stop somebody else's mail.
        QTest::newRow("other local part") << "ann@example.org"
                                          << "anne@example.org" << false;
        QTest::newRow("subdomain") << "ann@example.org"
                                   << "ann@mail.example.org" << false;
        QTest::newRow("plus tag is another address") << "ann@example.org"
                                                     << "ann+news@example.org" << false;
    }
    void whichAddressesTheListStops()
    {
        QFETCH(QString, listed);
        QFETCH(QString, address);
        QFETCH(bool, stopped);
        // The address goes through a whole line with date and reason, so the row also depends on
        // parse cutting the address off at the first tab.
        const DoNotMailList list = DoNotMailList::parse(listed.toUtf8() + "\t2027-01-02\tasked by phone\n");
        QCOMPARE(list.contains(address), stopped);
    }

    // A file written by hand: comments, blank lines, a line without a date, one with a reason, a
    // name-and-address form and a line that is nothing the list can use, which stays in the file.
    void aFileWrittenByHandIsReadAndKeptAsItWas()
    {
        const QByteArray text = "# people who said no\n"
                                "\n"
                                "bob@example.org\n"
                                "carol@example.org\t2026-12-24\tunsubscribed by mail\n"
                                "Dan <dan@example.org>\t2026-12-25T10:00:00Z\n"
                                "not an address\n"
                                "#eve@example.org is only a comment\n";
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("do-not-mail.txt"));
        // Nothing is on disk at this path yet: the text comes from memory, and the path is where
        // save() writes later.
        DoNotMailList list = DoNotMailList::parse(text, path);
        // The three are the bare address, the one with date and reason, and the name-and-address
        // form; the comments, the blank line and the unusable line do not count.
        QCOMPARE(list.size(), 3);
        QVERIFY(list.contains(QStringLiteral("dan@example.org")));
        QVERIFY(!list.contains(QStringLiteral("eve@example.org")));
        // Line numbers start at 1 and count comments and blank lines too, which makes "not an
        // address" the sixth.
        QCOMPARE(list.unreadableLines(), QList<int>{6});
        const auto carol = list.find(QStringLiteral("CAROL@example.org"));
        QVERIFY(carol);
        QCOMPARE(carol->date, QDate(2026, 12, 24));
        QCOMPARE(carol->reason, QStringLiteral("unsubscribed by mail"));
        // The entry holds only the day, while the line in the file keeps its full time, as the
        // comparison after the save shows.
        QCOMPARE(list.find(QStringLiteral("dan@example.org"))->date, QDate(2026, 12, 25));

        // A tab separates fields and a newline ends an entry, so neither may reach the file inside
        // a reason: the inner tab becomes a blank and the newline at the end goes.
        QVERIFY(list.add({QStringLiteral("fay@example.org"), QDate(2027, 1, 3), QStringLiteral("two\tlines\n")}));
        QVERIFY(!list.add({QStringLiteral("BOB@example.org"), {}, {}})); // on it already
        QVERIFY(!list.add({QStringLiteral("no address"), {}, {}}));      // not valid
        // Removing finds the entry by the same loose comparison as contains(), and the second try
        // returns false because nothing is left to remove.
        QVERIFY(list.remove(QStringLiteral("bob@EXAMPLE.org")));
        QVERIFY(!list.remove(QStringLiteral("bob@example.org")));
        QVERIFY(list.save());
        // In Qt's permission flags 0x0077 covers the group and other bits, so the saved file must
        // be open to its owner alone.
        QCOMPARE(QFile(path).permissions() & 0x0077, QFileDevice::Permissions());

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Only the removed entry's line is gone and the new one stands at the end; the rest must
        // match byte for byte, including the line that could not be read.
        QCOMPARE(file.readAll(), QByteArray("# people who said no\n"
                                            "\n"
                                            "carol@example.org\t2026-12-24\tunsubscribed by mail\n"
                                            "Dan <dan@example.org>\t2026-12-25T10:00:00Z\n"
                                            "not an address\n"
                                            "#eve@example.org is only a comment\n"
                                            "fay@example.org\t2027-01-03\ttwo lines\n"));
        const DoNotMailList again = DoNotMailList::read(path);
        QCOMPARE(again.size(), 3);
        QCOMPARE(again.find(QStringLiteral("fay@example.org"))->reason, QStringLiteral("two lines"));
    }

    // A missing file reads as an empty list that still knows its path, so the first save() can
    // create it there.
    void aNewFileStartsWithACommentThatSaysWhatItIs()
    {
        QTemporaryDir dir;
        DoNotMailList list = DoNotMailList::read(dir.filePath(QStringLiteral("none-yet.txt")));
        QCOMPARE(list.size(), 0);
        QVERIFY(list.add({QStringLiteral("ann@example.org"), {}, {}}));
        QVERIFY(list.save());
        const QList<QByteArray> lines = DoNotMailList::read(list.path()).toText().split('\n');
        QVERIFY(lines.at(0).startsWith("# "));
        // Without a date and a reason the line is the address alone, with no tabs trailing after
        // it.
        QCOMPARE(lines.at(1), QByteArray("ann@example.org"));
    }

    // A spreadsheet's export and a pasted mess: every field that holds an address counts, each
    // address once; a line with something that is no address is named by its number.
    void anImportFindsTheAddressesAndNamesTheBadLines()
    {
        // The bytes mix what real exports contain: a UTF-8 byte order mark, CRLF ends, semicolons
        // and tabs as separators, a comma inside a quoted name, and 0xFC, which is ü in Latin-1
        // but not valid UTF-8.
        const QByteArray csv = "\xEF\xBB\xBF"
                               "Name;E-Mail;Notes\r\n"
                               "Ann;ann@example.org;\r\n"
                               "\"Smith, Bob\" <bob@example.org>;mailto:carol@example.org;x\r\n"
                               "Dan;dan@@example.org;\r\n"
                               "\r\n"
                               "just a note\r\n"
                               "ANN@EXAMPLE.ORG\r\n"
                               "M\xFC"
                               "ller\tm\xFC"
                               "ller@example.org\r\n";
        const DoNotMailList::Import import = DoNotMailList::parseImport(csv);
        QCOMPARE(import.addresses, (QStringList{"ann@example.org", "bob@example.org", "carol@example.org",
                                                QStringLiteral("müller@example.org")}));
        QCOMPARE(import.problems, (QStringList{"Line 4: \"dan@@example.org\" is no e-mail address.",
                                               "Line 6 holds no e-mail address."}));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included here, after it.
QTEST_GUILESS_MAIN(TestDoNotMailList)
#include "tst_donotmaillist.moc"
