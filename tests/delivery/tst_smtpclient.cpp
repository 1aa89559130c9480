/*
 * Runs SmtpClient against a local test server process and compares what each side saw. A Driver
 * turns the client's notifications into the next call (start TLS, authenticate, send, close), logs
 * them in order and copies the client's state when the connection ends. The test class starts the
 * server, learns its ports, and offers run(), which starts a Driver and keeps the event loop
 * turning until it has finished. After that a test reads the files the server left: stored
 * messages, envelopes and transcripts. These files pile up in one directory shared by the tests,
 * so a count is taken before an exchange and the newest file is read after it.
 */
#include "MessageComposer.h"
#include "SmtpClient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

const QString User = QStringLiteral("vemko");
// The two accented letters make the encoding matter: the 15 characters become 17 bytes in UTF-8,
// and verifyNoSecrets() searches the records for that UTF-8 form.
const QString Password = QStringLiteral("pässwörd-S3cret");

/// What the test does with the client once its last notification has come.
enum class Release
{
    // The client outlives the handler and goes once control is back in the event loop.
    DeleteLater,
    // The client is destroyed inside the signal it is still emitting, so the code that emitted it
    // may not touch the object afterwards.
    DeleteAtOnce
};

/// Drives one client the way the delivery object does: TLS when asked for, then authentication
/// or the message, then close; and writes down every notification in order.
class Driver : public QObject
{
public:
    QString listener;
    bool useSsl = false;
    bool implicitTls = false;
    QString mechanism;
    QString password = Password;
    QString from = QStringLiteral("sender@vemko.test");
    QString to = QStringLiteral("someone@vemko.test");
    QByteArray message;
    std::shared_ptr<OutgoingMessage> outgoing; ///< sent instead of `message` when set
    Release release = Release::DeleteLater;
    // run() overwrites this with the limits it is given or the class's own, so a value set here
    // lasts only when the test calls start() itself.
    SmtpTimeouts timeouts;
    bool sendWhenReady = false;   ///< the message asked for with the connection, not on serviceInitialized
    bool signInWhenReady = false; ///< STARTTLS, AUTH and the message asked for with the connection
    QString host = QStringLiteral("localhost");
    std::optional<QString> sessionScope; ///< the account whose TLS sessions the client may keep and resume

    QStringList events;
    // Set by finish() after the results have been copied; run() polls it.
    bool finished = false;
    bool wasSsl = false;
    // The reply that belongs to the first failure. The failure handlers take it before they close,
    // and finish() fills it in only if it is still empty.
    std::optional<QByteArray> lastResponse;
    QString errorString;
    // Taken inside messageNotSent, apart from errorString, which is read at the very end and may
    // by then describe how the connection closed.
    QString notSentError;
    QStringList mechanisms;
    QByteArrayList transcript;
    std::optional<int> replyCode;
    QString replyText;
    bool dataSent = false;
    bool resumed = false;
    // Turns null by itself when the client is destroyed, which is how lastNotification() sees that
    // the deletion took place.
    QPointer<SmtpClient> client;

    // Creates the client, wires its notifications to the next step and then connects. The client
    // gets no parent: finish() disposes of it after its ending, and a test that stops sooner
    // deletes it itself. The handlers use this Driver as their context object, so they are
    // disconnected when the Driver goes away.
    void start(int port, const QString& caFile)
    {
        client = new SmtpClient(host, port);
        client->setImplicitTls(implicitTls);
        // An unset scope and an empty one differ: unset means the setter is not called at all,
        // while an empty string is passed on as an account of its own.
        if (sessionScope)
            client->setTlsSessionScope(*sessionScope);
        client->setTrustedCertificatesFile(caFile);
        client->setTimeouts(timeouts);
        SmtpClient* c = client;
        // TLS is started here only when the test asked for it and the client already reports TLS,
        // as on an implicit-TLS port. With implicitTls set and useSsl left false the Driver does
        // nothing, and the client has to start the handshake itself.
        connect(c, &SmtpClient::connectionEstablished, this, [this, c] {
            note("connectionEstablished");
            if (useSsl && c->isSSL())
                c->startSSL();
        });
        // With STARTTLS this comes twice. The first time the connection is still plaintext, so
        // startTLS() is called; the second time isSSL() holds and the handler goes on to
        // authenticate, or straight to the message when no mechanism is set.
        connect(c, &SmtpClient::serviceInitialized, this, [this, c] {
            note("serviceInitialized");
            // The client already has its orders, so the notification is only logged. Going on
            // would ask for the same steps a second time.
            if (sendWhenReady || signInWhenReady)
                return;
            if (useSsl && !c->isSSL())
                c->startTLS();
            else if (mechanism.isEmpty())
                send();
            else
                c->authenticate(User, password, mechanism);
        });
        // After a normal sign-in the Driver sends the message; if it was handed over with the
        // connection, the client sends it on its own and a second send() would duplicate it.
        connect(c, &SmtpClient::authenticationCompleted, this, [this] {
            note("authenticationCompleted");
            if (!signInWhenReady)
                send();
        });
        // The reply is read before close(), so that what is kept is the answer to AUTH and not
        // something that arrives while the session is being ended.
        connect(c, &SmtpClient::authenticationFailed, this, [this, c] {
            note("authenticationFailed");
            lastResponse = c->lastResponse();
            c->close();
        });
        // close() does not end the exchange here: the Driver is finished only when one of the
        // three ending notifications below has come.
        connect(c, &SmtpClient::messageSent, this, [this, c] {
            note("messageSent");
            c->close();
        });
        // Both the server's reply and the client's own error text are kept, because a refusal can
        // come from either side; nonAsciiAddresses() tells them apart by the reply being absent.
        connect(c, &SmtpClient::messageNotSent, this, [this, c] {
            note("messageNotSent");
            lastResponse = c->lastResponse();
            notSentError = c->errorString();
            c->close();
        });
        // The three endings share one signature, so their member pointers fit in one list and one
        // handler serves them. The pointer is captured by value, as the loop variable is gone by
        // the time the handler runs.
        for (auto signal :
             {&SmtpClient::connectionLost, &SmtpClient::connectionTimedOut, &SmtpClient::connectionTerminated}) {
            connect(c, signal, this, [this, c, signal] {
                note(signal == &SmtpClient::connectionLost       ? "connectionLost"
                     : signal == &SmtpClient::connectionTimedOut ? "connectionTimedOut"
                                                                 : "connectionTerminated");
                finish(c);
            });
        }
        c->connectInBackgroundAndNotify();
        // Asked after connecting but before control returns to the event loop. A refusal is
        // therefore logged ahead of connectionEstablished, the order the implicit TLS row of
        // sentWhenReady() expects. Clearing the flag is what lets the serviceInitialized handler
        // take the usual way; left set, nobody would send the message.
        if (sendWhenReady && !c->sendWhenReady(outgoing ? outgoing : messageFromBytes(message), from, to)) {
            note("sendWhenReady refused");
            sendWhenReady = false; // the usual way, then
        }
        // Same fallback as above, here for STARTTLS, AUTH and the message together. Once the flag
        // is cleared, the serviceInitialized and authenticationCompleted handlers carry out the
        // steps one by one.
        if (signInWhenReady &&
            !c->signInAndSendWhenReady(User, password, mechanism, outgoing ? outgoing : messageFromBytes(message), from,
                                       {to})) {
            note("signInAndSendWhenReady refused");
            signInWhenReady = false;
        }
    }

private:
    void note(const char* event) { events.append(QLatin1String(event)); }

    // Picks the overload by what the test supplied: a composed message that is shared with the
    // client, or finished bytes.
    void send()
    {
        if (outgoing)
            client->sendMessage(outgoing, from, to);
        else
            client->sendMessage(message, from, to);
    }

    // Copies everything the tests look at out of the client, since it may be gone by the time they
    // run their checks. Whatever a new test wants to know about the client has to be read here,
    // before the release at the end.
    void finish(SmtpClient* c)
    {
        wasSsl = c->isSSL();
        // A reply stored by a failure handler is kept. Otherwise the client is asked once more,
        // which still gives nothing when the server had no part in the refusal.
        if (!lastResponse)
            lastResponse = c->lastResponse();
        errorString = c->errorString();
        mechanisms = c->supportedMechanisms();
        transcript = c->transcript();
        replyCode = c->lastReplyCode();
        replyText = c->lastReplyText();
        dataSent = c->messageDataSent();
        resumed = c->tlsSessionResumed();
        finished = true;
        // Has to stay the last step, because the client does not exist after the immediate delete.
        if (release == Release::DeleteAtOnce)
            delete c;
        else
            c->deleteLater();
    }
};

