#include "ApplicationService.h"
#include "OutsideServer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusVariant>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

QByteArray card(const QString& address, const QString& group)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + address.section(u'@', 0, 0).toUtf8() +
           "\r\nCATEGORIES:" + group.toUtf8() + "\r\nEMAIL:" + address.toUtf8() + "\r\nEND:VCARD\r\n";
}

} // namespace

// The real application killed in the middle of a run and started again: the journal lets it resume
// without mailing anyone twice, and a message that may have gone is never resent silently.
class TestCrashResume : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
        QVERIFY(m_server.start());
        const QString contacts = QDir::homePath() + QStringLiteral("/.local/share/contacts");
        QVERIFY(QDir().mkpath(contacts));
        QFile book(contacts + QStringLiteral("/book.vcf"));
        QVERIFY(book.open(QIODevice::WriteOnly));
        for (int n = 1; n <= 5; ++n)
            book.write(card(QStringLiteral("five%1@example.org").arg(n), QStringLiteral("Team Five")));
        for (const char* address : {"u1@example.org", "stall-data@example.org", "u3@example.org"})
            book.write(card(QString::fromLatin1(address), QStringLiteral("Stalling")));
        for (int n = 1; n <= 5; ++n)
            book.write(card(QStringLiteral("afresh%1@example.org").arg(n), QStringLiteral("Afresh")));
        for (const char* address : {"a1@example.org", "stall-data@example.net", "a3@example.org"})
            book.write(card(QString::fromLatin1(address), QStringLiteral("Stalling Afresh")));
        book.close();
    }

    void cleanupTestCase()
    {
        stop();
        m_server.stop();
    }

    // Killed after the second of five accepted messages: resumed, each member has one message.
    void killedBetweenMessagesResumes()
    {
        writePreferences(2); // a pause between messages leaves time to kill between them
        QVERIFY(launch());
        action(QStringLiteral("select-group"), QStringLiteral("Team Five"));
        action(QStringLiteral("send"));
        QTRY_VERIFY_WITH_TIMEOUT(timesMailed(QStringLiteral("five2@example.org")) == 1, 30000);
        kill();
        QCOMPARE(timesMailed(QStringLiteral("five3@example.org")), 0);

        writePreferences(0);
        QVERIFY(launch());
        action(QStringLiteral("resume"));
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("5 sent, 0 refused, 0 uncertain.\r"), 60000);
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(timesMailed(QStringLiteral("five%1@example.org").arg(n)), 1);
        stop();
        QVERIFY(unfinishedJournals().isEmpty());
    }

    // Killed while the server holds back its reply to the message data: the person is uncertain
    // after the restart, and Resume goes on with the others only.
    void killedAfterTheDataLeavesThePersonUncertain()
    {
        writePreferences(0);
        QVERIFY(launch());
        action(QStringLiteral("select-group"), QStringLiteral("Stalling"));
        action(QStringLiteral("send"));
        QTRY_VERIFY_WITH_TIMEOUT(timesMailed(QStringLiteral("u1@example.org")) == 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(journalText().contains("\"address\":\"stall-data@example.org\""), 30000);
        // The data is on its way once the server has the recipient; it then holds back its answer.
        QTRY_VERIFY_WITH_TIMEOUT(connectionsFor(QStringLiteral("stall-data@example.org")) == 1, 30000);
        QTest::qWait(500);
        kill();

        QVERIFY(launch());
        action(QStringLiteral("resume"));
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("2 sent, 0 refused, 1 uncertain.\r"), 60000);
        QCOMPARE(timesMailed(QStringLiteral("u1@example.org")), 1);
        QCOMPARE(timesMailed(QStringLiteral("u3@example.org")), 1);
        QCOMPARE(connectionsFor(QStringLiteral("stall-data@example.org")), 1); // never tried again
        stop();
    }

    // SIGTERM during a run (a logout, say): the run stops after the message under way, its journal
    // says so before the log's stop line, and the next start resumes it.
    void terminatedDuringARunStopsAndResumes()
    {
        writePreferences(3);
        QVERIFY(launch());
        const qsizetype logStart = log().size();
        action(QStringLiteral("select-group"), QStringLiteral("Team Five"));
        action(QStringLiteral("send-again")); // the earlier run mailed them all: this one sends again
        QTRY_VERIFY_WITH_TIMEOUT(log().mid(logStart).contains("Waiting 3 s before the next message."), 30000);
        ::kill(static_cast<pid_t>(m_vemko.processId()), SIGTERM);
        QVERIFY(m_vemko.waitForFinished(20000));
        QCOMPARE(m_vemko.exitStatus(), QProcess::NormalExit);
        const QByteArray tail = log().mid(logStart);
        const qsizetype stopped = tail.indexOf("[Mailing stopped at ");
        QVERIFY(stopped > 0);
        QVERIFY(tail.indexOf("[Logging stopping at ") > stopped);
        QCOMPARE(unfinishedJournals().size(), 1);

        writePreferences(0);
        QVERIFY(launch());
        action(QStringLiteral("resume"));
        QTRY_VERIFY_WITH_TIMEOUT(log().mid(logStart).contains("5 sent, 0 refused, 0 uncertain.\r"), 60000);
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(timesMailed(QStringLiteral("five%1@example.org").arg(n)), 2); // once in each run
        stop();
        QVERIFY(unfinishedJournals().isEmpty());
    }

    // With nothing to resume the action is refused, with a warning line in the log.
    void resumeWithNothingToResume()
    {
        writePreferences(0);
        QVERIFY(launch());
        action(QStringLiteral("resume"));
        QTRY_VERIFY(log().contains("Warning: resume: there is no unfinished mailing to take up.\r"));
        stop();
    }

    // Killed between two messages, then the same group sent afresh rather than resumed: those the
    // cut-off run mailed are skipped, with one line saying so, and the others get their message.
    void killedBetweenMessagesThenSentAfresh()
    {
        writePreferences(2);
        QVERIFY(launch());
        const qsizetype logStart = log().size();
        const QDate day = QDate::currentDate();
        action(QStringLiteral("select-group"), QStringLiteral("Afresh"));
        action(QStringLiteral("send"));
        QTRY_VERIFY_WITH_TIMEOUT(timesMailed(QStringLiteral("afresh2@example.org")) == 1, 30000);
        kill();
        QCOMPARE(timesMailed(QStringLiteral("afresh3@example.org")), 0);

        writePreferences(0); // the pace is no part of the message: the same mailing still
        QVERIFY(launch());
        action(QStringLiteral("select-group"), QStringLiteral("Afresh"));
        action(QStringLiteral("send"));
        QTRY_VERIFY_WITH_TIMEOUT(log().mid(logStart).contains("3 sent, 0 refused, 0 uncertain.\r"), 60000);
        QCOMPARE(log().mid(logStart).count(skippedLine(2, day)), 1);
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(timesMailed(QStringLiteral("afresh%1@example.org").arg(n)), 1);
        stop();
        QVERIFY(nothingLeftToResume());
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(timesMailed(QStringLiteral("afresh%1@example.org").arg(n)), 1);
    }

    // Killed while the server holds back its reply to the message data, then sent afresh: the
    // person it may have reached is skipped like the one it did, and never tried again.
    void killedAfterTheDataThenSentAfresh()
    {
        writePreferences(0);
        QVERIFY(launch());
        const qsizetype logStart = log().size();
        const QDate day = QDate::currentDate();
        action(QStringLiteral("select-group"), QStringLiteral("Stalling Afresh"));
        action(QStringLiteral("send"));
        QTRY_VERIFY_WITH_TIMEOUT(timesMailed(QStringLiteral("a1@example.org")) == 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(connectionsFor(QStringLiteral("stall-data@example.net")) == 1, 30000);
        QTest::qWait(500);
        kill();

        QVERIFY(launch());
        action(QStringLiteral("select-group"), QStringLiteral("Stalling Afresh"));
        action(QStringLiteral("send"));
        QTRY_VERIFY_WITH_TIMEOUT(log().mid(logStart).contains("1 sent, 0 refused, 0 uncertain.\r"), 60000);
        QCOMPARE(log().mid(logStart).count(skippedLine(2, day)), 1);
        QCOMPARE(timesMailed(QStringLiteral("a1@example.org")), 1);
        QCOMPARE(timesMailed(QStringLiteral("a3@example.org")), 1);
        QCOMPARE(connectionsFor(QStringLiteral("stall-data@example.net")), 1);
        stop();
        QVERIFY(nothingLeftToResume());
        QCOMPARE(timesMailed(QStringLiteral("a1@example.org")), 1);
        QCOMPARE(timesMailed(QStringLiteral("a3@example.org")), 1);
        QCOMPARE(connectionsFor(QStringLiteral("stall-data@example.net")), 1);
    }

private:
    void writePreferences(int pause) { m_server.writePreferences({{"wholeGroup", true}, {"pauseSeconds", pause}}); }

    static QByteArray skippedLine(int people, const QDate& day)
    {
        return QStringLiteral("%1 people skipped: already mailed this message on %2 (History).\r")
            .arg(people)
            .arg(QLocale().toString(day, QStringLiteral("d MMM yyyy")))
            .toUtf8();
    }

    // A later start offers nothing more of the cut-off run, and its resume mails nobody.
    bool nothingLeftToResume()
    {
        const qsizetype logStart = log().size();
        if (!launch())
            return false;
        action(QStringLiteral("resume"));
        const bool refused = QTest::qWaitFor(
            [&] {
                return log().mid(logStart).contains("Warning: resume: there is no unfinished mailing to take up.\r");
            },
            10000);
        if (!refused)
            qWarning("resume found something to do: %s", log().mid(logStart).constData());
        stop();
        return refused;
    }

    bool launch()
    {
        if (m_vemko.state() != QProcess::NotRunning)
            return false; // one instance at a time: the last test left its own running
        if (!outside::startApplication(m_vemko))
            return false;
        return QTest::qWaitFor(
            [] {
                return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                    ApplicationService::applicationId);
            },
            30000);
    }

    void kill()
    {
        ::kill(static_cast<pid_t>(m_vemko.processId()), SIGKILL);
        m_vemko.waitForFinished(10000);
        const bool gone = QTest::qWaitFor(
            [] {
                return !QDBusConnection::sessionBus().interface()->isServiceRegistered(
                    ApplicationService::applicationId);
            },
            10000);
        if (!gone)
            qWarning("the application's bus name outlived it");
    }

    void stop()
    {
        if (m_vemko.state() != QProcess::Running)
            return;
        ::kill(static_cast<pid_t>(m_vemko.processId()), SIGTERM);
        m_vemko.waitForFinished(30000);
        const bool gone = QTest::qWaitFor(
            [] {
                return !QDBusConnection::sessionBus().interface()->isServiceRegistered(
                    ApplicationService::applicationId);
            },
            10000);
        if (!gone)
            qWarning("the application's bus name outlived it");
    }

    void action(const QString& name, const QString& parameter = {})
    {
        QVERIFY(outside::activateAction(name, parameter));
    }

    QString dataFolder() const { return outside::dataFolder(); }

    QByteArray log() const { return outside::applicationLog(); }

    QByteArray journalText() const
    {
        QByteArray text;
        const QDir runs(dataFolder() + QStringLiteral("/runs"));
        for (const QString& name : runs.entryList({QStringLiteral("*.jsonl")})) {
            QFile file(runs.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                text += file.readAll();
        }
        return text;
    }

    QStringList unfinishedJournals() const
    {
        QStringList open;
        const QDir runs(dataFolder() + QStringLiteral("/runs"));
        for (const QString& name : runs.entryList({QStringLiteral("*.jsonl")})) {
            QFile file(runs.filePath(name));
            if (file.open(QIODevice::ReadOnly) && !file.readAll().contains("\"type\":\"end\""))
                open << name;
        }
        return open;
    }

    int timesMailed(const QString& address) const { return m_server.timesMailed(address); }
    int connectionsFor(const QString& address) const { return m_server.connectionsFor(address); }

    OutsideServer m_server;
    QProcess m_vemko;
};

QTEST_GUILESS_MAIN(TestCrashResume)
#include "tst_crashresume.moc"
