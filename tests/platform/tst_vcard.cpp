/*
 * Feeds vCard text to the parser and to the address book and compares the results, mostly written
 * out as plain strings so that a failure shows readable differences. The lower level goes through
 * parseVCards() and readVCards() for line folding, parameters, values and card boundaries; the
 * upper one through AddressBook::fromData() and load() for people, groups and problem messages. In
 * most tests a _data function fills a table and its partner fetches the columns by name, so the
 * two change together. Helpers wrap bare property lines into a card, which also fixes the line
 * numbers that the problem messages are compared with.
 */
#include "AddressBook.h"
#include "VCard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The source folder comes from the environment. With the variable unset the path begins at /tests,
// and the fixture rows fail because the book cannot be found.
QString fixture(const QString& name)
{
    return qEnvironmentVariable("VEMKO_SOURCE_DIR") + QStringLiteral("/tests/fixtures/vcard/") + name;
}

QByteArray card(const QByteArray& lines)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + lines + "\r\nEND:VCARD\r\n";
}

// VERSION from card() is property 0, so the line under test is property 1. With any other count an
// empty property is returned, and the caller's comparisons fail instead of reading out of range.
VCardProperty onlyProperty(const QByteArray& line)
{
    const QList<VCard> cards = parseVCards(card(line));
    if (cards.size() != 1 || cards.front().properties.size() != 2)
        return {};
    return cards.front().properties.at(1);
}

/// "FN email email" per card, the shape the boundary cases are written in.
QStringList summaries(const QList<VCard>& cards)
{
    QStringList lines;
    for (const VCard& each : cards) {
        QStringList parts{each.text(u"FN")};
        for (const VCardProperty& property : each.properties) {
            if (property.name == u"EMAIL")
                parts.append(property.text());
        }
        lines.append(parts.join(u' '));
    }
    return lines;
}

// A person without an address shows as empty angle brackets, as in "Broken <>".
QStringList describePeople(const QList<Person>& people)
{
    QStringList lines;
    for (const Person& person : people)
        lines.append(person.fullName() + QStringLiteral(" <") + person.primaryAddress().value_or(QString()) + u'>');
    return lines;
}

// Members keep the order they have in the group, so the expected strings test that order as well.
QStringList describeGroups(const QList<Group>& groups)
{
    QStringList lines;
    for (const Group& group : groups) {
        QStringList names;
        for (const Person& member : group.members)
            names.append(member.fullName());
        lines.append(group.name + QStringLiteral(": ") + names.join(QStringLiteral(", ")));
    }
    return lines;
}

// A short write counts as failure. The file is closed when the function returns, so its content
// can be read straight afterwards.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

// Qt Test runs the private slots as tests, but calls a slot ending in _data just to fill the table
// of the slot it is named after.
class TestVCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unfolding_data();
    void unfolding();
    void parameters_data();
    void parameters();
    void values_data();
    void values();
    void cardBoundaries_data();
    void cardBoundaries();
    void primaryEmail_data();
    void primaryEmail();
    void fullName_data();
    void fullName();
    void exporterFiles_data();
    void exporterFiles();
    void unreadableSourcesAreReported();
    void readingMends_data();
    void readingMends();
    void hugeInputStaysLinear();
};

// A line end followed by one blank or tab is a fold: both are removed and the lines joined. Rows
// that need other line ends than CRLF write out their card, because card() always uses CRLF.
void TestVCard::unfolding_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("CRLF and a blank") << card("NOTE:abc\r\n def") << "abcdef";
    QTest::newRow("LF and a tab") << QByteArray("BEGIN:VCARD\nNOTE:abc\n\tdef\nEND:VCARD\n") << "abcdef";
    QTest::newRow("lone CR") << QByteArray("BEGIN:VCARD\rNOTE:abc\r def\rEND:VCARD\r") << "abcdef";
    // CHAR and SET become one parameter name only after joining, so unfolding has to come before
    // the parameters are split. Byte E9 is é in ISO-8859-1.
    QTest::newRow("fold inside the parameters") << card("NOTE;CHAR\r\n SET=ISO-8859-1:Ren\xe9") << "Ren\u00e9";
    // The bytes C3 A4 are one ä with the fold between them. Joining must work on bytes; decoding
    // each line by itself would damage the character.
    QTest::newRow("fold splits a UTF-8 sequence") << card("NOTE:M\xc3\r\n \xa4rta") << "M\u00e4rta";
    // The last continuation begins with two blanks. One belongs to the fold and the other to the
    // text, which gives "abc d".
    QTest::newRow("several folds") << card("NOTE:a\r\n b\r\n c\r\n  d") << "abc d";
    // =3D decodes to an equals sign, and the = at the line end is a soft break that joins the next
    // line even though it has no indent.
    QTest::newRow("quoted-printable soft break") << card("NOTE;ENCODING=QUOTED-PRINTABLE:a=3D=\r\nb") << "a=b";
    // After a soft break the leading blank is content and not a fold mark, so it stays: "a b".
    QTest::newRow("soft break before an indented line") << card("NOTE;QUOTED-PRINTABLE:a=\r\n b") << "a b";
    // Without quoted-printable an = at the end is ordinary text, and the next line is a property
    // of its own.
    QTest::newRow("'=' ends a plain value") << card("NOTE:a=\r\nX-OTHER:b") << "a=";
    // Following this break would swallow the END line and make a complete card look cut off.
    QTest::newRow("soft break before END is not followed")
        << QByteArray("BEGIN:VCARD\r\nNOTE;ENCODING=QUOTED-PRINTABLE:abc=\r\nEND:VCARD\r\n") << "abc";
    QTest::newRow("no line end at the end") << QByteArray("BEGIN:VCARD\r\nNOTE:x\r\n y\r\nEND:VCARD") << "xy";
}

