/*
 * Runs the program's windows through a controller and checks where they open, what they remember
 * and what they show. Most tests set up a controller, emit menu commands as signals of the main
 * window, read back geometry, settings or button text, and tear the controller down again; the
 * placement table and the preview test need none. Stored settings outlive a controller, which lets
 * a restart be played by setting up a second one in the same test, and which is why saved window
 * places are cleared before a test begins.
 */
#include "AttachmentsWindow.h"
#include "ContactsWindow.h"
#include "ControllerFixture.h"
#include "HtmlExport.h"
#include "MainWindow.h"
#include "MessageBrowser.h"
#include "PreferencesWindow.h"
#include "RecipientsWindow.h"
#include "WindowConventions.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

namespace {

// Counts lines as laid out, so a paragraph wrapped over two lines counts twice. A block has lines
// only after layout, so callers set the document's text width first.
int lineCount(const QTextDocument& document)
{
    int lines = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        lines += block.layout()->lineCount();
    return lines;
}

// Writes exactly the given number of bytes, so that a test can predict the size shown, and hands
// the path back so that creating and naming a file fit in one expression.
QString writeFile(const QString& path, qsizetype bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(bytes, 'x'));
    return path;
}

} // namespace

class WindowsTest : public ControllerFixture
{
    Q_OBJECT

    // As the menu item or its shortcut does.
    void command(MainWindow::Command which) { Q_EMIT m_controller->mainWindow()->commandTriggered(which); }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. Removing the group drops the
    // keys below it and leaves others, such as the last attachment folder, in place.
    void init()
    {
        QSettings(QStringLiteral("Corvane Software"), QStringLiteral("Vemko")).remove(QStringLiteral("windows"));
    }

    // Covers two moments of saving: the contacts window is still open when the controller goes,
    // while preferences is closed earlier. The three rectangles differ, so places stored under the
    // wrong window would show.
    void placesAreKeptAcrossARestart()
    {
        setUpController(QStringLiteral("Me"));
        MainWindow* main = m_controller->mainWindow();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        main->setGeometry(30, 40, 420, 380);
        command(MainWindow::Command::Contacts);
        QWidget* contacts = m_controller->contactsWindow();
        contacts->setGeometry(150, 120, 330, 260);
        command(MainWindow::Command::Preferences);
        QWidget* preferences = m_controller->preferencesWindow();
        preferences->setGeometry(60, 30, 640, 560);
        preferences->close(); // kept as it closes, not only at the end
        tearDownController();

        // These windows are new objects, so a matching geometry can come only from what was
        // stored. init() does not run in between and the saved places survive.
        setUpController(QStringLiteral("Me"));
        m_controller->mainWindow()->show();
        QCOMPARE(m_controller->mainWindow()->geometry(), QRect(30, 40, 420, 380));
        command(MainWindow::Command::Contacts);
        QCOMPARE(m_controller->contactsWindow()->geometry(), QRect(150, 120, 330, 260));
        command(MainWindow::Command::Preferences);
        QCOMPARE(m_controller->preferencesWindow()->geometry(), QRect(60, 30, 640, 560));
        tearDownController();
    }

