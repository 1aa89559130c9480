/*
 * Works a real ContactsWindow the way its user does and compares what it shows with what it hands
 * over. A fresh window holding three cards precedes every test; the list tests then swap in a CSV
 * book, directly or through the background read of setSource(). Each test acts through searches,
 * picks, ticks or clicks, and reads the result back from the window's models, its signals and its
 * details pane. Small helpers flatten models and groups into string lists, so one comparison
 * covers order, content and count together.
 */
#include "ContactsWindow.h"
#include "RecipientFilterBar.h"

#include <QComboBox>
#include <QLineEdit>

#include <QFile>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray kCards =
    "BEGIN:VCARD\r\nFN:Zo\xc3\xab Wei\xc3\x9f\r\nEMAIL:zoe@example.de\r\nCATEGORIES:Team\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nFN:Anna Berg\r\nEMAIL:anna@example.com\r\nEMAIL:anna@home.example\r\n"
    "CATEGORIES:Team\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nFN:Bob Stone\r\nEMAIL:bob@example.org\r\nCATEGORIES:Team,Board\r\nEND:VCARD\r\n";

/// Each row as shown, its cells joined by " | ".
QStringList rows(const QAbstractItemModel* model)
{
    // Reads through the model's own indexes, so the result follows the current sorting and
    // filtering. An empty cell still takes its place, which leaves two separators in a row: "Bo |
    // | Bolt & Nut".
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells.append(model->index(row, column).data().toString());
        texts.append(cells.join(QStringLiteral(" | ")));
    }
    return texts;
}

QStringList headers(const QAbstractItemModel* model)
{
    QStringList titles;
    for (int column = 0; column < model->columnCount(); ++column)
        titles.append(model->headerData(column, Qt::Horizontal).toString());
    return titles;
}

// A member without an address adds an empty string, so the list keeps one entry per member and a
// missing address shows up in a comparison.
QStringList addresses(const Group& group)
{
    QStringList list;
    for (const Person& member : group.members)
        list.append(member.primaryAddress().value_or(QString()));
    return list;
}

} // namespace

