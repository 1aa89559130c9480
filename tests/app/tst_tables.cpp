/*
 * Feeds known events to the history, sent recipients and contacts windows and reads their tables
 * back as text. Before each test init() writes two journals, which RunHistoryWindow reads from the
 * folder on reload(). RecipientsWindow instead shows a SentRecipientsModel over a SentList; after
 * an addition the test calls appended() and flush() to bring the new row into the table. A German
 * object, where one is used, is made before the windows so that they are built with its catalogue
 * in place.
 */
#include "ContactsWindow.h"
#include "RecipientsWindow.h"
#include "RunHistoryWindow.h"
#include "SendJournal.h"
#include "SentList.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

namespace {

/// Cells of one column, top to bottom, as shown.
QStringList column(const QAbstractItemModel* model, int column)
{
    QStringList cells;
    for (int row = 0; row < model->rowCount(); ++row)
        cells.append(model->index(row, column).data().toString());
    return cells;
}

// Cells of one row, left to right, as shown. With a view's own model the row is the position on
// screen, after sorting.
QStringList row(const QAbstractItemModel* model, int row)
{
    QStringList cells;
    for (int column = 0; column < model->columnCount(); ++column)
        cells.append(model->index(row, column).data().toString());
    return cells;
}

/// A journal as a run writes it: `events` are "address outcome [reply]" for an outcome, or
/// "address attempt" for a message whose answer never came.
void writeJournal(const QString& folder, const QDateTime& started, const QString& subject, const QStringList& queue,
                  const QStringList& events, bool ended = true)
{
    // Compact JSON holds no line breaks, so each record takes exactly one line of the file.
    const auto line = [](const QJsonObject& object) -> QByteArray {
        return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    };
    QJsonArray people;
    for (const QString& address : queue)
        people.append(QJsonObject{
            {"emails", QJsonArray{address}}, {"primary", 0}, {"formattedName", address.section('@', 0, 0)}});
    QByteArray text = line({{"type", "start"},
                            {"version", 1},
                            {"time", started.toString(Qt::ISODateWithMs)},
                            {"subject", subject},
                            {"group", "Team"},
                            {"queue", people}});
    QDateTime time = started;
    for (const QString& event : events) {
        // Events lie one second apart, in the order given.
        time = time.addSecs(1);
        const QStringList parts = event.split(' ');
        if (parts.at(1) == "attempt")
            text += line({{"type", "attempt"}, {"time", time.toString(Qt::ISODateWithMs)}, {"address", parts.at(0)}});
        else
            text += line({{"type", "outcome"},
                          {"time", time.toString(Qt::ISODateWithMs)},
                          {"address", parts.at(0)},
                          {"outcome", parts.at(1)},
                          {"reply", parts.mid(2).join(' ')},
                          {"queueId", ""}});
    }
    // Without the end record the journal looks like that of a run that was cut off.
    if (ended)
        text += line({{"type", "end"}, {"time", time.toString(Qt::ISODateWithMs)}, {"how", "completed"}});
    // The name is the start time in UTC: 09:30 on 2 March 2030 gives 20300302T093000000Z.jsonl.
    // Two runs started in the same millisecond would share a name, and the second would overwrite
    // the first.
    QFile file(folder + u'/' + started.toUTC().toString("yyyyMMddTHHmmsszzz") + "Z.jsonl");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

/// The German catalogue, for as long as the object lives.
class German
{
public:
    German()
    {
        QVERIFY(m_translator.load(QStringLiteral(":/i18n/Vemko_de.qm")));
        QVERIFY(QCoreApplication::installTranslator(&m_translator));
    }
    // Takes the catalogue out again, so later tests get their English texts back.
    ~German() { QCoreApplication::removeTranslator(&m_translator); }

private:
    QTranslator m_translator;
};

} // namespace

/// The Sent Recipients, History and Contacts tables as a user reads them: each row's outcome in the
/// window's language, runs with their counts, sorting by a column that keeps the selection true.
class TestTables : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and every data row, so a test may rely on exactly these two
    // runs.
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Journals of the test before would otherwise be listed too; the folder is made anew under
        // the same path.
        QDir(m_dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_dir.path()));
        const QDateTime newer(QDate(2030, 3, 2), QTime(9, 30), Qt::UTC);
        // Seven people cover the cases: a and g are accepted, b is refused, c has an attempt
        // without an answer, d is uncertain, e has no event and f is deferred. That makes 2 sent,
        // 1 refused, 2 uncertain and 2 left. The last argument leaves the run without an end.
        writeJournal(m_dir.path(), newer, "Spring news",
                     {"a@x.org", "b@x.org", "c@x.org", "d@x.org", "e@x.org", "f@x.org", "g@x.org"},
                     {"a@x.org accepted 250 ok", "b@x.org refused 550 no such user", "c@x.org attempt",
                      "d@x.org uncertain connection lost", "f@x.org deferred 451 try later", "g@x.org accepted"},
                     false);
        QStringList twelve;
        QStringList accepted;
        // Twelve acceptances give a count of two digits, which sorts differently as a number than
        // as text.
        for (int i = 0; i < 12; ++i) {
            twelve << QStringLiteral("p%1@x.org").arg(i);
            accepted << QStringLiteral("p%1@x.org accepted").arg(i);
        }
        // Thirty days earlier, so this is the older run, and it has ended with nobody left.
        writeJournal(m_dir.path(), newer.addDays(-30), "Winter news", twelve, accepted);
    }

    // Sent, refused and uncertain (an outcome, or an attempt never answered) count once each; the
    // people with no final outcome yet are left, a deferred one among them.
    void historyListsEachRunWithItsCounts()
    {
        RunHistoryWindow window(m_dir.path());
        window.reload();
        const QAbstractItemModel* runs = window.runsModel();
        QCOMPARE(runs->rowCount(), 2);
        // The table shows local time in the locale's short form, so the expected text is made the
        // same way and holds in any time zone.
        const QString date =
            QLocale().toString(QDateTime(QDate(2030, 3, 2), QTime(9, 30), Qt::UTC).toLocalTime(), QLocale::ShortFormat);
        // After the date and the subject come sent 2, refused 1, uncertain 2 and left 2, then
        // counts that are zero here, and the group.
        QCOMPARE(row(runs, 0), (QStringList{date, "Spring news", "2", "1", "2", "2", "0", "0", "0", "0", "Team"}));
        QCOMPARE(row(runs, 1).mid(1), (QStringList{"Winter news", "12", "0", "0", "0", "0", "0", "0", "0", "Team"}));

        // The newest run is selected: its people in queue order, each with the last thing that happened.
        const QAbstractItemModel* people = window.recipientsModel();
        QCOMPARE(column(people, 0),
                 (QStringList{"a@x.org", "b@x.org", "c@x.org", "d@x.org", "e@x.org", "f@x.org", "g@x.org"}));
        // c and d read the same although their journal records differ: an attempt without an
        // outcome is shown as uncertain. e, known from the queue alone, is "not mailed".
        QCOMPARE(column(people, 2),
                 (QStringList{"accepted", "refused", "uncertain", "uncertain", "not mailed", "deferred", "accepted"}));
        QCOMPARE(people->index(1, 4).data().toString(), QStringLiteral("550 no such user"));
        // The window is not shown in this test, so isVisible() would be false in any case;
        // isVisibleTo() tells whether the button would appear with it.
        QVERIFY(window.resumeButton()->isVisibleTo(&window));
    }

    // A click on a count's header sorts by the number, not its text ("12" before "2"), and the run
    // picked in the sorted table is the one shown in its row.
    void historySortsByACountAndShowsThePickedRun()
    {
        RunHistoryWindow window(m_dir.path());
        window.reload();
        QTableView* runs = window.runsView();
        runs->sortByColumn(2, Qt::DescendingOrder);
        QCOMPARE(column(window.runsModel(), 2), (QStringList{"12", "2"}));
        // selectedRun() counts the runs from the newest, not the rows of the sorted view: "Spring
        // news" now stands in the second row and is still run 0.
        QCOMPARE(window.selectedRun(), 0); // the selection stays on the run it was on
        // The top row now holds "Winter news", which is run 1 with its 12 people.
        runs->selectRow(0);
        QCOMPARE(window.selectedRun(), 1);
        QCOMPARE(window.recipientsModel()->rowCount(), 12);
        // "Winter news" has an end record and nobody left, so there is nothing to resume.
        QVERIFY(!window.resumeButton()->isVisibleTo(&window));

        runs->sortByColumn(0, Qt::AscendingOrder);
        QCOMPARE(column(window.runsModel(), 1), (QStringList{"Winter news", "Spring news"}));
        window.reload(); // the newest again, wherever the sorting puts it
        // Oldest first, the newest run stands in the second row, yet its number is 0 again and its
        // seven people are shown.
        QCOMPARE(window.selectedRun(), 0);
        QCOMPARE(window.recipientsModel()->rowCount(), 7);
    }

    // The journal keeps "accepted", the German window says "angenommen".
    void outcomesAreShownInTheWindowsLanguage()
    {
        // Named, so that it lives to the end of the function; a temporary would take the catalogue
        // out again at once.
        const German german;
        RunHistoryWindow window(m_dir.path());
        window.reload();
        QCOMPARE(column(window.recipientsModel(), 2), (QStringList{"angenommen", "abgelehnt", "unsicher", "unsicher",
                                                                   "nicht gesendet", "zurückgestellt", "angenommen"}));
        // Column 5 counts the people left, so its title is checked along with the outcomes.
        QCOMPARE(window.runsModel()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Offen"));
        // The first run is the newest, "Spring news", whose journal has accepted people to look
        // for.
        QFile journal(window.runs().first().path);
        QVERIFY(journal.open(QIODevice::ReadOnly));
        const QByteArray text = journal.readAll();
        QVERIFY(text.contains("\"outcome\":\"accepted\"") && !text.contains("angenommen"));

        SentList list;
        list.addSent("a@x.org");
        // The reply has two lines, while a table cell shows one: they are expected joined by " /
        // ".
        list.addRefused(Person{}, "b@x.org", "550 no such user\r\nsecond line");
        list.addUncertain(Person{}, "c@x.org", "connection lost");
        // The model reads from the list it is given, so the list is declared first and outlives
        // it.
        SentRecipientsModel model(list);
        model.reload();
        RecipientsWindow recipients(&model);
        // Taken from the view, so the rows are compared as the window shows them.
        const QAbstractItemModel* shown = recipients.findChild<QTableView*>()->model();
        // The first column numbers the rows from 1; the address, the status and the reply follow.
        QCOMPARE(row(shown, 0), (QStringList{"1", "a@x.org", "angenommen", ""}));
        QCOMPARE(row(shown, 1), (QStringList{"2", "b@x.org", "abgelehnt", "550 no such user / second line"}));
        QCOMPARE(row(shown, 2), (QStringList{"3", "c@x.org", "unsicher", "connection lost"}));
    }

    void sentRecipientsSortByStatus()
    {
        SentList list;
        list.addSent("z@x.org");
        list.addRefused(Person{}, "b@x.org", "550 no");
        list.addSent("a@x.org");
        SentRecipientsModel model(list);
        model.reload();
        RecipientsWindow window(&model);
        QTableView* table = window.findChild<QTableView*>();
        // Before any sorting the accepted addresses come first, in the order they were added, and
        // the refused one after them, although b was added second.
        QCOMPARE(column(table->model(), 1), (QStringList{"z@x.org", "a@x.org", "b@x.org"}));
        table->sortByColumn(SentRecipientsModel::EmailColumn, Qt::AscendingOrder);
        QCOMPARE(column(table->model(), 1), (QStringList{"a@x.org", "b@x.org", "z@x.org"}));
        table->sortByColumn(SentRecipientsModel::StatusColumn, Qt::DescendingOrder);
        // "refused" comes after "accepted" in the alphabet, so the descending order puts it on
        // top.
        QCOMPARE(column(table->model(), 2).first(), QStringLiteral("refused"));
        // A message accepted now joins the sorted table in its place.
        list.addSent("c@x.org");
        // appended() tells the model of the new entry, and flush() follows so that the row is
        // there when the rows are counted.
        model.appended();
        model.flush();
        QCOMPARE(table->model()->rowCount(), 4);
    }

    // A run adds its outcomes one at a time: a longer address widens its column, until the user has
    // sized the column by hand.
    void aRowAddedDuringARunWidensItsColumn()
    {
        SentList list;
        list.addSent("a@x.org");
        SentRecipientsModel model(list);
        model.reload();
        RecipientsWindow window(&model);
        window.show();
        // The widths compared below belong to a view laid out on screen, so the test waits until
        // the window is.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTableView* table = window.findChild<QTableView*>();
        QHeaderView* header = table->horizontalHeader();
        const int email = SentRecipientsModel::EmailColumn;
        // Adds an accepted address and returns the width its cell asks for. The new entry is the
        // last row, because this table is not sorted and holds accepted addresses alone.
        const auto add = [&](const char* address) {
            list.addSent(address);
            model.appended();
            model.flush();
            const int row = table->model()->rowCount() - 1;
            return table->sizeHintForIndex(table->model()->index(row, email)).width();
        };

        // The width is compared after the row has been added, so the column must have grown by
        // itself. It may be wider than needed, but not narrower.
        const int needs = add("a.much.longer.address@example.org");
        QVERIFY2(header->sectionSize(email) >= needs,
                 qPrintable(QStringLiteral("%1 < %2").arg(header->sectionSize(email)).arg(needs)));

        // Stands in for the user's drag, since a resize from code sends the same sectionResized
        // signal. 40 pixels is far too narrow for these addresses, so a column that still fitted
        // itself would not stay at 40.
        header->resizeSection(email, 40);
        add("an.even.longer.address.than.before@example.org");
        QCOMPARE(header->sectionSize(email), 40);
    }

    // Columns fitted to what they hold: no title and no address of the first rows is cut, in either
    // language, at the windows' first size.
    void columnsFitTheirContents_data()
    {
        QTest::addColumn<bool>("inGerman");
        QTest::newRow("English") << false;
        QTest::newRow("German") << true;
    }
    void columnsFitTheirContents()
    {
        QFETCH(bool, inGerman);
        // An optional installs the catalogue for the German row alone and removes it when the row
        // ends. It is declared before the windows and so outlives them.
        std::optional<German> german;
        if (inGerman)
            german.emplace();
        // Falls back to the temporary folder when the variable is not set, so the test also runs
        // outside the build.
        const QString folder =
            qEnvironmentVariable("VEMKO_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        const QString language = inGerman ? "de" : "en";

        // A long address and a long reply make the fitting matter: with short texts the titles
        // alone would set the widths.
        SentList list;
        list.addSent("a.very.long.address.of.someone@example.org");
        list.addRefused(Person{}, "b@x.org", "550 5.1.1 <b@x.org>: Recipient address rejected: User unknown");
        SentRecipientsModel model(list);
        model.reload();
        RecipientsWindow recipients(&model);
        RunHistoryWindow history(m_dir.path());
        history.reload();
        ContactsWindow contacts;
        // The address book comes from text in memory, so this window needs no file.
        contacts.setAddressBook(
            AddressBook::fromData(
                "BEGIN:VCARD\r\nFN:Annabelle Bergström-Lindqvist\r\nEMAIL:annabelle.bergstrom@example.com\r\n"
                "CATEGORIES:Board,Team\r\nEND:VCARD\r\n",
                "team.vcf"),
            "team.vcf");
        contacts.selectPerson("annabelle.bergstrom@example.com");

        const std::pair<QWidget*, const char*> windows[] = {
            {&recipients, "sent-recipients"}, {&history, "history"}, {&contacts, "contacts"}};
        for (const auto& [window, name] : windows) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            // The window and the language make up the name, as in history-de.png, so the two rows
            // do not overwrite each other's pictures.
            QVERIFY(window->grab().save(folder + u'/' + name + u'-' + language + ".png"));
            // The history window has two tables, runs and recipients, and findChildren() brings
            // both into the check.
            for (const QTableView* table : window->findChildren<QTableView*>()) {
                const QHeaderView* header = table->horizontalHeader();
                // The last section is left out: the sent recipients' long reply stands there and
                // may be cut.
                for (int section = 0; section + 1 < header->count(); ++section) {
                    const QString title = table->model()->headerData(section, Qt::Horizontal).toString();
                    // Begins with what the title needs; the rows can then only raise the value, so
                    // a column has to hold the wider of the two.
                    int widest = header->sectionSizeHint(section);
                    for (int r = 0; r < table->model()->rowCount(); ++r)
                        widest = std::max(widest, table->sizeHintForIndex(table->model()->index(r, section)).width());
                    // The message names the window, the column and both widths, as one loop covers
                    // all the tables.
                    QVERIFY2(header->sectionSize(section) >= widest,
                             qPrintable(QStringLiteral("%1: %2 is %3 wide, needs %4")
                                            .arg(name, title)
                                            .arg(header->sectionSize(section))
                                            .arg(widest)));
                }
            }
        }
    }

private:
    // One path for the whole run: init() empties and refills it, and the folder is removed with
    // the test object.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestTables)
#include "tst_tables.moc"