void TestVCard::unfolding()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, expected);

    const QList<VCard> cards = parseVCards(input);
    // Checked first, since front() on an empty list is not allowed.
    QCOMPARE(cards.size(), 1);
    QCOMPARE(cards.front().text(u"NOTE"), expected);
}

void TestVCard::parameters_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<int>("preference"); // 0 for none
    QTest::addColumn<QString>("value");

    // The part before the dot is the group and not part of the name. Repeated TYPE parameters are
    // gathered in order, and "pref" among them counts as preference 1.
    QTest::newRow("group and repeated TYPE") << QByteArray("item1.EMAIL;type=INTERNET;type=pref:a@b.example") << "item1"
                                             << "EMAIL" << QStringList{"INTERNET", "pref"} << 1 << "a@b.example";
    QTest::newRow("TYPE list") << QByteArray("EMAIL;TYPE=home,pref:a@b.example") << ""
                               << "EMAIL" << QStringList{"home", "pref"} << 1 << "a@b.example";
    // Quotes around the list do not stop it from being split at the comma. The value begins after
    // the first colon and keeps its own.
    QTest::newRow("quoted TYPE list") << QByteArray("TEL;VALUE=uri;TYPE=\"voice,home\":tel:+1-555") << ""
                                      << "TEL" << QStringList{"voice", "home"} << 0 << "tel:+1-555";
    // In vCard 2.1 a parameter may have no name; such words are read as types.
    QTest::newRow("2.1 bare parameters") << QByteArray("EMAIL;INTERNET;PREF:a@b.example") << ""
                                         << "EMAIL" << QStringList{"INTERNET", "PREF"} << 1 << "a@b.example";
    // The exception among the bare words: an encoding is applied, turning =41 into A, and not
    // listed as a type.
    QTest::newRow("bare encoding is no type") << QByteArray("NOTE;HOME;QUOTED-PRINTABLE:=41") << ""
                                              << "NOTE" << QStringList{"HOME"} << 0 << "A";
    // Property names come out in upper case however they were written, while types keep their
    // spelling. A numbered PREF is a preference and adds no type.
    QTest::newRow("PREF number") << QByteArray("email;pref=3:a@b.example") << ""
                                 << "EMAIL" << QStringList{} << 3 << "a@b.example";
    // The semicolon and the colons inside quotes separate nothing; taken as separators, they would
    // start the value in the middle of the label.
    QTest::newRow("quoted parameter holds ; and :") << QByteArray("EMAIL;X-LABEL=\"a;b:c\";TYPE=work:a@b.example") << ""
                                                    << "EMAIL" << QStringList{"work"} << 0 << "a@b.example";
    QTest::newRow("colon in the value") << QByteArray("URL:https://example.org/a:b") << ""
                                        << "URL" << QStringList{} << 0 << "https://example.org/a:b";
}

void TestVCard::parameters()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, group);
    QFETCH(QString, name);
    QFETCH(QStringList, types);
    QFETCH(int, preference);
    QFETCH(QString, value);

    const VCardProperty property = onlyProperty(line);
    QCOMPARE(property.group, group);
    QCOMPARE(property.name, name);
    // Asked for in lower case although most rows write TYPE, so this also checks that parameter
    // names match in any case.
    QCOMPARE(property.parameterValues(u"type"), types);
    QCOMPARE(property.preference().value_or(0), preference);
    QCOMPARE(property.text(), value);
}

