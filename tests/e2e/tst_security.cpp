/*
 * Sends real mail through the application to a local test server and judges each run from both
 * ends: the status lines and sent list on the client's side, the transcripts and received messages
 * on the server's. The server, the forwarder and the preferences folder serve the whole class,
 * while init() makes a new MailingApp for each row and cleanup() ends it. A row picks a listener,
 * notes which transcripts exist, sends, and then looks only at the transcript that was added.
 * Timeouts are a process-wide default, so a row that changes them must put them back before a
 * check can return.
 */
#include "E2eSupport.h"
#include "MainWindow.h"
#include "Preferences.h"
#include "SmtpClient.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QLineEdit>
#include <QTest>

using namespace e2e;
namespace K = PreferenceKeys;

namespace {

// These lines are compared with datelessStatuses(), so they carry the word DATE where a status
// line would show a time.
const QString kConnected = QStringLiteral("Connected to the localhost server.");
const QString kClosed = QStringLiteral("Connection closed. Done.");
const QString kCompleted = QStringLiteral("[Mailing completed at DATE]");
const QString kStopped = QStringLiteral("[Mailing stopped at DATE]");
const QString kOneSent = QStringLiteral("1 sent, 0 refused, 0 uncertain.");
const QString kNoneSent = QStringLiteral("0 sent, 0 refused, 0 uncertain.");
// A leading "~" makes the rest a pattern instead of literal text. This one takes whatever wording
// the TLS failure has, as long as there is some.
const QString kAnyLine = QStringLiteral("~.+");

// The server's transcript marks client lines "C: " in the clear and "CT: " under TLS. Its own
// answers match neither and drop out.
bool isClientLine(const QByteArray& line)
{
    return line.startsWith("C: ") || line.startsWith("CT: ");
}

/// The client's lines after the first one that starts with `marker`, or all of them without one.
QByteArrayList clientLinesAfter(const QByteArrayList& transcript, const QByteArray& marker)
{
    QByteArrayList after;
    // An empty marker counts as already seen, so collecting begins at the first line. A marker
    // that never turns up gives an empty list, which is why the trusted case checks for that
    // separately.
    bool seen = marker.isEmpty();
    for (const QByteArray& line : transcript) {
        // Collecting comes before the marker test, which keeps the marker line itself out: "C:
        // EHLO", "C: STARTTLS", "CT: EHLO" with marker "C: STARTTLS" gives just "CT: EHLO".
        if (seen && isClientLine(line))
            after << line;
        if (!seen && line.startsWith(marker))
            seen = true;
    }
    return after;
}

} // namespace

