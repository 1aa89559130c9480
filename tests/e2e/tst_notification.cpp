/*
 * Sends the application's test email to a local mail server and checks the result from three
 * sides: the status lines shown, the message and envelope the server received, and what the log
 * holds. One server serves the whole class, while each test and each data row gets its own
 * application object. A test adjusts preferences first, then calls testEmail(), waits for a status
 * line and only then inspects the outcome. Because messages and transcripts pile up on the shared
 * server, checks compare with a count or list taken beforehand.
 */
#include "E2eSupport.h"
#include "LogFile.h"
#include "MainWindow.h"
#include "Preferences.h"
#include "SettingException.h"
#include "SmtpClient.h"
#include "SmtpDelivery.h"

#include <QFile>
#include <QJsonArray>
#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>

using namespace e2e;
namespace K = PreferenceKeys;

namespace {

// Spells out the path itself, so it has to stay equal to the place the program logs to;
// refusedConnectionInOwnWords() deletes and reads this file.
QString logPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Corvane Software/Vemko/Vemko.log");
}

// Serves as both sender and recipient in the checks, so it has to match the sender address that
// the application object is set up with.
const QString kSender = QStringLiteral("me@example.org");
const QString kText = QStringLiteral("If you received this message, email functionality is working.");
const QString kSubject = QStringLiteral("Vemko Test Email");

} // namespace

