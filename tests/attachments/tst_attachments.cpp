/*
 * Tests the list of attached files at two levels: first the model's own operations, called
 * directly, then the window over it, worked with mouse and keyboard. Drops reach the model as
 * QMimeData, as a view would pass them, and name real files in a temporary folder because the
 * model looks at what a path names before accepting it. Results are compared as ordered lists,
 * since order is part of the behaviour: several files dropped at one row end up reversed, and a
 * drag of rows moves a single entry.
 */
#include "AttachmentListModel.h"
#include "AttachmentsWindow.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

// Files a, b, c, d, x, y, first, second and the folder "folder" in a fresh temporary folder;
// "missing" names nothing.
class Fixture
{
public:
    // Creates the folder as well as the files, so that tests can tell a refused folder from a path
    // that names nothing.
    Fixture()
    {
        QDir().mkpath(m_dir.filePath(QStringLiteral("folder")));
        for (const char* name : {"a", "b", "c", "d", "x", "y", "first", "second"}) {
            QFile file(m_dir.filePath(QString::fromLatin1(name)));
            if (file.open(QIODevice::WriteOnly))
                file.write("attachment\n");
        }
    }

    // Asked once in initTestCase(); without a temporary folder none of the paths would mean
    // anything.
    bool isValid() const { return m_dir.isValid(); }
    // Only joins the names, so it also gives a full path for "missing".
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Keeps order and duplicates, so the result can be compared directly with getAttachments().
    QStringList paths(const QStringList& names) const
    {
        QStringList result;
        for (const QString& name : names)
            result.append(path(name));
        return result;
    }

    // Builds what a file manager's drag carries: local file URLs in the given order. The caller
    // owns the data and keeps it alive during the drop.
    std::unique_ptr<QMimeData> fileDrag(const QStringList& names) const
    {
        QList<QUrl> urls;
        for (const QString& name : names)
            urls.append(QUrl::fromLocalFile(path(name)));
        auto data = std::make_unique<QMimeData>();
        data->setUrls(urls);
        return data;
    }

    // A list model filled with the given files by dropping them one at a time at the end.
    void fill(AttachmentListModel& model, const QStringList& names) const
    {
        // One drop per file, because a single drop of several would reverse them. rowCount() is
        // read again each time, so the next file lands after the previous one.
        for (const QString& name : names)
            model.dropMimeData(fileDrag({name}).get(), Qt::CopyAction, model.rowCount(), 0, {});
        // Checks the starting point, so that a wrong list here is not blamed on the operation
        // under test. A failing check returns from this helper only; the calling test carries on,
        // already marked as failed.
        QCOMPARE(model.getAttachments(), paths(names));
    }

private:
    // Deletes the folder and its contents when the fixture is destroyed.
    QTemporaryDir m_dir;
};