void TestVCard::values_data()
{
    QTest::addColumn<QByteArray>("line");
    // Picks the accessor that values() calls on the property; a text result is compared as a list
    // of one.
    QTest::addColumn<QString>("form"); // text, components or list
    QTest::addColumn<QStringList>("expected");

    // The escapes for line break, comma, semicolon, backslash and colon are resolved. \x is no
    // known escape and keeps its backslash.
    QTest::newRow("escapes") << QByteArray("NOTE:a\\nb\\, c\\; d\\\\e\\:f\\x") << "text"
                             << QStringList{"a\nb, c; d\\e:f\\x"};
    // Splitting happens at unescaped semicolons, and empty components stay: four separators give
    // five entries, so family and given name keep their positions.
    QTest::newRow("N with escaped separators")
        << QByteArray("N:O\\;Brien;Se\\,an;;;") << "components" << QStringList{"O;Brien", "Se,an", "", "", ""};
    // Unlike components, list entries are trimmed and empty ones dropped: four written entries
    // become three.
    QTest::newRow("categories") << QByteArray("CATEGORIES:Friends, Work\\,Home ,,Club") << "list"
                                << QStringList{"Friends", "Work,Home", "Club"};
    QTest::newRow("quoted-printable ISO-8859-1")
        << QByteArray("FN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:J=FCrgen") << "text"
        << QStringList{"J\u00fcrgen"};
    QTest::newRow("quoted-printable UTF-8")
        << QByteArray("FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=85sa") << "text" << QStringList{"\u00c5sa"};
    // A character takes two bytes here, so the quoted-printable bytes are gathered first and
    // decoded together: 93 63 and 92 86 give two characters.
    QTest::newRow("quoted-printable Shift_JIS")
        << QByteArray("FN;CHARSET=Shift_JIS;ENCODING=QUOTED-PRINTABLE:=93=63=92=86") << "text"
        << QStringList{"\u7530\u4e2d"};
    // Hex digits may be lower case. =zz is no valid code and stays as written, while the lone = at
    // the very end is dropped.
    QTest::newRow("quoted-printable lower-case and stray =")
        << QByteArray("NOTE;ENCODING=quoted-printable:=c3=a5 =zz=") << "text" << QStringList{"\u00e5 =zz"};
    // FC is not valid UTF-8, and no CHARSET is given, so the Western fallback makes it ü before
    // the name is split.
    QTest::newRow("quoted-printable escapes after decoding")
        << QByteArray("N;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen") << "components"
        << QStringList{"M\u00fcller", "J\u00fcrgen"};
    QTest::newRow("CHARSET on a plain value")
        << QByteArray("FN;CHARSET=ISO-8859-1:Ren\xe9") << "text" << QStringList{"Ren\u00e9"};
    // The byte 80 tells which fallback is used: it is the euro sign in Windows-1252, but a control
    // character in ISO-8859-1.
    QTest::newRow("no CHARSET, not UTF-8")
        << QByteArray("FN:Ren\xe9 \x80") << "text" << QStringList{"Ren\u00e9 \u20ac"};
    // A charset name nobody knows must not lose the text; the bytes are read as UTF-8 instead.
    QTest::newRow("unknown CHARSET") << QByteArray("FN;CHARSET=X-NOPE:\xc3\x85sa") << "text" << QStringList{"\u00c5sa"};
    // Binary values are not decoded, and the = at the end is padding, not a soft break.
    QTest::newRow("base64 stays as written")
        << QByteArray("KEY;ENCODING=b;TYPE=X509:AAE=") << "text" << QStringList{"AAE="};
}

void TestVCard::values()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, form);
    QFETCH(QStringList, expected);

    const VCardProperty property = onlyProperty(line);
    if (form == u"text")
        QCOMPARE(QStringList{property.text()}, expected);
    else if (form == u"components")
        QCOMPARE(property.components(), expected);
    else
        QCOMPARE(property.listValues(), expected);
}

