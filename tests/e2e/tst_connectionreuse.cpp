#include "E2eSupport.h"
#include "Preferences.h"
#include "SentList.h"
#include "SmtpClient.h"
#include "SmtpConnectionCache.h"
#include "SmtpDelivery.h"

#include <QRegularExpression>
#include <QTest>

using namespace e2e;
namespace K = PreferenceKeys;

namespace {

const QString kConnecting = QStringLiteral("Connecting to the localhost server.");
const QString kConnected = QStringLiteral("Connected to the localhost server.");
const QString kSending = QStringLiteral("Sending the message.");
const QString kAuthenticated = QStringLiteral("Authentication completed. Sending the message.");
const QString kSentKept = QStringLiteral("Message sent.");
const QString kSentClosing = QStringLiteral("Message sent. Closing the connection.");
const QString kClosed = QStringLiteral("Connection closed. Done.");
const QString kStarted = QStringLiteral("[Mailing started at DATE]");

QString mailTo(int member, const QString& address)
{
    return QStringLiteral("[DATE] Mail to: Person Member%1 <%2>").arg(member).arg(address);
}

/// The commands of one connection's transcript, in order, without their arguments or the message
/// data ("EHLO", "AUTH", "MAIL", …).
QStringList commands(const QByteArrayList& transcript)
{
    static const QRegularExpression command(
        QStringLiteral("^CT?: (EHLO|STARTTLS|AUTH|MAIL|RCPT|DATA|BDAT|RSET|QUIT)\\b"));
    QStringList found;
    for (const QByteArray& line : transcript) {
        const QRegularExpressionMatch match = command.match(QString::fromUtf8(line));
        if (match.hasMatch())
            found << match.captured(1);
    }
    return found;
}

} // namespace