// Drops the folder part, which differs from run to run, so that expected lists can be short names.
QStringList names(const QStringList& list)
{
    QStringList result;
    for (const QString& path : list)
        result.append(QFileInfo(path).fileName());
    return result;
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row. Tests that need a model build their own, so no row sees what an earlier one left behind;
// only the files on disk are shared.
class TestAttachments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // When this fails, Qt Test skips the tests that follow.
    void initTestCase() { QVERIFY(m_files.isValid()); }

    // "to" is the entry's index in the finished list: moving 0 to 3 turns a b c d into b c d a.
    // With four entries 0 to 3 are valid; an index outside that range on either side leaves the
    // list as it was.
    void moveEntry_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("expected");

        const QStringList unchanged{"a", "b", "c", "d"};
        QTest::newRow("forward to the end") << 0 << 3 << QStringList{"b", "c", "d", "a"};
        QTest::newRow("back to the front") << 3 << 0 << QStringList{"d", "a", "b", "c"};
        QTest::newRow("one step forward") << 1 << 2 << QStringList{"a", "c", "b", "d"};
        QTest::newRow("same index") << 2 << 2 << unchanged;
        QTest::newRow("negative source") << -1 << 2 << unchanged;
        QTest::newRow("negative destination") << 1 << -1 << unchanged;
        QTest::newRow("source past the end") << 4 << 0 << unchanged;
        QTest::newRow("destination past the end") << 0 << 4 << unchanged;
    }

    void moveEntry()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, expected);
        QStringList list{"a", "b", "c", "d"};
        // Works on the caller's list in place and needs no model, being static.
        AttachmentListModel::moveEntry(list, from, to);
        QCOMPARE(list, expected);
    }

    // Row and parent follow Qt's convention for drops. An invalid parent with row n means above
    // row n, and with -1 below the last row; a valid parent means onto that entry.
    void fileDrop_data()
    {
        QTest::addColumn<QStringList>("initial");
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("ontoRow");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("expected");

        // Each file is inserted at the same row 0 and pushes the earlier ones down: a, then b a,
        // then c b a.
        QTest::newRow("three files into an empty list end reversed")
            << QStringList{} << QStringList{"a", "b", "c"} << 0 << false << true << QStringList{"c", "b", "a"};
        // "first" goes in at row 1, then "second" at row 1 above it; x and y stay on the outside.
        QTest::newRow("two files above row 1") << QStringList{"x", "y"} << QStringList{"first", "second"} << 1 << false
                                               << true << QStringList{"x", "second", "first", "y"};
        QTest::newRow("below the last row appends")
            << QStringList{"x", "y"} << QStringList{"a"} << -1 << false << true << QStringList{"x", "y", "a"};
        QTest::newRow("the same file twice is listed twice")
            << QStringList{"a"} << QStringList{"a"} << 1 << false << true << QStringList{"a", "a"};
        // Only the first path decides whether the drop is taken, so a folder further back is
        // listed like a file.
        QTest::newRow("a folder after a file is listed")
            << QStringList{} << QStringList{"a", "folder"} << 0 << false << true << QStringList{"folder", "a"};
        // Refusing applies to the whole drop: the good file "a" behind the folder is not added
        // either.
        QTest::newRow("a folder first is refused")
            << QStringList{"x"} << QStringList{"folder", "a"} << 0 << false << false << QStringList{"x"};
        QTest::newRow("a missing file first is refused")
            << QStringList{"x"} << QStringList{"missing", "a"} << 0 << false << false << QStringList{"x"};
        QTest::newRow("onto a row is refused")
            << QStringList{"x", "y"} << QStringList{"a"} << -1 << true << false << QStringList{"x", "y"};
    }

    void fileDrop()
    {
        QFETCH(QStringList, initial);
        QFETCH(QStringList, dropped);
        QFETCH(int, row);
        QFETCH(bool, ontoRow);
        QFETCH(bool, accepted);
        QFETCH(QStringList, expected);

        AttachmentListModel model;
        // Watches the model's signals and indexes during the changes and reports a broken model
        // rule as a test failure. Declared after the model, so it is destroyed first.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_files.fill(model, initial);
        const QModelIndex parent = ontoRow ? model.index(0) : QModelIndex();
        const auto data = m_files.fileDrag(dropped);

        // A view asks the first question while the drag hovers and makes the second call on
        // release. The two must agree, or the cursor would promise something else than what
        // happens.
        QCOMPARE(model.canDropMimeData(data.get(), Qt::CopyAction, row, 0, parent), accepted);
        QCOMPARE(model.dropMimeData(data.get(), Qt::CopyAction, row, 0, parent), accepted);
        QCOMPARE(model.getAttachments(), m_files.paths(expected));
    }

    // Neither a web address nor plain text is a file drop, and the list must stay as it was.
    void dropsWithoutFiles()
    {
        AttachmentListModel model;
        m_files.fill(model, {"a"});
        QMimeData web;
        web.setUrls({QUrl(QStringLiteral("https://example.org/a.pdf"))});
        QMimeData text;
        // The text is the path of a file that exists, so the refusal is due to the kind of data
        // and not to a missing file.
        text.setText(m_files.path(QStringLiteral("b")));
        for (const QMimeData* data : {&web, &text}) {
            QVERIFY(!model.canDropMimeData(data, Qt::CopyAction, 0, 0, {}));
            QVERIFY(!model.dropMimeData(data, Qt::CopyAction, 0, 0, {}));
        }
        QCOMPARE(names(model.getAttachments()), QStringList{"a"});
    }

    // "row" is counted before the entry is taken out. Moving row 0 above row 3 therefore puts it
    // at index 2: a b c d becomes b c a d. Upwards nothing shifts, so row 3 above row 1 ends at
    // index 1.
    void rowMove_data()
    {
        QTest::addColumn<QList<int>>("dragged");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("expected");

        const QStringList unchanged{"a", "b", "c", "d"};
        QTest::newRow("row 0 above row 3") << QList<int>{0} << 3 << QStringList{"b", "c", "a", "d"};
        QTest::newRow("row 3 above row 1") << QList<int>{3} << 1 << QStringList{"a", "d", "b", "c"};
        QTest::newRow("row 1 above row 1") << QList<int>{1} << 1 << unchanged;
        // Above the next row is where the entry already is, so nothing moves, as in the row
        // before.
        QTest::newRow("row 1 above row 2") << QList<int>{1} << 2 << unchanged;
        QTest::newRow("row 0 below the last row") << QList<int>{0} << -1 << QStringList{"b", "c", "d", "a"};
        // The lowest dragged row is the one moved, although row 2 comes first in the list of
        // indexes.
        QTest::newRow("rows 1 and 2 move only row 1") << QList<int>{2, 1} << 0 << QStringList{"b", "a", "c", "d"};
        QTest::newRow("no rows") << QList<int>{} << 0 << unchanged;
    }

    void rowMove()
    {
        QFETCH(QList<int>, dragged);
        QFETCH(int, row);
        QFETCH(QStringList, expected);

        AttachmentListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_files.fill(model, {"a", "b", "c", "d"});
        QModelIndexList indexes;
        for (const int r : dragged)
            indexes.append(model.index(r));
        // The caller owns what mimeData() returns, hence the smart pointer.
        const std::unique_ptr<QMimeData> data(model.mimeData(indexes));
        // No file URLs travel along, so a drag within the list cannot be mistaken for a file drop
        // that would add a second entry.
        QCOMPARE(data->formats(), QStringList{QString::fromLatin1(AttachmentListModel::kRowsMimeType)});

        QVERIFY(model.canDropMimeData(data.get(), Qt::MoveAction, row, 0, {}));
        QVERIFY(model.dropMimeData(data.get(), Qt::MoveAction, row, 0, {}));
        QCOMPARE(names(model.getAttachments()), expected);
        // A view ends a move drag by asking the source to remove the dragged rows; the drop
        // has already moved the entry, so that request must change nothing.
        if (!dragged.isEmpty())
            model.removeRows(dragged.first(), 1);
        // With row 0 dropped above row 3 the list is b c a d, and the request names row 0, which
        // is now b. Obeying it would lose the wrong file.
        QCOMPARE(names(model.getAttachments()), expected);
    }

    void deleteButtonClicked_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("rows 0 and 2") << QList<int>{0, 2} << QStringList{"b"};
        // Indexes come unsorted and repeated. Removing row 1 first would turn c into row 1, so
        // rows must be taken once each and without being misled by the shift; only a is left.
        QTest::newRow("rows 1 and 2, listed twice") << QList<int>{2, 1, 2} << QStringList{"a"};
        QTest::newRow("nothing selected empties the list") << QList<int>{} << QStringList{};
    }

    void deleteButtonClicked()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, expected);

        AttachmentListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_files.fill(model, {"a", "b", "c"});
        QModelIndexList selection;
        for (const int row : selected)
            selection.append(model.index(row));
        model.deleteButtonClicked(selection);
        QCOMPARE(names(model.getAttachments()), expected);
    }

    // The opener is replaced by one that records paths, so no other program starts.
    void doubleActionOpensThatRowsFile()
    {
        AttachmentListModel model;
        QStringList opened;
        model.setFileOpener([&opened](const QString& path) {
            opened.append(path);
            return false; // a file nothing opens leaves the list alone
        });
        m_files.fill(model, {"a", "b"});
        // Two entries make 0 and 1 the valid rows; -1 and 2 lie just outside and must not reach
        // the opener.
        model.doubleAction(1);
        model.doubleAction(-1);
        model.doubleAction(2);
        QCOMPARE(opened, m_files.paths({"b"}));
        QCOMPARE(names(model.getAttachments()), (QStringList{"a", "b"}));
    }

    void windowShowsDeletesAndOpens()
    {
        // The offscreen platform knows no icon theme; a desktop session brings its own.
        QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << QStringLiteral("/usr/share/icons"));
        QIcon::setThemeName(QStringLiteral("Adwaita"));
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QStringList files{QStringLiteral("Spring catalogue 2024.pdf"), QStringLiteral("Price list.ods"),
                                QStringLiteral("Order form.odt"), QStringLiteral("Showroom map.png")};
        // Declared before the window, which works on it through a pointer, and so destroyed after
        // it.
        AttachmentListModel model;
        QStringList opened;
        model.setFileOpener([&opened](const QString& path) {
            opened.append(path);
            return true;
        });
        AttachmentsWindow window(&model);
        QCOMPARE(window.windowTitle(), QStringLiteral("Attachments"));
        QTableView* table = window.table();
        QPushButton* deleteButton = window.deleteButton();
        QVERIFY(!deleteButton->isEnabled());

        // Dropping at row -1 appends, so row n shows files[n]; the checks below count on that.
        for (const QString& name : files) {
            QFile file(home.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(file.fileName())});
            QVERIFY(model.dropMimeData(&data, Qt::CopyAction, -1, 0, {}));
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(table->model()->rowCount(), 4);
        QCOMPARE(window.countText(), QStringLiteral("4 files attached"));

        // visualRect() gives viewport coordinates, so the mouse events go to the viewport and not
        // to the table.
        QWidget* viewport = table->viewport();
        const QRect second = table->visualRect(model.index(1));
        // A real double-click is a click followed by the double-click event.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, second.center());
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, second.center());
        // A single entry shows that the plain click opened nothing. That click also selected row
        // 1, which the Delete key takes further down.
        QCOMPARE(opened, QStringList{home.filePath(files.at(1))});

        // The picture goes below the folder named by the environment variable, or below the
        // current folder when it is not set.
        const QString dir =
            qEnvironmentVariable("VEMKO_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(window.grab().save(dir + QStringLiteral("/attachments.png")));

        // Delete key and button take the selected row; with nothing selected the button empties the list.
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Delete);
        QCOMPARE(names(model.getAttachments()), (QStringList{files.at(0), files.at(2), files.at(3)}));
        // Rows are renumbered after a deletion, so row 0 is files[0] and the next list starts at
        // files[2].
        table->selectRow(0);
        QCOMPARE(deleteButton->text(), QStringLiteral("&Delete"));
        QTest::mouseClick(deleteButton, Qt::LeftButton);
        QCOMPARE(names(model.getAttachments()), (QStringList{files.at(2), files.at(3)}));
        table->clearSelection();
        // Unlike the button, the key does nothing without a selection, so that a stray key press
        // cannot empty the list.
        QTest::keyClick(table, Qt::Key_Delete);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(deleteButton->text(), QStringLiteral("Delete &All"));
        QTest::mouseClick(deleteButton, Qt::LeftButton);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(window.countText(), QStringLiteral("No files attached"));
        QVERIFY(!deleteButton->isEnabled());
    }

private:
    // Made once for the whole test object; the tests read these files and do not change them.
    Fixture m_files;
};

QTEST_MAIN(TestAttachments)
#include "tst_attachments.moc"