void TestVCard::cardBoundaries_data()
{
    // malformed counts cards given up as a whole, badLines the lines skipped inside cards. Text
    // outside any card adds to neither.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("cards");
    QTest::addColumn<int>("malformed");
    QTest::addColumn<int>("badLines");

    // A file cut off mid-card must not mail half an address.
    QTest::newRow("END missing at the end")
        << QByteArray("BEGIN:VCARD\nFN:A\nEND:VCARD\nBEGIN:VCARD\nFN:Lena\nEMAIL:lena.fisch") << QStringList{"A"} << 1
        << 0;
    // A BEGIN inside an open card ends it unfinished: A is dropped and counted, and B is read
    // normally.
    QTest::newRow("END missing before the next card")
        << QByteArray("BEGIN:VCARD\nFN:A\nBEGIN:VCARD\nFN:B\nEND:VCARD\n") << QStringList{"B"} << 1 << 0;
    // After an empty AGENT value the next BEGIN opens a nested card, whose END closes just that
    // one. The address behind it belongs to A again, and the agent's own address is not taken for
    // A's.
    QTest::newRow("2.1 AGENT card stays inside")
        << QByteArray("BEGIN:VCARD\nFN:A\nAGENT:\nBEGIN:VCARD\nFN:Agent\nEMAIL:agent@x\nEND:VCARD\n"
                      "EMAIL:a@x\nEND:VCARD\nBEGIN:VCARD\nFN:B\nEND:VCARD\n")
        << QStringList{"A a@x", "B"} << 0 << 0;
    // The nested card has used up its END, so the next BEGIN finds A still open. A is given up as
    // in the row without AGENT, and B and C survive.
    QTest::newRow("END missing after an AGENT card")
        << QByteArray("BEGIN:VCARD\nFN:A\nAGENT:\nBEGIN:VCARD\nFN:Agent\nEND:VCARD\n"
                      "BEGIN:VCARD\nFN:B\nEND:VCARD\nBEGIN:VCARD\nFN:C\nEND:VCARD\n")
        << QStringList{"B", "C"} << 1 << 0;
    QTest::newRow("text outside cards and a stray END")
        << QByteArray("garbage\nEND:VCARD\nBEGIN:VCARD\nFN:A\nEND:VCARD\ntrailing\n") << QStringList{"A"} << 0 << 0;
    QTest::newRow("upper and lower case markers")
        << QByteArray("begin:vcard\nFN:A\nEnd:VCard\n") << QStringList{"A"} << 0 << 0;
    // The line holding nothing but blanks looks like a fold, yet adds nothing visible to the name
    // before it.
    QTest::newRow("blank lines") << QByteArray("BEGIN:VCARD\r\n\r\nFN:A\r\n  \r\nEND:VCARD\r\n") << QStringList{"A"}
                                 << 0 << 0;
    // Old base64 data runs unindented up to a blank line. Read as properties, its lines would
    // count as bad for lack of a colon, so 0 bad lines shows that they were taken as data.
    QTest::newRow("2.1 base64 lines without indent")
        << QByteArray("BEGIN:VCARD\nPHOTO;BASE64:\nAAAA\nBB+/==\n\nFN:A\nEND:VCARD\n") << QStringList{"A"} << 0 << 0;
    // The same rule for a property other than a photo.
    QTest::newRow("2.1 base64 key lines without indent")
        << QByteArray("BEGIN:VCARD\nKEY;BASE64:\nAAAA\nBB+/==\n\nFN:A\nEND:VCARD\n") << QStringList{"A"} << 0 << 0;
    QTest::newRow("folded photo is passed over")
        << QByteArray("BEGIN:VCARD\nitem1.PHOTO;ENCODING=b:AAAA\n BBBB\n CC==\nFN:A\nEND:VCARD\n") << QStringList{"A"}
        << 0 << 0;
    // One bad line costs that line only: the card and its address are kept.
    QTest::newRow("line without colon")
        << QByteArray("BEGIN:VCARD\nFN:A\nEND:VCARD\nBEGIN:VCARD\nFN:B\nno colon here\nEND:VCARD\n"
                      "BEGIN:VCARD\nFN:C\nEND:VCARD\n")
        << QStringList{"A", "B", "C"} << 0 << 1;
    // Three lines are bad: FN has no colon, the comment has a colon but no valid name before it,
    // and "Town;;;" is left over from the address, whose first line is valid by itself. The later
    // FN and EMAIL are still read.
    QTest::newRow("bare name, comment, backslash-continued ADR")
        << QByteArray("BEGIN:VCARD\nFN\n# exported: today\nADR:;;Main St 1\\\nTown;;;\nFN:A\nEMAIL:a@x\nEND:VCARD\n")
        << QStringList{"A a@x"} << 0 << 3;
    QTest::newRow("line without name") << QByteArray("BEGIN:VCARD\nFN:A\n;TYPE=x:value\nEND:VCARD\n")
                                       << QStringList{"A"} << 0 << 1;
    // The literal is split because a B after \xbf would be read as one more hex digit. If the mark
    // were not skipped, the first line would not be recognised as BEGIN.
    QTest::newRow("UTF-8 byte order mark") << QByteArray("\xef\xbb\xbf"
                                                         "BEGIN:VCARD\nFN:\xc3\x85sa\nEND:VCARD\n")
                                           << QStringList{"\u00c5sa"} << 0 << 0;
    const QString utf16 = QStringLiteral("\ufeffBEGIN:VCARD\r\nFN:\u00c5sa\r\nEND:VCARD\r\n");
    // utf16() gives the units in the byte order of the machine, with the mark in front telling
    // which one it is. Two bytes per unit give the length.
    QTest::newRow("UTF-16 with byte order mark")
        << QByteArray(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2) << QStringList{"\u00c5sa"} << 0
        << 0;

    // 6000 properties are more than the reader accepts in one card. The whole card is given up as
    // malformed, and reading resumes with the next one.
    QByteArray many = "BEGIN:VCARD\nFN:A\n";
    for (int i = 0; i < 6000; ++i)
        many += "NOTE:n\n";
    QTest::newRow("too many lines") << QByteArray(many + "END:VCARD\nBEGIN:VCARD\nFN:B\nEND:VCARD\n")
                                    << QStringList{"B"} << 1 << 0;
    // 2 << 20 is 2 MiB in one line. The line is dropped without being counted, and the card keeps
    // its name.
    QTest::newRow("over-long line is dropped")
        << QByteArray("BEGIN:VCARD\nNOTE:" + QByteArray(2 << 20, 'x') + "\nFN:A\nEND:VCARD\n") << QStringList{"A"} << 0
        << 0;
}