    void aNewWindowOpensBesideTheMainWindowOnScreen()
    {
        setUpController(QStringLiteral("Me"));
        MainWindow* main = m_controller->mainWindow();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        // Small and close to the top left corner, which leaves the free room on the right.
        main->setGeometry(10, 10, 300, 250);
        const QRect available = main->screen()->availableGeometry();

        QWidget* contacts = m_controller->contactsWindow();
        // Sized before it is first shown, because the size decides whether the window fits beside
        // the main one.
        contacts->resize(300, 250);
        command(MainWindow::Command::Contacts);
        // Frame geometry includes the title bar and borders, which must be on the screen too.
        QVERIFY(available.contains(contacts->frameGeometry()));
        QVERIFY2(!contacts->frameGeometry().intersects(main->frameGeometry()), "the window covers the main window");
        QCOMPARE(contacts->frameGeometry().top(), main->frameGeometry().top());
        contacts->close();

        // The window a run opens by itself is placed the same way.
        QWidget* sent = m_controller->recipientsWindow();
        sent->resize(300, 250);
        main->setRecipient(QStringLiteral("ann@example.org"), QStringLiteral("Ann"));
        main->message()->setPlainText(QStringLiteral("Hello"));
        m_controller->send();
        QVERIFY(sent->isVisible());
        QVERIFY(available.contains(sent->frameGeometry()));
        QVERIFY2(!sent->frameGeometry().intersects(main->frameGeometry()), "the run's window covers the main window");
        // Sending goes on from the event loop, so the test waits for the delivery to open,
        // completes it by hand and lets the run end before going on.
        QTRY_COMPARE(FakeDelivery::open.size(), 1);
        FakeDelivery::first().finish();
        QTRY_VERIFY(!m_controller->isRunning());

        // A window too big for the room beside it still opens whole on the screen.
        QWidget* preferences = m_controller->preferencesWindow();
        // Larger than the screen both ways, so moving the window is not enough: it has to shrink.
        preferences->resize(available.width() + 200, available.height() + 100);
        command(MainWindow::Command::Preferences);
        QVERIFY(available.contains(preferences->frameGeometry()));
        tearDownController();
    }

