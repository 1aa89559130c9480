/*
 * Starts the built application as a process of its own, sends it actions over the session bus and
 * judges it from outside, by its log and by how often the test server got mail for an address. The
 * server, the preferences and the contacts have to be in place before the application starts. One
 * application serves all the tests, so the counts in its log add up and the functions depend on
 * running in the order they are declared: the second expects the five messages of the first to be
 * there already.
 */
#include "ApplicationService.h"
#include "OutsideServer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

// The prefix and number serve as both family name and mailbox: "team" with a count of 2 gives
// team1 and team2. Different prefixes keep the addresses of the groups apart, so mail can be
// counted for each group.
QByteArray group(const QString& name, const QString& prefix, int count)
{
    QByteArray cards;
    for (int n = 1; n <= count; ++n) {
        const QByteArray id = prefix.toUtf8() + QByteArray::number(n);
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + id + ";Member;;;\r\nCATEGORIES:" + name.toUtf8() +
                 "\r\nEMAIL:" + id + "@example.org\r\nEND:VCARD\r\n";
    }
    return cards;
}

} // namespace

// A mailing driven from outside, as a user's script would: the built application on a private
// session bus, its preferences pointing at the test SMTP server, actions sent over D-Bus.
class TestScripting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips all the test functions, not just this one.
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
        QVERIFY(m_server.start());
        m_server.writePreferences();
        const QString contacts = QDir::homePath() + QStringLiteral("/.local/share/contacts");
        QVERIFY(QDir().mkpath(contacts));
        QFile book(contacts + QStringLiteral("/book.vcf"));
        QVERIFY(book.open(QIODevice::WriteOnly));
        book.write(group(QStringLiteral("Team"), QStringLiteral("team"), 5) +
                   group(QStringLiteral("Second"), QStringLiteral("second"), 5) +
                   group(QStringLiteral("Newsletter"), QStringLiteral("news"), 3));
        book.close();

        QVERIFY(outside::startApplication(m_vemko));
        // Actions are addressed to this bus name, so no test may begin before the application has
        // registered it.
        QTRY_VERIFY_WITH_TIMEOUT(
            QDBusConnection::sessionBus().interface()->isServiceRegistered(ApplicationService::applicationId), 30000);
    }

    void cleanupTestCase()
    {
        // After a skip the process was never started and has no process id. Signal number 0 as a
        // target would reach the test's own process group, so the state is checked first.
        if (m_vemko.state() == QProcess::Running) {
            ::kill(static_cast<pid_t>(m_vemko.processId()), SIGTERM);
            m_vemko.waitForFinished(30000);
        }
        m_server.stop();
    }

    void wholeGroupRun()
    {
        action(QStringLiteral("select-group"), QStringLiteral("Team"));
        action(QStringLiteral("send"));
        QTRY_COMPARE_WITH_TIMEOUT(log().count("[Mailing completed at "), 1, 60000);
        QCOMPARE(log().count("Connection closed. Done.\r"), 5);
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(timesMailed(QStringLiteral("team%1@example.org").arg(n)), 1);
    }

    void stoppedRunResumesWithoutMailingAnyoneTwice()
    {
        action(QStringLiteral("select-group"), QStringLiteral("Second"));
        // Stop follows Send at once: the message under way finishes, no further one starts.
        QDBusInterface app(ApplicationService::applicationId, ApplicationService::objectPath,
                           QStringLiteral("org.freedesktop.Application"));
        // asyncCall does not wait for a reply, and messages from one connection arrive in the
        // order sent. Stop is therefore already on its way while the first message is being
        // mailed.
        app.asyncCall(QStringLiteral("ActivateAction"), QStringLiteral("send"), QVariantList(), QVariantMap());
        app.asyncCall(QStringLiteral("ActivateAction"), QStringLiteral("stop"), QVariantList(), QVariantMap());
        // Five messages come from the run before and one from this run, the one under way when
        // Stop arrived.
        QTRY_COMPARE_WITH_TIMEOUT(log().count("Connection closed. Done.\r"), 6, 60000);
        // Leaves time for a further message or a completion line to turn up if the stop had no
        // effect.
        QTest::qWait(500);
        QCOMPARE(log().count("[Mailing completed at "), 1); // stopped, not completed
        action(QStringLiteral("send"));
        QTRY_COMPARE_WITH_TIMEOUT(log().count("[Mailing completed at "), 2, 60000);
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(timesMailed(QStringLiteral("second%1@example.org").arg(n)), 1);
        // The six so far and the four recipients left over make ten; an eleventh would mean
        // someone was mailed again.
        QCOMPARE(log().count("Connection closed. Done.\r"), 10);
    }

    // The shell script the README shows, taken from the README itself, drives a whole run and ends
    // on the run's summary line.
    void readmeScriptEndsOnTheSummary()
    {
        QFile readme(qEnvironmentVariable("VEMKO_SOURCE_DIR") + QStringLiteral("/README.md"));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        const QByteArray text = readme.readAll();
        // The search begins at the Scripting heading, so a script shown earlier in the text is
        // passed over. The result is -1 when there is none.
        const qsizetype start = text.indexOf("#!/bin/sh\n", text.indexOf("## Scripting"));
        QVERIFY(start > 0);
        // Takes everything from the shebang up to the closing code fence, without the fence.
        const QByteArray script = text.mid(start, text.indexOf("```", start) - start);
        QProcess shell;
        // Errors of the script go to the test's own output, which leaves its standard output for
        // the comparison below.
        shell.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromUtf8(script)});
        QVERIFY(shell.waitForFinished(60000));
        QCOMPARE(shell.exitCode(), 0);
        QCOMPARE(shell.readAllStandardOutput().trimmed(), QByteArray("3 sent, 0 refused, 0 uncertain."));
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(timesMailed(QStringLiteral("news%1@example.org").arg(n)), 1);
    }

private:
    void action(const QString& name, const QString& parameter = {})
    {
        QVERIFY(outside::activateAction(name, parameter));
    }

    QByteArray log() const { return outside::applicationLog(); }

    int timesMailed(const QString& address) const { return m_server.timesMailed(address); }

    // Declared before the process and so destroyed after it.
    OutsideServer m_server;
    QProcess m_vemko;
};

// This test has no widgets; the windows belong to the other process.
QTEST_GUILESS_MAIN(TestScripting)
#include "tst_scripting.moc"
