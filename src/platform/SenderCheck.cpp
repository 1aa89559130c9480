/*
 * Judges whether receivers are likely to take a group's mail from its sender, and words each
 * problem as advice. The local checks compare addresses, server and group size with known provider
 * settings. For the DNS part, check() drops whatever is running, then either answers from the
 * cache or starts two TXT lookups that meet in lookupFinished(); both ways end in finish(), which
 * emits domainChecked from the event loop. The cache is a hash that setCacheFile() refills from
 * disk and remember() writes back. A generation counter keeps answers from before a cancel from
 * being emitted.
 */
#include "SenderCheck.h"

#include "MailServerDiscovery.h"
#include "PrivateFiles.h"

#include <QDnsLookup>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace {

/// How long a domain's answer is believed.
constexpr qint64 CacheSeconds = 24 * 60 * 60;

// QUrl::toAce gives an empty result for a name it cannot convert, which check() then treats as no
// domain at all. The lower case lets the result serve as a cache key and be compared directly:
// Example.ORG and example.org are one domain.
QString asciiDomain(const QString& domain)
{
    return QString::fromLatin1(QUrl::toAce(domain)).toLower();
}

/// The domain a provider's servers share: smtp.gmail.com's gmail.com, posteo.de's posteo.de.
QString serverDomain(const QString& host)
{
    const QStringList labels = host.split(QLatin1Char('.'));
    return labels.size() > 2 ? labels.mid(labels.size() - 2).join(QLatin1Char('.')) : host;
}

bool isLoopback(const QString& host)
{
    const QHostAddress address(host);
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           (!address.isNull() && address.isLoopback());
}

/// Whether the server is one of the provider's own.
bool isProvidersServer(const QString& server, const MailServerSettings& provider)
{
    // A bridge on this machine (the provider's host is a loopback address) hands the mail on to the
    // provider itself.
    if (isLoopback(provider.host))
        return isLoopback(server);
    return isInsideDomain(server, serverDomain(provider.host));
}

} // namespace

SenderCheck::SenderCheck(QObject* parent)
    : QObject(parent)
{
}

SenderCheck::~SenderCheck() = default;

void SenderCheck::setCacheFile(const QString& path)
{
    m_cacheFile = path;
    // Cleared before the file is opened, so that answers from an earlier file do not linger when
    // the new one is missing or unreadable.
    m_cache.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // At most 1 MiB is read. A longer file is cut short, no longer parses as JSON and so gives an
    // empty object, which leaves the cache empty.
    const QJsonObject domains = QJsonDocument::fromJson(file.read(1 << 20)).object();
    for (auto it = domains.begin(); it != domains.end(); ++it) {
        const QJsonObject o = it.value().toObject();
        // An entry without a readable time is skipped because its age could not be judged. Old
        // entries are loaded all the same; cached() turns them down.
        const QDateTime checked = QDateTime::fromString(o.value(QStringLiteral("checked")).toString(), Qt::ISODate);
        if (checked.isValid())
            m_cache.insert(it.key(), {o.value(QStringLiteral("spf")).toBool(),
                                      o.value(QStringLiteral("dmarc")).toBool(), checked});
    }
}

QString SenderCheck::defaultCacheFile()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString relative = QStringLiteral("Corvane Software/Vemko");
    // An empty path makes remember() keep its answers in memory only.
    if (base.isEmpty() || !PrivateFiles::makeFolder(base, relative))
        return {};
    return base + QLatin1Char('/') + relative + QStringLiteral("/sender-checks.json");
}