// Reads a message the way a receiving mail program would, with Python's email package: each leaf
// part's type, transfer encoding and decoded bytes, and whether the whole message is 7-bit.
const char* kParser = R"PY(
import sys, json, email
from email import policy
raw = sys.stdin.buffer.read()
m = email.message_from_bytes(raw, policy=policy.default)
parts = [{"type": p.get_content_type(), "cte": (p.get("Content-Transfer-Encoding") or "").lower(),
          "bytes": (p.get_payload(decode=True) or b"").hex()} for p in m.walk() if not p.is_multipart()]
print(json.dumps({"parts": parts, "sevenBit": all(b < 128 for b in raw), "defects": len(m.defects)}))
)PY";

// Feeds the message to the Python script above on its standard input and returns the JSON it
// prints: "parts", "sevenBit" and "defects". If the interpreter cannot be run or prints nothing
// usable, the result is an empty object, whose "sevenBit" reads as false, so the callers' first
// check fails instead of passing by accident.
QJsonObject parseMessage(const QByteArray& message)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kParser)});
    python.waitForStarted();
    python.write(message);
    // The script reads until end of input, so without this it would wait for more and print
    // nothing.
    python.closeWriteChannel();
    python.waitForFinished();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// Builds headers, the blank line and the body. With an empty body the result ends in the blank
// line, which lets a test append its own body or chop two bytes and add more headers. The
// Message-ID comes from the clock, so two calls can differ; a test that compares bytes has to keep
// the one result it sent.
QByteArray testMessage(const QByteArray& subject, const QByteArray& body = "Hello.\r\n")
{
    return "From: Sender <sender@vemko.test>\r\nTo: <someone@vemko.test>\r\nSubject: " + subject + "\r\nMessage-ID: <" +
           QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + "@vemko.test>\r\n\r\n" + body;
}

} // namespace

