#include "E2eSupport.h"
#include "MainWindow.h"
#include "Preferences.h"
#include "SmtpClient.h"
#include "WidgetAdapters.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QTextEdit>

using namespace e2e;
namespace K = PreferenceKeys;

namespace {

// Contains the server's name, so lists using it hold only while the run's server address is
// localhost.
const QString kConnecting = QStringLiteral("Connecting to the localhost server.");
// Shown as soon as the connection stands, before the server's greeting: the row with a silent
// server still expects it.
const QString kConnected = QStringLiteral("Connected to the localhost server.");
const QString kHandshaking = QStringLiteral("SSL handshaking...");
// Appears only in runs without authentication; with it, kAuthenticated announces the sending
// instead.
const QString kSending = QStringLiteral("Sending the message.");
const QString kAuthenticated = QStringLiteral("Authentication completed. Sending the message.");
const QString kAuthFailed = QStringLiteral("Authentication failed. Closing the connection.");
const QString kSent = QStringLiteral("Message sent. Closing the connection.");
// Ends refused, failed and dropped exchanges as well as good ones. An exchange that runs into a
// timeout shows kLost in its place.
const QString kClosed = QStringLiteral("Connection closed. Done.");
const QString kLost = QStringLiteral("Connection lost.");
// Ends a run that got through its queue; kStopped ends one that did not. A tally line follows
// either of them.
const QString kCompleted = QStringLiteral("[Mailing completed at DATE]");
// Shown once for each person, not once for each run.
const QString kStarted = QStringLiteral("[Mailing started at DATE]");
const QString kStopped = QStringLiteral("[Mailing stopped at DATE]");
// A pattern, so the literal full stops are escaped; ".*" covers the part that names the person.
const QString kUncertain =
    QStringLiteral("~The connection was lost after the message was sent; the server may have it\\. "
                   ".* is marked uncertain\\.");
// For lines whose wording is not fixed here, such as a connection error; there must still be a
// line, and not an empty one.
const QString kAnyLine = QStringLiteral("~.+");
const QString kMechanisms = QStringLiteral("~Available authentication mechanisms: .*");

QString mailTo(const QString& name, const QString& address)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside a name would not be
    // replaced.
    return QStringLiteral("[DATE] Mail to: %1 <%2>").arg(name, address);
}

/// The lines one person of a run adds, from the start line to the connecting line.
QStringList personLines(int member, const QString& address)
{
    // The member number starts at 1 and must follow the person's place in the list given to
    // queueTeam, which names them "Person Member1", "Person Member2" and so on.
    return {kStarted, mailTo(QStringLiteral("Person Member%1").arg(member), address), kConnecting};
}

} // namespace

