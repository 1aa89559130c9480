/*
 * Plays a mail server that answers with chosen bytes and checks what the mailing application makes
 * of them in its status lines, its log file and its list of sent recipients. Each test starts a
 * server of its own on a port the system picks, writes that port into the preferences, sets one
 * recipient and sends. The tests that read the log delete the old file first, log only around the
 * sending, and open the file after logging has stopped, so its content belongs to that test alone.
 */
#include "E2eSupport.h"
#include "LogFile.h"
#include "MainWindow.h"
#include "Preferences.h"

#include <QFile>
#include <QLabel>
#include <QNetworkInterface>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace e2e;
namespace K = PreferenceKeys;

namespace {

/// A server that speaks just enough SMTP to refuse the recipient with the reply it is given.
class RefusingServer : public QTcpServer
{
public:
    explicit RefusingServer(QByteArray refusal)
        : m_refusal(std::move(refusal))
    {
        // The sockets are children of the server. The inner connection has the socket as its
        // context, so it ends with the socket.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                // In SMTP the server speaks first; a client waits for this greeting before it
                // sends EHLO.
                socket->write("220 hostile.example ready\r\n");
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // readyRead may come with half a line or with several: whole lines are
                    // answered in turn, and a partial one stays buffered until the rest arrives.
                    while (socket->canReadLine()) {
                        const QByteArray line = socket->readLine().trimmed().toUpper();
                        // The EHLO answer lists no extensions, so neither STARTTLS nor AUTH is on
                        // offer. Commands not named here, DATA included, get 250 and not the 354
                        // that asks for a message body.
                        if (line.startsWith("EHLO"))
                            socket->write("250 hostile.example\r\n");
                        else if (line.startsWith("RCPT"))
                            socket->write(m_refusal + "\r\n");
                        else if (line.startsWith("QUIT"))
                            socket->write("221 bye\r\n"), socket->disconnectFromHost();
                        else
                            socket->write("250 ok\r\n");
                    }
                });
            }
        });
    }

private:
    // Held without its final line end, which is added when it is sent; line breaks inside go out
    // unchanged.
    QByteArray m_refusal;
};

// Has to name the file startLogging() writes, since the tests delete it beforehand and read it
// afterwards.
QString logPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Corvane Software/Vemko/Vemko.log");
}

} // namespace

