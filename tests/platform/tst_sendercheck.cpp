/*
 * Exercises SenderCheck in two halves: localFindings, which judges four settings at once without
 * DNS, and check(), which asks a name server and answers later through the domainChecked signal.
 * One DNS server is started for the whole run, and the tests that need it skip themselves if it
 * did not start, while the local table still runs. Each DNS test sets the name server first,
 * attaches a signal spy, calls check() and waits. The signal carries the domain and a list of
 * findings.
 */
#include "SenderCheck.h"
#include "TestDnsServer.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// name,text as dnsmasq's --txt-record takes them.
const char* const txtRecords[] = {
    "both.test,v=spf1 mx -all",
    "_dmarc.both.test,v=DMARC1; p=reject",
    "spf-only.test,v=spf1 include:_spf.mailhost.net ~all",
    "dmarc-only.test,google-site-verification=abc",
    "_dmarc.dmarc-only.test,v=DMARC1; p=none",
    "lookalike.test,v=spf10 nothing",
    "cached.test,v=spf1 -all",
};

} // namespace

class TestSenderCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Qt Test calls this once, before the other slots. Every record sits under the test domain
        // that is passed along with them.
        QStringList records;
        for (const char* record : txtRecords)
            records << QLatin1String(record);
        m_skipDns = m_dns.start({}, {QStringLiteral("test")}, records);
    }

    void localFindings_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("groupSize");
        QTest::addColumn<QStringList>("found"); // a word of each line, in order
        QTest::newRow("all well") << "ann@example.org"
                                  << "ann@example.org"
                                  << "mail.example.org" << 40 << QStringList{};
        QTest::newRow("a login that is no address") << "ann@example.org"
                                                    << "ann"
                                                    << "mail.example.org" << 40 << QStringList{};
        // Only one finding is expected although the server is foreign too: a server outside the
        // sender's domain is no problem in itself, a login there is.
        QTest::newRow("login at another domain") << "news@example.org"
                                                 << "ann@mailhost.net"
                                                 << "smtp.mailhost.net" << 40 << QStringList{"mailhost.net"};
        // Both spellings name one domain, the second in Punycode, so domains have to be brought to
        // a common form before they are compared.
        QTest::newRow("same domain, other case and IDN form") << "ann@Bücher.example"
                                                              << "ann@xn--bcher-kva.example"
                                                              << "mail.xn--bcher-kva.example" << 40 << QStringList{};
        QTest::newRow("free mail through another server") << "ann@gmail.com"
                                                          << "ann@gmail.com"
                                                          << "mail.example.org" << 40 << QStringList{"smtp.gmail.com"};
        QTest::newRow("free mail through its own server") << "ann@googlemail.com"
                                                          << "ann@googlemail.com"
                                                          << "smtp.gmail.com" << 40 << QStringList{};
        QTest::newRow("daily limit passed") << "ann@gmail.com"
                                            << "ann@gmail.com"
                                            << "smtp.gmail.com" << 800 << QStringList{"800"};
        // The limit follows the server, not the sender: example.org has none here, but the host,
        // matched regardless of case, does. The expected word is the limit as printed with its
        // comma, not the group size of 1200.
        QTest::newRow("daily limit of the server's provider") << "ann@example.org"
                                                              << "ann@example.org"
                                                              << "SMTP.mail.me.com" << 1200 << QStringList{"1,000"};
        // The limit is inclusive: exactly 1000 recipients still pass.
        QTest::newRow("within the limit") << "ann@icloud.com"
                                          << "ann@icloud.com"
                                          << "smtp.mail.me.com" << 1000 << QStringList{};
        QTest::newRow("the bridge on this machine") << "ann@proton.me"
                                                    << "ann@proton.me"
                                                    << "127.0.0.1" << 40 << QStringList{};
        // Two findings, the login before the server. The 900 recipients add no third, because
        // mail.example.org is not the server that the sender's provider limits.
        QTest::newRow("everything at once")
            << "ann@gmail.com"
            << "ann@example.org"
            << "mail.example.org" << 900 << QStringList{"example.org", "mail.example.org"};
    }
    void localFindings()
    {
        QFETCH(QString, from);
        QFETCH(QString, username);
        QFETCH(QString, server);
        QFETCH(int, groupSize);
        QFETCH(QStringList, found);
        const QStringList findings = SenderCheck::localFindings({from, username, server, groupSize});
        // A failed comparison leaves the test here, so the loop below can index both lists safely
        // by the same i.
        QCOMPARE(findings.size(), found.size());
        for (qsizetype i = 0; i < found.size(); ++i) {
            QVERIFY2(findings.at(i).contains(found.at(i)), qPrintable(findings.at(i)));
            // Each finding has to stay a single line.
            QVERIFY(!findings.at(i).contains(QLatin1Char('\n')));
        }
    }

    void domainRecords_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("SPF and DMARC") << "ann@both.test" << QStringList{};
        QTest::newRow("SPF only") << "ann@spf-only.test" << QStringList{"DMARC"};
        // The domain does have a TXT record, so getting an answer is not enough: its text must be
        // an SPF one.
        QTest::newRow("DMARC only, another TXT record") << "ann@dmarc-only.test" << QStringList{"SPF"};
        QTest::newRow("neither: no such name") << "ann@nothing.test" << QStringList{"SPF", "DMARC"};
        // The text begins with v=spf1, so a bare prefix test would wrongly accept it. The capitals
        // in the address also check that the domain is reported in lower case.
        QTest::newRow("v=spf10 is no SPF record") << "ann@LOOKALIKE.test" << QStringList{"SPF", "DMARC"};
    }
    void domainRecords()
    {
        QFETCH(QString, from);
        QFETCH(QStringList, found);
        if (!m_skipDns.isEmpty())
            QSKIP(qPrintable(m_skipDns));
        SenderCheck check;
        check.setNameserver(TestDnsServer::address);
        // The spy has to be connected before check() is called, or it could miss the signal.
        QSignalSpy checked(&check, &SenderCheck::domainChecked);
        check.check(from);
        QVERIFY(checked.wait(10000));
        QCOMPARE(checked.size(), 1);
        QCOMPARE(checked.first().at(0).toString(), from.mid(from.indexOf(QLatin1Char('@')) + 1).toLower());
        const QStringList findings = checked.first().at(1).toStringList();
        QCOMPARE(findings.size(), found.size());
        for (qsizetype i = 0; i < found.size(); ++i)
            QVERIFY2(findings.at(i).contains(found.at(i)), qPrintable(findings.at(i)));
        // This object is new and was given no cache file, so its answer can only have come from
        // DNS.
        QVERIFY(!check.answeredFromCache());
    }

    // Asked once a day: the second check, in this run of Vemko or the next, needs no DNS at all.
    void answersAreKeptForADay()
    {
        if (!m_skipDns.isEmpty())
            QSKIP(qPrintable(m_skipDns));
        QTemporaryDir dir;
        const QString cacheFile = dir.filePath(QStringLiteral("sender-checks.json"));
        // wait() counts only signals that arrive while it runs, so even an answer from the cache
        // must be emitted after check() has returned. The spy is local, so a repeated call sees
        // just its own answer.
        const auto checkOnce = [&cacheFile](SenderCheck& check) {
            QSignalSpy checked(&check, &SenderCheck::domainChecked);
            check.check(QStringLiteral("ann@cached.test"));
            return checked.wait(10000) ? checked.first().at(1).toStringList() : QStringList{QStringLiteral("none")};
        };
        SenderCheck first;
        first.setNameserver(TestDnsServer::address);
        first.setCacheFile(cacheFile);
        const QStringList found = checkOnce(first);
        QCOMPARE(found.size(), 1); // DMARC missing
        QVERIFY(!first.answeredFromCache());
        // The same object asked again must give the same findings, this time without DNS.
        QCOMPARE(checkOnce(first), found);
        QVERIFY(first.answeredFromCache());

        // A name server that answers nothing: only the file can give the answer.
        SenderCheck next;
        next.setNameserver(QHostAddress(QStringLiteral("127.77.0.54")));
        next.setCacheFile(cacheFile);
        QCOMPARE(checkOnce(next), found);
        QVERIFY(next.answeredFromCache());
        // The cache file must be readable by its owner and not by other users.
        QVERIFY(QFile(cacheFile).permissions() & QFileDevice::ReadOwner);
        QVERIFY(!(QFile(cacheFile).permissions() & QFileDevice::ReadOther));

        // A day later the answer is asked for again; a DNS that cannot answer gives no finding.
        QFile file(cacheFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray json = file.readAll();
        file.close();
        const QByteArray today = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).left(10).toLatin1();
        const QByteArray dayBefore =
            QDateTime::currentDateTimeUtc().addDays(-2).toString(Qt::ISODate).left(10).toLatin1();
        // Ages the entry by rewriting its date in place, the 10th becoming the 8th. This relies on
        // the file storing UTC dates in ISO form. Two days put the entry well past the limit,
        // where one day would leave it right at the edge.
        json.replace(today, dayBefore);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
        // Closing flushes the new text to disk before the next object reads it.
        file.close();
        SenderCheck stale;
        stale.setNameserver(QHostAddress(QStringLiteral("127.77.0.54")));
        stale.setCacheFile(cacheFile);
        QSignalSpy checked(&stale, &SenderCheck::domainChecked);
        stale.check(QStringLiteral("ann@cached.test"));
        // The wait is longer than elsewhere because the signal comes only once the unanswered
        // queries have been given up.
        QVERIFY(checked.wait(30000));
        QVERIFY(!stale.answeredFromCache());
        // The same domain had one finding before. An empty list shows that silence from DNS is not
        // taken for a missing record, and that the expired finding is not reused.
        QCOMPARE(checked.first().at(1).toStringList(), QStringList());
    }

    void aNewCheckAbandonsTheOldOne()
    {
        if (!m_skipDns.isEmpty())
            QSKIP(qPrintable(m_skipDns));
        SenderCheck check;
        check.setNameserver(TestDnsServer::address);
        QSignalSpy checked(&check, &SenderCheck::domainChecked);
        // This domain would give two findings, but the second call follows before the event loop
        // can deliver any answer.
        check.check(QStringLiteral("ann@nothing.test"));
        check.check(QStringLiteral("ann@both.test"));
        QVERIFY(checked.wait(10000));
        // Leaves time for a late signal from the first check; without this pause the count below
        // could pass too early.
        QTest::qWait(200);
        QCOMPARE(checked.size(), 1);
        QCOMPARE(checked.first().at(0).toString(), QStringLiteral("both.test"));
    }

private:
    TestDnsServer m_dns;
    // Empty when the DNS server runs, otherwise the reason shown for each skipped test.
    QString m_skipDns;
};

// Gives the tests an event loop, which the signals need, without requiring a display.
QTEST_GUILESS_MAIN(TestSenderCheck)
#include "tst_sendercheck.moc"