// Whole runs: the controller, the delivery objects and the SMTP client against a real server. What
// each exchange shows, and what its outcome does to the run.
class TestMailing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_timeouts = shortTimeouts();
        SmtpClient::setDefaultTimeouts(m_timeouts);
    }

    void init() { m_run = std::make_unique<MailingApp>(m_server, m_prefsDir.filePath(QStringLiteral("vemko.conf"))); }

    void cleanup()
    {
        // Also runs after a failed test. The lines belong to the run, so they have to be searched
        // before it is destroyed.
        for (const QString& line : m_run->statuses())
            QVERIFY2(!line.contains(kPassword), qPrintable(line));
        m_run.reset();
        // Undoes any change a test made to the process-wide defaults, so it cannot reach the next
        // one.
        SmtpClient::setDefaultTimeouts(m_timeouts);
    }

    // Looks at the transcripts of all connections made by the class, hence once at the end and not
    // in cleanup.
    void cleanupTestCase() { QVERIFY(!m_server.allTranscripts().contains(kPassword.toUtf8())); }

    // One message to the typed recipient: each exchange's status lines in order, whether the
    // address is recorded, and completion action 1 only after an accepted message.
    void singleExchange_data()
    {
        // A name for usePort; each listener behaves differently, for example in offering STARTTLS
        // or in which mechanisms it lists.
        QTest::addColumn<QString>("listener");
        QTest::addColumn<bool>("ssl");
        // As the rows use it: 0 is no authentication, 1 PLAIN, 2 LOGIN and 3 CRAM-MD5.
        QTest::addColumn<int>("mechanism");
        QTest::addColumn<QString>("password");
        // Also selects the server's behaviour: addresses such as refuse-rcpt@ or drop@ make it
        // refuse or break off.
        QTest::addColumn<QString>("to");
        // Only the lines after kConnecting; singleExchange puts the four common ones in front.
        QTest::addColumn<QStringList>("exchange");
        QTest::addColumn<bool>("accepted");

        const QString ok = kPassword;
        const QString bad = QStringLiteral("wrong-word");
        const QString anyone = QStringLiteral("single@example.org");
        const QString kOneSent = QStringLiteral("1 sent, 0 refused, 0 uncertain.");
        const QString kOneRefused = QStringLiteral("0 sent, 1 refused, 0 uncertain.");
        const QString kNoneSent = QStringLiteral("0 sent, 0 refused, 0 uncertain.");
        QTest::newRow("plain, no authentication")
            << "plain" << false << 0 << ok << anyone
            << QStringList{kConnected, kSending, kSent, kClosed, kCompleted, kOneSent} << true;
        // The handshake adds one line and no second kConnected, although the session starts anew
        // inside TLS.
        QTest::newRow("STARTTLS, no authentication")
            << "starttls" << true << 0 << ok << anyone
            << QStringList{kConnected, kHandshaking, kSending, kSent, kClosed, kCompleted, kOneSent} << true;
        // Spells the mechanism list out, fixing its names and their order; other rows accept any
        // list through kMechanisms.
        QTest::newRow("PLAIN")
            << "plain" << false << 1 << ok << anyone
            << QStringList{kConnected,
                           QStringLiteral("Available authentication mechanisms: CRAM-MD5, LOGIN, PLAIN"),
                           kAuthenticated,
                           kSent,
                           kClosed,
                           kCompleted,
                           kOneSent}
            << true;
        QTest::newRow("LOGIN inside STARTTLS")
            << "starttls" << true << 2 << ok << anyone
            << QStringList{kConnected, kHandshaking, kMechanisms, kAuthenticated, kSent, kClosed, kCompleted, kOneSent}
            << true;
        // A failed login stops the run but is not a refusal of the recipient, so the tally stays
        // at zero throughout.
        QTest::newRow("LOGIN, wrong password")
            << "plain" << false << 2 << bad << anyone
            << QStringList{kConnected, kMechanisms, kAuthFailed, kClosed, kStopped, kNoneSent} << false;
        // The chosen mechanism is missing from the server's list, yet the login must still
        // succeed. The row does not tell which mechanism was used in the end.
        QTest::newRow("CRAM-MD5 not advertised")
            << "hiddencram" << false << 3 << ok << anyone
            << QStringList{kConnected,     QStringLiteral("Available authentication mechanisms: LOGIN, PLAIN"),
                           kAuthenticated, kSent,
                           kClosed,        kCompleted,
                           kOneSent}
            << true;
        QTest::newRow("CRAM-MD5 not advertised, wrong password")
            << "hiddencram" << false << 3 << bad << anyone
            << QStringList{kConnected, kMechanisms, kAuthFailed, kClosed, kStopped, kNoneSent} << false;
        // The server's reply is shown word for word after "Message not sent: ", and the person
        // counts as refused.
        QTest::newRow("refused at RCPT")
            << "plain" << false << 0 << ok << "refuse-rcpt@example.org"
            << QStringList{kConnected,
                           kSending,
                           QStringLiteral("Message not sent: 550 5.1.1 <refuse-rcpt@example.org>: Recipient address "
                                          "rejected: User unknown"),
                           kClosed,
                           kStopped,
                           kOneRefused}
            << false;
        // The server has the whole message by now, but its clear 554 makes this a refusal. Only a
        // missing answer, as in the next row, leaves the outcome uncertain.
        QTest::newRow("refused after the data")
            << "plain" << false << 0 << ok << "refuse-data@example.org"
            << QStringList{kConnected,
                           kSending,
                           QStringLiteral("Message not sent: 554 5.7.1 Message rejected: content not accepted here"),
                           kClosed,
                           kStopped,
                           kOneRefused}
            << false;
        // The server may hold the message: the person is marked uncertain, the run stops.
        QTest::newRow("connection dropped after the data")
            << "plain" << false << 0 << ok << "drop@example.org"
            << QStringList{kConnected,
                           kSending,
                           kAnyLine,
                           kClosed,
                           kUncertain,
                           kStopped,
                           QStringLiteral("0 sent, 0 refused, 1 uncertain.")}
            << false;
    }

    void singleExchange()
    {
        QFETCH(QString, listener);
        QFETCH(bool, ssl);
        QFETCH(int, mechanism);
        QFETCH(QString, password);
        QFETCH(QString, to);
        QFETCH(QStringList, exchange);
        QFETCH(bool, accepted);

        m_run->usePort(listener);
        m_run->prefs().setValue(K::useSSL, ssl);
        m_run->useAuthentication(mechanism, kUser, password);
        m_run->prefs().setValue(K::completionAction, 1);
        m_run->setRecipient(to, QStringLiteral("Single"));
        const qsizetype arrivedBefore = m_server.messagesTo(to).size();
        QVERIFY(m_run->sendAndWait());

        const QStringList expected =
            QStringList{QStringLiteral("Sending mail."), kStarted, mailTo(QStringLiteral("Single"), to), kConnecting} +
            exchange;
        QVERIFY2(linesMatch(m_run->datelessStatuses(), expected), qPrintable(m_run->statusLog()));
        QCOMPARE(m_run->controller().sentRecipients().entries(), accepted ? QStringList{to} : QStringList{});
        QCOMPARE(m_server.messagesTo(to).size() - arrivedBefore, accepted ? 1 : 0);
        QCOMPARE(m_run->controller().terminations, accepted ? 1 : 0);
        const bool refused = exchange.join(QLatin1Char('\n')).contains(QStringLiteral("Message not sent"));
        QCOMPARE(m_run->controller().beeps, refused ? 1 : 0);
        QCOMPARE(m_run->controller().mainWindow()->sendButton()->text(), QStringLiteral("Send"));
    }

    // A group run of three: each person's start, recipient and connecting lines in that order, the
    // bar counting 1 to 3, and completion action 2 once after the last accepted message.
    void groupRunResetsAfterTheLastMessage()
    {
        m_run->prefs().setValue(K::completionAction, 2);
        m_run->setMessage(QStringLiteral("Dear {toName}"));
        m_run->field<QLineEdit>("subject")->setText(QStringLiteral("News"));
        const QStringList team{"one@example.org", "two@example.org", "three@example.org"};
        QVERIFY(m_run->queueTeam(team));
        QList<int> bar;
        QObject::connect(&m_run->controller(), &VemkoController::statusShown, [&](const QString& text) {
            if (text == kConnecting)
                bar << int(m_run->controller().progressBar().doubleValue());
        });
        QVERIFY(m_run->sendAndWait());

        QStringList expected{QStringLiteral("Sending mail.")};
        for (int i = 0; i < 3; ++i)
            expected += personLines(i + 1, team.at(i)) + QStringList{kConnected, kSending, kSent, kClosed};
        expected +=
            QStringList{kCompleted, QStringLiteral("3 sent, 0 refused, 0 uncertain."), QStringLiteral("Ready.")};
        QVERIFY2(linesMatch(m_run->datelessStatuses(), expected), qPrintable(m_run->statusLog()));
        QCOMPARE(bar, QList<int>({1, 2, 3}));
        QCOMPARE(m_run->controller().sentRecipients().entries(), team);
        const QList<QByteArray> arrived = m_server.messagesTo(QStringLiteral("two@example.org"));
        QVERIFY(!arrived.isEmpty() && arrived.last().contains("Dear Person Member2"));
        QCOMPARE(m_run->field<QLineEdit>("subject")->text(), QString());
        QCOMPARE(m_run->field<QTextEdit>("message")->toPlainText(), QString());
        QVERIFY(!m_run->controller().hasPeopleQueue());
    }

    // Wrong credentials: the first person fails, the run stops (the next person would meet the
    // same server), nobody is recorded, no completion action, and the person stays at the head.
    void wrongCredentialsStopTheRunAtTheFirst()
    {
        m_run->prefs().setValue(K::completionAction, 2);
        m_run->useAuthentication(1, kUser, QStringLiteral("not-the-password"));
        m_run->field<QLineEdit>("subject")->setText(QStringLiteral("Kept"));
        const QStringList team{"a1@example.org", "a2@example.org", "a3@example.org"};
        QVERIFY(m_run->queueTeam(team));
        QVERIFY(m_run->sendAndWait());

        const QStringList expected =
            QStringList{QStringLiteral("Sending mail.")} + personLines(1, team.at(0)) +
            QStringList{kConnected, kMechanisms, kAuthFailed,
                        kClosed,    kStopped,    QStringLiteral("0 sent, 0 refused, 0 uncertain.")};
        QVERIFY2(linesMatch(m_run->datelessStatuses(), expected), qPrintable(m_run->statusLog()));
        QVERIFY(m_run->controller().sentRecipients().isEmpty());
        QCOMPARE(m_run->controller().peopleQueue()->size(), 3);
        QCOMPARE(m_run->field<QLineEdit>("subject")->text(), QStringLiteral("Kept"));
        QCOMPARE(m_run->controller().mainWindow()->sendButton()->text(), QStringLiteral("Send"));
    }

    // A wrong port: the first person cannot be reached, the run stops without a completion line.
    void wrongPortStopsAfterTheFirstPerson()
    {
        // Listening first lets the system choose a free port; closing it again leaves a number
        // where a connection is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close(); // nothing listens there any more
        m_run->prefs().setValue(K::serverPort, port);
        QVERIFY(m_run->queueTeam({"w1@example.org", "w2@example.org"}));
        QVERIFY(m_run->sendAndWait());
        // There is no kConnected here. The error's wording is left open, and the run still shows
        // kClosed.
        const QStringList expected =
            QStringList{QStringLiteral("Sending mail.")} + personLines(1, QStringLiteral("w1@example.org")) +
            QStringList{kAnyLine, kClosed, kStopped, QStringLiteral("0 sent, 0 refused, 0 uncertain.")};
        QVERIFY2(linesMatch(m_run->datelessStatuses(), expected), qPrintable(m_run->statusLog()));
        QVERIFY(!m_run->statusLog().contains(QStringLiteral("[Mailing completed")));
        // As with a failed login, the person who could not be reached stays queued.
        QCOMPARE(m_run->controller().peopleQueue()->size(), 2);
    }

    // The server refuses the second of three: beep, its reply on the status line, the run stops
    // with the third still queued. A later Send finishes the group without the refused person.
    void refusedThenResumeFinishesTheGroup()
    {
        // Action 2 must wait until the group is finished: the subject is still "Kept" after the
        // first send and empty after the second.
        m_run->prefs().setValue(K::completionAction, 2);
        m_run->field<QLineEdit>("subject")->setText(QStringLiteral("Kept"));
        QVERIFY(m_run->queueTeam({"r1@example.org", "refuse-data@example.org", "r3@example.org"}));
        QVERIFY(m_run->sendAndWait());

        // The sent person takes seven lines and the refused one's exchange ends with the server's
        // reply and kClosed; nothing follows for the third.
        const QStringList expected = QStringList{QStringLiteral("Sending mail.")} +
                                     personLines(1, QStringLiteral("r1@example.org")) +
                                     QStringList{kConnected, kSending, kSent, kClosed} +
                                     personLines(2, QStringLiteral("refuse-data@example.org")) +
                                     QStringList{kConnected,
                                                 kSending,
                                                 QStringLiteral("Message not sent: 554 5.7.1 Message rejected: "
                                                                "content not accepted here"),
                                                 kClosed,
                                                 kStopped,
                                                 QStringLiteral("1 sent, 1 refused, 0 uncertain.")};
        QVERIFY2(linesMatch(m_run->datelessStatuses(), expected), qPrintable(m_run->statusLog()));
        QCOMPARE(m_run->controller().beeps, 1);
        QCOMPARE(m_run->controller().sentRecipients().entries(), QStringList{"r1@example.org"});
        QVERIFY(m_server.messagesTo(QStringLiteral("r3@example.org")).isEmpty());
        // Both the sent and the refused person have left the queue: 3 - 1 - 1 = 1. A refusal is
        // final, unlike a failed login, so the resumed run does not try that address again.
        QCOMPARE(m_run->controller().peopleQueue()->size(), 1);
        QCOMPARE(m_run->field<QLineEdit>("subject")->text(), QStringLiteral("Kept"));

        // There is one transcript for each connection, so their number shows whether the refused
        // person was contacted again.
        const qsizetype refusedTries = m_server.transcriptNames().size();
        QVERIFY(m_run->sendAndWait());
        QCOMPARE(m_run->controller().sentRecipients().entries(), QStringList({"r1@example.org", "r3@example.org"}));
        QCOMPARE(m_server.transcriptNames().size(), refusedTries + 1); // one more connection, for r3
        // The tally covers the whole group and not just the resumed part: 1 + 1 sent, and the
        // earlier refusal still counts.
        QVERIFY(m_run->statuses().contains(QStringLiteral("2 sent, 1 refused, 0 uncertain.")));
        // One refused person does not keep the group from completing once the queue is worked off.
        QCOMPARE(m_run->field<QLineEdit>("subject")->text(), QString()); // completed: action 2
    }

    // Stop while the first of two messages is on its way: it is still delivered and recorded, no
    // second one starts, the run says it stopped, and a later Send resumes with the second.
    void stopDuringTransferLetsItFinish()
    {
        m_run->prefs().setValue(K::completionAction, 2);
        m_run->field<QLineEdit>("subject")->setText(QStringLiteral("Cleared"));
        QVERIFY(m_run->queueTeam({"first@example.org", "second@example.org"}));
        bool stopped = false;
        QObject::connect(&m_run->controller(), &VemkoController::statusShown, &m_run->controller(),
                         [&](const QString& text) {
                             if (text == kSending && !stopped) {
                                 stopped = true;
                                 // The press arrives while the transfer is under way: the client
                                 // may be writing the message already.
                                 m_run->controller().send();
                             }
                         });
        m_run->controller().send();
        QVERIFY(m_run->waitForStatus(kClosed));
        QVERIFY(m_run->waitUntilIdle());

        const QStringList expected =
            QStringList{QStringLiteral("Sending mail.")} + personLines(1, QStringLiteral("first@example.org")) +
            QStringList{kConnected, kSending, kSent,
                        kClosed,    kStopped, QStringLiteral("1 sent, 0 refused, 0 uncertain.")};
        QVERIFY2(linesMatch(m_run->datelessStatuses(), expected), qPrintable(m_run->statusLog()));
        QCOMPARE(m_run->controller().sentRecipients().entries(), QStringList{"first@example.org"});
        QCOMPARE(m_run->field<QLineEdit>("subject")->text(), QStringLiteral("Cleared")); // not completed
        QCOMPARE(m_run->controller().peopleQueue()->size(), 1);

        QVERIFY(m_run->sendAndWait());
        QCOMPARE(m_run->controller().sentRecipients().entries(),
                 QStringList({"first@example.org", "second@example.org"}));
        QCOMPARE(m_run->field<QLineEdit>("subject")->text(), QString());
    }

    // A wait for the server that runs out ends the exchange and the run: the button says Send
    // again, nothing is left running, and Send then resumes the queue.
    void timeoutEndsTheRun_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::addColumn<int>("mechanism");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("exchange");
        // Who gets mail from the second send. It differs by row, depending on whether the first
        // person is still queued after the timeout.
        QTest::addColumn<QStringList>("mailedOnResume");
        const QString next = QStringLiteral("next@example.org");
        // The wait ran out before any message was sent, so the first person is neither refused nor
        // uncertain and is mailed on resume.
        QTest::newRow("during authentication")
            << "authstall" << 1 << "one@example.org"
            << QStringList{kConnected, kMechanisms, kLost, kStopped, QStringLiteral("0 sent, 0 refused, 0 uncertain.")}
            << QStringList{QStringLiteral("one@example.org"), next};
        // The data had gone out, so the server may have the message. The person counts as
        // uncertain and is passed over on resume, so as not to be mailed twice.
        QTest::newRow("after the data") << "plain" << 0 << "stall-data@example.org"
                                        << QStringList{kConnected, kSending,
                                                       kLost,      kUncertain,
                                                       kStopped,   QStringLiteral("0 sent, 0 refused, 1 uncertain.")}
                                        << QStringList{next};
        // The connection is accepted but no greeting comes, hence kConnected followed directly by
        // kLost.
        QTest::newRow("before the greeting")
            << "silent" << 0 << "one@example.org"
            << QStringList{kConnected, kLost, kStopped, QStringLiteral("0 sent, 0 refused, 0 uncertain.")}
            << QStringList{QStringLiteral("one@example.org"), next};
    }

    void timeoutEndsTheRun()
    {
        QFETCH(QString, listener);
        QFETCH(int, mechanism);
        QFETCH(QString, first);
        QFETCH(QStringList, exchange);
        QFETCH(QStringList, mailedOnResume);

        m_run->usePort(listener);
        m_run->useAuthentication(mechanism);
        m_run->prefs().setValue(K::completionAction, 1);
        QVERIFY(m_run->queueTeam({first, "next@example.org"}));
        m_run->controller().send();
        QVERIFY(m_run->waitForStatus(kLost, 15000));
        QVERIFY(m_run->waitUntilIdle());

        const QStringList expected = QStringList{QStringLiteral("Sending mail.")} + personLines(1, first) + exchange;
        QVERIFY2(linesMatch(m_run->datelessStatuses(), expected), qPrintable(m_run->statusLog()));
        QVERIFY(!m_run->controller().isRunning());
        QCOMPARE(m_run->controller().mainWindow()->sendButton()->text(), QStringLiteral("Send"));
        QVERIFY(!m_run->controller().progressBar().isAnimating());
        QVERIFY(m_run->controller().sentRecipients().isEmpty());

        m_run->usePort(QStringLiteral("plain"));
        m_run->useAuthentication(0);
        QVERIFY(m_run->sendAndWait());
        QCOMPARE(m_run->controller().sentRecipients().entries(), mailedOnResume);
        QCOMPARE(m_run->controller().terminations, 1);
    }

    // An address typed into the field that is not one valid bare address is refused by name before
    // any connection (the address book already leaves such values out).
    void invalidAddressIsRefusedBeforeConnecting_data()
    {
        // Each row would reach a different or malformed recipient if passed on: two addresses in
        // one, a header form, or a query tail as in a mailto link.
        QTest::addColumn<QString>("address");
        QTest::newRow("display-name form") << "\"Ann\" <ann@example.org>";
        QTest::newRow("angle bracket") << "ann>@example.org";
        QTest::newRow("tab") << "ann\t@example.org";
        QTest::newRow("comma") << "ann@example.org,eve@example.org";
        QTest::newRow("blank") << "ann lee@example.org";
        QTest::newRow("query tail") << "ann@example.org?subject=hi";
    }
    void invalidAddressIsRefusedBeforeConnecting()
    {
        QFETCH(QString, address);
        m_run->setRecipient(address, QStringLiteral("Ann Example"));
        // No new transcript after the send means that no connection was made.
        const QStringList before = m_server.transcriptNames();
        QVERIFY(m_run->sendAndWait());
        const QString shown = QString(address).replace(QLatin1Char('\t'), QLatin1Char(' '));
        QVERIFY2(m_run->statuses().contains(
                     QStringLiteral("The address '%1' of Ann Example is not a valid e-mail address.").arg(shown)),
                 qPrintable(m_run->statusLog()));
        QVERIFY(m_run->controller().sentRecipients().isEmpty());
        // The person is counted as refused even though no server was asked, which the tally below
        // repeats.
        QCOMPARE(m_run->controller().run().sentList().refused().size(), 1);
        QCOMPARE(m_server.transcriptNames(), before);
        QCOMPARE(m_run->statuses().last(), QStringLiteral("0 sent, 1 refused, 0 uncertain."));
    }

    // A domain outside ASCII goes into the envelope and the header in its A-label form.
    void internationalDomainGoesOutAsALabels()
    {
        m_run->setRecipient(QStringLiteral("jo@bücher.example"), QStringLiteral("Jo"));
        QVERIFY(m_run->sendAndWait());
        // The Punycode form of the domain. ASCII domains need no such change, and the local part
        // "jo" stays as it is.
        const QString ascii = QStringLiteral("jo@xn--bcher-kva.example");
        const QList<QByteArray> arrived = m_server.messagesTo(ascii);
        // Only this test mails the address, so exactly one message may be there without a
        // snapshot.
        QVERIFY2(arrived.size() == 1, qPrintable(m_run->statusLog()));
        QVERIFY(arrived.first().contains("To: Jo <jo@xn--bcher-kva.example>"));
        // The record keeps the address as typed, not the form used on the wire.
        QCOMPARE(m_run->controller().sentRecipients().entries(), QStringList{"jo@bücher.example"});
    }

    // A 4xx reply defers the person: tried again after each retry delay, then the run stops with
    // them at the head of the queue; nobody after them is tried. A 421 to the message data is a
    // reply too: the server does not have the message, and the person is not uncertain.
    void deferredIsTriedAgainThenStops_data()
    {
        QTest::addColumn<QString>("deferred");
        QTest::addColumn<QString>("after");
        QTest::newRow("421 at RCPT") << "defer@example.org"
                                     << "after@example.org";
        QTest::newRow("421 after the data") << "defer-data@example.org"
                                            << "after-data@example.org";
    }
    void deferredIsTriedAgainThenStops()
    {
        QFETCH(QString, deferred);
        QFETCH(QString, after);
        m_run->prefs().setValue(K::retryDelays, QStringLiteral("1"));
        QVERIFY(m_run->queueTeam({deferred, after}));
        const QStringList before = m_server.transcriptNames();
        m_run->controller().send();
        QVERIFY(m_run->waitUntilIdle(20000)); // waiting for the retry counts as running
        QVERIFY2(std::any_of(m_run->statuses().begin(), m_run->statuses().end(),
                             [](const QString& line) {
                                 return QRegularExpression(
                                            QStringLiteral(R"(^Server busy \(421 .*\); trying again at \d\d:\d\d\.$)"))
                                     .match(line)
                                     .hasMatch();
                             }),
                 qPrintable(m_run->statusLog()));
        QCOMPARE(m_server.newTranscripts(QStringLiteral("plain"), before).size(), 2); // the first try and one more
        QVERIFY(m_server.messagesTo(after).isEmpty());
        QCOMPARE(m_run->controller().peopleQueue()->size(), 2);
        QCOMPARE(m_run->statuses().last(), QStringLiteral("0 sent, 0 refused, 0 uncertain."));
        QCOMPARE(m_run->controller().mainWindow()->sendButton()->text(), QStringLiteral("Send"));
    }

    // A setting missing at Send: the error, the stop, and nothing connected; the queue stays.
    void missingSettingStopsBeforeConnecting_data()
    {
        QTest::addColumn<int>("mechanism");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("error");
        QTest::newRow("no server") << 0 << kUser << QString()
                                   << "Error (NoServer): The outgoing SMTP server 'Address:' preference value has not "
                                      "been specified.";
        QTest::newRow("no user name") << 1 << QString() << "localhost"
                                      << "Error (NoUsername): The outgoing SMTP server 'Username:' preference value "
                                         "has not been specified.";
    }
    void missingSettingStopsBeforeConnecting()
    {
        QFETCH(int, mechanism);
        QFETCH(QString, user);
        QFETCH(QString, server);
        QFETCH(QString, error);
        m_run->useAuthentication(mechanism, user);
        m_run->prefs().setValue(K::serverAddress, server);
        QVERIFY(m_run->queueTeam({"one@example.org", "two@example.org"}));
        const QStringList before = m_server.transcriptNames();
        QVERIFY(m_run->sendAndWait());
        QTest::qWait(200);

        // The mailing cannot be made: nothing is sent, and the run's last lines say so.
        const QStringList expected{error, kStopped, QStringLiteral("0 sent, 0 refused, 0 uncertain.")};
        QVERIFY2(linesMatch(m_run->datelessStatuses(), expected), qPrintable(m_run->statusLog()));
        QCOMPARE(m_run->controller().mainWindow()->sendButton()->text(), QStringLiteral("Send"));
        QCOMPARE(m_run->controller().peopleQueue()->size(), 2);
        QCOMPARE(m_server.transcriptNames(), before);
    }

private:
    TestServer m_server;
    QTemporaryDir m_prefsDir;
    SmtpTimeouts m_timeouts;
    std::unique_ptr<MailingApp> m_run;
};

// As this class is declared in a .cpp file, its moc output is included below it.
QTEST_MAIN(TestMailing)
#include "tst_mailing.moc"
