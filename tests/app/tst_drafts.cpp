/*
 * Runs the real application in processes of its own and follows one message through them: a mailto
 * link fills it in, SIGTERM ends the first process, the draft file is inspected, and a second
 * process sends what it restored. The test steers the processes over the session bus, waiting for
 * the service name and then activating actions. The server's folder receives the sent message.
 * Preferences and the contact are written before the first launch.
 */
#include "ApplicationService.h"
#include "OutsideServer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusVariant>
#include <QDeadlineTimer>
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

// The message outlives a restart of the application: written while the user types and on quit,
// restored at the next start, and sent as restored.
class TestDrafts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Skipping here skips the whole class, as without a bus the processes could not be
        // steered.
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
        QVERIFY(m_server.start());
        m_server.writePreferences();
        const QString contacts = QDir::homePath() + QStringLiteral("/.local/share/contacts");
        QVERIFY(QDir().mkpath(contacts));
        // This card provides the person selected by address later on, and the name that replaces
        // {toName}.
        QFile book(contacts + QStringLiteral("/book.vcf"));
        QVERIFY(book.open(QIODevice::WriteOnly));
        book.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Archer;Ann;;;\r\nFN:Ann Archer\r\nEMAIL:ann@example.org\r\n"
                   "END:VCARD\r\n");
    }

    void cleanupTestCase() { m_server.stop(); }

    void draftOutlivesARestart()
    {
        const QString draftFile = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                  QStringLiteral("/Corvane Software/Vemko/draft.json");
        // An old draft is removed so that the file read below must come from this run. It does not
        // matter if there was none.
        QFile::remove(draftFile);
        // The first launch gets its message from a link and is ended at once: quitting keeps it.
        QProcess first;
        // Percent-decoded, the body reads "Dear {toName}, hello."; the placeholder has to reach
        // the draft unfilled.
        start(first, {QStringLiteral("mailto:?subject=Spring%20news&body=Dear%20%7BtoName%7D%2C%20hello.")});
        // The registered name shows that the process is up. A signal sent before it handles
        // SIGTERM would simply kill it.
        QTRY_VERIFY_WITH_TIMEOUT(
            QDBusConnection::sessionBus().interface()->isServiceRegistered(ApplicationService::applicationId), 30000);
        ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
        // The first process must be gone before the second starts, otherwise its service name
        // would satisfy the next wait too early. Exit code 0 shows an orderly quit.
        QVERIFY(first.waitForFinished(30000));
        QCOMPARE(first.exitCode(), 0);
        QFile file(draftFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject draft = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(draft[QStringLiteral("subject")].toString(), QStringLiteral("Spring news"));
        // The body is stored as HTML, so the sentence is looked for inside the markup.
        QVERIFY(draft[QStringLiteral("html")].toString().contains(QStringLiteral("Dear {toName}, hello.")));

        // The second launch starts with it: a run sends it as it was written.
        QProcess second;
        // Without arguments, the draft is the only source of the message's text.
        start(second, {});
        QTRY_VERIFY_WITH_TIMEOUT(
            QDBusConnection::sessionBus().interface()->isServiceRegistered(ApplicationService::applicationId), 30000);
        // The recipient is chosen before sending, because the link named none.
        action(QStringLiteral("select-person"), QStringLiteral("ann@example.org"));
        action(QStringLiteral("send"));
        const QString message = m_server.folder() + QStringLiteral("/out/messages/0001.eml");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(message), 60000);
        ::kill(static_cast<pid_t>(second.processId()), SIGTERM);
        QVERIFY(second.waitForFinished(30000));
        QFile sent(message);
        QVERIFY(sent.open(QIODevice::ReadOnly));
        const QByteArray bytes = sent.readAll();
        // The line breaks on both sides make this match the complete header line, with nothing
        // added to the subject.
        QVERIFY2(bytes.contains("\r\nSubject: Spring news\r\n"), bytes.constData());
        QVERIFY2(bytes.contains("Dear Ann Archer, hello."), bytes.constData());
    }

private:
    // A failed QVERIFY leaves only this helper: the failure is recorded, and the caller goes on to
    // its next step.
    void start(QProcess& process, const QStringList& arguments)
    {
        QVERIFY(outside::startApplication(process, arguments));
    }

    // Actions that take no argument, such as "send", leave the parameter empty.
    void action(const QString& name, const QString& parameter = {})
    {
        QVERIFY(outside::activateAction(name, parameter));
    }

    OutsideServer m_server;
};

// The test process needs an event loop and the bus but no windows, so it runs without a GUI
// application.
QTEST_GUILESS_MAIN(TestDrafts)
#include "tst_drafts.moc"
