#include "AddressBook.h"
#include "CsvList.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString fixture(const QString& name)
{
    return qEnvironmentVariable("VEMKO_SOURCE_DIR") + QStringLiteral("/tests/fixtures/csv/") + name;
}

QStringList describePeople(const QList<Person>& people)
{
    QStringList lines;
    for (const Person& person : people)
        lines.append(person.fullName() + QStringLiteral(" <") + person.primaryAddress().value_or(QString()) + u'>');
    return lines;
}

QStringList describeGroups(const QList<Group>& groups)
{
    QStringList lines;
    for (const Group& group : groups)
        lines.append(group.name + QStringLiteral(": ") + describePeople(group.members).join(QStringLiteral(", ")));
    return lines;
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

/// Recipient lists as spreadsheets export them.
class TestCsvList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exports_data();
    void exports();
    void quoting_data();
    void quoting();
    void problemsNameTheirLines();
    void longListsReadAsShortOnes_data();
    void longListsReadAsShortOnes();
    void longListsKeepEachAddressAndGroupWhereItFirstStands();
    void controlCharactersAreRemoved();
    void groupsAndAttachments();
    void chosenColumnsAreRememberedPerFile();
};

void TestCsvList::exports_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("people");
    QTest::addColumn<QString>("tag");   // a header of the first row, any case
    QTest::addColumn<QString>("value"); // its value there

    QTest::newRow("Excel, German locale: sep= line, Windows-1252, CRLF")
        << "excel-de.csv"
        << "Semicolon-separated, Windows-1252, 2 rows"
        << QStringList{"J\u00fcrgen M\u00fcller <j.mueller@example.de>", "Zo\u00eb Wei\u00df <zoe@example.de>"}
        << "betrag"
        << "12,50 \u20ac";
    QTest::newRow("Excel, French locale: Nom and Pr\u00e9nom")
        << "excel-fr.csv"
        << "Semicolon-separated, Windows-1252, 2 rows"
        << QStringList{"Ren\u00e9 Lef\u00e8vre <rene@example.fr>", "\u00c9lodie Dupont <elodie@example.fr>"}
        << "Soci\u00e9t\u00e9"
        << "Caf\u00e9 No\u00ebl";
    QTest::newRow("Excel CSV UTF-8 with a byte-order mark")
        << "excel-utf8.csv"
        << "Comma-separated, UTF-8, 2 rows"
        << QStringList{"\u00c5sa \u00c5str\u00f6m <asa@example.se>", "Olof Nilsson <olof@example.se>"} << "Full Name"
        << "\u00c5sa \u00c5str\u00f6m";
    QTest::newRow("Sheets and LibreOffice: a line break inside quotes")
        << "sheets.csv"
        << "Comma-separated, UTF-8, 2 rows" << QStringList{"Anna Berg <anna@example.com>", "Kim <kim@example.net>"}
        << "note"
        << "First line\nsecond line with \"quotes\"";
    QTest::newRow("tab-separated copy") << "spreadsheet-copy.tsv"
                                        << "Tab-separated, UTF-8, 2 rows"
                                        << QStringList{"Maja Holm <maja@example.se>", "Nils Holm <nils@example.se>"}
                                        << "GROUPS"
                                        << "Family, Sailing";
}

void TestCsvList::exports()
{
    QFETCH(QString, file);
    QFETCH(QString, summary);
    QFETCH(QStringList, people);
    QFETCH(QString, tag);
    QFETCH(QString, value);

    const AddressBook book = AddressBook::load(fixture(file));
    QCOMPARE(book.problems(), QStringList{});
    QCOMPARE(book.summary(), summary);
    QCOMPARE(describePeople(book.people()), people);
    QCOMPARE(book.people().front().field(tag).value_or(QStringLiteral("(none)")), value);
    QCOMPARE(book.groups().front().name, QFileInfo(file).completeBaseName());
    QCOMPARE(book.groups().front().members.size(), people.size());
}