void TestVCard::cardBoundaries()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, cards);
    QFETCH(int, malformed);
    QFETCH(int, badLines);

    QList<VCard> read;
    // The reader hands over finished cards one at a time, so they are moved into the list; with
    // true returned for each, reading goes on to the end of the input.
    const VCardReadResult result = readVCards(input, [&read](VCard&& card) {
        read.append(std::move(card));
        return true;
    });
    QCOMPARE(summaries(read), cards);
    QCOMPARE(result.malformed, malformed);
    QCOMPARE(result.badLines, badLines);
}

void TestVCard::primaryEmail_data()
{
    // The address with the lowest preference wins, and one without a preference comes after those
    // that have one. Ties go to the one written first.
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("primary"); // empty for none

    QTest::newRow("the first when none is preferred")
        << QByteArray("EMAIL;TYPE=HOME:a@x\r\nEMAIL;TYPE=WORK:b@x") << "a@x";
    QTest::newRow("PREF=1") << QByteArray("EMAIL:a@x\r\nEMAIL;PREF=1:b@x") << "b@x";
    QTest::newRow("TYPE=pref") << QByteArray("EMAIL;TYPE=INTERNET:a@x\r\nEMAIL;TYPE=INTERNET,pref:b@x") << "b@x";
    QTest::newRow("2.1 PREF") << QByteArray("EMAIL;INTERNET:a@x\r\nEMAIL;PREF;INTERNET:b@x") << "b@x";
    // Preferences 3, 2 and 5: the second address wins by its number, not by its place.
    QTest::newRow("lowest PREF") << QByteArray("EMAIL;PREF=3:a@x\r\nEMAIL;PREF=2:b@x\r\nEMAIL;PREF=5:c@x") << "b@x";
    // A pref type counts as 1 and so equals PREF=1, which leaves the decision to the order.
    QTest::newRow("first of equals") << QByteArray("EMAIL;TYPE=pref:a@x\r\nEMAIL;PREF=1:b@x") << "a@x";
    // The best preference is worth nothing on an empty value, which is left out before the choice
    // is made.
    QTest::newRow("empty value left out, blanks trimmed") << QByteArray("EMAIL;PREF=1:\r\nEMAIL: b@x ") << "b@x";
    QTest::newRow("no e-mail") << QByteArray("FN:A\r\nTEL:1") << "";
}

void TestVCard::primaryEmail()
{
    QFETCH(QByteArray, lines);
    QFETCH(QString, primary);

    const AddressBook book = AddressBook::fromData(card("FN:A\r\n" + lines), QStringLiteral("test.vcf"));
    QCOMPARE(book.people().size(), 1);
    QCOMPARE(book.people().front().primaryAddress().value_or(QString()), primary);
}

void TestVCard::fullName_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("formatted");
    QTest::addColumn<QString>("expected");

    // The title in the formatted name shows where the result came from: "Anna Berg" can only be
    // built from the two parts.
    QTest::newRow("first and last") << "Anna"
                                    << "Berg"
                                    << "Dr. Anna Berg"
                                    << "Anna Berg";
    QTest::newRow("first only") << "Anna"
                                << ""
                                << "Dr. Anna Berg"
                                << "Anna";
    QTest::newRow("last only") << ""
                               << "Berg"
                               << "Dr. Anna Berg"
                               << "Berg";
    QTest::newRow("formatted name") << ""
                                    << ""
                                    << "Dr. Anna Berg"
                                    << "Dr. Anna Berg";
    // With no name at all the primary address stands in, so that a person never shows as blank.
    QTest::newRow("the address") << ""
                                 << ""
                                 << ""
                                 << "anna@example.com";
}

void TestVCard::fullName()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, formatted);
    QFETCH(QString, expected);

    Person person;
    person.firstName = first;
    person.lastName = last;
    person.formattedName = formatted;
    person.emails = QStringList{"other@example.com", "anna@example.com"};
    // An index into emails. The primary one is deliberately not the first, so the last row can
    // tell the two apart.
    person.primaryEmail = 1;
    QCOMPARE(person.fullName(), expected);
}