// What the exchange lets through when the connection is to be secured: certificates verified
// strictly on both ways to TLS, and not one byte more in the clear once TLS cannot be had; and
// what a line break in a header value or an address can do.
class TestSecurity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        // The client speaks TLS from the first byte on port 465 only; the forwarder puts the test
        // server's listeners there (the test runs in a network namespace of its own).
        m_have465 = m_forwarder.listen(SmtpClient::ImplicitTlsPort);
        // Set as the default for every client made later in this process. certificateIsVerified()
        // reads these values back and restores them after its slow rows.
        SmtpTimeouts timeouts = shortTimeouts();
        timeouts.tlsHandshake = std::chrono::milliseconds(5000);
        SmtpClient::setDefaultTimeouts(timeouts);
    }

    // QTest calls this before each data row. The preferences file has the same path each time, so
    // TLS and the login are set again here, whatever the row before chose.
    void init()
    {
        m_run = std::make_unique<MailingApp>(m_server, m_prefsDir.filePath(QStringLiteral("vemko.conf")));
        m_run->prefs().setValue(K::useSSL, true);
        m_run->useAuthentication(1);
    }

    // Runs after every row, failed ones included. The status lines are read before the reset
    // because they belong to the application that the reset destroys.
    void cleanup()
    {
        for (const QString& line : m_run->statuses())
            QVERIFY2(!line.contains(kPassword), qPrintable(line));
        m_run.reset();
    }

    // Runs once, over the transcripts of all rows together. Without the check that there are any,
    // the search for the password would pass on no data.
    void cleanupTestCase()
    {
        const QByteArray transcripts = m_server.allTranscripts();
        QVERIFY(!transcripts.isEmpty());
        QVERIFY(!transcripts.contains(kPassword.toUtf8()));
    }

    // Two ways to TLS with one good and five bad certificates each make twelve rows. The
    // listener's name is the way plus the certificate: "expired, port 465" uses
    // "implicit-expired", and the good rows use plain "implicit" or "starttls".
    void certificateIsVerified_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::addColumn<bool>("implicitTls");
        QTest::addColumn<bool>("trusted");
        for (const bool implicitTls : {false, true}) {
            const QString way = implicitTls ? QStringLiteral("implicit") : QStringLiteral("starttls");
            const char* suffix = implicitTls ? ", port 465" : ", STARTTLS";
            QTest::newRow(qPrintable(QStringLiteral("good") + QLatin1String(suffix))) << way << implicitTls << true;
            // wronghost-slow: the server answers the handshake only after the client's limit.
            for (const char* cert : {"wronghost", "unknownca", "expired", "selfsigned", "wronghost-slow"})
                QTest::newRow(qPrintable(QLatin1String(cert) + QLatin1String(suffix)))
                    << QString(way + QLatin1Char('-') + QLatin1String(cert)) << implicitTls << false;
        }
    }

    void certificateIsVerified()
    {
        QFETCH(QString, listener);
        QFETCH(bool, implicitTls);
        QFETCH(bool, trusted);
        if (implicitTls) {
            // The skip ends this row alone; the STARTTLS rows need no fixed port and still run.
            if (!m_have465)
                QSKIP("port 465 is not free here: no network namespace of our own");
            // The client connects to 465 here, so the row chooses its certificate by pointing the
            // forwarder at the matching listener.
            m_forwarder.setTarget(static_cast<quint16>(m_server.port(listener)));
            m_run->prefs().setValue(K::serverPort, SmtpClient::ImplicitTlsPort);
        } else {
            m_run->usePort(listener);
        }
        const QString to = QStringLiteral("%1-%2@example.org").arg(listener).arg(implicitTls);
        m_run->setRecipient(to, QStringLiteral("Secure"));
        const QStringList before = m_server.transcriptNames();
        // The slow server answers the handshake after 3 s: past this limit, within the greeting's.
        const SmtpTimeouts usual = SmtpClient::defaultTimeouts();
        const bool slow = listener.endsWith(QLatin1String("-slow"));
        if (slow) {
            SmtpTimeouts shorter = usual;
            // The three times must keep their order: 1.5 s for the handshake, 3 s for the server's
            // answer, 5 s for the greeting. A client that waited on the greeting's limit instead
            // would overrun the 3.5 s allowed below.
            shorter.tlsHandshake = std::chrono::milliseconds(1500);
            shorter.greeting = std::chrono::milliseconds(5000);
            SmtpClient::setDefaultTimeouts(shorter);
        }
        const QString upgrade = implicitTls ? QStringLiteral("Starting SSL.") : QStringLiteral("SSL handshaking...");
        QElapsedTimer elapsed;
        elapsed.start();
        // The result is kept and checked only after the timeouts are restored, since a failing
        // QVERIFY2 returns at once and would leave the short limits to later rows.
        const bool ended = m_run->sendAndWait();
        const qint64 took = elapsed.elapsed();
        SmtpClient::setDefaultTimeouts(usual);
        QVERIFY2(ended, qPrintable(m_run->statusLog()));

        // The bad certificates differ from the good one right after the upgrade line: one line of
        // error, then the stop. The slow rows expect no "Connection closed" line either.
        const QStringList exchange = trusted
                                         ? QStringList{kConnected,
                                                       upgrade,
                                                       QStringLiteral("~Available authentication mechanisms: .*"),
                                                       QStringLiteral("Authentication completed. Sending the message."),
                                                       QStringLiteral("Message sent. Closing the connection."),
                                                       kClosed,
                                                       kCompleted,
                                                       kOneSent}
                                     : slow ? QStringList{kConnected, upgrade, kAnyLine, kStopped, kNoneSent}
                                            : QStringList{kConnected, upgrade, kAnyLine, kClosed, kStopped, kNoneSent};
        const QStringList statuses = m_run->datelessStatuses();
        // mid(4) drops the lines at 0 to 3, written before the connection, so an additional line
        // up there would shift the whole comparison.
        QVERIFY2(linesMatch(statuses.mid(4), exchange), qPrintable(m_run->statusLog()));
        if (slow) // one limit for the handshake, however long the server takes
            QVERIFY2(took < 1500 + 2000, qPrintable(QString::number(took)));
        // The client's own record and the server's mailbox must agree: one message for a good
        // certificate, none for a bad one.
        QCOMPARE(m_run->controller().sentRecipients().entries(), trusted ? QStringList{to} : QStringList{});
        QCOMPARE(m_server.messagesTo(to).size(), trusted ? 1 : 0);

        const QList<QByteArrayList> transcripts = m_server.newTranscripts(listener, before);
        // Exactly one transcript also shows that the client did not connect again after a failure,
        // for instance to try without TLS.
        QCOMPARE(transcripts.size(), 1);
        const QByteArrayList& transcript = transcripts.first();
        // On port 465 even the first client line has to be encrypted, so all lines count. With
        // STARTTLS the EHLO and the command itself go in the clear, and only what follows is
        // judged.
        const QByteArrayList afterUpgrade = clientLinesAfter(transcript, implicitTls ? QByteArray() : "C: STARTTLS");
        const QByteArray dialogue = transcript.join('\n');
        if (trusted) {
            // The loop below would pass on an empty list, so there must be something to look at
            // first.
            QVERIFY2(!afterUpgrade.isEmpty(), dialogue.constData());
            for (const QByteArray& line : afterUpgrade)
                QVERIFY2(line.startsWith("CT: "), dialogue.constData());
            QVERIFY2(dialogue.contains("CT: AUTH PLAIN"), dialogue.constData());
        } else {
            QVERIFY2(afterUpgrade.isEmpty(), dialogue.constData());
        }
    }

    // With TLS required, a server that does not offer STARTTLS, refuses it, or slips plaintext in
    // after its answer gets nothing more from the client: no AUTH, no message, not even QUIT.
    void starttlsTroubleSendsNothingMore_data()
    {
        // The last column is a prefix of the final line the client may send. Without an offer of
        // STARTTLS that is the EHLO; in the other two rows the command has already gone out.
        QTest::addColumn<QString>("listener");
        QTest::addColumn<QByteArray>("lastClientLine");
        QTest::newRow("not offered") << "plain" << QByteArray("C: EHLO");
        QTest::newRow("refused") << "starttls-refused" << QByteArray("C: STARTTLS");
        QTest::newRow("plaintext injected after the answer") << "starttls-injected" << QByteArray("C: STARTTLS");
    }

    void starttlsTroubleSendsNothingMore()
    {
        QFETCH(QString, listener);
        QFETCH(QByteArray, lastClientLine);
        m_run->usePort(listener);
        const QString to = QStringLiteral("%1@example.org").arg(listener);
        m_run->setRecipient(to, QStringLiteral("Secure"));
        const QStringList before = m_server.transcriptNames();
        QVERIFY(m_run->sendAndWait());

        QVERIFY2(linesMatch(m_run->datelessStatuses().mid(4),
                            {kConnected, QStringLiteral("SSL handshaking..."), kAnyLine, kClosed, kStopped, kNoneSent}),
                 qPrintable(m_run->statusLog()));
        QVERIFY(m_run->controller().sentRecipients().isEmpty());
        QVERIFY(m_server.messagesTo(to).isEmpty());
        const QList<QByteArrayList> transcripts = m_server.newTranscripts(listener, before);
        QCOMPARE(transcripts.size(), 1);
        // With the empty marker this holds everything the client said, encrypted or not, so a QUIT
        // or a line under TLS would show up as the last one.
        const QByteArrayList clientLines = clientLinesAfter(transcripts.first(), QByteArray());
        const QByteArray dialogue = transcripts.first().join('\n');
        QVERIFY2(!clientLines.isEmpty() && clientLines.last().startsWith(lastClientLine), dialogue.constData());
        QVERIFY2(!dialogue.contains("C: AUTH"), dialogue.constData());
    }

    // A CR or LF in the subject or a name can add no header and no recipient; in an address it
    // stops the message before anything is connected.
    void lineBreaksMakeNoHeaderOrCommand_data()
    {
        // An empty error means the message is still sent, with the break made harmless; otherwise
        // the text is the exact status line expected. The values use both CR LF and a bare LF.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");

        const QString injection = QStringLiteral("Hi\r\nBcc: victim@example.org\r\nX-Injected: yes");
        QTest::newRow("subject") << "subject" << injection << QString();
        QTest::newRow("recipient name") << "name" << injection << QString();
        QTest::newRow("sender name") << "senderName" << QStringLiteral("Me\nBcc: victim@example.org") << QString();
        QTest::newRow("recipient address")
            << "to" << QStringLiteral("crlf@example.org\r\nRCPT TO:<victim@example.org>")
            << QStringLiteral("Error (BadRecipientsEmail): The 'Recipient Address:' value holds a line break.");
        QTest::newRow("sender address") << "from" << QStringLiteral("me@example.org\nRCPT TO:<victim@example.org>")
                                        << QStringLiteral("Error (BadSenderEmailAddress): The sender 'Email "
                                                          "Address:' preference value holds a line break.");
    }

    void lineBreaksMakeNoHeaderOrCommand()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, error);

        // Undoes what init() set, so the row tests the handling of the text and no handshake can
        // get in the way.
        m_run->prefs().setValue(K::useSSL, false);
        m_run->useAuthentication(0);
        const QString to = QStringLiteral("crlf-%1@example.org").arg(field.toLower());
        // Starts from sound values and then spoils a single field, so a failure points at that
        // field.
        m_run->setRecipient(to, QStringLiteral("Plain Name"));
        if (field == QLatin1String("subject"))
            m_run->field<QLineEdit>("subject")->setText(value);
        else if (field == QLatin1String("name"))
            m_run->field<QLineEdit>("name")->setText(value);
        else if (field == QLatin1String("senderName"))
            m_run->prefs().setValue(K::senderName, value);
        else if (field == QLatin1String("to"))
            m_run->field<QLineEdit>("to")->setText(value);
        else
            m_run->prefs().setValue(K::senderEmail, value);
        const QStringList before = m_server.transcriptNames();
        QVERIFY(m_run->sendAndWait());
        // Leaves a stray message time to arrive before its absence is checked.
        QTest::qWait(200);
        QVERIFY(m_server.messagesTo(QStringLiteral("victim@example.org")).isEmpty());

        if (!error.isEmpty()) {
            // The whole list is compared here, without mid(4), so any line about connecting would
            // fail it. The last pattern takes 0 or 1 refused because the sender and recipient rows
            // share it.
            QVERIFY2(linesMatch(m_run->datelessStatuses(),
                                {QStringLiteral("Sending mail."), QStringLiteral("[Mailing started at DATE]"), error,
                                 kStopped, QStringLiteral("~0 sent, [01] refused, 0 uncertain\\.")}),
                     qPrintable(m_run->statusLog()));
            // The same transcripts as before mean that no connection was made at all.
            QCOMPARE(m_server.transcriptNames(), before);
            return;
        }
        const QList<QByteArray> arrived = m_server.messagesTo(to);
        QVERIFY2(arrived.size() == 1, qPrintable(m_run->statusLog()));
        // The envelope decides who gets the mail, whatever the headers say, so it is checked apart
        // from them.
        QCOMPARE(m_server.envelopeTo(to)[QStringLiteral("rcpt_tos")].toArray(), QJsonArray({to}));
        const QJsonObject m = parseMessage(arrived.first());
        const QJsonArray headers = m[QStringLiteral("headers")].toArray();
        QVERIFY2(!headers.contains(QStringLiteral("Bcc")) && !headers.contains(QStringLiteral("X-Injected")),
                 arrived.first().constData());
        const QString subject = m[QStringLiteral("subject")].toString();
        const QString toName = m[QStringLiteral("to")].toArray().first()[QStringLiteral("name")].toString();
        const QString fromName = m[QStringLiteral("from")].toArray().first()[QStringLiteral("name")].toString();
        const QString carried = field == QLatin1String("subject") ? subject
                                : field == QLatin1String("name")  ? toName
                                                                  : fromName;
        QVERIFY2(carried.contains(QStringLiteral("Bcc: victim@example.org")), qPrintable(carried));
        QVERIFY2(!carried.contains(QLatin1Char('\n')) && !carried.contains(QLatin1Char('\r')), qPrintable(carried));
        QCOMPARE(m[QStringLiteral("to")].toArray().size(), 1);
    }

private:
    // Members are destroyed in reverse order, so m_run, declared last, goes before the server and
    // the folder it was made from.
    TestServer m_server;
    PortForwarder m_forwarder;
    bool m_have465 = false;
    QTemporaryDir m_prefsDir;
    std::unique_ptr<MailingApp> m_run;
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
QTEST_MAIN(TestSecurity)
#include "tst_security.moc"
