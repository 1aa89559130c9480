/*
 * These tests fill a Dovecot inbox with stored mails and check which of them MailboxCheck matches
 * to a run's recipients, that checking leaves the inbox unchanged, and that moving takes away the
 * matched ones. checkBounces comes first, because its findings supply the UIDs that moveMatched
 * needs. Each test starts its own server, so counts cover the whole inbox, while the certificates
 * are made once and shared.
 */
#include "MailboxCheck.h"
#include "TestDovecot.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Needs VEMKO_SOURCE_DIR to point at the source tree. A file that cannot be opened gives empty
// bytes, not an error.
QByteArray fixture(const QString& name)
{
    QFile file(qEnvironmentVariable("VEMKO_SOURCE_DIR") + QStringLiteral("/tests/fixtures/bounces/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestMailboxCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (TestDovecot::program().isEmpty())
            QSKIP("Dovecot is not installed (scripts/install-deps installs dovecot-imapd)");
        QVERIFY(m_dir.isValid());
        QVERIFY(TestDovecot::makeCertificates(certs()));
    }

    /// An inbox holding reports about the run, one about mail it did not send, a person's reply
    /// and an automatic one: the run's reports are matched, nothing else, and the inbox is as it was
    /// until the user moves the matched reports away.
    void reportsAboutTheRunAreFoundAndOnlyMovedWhenAsked()
    {
        TestDovecot server;
        server.setMailboxes({QStringLiteral("Sent \\Sent"), QStringLiteral("Bounces")});
        QVERIFY2(server.start(certs()), qPrintable(server.error()));
        for (const char* name :
             {"dsn-failed.eml", "dsn-delayed.eml", "qmail.eml", "not-a-bounce.eml", "out-of-office.eml", "exim.eml"})
            QVERIFY(server.deliver(fixture(QLatin1String(name))));
        const QHash<QString, QString> sent = {
            {"run1.person1@example.org", "nobody@example.com"},
            {"run1.person2@example.org", "slow@example.com"},
            {"run1.person5@example.org", "full@example.com"},
            {"run1.person7@example.org", "bob@example.com"},
        };

        MailboxCheck check(account(server));
        std::optional<MailboxFindings> findings;
        check.checkBounces(QDate::currentDate(), sent, [&](const MailboxFindings& found) { findings = found; });
        QVERIFY(QTest::qWaitFor([&] { return findings.has_value(); }, 60'000));
        QCOMPARE(findings->error, QString());
        QStringList found;
        for (const BounceMatch& match : findings->bounces)
            found << match.address + QLatin1Char(' ') +
                         (match.recipient.kind == BouncedRecipient::Kind::Failed ? "failed " : "delayed ") +
                         match.recipient.status;
        found.sort();
        QCOMPARE(found, (QStringList{"full@example.com failed 5.2.2", "nobody@example.com failed 5.1.1",
                                     "slow@example.com delayed 4.4.7"}));
        // Six messages were delivered, so a count below six shows that at least one was passed
        // over without being read.
        QVERIFY2(findings->messagesRead < 6, "the person's reply was read");

        const QString inbox = server.maildir(QString());
        QCOMPARE(TestDovecot::storedFiles(inbox).size(), 6);
        // Looks for the Seen flag after the last colon of the file name; checking must not mark
        // anything as read.
        for (const QString& file : TestDovecot::storedFiles(inbox))
            QVERIFY2(!file.section(QLatin1Char(':'), -1).contains(QLatin1Char('S')), qPrintable(file));

        std::optional<QString> moved;
        // The UIDs come straight from the findings. Three of the six messages matched, so three
        // must stay in the inbox and three must arrive in Bounces.
        check.moveMatched(findings->matchedUids, "Bounces", [&](const QString& error) { moved = error; });
        QVERIFY(QTest::qWaitFor([&] { return moved.has_value(); }, 30'000));
        QCOMPARE(*moved, QString());
        QCOMPARE(TestDovecot::storedFiles(inbox).size(), 3);
        QCOMPARE(TestDovecot::storedFiles(server.maildir(QStringLiteral("Bounces"))).size(), 3);
    }

    void anUnreachableInboxSaysWhy()
    {
        TestDovecot server;
        QVERIFY2(server.start(certs()), qPrintable(server.error()));
        ImapAccount wrong = account(server);
        wrong.password = QStringLiteral("wrong");
        MailboxCheck check(wrong);
        std::optional<MailboxFindings> findings;
        // The map of sent mail is empty because the login fails before anything could be matched.
        // The failure arrives in the error field of the same findings that a successful check
        // delivers.
        check.checkBounces(QDate::currentDate(), {}, [&](const MailboxFindings& found) { findings = found; });
        QVERIFY(QTest::qWaitFor([&] { return findings.has_value(); }, 60'000));
        QVERIFY2(findings->error.contains(QLatin1String("refused the login")), qPrintable(findings->error));
    }

private:
    // Takes the server as an argument because each test has its own, and the port is known only
    // from that object. These tests use implicit TLS throughout.
    ImapAccount account(const TestDovecot& server) const
    {
        ImapAccount account;
        account.server = QStringLiteral("localhost");
        account.port = server.implicitPort();
        account.useSSL = true;
        account.username = QLatin1String(TestDovecot::User);
        account.password = QLatin1String(TestDovecot::Password);
        account.trustedCertificatesFile = certs() + QStringLiteral("/ca.pem");
        return account;
    }

    QString certs() const { return m_dir.filePath(QStringLiteral("certs")); }

    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestMailboxCheck)
#include "tst_mailboxcheck.moc"
