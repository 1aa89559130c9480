/*
 * Runs the status log against real files in a temporary data folder and compares the bytes
 * written. Each test starts logging, logs lines, and reads the file back either after a turn of
 * the event loop or after an action that writes waiting lines at once. The log is shared by the
 * whole process, so init points it at a folder for the test and cleanup stops it again.
 */
#include "LogFile.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <thread>

namespace {

// Looked up anew on each call, so it follows the XDG_DATA_HOME that init or a test has set.
QString logPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Corvane Software/Vemko/Vemko.log");
}

// A missing file and an empty one both give an empty array; tests that care about the difference
// ask QFile::exists.
QByteArray logContents()
{
    QFile file(logPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One turn of an event loop that is allowed to wait, as the application's loop is between messages.
void turnTheLoop()
{
    QEventLoop loop;
    // The quit has to come from a timer: called before exec(), it would have no effect and the
    // loop would not end.
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// A pattern, not plain text: %1 takes "starting" or "stopping", and the marker ends in a carriage
// return without a line feed.
const QString kMarker = QStringLiteral(R"(\[Logging %1 at \d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d{4}\]\r)");

} // namespace

class TestLogFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row. The folder is named after the function, so the rows
    // of one test share a log file that keeps growing.
    void init()
    {
        QVERIFY(m_data.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path() + QStringLiteral("/") + QTest::currentTestFunction()));
    }

    // Runs after a failed check too, so logging does not stay on for the next test. It also
    // follows tests that have already stopped logging.
    void cleanup() { stopLogging(); }

    void firstLaunchMakesFoldersAndStartLine()
    {
        logStatusLine("Ready."); // before logging starts: not written
        QVERIFY(!QFile::exists(logPath()));
        startLogging();
        QVERIFY(QFile::exists(logPath()));
        logStatusLine("Sending mail.");
        stopLogging();
        logStatusLine("after the stop");

        const QString text = QString::fromUtf8(logContents());
        // Anchored at both ends, so a line logged before the start or after the stop would break
        // the match.
        const QRegularExpression whole(QStringLiteral("^") + kMarker.arg(QStringLiteral("starting")) +
                                       QStringLiteral("Sending mail\\.\\r") + kMarker.arg(QStringLiteral("stopping")) +
                                       QStringLiteral("$"));
        QVERIFY2(whole.match(text).hasMatch(), qPrintable(text));
        QVERIFY(!text.contains(QLatin1Char('\n')));
    }

    void secondLaunchAppends()
    {
        startLogging();
        logStatusLine("one");
        stopLogging();
        const QByteArray first = logContents();
        startLogging();
        logStatusLine("two");
        stopLogging();
        const QByteArray both = logContents();
        QVERIFY(both.startsWith(first));
        // Just what the second run added; the pattern below has no end anchor because the stopping
        // marker follows.
        const QString second = QString::fromUtf8(both.mid(first.size()));
        QVERIFY2(
            QRegularExpression(QStringLiteral("^") + kMarker.arg(QStringLiteral("starting")) + QStringLiteral("two\\r"))
                .match(second)
                .hasMatch(),
            qPrintable(second));
    }

    // The limit of 255 bytes includes the carriage return: 254 bytes leave room for it, while 255
    // fill the line and the next message follows with no separator.
    void linesAreCutAt255Bytes_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("254 bytes") << QByteArray(254, 'a') << QByteArray(254, 'a') + '\r';
        QTest::newRow("255 bytes") << QByteArray(255, 'b') << QByteArray(255, 'b');
        QTest::newRow("300 bytes") << QByteArray(300, 'c') << QByteArray(255, 'c');
        QTest::newRow("empty") << QByteArray() << QByteArray("\r");
        // A cut may fall inside a multi-byte character: the bytes are written as cut.
        QTest::newRow("cut in a character") << QByteArray(254, 'd') + "\xC3\xA4" << QByteArray(254, 'd') + '\xC3';
    }
    void linesAreCutAt255Bytes()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, written);
        startLogging();
        // Skips the start marker and whatever earlier rows left in the shared file.
        const qsizetype start = logContents().size();
        logStatusLine(message.constData());
        logStatusLine("next");
        turnTheLoop();
        QCOMPARE(logContents().mid(start), written + "next\r");
    }

    void linesWaitForTheLoopAndKeepTheirOrder()
    {
        startLogging();
        const qsizetype start = logContents().size();
        logStatusLine("Connecting to the server...");
        logStatusLine("Sending the message.");
        QCOMPARE(logContents().mid(start), QByteArray()); // one write for the turn, not one a line
        turnTheLoop();
        QCOMPARE(logContents().mid(start), QByteArray("Connecting to the server...\rSending the message.\r"));

        // Another thread's line cannot wait for a loop that may be asleep: it goes out at once,
        // behind the lines logged before it.
        logStatusLine("Message sent.");
        // join() makes sure the other thread has logged its line before the file is read.
        std::thread([] { logStatusLine("Connection lost."); }).join();
        QCOMPARE(logContents().mid(start), QByteArray("Connecting to the server...\rSending the message.\r"
                                                      "Message sent.\rConnection lost.\r"));

        // A listener reads the file for what came before it: nothing may still be waiting.
        logStatusLine("Connection closed. Done.");
        // Adding the listener is what writes the waiting line, so an empty one will do and it is
        // removed at once.
        const int id = addLogListener([](const QString&) {});
        removeLogListener(id);
        QVERIFY(logContents().endsWith("Connection lost.\rConnection closed. Done.\r"));

        logStatusLine("3 sent, 0 refused, 0 uncertain.");
        // Stopping writes the waiting line first and the stopping marker after it.
        stopLogging();
        QVERIFY(logContents().contains("Connection closed. Done.\r3 sent, 0 refused, 0 uncertain.\r[Logging stopping"));
    }

    void openLogFileOnlyWhenItExists()
    {
        QStringList opened;
        // Records the path instead of opening anything, so the test can see whether and with what
        // the opener was called.
        const FileOpener opener = [&opened](const QString& path) { opened << path; };
        openLogFile(opener);
        QVERIFY(opened.isEmpty());
        QVERIFY(QDir(QFileInfo(logPath()).path()).exists()); // the folders are made all the same
        QVERIFY(!QFile::exists(logPath()));

        startLogging();
        openLogFile(opener);
        QCOMPARE(opened, QStringList(logPath()));
    }

    void unwritableDataFolderMeansNoLog()
    {
        // A regular file stands where a folder is needed, so no folder can be created below it,
        // whatever the user's permissions.
        const QString blocker = m_data.path() + QStringLiteral("/blocker");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        qputenv("XDG_DATA_HOME", QFile::encodeName(blocker + QStringLiteral("/data")));
        QVERIFY(!findLogFolder());
        // Has to be set before startLogging, which prints the warning; the test also fails if the
        // warning does not come.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Vemko: the log file .*/blocker/data/Corvane "
                                                               "Software/Vemko/Vemko\\.log cannot be written")));
        startLogging();
        logStatusLine("nothing to write to");
        stopLogging();
        bool opened = false;
        openLogFile([&opened](const QString&) { opened = true; });
        QVERIFY(!opened);
    }

private:
    // Deleted with its contents when the test object is destroyed.
    QTemporaryDir m_data;
};

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"