void TestVCard::exporterFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("people");
    QTest::addColumn<QStringList>("groups");

    // The last contact has no address, yet stays in the list and in its group.
    QTest::newRow("Google 3.0 with categories")
        << "google-3.0.vcf"
        << QStringList{"Anna Berg <anna.berg@example.com>", "Olof Nilsson <olof@example.se>", "Kim <kim@example.net>",
                       "Hallway Plumbing Ltd. <>"}
        << QStringList{"Book Club: Anna Berg, Kim", "myContacts: Anna Berg, Olof Nilsson, Kim",
                       "Neighbours: Kim, Hallway Plumbing Ltd."};
    // The group lists its members in another order than the people are listed, so the expected
    // string would catch members sorted like the book.
    QTest::newRow("Apple 3.0 with a group card")
        << "apple-3.0.vcf"
        << QStringList{"Erik Lindqvist <erik.lindqvist@corp.example>", "M\u00e4rta \u00c5kesson <marta@example.se>",
                       "Ida Sj\u00f6berg <ida@example.com>"}
        << QStringList{"Sailing Team: Ida Sj\u00f6berg, Erik Lindqvist"};
    QTest::newRow("2.1 with quoted-printable names")
        << "outlook-2.1.vcf"
        << QStringList{"J\u00fcrgen M\u00fcller <j.mueller@example.de>", "\u00c5sa \u00c5str\u00f6m <asa@example.se>",
                       "Ren\u00e9 Lef\u00e8vre <rene@example.fr>"}
        << QStringList{};
    // The last member is no contact of the book. It is kept with its address alone, and the name
    // falls back to that address.
    QTest::newRow("4.0 with a KIND:group card")
        << "contacts-4.0.vcf"
        << QStringList{"Chlo\u00e9 Martin <chloe@example.net>", "Lucas Bernard <lucas@example.fr>",
                       "Zo\u00e9 <zoe@example.org>"}
        << QStringList{"Choir: Lucas Bernard, Chlo\u00e9 Martin, guest.singer@example.com"};
    // The path is a folder here, whose files are read together as one book.
    QTest::newRow("vdir folder") << "vdir"
                                 << QStringList{"Nils Holm <nils.holm@example.se>", "Maja Holm <maja.holm@example.se>",
                                                "Greta Lund <greta.lund@corp.example>"}
                                 << QStringList{"Family: Maja Holm, Nils Holm", "Work: Greta Lund"};
}

void TestVCard::exporterFiles()
{
    QFETCH(QString, path);
    QFETCH(QStringList, people);
    QFETCH(QStringList, groups);

    const AddressBook book = AddressBook::load(fixture(path));
    // Compared first: a skipped line or a fixture that was not found shows up here with its
    // message, before the lists differ.
    QCOMPARE(book.problems(), QStringList{});
    QCOMPARE(describePeople(book.people()), people);
    QCOMPARE(describeGroups(book.groups()), groups);
}

void TestVCard::unreadableSourcesAreReported()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The letters in front of the file names fix the reading order, which the lists of people and
    // problems below rely on.
    QVERIFY(writeFile(dir.filePath("a-good.vcf"), card("FN:Good\r\nEMAIL:good@example.com")));
    // A link without a target is listed in the folder but cannot be opened; it has to be reported
    // rather than ignored.
    QVERIFY(QFile::link(dir.filePath("missing-target.vcf"), dir.filePath("b-dangling.vcf")));
    QVERIFY(writeFile(dir.filePath("c-broken.vcf"), card("FN:Broken\r\nno colon") + card("FN:Fine")));
    // The first card takes four lines, with its bad one at 3. The second starts at 5, so its line
    // with the empty name is number 8.
    QVERIFY(writeFile(dir.filePath("d-two-broken.vcf"), card("nothing") + card("FN:X\r\n:empty name")));
    // Over 64 MiB of photo: read, and the photo passed over.
    QByteArray photo = "BEGIN:VCARD\r\nVERSION:3.0\r\nPHOTO;ENCODING=b;TYPE=JPEG:";
    // A fold of 77 bytes: line end, blank and 74 characters. It is repeated until the photo passes
    // 65 MiB, a little over the size named above.
    const QByteArray base64Line = "\r\n " + QByteArray(74, 'A');
    while (photo.size() < (qsizetype(65) << 20))
        photo += base64Line;
    QVERIFY(writeFile(dir.filePath("e-huge.vcf"), photo + "\r\nFN:Huge\r\nEMAIL:huge@example.com\r\nEND:VCARD\r\n"));
    // Gives the memory back before the book reads the same amount from the disk.
    photo.clear();
    QVERIFY(
        writeFile(dir.filePath("f-cut.vcf"), card("FN:Whole") + "BEGIN:VCARD\r\nFN:Lena Fisch\r\nEMAIL:lena.fisch"));

    const AddressBook book = AddressBook::load(dir.path());
    // The cut card is missing here although its name was complete, because its address is only
    // half there. The card with neither name nor address makes no person either.
    QCOMPARE(describePeople(book.people()), (QStringList{"Good <good@example.com>", "Broken <>", "Fine <>", "X <>",
                                                         "Huge <huge@example.com>", "Whole <>"}));
    // A message names the card when it has a name. The first one about d-two-broken.vcf cannot, as
    // its bad line was all that card held.
    QCOMPARE(
        book.problems(),
        (QStringList{
            "Could not read the address book file " + dir.filePath("b-dangling.vcf"),
            "Skipped line 4 of " + dir.filePath("c-broken.vcf") + " in the card \"Broken\": it is no vCard property",
            "Skipped line 3 of " + dir.filePath("d-two-broken.vcf") + ": it is no vCard property",
            "Skipped line 8 of " + dir.filePath("d-two-broken.vcf") + " in the card \"X\": it is no vCard property",
            "Left out the card \"Lena Fisch\" at line 5 of " + dir.filePath("f-cut.vcf") +
                ": it has no END:VCARD and may be cut off"}));

    QCOMPARE(AddressBook::load(dir.filePath("nowhere")).problems(),
             QStringList{"Could not find the address book " + dir.filePath("nowhere")});
    // The tilde stands for the home folder, and the message shows the full path that was tried.
    QCOMPARE(AddressBook::load(QStringLiteral("~/nowhere")).problems(),
             QStringList{"Could not find the address book " + QDir::homePath() + "/nowhere"});
    // A single file is accepted as well as a folder.
    QCOMPARE(describePeople(AddressBook::load(dir.filePath("a-good.vcf")).people()),
             QStringList{"Good <good@example.com>"});
}