    void placeBesideKeepsOnScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("beside");
        QTest::addColumn<QRect>("expected");
        const QSize small(300, 200);
        // The gap between the windows is 16: the main window ends at 500, so the new one starts at
        // 516.
        QTest::newRow("right fits") << small << QRect(0, 0, 500, 400) << QRect(516, 0, 300, 200);
        // On the right it would end at 1100 + 16 + 300 = 1416, past 1366; on the left it starts at
        // 600 - 16 - 300 = 284.
        QTest::newRow("only left fits") << small << QRect(600, 50, 500, 400) << QRect(284, 50, 300, 200);
        // Needs 716 with the gap, but has 566 on the right and 100 on the left. It goes against
        // the right edge at 666 and overlaps the main window.
        QTest::newRow("neither: more room right")
            << QSize(700, 200) << QRect(100, 0, 700, 400) << QRect(1366 - 700, 0, 700, 200);
        // Room is 700 on the left and 166 on the right, so it goes to the left edge without the
        // gap.
        QTest::newRow("neither: more room left") << QSize(700, 200) << QRect(700, 0, 500, 400) << QRect(0, 0, 700, 200);
        // Level with the main window it would end at 600 + 200 = 800, so it moves up to 768 - 200
        // = 568.
        QTest::newRow("main window low on the screen")
            << small << QRect(0, 600, 500, 300) << QRect(516, 768 - 200, 300, 200);
        QTest::newRow("main window partly above the screen")
            << small << QRect(0, -50, 500, 300) << QRect(516, 0, 300, 200);
        QTest::newRow("larger than the screen") << QSize(2000, 1000) << QRect(0, 0, 500, 400) << QRect(0, 0, 1366, 768);
    }

    void placeBesideKeepsOnScreen()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, beside);
        QFETCH(QRect, expected);
        const QRect screen(0, 0, 1366, 768);
        QCOMPARE(placeBeside(size, beside, screen), expected);
        // Moving all the input by one offset must move the answer by the same, which fails if a
        // step measures from 0 and not from the screen's own corner.
        QCOMPARE(placeBeside(size, beside.translated(1920, 100), screen.translated(1920, 100)),
                 expected.translated(1920, 100)); // a second screen to the right
    }

    // startFolder() offers a stored folder only while it is still a folder; otherwise it falls
    // back to the home folder.
    void addFilesStartsInTheLastFolder()
    {
        QCOMPARE(AttachmentsWindow::startFolder(QString()), QDir::homePath());
        QCOMPARE(AttachmentsWindow::startFolder(m_dir.path()), m_dir.path());
        QCOMPARE(AttachmentsWindow::startFolder(m_dir.path() + QStringLiteral("/gone")), QDir::homePath());
        const QString file = writeFile(m_dir.filePath(QStringLiteral("plain.txt")), 3);
        QCOMPARE(AttachmentsWindow::startFolder(file), QDir::homePath()); // a file is no folder

        // The folder files came from is the one offered next time.
        QDir().mkpath(m_dir.filePath(QStringLiteral("letters")));
        const QString letter = writeFile(m_dir.filePath(QStringLiteral("letters/a.pdf")), 10);
        setUpController(QStringLiteral("Me"));
        // Stands in for the file dialog, which would block the test. The lambda refers to a local
        // variable, so it must not be called after this function ends.
        m_controller->attachmentsWindow()->setFileChooser([&](QWidget*) { return QStringList{letter}; });
        command(MainWindow::Command::AddFiles);
        QCOMPARE(QSettings(QStringLiteral("Corvane Software"), QStringLiteral("Vemko"))
                     .value(QStringLiteral("attachments/lastFolder"))
                     .toString(),
                 m_dir.filePath(QStringLiteral("letters")));
        // Cancelling the dialog forgets nothing.
        m_controller->attachmentsWindow()->setFileChooser([](QWidget*) { return QStringList{}; });
        command(MainWindow::Command::AddFiles);
        QCOMPARE(QSettings(QStringLiteral("Corvane Software"), QStringLiteral("Vemko"))
                     .value(QStringLiteral("attachments/lastFolder"))
                     .toString(),
                 m_dir.filePath(QStringLiteral("letters")));
        tearDownController();
    }

    void theMainWindowShowsWhatIsAttached()
    {
        const QString one = writeFile(m_dir.filePath(QStringLiteral("one.bin")), 1024 * 1024);
        const QString two = writeFile(m_dir.filePath(QStringLiteral("two.bin")), 300 * 1024);
        setUpController(QStringLiteral("Me"));
        MainWindow* main = m_controller->mainWindow();
        main->show();
        QToolButton* button = main->attachmentsButton();
        // The button may be missing or hidden while nothing is attached, so its pointer is fetched
        // again after the first file.
        QVERIFY(!button || button->isHidden());

        // Captured by reference: assigning to it later changes the chooser's next answer.
        QStringList chosen{one};
        m_controller->attachmentsWindow()->setFileChooser([&](QWidget*) { return chosen; });
        command(MainWindow::Command::AddFiles);
        m_controller->attachmentsWindow()->close();
        button = main->attachmentsButton();
        QVERIFY(button);
        QVERIFY(button->isVisible());
        QCOMPARE(button->text(), QStringLiteral("1 file, 1.0 MB"));
        chosen = {two};
        command(MainWindow::Command::AddFiles);
        m_controller->attachmentsWindow()->close();
        // 1024 KB + 300 KB = 1324 KB, which is 1.29 MB and shown as 1.3.
        QCOMPARE(button->text(), QStringLiteral("2 files, 1.3 MB"));

        button->click();
        QVERIFY(m_controller->attachmentsWindow()->isVisible());

        m_controller->attachmentsWindow()->deleteButton()->click(); // Delete All
        QVERIFY(button->isHidden());
        tearDownController();
    }

    void thePreviewSpacesParagraphsAsTheEditorDoes()
    {
        // Paragraphs with an empty one between, as typed: the reader shows the same lines.
        QTextEdit editor;
        editor.setPlainText(QStringLiteral("Dear all,\n\nthe meeting is on Monday.\n\n\nRegards"));
        const QString html = exportHtml(*editor.document(), CharacterSet::Utf8).value_or(QString());
        QVERIFY(!html.isEmpty());
        MessageBrowser preview;
        preview.showHtml(html);
        // Both documents get the same width, or different wrapping would make the line counts
        // differ.
        preview.document()->setTextWidth(600);
        editor.document()->setTextWidth(600);
        // The reader may hold the lines in fewer paragraphs; it shows the same lines, the empty ones included.
        QCOMPARE(preview.document()->toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n')),
                 editor.document()->toPlainText());
        // Equal text can still be laid out differently; this also compares the lines as drawn.
        QCOMPARE(lineCount(*preview.document()), lineCount(*editor.document()));
    }
};

QTEST_MAIN(WindowsTest)
#include "tst_windows.moc"