// Runs with "Send several messages per connection" on, against the real test server: how many
// connections a run opens, what goes over each, and that every message keeps its own outcome.
class TestConnectionReuse : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        SmtpClient::setDefaultTimeouts(shortTimeouts());
    }

    void init()
    {
        m_run = std::make_unique<MailingApp>(m_server, m_prefsDir.filePath(QStringLiteral("vemko.conf")));
        m_run->prefs().setValue(K::reuseConnection, true);
        m_before = m_server.transcriptNames();
    }

    void cleanup()
    {
        m_run.reset(); // closes what is still kept
        SmtpConnectionCache::setLimits({});
    }

    // Three people, one connection: connection lines only where it opens and closes, one greeting
    // and one authentication, RSET between the messages, QUIT after the last.
    void threePeopleOneConnection_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::addColumn<bool>("ssl");
        QTest::addColumn<int>("mechanism");
        QTest::addColumn<QStringList>("opening");  // status lines from connected to sending
        QTest::addColumn<QStringList>("greeting"); // commands before the first MAIL
        QTest::addColumn<QStringList>("message");  // the commands of each message
        const QStringList plainOpening{kConnected, "Available authentication mechanisms: CRAM-MD5, LOGIN, PLAIN",
                                       kAuthenticated};
        const QStringList withData{"MAIL", "RCPT", "DATA"};
        QTest::newRow("plain, PLAIN") << "plain" << false << 1 << plainOpening << QStringList{"EHLO", "AUTH"}
                                      << withData;
        QTest::newRow("STARTTLS, LOGIN") << "starttls" << true << 2
                                         << QStringList{kConnected, "SSL handshaking...",
                                                        "Available authentication mechanisms: CRAM-MD5, LOGIN, PLAIN",
                                                        kAuthenticated}
                                         << QStringList{"EHLO", "STARTTLS", "EHLO", "AUTH"} << withData;
        QTest::newRow("CHUNKING, PLAIN") << "chunking" << false << 1 << plainOpening << QStringList{"EHLO", "AUTH"}
                                         << QStringList{"MAIL", "RCPT", "BDAT"};
    }
    void threePeopleOneConnection()
    {
        QFETCH(QString, listener);
        QFETCH(bool, ssl);
        QFETCH(int, mechanism);
        QFETCH(QStringList, opening);
        QFETCH(QStringList, greeting);
        QFETCH(QStringList, message);
        m_run->usePort(listener);
        m_run->prefs().setValue(K::useSSL, ssl);
        m_run->useAuthentication(mechanism);
        QStringList team;
        for (const char* name : {"one", "two", "three"})
            team << QStringLiteral("%1@%2.example.org").arg(QLatin1String(name), listener);
        QVERIFY(m_run->queueTeam(team));
        QVERIFY(m_run->sendAndWait());

        const QStringList expected = QStringList{"Sending mail.", kStarted, mailTo(1, team[0]), kConnecting} + opening +
                                     QStringList{kSentKept,
                                                 kStarted,
                                                 mailTo(2, team[1]),
                                                 kSending,
                                                 kSentKept,
                                                 kStarted,
                                                 mailTo(3, team[2]),
                                                 kSending,
                                                 kSentClosing,
                                                 kClosed,
                                                 "[Mailing completed at DATE]",
                                                 "3 sent, 0 refused, 0 uncertain."};
        QVERIFY2(linesMatch(m_run->datelessStatuses(), expected), qPrintable(m_run->statusLog()));
        QCOMPARE(m_run->controller().sentRecipients().entries(), team);
        for (const QString& address : team)
            QCOMPARE(m_server.messagesTo(address).size(), 1);
        const QList<QByteArrayList> connections = m_server.newTranscripts(listener, m_before);
        QCOMPARE(connections.size(), 1);
        QCOMPARE(commands(connections.first()), greeting + message + QStringList{"RSET"} + message +
                                                    QStringList{"RSET"} + message + QStringList{"QUIT"});
    }

    // A refusal leaves the connection open when the run goes on after it: the next person goes over
    // it, after the refused transaction's own RSET.
    void refusalKeepsTheConnection()
    {
        m_run->prefs().setValue(K::continueAfterRefusal, true);
        QVERIFY(m_run->queueTeam({"a@example.org", "refuse-rcpt@example.org", "c@example.org"}));
        QVERIFY(m_run->sendAndWait());
        QCOMPARE(m_run->controller().sentRecipients().entries(), QStringList({"a@example.org", "c@example.org"}));
        QCOMPARE(m_run->statuses().last(), QStringLiteral("2 sent, 1 refused, 0 uncertain."));
        const QList<QByteArrayList> connections = m_server.newTranscripts(QStringLiteral("plain"), m_before);
        QCOMPARE(connections.size(), 1);
        QCOMPARE(commands(connections.first()), QStringList({"EHLO", "MAIL", "RCPT", "DATA", "RSET", "MAIL", "RCPT",
                                                             "RSET", "MAIL", "RCPT", "DATA", "QUIT"}));
    }

    // A connection carries at most so many messages: at two each, five people take three.
    void limitOpensANewConnection()
    {
        SmtpConnectionCache::Limits limits;
        limits.messages = 2;
        SmtpConnectionCache::setLimits(limits);
        const QStringList team{"l1@example.org", "l2@example.org", "l3@example.org", "l4@example.org",
                               "l5@example.org"};
        QVERIFY(m_run->queueTeam(team));
        QVERIFY(m_run->sendAndWait());
        QCOMPARE(m_run->controller().sentRecipients().entries(), team);
        QCOMPARE(m_run->statuses().count(kConnecting), 3);
        QCOMPARE(m_run->statuses().count(kClosed), 3);
        QList<int> mails;
        for (const QByteArrayList& connection : m_server.newTranscripts(QStringLiteral("plain"), m_before))
            mails << int(commands(connection).count(QStringLiteral("MAIL")));
        QCOMPARE(mails, QList<int>({2, 2, 1}));
    }

    // The server ends the kept connection before the next message has begun (it closes it after a
    // message, or answers the next MAIL with 421): that message goes over a new connection and is
    // accepted; nobody is counted failed, refused or uncertain.
    void endedConnectionIsReplaced_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::addColumn<bool>("ssl");
        QTest::addColumn<QStringList>("team");
        QTest::addColumn<QList<int>>("mails"); // MAIL commands of each connection
        QTest::newRow("closed after a message")
            << "plain" << false
            << QStringList{"k1@example.org", "hangup@example.org", "k3@example.org", "k4@example.org"}
            << QList<int>{2, 2};
        QTest::newRow("421 to the next MAIL")
            << "twoperconnection" << false
            << QStringList{"t1@example.org", "t2@example.org", "t3@example.org", "t4@example.org", "t5@example.org"}
            << QList<int>{3, 3, 1};
        // The next message's data goes before any reply: the closed connection is found before it,
        // and the 421 says that the server did not take it.
        QTest::newRow("CHUNKING, closed after a message")
            << "chunking" << false
            << QStringList{"c1@example.org", "hangup@chunking.example.org", "c3@example.org", "c4@example.org"}
            << QList<int>{2, 2};
        QTest::newRow("CHUNKING, 421 to the next MAIL")
            << "chunking-twoperconnection" << false
            << QStringList{"d1@example.org", "d2@example.org", "d3@example.org", "d4@example.org", "d5@example.org"}
            << QList<int>{3, 3, 1};
        QTest::newRow("CHUNKING over STARTTLS, closed after a message")
            << "starttls-chunking" << true
            << QStringList{"s1@example.org", "hangup@tls.example.org", "s3@example.org", "s4@example.org"}
            << QList<int>{2, 2};
    }
    void endedConnectionIsReplaced()
    {
        QFETCH(QString, listener);
        QFETCH(bool, ssl);
        QFETCH(QStringList, team);
        QFETCH(QList<int>, mails);
        m_run->usePort(listener);
        m_run->prefs().setValue(K::useSSL, ssl);
        QVERIFY(m_run->queueTeam(team));
        QVERIFY(m_run->sendAndWait());

        QCOMPARE(m_run->controller().sentRecipients().entries(), team);
        QCOMPARE(m_run->statuses().last(), QStringLiteral("%1 sent, 0 refused, 0 uncertain.").arg(team.size()));
        QVERIFY(m_run->statusLog().contains(QStringLiteral("[Mailing completed at ")));
        const qsizetype replaced =
            std::count_if(m_run->statuses().begin(), m_run->statuses().end(), [](const QString& l) {
                return l.startsWith(QStringLiteral("The open connection has ended ("));
            });
        QCOMPARE(replaced, mails.size() - 1);
        QList<int> seen;
        for (const QByteArrayList& connection : m_server.newTranscripts(listener, m_before))
            seen << int(commands(connection).count(QStringLiteral("MAIL")));
        QCOMPARE(seen, mails);
        for (const QString& address : team)
            QCOMPARE(m_server.messagesTo(address).size(), 1);
    }

    // The connection ends after a message's data went out: that message alone is uncertain; the one
    // before it over the same connection stays accepted, and the run stops with the next one queued.
    void lossAfterTheDataIsUncertainForThatMessageOnly_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::newRow("DATA") << "plain";
        QTest::newRow("BDAT") << "chunking";
    }
    void lossAfterTheDataIsUncertainForThatMessageOnly()
    {
        QFETCH(QString, listener);
        m_run->usePort(listener);
        QVERIFY(m_run->queueTeam({"u1@example.org", "drop@example.org", "u3@example.org"}));
        QVERIFY(m_run->sendAndWait());
        QCOMPARE(m_run->controller().sentRecipients().entries(), QStringList{"u1@example.org"});
        const QList<SentList::Entry>& uncertain = m_run->controller().run().sentList().uncertain();
        QCOMPARE(uncertain.size(), 1);
        QCOMPARE(uncertain.first().address, QStringLiteral("drop@example.org"));
        QCOMPARE(m_run->statuses().last(), QStringLiteral("1 sent, 0 refused, 1 uncertain."));
        QCOMPARE(m_run->controller().peopleQueue()->size(), 1);
        QCOMPARE(m_server.newTranscripts(listener, m_before).size(), 1);
    }

    // A 421 at RCPT over the kept connection defers that person as ever; the try after the retry
    // delay opens a new connection.
    void deferralMidRunRetriesOverANewConnection()
    {
        m_run->prefs().setValue(K::retryDelays, QStringLiteral("1"));
        QVERIFY(m_run->queueTeam({"before@example.org", "defer@example.org", "after@example.org"}));
        QVERIFY(m_run->sendAndWait(20000)); // waiting for the retry counts as running
        QVERIFY2(m_run->statusLog().contains(QStringLiteral("Server busy (421 ")), qPrintable(m_run->statusLog()));
        QCOMPARE(m_run->controller().sentRecipients().entries(), QStringList{"before@example.org"});
        QCOMPARE(m_run->controller().peopleQueue()->size(), 2);
        QList<QStringList> connections;
        for (const QByteArrayList& connection : m_server.newTranscripts(QStringLiteral("plain"), m_before))
            connections << commands(connection);
        const QStringList deferred{"MAIL", "RCPT"};
        QCOMPARE(connections, QList<QStringList>({QStringList{"EHLO", "MAIL", "RCPT", "DATA", "RSET"} + deferred,
                                                  QStringList{"EHLO"} + deferred}));
    }

    // A kept connection that no message takes ends with QUIT: after a short wait, or at once at quit.
    void unusedConnectionEndsWithQuit_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("idle") << false;
        QTest::newRow("at quit") << true;
    }
    void unusedConnectionEndsWithQuit()
    {
        QFETCH(bool, quit);
        SmtpConnectionCache::Limits limits;
        limits.idle = quit ? std::chrono::hours(1) : std::chrono::milliseconds(100);
        SmtpConnectionCache::setLimits(limits);
        // The refusal stops the run with the connection kept for a next person who does not come.
        QVERIFY(m_run->queueTeam({"refuse-rcpt@example.org", "never@example.org"}));
        QVERIFY(m_run->sendAndWait());
        QCOMPARE(m_run->statuses().last(), QStringLiteral("0 sent, 1 refused, 0 uncertain."));
        QVERIFY(!m_run->statuses().contains(kClosed));
        if (quit)
            SmtpDelivery::releaseAll();
        const QList<QByteArrayList> connections = m_server.newTranscripts(QStringLiteral("plain"), m_before);
        QCOMPARE(connections.size(), 1);
        QCOMPARE(commands(connections.first()), QStringList({"EHLO", "MAIL", "RCPT", "RSET", "QUIT"}));
    }

private:
    TestServer m_server;
    QTemporaryDir m_prefsDir;
    std::unique_ptr<MailingApp> m_run;
    QStringList m_before;
};

QTEST_MAIN(TestConnectionReuse)
#include "tst_connectionreuse.moc"