/// The people picker as the user works it, with real widgets.
class TestContactsWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so no search, tick or
    // selection carries over. Assigning the new window destroys the previous one.
    void init()
    {
        m_window = std::make_unique<ContactsWindow>();
        m_window->setAddressBook(AddressBook::fromData(kCards, QStringLiteral("test.vcf")), QStringLiteral("test.vcf"));
    }

    void searchFiltersPeopleAndGroups_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("people");
        QTest::addColumn<QStringList>("groups");

        // Without a search the people stand in the order of the cards, not by name: Zoë comes
        // before Anna.
        QTest::newRow("nothing typed") << ""
                                       << QStringList{"Zo\u00eb Wei\u00df | zoe@example.de | Team",
                                                      "Anna Berg | anna@example.com | Team",
                                                      "Bob Stone | bob@example.org | Team, Board"}
                                       << QStringList{"All Contacts", "Team (3)", "Board (1)"};
        QTest::newRow("without the accent, any case")
            << "ZOE" << QStringList{"Zo\u00eb Wei\u00df | zoe@example.de | Team"} << QStringList{"All Contacts"};
        // The text matches only Anna's second address, yet her row goes on showing the primary
        // one.
        QTest::newRow("a second address")
            << "home.example" << QStringList{"Anna Berg | anna@example.com | Team"} << QStringList{"All Contacts"};
        // "boa" occurs in the group name Board but in no person's name or address. Bob is not
        // listed, although his row shows "Team, Board": the groups column is not searched for
        // people.
        QTest::newRow("a group name") << "boa" << QStringList{} << QStringList{"All Contacts", "Board (1)"};
    }

    void searchFiltersPeopleAndGroups()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, people);
        QFETCH(QStringList, groups);

        // Both models are read straight after the call, with no event loop between, so the search
        // has to take effect at once.
        m_window->searchFor(typed);
        QCOMPARE(rows(m_window->peopleModel()), people);
        QCOMPARE(rows(m_window->groupModel()), groups);
    }

    void searchKeepsTheSelection()
    {
        QVERIFY(m_window->selectPerson(QStringLiteral("anna@example.com")));
        m_window->searchFor(QStringLiteral("anna"));
        // value(0) yields an empty record when nothing is selected, so a lost selection fails as a
        // wrong name instead of reading past the end of the list.
        QCOMPARE(m_window->selectedRecords().value(0).formattedName, QStringLiteral("Anna Berg"));
        QCOMPARE(m_window->selectedValues(), QStringList{"anna@example.com"});
    }

    void untickedMembersAreLeftOut()
    {
        // Switched before the spy exists, so the counts below start with the group pick.
        m_window->setWholeGroup(true);
        QSignalSpy chosen(m_window.get(), &ContactsWindow::groupChosen);
        QVERIFY(m_window->selectGroup(QStringLiteral("Team")));
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(addresses(chosen.last().at(0).value<Group>()),
                 (QStringList{"zoe@example.de", "anna@example.com", "bob@example.org"}));
        QCOMPARE(m_window->countText(), QStringLiteral("3 of 3"));

        QAbstractItemModel* people = m_window->peopleModel();
        QVERIFY(people->flags(people->index(1, 0)) & Qt::ItemIsUserCheckable);
        // Row 1 is Anna, as the members keep the order of the cards. Unticking her sends the group
        // again without her: the second signal carries Zoë and Bob, and the count goes from "3 of
        // 3" to "2 of 3".
        QVERIFY(people->setData(people->index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(chosen.count(), 2);
        QCOMPARE(addresses(chosen.last().at(0).value<Group>()), (QStringList{"zoe@example.de", "bob@example.org"}));
        QCOMPARE(addresses(m_window->selectedGroups().value(0)), (QStringList{"zoe@example.de", "bob@example.org"}));
        QCOMPARE(m_window->countText(), QStringLiteral("2 of 3"));

        // A search hides rows but does not untick them.
        m_window->searchFor(QStringLiteral("bob"));
        QCOMPARE(addresses(m_window->selectedGroups().value(0)), (QStringList{"zoe@example.de", "bob@example.org"}));
    }

    void personModeHandsOverTheChosenAddress()
    {
        QSignalSpy chosen(m_window.get(), &ContactsWindow::personChosen);
        QSignalSpy groups(m_window.get(), &ContactsWindow::groupChosen);
        // Anna is looked up by her second address, but the signal still carries her primary one.
        // Only selectValue(1), counting from 0, hands over the second.
        QVERIFY(m_window->selectPerson(QStringLiteral("anna@home.example")));
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.last().at(0).value<Person>().formattedName, QStringLiteral("Anna Berg"));
        QCOMPARE(chosen.last().at(1).toString(), QStringLiteral("anna@example.com")); // the primary one

        m_window->selectValue(1);
        QCOMPARE(chosen.last().at(1).toString(), QStringLiteral("anna@home.example"));
        QCOMPARE(groups.count(), 0);
    }

    // The filter bar narrows the rows shown and the group handed over, together with the ticks and
    // the search, and only for a list, whose columns it offers.
    void filterChoosesTheRows()
    {
        QVERIFY(m_window->filterBar()->isHidden()); // cards have no columns
        // Four rows, two of them VIP in different letter cases.
        const QString path =
            qEnvironmentVariable("VEMKO_SOURCE_DIR") + QStringLiteral("/tests/fixtures/csv/attendees-2025.csv");
        // The fixture comes from the source tree, so VEMKO_SOURCE_DIR has to be set for this test
        // to find it.
        m_window->setAddressBook(AddressBook::load(path), path);
        QVERIFY(!m_window->filterBar()->isHidden());
        QComboBox* column = m_window->filterBar()->columnBox();
        QCOMPARE(column->count(), 4); // every row, then the three columns
        m_window->setWholeGroup(true);
        QVERIFY(m_window->selectGroup(QStringLiteral("attendees-2025")));
        // Made after the group is picked, so any signal counted below comes from the filter or the
        // ticks.
        QSignalSpy chosen(m_window.get(), &ContactsWindow::groupChosen);

        column->setCurrentIndex(column->findText(QStringLiteral("Ticket Type")));
        // The keys arrive one by one and the filter may change with each of them. The test
        // therefore asks for at least one signal and looks only at the last.
        QTest::keyClicks(m_window->filterBar()->valueField(), QStringLiteral("VIP"));
        QCOMPARE(m_window->rowFilter().toText(), QStringLiteral("Ticket Type is VIP"));
        // The comparison ignores letter case, so "VIP" finds Cy's "vip" as well.
        QCOMPARE(rows(m_window->peopleModel()),
                 (QStringList{"Ada | ada@example.org | VIP", "Cy | cy@example.org | vip"}));
        QCOMPARE(m_window->countText(), QStringLiteral("2 of 4"));
        QVERIFY(chosen.count() > 0);
        QCOMPARE(addresses(chosen.last().at(0).value<Group>()), (QStringList{"ada@example.org", "cy@example.org"}));

        // An unticked row stays out, and the search hides rows without choosing them.
        QAbstractItemModel* people = m_window->peopleModel();
        // The row number counts in the filtered table: row 1 is Cy, although another person stands
        // between Ada and Cy in the list.
        QVERIFY(people->setData(people->index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(m_window->countText(), QStringLiteral("1 of 4"));
        QCOMPARE(addresses(m_window->selectedGroups().value(0)), (QStringList{"ada@example.org"}));
        // Ben has no VIP ticket, so the filter already hides him. Search and filter both have to
        // let a row through, which leaves none.
        m_window->searchFor(QStringLiteral("ben"));
        QCOMPARE(rows(m_window->peopleModel()), QStringList{});

        // Another comparison, then no filter: everyone who is ticked again.
        m_window->searchFor(QString());
        m_window->filterBar()->setFilter(
            {QStringLiteral("Email"), RecipientFilter::Operator::EndsWith, QStringLiteral("@example.org")});
        // Ada, Cy and Dee have addresses ending in @example.org, but Cy is still unticked, so two
        // are left. Ben's address ends in .com.
        QCOMPARE(addresses(m_window->selectedGroups().value(0)), (QStringList{"ada@example.org", "dee@example.org"}));
        // The first entry stands for every row and switches the filter off. The ticks outlive it:
        // Ben and Dee are back, Cy stays out.
        column->setCurrentIndex(0);
        QVERIFY(!m_window->rowFilter().isActive());
        QCOMPARE(addresses(chosen.last().at(0).value<Group>()),
                 (QStringList{"ada@example.org", "ben@example.com", "dee@example.org"}));
    }

    void listSourceIsReadInTheBackground()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("customers.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The umlauts are single bytes (0xFC), which never occur in valid UTF-8, so the reader has
        // to recognise the Windows encoding as well as the semicolons.
        file.write(
            "Vorname;Nachname;E-Mail;Firma\r\nJ\xfcrgen;M\xfcller;jm@example.de;A\r\nEva;Roth;eva@example.de;B\r\n");
        // Closing writes out the buffered rows; the read must not start on a file that is still
        // partly in memory.
        file.close();

        // Connected before setSource(), so the signal cannot slip by unseen. The 30 seconds are
        // only an upper limit, as wait() returns once the signal arrives.
        QSignalSpy loaded(m_window.get(), &ContactsWindow::loaded);
        m_window->setSource(path);
        QVERIFY(loaded.wait(30000));
        QVERIFY(m_window->sourceText().startsWith(QStringLiteral("Semicolon-separated, Windows-1252, 2 rows")));
        QCOMPARE(m_window->selectedColumns(), (QStringList{"E-Mail", "Vorname", "Nachname"}));
        QCOMPARE(rows(m_window->groupModel()), (QStringList{"All Contacts", "customers (2)"}));

        // Another name column, chosen by the user, reads the list again and is remembered for it.
        QVERIFY(m_window->selectColumns(QStringLiteral("E-Mail"), QStringLiteral("Firma"), QStringLiteral("(none)")));
        QVERIFY(loaded.wait(30000));
        QCOMPARE(m_window->addressBook().people().value(0).fullName(), QStringLiteral("A"));
        // This load does not go through the window, so the "B" of the second row shows that the
        // column choice is kept outside it, for the file.
        QCOMPARE(AddressBook::load(path).people().value(1).fullName(), QStringLiteral("B"));
    }

    // A script's pick reads the book at once while the start's read is still under way: that read
    // must not replace the book afterwards, or the queue and the window hold two copies of the list.
    void aBookSetWhileOneIsReadStaysTheOneShown()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("customers.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Name,Email\r\nAnna,anna@example.org\r\nBob,bob@example.org\r\n");
        file.close();

        QSignalSpy loaded(m_window.get(), &ContactsWindow::loaded);
        m_window->setSource(path);
        const AddressBook direct = AddressBook::load(path);
        // The book is set before the test itself returns to the event loop, while the result of
        // the background read is still outstanding.
        m_window->setAddressBook(direct, path);
        QTest::qWait(1000); // a read this small has long reported by then, were it to
        QCOMPARE(loaded.count(), 0);
        // Compares addresses in memory, not contents: QList shares its data between copies, so
        // equal pointers mean that the window holds this very list and not a second reading of the
        // same file.
        QCOMPARE(m_window->addressBook().people().constData(), direct.people().constData());
        QVERIFY(!m_window->sourceText().startsWith(QStringLiteral("Reading")));
    }

    // A list shows its own columns, an untitled one named by its place, and the selected person's
    // fields beside the table; the pane empties when nobody is selected.
    void listColumnsAndTheSelectedPersonsDetails()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("guests.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Email,Name,,Company\r\nann@example.org,Ann,vegan,ACME\r\nbo@example.org,Bo,,Bolt & Nut\r\n");
        file.close();
        m_window->setAddressBook(AddressBook::load(path), path);

        QAbstractItemModel* people = m_window->peopleModel();
        // The third title is empty in the file, so the column is named by its place counted from
        // 1.
        QCOMPARE(headers(people), (QStringList{"Email", "Name", "Column 3", "Company"}));
        QCOMPARE(rows(people),
                 (QStringList{"ann@example.org | Ann | vegan | ACME", "bo@example.org | Bo |  | Bolt & Nut"}));
        QVERIFY(m_window->shownDetails().isEmpty());

        QVERIFY(m_window->selectPerson(QStringLiteral("bo@example.org")));
        // Empty fields are kept in the details, so a pair's position matches its column: entry 2
        // is "Column 3" for Bo, where it is empty, and for Ann, where it is "vegan".
        const QList<std::pair<QString, QString>> bo{
            {"Email", "bo@example.org"}, {"Name", "Bo"}, {"Column 3", ""}, {"Company", "Bolt & Nut"}};
        QCOMPARE(m_window->shownDetails(), bo);
        QVERIFY(m_window->selectPerson(QStringLiteral("ann@example.org")));
        QCOMPARE(m_window->shownDetails().value(2), (std::pair<QString, QString>{"Column 3", "vegan"}));

        // The search hides the selected person, which ends the selection and empties the pane. In
        // searchKeepsTheSelection() the person still matches and stays selected.
        m_window->searchFor(QStringLiteral("nobody"));
        QVERIFY(m_window->selectedRecords().isEmpty());
        QVERIFY(m_window->shownDetails().isEmpty());
    }

    void cardDetailsNameTheGroups()
    {
        QVERIFY(m_window->selectPerson(QStringLiteral("bob@example.org")));
        const QList<std::pair<QString, QString>> bob{{"Name", "Bob Stone"}, {"Groups", "Team, Board"}};
        QCOMPARE(m_window->shownDetails(), bob);
    }

    // Sorted by a click on a header, the rows the user picks and unticks are still the people shown
    // in them.
    void aSortedTablePicksThePeopleItShows()
    {
        // The header has its real geometry only once the window is on screen, and the clicks below
        // are aimed by that geometry.
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        auto* table = m_window->findChild<QTableView*>(QStringLiteral("peopleTable"));
        QVERIFY(table);
        QHeaderView* header = table->horizontalHeader();
        // A point 4 pixels inside the second section and halfway down, in the coordinates of the
        // header's viewport, where the clicks are sent.
        const QPoint emailHeader(header->sectionViewportPosition(1) + 4, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, emailHeader);
        QCOMPARE(rows(m_window->peopleModel()).value(0), QStringLiteral("Anna Berg | anna@example.com | Team"));
        // The first click sorts by address upwards, which puts Anna first; the second turns the
        // order round to zoe, bob, anna.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, emailHeader);
        QCOMPARE(rows(m_window->peopleModel()),
                 (QStringList{"Zo\u00eb Wei\u00df | zoe@example.de | Team", "Bob Stone | bob@example.org | Team, Board",
                              "Anna Berg | anna@example.com | Team"}));

        QSignalSpy chosen(m_window.get(), &ContactsWindow::personChosen);
        // Row 1 of the sorted table is Bob, while row 1 of the cards is Anna. A row number taken
        // over without mapping it back would pick the wrong person.
        table->selectRow(1);
        QCOMPARE(chosen.last().at(1).toString(), QStringLiteral("bob@example.org"));
        QCOMPARE(m_window->shownDetails().value(0).second, QStringLiteral("Bob Stone"));

        QVERIFY(m_window->selectGroup(QStringLiteral("Team")));
        QAbstractItemModel* people = m_window->peopleModel();
        QCOMPARE(people->index(0, 1).data().toString(), QStringLiteral("zoe@example.de"));
        QVERIFY(people->setData(people->index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
        // The sorting survives the pick of the group, so row 0 was Zoë. The group handed over
        // keeps the order of the cards, Anna before Bob, whatever the table shows.
        QCOMPARE(addresses(m_window->selectedGroups().value(0)), (QStringList{"anna@example.com", "bob@example.org"}));
    }

private:
    // Owned here and replaced by init(). The last window goes with the test object, which
    // QTEST_MAIN destroys before the application object, as widgets require.
    std::unique_ptr<ContactsWindow> m_window;
};

// The class is declared in a source file, so the moc output has to be included below it for its
// slots and signals to be built.
QTEST_MAIN(TestContactsWindow)
#include "tst_contactswindow.moc"