void TestCsvList::quoting_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("people");
    QTest::addColumn<QString>("note"); // the Note field of the last person

    QTest::newRow("doubled quotes and a separator inside quotes")
        << QByteArray("Email,Note\r\na@x.org,\"say \"\"hi\"\", then, go\"\r\n") << QStringList{" <a@x.org>"}
        << "say \"hi\", then, go";
    QTest::newRow("CR line ends") << QByteArray("Email,Note\ra@x.org,1\rb@x.org,2\r")
                                  << QStringList{" <a@x.org>", " <b@x.org>"} << "2";
    QTest::newRow("no line end at the end, short last row")
        << QByteArray("Email;Name;Note\na@x.org;A") << QStringList{"A <a@x.org>"} << "";
    QTest::newRow("quoted sep= line") << QByteArray("\"sep=|\"\nEmail|Note\na@x.org|x;y,z\n")
                                      << QStringList{" <a@x.org>"} << "x;y,z";
    QTest::newRow("leading empty TSV cell keeps its place")
        << QByteArray("Note\tEmail\n\ta@x.org\n") << QStringList{" <a@x.org>"} << "";
    QTest::newRow("no header names the address: the values do")
        << QByteArray("Who,Contact,Note\nAnn,ann@x.org,1\nBo,bo@x.org,2\n")
        << QStringList{" <ann@x.org>", " <bo@x.org>"} << "2";
    QTest::newRow("no header at all") << QByteArray("ann@x.org\nbo@x.org\n")
                                      << QStringList{" <ann@x.org>", " <bo@x.org>"} << "(none)";
    QTest::newRow("blank and empty rows are no rows")
        << QByteArray("Email,Note\n\n,,\na@x.org,1\n") << QStringList{" <a@x.org>"} << "1";
}

void TestCsvList::quoting()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, people);
    QFETCH(QString, note);

    const CsvList list = readCsvList(data, QStringLiteral("/lists/l.csv"));
    QStringList read;
    for (const Person& person : list.people)
        read.append(person.formattedName + QStringLiteral(" <") + person.primaryAddress().value_or(QString()) + u'>');
    QCOMPARE(read, people);
    QCOMPARE(list.people.back().field(u"note").value_or(QStringLiteral("(none)")), note);
}

void TestCsvList::problemsNameTheirLines()
{
    const QString path = fixture(QStringLiteral("problems.csv"));
    const AddressBook book = AddressBook::load(path);
    QCOMPARE(describePeople(book.people()), (QStringList{"Ann <ann@example.org>", "Bo <bo@example.org>"}));
    // Line 2's quoted line break moves every later line down by one.
    QCOMPARE(book.problems(),
             (QStringList{"Line 4 of " + path + " has no e-mail address and was left out",
                          "Line 5 of " + path + ": \"not-an-address\" is no e-mail address; the row was left out",
                          "Line 7 of " + path + ": ANN@example.org is already on line 2; the row was left out"}));
    QCOMPARE(book.listInfo()->rows, 5);
}

void TestCsvList::longListsReadAsShortOnes_data()
{
    QTest::addColumn<bool>("lineBreaks");
    QTest::newRow("one line a row") << false;
    // Most line ends then lie inside a quoted field, where a list must not be cut.
    QTest::newRow("a quoted line break in every row") << true;
}

