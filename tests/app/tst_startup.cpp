/*
 * Starts the application, once inside the test process and otherwise as a child process, and
 * checks what a start and a stop leave behind: log lines, file modes and the exit status. Every
 * test uses its own data folder below one temporary folder, so the logs do not mix. startVemko
 * launches the child with a controlled environment; runUntilSignal waits for its log to grow,
 * sends the signal and returns the whole log, or a short failure text that the callers' checks
 * reject.
 */
#include "LogFile.h"
#include "MainWindow.h"
#include "Preferences.h"
#include "VemkoApplication.h"
#include "VemkoController.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/stat.h>

namespace {

// %1 takes the word of the event, so arg("starting") matches a line like "[Logging starting at
// 2030-03-02 09:30:00 +0100]". The \r is part of the pattern: log lines end in a carriage return
// with no line feed.
const QString kMarker = QStringLiteral(R"(\[Logging %1 at \d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d{4}\]\r)");

QString logIn(const QString& dataHome)
{
    return dataHome + QStringLiteral("/Corvane Software/Vemko/Vemko.log");
}

// A file that cannot be opened reads as empty, so a log not yet created has size 0 in
// runUntilSignal.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readyIsShownButNotLogged()
    {
        // Set before the application object exists, so that its log goes to this folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/inprocess")));
        VemkoApplication vemko(std::make_shared<Preferences>(), DeliveryFactory());
        MainWindow* window = vemko.controller().mainWindow();
        QCOMPARE(window->statusLine()->text(), QStringLiteral("Ready."));
        vemko.applicationWillFinishLaunching();
        QVERIFY(window->isVisible());
        vemko.controller().statusMsg(QStringLiteral("The next one is logged."));
        // Writes the stop line, so it must come before the log is read.
        vemko.applicationWillTerminate();
        const QString text = QString::fromUtf8(readAll(logIn(m_dir.path() + QStringLiteral("/inprocess"))));
        // The anchors leave room for nothing but the start line, the one message and the stop
        // line; a logged "Ready." would break the match.
        QVERIFY2(QRegularExpression(QStringLiteral("^") + kMarker.arg(QStringLiteral("starting")) +
                                    QStringLiteral("The next one is logged\\.\r") +
                                    kMarker.arg(QStringLiteral("stopping")) + QStringLiteral("$"))
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
    }

    void signalsEndTheApplicationNormally_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void signalsEndTheApplicationNormally()
    {
        QFETCH(int, signalNumber);
        // The tag names the folder, so the SIGTERM and SIGINT rows start with no log of the
        // other's.
        const QString dataHome = m_dir.path() + QStringLiteral("/") + QString::fromLatin1(QTest::currentDataTag());
        const QByteArray first = runUntilSignal(dataHome, signalNumber);
        QVERIFY2(QRegularExpression(QStringLiteral("^") + kMarker.arg(QStringLiteral("starting")) +
                                    kMarker.arg(QStringLiteral("stopping")) + QStringLiteral("$"))
                     .match(QString::fromUtf8(first))
                     .hasMatch(),
                 first.constData());
        // A second launch appends after the first one's stop line.
        const QByteArray both = runUntilSignal(dataHome, signalNumber);
        // Fails if the second launch had truncated or rewritten the log.
        QVERIFY(both.startsWith(first));
        QCOMPARE(both.count("[Logging starting at "), 2);
        QCOMPARE(both.count("[Logging stopping at "), 2);
    }

    // The real start tightens what an earlier version left readable to all, before it writes.
    void startTightensVemkosFiles()
    {
        const QString dataHome = m_dir.path() + QStringLiteral("/tightened");
        const QString log = logIn(dataHome);
        QVERIFY(QDir().mkpath(QFileInfo(log).absolutePath()));
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Sets the mode outright, so the log is readable to all whatever umask created it.
        QVERIFY(QFile::setPermissions(log, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        ::umask(022);
        // The child inherits the umask set above, under which new files would be readable to all,
        // so the strict modes have to come from the application. The text compared is the common
        // start of both failure messages.
        QVERIFY(!runUntilSignal(dataHome, SIGTERM).startsWith("vemko did not"));
        // Qt's permission flags are hexadecimal digits, not octal: 0x0600 is read and write for
        // the user, and the mask drops the separate owner digit above it.
        const auto mode = [](const QString& path) { return int(QFileInfo(path).permissions() & 0x0777); };
        QCOMPARE(mode(log), 0x0600);
        QCOMPARE(mode(QFileInfo(log).absolutePath()), 0x0700);
        QCOMPARE(mode(dataHome + QStringLiteral("/Corvane Software")), 0x0700);
        // startVemko leaves XDG_CONFIG_HOME alone, so the child writes its settings below the same
        // folder as named here.
        const QString conf =
            QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Corvane Software/Vemko.conf");
        QCOMPARE(mode(conf), 0x0600);
        QCOMPARE(mode(QFileInfo(conf).absolutePath()), 0x0700);
    }

    void unwritableDataFolderStillStarts()
    {
        // A regular file stands where a folder is needed, so creating the data folder fails even
        // for root, whom permission bits would not stop.
        const QString blocker = m_dir.path() + QStringLiteral("/blocker");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QProcess vemko;
        // Separate channels let the test read the error output, which is otherwise passed through
        // to the test's own.
        startVemko(vemko, blocker + QStringLiteral("/data"), QProcess::SeparateChannels);
        // Start-up reaches the log, says that it cannot be written, and goes on.
        QByteArray said;
        // Each read returns just the new bytes, so they are added up until the message is
        // complete. The wait also ends if the child dies, and the checks below tell the two cases
        // apart.
        QTRY_VERIFY2_WITH_TIMEOUT((said += vemko.readAllStandardError()).contains("cannot be written") ||
                                      vemko.state() != QProcess::Running,
                                  said.constData(), 60000);
        QVERIFY2(said.contains("Vemko: the log file "), said.constData());
        QCOMPARE(vemko.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(vemko.processId()), SIGTERM);
        QVERIFY(vemko.waitForFinished(60000));
        // A process killed by the signal itself would report CrashExit, so this shows that the
        // signal was handled.
        QCOMPARE(vemko.exitStatus(), QProcess::NormalExit);
        QCOMPARE(vemko.exitCode(), 0);
    }

private:
    void startVemko(QProcess& process, const QString& dataHome,
                    QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel)
    {
        // The offscreen platform needs no display, and the fixed locale keeps the child's messages
        // independent of the machine's language.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        env.remove(QStringLiteral("LANGUAGE"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(channels);
        process.start(QStringLiteral(VEMKO_BINARY), {});
        // The process id needed for the signal exists once the child has started.
        QVERIFY(process.waitForStarted());
    }

    QByteArray runUntilSignal(const QString& dataHome, int signalNumber)
    {
        // On a second launch the log already has content, so the loop waits for it to grow, not to
        // exist.
        const qsizetype before = readAll(logIn(dataHome)).size();
        QProcess vemko;
        startVemko(vemko, dataHome);
        // The start line shows that launching has finished.
        QDeadlineTimer deadline(60000);
        while (readAll(logIn(dataHome)).size() == before && !deadline.hasExpired())
            QTest::qWait(50);
        ::kill(static_cast<pid_t>(vemko.processId()), signalNumber);
        // The QProcess destructor kills a child that is still running, so none is left behind on
        // this return.
        if (!vemko.waitForFinished(60000))
            return "vemko did not quit";
        if (vemko.exitStatus() != QProcess::NormalExit || vemko.exitCode() != 0)
            return "vemko did not exit normally";
        return readAll(logIn(dataHome));
    }

    QTemporaryDir m_dir;
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