void TestVCard::readingMends_data()
{
    QTest::addColumn<QList<QByteArray>>("files"); // one .vcf each, read as one folder
    QTest::addColumn<QStringList>("people");      // formatted name <primary address>
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<int>("problems");

    // The UID is written with its urn:uuid: prefix here and without it in the second file. Both
    // must count as the same, giving one person who is in the group once.
    const QByteArray anna = card("UID:urn:uuid:42\r\nFN:Anna\r\nEMAIL:anna@x.org\r\nCATEGORIES:Club");
    QTest::newRow("one UID synced into two collections")
        << QList<QByteArray>{anna, card("UID:42\r\nFN:Anna\r\nEMAIL:anna@x.org\r\nCATEGORIES:Club")}
        << QStringList{"Anna <anna@x.org>"} << QStringList{"Club: Anna <anna@x.org>"} << 0;
    // A display name with angle brackets and a mailto: prefix are both reduced to the bare
    // address, without a problem being reported.
    QTest::newRow("mailbox forms in EMAIL")
        << QList<QByteArray>{card("FN:Omega\r\nEMAIL:\"Omega\" <omega@example.com>") +
                             card("FN:B\r\nEMAIL:mailto:a@x.org")}
        << QStringList{"Omega <omega@example.com>", "B <a@x.org>"} << QStringList{} << 0;
    // The unusable value carries the preference, but is dropped and counted as a problem; the
    // valid address becomes the primary one.
    QTest::newRow("invalid EMAIL left out")
        << QList<QByteArray>{card("FN:C\r\nEMAIL;PREF=1:not an address\r\nEMAIL:c@x.org")} << QStringList{"C <c@x.org>"}
        << QStringList{} << 1;
    // N holds the family name first, so the formatted name is put together the other way round. An
    // empty FN is treated like a missing one.
    QTest::newRow("N without FN") << QList<QByteArray>{card("N:Fisch;Lena;;;\r\nEMAIL:lena@x.org") +
                                                       card("N:Fisch;Lena;;;\r\nFN:\r\nEMAIL:l2@x.org")}
                                  << QStringList{"Lena Fisch <lena@x.org>", "Lena Fisch <l2@x.org>"} << QStringList{}
                                  << 0;
    // The list card becomes a group and no person. Its first entry finds the contact by UID and
    // takes the contact's name, but keeps the address chosen in the list instead of the contact's
    // primary one. The second entry matches nobody and stays as written.
    QTest::newRow("Evolution contact list")
        << QList<QByteArray>{card("UID:a1\r\nFN:Anna\r\nEMAIL:anna@home.org\r\nEMAIL:anna@x.org"),
                             card("FN:Team\r\nX-EVOLUTION-LIST:TRUE\r\n"
                                  "EMAIL;X-EVOLUTION-DEST-CONTACT-UID=a1:Anna A <anna@x.org>\r\n"
                                  "EMAIL:Guest Person <guest@x.org>")}
        << QStringList{"Anna <anna@home.org>"} << QStringList{"Team: Anna <anna@x.org>, Guest Person <guest@x.org>"}
        << 0;
    // Addresses are compared without regard to case. Club has two people with one address and
    // keeps the first; of the five members of Board two remain. Both people stay in the book, and
    // nothing is reported.
    QTest::newRow("a group never holds an address twice")
        << QList<QByteArray>{card("UID:p1\r\nFN:A\r\nEMAIL:same@x.org\r\nCATEGORIES:Club") +
                             card("UID:p2\r\nFN:A2\r\nEMAIL:SAME@x.org\r\nCATEGORIES:Club") +
                             card("KIND:group\r\nFN:Board\r\nMEMBER:urn:uuid:p1\r\nMEMBER:urn:uuid:p2\r\n"
                                  "MEMBER:mailto:same@x.org\r\nMEMBER:mailto:o@x.org\r\nMEMBER:mailto:O@x.org")}
        << QStringList{"A <same@x.org>", "A2 <SAME@x.org>"}
        << QStringList{"Club: A <same@x.org>", "Board: A <same@x.org>, o@x.org <o@x.org>"} << 0;
    // A NUL would cut a subject short and stand raw in an 8-bit part; the card stays, the line is named.
    QTest::newRow("control characters removed")
        << QList<QByteArray>{card(QByteArray("FN:Ev\0e\x01 \x1b[31mKim\r\nEMAIL:eve@x.org\r\nCATEGORIES:Cl\0ub", 52))}
        << QStringList{"Eve [31mKim <eve@x.org>"} << QStringList{"Club: Eve [31mKim <eve@x.org>"} << 2;
}