// Text from a server reaches the status line and the log as one line each: a hostile reply can
// neither forge a line of its own nor cut one short, nor be shown as markup.
class TestHostileReplies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusalIsOneLine_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("shown"); // the refusal line, after "Message not sent: "
        QTest::newRow("CR forging a completion line")
            << QByteArray("550 no such user\r[Mailing completed at 2030-01-01 00:00:00 +0000]")
            << "550 no such user [Mailing completed at 2030-01-01 00:00:00 +0000]";
        // The break becomes " / " and the second line loses its repeated code: "550-first" and
        // "550 second" are shown as "550 first / second".
        QTest::newRow("multi-line reply")
            << QByteArray("550-first line\r\n550 second line") << "550 first line / second line";
        QTest::newRow("LF alone") << QByteArray("550-first\n550 second") << "550 first / second";
        // The length is needed because a plain literal would end at the NUL: 7 bytes before it,
        // the NUL, and 4 after make 12. The line shows it as the four characters \x00.
        QTest::newRow("NUL") << QByteArray("550 cut\0here", 12) << "550 cut\\x00here";
        QTest::newRow("HTML") << QByteArray("550 <b>bold</b> <img src=x>") << "550 <b>bold</b> <img src=x>";
        // The bytes fc and df are not valid UTF-8 here, so they must be read as Latin-1. The
        // literal is split because "e" would otherwise count as a further hex digit of \xdf.
        QTest::newRow("Latin-1") << QByteArray("550 Gr\xfc\xdf"
                                               "e")
                                 << "550 Grüße";
    }
    void refusalIsOneLine()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, shown);
        RefusingServer server(reply);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // Only satisfies the MailingApp constructor; the port set below sends the mail to the
        // refusing server.
        TestServer unused;
        MailingApp run(unused, m_dir.filePath(QStringLiteral("vemko.conf")));
        run.prefs().setValue(K::serverPort, server.serverPort());
        run.setRecipient(QStringLiteral("victim@example.org"), QStringLiteral("Victim"));
        QFile::remove(logPath());
        startLogging();
        // Statuses from before logging began are not in the file, so the comparison starts at this
        // index.
        const qsizetype before = run.statuses().size();
        QVERIFY(run.sendAndWait());
        stopLogging();

        const QString line = QStringLiteral("Message not sent: ") + shown;
        QVERIFY2(run.statuses().contains(line), qPrintable(run.statusLog()));
        QLabel* status = run.controller().mainWindow()->statusLine();
        QCOMPARE(status->textFormat(), Qt::PlainText);

        // The log holds exactly the status lines, each ended by its one carriage return.
        QFile log(logPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        // A file "start\rA\rstop\r" splits into "start", "A", "stop" and an empty end, which
        // leaves "A" to compare. A stray carriage return inside a line would add an element and
        // break the size check.
        QList<QByteArray> logged = log.readAll().split('\r');
        QCOMPARE(logged.takeLast(), QByteArray()); // the last line's end
        logged.removeFirst();                      // the start line
        logged.removeLast();                       // the stop line
        QStringList expected = run.statuses().mid(before);
        QCOMPARE(logged.size(), expected.size());
        for (qsizetype i = 0; i < logged.size(); ++i) {
            QVERIFY2(!logged.at(i).contains('\n') && !logged.at(i).contains('\0'), logged.at(i).constData());
            // Compares the logged line with as much of the status as it covers, counted in decoded
            // characters and not in UTF-8 bytes.
            QCOMPARE(QString::fromUtf8(logged.at(i)), expected.at(i).left(QString::fromUtf8(logged.at(i)).size()));
        }
        QVERIFY(!run.statuses().last().startsWith(QStringLiteral("[Mailing completed at 2030")));
    }

    // A name with line breaks (from a card, a list or the field) cannot start a log line either.
    void nameIsOneLine()
    {
        RefusingServer server("250 ok");
        QVERIFY(server.listen(QHostAddress::LocalHost));
        TestServer unused;
        MailingApp run(unused, m_dir.filePath(QStringLiteral("vemko.conf")));
        run.prefs().setValue(K::serverPort, server.serverPort());
        run.setRecipient(QStringLiteral("victim@example.org"),
                         QStringLiteral("Eve\r\n[Mailing completed at 2030-01-01 00:00:00 +0000]"));
        QFile::remove(logPath());
        startLogging();
        QVERIFY(run.sendAndWait());
        stopLogging();
        QFile log(logPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        // Log lines end in a carriage return alone, so a line feed could only come from the name.
        QVERIFY(!text.contains('\n'));
        QVERIFY(!text.contains("\r[Mailing completed at 2030"));
        QVERIFY(
            text.contains("Mail to: Eve / [Mailing completed at 2030-01-01 00:00:00 +0000] <victim@example.org>\r"));
    }

    // Credentials about to cross a network in the clear: one warning line in the log, once a launch.
    void plaintextCredentialsAreWarnedOnce()
    {
        QString address;
        // Keeps the last match. IPv4 is required because the server below listens on IPv4 only.
        for (const QHostAddress& candidate : QNetworkInterface::allAddresses())
            if (!candidate.isLoopback() && candidate.protocol() == QAbstractSocket::IPv4Protocol)
                address = candidate.toString();
        if (address.isEmpty())
            QSKIP("this machine has no network address besides loopback");
        RefusingServer server("250 ok");
        QVERIFY(server.listen(QHostAddress::AnyIPv4));
        TestServer unused;
        MailingApp run(unused, m_dir.filePath(QStringLiteral("vemko.conf")));
        run.prefs().setValue(K::serverAddress, address);
        run.prefs().setValue(K::serverPort, server.serverPort());
        run.useAuthentication(1);
        run.setRecipient(QStringLiteral("victim@example.org"), QStringLiteral("Victim"));
        QFile::remove(logPath());
        startLogging();
        QVERIFY(run.sendAndWait());
        // The second run in the same launch must add no second warning; the count below stays at
        // 1.
        QVERIFY(run.sendAndWait());
        stopLogging();
        QFile log(logPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        const QByteArray warning = QByteArray("Warning: SSL/TLS is off, so the password for ") + address.toUtf8() +
                                   QByteArray(" and every message travel unencrypted.\r");
        QCOMPARE(text.count(warning), 1);
        QVERIFY(!text.contains(kPassword.toUtf8()));
    }

    // A reply far longer than any line a server may send ends the exchange without flooding the log.
    void hugeReplyEndsTheExchange()
    {
        RefusingServer server("550 " + QByteArray(100'000, 'x'));
        QVERIFY(server.listen(QHostAddress::LocalHost));
        TestServer unused;
        MailingApp run(unused, m_dir.filePath(QStringLiteral("vemko.conf")));
        run.prefs().setValue(K::serverPort, server.serverPort());
        run.setRecipient(QStringLiteral("victim@example.org"), QStringLiteral("Victim"));
        QVERIFY(run.sendAndWait());
        for (const QString& line : run.statuses())
            QVERIFY2(line.size() <= 2001, qPrintable(line.left(80)));
        // The refused recipient must not be recorded as sent, however the exchange ended.
        QVERIFY(run.controller().sentRecipients().isEmpty());
    }

private:
    // Holds the preferences file that all tests share, so each test writes its server's port
    // again.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestHostileReplies)
#include "tst_hostilereplies.moc"
