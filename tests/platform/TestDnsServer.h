#pragma once

#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

/// A dnsmasq that answers the given SRV and TXT records, for the tests of server discovery and of
/// the sender's domain. QDnsLookup in
/// Qt 6.4 always asks port 53, so it listens there, on a loopback address nothing else uses; the
/// test runs in a network namespace of its own (tests/e2e/in-own-network) to be allowed to.
class TestDnsServer
{
public:
    static inline const QHostAddress address{QStringLiteral("127.77.0.53")};

    TestDnsServer() = default;
    TestDnsServer(const TestDnsServer&) = delete;
    TestDnsServer& operator=(const TestDnsServer&) = delete;
    ~TestDnsServer()
    {
        if (m_dns.state() != QProcess::NotRunning) {
            m_dns.terminate();
            m_dns.waitForFinished(5000);
        }
    }

    /// srvRecords as dnsmasq's --srv-host takes them (_service._tcp.domain,target,port,priority,weight;
    /// no target is "."), txtRecords as its --txt-record takes them (name,text); names under the local
    /// domains without records are answered "no such name" at once instead of being forwarded. Empty
    /// when it serves, else why it cannot (a reason to skip).
    QString start(const QStringList& srvRecords, const QStringList& localDomains, const QStringList& txtRecords = {})
    {
        const QString dnsmasq = QStandardPaths::findExecutable(QStringLiteral("dnsmasq"),
                                                               {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (dnsmasq.isEmpty())
            return QStringLiteral("dnsmasq is not installed (Debian package dnsmasq-base)");
        QStringList args{QStringLiteral("--no-daemon"),
                         QStringLiteral("--conf-file=/dev/null"),
                         QStringLiteral("--no-resolv"),
                         QStringLiteral("--no-hosts"),
                         QStringLiteral("--pid-file="),
                         QStringLiteral("--user=root"),
                         QStringLiteral("--group=root"),
                         QStringLiteral("--port=53"),
                         QStringLiteral("--bind-interfaces"),
                         QStringLiteral("--log-facility=-"),
                         QStringLiteral("--listen-address=") + address.toString()};
        for (const QString& domain : localDomains)
            args << QStringLiteral("--local=/%1/").arg(domain);
        for (const QString& record : srvRecords)
            args << QStringLiteral("--srv-host=") + record;
        for (const QString& record : txtRecords)
            args << QStringLiteral("--txt-record=") + record;
        m_dns.setProgram(dnsmasq);
        m_dns.setArguments(args);
        m_dns.setProcessChannelMode(QProcess::MergedChannels);
        m_dns.start();
        // dnsmasq opens its sockets before it logs "started", and exits when it cannot.
        QString log;
        while (m_dns.waitForReadyRead(5000)) {
            log += QString::fromLocal8Bit(m_dns.readAll());
            if (log.contains(QLatin1String("started,")))
                return {};
        }
        m_dns.waitForFinished(2000);
        return QStringLiteral("dnsmasq cannot serve on ") + address.toString() +
               QStringLiteral(":53 (needs a network namespace of its own, tests/e2e/in-own-network): ") + log +
               QString::fromLocal8Bit(m_dns.readAll());
    }

private:
    QProcess m_dns;
};