void TestVCard::readingMends()
{
    QFETCH(QList<QByteArray>, files);
    QFETCH(QStringList, people);
    QFETCH(QStringList, groups);
    QFETCH(int, problems);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Each file gets a numbered folder of its own, like the collections of a synced address book,
    // so load() has to go into subfolders.
    for (qsizetype i = 0; i < files.size(); ++i) {
        QVERIFY(QDir(dir.path()).mkpath(QString::number(i)));
        QVERIFY(writeFile(dir.filePath(QString::number(i) + QStringLiteral("/card.vcf")), files.at(i)));
    }
    const AddressBook book = AddressBook::load(dir.path());
    QStringList read;
    // The formatted name is compared and not fullName(), which prefers first and last name and
    // would hide a missing or uncleaned FN.
    for (const Person& person : book.people())
        read.append(person.formattedName + QStringLiteral(" <") + person.primaryAddress().value_or(QString()) + u'>');
    QCOMPARE(read, people);
    QStringList members;
    for (const Group& group : book.groups()) {
        QStringList names;
        for (const Person& member : group.members)
            names.append(member.fullName() + QStringLiteral(" <") + member.primaryAddress().value_or(QString()) + u'>');
        members.append(group.name + QStringLiteral(": ") + names.join(QStringLiteral(", ")));
    }
    QCOMPARE(members, groups);
    QCOMPARE(book.problems().size(), problems);
}

void TestVCard::hugeInputStaysLinear()
{
    // Quadratic joining or splitting would take minutes here; linear work takes milliseconds.
    QByteArray folded = "BEGIN:VCARD\r\nFN:";
    // One character per line gives 300000 folds, so the name must come out with 300000 characters.
    for (int i = 0; i < 300000; ++i)
        folded += "x\r\n ";
    folded += "\r\nEND:VCARD\r\n";
    QByteArray softBreaks = "BEGIN:VCARD\r\nNOTE;ENCODING=QUOTED-PRINTABLE:";
    // =41 is an A and the = behind it a soft break. The last break joins the empty line appended
    // after the loop, so the following FN remains a property of its own.
    for (int i = 0; i < 300000; ++i)
        softBreaks += "=41=\r\n";
    softBreaks += "\r\nFN:A\r\nEND:VCARD\r\n";
    QByteArray categories = "BEGIN:VCARD\r\nFN:A\r\nCATEGORIES:";
    // The book makes 64 groups of these 100000 categories, which is its cap; the rest must be
    // passed over without growing slow.
    for (int i = 0; i < 100000; ++i)
        categories += "c" + QByteArray::number(i) + ',';
    categories += "\r\nEND:VCARD\r\n";
    QByteArray manyCards;
    // Many small cards instead of one large one: here the cost lies in finding the boundaries and
    // adding people.
    for (int i = 0; i < 50000; ++i)
        manyCards += "BEGIN:VCARD\nFN:P" + QByteArray::number(i) + "\nEND:VCARD\n";

    QElapsedTimer timer;
    // Started after the inputs are built, so the limit of 10 s covers just the reading. It is far
    // above what linear work needs, and leaves room for a slow machine.
    timer.start();
    QCOMPARE(parseVCards(folded).front().text(u"FN").size(), 300000);
    QCOMPARE(parseVCards(softBreaks).front().text(u"NOTE").size(), 300000);
    QCOMPARE(AddressBook::fromData(categories, QStringLiteral("c.vcf")).groups().size(), 64);
    QCOMPARE(AddressBook::fromData(manyCards, QStringLiteral("m.vcf")).people().size(), 50000);
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
}

QTEST_GUILESS_MAIN(TestVCard)
#include "tst_vcard.moc"