// A list of megabytes is read in pieces at once: rows, line numbers, repeats across pieces, groups
// and the last row without a line end come out as a short list's would.
void TestCsvList::longListsReadAsShortOnes()
{
    QFETCH(bool, lineBreaks);
    constexpr int kRows = 40000;
    const int linesPerRow = lineBreaks ? 2 : 1;
    QByteArray data = "Email;Name;Note;Group\r\n";
    for (int i = 0; i < kRows; ++i) {
        const QByteArray n = QByteArray::number(i);
        QByteArray address = "person" + n + "@example.org";
        if (i == 30001)
            address = "PERSON3@example.org"; // a repeat of a row far before it
        else if (i == 35000)
            address = "person35000@";
        const QByteArray note =
            lineBreaks ? QByteArray("\"Note " + n + "\r\nsecond line; \"\"quoted\"\"\"") : QByteArray("Note " + n);
        const QByteArray name = QByteArray(i == 20000 ? "Name\x01 " : "Name ") + n;
        const QByteArray groups = i % 2 ? "Odd, All;Odd" : "All";
        data += address + ';' + name + ';' + note + ';' + groups + (i + 1 < kRows ? "\r\n" : "");
    }
    const QString path = QStringLiteral("/lists/long.csv");
    const CsvList list = readCsvList(data, path);

    const auto lineOf = [&](int row) { return QString::number(2 + row * linesPerRow); };
    QCOMPARE(list.problems,
             (QStringList{"Line " + lineOf(20000) + " of " + path + " held control characters; they were removed",
                          "Line " + lineOf(30001) + " of " + path + ": PERSON3@example.org is already on line " +
                              lineOf(3) + "; the row was left out",
                          "Line " + lineOf(35000) + " of " + path +
                              ": \"person35000@\" is no e-mail address; the row was left out"}));
    QCOMPARE(list.info.rows, kRows);
    QCOMPARE(list.people.size(), kRows - 2);
    QCOMPARE(list.people.at(20000).formattedName, QStringLiteral("Name 20000"));
    const Person& last = list.people.last();
    QCOMPARE(last.primaryAddress(), QStringLiteral("person%1@example.org").arg(kRows - 1));
    QCOMPARE(last.field(u"Note"), lineBreaks ? QStringLiteral("Note %1\r\nsecond line; \"quoted\"").arg(kRows - 1)
                                             : QStringLiteral("Note %1").arg(kRows - 1));
    QStringList groups;
    for (const Group& group : list.groups)
        groups.append(group.name + ' ' + QString::number(group.members.size()) + ' ' +
                      group.members.front().primaryAddress().value_or(QString()) + ' ' +
                      group.members.back().primaryAddress().value_or(QString()));
    // Rows 30001 (odd) and 35000 (even) are left out.
    QCOMPARE(groups, (QStringList{"long 39998 person0@example.org person39999@example.org",
                                  "All 39998 person0@example.org person39999@example.org",
                                  "Odd 19999 person1@example.org person39999@example.org"}));
}

// Far down a long list, where its pieces are read apart, the first row of an address is the one
// kept however many later rows repeat it, a group only left-out rows name is none, and a new group
// takes its place from the first kept row naming it, in that row's order.
void TestCsvList::longListsKeepEachAddressAndGroupWhereItFirstStands()
{
    constexpr int kRows = 60000;
    const QHash<int, std::pair<QByteArray, QByteArray>> special{
        {10000, {"person10000@example.org", "Tail"}},
        {15000, {"twin@example.org", ""}},
        {25000, {"Twin@Example.org", "Ghost"}},
        // Rows next to each other, to be read together however the list is cut.
        {40998, {"person40998@", "Late;Later"}},
        {40999, {"twin@example.org", "Late;Later"}},
        {41000, {"person41000@example.org", "Later, Late"}},
        {50000, {"person50000@example.org", "Late"}},
        {55000, {"person55000@example.org", "Tail"}},
        {kRows - 1, {"person59999@example.org", "Tail"}},
    };
    QByteArray data = "Email;Name;Note;Group\r\n";
    for (int i = 0; i < kRows; ++i) {
        const QByteArray n = QByteArray::number(i);
        const auto row = special.value(i, {"person" + n + "@example.org", ""});
        data += row.first + ";Name " + n + ";A note of row " + n + ";" + row.second + "\r\n";
    }
    const QString path = QStringLiteral("/lists/pieces.csv");
    const CsvList list = readCsvList(data, path);

    QCOMPARE(
        list.problems,
        (QStringList{"Line 25002 of " + path + ": Twin@Example.org is already on line 15002; the row was left out",
                     "Line 41000 of " + path + ": \"person40998@\" is no e-mail address; the row was left out",
                     "Line 41001 of " + path + ": twin@example.org is already on line 15002; the row was left out"}));
    QCOMPARE(list.info.rows, kRows);
    QCOMPARE(list.people.size(), kRows - 3);
    QCOMPARE(list.people.at(15000).primaryAddress(), QStringLiteral("twin@example.org"));
    QCOMPARE(list.people.at(24999).primaryAddress(), QStringLiteral("person24999@example.org"));
    QCOMPARE(list.people.at(25000).primaryAddress(), QStringLiteral("person25001@example.org"));
    QCOMPARE(list.people.at(40996).primaryAddress(), QStringLiteral("person40997@example.org"));
    QCOMPARE(list.people.at(40997).primaryAddress(), QStringLiteral("person41000@example.org"));
    QCOMPARE(list.people.last().field(u"Note"), QStringLiteral("A note of row %1").arg(kRows - 1));
    QCOMPARE(list.groups.size(), 4);
    QCOMPARE(list.groups.front().members.size(), kRows - 3);
    QCOMPARE(describeGroups(list.groups.sliced(1)),
             (QStringList{"Tail: Name 10000 <person10000@example.org>, Name 55000 <person55000@example.org>, "
                          "Name 59999 <person59999@example.org>",
                          "Later: Name 41000 <person41000@example.org>",
                          "Late: Name 41000 <person41000@example.org>, Name 50000 <person50000@example.org>"}));
}

