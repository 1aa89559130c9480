#pragma once

#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class QDnsLookup;

/// What is checked of a group's sender before the group goes out: the account and server it goes
/// through, and how many people it is for.
struct SenderCheckSubject
{
    QString from;     ///< the From address
    QString username; ///< the login at the server
    QString server;   ///< the submission server's host name
    int groupSize = 0;
};

/// What the sender's domain publishes in the DNS for receivers to check its mail by.
struct DomainPolicy
{
    bool spf = false;   ///< a TXT record "v=spf1 …" at the domain
    bool dmarc = false; ///< a TXT record "v=DMARC1; …" at _dmarc.domain
    QDateTime checked;
};

/// Checks the sender of a group the way receivers' filters will, so that the group confirmation
/// can say what to do before the group goes out. The findings that need no network come at once
/// (localFindings); the domain's SPF and DMARC records are looked up in the DNS without blocking
/// (check, then domainChecked), and each domain's answer is kept for a day in memory and in a small
/// file. Every finding is one plain, translated line saying what to do; none of them stops a run.
class SenderCheck : public QObject
{
    Q_OBJECT

public:
    explicit SenderCheck(QObject* parent = nullptr);
    ~SenderCheck() override;

    /// The DNS server to ask instead of the system's resolver (port 53).
    void setNameserver(const QHostAddress& nameserver) { m_nameserver = nameserver; }
    /// The file the answers are kept in between runs of Vemko; none by default (memory only).
    void setCacheFile(const QString& path);
    /// "sender-checks.json" in Vemko's cache folder, made when missing; empty when there is none.
    static QString defaultCacheFile();

    /// The From domain against the login's, free mail through another provider's server, and the
    /// provider's daily limit against the group's size.
    static QStringList localFindings(const SenderCheckSubject& subject);
    /// The lines for a domain's policy: what is missing, and what to do about it.
    static QStringList policyFindings(const QString& domain, const DomainPolicy& policy);

    /// Looks up the From domain's records, or takes them from the cache; domainChecked comes once,
    /// from the event loop, unless cancelled first. A lookup still running is abandoned.
    void check(const QString& fromAddress);
    void cancel();
    /// Whether the latest domainChecked came from the cache, for the tests and the log.
    bool answeredFromCache() const { return m_fromCache; }

Q_SIGNALS:
    /// The findings of the DNS lookups (empty when all is well or the DNS could not tell).
    void domainChecked(const QString& domain, const QStringList& findings);

private:
    void lookupFinished();
    void finish(const QString& domain, std::optional<DomainPolicy> policy);
    std::optional<DomainPolicy> cached(const QString& domain);
    void remember(const QString& domain, const DomainPolicy& policy);

    QHostAddress m_nameserver;
    QString m_cacheFile;
    QHash<QString, DomainPolicy> m_cache;
    QString m_domain; ///< the domain being looked up, in A-labels
    DomainPolicy m_policy;
    int m_pending = 0;
    bool m_failed = false;
    bool m_fromCache = false;
    QList<QDnsLookup*> m_lookups; ///< owned through Qt's parent
    quint64 m_generation = 0;
};
