#include "MailServerDiscovery.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using Tls = MailServerSettings::Tls;
Q_DECLARE_METATYPE(MailServerSettings::Tls)

namespace {

// QDnsLookup in Qt 6.4 always asks port 53, so the test's DNS server listens there, on a loopback
// address nothing else uses; the test runs in a network namespace of its own to be allowed to.
const QHostAddress nameserver(QStringLiteral("127.77.0.53"));

// _service._tcp.domain,target,port,priority,weight as dnsmasq's --srv-host takes them; no target is ".".
const char* const srvRecords[] = {
    "_submissions._tcp.both.test,smtps.both.test,465",
    "_submission._tcp.both.test,plain.both.test,587",
    "_submission._tcp.submission-only.test,mail.submission-only.test,587",
    "_submissions._tcp.refused.test",
    "_submission._tcp.refused.test",
    "_submissions._tcp.no-implicit.test",
    "_submission._tcp.no-implicit.test,mail.no-implicit.test,2587",
    "_submissions._tcp.ranked.test,backup.ranked.test,465,20,100",
    "_submissions._tcp.ranked.test,light.ranked.test,1465,10,1",
    "_submissions._tcp.ranked.test,heavy.ranked.test,2465,10,50",
    "_submissions._tcp.xn--bcher-kva.test,mail.xn--bcher-kva.test,465",
    "_submissions._tcp.abandoned.test,abandoned.test,465",
    // The table wins over DNS for a known provider.
    "_submissions._tcp.gmail.com,wrong.example,1",
};

} // namespace

class TestMailServerDiscovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const QString dnsmasq = QStandardPaths::findExecutable(QStringLiteral("dnsmasq"),
                                                               {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (dnsmasq.isEmpty()) {
            m_skipDns = QStringLiteral("dnsmasq is not installed (Debian package dnsmasq-base)");
            return;
        }
        QStringList args{QStringLiteral("--no-daemon"), QStringLiteral("--conf-file=/dev/null"),
                         QStringLiteral("--no-resolv"), QStringLiteral("--no-hosts"), QStringLiteral("--pid-file="),
                         QStringLiteral("--user=root"), QStringLiteral("--group=root"), QStringLiteral("--port=53"),
                         QStringLiteral("--bind-interfaces"), QStringLiteral("--log-facility=-"),
                         QStringLiteral("--listen-address=") + nameserver.toString(),
                         // Names without records are answered "no such name" at once, not forwarded.
                         QStringLiteral("--local=/test/"), QStringLiteral("--local=/gmail.com/")};
        for (const char* record : srvRecords)
            args << QStringLiteral("--srv-host=") + QLatin1String(record);
        m_dns.setProgram(dnsmasq);
        m_dns.setArguments(args);
        m_dns.setProcessChannelMode(QProcess::MergedChannels);
        m_dns.start();
        // dnsmasq opens its sockets before it logs "started", and exits when it cannot.
        QString log;
        while (m_dns.waitForReadyRead(5000)) {
            log += QString::fromLocal8Bit(m_dns.readAll());
            if (log.contains(QLatin1String("started,")))
                return;
        }
        m_dns.waitForFinished(2000);
        m_skipDns = QStringLiteral("dnsmasq cannot serve on ") + nameserver.toString() +
                    QStringLiteral(":53 (needs a network namespace of its own, tests/e2e/in-own-network): ") + log +
                    QString::fromLocal8Bit(m_dns.readAll());
    }

    void cleanupTestCase()
    {
        if (m_dns.state() != QProcess::NotRunning) {
            m_dns.terminate();
            m_dns.waitForFinished(5000);
        }
    }

    void providerTable_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host"); // empty: not in the table
        QTest::addColumn<int>("port");
        QTest::addColumn<Tls>("tls");
        QTest::addColumn<bool>("appPassword");

        QTest::newRow("gmail") << "ann@gmail.com"
                               << "smtp.gmail.com" << 465 << Tls::Implicit << true;
        QTest::newRow("googlemail, any case") << "Ann@GoogleMail.COM"
                                              << "smtp.gmail.com" << 465 << Tls::Implicit << true;
        QTest::newRow("outlook") << "ann@outlook.com"
                                 << "smtp-mail.outlook.com" << 587 << Tls::StartTls << false;
        QTest::newRow("hotmail") << "ann@hotmail.com"
                                 << "smtp-mail.outlook.com" << 587 << Tls::StartTls << false;
        QTest::newRow("live") << "ann@live.com"
                              << "smtp-mail.outlook.com" << 587 << Tls::StartTls << false;
        QTest::newRow("msn") << "ann@msn.com"
                             << "smtp-mail.outlook.com" << 587 << Tls::StartTls << false;
        QTest::newRow("yahoo") << "ann@yahoo.com"
                               << "smtp.mail.yahoo.com" << 465 << Tls::Implicit << true;
        QTest::newRow("icloud") << "ann@icloud.com"
                                << "smtp.mail.me.com" << 587 << Tls::StartTls << true;
        QTest::newRow("me.com") << "ann@me.com"
                                << "smtp.mail.me.com" << 587 << Tls::StartTls << true;
        QTest::newRow("mac.com") << "ann@mac.com"
                                 << "smtp.mail.me.com" << 587 << Tls::StartTls << true;
        QTest::newRow("gmx.de") << "ann@gmx.de"
                                << "mail.gmx.net" << 587 << Tls::StartTls << false;
        QTest::newRow("gmx.net") << "ann@gmx.net"
                                 << "mail.gmx.net" << 587 << Tls::StartTls << false;
        QTest::newRow("gmx.at") << "ann@gmx.at"
                                << "mail.gmx.net" << 587 << Tls::StartTls << false;
        QTest::newRow("gmx.ch") << "ann@gmx.ch"
                                << "mail.gmx.net" << 587 << Tls::StartTls << false;
        QTest::newRow("gmx.com") << "ann@gmx.com"
                                 << "mail.gmx.com" << 587 << Tls::StartTls << false;
        QTest::newRow("web.de") << "ann@web.de"
                                << "smtp.web.de" << 587 << Tls::StartTls << false;
        QTest::newRow("t-online") << "ann@t-online.de"
                                  << "securesmtp.t-online.de" << 465 << Tls::Implicit << false;
        QTest::newRow("posteo") << "ann@posteo.de"
                                << "posteo.de" << 587 << Tls::StartTls << false;
        QTest::newRow("mailbox.org") << "ann@mailbox.org"
                                     << "smtp.mailbox.org" << 465 << Tls::Implicit << false;
        QTest::newRow("fastmail") << "ann@fastmail.com"
                                  << "smtp.fastmail.com" << 465 << Tls::Implicit << true;
        QTest::newRow("zoho") << "ann@zoho.com"
                              << "smtp.zoho.com" << 465 << Tls::Implicit << false;
        QTest::newRow("proton.me") << "ann@proton.me"
                                   << "127.0.0.1" << 1025 << Tls::StartTls << false;
        QTest::newRow("protonmail") << "ann@protonmail.com"
                                    << "127.0.0.1" << 1025 << Tls::StartTls << false;
        QTest::newRow("root dot") << "ann@gmail.com."
                                  << "smtp.gmail.com" << 465 << Tls::Implicit << true;
        QTest::newRow("quoted @ in the local part") << "\"a@b\"@web.de"
                                                    << "smtp.web.de" << 587 << Tls::StartTls << false;
        QTest::newRow("unknown domain") << "ann@example.org"
                                        << "" << 0 << Tls::None << false;
        QTest::newRow("subdomain is another server") << "ann@mail.gmail.com"
                                                     << "" << 0 << Tls::None << false;
        QTest::newRow("look-alike domain") << "ann@notgmail.com"
                                           << "" << 0 << Tls::None << false;
        QTest::newRow("no @") << "gmail.com"
                              << "" << 0 << Tls::None << false;
        QTest::newRow("nothing before @") << "@gmail.com"
                                          << "" << 0 << Tls::None << false;
        QTest::newRow("empty") << ""
                               << "" << 0 << Tls::None << false;
    }
    void providerTable()
    {
        QFETCH(QString, address);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(Tls, tls);
        QFETCH(bool, appPassword);

        const auto found = knownProvider(address);
        if (host.isEmpty()) {
            QVERIFY2(!found, qPrintable(found ? found->host : QString()));
            return;
        }
        QVERIFY(found);
        QCOMPARE(found->host, host);
        QCOMPARE(found->port, port);
        QCOMPARE(found->tls, tls);
        QCOMPARE(!found->appPasswordUrl.isEmpty(), appPassword);
        if (appPassword)
            QVERIFY(found->appPasswordUrl.startsWith(QLatin1String("https://")));
        QVERIFY(!found->provider.isEmpty());
        QVERIFY(found->loginForm == QLatin1String("address") || found->loginForm == QLatin1String("localpart"));
    }

    void srvLookup_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host"); // empty: nothing found
        QTest::addColumn<int>("port");
        QTest::addColumn<Tls>("tls");

        QTest::newRow("submissions first") << "ann@both.test"
                                           << "smtps.both.test" << 465 << Tls::Implicit;
        QTest::newRow("only submission") << "ann@submission-only.test"
                                         << "mail.submission-only.test" << 587 << Tls::StartTls;
        QTest::newRow("no records") << "ann@none.test"
                                    << "" << 0 << Tls::None;
        QTest::newRow("both refused with .") << "ann@refused.test"
                                             << "" << 0 << Tls::None;
        QTest::newRow("submissions refused with .") << "ann@no-implicit.test"
                                                    << "mail.no-implicit.test" << 2587 << Tls::StartTls;
        QTest::newRow("lowest priority, then highest weight") << "ann@ranked.test"
                                                              << "heavy.ranked.test" << 2465 << Tls::Implicit;
        QTest::newRow("internationalised domain") << "ann@Bücher.test"
                                                  << "mail.xn--bcher-kva.test" << 465 << Tls::Implicit;
        QTest::newRow("table before DNS") << "ann@gmail.com"
                                          << "smtp.gmail.com" << 465 << Tls::Implicit;
        QTest::newRow("no domain") << "ann@"
                                   << "" << 0 << Tls::None;
    }
    void srvLookup()
    {
        QFETCH(QString, address);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(Tls, tls);
        if (!m_skipDns.isEmpty())
            QSKIP(qPrintable(m_skipDns));

        MailServerDiscovery discovery;
        discovery.setNameserver(nameserver);
        QSignalSpy spy(&discovery, &MailServerDiscovery::finished);
        discovery.discover(address);
        QCOMPARE(spy.count(), 0); // never from inside discover(), even for a table hit
        QVERIFY(spy.wait(10000));
        const auto found = spy.at(0).at(0).value<std::optional<MailServerSettings>>();
        QTest::qWait(50);
        QCOMPARE(spy.count(), 1);
        if (host.isEmpty()) {
            QVERIFY2(!found, qPrintable(found ? found->host : QString()));
            return;
        }
        QVERIFY(found);
        QCOMPARE(found->host, host);
        QCOMPARE(found->port, port);
        QCOMPARE(found->tls, tls);
        QCOMPARE(found->loginForm, QStringLiteral("address"));
        QCOMPARE(found->provider.isEmpty(), !knownProvider(address));
    }

    void newDiscoveryAbandonsTheRunningOne()
    {
        if (!m_skipDns.isEmpty())
            QSKIP(qPrintable(m_skipDns));
        MailServerDiscovery discovery;
        discovery.setNameserver(nameserver);
        QSignalSpy spy(&discovery, &MailServerDiscovery::finished);
        discovery.discover(QStringLiteral("ann@abandoned.test"));
        discovery.discover(QStringLiteral("ann@gmail.com"));
        discovery.discover(QStringLiteral("ann@submission-only.test"));
        QVERIFY(spy.wait(10000));
        QTest::qWait(200);
        QCOMPARE(spy.count(), 1);
        const auto found = spy.at(0).at(0).value<std::optional<MailServerSettings>>();
        QVERIFY(found);
        QCOMPARE(found->host, QStringLiteral("mail.submission-only.test"));
    }

private:
    QProcess m_dns;
    QString m_skipDns;
};

QTEST_GUILESS_MAIN(TestMailServerDiscovery)
#include "tst_mailserverdiscovery.moc"