// A NUL would cut a subject short and stand raw in an 8-bit part: control characters go from every
// value, the row stays and is named.
void TestCsvList::controlCharactersAreRemoved()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nul.csv"));
    QVERIFY(writeFile(path, QByteArray("Email,Name,Company\n"
                                       "ann@example.org,An\0n,AC\x01ME\x7f\n"
                                       "bo@example.org,\"Bo\tB\",Initech\n",
                                       77)));
    const AddressBook book = AddressBook::load(path);
    QCOMPARE(describePeople(book.people()), (QStringList{"Ann <ann@example.org>", "Bo\tB <bo@example.org>"}));
    QCOMPARE(book.people().front().field(u"Company"), QStringLiteral("ACME"));
    QCOMPARE(book.problems(), QStringList{"Line 2 of " + path + " held control characters; they were removed"});
}

void TestCsvList::groupsAndAttachments()
{
    const QString path = fixture(QStringLiteral("spreadsheet-copy.tsv"));
    const AddressBook book = AddressBook::load(path);
    QCOMPARE(describeGroups(book.groups()),
             (QStringList{"spreadsheet-copy: Maja Holm <maja@example.se>, Nils Holm <nils@example.se>",
                          "Family: Maja Holm <maja@example.se>, Nils Holm <nils@example.se>",
                          "Sailing: Maja Holm <maja@example.se>"}));
    QCOMPARE(book.people().front().attachments,
             (QStringList{QFileInfo(path).absolutePath() + "/invoice-maja.pdf", "/srv/terms.pdf"}));
    QCOMPARE(book.people().back().attachments, QStringList{});
}

void TestCsvList::chosenColumnsAreRememberedPerFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("members.csv"));
    const QString other = dir.filePath(QStringLiteral("other.csv"));
    const QByteArray data = "Email,Work Email,Name,Nick\na@home.org,a@work.org,Anna Berg,Annie\n";
    QVERIFY(writeFile(path, data));
    QVERIFY(writeFile(other, data));

    AddressBook book = AddressBook::load(path);
    QCOMPARE(book.listInfo()->detected, (CsvColumns{0, 2, -1}));
    QCOMPARE(describePeople(book.people()), QStringList{"Anna Berg <a@home.org>"});

    const CsvColumns chosen{1, 3, -1};
    QCOMPARE(describePeople(AddressBook::load(path, {chosen, {}}).people()), QStringList{"Annie <a@work.org>"});
    saveCsvColumns(path, book.listInfo()->headers, chosen);
    book = AddressBook::load(path);
    QCOMPARE(book.listInfo()->columns, chosen);
    QCOMPARE(describePeople(book.people()), QStringList{"Annie <a@work.org>"});
    QCOMPARE(describePeople(AddressBook::load(other).people()), QStringList{"Anna Berg <a@home.org>"});

    // The saved choice names headers: once the list no longer has them, the header decides again.
    QVERIFY(writeFile(path, "Email,Name\na@home.org,Anna Berg\n"));
    QCOMPARE(describePeople(AddressBook::load(path).people()), QStringList{"Anna Berg <a@home.org>"});
}

QTEST_GUILESS_MAIN(TestCsvList)
#include "tst_csvlist.moc"
