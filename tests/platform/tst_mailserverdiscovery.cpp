#include "MailServerDiscovery.h"
#include "TestDnsServer.h"

#include <QSignalSpy>
#include <QTest>

using Tls = MailServerSettings::Tls;
Q_DECLARE_METATYPE(MailServerSettings::Tls)

namespace {

const QHostAddress nameserver = TestDnsServer::address;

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
    // Zones that send the password elsewhere.
    "_submissions._tcp.hosted.test,smtp.mailhost.net,465",
    "_submission._tcp.suffix.test,mail.suffix.test.evil.net,587",
    "_submissions._tcp.xn--mller-kva.test,smtp.mailhost.net,465",
    "_submissions._tcp.sibling.test,mail.other.test,465",
    "_imaps._tcp.both.test,imaps.both.test,993",
    "_imap._tcp.both.test,imap.both.test,143",
    "_imap._tcp.submission-only.test,mail.submission-only.test,143",
    "_imaps._tcp.sibling.test,imap.other.test,993",
    "_imaps._tcp.gmail.com,wrong.example,1",
};

} // namespace

class TestMailServerDiscovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStringList records;
        for (const char* record : srvRecords)
            records << QLatin1String(record);
        m_skipDns = m_dns.start(records, {QStringLiteral("test"), QStringLiteral("gmail.com")});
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
        QVERIFY(found->outsideDomain.isEmpty()); // the table is trusted as it is, wherever its host lies
    }

    // Inside means the domain itself or a name under it, on whole labels of the A-label form.
    void insideDomain_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<bool>("inside");

        QTest::newRow("the domain itself") << "example.org"
                                           << "example.org" << true;
        QTest::newRow("a subdomain") << "smtp.example.org"
                                     << "example.org" << true;
        QTest::newRow("deeper") << "a.b.smtp.example.org"
                                << "example.org" << true;
        QTest::newRow("a sibling") << "smtp.example.net"
                                   << "example.org" << false;
        QTest::newRow("the parent") << "example.org"
                                    << "mail.example.org" << false;
        QTest::newRow("suffix trick") << "mail.example.org.evil.com"
                                      << "example.org" << false;
        QTest::newRow("no label boundary") << "evilexample.org"
                                           << "example.org" << false;
        QTest::newRow("case") << "SMTP.Example.ORG"
                              << "example.org" << true;
        QTest::newRow("case in the domain") << "smtp.example.org"
                                            << "EXAMPLE.org" << true;
        QTest::newRow("IDN domain, A-label host") << "mail.xn--bcher-kva.example"
                                                  << "bücher.example" << true;
        QTest::newRow("A-label domain, IDN host") << "mail.Bücher.example"
                                                  << "xn--bcher-kva.example" << true;
        QTest::newRow("IDN look-alike") << "mail.xn--bcher-kva.example"
                                        << "bucher.example" << false;
        QTest::newRow("root dot on the host") << "smtp.example.org."
                                              << "example.org" << true;
        QTest::newRow("root dot on the domain") << "smtp.example.org"
                                                << "example.org." << true;
        QTest::newRow("an address") << "127.0.0.1"
                                    << "example.org" << false;
        QTest::newRow("no host") << ""
                                 << "example.org" << false;
        QTest::newRow("no domain") << "smtp.example.org"
                                   << "" << false;
        QTest::newRow("only a root dot") << "."
                                         << "." << false;
    }
    void insideDomain()
    {
        QFETCH(QString, host);
        QFETCH(QString, domain);
        QFETCH(bool, inside);
        QCOMPARE(isInsideDomain(host, domain), inside);
    }

    // A published daily limit becomes a pace that cannot pass it in any 24 hours; the note says where
    // the number comes from. No limit, no pace.
    void sendingLimits_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("perDay");
        QTest::addColumn<int>("perHour");
        QTest::addColumn<QString>("source"); // a piece of the note

        QTest::newRow("gmail") << "ann@gmail.com" << 500 << 20 << "support.google.com";
        QTest::newRow("icloud") << "ann@me.com" << 1000 << 41 << "Apple";
        QTest::newRow("outlook: none published") << "ann@outlook.com" << 0 << 0 << "";
        QTest::newRow("posteo: none published") << "ann@posteo.de" << 0 << 0 << "";
    }
    void sendingLimits()
    {
        QFETCH(QString, address);
        QFETCH(int, perDay);
        QFETCH(int, perHour);
        QFETCH(QString, source);

        const auto found = knownProvider(address);
        QVERIFY(found);
        QCOMPARE(found->messagesPerDay, perDay);
        QCOMPARE(found->messagesPerHour, perHour);
        QVERIFY(found->messagesPerHour * 24 <= found->messagesPerDay);
        if (source.isEmpty())
            QVERIFY(found->limitSource.isEmpty());
        else
            QVERIFY2(found->limitSource.contains(source), qPrintable(found->limitSource));
    }

    void srvLookup_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host"); // empty: nothing found
        QTest::addColumn<int>("port");
        QTest::addColumn<Tls>("tls");
        QTest::addColumn<QString>("outsideDomain"); // empty: the host is the domain's own

        QTest::newRow("submissions first") << "ann@both.test"
                                           << "smtps.both.test" << 465 << Tls::Implicit << "";
        QTest::newRow("only submission") << "ann@submission-only.test"
                                         << "mail.submission-only.test" << 587 << Tls::StartTls << "";
        QTest::newRow("no records") << "ann@none.test"
                                    << "" << 0 << Tls::None << "";
        QTest::newRow("both refused with .") << "ann@refused.test"
                                             << "" << 0 << Tls::None << "";
        QTest::newRow("submissions refused with .") << "ann@no-implicit.test"
                                                    << "mail.no-implicit.test" << 2587 << Tls::StartTls << "";
        QTest::newRow("lowest priority, then highest weight") << "ann@ranked.test"
                                                              << "heavy.ranked.test" << 2465 << Tls::Implicit << "";
        QTest::newRow("internationalised domain") << "ann@Bücher.test"
                                                  << "mail.xn--bcher-kva.test" << 465 << Tls::Implicit << "";
        QTest::newRow("the domain itself") << "ann@abandoned.test"
                                           << "abandoned.test" << 465 << Tls::Implicit << "";
        QTest::newRow("another domain") << "ann@Hosted.Test"
                                        << "smtp.mailhost.net" << 465 << Tls::Implicit << "hosted.test";
        QTest::newRow("suffix trick") << "ann@suffix.test"
                                      << "mail.suffix.test.evil.net" << 587 << Tls::StartTls << "suffix.test";
        QTest::newRow("a sibling") << "ann@sibling.test"
                                   << "mail.other.test" << 465 << Tls::Implicit << "sibling.test";
        QTest::newRow("internationalised domain, another domain")
            << "ann@müller.test"
            << "smtp.mailhost.net" << 465 << Tls::Implicit << "müller.test";
        QTest::newRow("table before DNS, trusted") << "ann@gmail.com"
                                                   << "smtp.gmail.com" << 465 << Tls::Implicit << "";
        QTest::newRow("no domain") << "ann@"
                                   << "" << 0 << Tls::None << "";
    }
    void srvLookup()
    {
        QFETCH(QString, address);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(Tls, tls);
        QFETCH(QString, outsideDomain);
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
        QCOMPARE(found->outsideDomain, outsideDomain);
    }

    // The incoming side: the table's entry (with whether the provider files sent mail itself),
    // else _imaps._tcp before _imap._tcp; a host outside the domain is marked, a domain without
    // records has none, and a provider of the table is never looked up in its DNS.
    void incomingServer_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host"); // empty: none found
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("implicitTls");
        QTest::addColumn<bool>("copiesSentMail");
        QTest::addColumn<QString>("outsideDomain");

        QTest::newRow("gmail, from the table") << "ann@gmail.com"
                                               << "imap.gmail.com" << 993 << true << true << "";
        QTest::newRow("posteo, from the table") << "ann@posteo.de"
                                                << "posteo.de" << 993 << true << false << "";
        QTest::newRow("gmx, in the table without IMAP") << "ann@gmx.com"
                                                        << "" << 0 << false << false << "";
        QTest::newRow("imaps before imap") << "ann@both.test"
                                           << "imaps.both.test" << 993 << true << false << "";
        QTest::newRow("imap with STARTTLS") << "ann@submission-only.test"
                                            << "mail.submission-only.test" << 143 << false << false << "";
        QTest::newRow("outside the domain") << "ann@sibling.test"
                                            << "imap.other.test" << 993 << true << false << "sibling.test";
        QTest::newRow("no records") << "ann@refused.test"
                                    << "" << 0 << false << false << "";
    }

    void incomingServer()
    {
        QFETCH(QString, address);
        QFETCH(QString, host);
        if (!m_skipDns.isEmpty())
            QSKIP(qPrintable(m_skipDns));
        IncomingServerDiscovery discovery;
        discovery.setNameserver(nameserver);
        QSignalSpy spy(&discovery, &IncomingServerDiscovery::finished);
        discovery.discover(address);
        QCOMPARE(spy.count(), 0); // never from inside discover()
        QVERIFY(spy.wait(10000));
        const auto found = spy.at(0).at(0).value<std::optional<IncomingServerSettings>>();
        QCOMPARE(found.has_value(), !host.isEmpty());
        if (!found)
            return;
        QCOMPARE(found->host, host);
        QTEST(found->port, "port");
        QTEST(found->implicitTls, "implicitTls");
        QTEST(found->copiesSentMail, "copiesSentMail");
        QTEST(found->outsideDomain, "outsideDomain");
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

    void cancelledDiscoveryNeverFinishes()
    {
        MailServerDiscovery discovery;
        discovery.setNameserver(nameserver);
        QSignalSpy spy(&discovery, &MailServerDiscovery::finished);
        discovery.discover(QStringLiteral("ann@gmail.com")); // answered from the table, still queued
        discovery.cancel();
        if (m_skipDns.isEmpty()) {
            discovery.discover(QStringLiteral("ann@both.test")); // under way in DNS
            discovery.cancel();
        }
        QTest::qWait(300);
        QCOMPARE(spy.count(), 0);
        discovery.discover(QStringLiteral("ann@web.de"));
        QVERIFY(spy.wait(10000));
        QCOMPARE(spy.at(0).at(0).value<std::optional<MailServerSettings>>()->host, QStringLiteral("smtp.web.de"));
    }

private:
    TestDnsServer m_dns;
    QString m_skipDns;
};

QTEST_GUILESS_MAIN(TestMailServerDiscovery)
#include "tst_mailserverdiscovery.moc"