QStringList SenderCheck::localFindings(const SenderCheckSubject& subject)
{
    QStringList findings;
    const QString fromDomain = addressDomain(subject.from);
    const QString loginDomain = addressDomain(subject.username);
    // Compared in ASCII form, so that a domain written with an umlaut equals its xn-- spelling. A
    // login without a domain gives no finding.
    if (!fromDomain.isEmpty() && !loginDomain.isEmpty() && asciiDomain(fromDomain) != asciiDomain(loginDomain))
        findings << tr("The sender address is at %1, but you sign in as an address at %2: receivers may refuse the "
                       "messages unless that account may send for %1. Send from the account's own address, or make "
                       "sure its server signs for %1.")
                        .arg(fromDomain, loginDomain);

    const std::optional<MailServerSettings> freeMail = knownProvider(subject.from);
    if (freeMail && !subject.server.isEmpty() && !isProvidersServer(subject.server, *freeMail))
        findings << tr("%1 is a free-mail domain, but the messages go through %2: %3 tells receivers to refuse its "
                       "addresses' mail from other servers. Send through %4, or from an address of your own domain.")
                        .arg(fromDomain, subject.server, freeMail->provider, freeMail->host);

    // The limit of the provider whose server carries the messages.
    std::optional<MailServerSettings> carrier =
        freeMail && isProvidersServer(subject.server, *freeMail) ? freeMail : knownProviderServer(subject.server);
    // With a limit of 500, a group of 500 passes and one of 501 is reported. A limit of zero or
    // less produces no finding.
    if (carrier && carrier->messagesPerDay > 0 && subject.groupSize > carrier->messagesPerDay)
        findings << tr("%1 lets an account send about %2 messages a day, and this group has %3 people: the rest will "
                       "be refused. Send the group in parts on several days, or through a server meant for mass "
                       "mail.")
                        .arg(carrier->provider, QLocale().toString(carrier->messagesPerDay),
                             QLocale().toString(subject.groupSize));
    return findings;
}

QStringList SenderCheck::policyFindings(const QString& domain, const DomainPolicy& policy)
{
    QStringList findings;
    if (!policy.spf)
        findings << tr("%1 publishes no SPF record, so receivers cannot tell its mail from forged mail. Ask whoever "
                       "runs the domain to add a TXT record \"v=spf1 …\" naming the servers that send for it.")
                        .arg(domain);
    if (!policy.dmarc)
        findings << tr("%1 publishes no DMARC record, which large providers require of senders of many messages. Ask "
                       "whoever runs the domain to add a TXT record at _dmarc.%1, at least \"v=DMARC1; p=none\".")
                        .arg(domain);
    return findings;
}

std::optional<DomainPolicy> SenderCheck::cached(const QString& domain)
{
    const auto it = m_cache.constFind(domain);
    // An answer exactly 86400 seconds old still counts, one second more does not. A time over 60
    // seconds ahead is refused too: otherwise, after the clock was set back, an answer could be
    // believed far longer than a day.
    if (it == m_cache.cend() || it->checked.secsTo(QDateTime::currentDateTimeUtc()) > CacheSeconds ||
        it->checked > QDateTime::currentDateTimeUtc().addSecs(60))
        return std::nullopt;
    return *it;
}

void SenderCheck::remember(const QString& domain, const DomainPolicy& policy)
{
    m_cache.insert(domain, policy);
    if (m_cacheFile.isEmpty())
        return;
    QJsonObject domains;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Outdated answers are left out of the file, which keeps it from growing without end; they
    // stay in m_cache until replaced.
    for (auto it = m_cache.cbegin(); it != m_cache.cend(); ++it)
        if (it->checked.secsTo(now) <= CacheSeconds)
            domains.insert(it.key(), QJsonObject{{QStringLiteral("spf"), it->spf},
                                                 {QStringLiteral("dmarc"), it->dmarc},
                                                 {QStringLiteral("checked"), it->checked.toString(Qt::ISODate)}});
    // QSaveFile replaces the old file only on commit(), so an interrupted write leaves the former
    // answers intact. The permissions are set before any content is written. A failure here goes
    // unreported, as the answer is already in memory.
    QSaveFile file(m_cacheFile);
    if (file.open(QIODevice::WriteOnly)) {
        file.setPermissions(PrivateFiles::kFile);
        file.write(QJsonDocument(domains).toJson(QJsonDocument::Compact));
        file.commit();
    }
}

