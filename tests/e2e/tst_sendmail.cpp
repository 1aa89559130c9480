#include "E2eSupport.h"
#include "SendmailDelivery.h"
#include "TestPostfix.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sysexits.h>

namespace {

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
    request.plainBody = QStringLiteral("Hello Bob,\n.\nA line with a lone dot above.");
    request.sendmailPath = program;
    return request;
}

DeliveryOutcome deliver(const DeliveryRequest& request)
{
    QuietContext context;
    std::optional<DeliveryOutcome> outcome;
    (new SendmailDelivery)->send(request, context, [&outcome](const DeliveryOutcome& o) { outcome = o; });
    if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 30'000))
        return {DeliveryOutcome::Kind::Failed, QStringLiteral("no outcome"), std::nullopt, {}};
    return *outcome;
}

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
        QTest::newRow("silent failure") << 1 << int(DeliveryOutcome::Kind::Failed) << "ended with status 1";
    }

    void exitStatusDecides()
    {
        QFETCH(int, status);
        QFETCH(int, kind);
        QFETCH(QString, reason);
        const QString program =
            script(QStringLiteral("printf '%s\\n' \"$@\" > \"$0.args\"\ncat > \"$0.in\"\n%1exit %2\n")
                       .arg(status == 1 ? QString() : QStringLiteral("echo \"said: %1\" >&2\n").arg(status))
                       .arg(status));
        // A recipient that looks like an option stays an address: it comes after "--".
        const QString to = QStringLiteral("-oQ/tmp/x@example.com");
        const DeliveryOutcome outcome = deliver(requestTo(to, program));
        QCOMPARE(int(outcome.kind), kind);
        QVERIFY2(outcome.reason.contains(reason), qPrintable(outcome.reason));
        QCOMPARE(contentOf(program + ".args"), QByteArray("-i\n-f\nada@example.org\n--\n-oQ/tmp/x@example.com\n"));
        const QByteArray message = contentOf(program + ".in");
        QVERIFY(message.contains("Subject: Handed over\r\n"));
        QVERIFY(message.contains("\r\n.\r\nA line with a lone dot above."));
    }

    void aProgramThatCannotRunFailsTheMessage()
    {
        const DeliveryOutcome outcome =
            deliver(requestTo(QStringLiteral("bob@example.com"), m_dir.filePath(QStringLiteral("no-such-program"))));
        QCOMPARE(outcome.kind, DeliveryOutcome::Kind::Failed);
        QVERIFY2(outcome.reason.contains(QLatin1String("was not found")), qPrintable(outcome.reason));
    }

    void aBadAddressNeverReachesTheProgram()
    {
        const QString program = script(QStringLiteral("touch \"$0.ran\"\nexit 0\n"));
        const DeliveryOutcome outcome = deliver(requestTo(QStringLiteral("bob@example.com\n-t"), program));
        QCOMPARE(outcome.kind, DeliveryOutcome::Kind::Refused);
        QVERIFY(!QFile::exists(program + ".ran"));
    }

    /// A program that takes the message and then hangs may have queued it.
    void aHangingProgramLeavesTheOutcomeUncertain()
    {
        SendmailDelivery::setDeadline(std::chrono::milliseconds(500));
        const QString program = script(QStringLiteral("cat > /dev/null\nexec sleep 30\n"));
        const DeliveryOutcome outcome = deliver(requestTo(QStringLiteral("bob@example.com"), program));
        SendmailDelivery::setDeadline(std::chrono::minutes(2));
        QCOMPARE(outcome.kind, DeliveryOutcome::Kind::Uncertain);
    }

    /// msmtp, a real sendmail-compatible program, relaying to the test server.
    void msmtpRelaysTheMessage()
    {
        const QString msmtp = QStandardPaths::findExecutable(QStringLiteral("msmtp"));
        if (msmtp.isEmpty())
            QSKIP("msmtp is not installed (scripts/install-deps installs it)");
        const QString config = m_dir.filePath(QStringLiteral("msmtprc"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("account default\nhost 127.0.0.1\nport %1\ntls off\nauth off\n")
                       .arg(m_server.port(QStringLiteral("plain")))
                       .toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        const QString program = script(QStringLiteral("exec '%1' -C '%2' \"$@\"\n").arg(msmtp, config));

        const DeliveryOutcome accepted = deliver(requestTo(QStringLiteral("bob@example.com"), program));
        QCOMPARE(accepted.kind, DeliveryOutcome::Kind::Accepted);
        const QList<QByteArray> received = m_server.messagesTo(QStringLiteral("bob@example.com"));
        QCOMPARE(received.size(), 1);
        QVERIFY(received.first().contains("Subject: Handed over\r\n"));
        QCOMPARE(m_server.envelopeTo(QStringLiteral("bob@example.com")).value("mail_from").toString(),
                 QStringLiteral("ada@example.org"));

        const DeliveryOutcome refused = deliver(requestTo(QStringLiteral("refuse-rcpt@example.com"), program));
        QCOMPARE(refused.kind, DeliveryOutcome::Kind::Refused);
        const DeliveryOutcome closing = deliver(requestTo(QStringLiteral("defer@example.com"), program));
        // msmtp ends a 421 at RCPT with EX_UNAVAILABLE, not EX_TEMPFAIL: a failure, in its own words.
        QCOMPARE(closing.kind, DeliveryOutcome::Kind::Failed);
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
        QVERIFY2(QTest::qWaitFor([&] { return !m_server.messagesTo(QStringLiteral("carol@example.com")).isEmpty(); },
                                 60'000),
                 qPrintable(postfix.log()));
        const QByteArray received = m_server.messagesTo(QStringLiteral("carol@example.com")).first();
        QVERIFY(received.contains("Subject: Handed over\r\n"));
        QVERIFY(received.contains("\r\n.\r\nA line with a lone dot above."));
        QCOMPARE(m_server.envelopeTo(QStringLiteral("carol@example.com")).value("mail_from").toString(),
                 QStringLiteral("ada@example.org"));
    }

private:
    QString script(const QString& body)
    {
        const QString path = m_dir.filePath(QStringLiteral("sendmail-%1").arg(++m_scripts));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("#!/bin/sh\n" + body.toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QTemporaryDir m_dir;
    TestServer m_server;
    int m_scripts = 0;
};

QTEST_MAIN(TestSendmail)
#include "tst_sendmail.moc"