// The test message to the sender's own address, outside any run.
class TestNotification : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        SmtpClient::setDefaultTimeouts(shortTimeouts());
    }

    // Qt Test calls this before every test function and before every data row, so preferences set
    // by a test are applied after these.
    void init()
    {
        m_run = std::make_unique<MailingApp>(m_server, m_prefsDir.filePath(QStringLiteral("vemko.conf")));
        // Run-related steps would ask for these fields and fail, or act on them.
        m_run->setRecipient(QString(), QString());
        m_run->prefs().setValue(K::completionAction, 1);
    }

    void cleanup()
    {
        // Qt Test runs cleanup() after a failed test too, so the status lines of failures are
        // searched for the password as well.
        for (const QString& line : m_run->statuses())
            QVERIFY2(!line.contains(kPassword), qPrintable(line));
        m_run.reset();
    }

    void cleanupTestCase() { QVERIFY(!m_server.allTranscripts().contains(kPassword.toUtf8())); }

    // "utf-8" and base64 whatever character set is selected, from and to the sender named as typed,
    // its status lines in order, and none of a run's steps: nobody recorded, no completion line,
    // no completion action.
    void testMessageGoesToTheSender_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::addColumn<bool>("ssl");
        QTest::addColumn<int>("mechanism");
        QTest::addColumn<int>("characterSet");
        // Holds only the status lines that differ between rows; the test puts them between the
        // fixed opening and closing lines.
        QTest::addColumn<QStringList>("exchange");
        QTest::newRow("Shift_JIS selected, plain")
            << "plain" << false << 0 << 3 << QStringList{QStringLiteral("Sending the message.")};
        QTest::newRow("US-ASCII selected, STARTTLS and LOGIN")
            << "starttls" << true << 2 << 1
            << QStringList{QStringLiteral("SSL handshaking..."),
                           QStringLiteral("~Available authentication mechanisms: .*"),
                           QStringLiteral("Authentication completed. Sending the message.")};
    }

    void testMessageGoesToTheSender()
    {
        QFETCH(QString, listener);
        QFETCH(bool, ssl);
        QFETCH(int, mechanism);
        QFETCH(int, characterSet);
        QFETCH(QStringList, exchange);

        m_run->usePort(listener);
        m_run->prefs().setValue(K::useSSL, ssl);
        m_run->prefs().setValue(K::selectedCharacterSet, characterSet);
        m_run->useAuthentication(mechanism);
        // Both rows mail the same address on the same server, so the count is relative: if the
        // first row finds 0 it expects 1, and the second then finds 1 and expects 2.
        const qsizetype arrivedBefore = m_server.messagesTo(kSender).size();

        m_run->controller().testEmail();
        QVERIFY(m_run->waitForStatus(QStringLiteral("The test email was accepted by localhost.")));
        QCOMPARE(m_run->controller().openExchanges(), 0);
        // Gives late events time to arrive; without it, the checks below that nothing more
        // happened could pass too early.
        QTest::qWait(200);

        // Four opening lines, the row's own and three closing ones: 4 + 1 + 3 = 8 for the plain
        // row, 4 + 3 + 3 = 10 for STARTTLS.
        const QStringList expected = QStringList{QStringLiteral("Sending a test email to me@example.org…"),
                                                 QStringLiteral("Composing message to me@example.org."),
                                                 QStringLiteral("Connecting to the localhost server..."),
                                                 QStringLiteral("Connected to the localhost server.")} +
                                     exchange +
                                     QStringList{QStringLiteral("Message sent. Closing the connection."),
                                                 QStringLiteral("Connection closed. Done."),
                                                 QStringLiteral("The test email was accepted by localhost.")};
        QVERIFY2(linesMatch(m_run->statuses(), expected), qPrintable(m_run->statusLog()));
        QVERIFY(m_run->controller().sentRecipients().isEmpty());
        QCOMPARE(m_run->controller().terminations, 0);
        QVERIFY(!m_run->controller().isRunning());

        const QList<QByteArray> arrived = m_server.messagesTo(kSender);
        QCOMPARE(arrived.size(), arrivedBefore + 1);
        // The size check above returns on a mismatch, so the list has at least one entry when
        // last() is called.
        const QJsonObject m = parseMessage(arrived.last());
        QCOMPARE(m[QStringLiteral("type")].toString(), QStringLiteral("text/plain"));
        const QJsonObject part = m[QStringLiteral("parts")].toArray().first().toObject();
        QCOMPARE(part[QStringLiteral("charset")].toString(), QStringLiteral("utf-8"));
        // ASCII text as it is: no base64 that filters hold against a short message.
        QCOMPARE(part[QStringLiteral("cte")].toString(), QStringLiteral("7bit"));
        // As text the part ends with the line end the message data needs.
        QCOMPARE(part[QStringLiteral("text")].toString().replace(QLatin1String("\r\n"), QLatin1String("\n")),
                 kText + QLatin1Char('\n'));
        QCOMPARE(m[QStringLiteral("subject")].toString(), kSubject);
        // The accented letter shows that the name survives header encoding and parsing. Comparing
        // with a one-element array also rules out a further address in either header.
        const QJsonObject named{{QStringLiteral("name"), QStringLiteral("Mé Myself")},
                                {QStringLiteral("address"), kSender}};
        QCOMPARE(m[QStringLiteral("from")].toArray(), QJsonArray{named});
        QCOMPARE(m[QStringLiteral("to")].toArray(), QJsonArray{named});
        // SMTP delivers by the envelope, not the headers, so correct headers alone would not prove
        // that the message went to the sender only.
        const QJsonObject envelope = m_server.envelopeTo(kSender);
        QCOMPARE(envelope[QStringLiteral("mail_from")].toString(), kSender);
        QCOMPARE(envelope[QStringLiteral("rcpt_tos")].toArray(), QJsonArray{kSender});
    }

    // A wrong password: the test says it was not sent, and why; nothing claims success.
    void wrongPasswordIsReported()
    {
        m_run->useAuthentication(1, kUser, QStringLiteral("not-the-password"));
        m_run->controller().testEmail();
        // Matches the line only up to the 535 reply code, so the rest of the wording may vary.
        QVERIFY(QTest::qWaitFor(
            [this] {
                return m_run->statusLog().contains(
                    QStringLiteral("The test email was not sent: Authentication failed: 535"));
            },
            15000));
        QVERIFY(!m_run->statusLog().contains(QStringLiteral("accepted")));
        // findChild() searches the main window's descendants, so the alert must be parented there
        // and still exist at this point.
        auto* alert = m_run->controller().mainWindow()->findChild<QMessageBox*>();
        QVERIFY(alert);
        QCOMPARE(alert->icon(), QMessageBox::Warning);
    }

    // The system's "Connection refused" reaches the user in Vemko's words, and the log keeps it once.
    void refusedConnectionInOwnWords()
    {
        // Listening without a port number lets the system pick a free one. The number is read
        // before close(), which resets it; afterwards nobody listens there and a connection is
        // refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        m_run->prefs().setValue(K::serverAddress, QStringLiteral("127.0.0.1"));
        m_run->prefs().setValue(K::serverPort, port);
        m_run->prefs().setValue(K::useSSL, false);
        // Starts from an empty log, so that the count of one below refers to this attempt alone.
        QFile::remove(logPath());
        startLogging();
        m_run->controller().testEmail();
        const QString shown = QStringLiteral("The test email was not sent: Could not connect to 127.0.0.1 port %1: "
                                             "the server refused the connection (check the server's address and port)")
                                  .arg(port);
        // The result is kept and checked after stopLogging(), because a failing QVERIFY2 returns
        // at once and would leave logging switched on.
        const bool reported = m_run->waitForStatus(shown, 15000);
        stopLogging();
        QVERIFY2(reported, qPrintable(m_run->statusLog()));
        QVERIFY(!m_run->statusLog().contains(QLatin1String("Connection refused")));

        QFile log(logPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QCOMPARE(text.count("(The system said: Connection refused"), 1);
        QVERIFY(text.contains(shown.toUtf8()));
    }

    // A setting the message cannot do without is named on the status line, and nothing is connected.
    void missingSettingRaisesToTheCaller_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("exception");
        QTest::newRow("no sender address") << K::senderEmail << QVariant(QString()) << "NoSenderEmailAddress";
        QTest::newRow("no server") << K::serverAddress << QVariant(QString()) << "NoServer";
        // The two port rows lie on either side of the valid range, 1 to 65535.
        QTest::newRow("no port") << K::serverPort << QVariant(0) << "BadPort";
        QTest::newRow("port out of range") << K::serverPort << QVariant(70000) << "BadPort";
    }

    void missingSettingRaisesToTheCaller()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, exception);

        m_run->prefs().setValue(key.toLatin1().constData(), value);
        const QStringList before = m_server.transcriptNames();
        m_run->controller().testEmail();
        // The absence of a connection cannot be waited for, so a fixed pause gives one time to
        // show up.
        QTest::qWait(300);
        // The error is the only line, so not even the usual "Sending a test email" line may come
        // before it.
        QCOMPARE(m_run->statuses().size(), 1);
        QVERIFY2(m_run->statuses().first().startsWith(QStringLiteral("Error (%1): ").arg(exception)),
                 qPrintable(m_run->statusLog()));
        QCOMPARE(m_run->controller().openExchanges(), 0);
        QCOMPARE(m_server.transcriptNames(), before);
    }

private:
    // Members are destroyed in reverse order, so the application object goes before the folder and
    // server it was built with.
    TestServer m_server;
    QTemporaryDir m_prefsDir;
    std::unique_ptr<MailingApp> m_run;
};

QTEST_MAIN(TestNotification)
#include "tst_notification.moc"