void SenderCheck::cancel()
{
    // Silences an answer that finish() has already queued; the loop below can only reach lookups.
    ++m_generation;
    for (QDnsLookup* lookup : std::as_const(m_lookups)) {
        // Disconnected before abort(), which emits finished: lookupFinished() would otherwise
        // remove entries from the list being walked here.
        lookup->disconnect(this);
        lookup->abort();
        lookup->deleteLater();
    }
    m_lookups.clear();
    m_pending = 0;
}

void SenderCheck::check(const QString& fromAddress)
{
    cancel();
    const QString domain = asciiDomain(addressDomain(fromAddress));
    m_domain = domain;
    m_fromCache = false;
    if (domain.isEmpty() || domain.startsWith(QLatin1Char('['))) {
        finish(domain, std::nullopt);
        return;
    }
    if (const std::optional<DomainPolicy> known = cached(domain)) {
        m_fromCache = true;
        finish(domain, known);
        return;
    }
    m_policy = DomainPolicy{};
    m_failed = false;
    for (const QString& name : {domain, QString(QStringLiteral("_dmarc.") + domain)}) {
        auto* lookup = new QDnsLookup(QDnsLookup::TXT, name, this);
        if (!m_nameserver.isNull())
            lookup->setNameserver(m_nameserver);
        connect(lookup, &QDnsLookup::finished, this, &SenderCheck::lookupFinished);
        m_lookups.append(lookup);
        ++m_pending;
    }
    // Started only once both lookups are listed and m_pending is 2; a lookup finishing early could
    // otherwise bring the count to zero and end the check with half an answer.
    for (QDnsLookup* lookup : std::as_const(m_lookups))
        lookup->lookup();
}

void SenderCheck::lookupFinished()
{
    auto* lookup = qobject_cast<QDnsLookup*>(sender());
    // Only a lookup still listed is counted, so none can lower m_pending twice.
    if (!lookup || !m_lookups.removeOne(lookup))
        return;
    lookup->deleteLater();
    const bool dmarc = lookup->name().startsWith(QLatin1String("_dmarc."));
    // NotFoundError leaves the flag false, which is the proof that the record is missing. Other
    // errors prove nothing and void the whole check.
    if (lookup->error() == QDnsLookup::NoError) {
        for (const QDnsTextRecord& record : lookup->textRecords()) {
            // A TXT record may come in several strings; they make one text.
            const QString text = QString::fromUtf8(record.values().join()).trimmed();
            // The SPF version must stand alone: "v=spf1" (6 characters) and "v=spf1 -all" count,
            // but "v=spf10" does not, its character at index 6 being no blank.
            if (dmarc && text.startsWith(QLatin1String("v=DMARC1"), Qt::CaseInsensitive))
                m_policy.dmarc = true;
            else if (!dmarc && text.startsWith(QLatin1String("v=spf1"), Qt::CaseInsensitive) &&
                     (text.size() == 6 || text.at(6) == QLatin1Char(' ')))
                m_policy.spf = true;
        }
    } else if (lookup->error() != QDnsLookup::NotFoundError) {
        m_failed = true; // no answer is no proof that a record is missing
    }
    if (--m_pending > 0)
        return;
    // One failed lookup discards the other's result as well. Nothing is cached, so the next check
    // asks the DNS again.
    if (m_failed) {
        finish(m_domain, std::nullopt);
        return;
    }
    m_policy.checked = QDateTime::currentDateTimeUtc();
    remember(m_domain, m_policy);
    finish(m_domain, m_policy);
}

void SenderCheck::finish(const QString& domain, std::optional<DomainPolicy> policy)
{
    // The number is taken now and compared on delivery: if this answer is queued at generation 4
    // and another check() raises it to 5, the answer is dropped. Queuing also means that
    // domainChecked is not emitted before check() returns.
    const quint64 generation = m_generation;
    const QStringList findings = policy ? policyFindings(domain, *policy) : QStringList();
    QMetaObject::invokeMethod(
        this,
        [this, generation, domain, findings] {
            if (generation == m_generation)
                Q_EMIT domainChecked(domain, findings);
        },
        Qt::QueuedConnection);
}
