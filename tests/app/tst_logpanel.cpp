/*
 * Checks how status text reaches the user: cut to fit the status label, kept in full for an error,
 * and listed in a log panel that can be filtered and is remembered. The tests share one
 * controller, one Preferences object and the log at logPath(), and Qt Test runs them in
 * declaration order, so each starts from what the last one left. A test that needs known log
 * content writes the file first and then calls startController(). That call replaces the
 * controller, so window and menu pointers must be fetched again after it.
 */
#include "Desktop.h"
#include "LogFile.h"
#include "LogPanel.h"
#include "MainWindow.h"
#include "Preferences.h"
#include "VemkoController.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>
#include <thread>

namespace {

// The tests write this path and also expect the controller to hand exactly this path to its
// opener, so it has to match the place the program logs to.
QString logPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Corvane Software/Vemko/Vemko.log");
}

// Replaces the whole log, creating its folder if needed. The file is closed on return, so a
// controller started afterwards finds all the bytes.
void writeLog(const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(logPath()).absolutePath());
    QFile file(logPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Searches the direct items of every menu in the bar, not just one menu, and returns the first
// match or nullptr. The text must include the mnemonic, as in "&Log".
QAction* viewMenuItem(MainWindow* window, const QString& text)
{
    for (QAction* menu : window->menuBar()->actions())
        if (menu->menu())
            for (QAction* item : menu->menu()->actions())
                if (item->text() == text)
                    return item;
    return nullptr;
}

} // namespace