// Qt Test calls the private slots by name: initTestCase() first, cleanupTestCase() last, and a
// slot ending in _data before the test of the same name, which then runs once for each row. The
// server process, the port table and the default limits are shared by the tests.
class TestSmtpClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Creates the certificates, starts the server, reads its ports and sets the limits. Each check
    // returns at once when it fails, and Qt Test then skips the test functions, so they can count
    // on m_ports being filled.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString scripts = qEnvironmentVariable("VEMKO_SOURCE_DIR") + QStringLiteral("/scripts/");
        // Comes before the server starts, because the server is given this directory on its
        // command line. The same directory holds the ca.pem that the clients trust.
        QCOMPARE(QProcess::execute(scripts + QStringLiteral("make-test-certs"), {certs()}), 0);

        m_server.setProgram(scripts + QStringLiteral("smtp-test-server"));
        m_server.setArguments({QStringLiteral("--certs"), certs(), QStringLiteral("--out"), out(),
                               QStringLiteral("--user"), User, QStringLiteral("--password"), Password});
        // The server's error output goes to the test's own, while its standard output stays
        // readable here for the line with the ports.
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start();
        QVERIFY(m_server.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        // Waits for a whole line, since half a JSON object would parse to nothing. The wait goes
        // in steps of at most a second, and no new one begins after 30 s.
        while (!m_server.canReadLine() && waited.elapsed() < 30'000)
            m_server.waitForReadyRead(1000);
        // The first line is an object whose "ports" member maps listener names to port numbers.
        // Tests name a listener and look its port up, so no port is fixed in the code.
        const QJsonObject ports = QJsonDocument::fromJson(m_server.readLine()).object().value("ports").toObject();
        QVERIFY2(!ports.isEmpty(), "the test server did not report its ports");
        for (auto it = ports.begin(); it != ports.end(); ++it)
            m_ports.insert(it.key(), it.value().toInt());

        // Stages short enough that the stalling servers are given up on quickly, long enough for
        // a loaded machine running the sanitizer build.
        m_timeouts.connect = 5s;
        m_timeouts.greeting = 2s;
        m_timeouts.tlsHandshake = 5s;
        m_timeouts.command = 2s;
        m_timeouts.dataStart = 5s;
        m_timeouts.dataBlock = 5s;
        m_timeouts.dataEnd = 2s;
        m_timeouts.quit = 2s;
        // Caps the exchange as a whole, whatever its stages are allowed;
        // exchangeDeadlineBoundsEveryStage() shortens it to show that.
        m_timeouts.exchange = 30s;
    }

    // Closing the pipe asks the server to end; one still running after 5 s is killed, so the test
    // program does not leave it behind.
    void cleanupTestCase()
    {
        m_server.closeWriteChannel(); // the server ends when its stdin closes
        if (!m_server.waitForFinished(5000))
            m_server.kill();
    }

    // One row for each exchange. The two TLS flags combine into four cases: neither is plaintext,
    // useSsl alone is STARTTLS, both together mean that the Driver starts implicit TLS, and
    // implicitTls alone leaves that to the client.
    void exchange_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::addColumn<bool>("useSsl");
        QTest::addColumn<bool>("implicitTls");
        QTest::addColumn<QString>("mechanism");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("response");       // part of lastResponse, when it matters
        QTest::addColumn<QStringList>("advertised"); // the AUTH mechanisms the client saw; empty: not checked

        const QString ok = Password;
        const QString to = QStringLiteral("someone@vemko.test");
        const QStringList sentPlain{"connectionEstablished", "serviceInitialized", "messageSent",
                                    "connectionTerminated"};
        const QStringList sentWithAuth{"connectionEstablished", "serviceInitialized", "authenticationCompleted",
                                       "messageSent", "connectionTerminated"};
        // serviceInitialized stands here twice, once for the plaintext session and once for the
        // new one inside TLS.
        const QStringList sentAfterStartTls{"connectionEstablished",   "serviceInitialized", "serviceInitialized",
                                            "authenticationCompleted", "messageSent",        "connectionTerminated"};
        const QStringList refused{"connectionEstablished", "serviceInitialized", "authenticationCompleted",
                                  "messageNotSent", "connectionTerminated"};

        QTest::newRow("plain, no authentication")
            << "plain" << false << false << "" << ok << to << sentPlain << "" << QStringList{};
        QTest::newRow("plain, PLAIN") << "plain" << false << false << "PLAIN" << ok << to << sentWithAuth << ""
                                      << QStringList{"CRAM-MD5", "LOGIN", "PLAIN"};
        QTest::newRow("plain, LOGIN") << "plain" << false << false << "LOGIN" << ok << to << sentWithAuth << ""
                                      << QStringList{"CRAM-MD5", "LOGIN", "PLAIN"};
        QTest::newRow("plain, CRAM-MD5") << "plain" << false << false << "CRAM-MD5" << ok << to << sentWithAuth << ""
                                         << QStringList{"CRAM-MD5", "LOGIN", "PLAIN"};
        // The mechanism is given in lower case and the server does not list it, yet sign-in has to
        // succeed: a mechanism the caller names is tried whether it is advertised or not, and its
        // case does not matter.
        QTest::newRow("CRAM-MD5 not advertised") << "hiddencram" << false << false << "cram-md5" << ok << to
                                                 << sentWithAuth << "" << QStringList{"LOGIN", "PLAIN"};
        QTest::newRow("wrong password, LOGIN") << "plain" << false << false << "LOGIN"
                                               << "wrong" << to
                                               << QStringList{"connectionEstablished", "serviceInitialized",
                                                              "authenticationFailed", "connectionTerminated"}
                                               << "535" << QStringList{"CRAM-MD5", "LOGIN", "PLAIN"};
        QTest::newRow("wrong password, CRAM-MD5") << "plain" << false << false << "CRAM-MD5"
                                                  << "wrong" << to
                                                  << QStringList{"connectionEstablished", "serviceInitialized",
                                                                 "authenticationFailed", "connectionTerminated"}
                                                  << "535" << QStringList{"CRAM-MD5", "LOGIN", "PLAIN"};
        // No reply is checked in this row. It expects authenticationFailed and an orderly close,
        // not a lost connection.
        QTest::newRow("unknown mechanism") << "plain" << false << false << "XOAUTH2" << ok << to
                                           << QStringList{"connectionEstablished", "serviceInitialized",
                                                          "authenticationFailed", "connectionTerminated"}
                                           << "" << QStringList{"CRAM-MD5", "LOGIN", "PLAIN"};
        QTest::newRow("STARTTLS, no authentication")
            << "starttls" << true << false << "" << ok << to
            << QStringList{"connectionEstablished", "serviceInitialized", "serviceInitialized", "messageSent",
                           "connectionTerminated"}
            << "" << QStringList{"CRAM-MD5", "LOGIN", "PLAIN"};
        QTest::newRow("STARTTLS, PLAIN") << "starttls" << true << false << "PLAIN" << ok << to << sentAfterStartTls
                                         << "" << QStringList{"CRAM-MD5", "LOGIN", "PLAIN"};
        QTest::newRow("implicit TLS, CRAM-MD5")
            << "implicit" << true << true << "CRAM-MD5" << ok << to << sentWithAuth << "" << QStringList{};
        QTest::newRow("implicit TLS started by the client itself")
            << "implicit" << false << true << "LOGIN" << ok << to << sentWithAuth << "" << QStringList{};
        // Only the recipient is refused, so the session itself stays usable: messageNotSent is
        // followed by an ordinary connectionTerminated.
        QTest::newRow("refused at RCPT") << "plain" << false << false << "PLAIN" << ok << "refuse-rcpt@vemko.test"
                                         << refused << "550 5.1.1 <refuse-rcpt@vemko.test>: Recipient address rejected"
                                         << QStringList{"CRAM-MD5", "LOGIN", "PLAIN"};
        // The refusal comes after the whole message has been transferred. It is still a definite
        // answer, hence messageNotSent and not a lost connection.
        QTest::newRow("refused after DATA")
            << "starttls" << true << false << "PLAIN" << ok << "refuse-data@vemko.test"
            << QStringList{"connectionEstablished",   "serviceInitialized", "serviceInitialized",
                           "authenticationCompleted", "messageNotSent",     "connectionTerminated"}
            << "554 5.7.1 Message rejected" << QStringList{};
        // Neither messageSent nor messageNotSent is expected: with no answer to the data, the
        // client cannot say which of them would be true.
        QTest::newRow("stall after DATA")
            << "plain" << false << false << "" << ok << "stall-data@vemko.test"
            << QStringList{"connectionEstablished", "serviceInitialized", "connectionTimedOut"} << "" << QStringList{};
        QTest::newRow("dropped after DATA")
            << "implicit" << true << true << "PLAIN" << ok << "drop@vemko.test"
            << QStringList{"connectionEstablished", "serviceInitialized", "authenticationCompleted", "connectionLost"}
            << "" << QStringList{};
        QTest::newRow("never greets") << "silent" << false << false << "" << ok << to
                                      << QStringList{"connectionEstablished", "connectionTimedOut"} << ""
                                      << QStringList{};
        // The limit has to count for the greeting as a whole. If steady pieces kept restarting it,
        // only the 30 s limit on the entire exchange would be left to end the wait.
        QTest::newRow("greeting trickles without end")
            << "trickle" << false << false << "" << ok << to
            << QStringList{"connectionEstablished", "connectionTimedOut"} << "" << QStringList{};
        QTest::newRow("no answer to AUTH")
            << "authstall" << false << false << "PLAIN" << ok << to
            << QStringList{"connectionEstablished", "serviceInitialized", "connectionTimedOut"} << "" << QStringList{};
    }

    // Runs one row and checks it from both ends: the Driver's events, and the files the server
    // wrote. The row's name is the subject of the message, so a stored file can be traced back to
    // its row.
    void exchange()
    {
        QFETCH(QString, listener);
        QFETCH(bool, useSsl);
        QFETCH(bool, implicitTls);
        QFETCH(QString, mechanism);
        QFETCH(QString, password);
        QFETCH(QString, to);
        QFETCH(QStringList, expected);
        QFETCH(QString, response);
        QFETCH(QStringList, advertised);

        Driver driver;
        driver.useSsl = useSsl;
        driver.implicitTls = implicitTls;
        driver.mechanism = mechanism;
        driver.password = password;
        driver.to = to;
        driver.message = testMessage(QTest::currentDataTag());
        // Earlier rows and tests have left their messages in the same directory, so only the
        // difference says anything about this exchange.
        const int before = arrivedMessages().size();
        run(driver, listener);

        QCOMPARE(driver.events, expected);
        if (!response.isEmpty()) {
            QVERIFY(driver.lastResponse);
            // The comparison is done on UTF-8 bytes, and a failure prints the whole reply.
            QVERIFY2(driver.lastResponse->contains(response.toUtf8()), driver.lastResponse->constData());
        }
        const QStringList arrived = arrivedMessages();
        if (expected.contains(QStringLiteral("messageSent"))) {
            QCOMPARE(arrived.size(), before + 1);
            // Compares the whole file, headers included, so an altered, lost or added byte
            // anywhere in the message fails the row.
            QCOMPARE(readFile(arrived.last()), driver.message);
            QCOMPARE(driver.wasSsl, useSsl || implicitTls);
        } else if (!to.startsWith(QStringLiteral("drop"))) {
            // When the connection drops after the data, the server may or may not have stored the
            // message, so the count is checked only for the other rows.
            QCOMPARE(arrived.size(), before);
        }
        if (!advertised.isEmpty()) // inside TLS, as advertised there
            QCOMPARE(driver.mechanisms, advertised);
        verifyNoSecrets(driver, serverTranscript(listener));
    }

    // A message asked for with the connection goes once EHLO is answered; a session that never
    // becomes ready drops it, and an implicit-TLS port does not take it (the caller goes the usual
    // way).
    void sentWhenReady_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::addColumn<bool>("implicitTls");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("arrives");

        const QString to = QStringLiteral("someone@vemko.test");
        QTest::newRow("accepted") << "plain" << false << to
                                  << QStringList{"connectionEstablished", "serviceInitialized", "messageSent",
                                                 "connectionTerminated"}
                                  << true;
        QTest::newRow("refused at RCPT") << "plain" << false << "refuse-rcpt@vemko.test"
                                         << QStringList{"connectionEstablished", "serviceInitialized", "messageNotSent",
                                                        "connectionTerminated"}
                                         << false;
        QTest::newRow("never greets") << "silent" << false << to
                                      << QStringList{"connectionEstablished", "connectionTimedOut"} << false;
        // The refusal is logged first, then the Driver goes the usual way and the message still
        // arrives, once.
        QTest::newRow("implicit TLS") << "implicit" << true << to
                                      << QStringList{"sendWhenReady refused", "connectionEstablished",
                                                     "serviceInitialized", "messageSent", "connectionTerminated"}
                                      << true;
    }

    void sentWhenReady()
    {
        QFETCH(QString, listener);
        QFETCH(bool, implicitTls);
        QFETCH(QString, to);
        QFETCH(QStringList, expected);
        QFETCH(bool, arrives);

        Driver driver;
        driver.sendWhenReady = true;
        driver.implicitTls = implicitTls;
        driver.to = to;
        driver.message = testMessage(QTest::currentDataTag());
        const int before = arrivedMessages().size();
        // Starts from the client's own defaults and not from m_timeouts. Only two limits are
        // shortened; the 500 ms for the greeting keep the row with the silent server brief.
        SmtpTimeouts timeouts;
        timeouts.greeting = std::chrono::milliseconds(500);
        timeouts.command = std::chrono::milliseconds(2000);
        run(driver, listener, timeouts);

        QCOMPARE(driver.events, expected);
        // Exactly one more file for the rows that arrive. A message sent both by the client itself
        // and by the Driver would give two and fail here.
        QCOMPARE(arrivedMessages().size(), before + (arrives ? 1 : 0));
        // The message was already waiting in the client when the greeting failed to come, so the
        // client's own record is searched to show that it did not start on it.
        if (listener == QStringLiteral("silent"))
            QVERIFY(!driver.transcript.join('\n').contains("MAIL FROM"));
    }

    // STARTTLS, AUTH and the message asked for with the connection go one after another, each only
    // when the one before succeeded: a server without STARTTLS or with a certificate for another
    // host hears no AUTH, and one that refuses the password gets no message.
    void signedInWhenReady_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::addColumn<bool>("implicitTls");
        QTest::addColumn<QString>("mechanism");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QByteArray>("unsaid"); // no line of the server's transcript starts with it

        const QString ok = Password;
        // A single serviceInitialized: the plaintext EHLO was answered, and the session ended
        // before a second one inside TLS could follow.
        const QStringList lostBeforeTls{"connectionEstablished", "serviceInitialized", "connectionLost"};
        QTest::newRow("PLAIN") << "starttls" << false << "PLAIN" << ok
                               << QStringList{"connectionEstablished",   "serviceInitialized", "serviceInitialized",
                                              "authenticationCompleted", "messageSent",        "connectionTerminated"}
                               << QByteArray();
        QTest::newRow("wrong password, LOGIN")
            << "starttls" << false << "LOGIN"
            << "wrong"
            << QStringList{"connectionEstablished", "serviceInitialized", "serviceInitialized", "authenticationFailed",
                           "connectionTerminated"}
            << QByteArray("C: MAIL");
        // The expected end is connectionLost and not a sign-in without TLS: when STARTTLS is not
        // on offer, the password must not go out in plaintext.
        QTest::newRow("no STARTTLS offered")
            << "plain" << false << "PLAIN" << ok << lostBeforeTls << QByteArray("C: AUTH");
        QTest::newRow("certificate of another host")
            << "starttls-wronghost" << false << "PLAIN" << ok << lostBeforeTls << QByteArray("C: AUTH");
        QTest::newRow("implicit TLS")
            << "implicit" << true << "CRAM-MD5" << ok
            << QStringList{"signInAndSendWhenReady refused", "connectionEstablished", "serviceInitialized",
                           "authenticationCompleted",        "messageSent",           "connectionTerminated"}
            << QByteArray();
    }

    // Checks the chain of queued steps by its events, by what the server stored and by what the
    // server heard. The last matters most in the failing rows, where the client has to stay silent
    // after the step that failed.
    void signedInWhenReady()
    {
        QFETCH(QString, listener);
        QFETCH(bool, implicitTls);
        QFETCH(QString, mechanism);
        QFETCH(QString, password);
        QFETCH(QStringList, expected);
        QFETCH(QByteArray, unsaid);

        Driver driver;
        driver.signInWhenReady = true;
        // Counts when the request is refused, as on the implicit-TLS port: the Driver then goes
        // step by step, and this flag makes it start the handshake in the connectionEstablished
        // handler.
        driver.useSsl = true;
        driver.implicitTls = implicitTls;
        driver.mechanism = mechanism;
        driver.password = password;
        driver.message = testMessage(QTest::currentDataTag());
        const int before = arrivedMessages().size();
        run(driver, listener);

        QCOMPARE(driver.events, expected);
        const bool sent = expected.contains(QStringLiteral("messageSent"));
        QCOMPARE(arrivedMessages().size(), before + (sent ? 1 : 0));
        if (sent)
            QCOMPARE(readFile(arrivedMessages().last()), driver.message);
        const QByteArrayList server = serverTranscript(listener);
        // Without a transcript the search below would run over an empty list and pass without
        // having looked at anything.
        QVERIFY(!server.isEmpty());
        if (!unsaid.isEmpty())
            QVERIFY2(
                std::none_of(server.begin(), server.end(), [&](const QByteArray& l) { return l.startsWith(unsaid); }),
                server.join('\n').constData());
        verifyNoSecrets(driver, server);
    }

    void certificates_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::addColumn<bool>("implicitTls");
        QTest::addColumn<QString>("reason"); // part of errorString; empty: the exchange succeeds
        QTest::addColumn<bool>("slow");      // the server holds its handshake reply back past the limit

        // The certificate is the suffix of the listener's name, and the reason is the text the
        // client's error has to contain. The empty reason marks the one case that succeeds.
        const struct
        {
            const char* certificate;
            const char* reason;
        } certificates[] = {{"good", ""},
                            {"wronghost", "does not name that host"},
                            // OpenSSL's reasons, in the client's words
                            {"unknownca", "certificate is signed by nobody this computer trusts"},
                            {"expired", "the server's certificate has expired"},
                            {"selfsigned", "certificate is signed by nobody this computer trusts"},
                            {"wronghost-slow", "took too long"}};
        // Each certificate is tried with STARTTLS and with implicit TLS, so 6 entries give 12
        // rows. "expired" becomes the listeners "starttls-expired" and "implicit-expired", while
        // "good" has no suffix and uses plain "starttls" and "implicit".
        for (const auto& c : certificates) {
            for (const bool implicitTls : {false, true}) {
                const QString listener =
                    QLatin1String(implicitTls ? "implicit" : "starttls") +
                    (qstrcmp(c.certificate, "good") == 0 ? QString() : '-' + QLatin1String(c.certificate));
                QTest::addRow("%s, %s", c.certificate, implicitTls ? "implicit TLS" : "STARTTLS")
                    << listener << implicitTls << QString::fromLatin1(c.reason) << listener.endsWith("-slow");
            }
        }
    }

    // The good certificate must let the message through. With the others the connection has to end
    // before sign-in, with the right reason in the error, and the server must not have received a
    // line inside TLS.
    void certificates()
    {
        QFETCH(QString, listener);
        QFETCH(bool, implicitTls);
        QFETCH(QString, reason);
        QFETCH(bool, slow);

        Driver driver;
        driver.useSsl = true;
        driver.implicitTls = implicitTls;
        driver.mechanism = QStringLiteral("PLAIN");
        driver.message = testMessage(QTest::currentDataTag());
        // The server answers the handshake after 3 s: past the handshake's limit, but within the
        // greeting's, which a client that let the handshake finish later would still be waiting for.
        SmtpTimeouts timeouts = m_timeouts;
        // The handshake gets 1.5 s, half of the time the server takes. The greeting's limit goes
        // up from 2 s to 5 s because at 2 s it too would run out before the 3 s are over, and the
        // row could not tell which limit had ended the connection.
        if (slow) {
            timeouts.tlsHandshake = 1500ms;
            timeouts.greeting = 5s;
        }
        QElapsedTimer elapsed;
        elapsed.start();
        run(driver, listener, timeouts);

        const QByteArrayList server = serverTranscript(listener);
        if (reason.isEmpty()) {
            QCOMPARE(driver.events.last(), QStringLiteral("connectionTerminated"));
            QVERIFY(driver.events.contains(QStringLiteral("messageSent")));
            return;
        }
        // A handshake that takes too long counts as a timeout; a certificate that is turned down
        // counts as a lost connection.
        QCOMPARE(driver.events.last(), QLatin1String(slow ? "connectionTimedOut" : "connectionLost"));
        QVERIFY(!driver.events.contains(QStringLiteral("authenticationCompleted")));
        QVERIFY2(driver.errorString.contains(reason), qPrintable(driver.errorString));
        // The bound is the 1.5 s limit plus the same again as slack, which makes the 3 s after
        // which the server answers. The clock started before run(), so the reading of the
        // transcript counts as well.
        if (slow) // one limit for the handshake, however the server spreads it out
            QVERIFY2(elapsed.elapsed() < 1500 + 1500, qPrintable(QString::number(elapsed.elapsed())));
        // The handshake failed, so nothing the client said ever reached the server inside TLS,
        // and nothing after STARTTLS went out in plaintext.
        for (const QByteArray& line : server)
            QVERIFY2(!line.startsWith("CT: "), line.constData());
        if (!implicitTls)
            QCOMPARE(lastClientLine(server), QByteArray("C: STARTTLS"));
        verifyNoSecrets(driver, server);
    }

    // Two connections one after the other, the second offered the first one's TLS session where the
    // client may keep it. Whatever the second handshake is, its checks are those of a first one.
    void tlsSessionResumption_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::addColumn<bool>("implicitTls");
        // The account is optional: unset means that the client gets no scope and may not keep
        // sessions, while a set but empty string stands for an account without a login.
        QTest::addColumn<std::optional<QString>>("firstAccount");
        QTest::addColumn<std::optional<QString>>("secondAccount");
        QTest::addColumn<QString>("secondHost");
        QTest::addColumn<bool>("resumed");
        QTest::addColumn<QString>("reason"); // part of the second errorString; empty: the message goes

        const std::optional<QString> ann = QStringLiteral("ann"), bob = QStringLiteral("bob"), none;
        const QString localhost = QStringLiteral("localhost");
        QTest::newRow("same account, STARTTLS")
            << "starttls-resumption" << false << ann << ann << localhost << true << "";
        QTest::newRow("same account, implicit TLS")
            << "implicit-resumption" << true << ann << ann << localhost << true << "";
        // The scope is set to an empty string, which has to work as an account like any other: the
        // second connection resumes the first one's session.
        QTest::newRow("no-login account") << "starttls-resumption" << false << std::optional<QString>(QString())
                                          << std::optional<QString>(QString()) << localhost << true << "";
        // Same server and same host name, so the account alone has to keep the second connection
        // from using the first one's session.
        QTest::newRow("another account") << "starttls-resumption" << false << ann << bob << localhost << false << "";
        // Host name and address lead to the same listener, and the message goes both times. The
        // session must still not be offered, because it was made for a connection to the other
        // name.
        QTest::newRow("the same server by another name")
            << "starttls-resumption" << false << ann << ann << "127.0.0.1" << false << "";
        QTest::newRow("nobody lets the client keep it")
            << "starttls-resumption" << false << none << none << localhost << false << "";
        // A declined session is no error: the server does a full handshake instead, and the
        // message goes as usual.
        QTest::newRow("the server declines it")
            << "starttls-rekeyed" << false << ann << ann << localhost << false << "";
        // The first connection succeeds and leaves a session behind. Having it must not spare the
        // new certificate its check, so the second connection has to fail.
        QTest::newRow("the server's certificate swapped")
            << "starttls-swapped" << false << ann << ann << localhost << false
            << "certificate is signed by nobody this computer trusts";
        // Here the first connection fails already, and the second must fail for the same reason
        // instead of getting past the host check with a session saved from the first.
        QTest::newRow("a session that failed the host check is not kept")
            << "starttls-wronghost" << false << ann << ann << localhost << false << "does not name that host";
    }

    void tlsSessionResumption()
    {
        QFETCH(QString, listener);
        QFETCH(bool, implicitTls);
        QFETCH(std::optional<QString>, firstAccount);
        QFETCH(std::optional<QString>, secondAccount);
        QFETCH(QString, secondHost);
        QFETCH(bool, resumed);
        QFETCH(QString, reason);
        // Sessions are kept beyond the life of a client, and the rows share listeners and
        // accounts. Without this, the first connection of a row could resume a session of the row
        // before, and the check that it did not would fail.
        SmtpClient::forgetTlsSessions();

        // Both connections are set up by the same code, so account and host name are the only
        // things in which they can differ on the client's side.
        const auto connectOnce = [&](Driver& driver, const std::optional<QString>& account, const QString& host) {
            driver.useSsl = true;
            driver.implicitTls = implicitTls;
            driver.mechanism = QStringLiteral("PLAIN");
            driver.message = testMessage(QTest::currentDataTag());
            driver.sessionScope = account;
            driver.host = host;
            run(driver, listener);
        };
        Driver first;
        connectOnce(first, firstAccount, QStringLiteral("localhost"));
        QVERIFY(!first.resumed);
        const bool firstSent = first.events.contains(QStringLiteral("messageSent"));
        // With the wrong host name in the certificate even the first message does not go; with the
        // other listeners it has to.
        QCOMPARE(firstSent, !listener.endsWith("wronghost"));
        if (listener.endsWith("-resumption") || listener.endsWith("-swapped"))
            QVERIFY(serverTranscript(listener).contains("-- TLS full handshake"));

        Driver second;
        connectOnce(second, secondAccount, secondHost);
        // Read only after the second run, because serverTranscript() returns the record of the
        // latest connection.
        const QByteArrayList server = serverTranscript(listener);
        QCOMPARE(second.resumed, resumed);
        // The client's claim is held against what the server noted about the same handshake. The
        // other listeners are judged by the client's word alone.
        if (listener.endsWith("-resumption"))
            QVERIFY(server.contains(resumed ? "-- TLS session resumed" : "-- TLS full handshake"));
        if (reason.isEmpty()) {
            QCOMPARE(second.events.last(), QStringLiteral("connectionTerminated"));
            QVERIFY(second.events.contains(QStringLiteral("messageSent")));
            QVERIFY(second.wasSsl);
            return;
        }
        QCOMPARE(second.events.last(), QStringLiteral("connectionLost"));
        QVERIFY2(second.errorString.contains(reason), qPrintable(second.errorString));
        QVERIFY(!second.resumed);
        // Nothing the client said reached the replaced server inside TLS: no AUTH, no message.
        for (const QByteArray& line : server)
            QVERIFY2(!line.startsWith("CT: "), line.constData());
    }

    void starttlsFailures_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::addColumn<QString>("lastLine"); // the last line the server may have received
        QTest::addColumn<QString>("reason");

        // The name sent with EHLO depends on the machine, so the expected line is computed and not
        // written out.
        QTest::newRow("not offered") << "plain"
                                     << "C: EHLO " + QString::fromLatin1(helloName(machineDomainName(), "[127.0.0.1]"))
                                     << "does not offer STARTTLS";
        QTest::newRow("refused") << "starttls-refused"
                                 << "C: STARTTLS"
                                 << "refused STARTTLS";
        // Bytes that follow the 220 before the handshake arrived unencrypted. Taken as part of the
        // TLS session they would pass for something the server said inside it, so the connection
        // has to end.
        QTest::newRow("plaintext after the 220") << "starttls-injected"
                                                 << "C: STARTTLS"
                                                 << "before the TLS handshake";
    }

    // In each of these rows TLS was asked for and cannot be had. The client has to give up after
    // the one plaintext serviceInitialized, without signing in or sending anything.
    void starttlsFailures()
    {
        QFETCH(QString, listener);
        QFETCH(QString, lastLine);
        QFETCH(QString, reason);

        Driver driver;
        driver.useSsl = true;
        driver.mechanism = QStringLiteral("PLAIN");
        driver.message = testMessage(QTest::currentDataTag());
        run(driver, listener);

        QCOMPARE(driver.events, QStringList({"connectionEstablished", "serviceInitialized", "connectionLost"}));
        QVERIFY2(driver.errorString.contains(reason), qPrintable(driver.errorString));
        QVERIFY(!driver.wasSsl);
        const QByteArrayList server = serverTranscript(listener);
        QCOMPARE(lastClientLine(server), lastLine.toUtf8());
        QCOMPARE(server.last(), QByteArray("-- closed")); // nothing after it, not even a partial line
        // The client's own record must end with the same line as the server's, so the two agree on
        // the last thing said.
        QCOMPARE(lastClientLine(driver.transcript), lastLine.toUtf8());
    }

    // Pairs a body as it is handed over with the body the server must store. In SMTP a line with a
    // lone dot ends the data, so a leading dot is doubled on the way and taken off by the
    // receiver: ".hidden" travels as "..hidden" and "..two" as "...two".
    void messageData_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("arrives");

        QTest::newRow("line starting with a dot")
            << QByteArray(".hidden\r\n..two\r\n") << QByteArray(".hidden\r\n..two\r\n");
        QTest::newRow("a lone dot does not end the data")
            << QByteArray("before\r\n.\r\nafter\r\n") << QByteArray("before\r\n.\r\nafter\r\n");
        // Both a bare LF and a bare CR count as a line end: "one", "two" and "three" arrive as
        // three lines, each closed by CRLF.
        QTest::newRow("bare LF and CR become CRLF")
            << QByteArray("one\ntwo\rthree\r\n") << QByteArray("one\r\ntwo\r\nthree\r\n");
        QTest::newRow("no final line end") << QByteArray("last line") << QByteArray("last line\r\n");
        // The final dot has no line end of its own. The client has to add the CRLF and still
        // double the dot, or the server would take it for the end of the data.
        QTest::newRow("ends with a dot") << QByteArray("text\r\n.") << QByteArray("text\r\n.\r\n");
        QByteArray large;
        // Lines of 900 letters plus CRLF, every seventh with a dot in front. The letter changes
        // from line to line, so a block that is lost, repeated or out of place shows up in the
        // comparison, and the dots fall at many different offsets in whatever blocks the client
        // writes.
        for (int i = 0; large.size() < 3 * 1024 * 1024; ++i)
            large += (i % 7 == 0 ? "." : "") + QByteArray(900, char('a' + i % 26)) + "\r\n";
        QTest::newRow("3 MiB") << large << large;
        // Beyond what the client keeps: measured first, then made again as it goes out.
        QByteArray huge;
        // Two of three lines end in a bare LF, so the message grows on its way out: its length on
        // the wire is not the length handed over.
        for (int i = 0; huge.size() < 9 * 1024 * 1024; ++i)
            huge += (i % 5 == 0 ? "." : "") + QByteArray(700, char('A' + i % 26)) + (i % 3 ? "\n" : "\r\n");
        QByteArray hugeArrives = huge;
        // CRLF is first reduced to LF and then each LF is expanded. Expanding at once would turn
        // an existing CRLF into CR CR LF.
        hugeArrives.replace("\r\n", "\n").replace("\n", "\r\n");
        QTest::newRow("9 MiB, written as it goes") << huge << hugeArrives;
    }

    void messageData()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, arrives);

        Driver driver;
        // Built once and used for both the message and the expected result, because the Message-ID
        // of a second call could differ.
        const QByteArray headers = testMessage(QTest::currentDataTag(), {});
        driver.message = headers + body;
        run(driver, QStringLiteral("plain"));

        QCOMPARE(driver.events.last(), QStringLiteral("connectionTerminated"));
        QCOMPARE(readFile(arrivedMessages().last()), headers + arrives);
    }

    void composedMessageWithALargeAttachment_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::newRow("8BITMIME") << QStringLiteral("plain");
        QTest::newRow("no 8BITMIME") << QStringLiteral("no8bitmime");
    }

    // With 8BITMIME the stored file has to match the preview byte for byte. Without it the client
    // has to recode the message while sending, so the file is parsed and the decoded parts are
    // compared instead.
    void composedMessageWithALargeAttachment()
    {
        // The attachment is read from its file as the message goes out, and the whole message is
        // larger than what the client keeps; what arrives is what toBytes() (the preview) gives.
        QFETCH(QString, listener);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/data.bin");
        QByteArray contents;
        contents.reserve(10 << 20);
        // Fills 10 MiB with bytes that look random but are the same in every run. The 32-bit state
        // wraps around, and its top byte is taken because the low bits of such a generator repeat
        // quickly; the lowest simply alternates. The first state is 1015568748, which gives the
        // byte 60.
        for (quint32 x = 1; contents.size() < (10 << 20);) {
            x = x * 1664525u + 1013904223u;
            contents.append(static_cast<char>(x >> 24));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();

        const QString html = QStringLiteral("<p>Gr\u00fc\u00dfe</p>");
        auto message = std::make_shared<MimeMessage>();
        message->setSubject(QString::fromLatin1(QTest::currentDataTag()));
        message->setFrom(QString(), QStringLiteral("sender@vemko.test"));
        message->addTo(QString(), QStringLiteral("someone@vemko.test"));
        message->addBodyPart(html, "text/html", CharacterSet::Utf8);
        QVERIFY(message->addAttachment(path));
        // Taken before sending, as the reference for what the server has to receive.
        const QByteArray preview = message->toBytes();

        Driver driver;
        driver.outgoing = message;
        run(driver, listener);
        QVERIFY2(driver.events.contains(QStringLiteral("messageSent")), qPrintable(driver.lastResponse.value_or("")));
        const QByteArray arrived = readFile(arrivedMessages().last());
        if (listener == QLatin1String("plain")) {
            // The sizes are compared first, so a length mismatch is reported as two numbers; the
            // check of the contents does not print megabytes when it fails.
            QCOMPARE(arrived.size(), preview.size());
            QVERIFY(arrived == preview);
            return;
        }
        const QJsonObject parsed = parseMessage(arrived);
        QVERIFY(parsed.value("sevenBit").toBool());
        QCOMPARE(parsed.value("defects").toInt(), 0);
        const QJsonArray parts = parsed.value("parts").toArray();
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0]["cte"].toString(), QStringLiteral("quoted-printable"));
        // The line end that closes the part comes back with the decoded text, hence the trimming.
        QCOMPARE(QByteArray::fromHex(parts[0]["bytes"].toString().toLatin1()).trimmed(), html.toUtf8());
        QVERIFY(QByteArray::fromHex(parts[1]["bytes"].toString().toLatin1()) == contents);
    }

    // Two listeners, each with two multipart rows that differ in the character set and one row
    // with a single HTML body, make six rows.
    void eightBitBodies_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::addColumn<QByteArray>("charset");
        QTest::addColumn<bool>("multipart");

        for (const char* listener : {"plain", "no8bitmime"}) {
            for (const char* charset : {"utf-8", "iso-8859-1"}) {
                QTest::addRow("%s, HTML in %s, with an 8-bit attachment", listener, charset)
                    << listener << QByteArray(charset) << true;
            }
            QTest::addRow("%s, a lone HTML body", listener) << listener << QByteArray("utf-8") << false;
        }
    }

    // A server with 8BITMIME gets the message unchanged. For one without it the client has to
    // rewrite each 8-bit part in a 7-bit encoding, and the decoded bytes must still be the
    // original ones in the original character set.
    void eightBitBodies()
    {
        // aiosmtpd without 8BITMIME refuses a message holding an 8-bit byte, and BODY= in MAIL.
        QFETCH(QString, listener);
        QFETCH(QByteArray, charset);
        QFETCH(bool, multipart);

        // These accented letters and signs exist in Latin-1 as well, so toLatin1() loses nothing:
        // each is one byte there and two in UTF-8.
        const QString html = QStringLiteral("<p>Gr\u00fc\u00dfe aus K\u00f6ln, caf\u00e9 \u00bd \u00ff</p>");
        const QByteArray htmlBytes = charset == "utf-8" ? html.toUtf8() : html.toLatin1();
        // Not valid UTF-8, so code that passed the part through a text conversion would damage it.
        // The space after each run of hex escapes keeps the letters that follow out of the number.
        const QByteArray attachment = "\x80\x81\xfe\xff binary-ish line\r\nand \xe9 more\r\n";
        const QByteArray htmlPart = "Content-Type: text/html; charset=" + charset +
                                    "\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + htmlBytes + "\r\n";
        QByteArray body;
        QByteArray headers = testMessage(QTest::currentDataTag(), {});
        headers.chop(2); // the blank line: MIME headers follow
        if (multipart) {
            body = headers + "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\n" +
                   htmlPart +
                   "--b1\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" +
                   attachment + "--b1--\r\n";
        } else {
            body = headers + "MIME-Version: 1.0\r\n" + htmlPart;
        }

        Driver driver;
        driver.message = body;
        run(driver, listener);
        QCOMPARE(driver.events.last(), QStringLiteral("connectionTerminated"));
        QVERIFY2(driver.events.contains(QStringLiteral("messageSent")), qPrintable(driver.lastResponse.value_or("")));

        const QString file = arrivedMessages().last();
        const QByteArray arrived = readFile(file);
        // The server puts a JSON file with the envelope next to each message. Cutting the four
        // characters of ".eml" and adding ".json" gives its name.
        const QJsonObject envelope =
            QJsonDocument::fromJson(readFile(file.chopped(4) + QStringLiteral(".json"))).object();
        const bool eightBitMime = listener == QLatin1String("plain");
        // The BODY parameter must be in MAIL when the server offers 8BITMIME and must be absent
        // when it does not, so the comparison goes both ways.
        QCOMPARE(envelope.value("mail_options").toArray().contains(QStringLiteral("BODY=8BITMIME")), eightBitMime);
        if (eightBitMime) {
            QCOMPARE(arrived, body); // as it was handed over, byte for byte
            return;
        }
        const QJsonObject parsed = parseMessage(arrived);
        QVERIFY(parsed.value("sevenBit").toBool());
        QCOMPARE(parsed.value("defects").toInt(), 0);
        const QJsonArray parts = parsed.value("parts").toArray();
        QCOMPARE(parts.size(), multipart ? 2 : 1);
        QCOMPARE(parts[0]["type"].toString(), QStringLiteral("text/html"));
        // Text goes to quoted-printable, while the octet-stream part below has to become base64,
        // where its CR and LF bytes count as data and not as line ends.
        QCOMPARE(parts[0]["cte"].toString(), QStringLiteral("quoted-printable"));
        // The decoded bytes come back with the line end that closes the part.
        QCOMPARE(QByteArray::fromHex(parts[0]["bytes"].toString().toLatin1()).trimmed(), htmlBytes);
        if (multipart) {
            QCOMPARE(parts[1]["cte"].toString(), QStringLiteral("base64"));
            // Its CRLFs are content; the one before the boundary belongs to the boundary.
            QCOMPARE(QByteArray::fromHex(parts[1]["bytes"].toString().toLatin1()), attachment.chopped(2));
        }
    }

    // A non-ASCII address needs SMTPUTF8, whether it is the sender or the recipient. With the
    // extension the message goes; without it the client has to refuse by itself and name the
    // address.
    void nonAsciiAddresses_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("refusal"); // errorString after messageNotSent; empty: sent

        const QString ascii = QStringLiteral("sender@vemko.test");
        const QString jorg = QStringLiteral("j\u00f6rg@vemko.test");
        QTest::newRow("recipient, SMTPUTF8 offered") << "smtputf8" << ascii << jorg << "";
        QTest::newRow("sender, SMTPUTF8 offered") << "smtputf8" << jorg << QStringLiteral("someone@vemko.test") << "";
        QTest::newRow("recipient, no SMTPUTF8")
            << "plain" << ascii << jorg
            << QStringLiteral("The server does not accept the non-ASCII address 'j\u00f6rg@vemko.test' (no SMTPUTF8).");
        QTest::newRow("sender, no SMTPUTF8")
            << "plain" << jorg << QStringLiteral("someone@vemko.test")
            << QStringLiteral("The server does not accept the non-ASCII address 'j\u00f6rg@vemko.test' (no SMTPUTF8).");
    }

    void nonAsciiAddresses()
    {
        QFETCH(QString, listener);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, refusal);

        Driver driver;
        driver.from = from;
        driver.to = to;
        driver.message = testMessage(QTest::currentDataTag());
        const int before = arrivedMessages().size();
        run(driver, listener);
        QCOMPARE(driver.events.last(), QStringLiteral("connectionTerminated"));
        // The refusal is the client's own and has to come before the envelope: no reply is
        // recorded, nothing is stored, and the server has heard neither MAIL nor RCPT. The
        // connection still closes in the orderly way.
        if (!refusal.isEmpty()) {
            QVERIFY(driver.events.contains(QStringLiteral("messageNotSent")));
            QCOMPARE(driver.notSentError, refusal);
            QVERIFY(!driver.lastResponse); // the client's refusal, not the server's
            QCOMPARE(arrivedMessages().size(), before);
            for (const QByteArray& line : serverTranscript(listener))
                QVERIFY2(!line.startsWith("C: MAIL") && !line.startsWith("C: RCPT"), line.constData());
            return;
        }
        QVERIFY(driver.events.contains(QStringLiteral("messageSent")));
        const QString file = arrivedMessages().last();
        const QJsonObject envelope =
            QJsonDocument::fromJson(readFile(file.chopped(4) + QStringLiteral(".json"))).object();
        // The option belongs to MAIL even when the sender is plain ASCII and only the recipient
        // needs it.
        QVERIFY(envelope.value("mail_options").toArray().contains(QStringLiteral("SMTPUTF8")));
        QCOMPARE(envelope.value("mail_from").toString(), from);
        QCOMPARE(envelope.value("rcpt_tos").toArray(), QJsonArray({to}));
    }

    void whatTheCallerCanTell_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("code");      // lastReplyCode(); 0: none
        QTest::addColumn<QString>("text");  // the start of lastReplyText()
        QTest::addColumn<bool>("dataSent"); // messageDataSent(): the server may hold the message

        // The reply to the message is still the last one reported after the connection has been
        // closed. The data flag is false, because the server's answer leaves no doubt about the
        // message.
        QTest::newRow("taken") << "someone@vemko.test"
                               << "connectionTerminated" << 250 << "250 2.0.0 OK: queued as" << false;
        QTest::newRow("refused at RCPT") << "refuse-rcpt@vemko.test"
                                         << "connectionTerminated" << 550 << "550 5.1.1 <refuse-rcpt@vemko.test>"
                                         << false;
        // Unlike the 550 above, a 421 announces that the server is closing the connection, so the
        // ending is connectionLost and no orderly close follows.
        QTest::newRow("deferred with 421 at RCPT")
            << "defer@vemko.test"
            << "connectionLost" << 421 << "421 4.3.2 Service shutting down" << false;
        // 354 is the server's go-ahead for the data, so it is the last reply when nothing comes
        // afterwards. With the flag set, a caller knows that sending again could deliver the
        // message twice.
        QTest::newRow("lost after the data") << "drop@vemko.test"
                                             << "connectionLost" << 354 << "354" << true;
        QTest::newRow("no answer after the data") << "stall-data@vemko.test"
                                                  << "connectionTimedOut" << 354 << "354" << true;
    }

    void whatTheCallerCanTell()
    {
        QFETCH(QString, to);
        QFETCH(QString, last);
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(bool, dataSent);

        Driver driver;
        driver.to = to;
        driver.message = testMessage(QTest::currentDataTag());
        run(driver, QStringLiteral("plain"));
        QCOMPARE(driver.events.last(), last);
        // Zero stands for no reply; it cannot be mistaken for one, as SMTP codes have three digits
        // and begin with 2 to 5.
        QCOMPARE(driver.replyCode.value_or(0), code);
        QVERIFY2(driver.replyText.startsWith(text), qPrintable(driver.replyText));
        QCOMPARE(driver.dataSent, dataSent);
    }

    void exchangeDeadlineBoundsEveryStage()
    {
        // Each stage would wait far longer; the exchange as a whole may not.
        Driver driver;
        driver.timeouts = m_timeouts;
        driver.timeouts.greeting = 60s;
        driver.timeouts.exchange = 1s;
        QElapsedTimer elapsed;
        elapsed.start();
        // Started directly and not through run(), which would replace the limits just set on the
        // Driver.
        driver.start(m_ports.value(QStringLiteral("trickle")), certs() + QStringLiteral("/ca.pem"));
        QTRY_VERIFY_WITH_TIMEOUT(driver.finished, 20'000);
        QCOMPARE(driver.events, QStringList({"connectionEstablished", "connectionTimedOut"}));
        // Wide enough for a slow machine, yet far below the 60 s of the greeting, so only the 1 s
        // limit on the whole exchange can explain the ending.
        QVERIFY(elapsed.elapsed() < 10'000);
    }

    void lastNotification_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("last");

        QTest::newRow("terminated") << "someone@vemko.test"
                                    << "connectionTerminated";
        QTest::newRow("timed out") << "stall-data@vemko.test"
                                   << "connectionTimedOut";
        QTest::newRow("lost") << "drop@vemko.test"
                              << "connectionLost";
    }

    // Has two halves: a client deleted inside its ending, and one that lives on and is closed
    // again. The rows run both for each of the three endings.
    void lastNotification()
    {
        // The client is deleted inside its own last notification, and a close() that comes in
        // later (the delivery's Stop, say) on a client kept alive brings no second ending.
        QFETCH(QString, to);
        QFETCH(QString, last);

        Driver deleting;
        deleting.release = Release::DeleteAtOnce;
        deleting.to = to;
        deleting.message = testMessage(QTest::currentDataTag());
        run(deleting, QStringLiteral("plain"));
        QCOMPARE(deleting.events.last(), last);
        // The tracking pointer is null, so the client was really destroyed inside the handler, and
        // the event loop kept running afterwards without it.
        QVERIFY(!deleting.client);

        SmtpClient kept(QStringLiteral("localhost"), m_ports.value(QStringLiteral("plain")));
        kept.setTimeouts(m_timeouts);
        QStringList endings;
        for (auto signal :
             {&SmtpClient::connectionLost, &SmtpClient::connectionTimedOut, &SmtpClient::connectionTerminated})
            connect(&kept, signal, this, [&endings] { endings << QStringLiteral("end"); });
        // This client has no Driver, so the test connects the steps itself. In the rows that stall
        // or drop, messageSent does not come and the server's behaviour brings the ending.
        connect(&kept, &SmtpClient::serviceInitialized, this,
                [&] { kept.sendMessage(testMessage("kept"), QStringLiteral("sender@vemko.test"), to); });
        connect(&kept, &SmtpClient::messageSent, this, [&] { kept.close(); });
        kept.connectInBackgroundAndNotify();
        QTRY_COMPARE_WITH_TIMEOUT(endings.size(), 1, 20'000);
        kept.close();
        // Gives a second ending, if there were one on its way, time to be delivered before the
        // count is checked again.
        QTest::qWait(300);
        QCOMPARE(endings.size(), 1);
        QCOMPARE(kept.state(), SmtpClient::State::Ended);
    }

    // The client is closed from inside connectionEstablished, when the TCP connection stands and
    // TLS has not begun. It must end as terminated without having written a command.
    void closedBeforeImplicitTlsSendsNothing()
    {
        SmtpClient client(QStringLiteral("localhost"), m_ports.value(QStringLiteral("implicit")));
        client.setImplicitTls(true);
        client.setTimeouts(m_timeouts);
        QStringList events;
        connect(&client, &SmtpClient::connectionEstablished, this, [&] {
            events << QStringLiteral("connectionEstablished");
            client.close();
        });
        connect(&client, &SmtpClient::connectionTerminated, this,
                [&] { events << QStringLiteral("connectionTerminated"); });
        client.connectInBackgroundAndNotify();
        QTRY_COMPARE(events, QStringList({"connectionEstablished", "connectionTerminated"}));
        const QByteArrayList server = serverTranscript(QStringLiteral("implicit"));
        // Not even a QUIT in plaintext. The server cannot tell plaintext from a broken handshake,
        // so the client's own record has to say it too.
        QVERIFY(lastClientLine(server).isEmpty());
        QCOMPARE(lastClientLine(client.transcript()), QByteArray());
    }

    // Destroying a client must not wait for its server. This one would wait up to 60 s for a
    // greeting, and the destructor has to return within 2 s.
    void destroyedWhileWaitingForTheServer()
    {
        auto client =
            std::make_unique<SmtpClient>(QStringLiteral("localhost"), m_ports.value(QStringLiteral("silent")));
        SmtpTimeouts patient = m_timeouts;
        patient.greeting = 60s;
        client->setTimeouts(patient);
        bool established = false;
        connect(client.get(), &SmtpClient::connectionEstablished, this, [&] { established = true; });
        client->connectInBackgroundAndNotify();
        // Makes sure that the connection stands and the client is waiting for the greeting;
        // destroyed earlier, it would not be in the state under test.
        QTRY_VERIFY(established);
        QElapsedTimer elapsed;
        elapsed.start();
        client.reset();
        QVERIFY(elapsed.elapsed() < 2000);
    }

    // The workers share the pool's threads: exchanges one after another run on the same thread (no
    // thread starts or ends), and a client stalled on its server holds up no other client meanwhile.
    void workersShareThreadsWithoutWaiting()
    {
        // On Linux this directory has one entry for each thread of the process, named by its id.
        // Comparing the names shows that the threads are the same ones, where a count could hide
        // one ending and another starting.
        const auto threads = [] {
            return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        };
        Driver first;
        first.message = testMessage("first");
        run(first, QStringLiteral("plain"));
        // Taken after the first exchange, so the thread that one needed is already in the list.
        const QStringList afterFirst = threads();
        for (int i = 0; i < 4; ++i) {
            Driver next;
            next.message = testMessage("next");
            run(next, QStringLiteral("plain"));
            QCOMPARE(next.events.last(), QStringLiteral("connectionTerminated"));
        }
        QCOMPARE(threads(), afterFirst);

        Driver stalled;
        SmtpTimeouts patient = m_timeouts;
        patient.greeting = 60s;
        stalled.timeouts = patient;
        stalled.start(m_ports.value(QStringLiteral("silent")), certs() + QStringLiteral("/ca.pem"));
        // The stalled client has to be connected and waiting before the next one starts, or the
        // two would not overlap.
        QTRY_COMPARE(stalled.events, QStringList{"connectionEstablished"});
        Driver beside;
        beside.message = testMessage("beside");
        run(beside, QStringLiteral("plain"));
        QCOMPARE(beside.events.last(), QStringLiteral("connectionTerminated"));
        QVERIFY(!stalled.finished);
        const QStringList both = threads();
        // The stalled client occupies the thread the earlier exchanges used, so the one beside it
        // needs exactly one more, and the old ones must still be there.
        QCOMPARE(both.size(), afterFirst.size() + 1);
        for (const QString& thread : afterFirst)
            QVERIFY(both.contains(thread));
        // Its exchange has not ended, so finish() has not run and nothing else would free the
        // client.
        delete stalled.client;
    }

private:
    QString certs() const { return m_dir.filePath(QStringLiteral("certs")); }
    QString out() const { return m_dir.filePath(QStringLiteral("out")); }

    // Runs one exchange to its end; the results are then in the Driver. Limits not given fall back
    // to the class's own. A failed check here returns from run() only, so the calling test still
    // goes on to its own checks.
    void run(Driver& driver, const QString& listener, std::optional<SmtpTimeouts> timeouts = {})
    {
        QVERIFY2(m_ports.contains(listener), qPrintable(listener));
        driver.timeouts = timeouts.value_or(m_timeouts);
        driver.start(m_ports.value(listener), certs() + QStringLiteral("/ca.pem"));
        // The macro processes events while it waits, which the Driver needs to receive its
        // notifications.
        QTRY_VERIFY_WITH_TIMEOUT(driver.finished, 30'000);
    }

    // Lists the stored messages by name, and the tests take the last one for the newest. That
    // holds as long as the server's file names sort in the order of arrival. The directory is read
    // anew at each call.
    QStringList arrivedMessages() const
    {
        QDir dir(out() + QStringLiteral("/messages"));
        QStringList files;
        for (const QString& name : dir.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name))
            files << dir.filePath(name);
        return files;
    }

    // A file that cannot be opened reads as empty. serverTranscript() relies on this and simply
    // tries again.
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    /// The server's record of the latest connection to `listener`, once the connection is over.
    QByteArrayList serverTranscript(const QString& listener) const
    {
        QDir dir(out() + QStringLiteral("/transcripts"));
        const QStringList names = dir.entryList({listener + QStringLiteral("-*.log")}, QDir::Files, QDir::Name);
        if (names.isEmpty())
            return {};
        const QString path = dir.filePath(names.last());
        QByteArray text;
        QElapsedTimer waited;
        waited.start();
        // The server finishes its record a little after the client has seen the end, so the file
        // is read again every 20 ms until the closing line is there. After 10 s the caller gets
        // what has been written so far.
        while (!(text = readFile(path)).endsWith("-- closed\n") && waited.elapsed() < 10'000)
            QTest::qWait(20);
        // The final newline is trimmed first, so that the last element is the closing line and not
        // an empty string.
        return text.trimmed().split('\n');
    }

    // Searches from the end for something the client said: "C: " marks a line in plaintext and
    // "CT: " one inside TLS. The result is empty when the client said nothing, which
    // closedBeforeImplicitTlsSendsNothing() checks for.
    static QByteArray lastClientLine(const QByteArrayList& transcript)
    {
        for (auto it = transcript.rbegin(); it != transcript.rend(); ++it) {
            if (it->startsWith("C: ") || it->startsWith("CT: "))
                return *it;
        }
        return {};
    }

    /// The password, and every encoding of it the mechanisms use, appears in no record.
    static void verifyNoSecrets(const Driver& driver, const QByteArrayList& server)
    {
        const QByteArray password = Password.toUtf8();
        // The password as it is, in base64 as LOGIN sends it, and inside the base64 of NUL, user,
        // NUL, password as PLAIN sends it. The leading NUL is built from a count and a character,
        // because a string literal starting with one would be read as empty.
        const QList<QByteArray> secrets{password, password.toBase64(),
                                        QByteArray(QByteArray(1, '\0') + User.toUtf8() + '\0' + password).toBase64()};
        // Line ends between the records keep the end of one and the start of the next from running
        // together.
        const QByteArray records = driver.transcript.join('\n') + '\n' + server.join('\n') + '\n' +
                                   driver.lastResponse.value_or(QByteArray()) + driver.errorString.toUtf8();
        for (const QByteArray& secret : secrets)
            QVERIFY2(!records.contains(secret), secret.constData());
    }

    // Declared before the server process and so destroyed after it: the directory is removed once
    // the process object that used it is gone.
    QTemporaryDir m_dir;
    QProcess m_server;
    // From listener name to port, filled once by initTestCase().
    QHash<QString, int> m_ports;
    // The limits used unless a test brings its own; tests change a copy, so one test's limits do
    // not leak into the next.
    SmtpTimeouts m_timeouts;
};

// Provides a main() with an event loop but without a display. The generated moc file is included
// after it because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSmtpClient)
#include "tst_smtpclient.moc"
