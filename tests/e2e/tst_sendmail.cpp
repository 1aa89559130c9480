/*
 * Hands messages to a sendmail-style program and checks how its exit status, its error text or its
 * silence becomes a delivery outcome. The first tests call SendmailDelivery directly through
 * deliver(), with shell scripts that play the program, then with msmtp and Postfix relaying to the
 * test server. The later ones run whole mailings through MailingApp and look at the queue, the
 * sent list and the journal. Scripts and configuration files live in one temporary folder shared
 * by all tests, and script() gives each program a new name there.
 */
#include "E2eSupport.h"
#include "Preferences.h"
#include "SendJournal.h"
#include "SendmailDelivery.h"
#include "TestPostfix.h"
#include "VemkoController.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sysexits.h>

namespace {

// Lets a delivery run with no window: status lines are collected and the beep does nothing.
class QuietContext : public DeliveryContext
{
public:
    void statusMsg(const QString& message) override { lines << message; }
    void beep() override {}
    QStringList lines;
};

DeliveryRequest requestTo(const QString& to, const QString& program)
{
    DeliveryRequest request;
    request.from = QStringLiteral("ada@example.org");
    request.fromName = QStringLiteral("Ada");
    request.to = to;
    request.toName = QStringLiteral("Bob");
    request.subject = QStringLiteral("Handed over");
    request.contentType = ContentType::PlainText;
    // By sendmail's convention a line with a lone dot ends the message unless -i is given, so this
    // body would arrive cut short if the option were missing.
    request.plainBody = QStringLiteral("Hello Bob,\n.\nA line with a lone dot above.");
    request.sendmailPath = program;
    return request;
}

// Turns the callback into a return value. The wait keeps the event loop running, which the
// program's end and the callback depend on.
DeliveryOutcome deliver(const DeliveryRequest& request)
{
    QuietContext context;
    std::optional<DeliveryOutcome> outcome;
    (new SendmailDelivery)->send(request, context, [&outcome](const DeliveryOutcome& o) { outcome = o; });
    // After 30 s the answer is a made-up Failed. A test that expects Failed must therefore check
    // the reason or the code too, or a timeout would pass for the real thing.
    if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 30'000))
        return {DeliveryOutcome::Kind::Failed, QStringLiteral("no outcome"), std::nullopt, {}};
    return *outcome;
}

// A missing file reads as empty, so a program that never ran shows up as a mismatch in the
// caller's comparison.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

using namespace e2e;

class TestSendmail : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_server.start());
    }

    /// A stand-in program that records how it was called and ends with the status it is given.
    void exitStatusDecides_data()
    {
        // The kind travels as an int, a type QTest can store and print as it is. The reason is
        // only a part of the expected text.
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");

        QTest::newRow("accepted by the queue")
            << EX_OK << int(DeliveryOutcome::Kind::Accepted) << "handed to the local mail system";
        QTest::newRow("temporary failure") << EX_TEMPFAIL << int(DeliveryOutcome::Kind::Deferred) << "said: 75";
        QTest::newRow("no such user") << EX_NOUSER << int(DeliveryOutcome::Kind::Refused) << "said: 67";
        QTest::newRow("no such host") << EX_NOHOST << int(DeliveryOutcome::Kind::Refused) << "said: 68";
        QTest::newRow("bad data") << EX_DATAERR << int(DeliveryOutcome::Kind::Refused) << "said: 65";
        QTest::newRow("misconfigured") << EX_CONFIG << int(DeliveryOutcome::Kind::Failed) << "said: 78";
        // The script prints nothing for this status, so the reason has to be built from the number
        // itself.
        QTest::newRow("silent failure") << 1 << int(DeliveryOutcome::Kind::Failed) << "ended with status 1";
    }

    void exitStatusDecides()
    {
        QFETCH(int, status);
        QFETCH(int, kind);
        QFETCH(QString, reason);
        // The script writes its arguments one per line to "$0.args" and its input to "$0.in". For
        // 75 the rest becomes an echo of "said: 75" to stderr and "exit 75"; for 1 the echo is
        // left out. QString::arg() replaces only a % followed by a digit, so printf's %s stays.
        const QString program =
            script(QStringLiteral("printf '%s\\n' \"$@\" > \"$0.args\"\ncat > \"$0.in\"\n%1exit %2\n")
                       .arg(status == 1 ? QString() : QStringLiteral("echo \"said: %1\" >&2\n").arg(status))
                       .arg(status));
        // A recipient that looks like an option stays an address: it comes after "--".
        const QString to = QStringLiteral("-oQ/tmp/x@example.com");
        const DeliveryOutcome outcome = deliver(requestTo(to, program));
        QCOMPARE(int(outcome.kind), kind);
        QVERIFY2(outcome.reason.contains(reason), qPrintable(outcome.reason));
        // Comparing the whole list fixes the order as well: -f must be followed by the sender, and
        // "--" must stand right before the recipient.
        QCOMPARE(contentOf(program + ".args"), QByteArray("-i\n-f\nada@example.org\n--\n-oQ/tmp/x@example.com\n"));
        const QByteArray message = contentOf(program + ".in");
        QVERIFY(message.contains("Subject: Handed over\r\n"));
        // The dot must reach the program single and alone on its line. Doubling it is a matter for
        // SMTP, not for a program reading the message from its input.
        QVERIFY(message.contains("\r\n.\r\nA line with a lone dot above."));
    }

    void aProgramThatCannotRunFailsTheMessage()
    {
        const DeliveryOutcome outcome =
            deliver(requestTo(QStringLiteral("bob@example.com"), m_dir.filePath(QStringLiteral("no-such-program"))));
        QCOMPARE(outcome.kind, DeliveryOutcome::Kind::Failed);
        // Tells the real failure from the "no outcome" that deliver() gives on a timeout, which
        // has the same kind.
        QVERIFY2(outcome.reason.contains(QLatin1String("was not found")), qPrintable(outcome.reason));
    }

    void aBadAddressNeverReachesTheProgram()
    {
        // The script's only act is to leave a ".ran" file, so its absence proves that the address
        // with the line break was turned down before any program started.
        const QString program = script(QStringLiteral("touch \"$0.ran\"\nexit 0\n"));
        const DeliveryOutcome outcome = deliver(requestTo(QStringLiteral("bob@example.com\n-t"), program));
        QCOMPARE(outcome.kind, DeliveryOutcome::Kind::Refused);
        QVERIFY(!QFile::exists(program + ".ran"));
    }

    /// A program that takes the message and then hangs may have queued it.
    void aHangingProgramLeavesTheOutcomeUncertain()
    {
        // The deadline is static and holds for every later delivery. It is set back to two minutes
        // before the check, because a failing QCOMPARE returns at once.
        SendmailDelivery::setDeadline(std::chrono::milliseconds(500));
        // The script reads the whole message first, which is what makes the outcome doubtful. With
        // exec, sleep takes the shell's place, so ending the process leaves no child behind.
        const QString program = script(QStringLiteral("cat > /dev/null\nexec sleep 30\n"));
        const DeliveryOutcome outcome = deliver(requestTo(QStringLiteral("bob@example.com"), program));
        SendmailDelivery::setDeadline(std::chrono::minutes(2));
        QCOMPARE(outcome.kind, DeliveryOutcome::Kind::Uncertain);
    }

    /// msmtp, a real sendmail-compatible program, relaying to the test server.
    void msmtpRelaysTheMessage()
    {
        const QString program = msmtpProgram();
        if (program.isEmpty())
            QSKIP("msmtp is not installed (scripts/install-deps installs it)");

        const DeliveryOutcome accepted = deliver(requestTo(QStringLiteral("bob@example.com"), program));
        QCOMPARE(accepted.kind, DeliveryOutcome::Kind::Accepted);
        // msmtp talks to the server while it runs, so the message is already there when the
        // outcome comes and no wait is needed, unlike with Postfix.
        const QList<QByteArray> received = m_server.messagesTo(QStringLiteral("bob@example.com"));
        QCOMPARE(received.size(), 1);
        QVERIFY(received.first().contains("Subject: Handed over\r\n"));
        // The envelope sender is what was passed with -f, so this follows the address all the way
        // through the relay.
        QCOMPARE(m_server.envelopeTo(QStringLiteral("bob@example.com")).value("mail_from").toString(),
                 QStringLiteral("ada@example.org"));

        // The test server acts on the recipient's name: this one is refused for good, the next has
        // its connection closed.
        const DeliveryOutcome refused = deliver(requestTo(QStringLiteral("refuse-rcpt@example.com"), program));
        QCOMPARE(refused.kind, DeliveryOutcome::Kind::Refused);
        const DeliveryOutcome closing = deliver(requestTo(QStringLiteral("defer@example.com"), program));
        // msmtp ends a 421 at RCPT with EX_UNAVAILABLE, not EX_TEMPFAIL: a failure, in its own words.
        QCOMPARE(closing.kind, DeliveryOutcome::Kind::Failed);
        // The code is the program's exit status, not the SMTP reply that led to it.
        QCOMPARE(closing.code, std::optional<int>(EX_UNAVAILABLE));
        QVERIFY2(closing.reason.contains(QLatin1String("defer@example.com")), qPrintable(closing.reason));
    }

    /// A real Postfix queues the message and relays it to the test server on its own time.
    void postfixQueuesAndRelays()
    {
        if (const QString reason = TestPostfix::unavailable(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        TestPostfix postfix;
        QVERIFY2(postfix.start(m_server.port(QStringLiteral("plain"))), qPrintable(postfix.log()));
        const DeliveryOutcome outcome = deliver(requestTo(QStringLiteral("carol@example.com"), postfix.sendmail()));
        QCOMPARE(outcome.kind, DeliveryOutcome::Kind::Accepted);
        // Accepted means no more than queued here, so the arrival is polled for up to a minute,
        // and Postfix's log explains a failure.
        QVERIFY2(QTest::qWaitFor([&] { return !m_server.messagesTo(QStringLiteral("carol@example.com")).isEmpty(); },
                                 60'000),
                 qPrintable(postfix.log()));
        const QByteArray received = m_server.messagesTo(QStringLiteral("carol@example.com")).first();
        QVERIFY(received.contains("Subject: Handed over\r\n"));
        QVERIFY(received.contains("\r\n.\r\nA line with a lone dot above."));
        QCOMPARE(m_server.envelopeTo(QStringLiteral("carol@example.com")).value("mail_from").toString(),
                 QStringLiteral("ada@example.org"));
    }

    /// A group run with the system's mail program as its delivery method: each person arrives once,
    /// through msmtp and through a real Postfix, and no password is asked for.
    void aGroupRunGoesThroughTheMailProgram_data()
    {
        QTest::addColumn<QString>("relay");
        QTest::newRow("msmtp") << QStringLiteral("msmtp");
        QTest::newRow("postfix") << QStringLiteral("postfix");
    }

    void aGroupRunGoesThroughTheMailProgram()
    {
        QFETCH(QString, relay);
        // Stays null in the msmtp row, and the later steps use that to tell the two apart. It is
        // declared out here so that Postfix keeps running until the last message has arrived.
        std::unique_ptr<TestPostfix> postfix;
        QString program;
        if (relay == QLatin1String("msmtp")) {
            program = msmtpProgram();
            if (program.isEmpty())
                QSKIP("msmtp is not installed (scripts/install-deps installs it)");
        } else {
            if (const QString reason = TestPostfix::unavailable(); !reason.isEmpty())
                QSKIP(qPrintable(reason));
            postfix = std::make_unique<TestPostfix>();
            QVERIFY2(postfix->start(m_server.port(QStringLiteral("plain"))), qPrintable(postfix->log()));
            program = postfix->sendmail();
        }
        MailingApp app(m_server, m_dir.filePath(QStringLiteral("group-%1.conf").arg(relay)));
        app.prefs().setValue(PreferenceKeys::deliveryMethod, QStringLiteral("sendmail"));
        app.prefs().setValue(PreferenceKeys::sendmailPath, program);
        // A login that would need a password: the mail program's run never asks for one.
        app.useAuthentication(int(LoginMechanism::Plain), kUser, QString());
        // With no server address an SMTP delivery would have nowhere to go, so the run can succeed
        // only through the program.
        app.prefs().setValue(PreferenceKeys::serverAddress, QString());
        app.setMessage(QStringLiteral("Dear {toName}"));
        // The relay's name is part of each address, which keeps the two rows apart on the server
        // they share.
        const QStringList team{relay + QStringLiteral("-1@example.com"), relay + QStringLiteral("-2@example.com"),
                               relay + QStringLiteral("-3@example.com")};
        QVERIFY(app.queueTeam(team));
        QVERIFY(app.sendAndWait(60'000));
        QVERIFY2(app.statuses().contains(QStringLiteral("3 sent, 0 refused, 0 uncertain.")),
                 qPrintable(app.statusLog()));
        QCOMPARE(app.statuses().count(QStringLiteral("Handed to the local mail system.")), 3);
        // Compared as a list, so the people must also have been mailed in the order they were
        // queued.
        QCOMPARE(app.controller().sentRecipients().entries(), team);
        // History's reply for each: what the program's queue did with it.
        const QList<SendJournal::Run> runs = SendJournal::history(SendJournal::defaultFolder().value_or(QString()));
        QVERIFY(!runs.isEmpty());
        // The first run listed is taken as the one that just ended. The reply is the program's
        // outcome text, since there is no SMTP reply to record.
        QCOMPARE(runs.first().lastOutcome(team.last())->reply, QStringLiteral("handed to the local mail system"));
        for (const QString& address : team) {
            QVERIFY2(QTest::qWaitFor([&] { return !m_server.messagesTo(address).isEmpty(); }, 60'000),
                     qPrintable(postfix ? postfix->log() : address));
        }
        // Postfix may take its time: a second copy would have come by now.
        QTest::qWait(postfix ? 1000 : 0);
        // The wait above proves at least one copy each; this proves there is no second.
        for (const QString& address : team)
            QCOMPARE(m_server.messagesTo(address).size(), 1);
        // The placeholder is filled in per person: the second address, at index 1, belongs to
        // "Person Member2".
        QVERIFY(m_server.messagesTo(team.at(1)).first().contains("Dear Person Member2"));
    }

    /// Each exit status takes its outcome class in the run: a refusal goes on to the next person
    /// (as chosen), a deferral is tried again, and a failure stops the run with the person queued.
    void theRunTakesEachExitStatusAsItsOutcome()
    {
        // The loop leaves the last argument in $to, and that is the recipient. The input is read
        // to its end so that the writer never meets a closed pipe, even when the script is about
        // to fail. The start of the address picks the status: "nouser" gives 67, "nohost" 68,
        // "later" 75, "broken" 70, and any other address 0.
        const QString program = script(QStringLiteral("for a; do to=$a; done\ncat >/dev/null\n"
                                                      "case $to in\n"
                                                      "  nouser*) echo 'no such user' >&2; exit %1;;\n"
                                                      "  nohost*) exit %2;;\n"
                                                      "  later*) exit %3;;\n"
                                                      "  broken*) exit %4;;\n"
                                                      "esac\nexit 0\n")
                                           .arg(EX_NOUSER)
                                           .arg(EX_NOHOST)
                                           .arg(EX_TEMPFAIL)
                                           .arg(EX_SOFTWARE));
        MailingApp app(m_server, m_dir.filePath(QStringLiteral("statuses.conf")));
        app.prefs().setValue(PreferenceKeys::deliveryMethod, QStringLiteral("sendmail"));
        app.prefs().setValue(PreferenceKeys::sendmailPath, program);
        // Needed to get past the two refusals in the middle of the team; the people after them
        // would otherwise not be reached.
        app.prefs().setValue(PreferenceKeys::continueAfterRefusal, true);
        // One delay in the list allows one retry, which keeps the deferral short.
        app.prefs().setValue(PreferenceKeys::retryDelays, QStringLiteral("1"));
        app.setMessage(QStringLiteral("Dear {toName}"));
        QVERIFY(app.queueTeam(
            {"ok@example.com", "nouser@example.com", "nohost@example.com", "later@example.com", "broken@example.com"}));
        // Traced through: ok@ is sent, nouser@ and nohost@ are refused, and later@ is deferred,
        // tried again and given up. broken@ is not tried in this run, so its status is tested by
        // the second one.
        QVERIFY(app.sendAndWait(60'000));
        RunController& run = app.controller().run();
        QCOMPARE(run.sentRecipients().entries(), QStringList{QStringLiteral("ok@example.com")});
        QStringList refused;
        for (const SentList::Entry& entry : run.sentList().refused())
            refused << entry.address;
        QCOMPARE(refused, (QStringList{QStringLiteral("nouser@example.com"), QStringLiteral("nohost@example.com")}));
        // What the script wrote to stderr becomes the reply kept with the refused entry.
        QVERIFY2(run.sentList().refused().first().reply.contains(QLatin1String("no such user")),
                 qPrintable(run.sentList().refused().first().reply));
        // Deferred twice (the first try and its one retry), then given up: the run stops there,
        // with that person and the one after still queued.
        QVERIFY2(app.statusLog().contains(QStringLiteral("trying again at")), qPrintable(app.statusLog()));
        QVERIFY2(app.statuses().contains(QStringLiteral("1 sent, 2 refused, 0 uncertain.")),
                 qPrintable(app.statusLog()));
        QCOMPARE(run.peopleQueue()->size(), 2);
        // The deferred person must stay at the head, so that the next run would begin with them.
        QCOMPARE(run.peopleQueue()->first().primaryAddress(),
                 std::optional<QString>(QStringLiteral("later@example.com")));

        // A status no class names fails and stops the run, the person still queued.
        QVERIFY(app.queueTeam({"broken@example.com", "ok2@example.com"}));
        QVERIFY(app.sendAndWait(60'000));
        // Two again means that the new team took the place of the two left over, and that neither
        // of its members went out: the failure at the first stopped the run before ok2@.
        QCOMPARE(run.peopleQueue()->size(), 2);
        // The script says nothing for "broken", so the line gives the bare number, 70.
        QVERIFY2(app.statusLog().contains(QStringLiteral("ended with status %1").arg(EX_SOFTWARE)),
                 qPrintable(app.statusLog()));
    }

private:
    /// msmtp as a sendmail-compatible program relaying to the test server; empty when it is not installed.
    QString msmtpProgram()
    {
        // Searches the PATH and gives an empty string when nothing is found. The callers take an
        // empty result as the sign to skip.
        const QString msmtp = QStandardPaths::findExecutable(QStringLiteral("msmtp"));
        if (msmtp.isEmpty())
            return {};
        const QString config = m_dir.filePath(QStringLiteral("msmtprc"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        // Written anew on each call with the port of the "plain" listener, so the server must have
        // been started before. TLS and login are off because that listener is used without them.
        file.write(QStringLiteral("account default\nhost 127.0.0.1\nport %1\ntls off\nauth off\n")
                       .arg(m_server.port(QStringLiteral("plain")))
                       .toUtf8());
        file.close();
        // Only the owner may read or write it, as msmtp can insist on for a user's configuration.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // exec makes msmtp's exit status the script's own, which the outcome depends on, and "$@"
        // passes each argument on unsplit. The quotes around the two paths allow for spaces in
        // them.
        return script(QStringLiteral("exec '%1' -C '%2' \"$@\"\n").arg(msmtp, config));
    }

    // Writes a shell program around the body and returns its path. The counter gives every call a
    // new name, "sendmail-1", "sendmail-2" and so on, so the ".args", ".in" and ".ran" files of
    // one row are never read by another.
    QString script(const QString& body)
    {
        const QString path = m_dir.filePath(QStringLiteral("sendmail-%1").arg(++m_scripts));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("#!/bin/sh\n" + body.toUtf8());
        // Closing writes out what is buffered, and Linux refuses to run a file that is still open
        // for writing, so this has to come before the program is used.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Declared first and so destroyed last: the folder is removed only after the server has gone.
    QTemporaryDir m_dir;
    TestServer m_server;
    int m_scripts = 0;
};

QTEST_MAIN(TestSendmail)
#include "tst_sendmail.moc"