// Members are destroyed in reverse order, so the controller goes before the preferences, and both
// before the folder that holds the preferences file.
class TestLogPanel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Outlives each controller, which is what lets a setting made under one controller be seen by
    // the next.
    std::shared_ptr<Preferences> m_prefs;
    std::unique_ptr<VemkoController> m_controller;

    void startController()
    {
        // Without this reset the assignment below would build the new controller while the old one
        // still existed, and the two would share m_prefs for a moment.
        m_controller.reset();
        m_controller = std::make_unique<VemkoController>(m_prefs, DeliveryFactory());
        m_controller->setUpFields();
    }
    MainWindow* window() const { return m_controller->mainWindow(); }

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setApplicationDisplayName(QStringLiteral("Vemko"));
        m_prefs = std::make_shared<Preferences>(m_dir.filePath(QStringLiteral("prefs.conf")), nullptr);
        startController();
        window()->resize(760, 560);
        window()->show();
        // The status line is cut by its real width, so the window has to be on screen and laid out
        // before the width tests run.
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }

    // Each line must be too long even for the widest window in the test's loop, 1100 pixels,
    // because an ellipsis is expected at every width. Only the markup row gives the check for an
    // unescaped "<b>attendees" something to find.
    void statusIsCutAtAWord_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("sentence") << QStringLiteral(
            "The test email was accepted by mail.example.org for everybody on the list of the annual general "
            "meeting, and a copy of it is in the Sent folder of the account that sent it out today");
        QTest::newRow("summary") << QStringLiteral(
            "19 sent, 0 refused, 0 uncertain, 0 left; the mailing to the members of the board and of every "
            "committee and working group of the association finished at 12:00 without an error of any kind");
        QTest::newRow("markup") << QStringLiteral(
            "Line 21 of <b>attendees</b>.csv is skipped: it has three fields more than the header line names, "
            "so the columns of every field after the third could not be told apart from each other at all");
    }
    void statusIsCutAtAWord()
    {
        QFETCH(QString, line);
        QLabel* status = window()->statusLine();
        // The loop has to end on 520: the text left in the label then is what the steps after the
        // loop compare with.
        for (const int width : {760, 1100, 520}) {
            window()->resize(width, 560);
            // A window system may apply a resize late, so the width is awaited before the line is
            // set.
            QTRY_COMPARE(window()->width(), width);
            window()->showStatus(line);
            QCoreApplication::processEvents();
            const QString shown = status->text();
            QVERIFY2(shown.endsWith(QStringLiteral("…")), qPrintable(shown));
            // The ellipsis is one character, so dropping one leaves the part taken from the line.
            // Had "accepted" been cut after "accep", the next character in the line would be "t",
            // a letter, and the check below would fail.
            const QString kept = shown.chopped(1);
            QVERIFY(line.startsWith(kept));
            // The cut is at the end of a word: a blank or a comma follows in the whole line.
            QVERIFY2(!line.at(kept.size()).isLetterOrNumber(), qPrintable(shown));
            // The width is measured with the ellipsis included, so the cut has to leave room for
            // it.
            QVERIFY(status->fontMetrics().horizontalAdvance(shown) <= status->contentsRect().width());
            // The tooltip holds the whole line with its markup escaped, "<b>" as "&lt;b&gt;", so
            // that Qt shows the characters instead of bold text.
            QVERIFY(status->toolTip().contains(line.toHtmlEscaped()));
            QVERIFY(!status->toolTip().contains(QStringLiteral("<b>attendees")));
        }
        // Made wider, the label shows the line again, cut anew.
        const QString narrow = status->text();
        window()->resize(1800, 560);
        QTRY_VERIFY(status->text().size() > narrow.size());
        window()->resize(520, 560);
        // Back at 520 pixels the same cut must return, which works only if the label cuts the full
        // line each time and not the text it last showed.
        QTRY_COMPARE(status->text(), narrow);
        // A short line is shown whole.
        window()->showStatus(QStringLiteral("Ready."));
        QCOMPARE(status->text(), QStringLiteral("Ready."));
    }

    // A progress message that follows an error replaces it in the status line but not as the last
    // result. The bar wraps instead of cutting, and is plain text so that angle brackets in a
    // server's answer stay visible.
    void errorsStayReadableInFull()
    {
        const QString error = QStringLiteral("Message not sent: the server mail.example.org answered 554 5.7.1 "
                                             "relay access denied for ann@example.org, bob@example.org and others");
        m_controller->showStatus(error);
        m_controller->showStatus(QStringLiteral("Connecting to the next server…"));
        QCOMPARE(window()->lastResult(), error);
        QVERIFY(window()->lastResultBar()->wordWrap());
        QCOMPARE(window()->lastResultBar()->textFormat(), Qt::PlainText);
    }

    void panelShowsNewLinesAndFilters()
    {
        // Lines end with a carriage return. The last one closes the third line and does not start
        // an empty fourth.
        writeLog("[Logging starting at 2030-01-01 10:00:00 +0000]\rReady to go.\rError (-36): disk full\r");
        startController();
        window()->show();
        m_controller->setLogPanelShown(true);
        LogPanel* panel = window()->logPanel();
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->shownLines(),
                 (QStringList{QStringLiteral("[Logging starting at 2030-01-01 10:00:00 +0000]"),
                              QStringLiteral("Ready to go."), QStringLiteral("Error (-36): disk full")}));
        // Lines logged now come in as they are logged, from any thread, without the file being read again.
        QFile::remove(logPath());
        // With the file removed, the first three rows can only come from what the panel already
        // holds; a fresh read would lose them and the count would not reach six.
        logStatusLine(QStringLiteral("Sending to ann@example.org"));
        // Joining before the next call fixes the order, so this line is row 4.
        std::thread([] { logStatusLine("Message not sent: 550 no such user"); }).join();
        logStatusLine(QStringLiteral("3 sent, 0 refused, 0 uncertain."));
        QTRY_COMPARE(panel->shownLines().size(), 6);
        QCOMPARE(panel->shownLines().at(4), QStringLiteral("Message not sent: 550 no such user"));
        // Rows 2 and 4 report failures. Row 5 contains the word "refused" but with a count of 0,
        // so it must not be marked.
        const QList<bool> errors{false, false, true, false, true, false};
        for (int row = 0; row < errors.size(); ++row)
            QCOMPARE(panel->isShownAsError(row), errors.at(row));

        // The filter ignores case: "SENT" finds "not sent" and "3 sent", but not "Sending". Row
        // numbers then count the filtered rows, so the error moves from row 4 to row 0.
        QTest::keyClicks(panel->filterField(), QStringLiteral("SENT"));
        QCOMPARE(panel->shownLines(), (QStringList{QStringLiteral("Message not sent: 550 no such user"),
                                                   QStringLiteral("3 sent, 0 refused, 0 uncertain.")}));
        QVERIFY(panel->isShownAsError(0));
        // Only the first of these two lines matches the filter, giving 2 + 1 = 3 rows. Clearing
        // the filter shows 6 + 2 = 8, so the hidden line was kept too.
        logStatusLine(QStringLiteral("1 sent, 2 refused, 0 uncertain."));
        logStatusLine(QStringLiteral("Connection closed."));
        QTRY_COMPARE(panel->shownLines().size(), 3);
        panel->filterField()->clear();
        QCOMPARE(panel->shownLines().size(), 8);
    }

    void openLogFileFallsBackToThePanel()
    {
        writeLog("Ready to go.\r");
        startController();
        window()->show();
        QAction* openItem = viewMenuItem(window(), QStringLiteral("Open Log &File"));
        QAction* panelItem = viewMenuItem(window(), QStringLiteral("&Log"));
        QVERIFY(openItem && panelItem);
        // Earlier tests may have left the panel shown, and the checks below need it hidden at the
        // start.
        m_controller->setLogPanelShown(false);
        QStringList opened;
        // The opener's return value decides what follows: true leaves the panel hidden, false
        // shows it and ticks its menu item. Both lambdas refer to the local list, so the item must
        // not be triggered on this controller after the test returns.
        m_controller->setLogOpener([&opened](const QString& path) {
            opened << path;
            return true;
        });
        openItem->trigger();
        QCOMPARE(opened, QStringList{logPath()});
        QVERIFY(!window()->logPanel()->isVisible());
        QVERIFY(!panelItem->isChecked());

        m_controller->setLogOpener([&opened](const QString& path) {
            opened << path;
            return false;
        });
        openItem->trigger();
        QCOMPARE(opened.size(), 2);
        QVERIFY(window()->logPanel()->isVisible());
        QVERIFY(panelItem->isChecked());
        QCOMPARE(window()->logPanel()->shownLines(), QStringList{QStringLiteral("Ready to go.")});
    }

    void openerIsJudgedByItsExit_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("opened");
        QTest::newRow("opened") << QByteArray("exit 0") << true;
        // xdg-open's own way of saying that no program could open the file.
        QTest::newRow("no program") << QByteArray("exit 3") << false;
        QTest::newRow("no terminal") << QByteArray("echo 'no terminal' >&2; exit 4") << false;
        // An empty script means that there is no xdg-open at all.
        QTest::newRow("missing") << QByteArray() << false;
    }
    void openerIsJudgedByItsExit()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, opened);
        QTemporaryDir bin;
        if (!script.isEmpty()) {
            QFile opener(bin.filePath(QStringLiteral("xdg-open")));
            QVERIFY(opener.open(QIODevice::WriteOnly));
            opener.write("#!/bin/sh\n" + script + "\n");
            opener.close();
            // A newly created file is not executable, and without this bit the script could not be
            // started.
            QVERIFY(opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner));
        }
        const QByteArray path = qgetenv("PATH");
        // The script's folder comes first, so it wins over an installed xdg-open. For the
        // "missing" row the path is the empty folder alone, so that an installed one is not found.
        qputenv("PATH", QFile::encodeName(bin.path()) + (script.isEmpty() ? QByteArray() : ":" + path));
        // Stays empty until the callback runs, which keeps "no answer yet" apart from the answer
        // false.
        std::optional<bool> answer;
        QObject context;
        Desktop::openFileChecked(logPath(), &context, [&answer](bool result) { answer = result; });
        // Restored before the answer arrives, so the program has to be looked up during the call
        // above.
        qputenv("PATH", path);
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, opened);
    }

    void logPanelIsRememberedAcrossARestart()
    {
        // Three alternating values force at least two changes, whatever state the panel starts in.
        for (const bool shown : {true, false, true}) {
            QAction* item = viewMenuItem(window(), QStringLiteral("&Log"));
            QVERIFY(item->isCheckable());
            if (item->isChecked() != shown)
                item->trigger();
            QCOMPARE(window()->isLogPanelShown(), shown);
            startController();
            // A child of a hidden window is never visible, so the new window has to be shown
            // before the panel is checked.
            window()->show();
            QCOMPARE(viewMenuItem(window(), QStringLiteral("&Log"))->isChecked(), shown);
            QCOMPARE(window()->logPanel()->isVisible(), shown);
        }
    }

    void screenshot()
    {
        writeLog("[Logging starting at 2030-01-01 10:00:00 +0000]\rReady.\r");
        startController();
        window()->resize(900, 620);
        window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        m_controller->setLogPanelShown(true);
        logStatusLine(QStringLiteral("Sending to ann@example.org"));
        logStatusLine(QStringLiteral("Message not sent: 550 5.1.1 <bob@example.org>: no such user here"));
        const QString summary = QStringLiteral("19 sent, 1 refused, 0 uncertain; the mailing to the members of the "
                                               "board and of every committee finished without another error");
        logStatusLine(summary);
        // With an empty list the index is -1, for which value() returns an empty string, so
        // polling simply goes on.
        QTRY_COMPARE(window()->logPanel()->shownLines().value(window()->logPanel()->shownLines().size() - 1), summary);
        // The error goes through the controller to become the last result, and the summary is then
        // set on the window, so the picture shows both at once.
        m_controller->showStatus(QStringLiteral("Message not sent: 550 5.1.1 <bob@example.org>: no such user here"));
        window()->showStatus(summary);
        QCoreApplication::processEvents();
        // Without the environment variable the picture goes to a screenshots folder under the
        // current directory.
        const QString dir =
            qEnvironmentVariable("VEMKO_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
        QDir().mkpath(dir);
        QVERIFY(window()->grab().save(dir + QStringLiteral("/main-log-panel.png")));
    }

    void cleanupTestCase() { m_controller.reset(); }
};

QTEST_MAIN(TestLogPanel)
#include "tst_logpanel.moc"
