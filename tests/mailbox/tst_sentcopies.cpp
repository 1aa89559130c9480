/*
 * These tests check where SentCopies stores copies of sent mail and how it reports those it could
 * not store. Each test queues several copies with keep(), runs the event loop until idle() is
 * true, and then compares the signals, missing() and the server's contents. Dovecot serves the
 * tests of folder choice and login; TestImapServer serves those that need a connection cut at a
 * chosen append, and records events that can be counted.
 */
#include "SentCopies.h"
#include "TestDovecot.h"
#include "TestImapServer.h"

#include <QDirIterator>

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace {

QByteArrayList storedMessages(const QString& maildir)
{
    return TestDovecot::storedMessages(maildir);
}

// The same number gives the same bytes, so the tests call this once to queue a copy and again to
// build the expected contents.
QByteArray message(int n)
{
    return "From: ada@example.org\r\nTo: person" + QByteArray::number(n) + "@example.org\r\nSubject: copy " +
           QByteArray::number(n) + "\r\n\r\nbody " + QByteArray::number(n) + "\r\n";
}

} // namespace

class TestSentCopies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The certificates are made once for all rows; the servers are started per row because the
    // mailboxes or the dropped appends differ.
    void initTestCase()
    {
        if (TestDovecot::program().isEmpty())
            QSKIP("Dovecot is not installed (scripts/install-deps installs dovecot-imapd)");
        QVERIFY(m_dir.isValid());
        QVERIFY(TestDovecot::makeCertificates(certs()));
    }

    void copiesGoToTheSentFolder_data()
    {
        QTest::addColumn<QStringList>("mailboxes");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("folder");  ///< where the copies land, empty when nowhere
        QTest::addColumn<QString>("failure"); ///< the start of the one failure reported

        // Gesendet, which the next row shows to be accepted by name, is present here as well. The
        // copies must still go to Copies, so the mark takes precedence over a usual name.
        QTest::newRow("the folder marked \\Sent")
            << QStringList{"Gesendet", "Copies \\Sent"} << TestDovecot::Password << "Copies" << QString();
        QTest::newRow("a usual name when none is marked")
            << QStringList{"Archive", "Gesendet"} << TestDovecot::Password << "Gesendet" << QString();
        QTest::newRow("no Sent folder") << QStringList{"Archive"} << TestDovecot::Password << QString()
                                        << "The mail account has no Sent folder";
        QTest::newRow("login refused") << QStringList{"Sent \\Sent"} << "wrong" << QString()
                                       << "The mail server localhost refused the login";
    }

    void copiesGoToTheSentFolder()
    {
        QFETCH(QStringList, mailboxes);
        QFETCH(QString, password);
        QFETCH(QString, folder);
        QFETCH(QString, failure);

        TestDovecot server;
        server.setMailboxes(mailboxes);
        QVERIFY2(server.start(certs()), qPrintable(server.error()));
        ImapAccount account;
        account.server = QStringLiteral("localhost");
        account.port = server.starttlsPort();
        account.useSSL = false;
        account.username = QLatin1String(TestDovecot::User);
        account.password = password;
        account.trustedCertificatesFile = certs() + QStringLiteral("/ca.pem");

        SentCopies copies(account);
        QSignalSpy failed(&copies, &SentCopies::failed);
        QSignalSpy drained(&copies, &SentCopies::drained);
        // The three copies are queued without running the event loop in between, so they wait
        // together and have to be worked off in turn.
        for (int n = 1; n <= 3; ++n)
            copies.keep(QStringLiteral("person%1@example.org").arg(n), message(n));
        QVERIFY(QTest::qWaitFor([&] { return copies.idle(); }, 60'000));
        QVERIFY(!drained.isEmpty());

        if (failure.isEmpty()) {
            QCOMPARE(failed.size(), 0);
            QCOMPARE(copies.missing(), QStringList());
            QCOMPARE(copies.folder(), folder);
            // Compared as lists, so the order counts as well as the contents: the copies must be
            // stored in the order they were kept.
            QCOMPARE(storedMessages(server.maildir(folder)), (QByteArrayList{message(1), message(2), message(3)}));
            // One login for three copies shows that the connection is reused. The check polls
            // because the log may be written a little later.
            QTRY_COMPARE_WITH_TIMEOUT(server.log().count(QStringLiteral("imap-login: Info: Login:")), 1, 10000);
        } else {
            // The three copies fail for the same reason, yet one failure is reported. missing()
            // still names each of them, by the address given to keep().
            QCOMPARE(failed.size(), 1);
            QVERIFY2(failed.first().first().toString().startsWith(failure),
                     qPrintable(failed.first().first().toString()));
            QCOMPARE(copies.missing(),
                     (QStringList{"person1@example.org", "person2@example.org", "person3@example.org"}));
        }
    }

    // A connection lost in the middle of an append loses that copy only: it is reported once and
    // counted missing, and the next copy goes over a fresh connection with a fresh login.
    void aDroppedAppendMissesOnlyThatCopy_data()
    {
        QTest::addColumn<bool>("implicitTls");
        // The numbers of the appends during which the server cuts the connection, counted from 1.
        QTest::addColumn<QList<int>>("drops");
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<int>("logins");

        // The first connection is lost with copy 1 and the second carries copies 2 to 4, which
        // makes two logins.
        QTest::newRow("the first copy, STARTTLS") << false << QList<int>{1} << QStringList{"person1@example.org"} << 2;
        // Connection one stores copy 1 and is lost with copy 2, connection two is lost with copy
        // 3, and connection three stores copy 4: three logins for two lost copies.
        QTest::newRow("two copies, implicit TLS")
            << true << QList<int>{2, 3} << QStringList{"person2@example.org", "person3@example.org"} << 3;
    }

    void aDroppedAppendMissesOnlyThatCopy()
    {
        QFETCH(bool, implicitTls);
        QFETCH(QList<int>, drops);
        QFETCH(QStringList, missing);
        QFETCH(int, logins);

        TestImapServer server;
        QVERIFY(server.start(certs(), drops));
        ImapAccount account;
        account.server = QStringLiteral("localhost");
        account.port = implicitTls ? server.implicitPort() : server.starttlsPort();
        account.useSSL = implicitTls;
        account.username = QLatin1String(TestImapServer::User);
        account.password = QLatin1String(TestImapServer::Password);
        account.trustedCertificatesFile = certs() + QStringLiteral("/ca.pem");

        SentCopies copies(account);
        // Shorter than the 60 seconds the test waits below, so that a stalled command can time out
        // within that wait.
        copies.session().setTimeoutSeconds(10);
        QSignalSpy failed(&copies, &SentCopies::failed);
        QSignalSpy copied(&copies, &SentCopies::copied);
        for (int n = 1; n <= 4; ++n)
            copies.keep(QStringLiteral("person%1@example.org").arg(n), message(n));
        QVERIFY(QTest::qWaitFor([&] { return copies.idle(); }, 60'000));

        // One report is expected even in the row with two lost copies; missing() carries the full
        // list.
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.first().first().toString().contains(QStringLiteral("connection to localhost was lost")),
                 qPrintable(failed.first().first().toString()));
        QCOMPARE(copies.missing(), missing);
        // The signal comes for each of the four copies, including the lost ones, so it means that
        // a copy has been dealt with and not that it was stored.
        QCOMPARE(copied.size(), 4);
        // What remains after leaving out the missing addresses, in the order of keep(). With
        // copies 2 and 3 lost, that is messages 1 and 4.
        QByteArrayList expected;
        for (int n = 1; n <= 4; ++n)
            if (!missing.contains(QStringLiteral("person%1@example.org").arg(n)))
                expected << message(n);
        QCOMPARE(server.stored(), expected);
        const QStringList events = server.events();
        // Logins and connections must be equal in number: each new connection logs in once, and
        // none is opened without being used.
        QCOMPARE(events.filter(QStringLiteral("login ")).size(), logins);
        QCOMPARE(events.filter(QStringLiteral("connect ")).size(), logins);
        QCOMPARE(events.filter(QStringLiteral("append-stored")).size(), expected.size());
        // The event ends with the folder and the flags of the append, so this checks that the copy
        // went to Sent already marked as read.
        QVERIFY(events.filter(QStringLiteral("append-stored")).first().endsWith(QStringLiteral("Sent (\\Seen)")));
    }

private:
    QString certs() const { return m_dir.filePath(QStringLiteral("certs")); }

    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestSentCopies)
#include "tst_sentcopies.moc"
