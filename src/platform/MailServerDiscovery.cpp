/*
 * Finds the submission and IMAP servers for an email address. The address's domain is first looked
 * up in a built-in provider table; for other domains the DNS SRV records are asked, the
 * implicit-TLS service before the plain one. ServiceRecordSearch walks through the services one
 * lookup at a time, and the two discovery classes turn its answer into settings. Results are
 * delivered through the event loop and carry a generation number, so a new discover or a cancel
 * drops an answer that is still queued.
 */
#include "MailServerDiscovery.h"

#include "OAuthClients.h"

#include <QCoreApplication>
#include <QDnsLookup>
#include <QHash>
#include <QUrl>
#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace {

using Tls = MailServerSettings::Tls;

// Sign-in data shared by pointer from the provider rows; providerTable copies it into the settings
// as QStrings.
struct OAuth2Endpoints
{
    const char* name;
    const char* authorizationUrl;
    const char* tokenUrl;
    const char* scope;
    const char* clientId;
    const char* clientSecret;
    const char* registrationUrl;
    const char* authorizationParameters = "";
};

const OAuth2Endpoints google = {"Google", "https://accounts.google.com/o/oauth2/v2/auth",
                                "https://oauth2.googleapis.com/token", "https://mail.google.com/",
                                VEMKO_OAUTH_GOOGLE_CLIENT_ID, VEMKO_OAUTH_GOOGLE_CLIENT_SECRET,
                                "https://console.cloud.google.com/apis/credentials",
                                // A refresh token only for offline access, and after the first
                                // sign-in only when the consent page is shown again.
                                "access_type=offline&prompt=consent"};
// offline_access is what makes Microsoft hand out a refresh token.
const OAuth2Endpoints microsoft = {
    "Microsoft",
    "https://login.microsoftonline.com/common/oauth2/v2.0/authorize",
    "https://login.microsoftonline.com/common/oauth2/v2.0/token",
    "https://outlook.office.com/SMTP.Send offline_access",
    VEMKO_OAUTH_MICROSOFT_CLIENT_ID,
    VEMKO_OAUTH_MICROSOFT_CLIENT_SECRET,
    "https://entra.microsoft.com/#view/Microsoft_AAD_RegisteredApps/ApplicationsListBlade"};

struct Provider
{
    // Must hold at least one domain: knownProviderServer uses the first to fetch the row's
    // settings. A domain should stand in one row only, as a later row would overwrite it in the
    // hash.
    std::initializer_list<const char*> domains;
    const char* name;
    const char* host;
    int port;
    Tls tls;
    // Empty rather than null when there is nothing to say, because providerTable reads its first
    // character.
    const char* limitSource = "";
    const char* appPasswordUrl = "";
    // 0 means no daily limit is given, which also makes the hourly pace 0.
    int messagesPerDay = 0;
    const OAuth2Endpoints* oauth2 = nullptr;
};

// The providers' own published submission settings. None of them publishes an hourly limit; where
// a daily one is published, a run paced at a 24th of it can never pass it in any 24 hours, even a
// run that goes on for days, so that is the pace the table suggests.
const Provider providers[] = {
    {{"gmail.com", "googlemail.com"},
     "Gmail / Google Workspace",
     "smtp.gmail.com",
     465,
     Tls::Implicit,
     QT_TRANSLATE_NOOP("MailServerDiscovery",
                       "Google publishes daily limits only (500 messages a day for Gmail, 2,000 for Workspace): "
                       "https://support.google.com/a/answer/166852"),
     "https://myaccount.google.com/apppasswords",
     500,
     &google},
    {{"outlook.com", "hotmail.com", "live.com", "msn.com", "outlook.de", "outlook.fr", "hotmail.co.uk", "hotmail.de",
      "hotmail.fr", "hotmail.it", "live.co.uk", "live.de", "live.fr"},
     "Outlook.com / Microsoft 365",
     "smtp-mail.outlook.com",
     587,
     Tls::StartTls,
     "",
     "",
     0,
     &microsoft},
    {{"yahoo.com", "ymail.com", "rocketmail.com", "yahoo.co.uk", "yahoo.de", "yahoo.fr", "yahoo.it", "yahoo.es",
      "yahoo.ca"},
     "Yahoo Mail",
     "smtp.mail.yahoo.com",
     465,
     Tls::Implicit,
     "",
     "https://login.yahoo.com/account/security"},
    {{"icloud.com", "me.com", "mac.com"},
     "iCloud Mail",
     "smtp.mail.me.com",
     587,
     Tls::StartTls,
     QT_TRANSLATE_NOOP("MailServerDiscovery", "Apple publishes a daily limit only (1,000 messages a day)"),
     "https://appleid.apple.com/account/manage",
     1000},
    {{"gmx.de", "gmx.net", "gmx.at", "gmx.ch"}, "GMX", "mail.gmx.net", 587, Tls::StartTls},
    {{"gmx.com"}, "GMX", "mail.gmx.com", 587, Tls::StartTls},
    {{"web.de"}, "WEB.DE", "smtp.web.de", 587, Tls::StartTls},
    {{"t-online.de", "magenta.de"}, "T-Online", "securesmtp.t-online.de", 465, Tls::Implicit},
    {{"posteo.de", "posteo.net", "posteo.at", "posteo.ch", "posteo.org", "posteo.eu"},
     "Posteo",
     "posteo.de",
     587,
     Tls::StartTls},
    {{"mailbox.org"}, "mailbox.org", "smtp.mailbox.org", 465, Tls::Implicit},
    {{"fastmail.com", "fastmail.fm"},
     "Fastmail",
     "smtp.fastmail.com",
     465,
     Tls::Implicit,
     "",
     "https://www.fastmail.help/hc/en-us/articles/360058752854-App-passwords"},
    {{"zoho.com", "zohomail.com"}, "Zoho Mail", "smtp.zoho.com", 465, Tls::Implicit},
    // The Bridge runs on the user's own machine and hands mail on to Proton's servers.
    {{"proton.me", "protonmail.com", "protonmail.ch", "pm.me"}, "Proton Mail Bridge", "127.0.0.1", 1025, Tls::StartTls},
};

struct IncomingProvider
{
    // Has to match the name in the other table exactly, since knownIncomingServer joins the two by
    // comparing this text.
    const char* provider; ///< as named in the submission table
    const char* host;
    int port;
    bool implicitTls;
    bool copiesSentMail;
};

// The providers' published IMAP settings, and whether mail sent through their SMTP server lands in
// the Sent folder without the client storing it there (a second copy would then be one too many).
const IncomingProvider incomingProviders[] = {
    {"Gmail / Google Workspace", "imap.gmail.com", 993, true, true},
    {"Outlook.com / Microsoft 365", "outlook.office365.com", 993, true, true},
    {"Yahoo Mail", "imap.mail.yahoo.com", 993, true, false},
    {"iCloud Mail", "imap.mail.me.com", 993, true, false},
    {"WEB.DE", "imap.web.de", 993, true, false},
    {"T-Online", "secureimap.t-online.de", 993, true, false},
    {"Posteo", "posteo.de", 993, true, false},
    {"mailbox.org", "imap.mailbox.org", 993, true, false},
    {"Fastmail", "imap.fastmail.com", 993, true, false},
    {"Zoho Mail", "imap.zoho.com", 993, true, false},
    {"Proton Mail Bridge", "127.0.0.1", 1143, false, true},
};

/// The most preferred usable record of an SRV answer: a target of "." says the service is
/// decidedly not offered. Qt shuffles equal priorities by weight; a settings form wants the same
/// answer every time, so the heaviest of the most preferred records wins.
std::optional<QDnsServiceRecord> bestServiceRecord(const QDnsLookup& lookup)
{
    QList<QDnsServiceRecord> records;
    // A failed lookup leaves the list empty, so an error and an answer without usable records both
    // end as nullopt.
    if (lookup.error() == QDnsLookup::NoError) {
        const auto all = lookup.serviceRecords();
        std::copy_if(all.begin(), all.end(), std::back_inserter(records), [](const QDnsServiceRecord& r) {
            return !r.target().isEmpty() && r.target() != QLatin1String(".") && r.port() != 0;
        });
    }
    if (records.isEmpty())
        return std::nullopt;
    // A lower priority number wins and the weight only breaks ties: of (10, weight 5), (10, weight
    // 20) and (20, weight 100) the second is chosen.
    return *std::min_element(records.begin(), records.end(), [](const auto& a, const auto& b) {
        return a.priority() != b.priority() ? a.priority() < b.priority() : a.weight() > b.weight();
    });
}

// Flattens the provider rows into a hash from domain to ready settings. It is built once, on first
// use, so the translated limitSource keeps the language that was installed at that moment.
const QHash<QString, MailServerSettings>& providerTable()
{
    static const QHash<QString, MailServerSettings> table = [] {
        QHash<QString, MailServerSettings> byDomain;
        for (const Provider& p : providers) {
            MailServerSettings s;
            s.host = QString::fromLatin1(p.host);
            s.port = p.port;
            s.tls = p.tls;
            s.loginForm = QStringLiteral("address");
            s.messagesPerDay = p.messagesPerDay;
            // Integer division rounds down, which keeps the pace under the daily limit: 500 a day
            // gives 20 an hour, or 480 in 24 hours; 1000 gives 41, or 984.
            s.messagesPerHour = p.messagesPerDay / 24;
            s.limitSource =
                *p.limitSource ? QCoreApplication::translate("MailServerDiscovery", p.limitSource) : QString();
            s.appPasswordUrl = QString::fromLatin1(p.appPasswordUrl);
            s.provider = QString::fromUtf8(p.name);
            if (const OAuth2Endpoints* o = p.oauth2)
                s.oauth2 = {QString::fromLatin1(o->name),
                            QString::fromLatin1(o->authorizationUrl),
                            QString::fromLatin1(o->tokenUrl),
                            QString::fromLatin1(o->scope),
                            QString::fromUtf8(o->clientId),
                            QString::fromUtf8(o->clientSecret),
                            QString::fromLatin1(o->registrationUrl),
                            QString::fromLatin1(o->authorizationParameters)};
            // Each domain of a row gets the same settings, so it makes no difference which of them
            // is used for a lookup.
            for (const char* domain : p.domains)
                byDomain.insert(QString::fromLatin1(domain), s);
        }
        return byDomain;
    }();
    return table;
}

/// The A-label form of a name for comparing, in lower case without a root dot; empty when it has none.
QString comparableName(const QString& name)
{
    QString trimmed = name.trimmed();
    // The root dot is optional in DNS names: "mail.example.org." and "mail.example.org" have to
    // compare equal.
    if (trimmed.endsWith(QLatin1Char('.')))
        trimmed.chop(1);
    return QString::fromLatin1(QUrl::toAce(trimmed)).toLower();
}

} // namespace

QString addressDomain(const QString& emailAddress)
{
    // The last @ separates the domain, because a quoted local part may contain one itself.
    const qsizetype at = emailAddress.lastIndexOf(QLatin1Char('@'));
    // Covers both a missing @ (-1) and an empty local part (0).
    if (at < 1)
        return {};
    QString domain = emailAddress.mid(at + 1).trimmed().toLower();
    if (domain.endsWith(QLatin1Char('.')))
        domain.chop(1);
    return domain;
}

bool isInsideDomain(const QString& host, const QString& domain)
{
    const QString h = comparableName(host);
    const QString d = comparableName(domain);
    // Without this test an empty domain would be a suffix of every host.
    if (h.isEmpty() || d.isEmpty())
        return false;
    // On a label boundary only: mail.example.org.evil.com and evilexample.org are not example.org's.
    return h == d || (h.size() > d.size() && h.endsWith(d) && h.at(h.size() - d.size() - 1) == QLatin1Char('.'));
}

// Returns a copy of the table's settings. An address without a usable domain gives an empty key,
// which is not in the table, and so nullopt.
std::optional<MailServerSettings> knownProvider(const QString& emailAddress)
{
    const auto& table = providerTable();
    const auto found = table.constFind(addressDomain(emailAddress));
    if (found == table.constEnd())
        return std::nullopt;
    return *found;
}

// The reverse lookup, from a server's host name to its provider. The host must equal the one in
// the table after normalising; another host of the same provider is not recognised.
std::optional<MailServerSettings> knownProviderServer(const QString& host)
{
    const QString name = comparableName(host);
    for (const Provider& p : providers)
        if (name == QLatin1String(p.host))
            return providerTable().value(QString::fromLatin1(*p.domains.begin()));
    return std::nullopt;
}

// Starts a search over the services in their order of preference. The list must not be empty, as
// lookUp reads its first entry straight away. Each service is a prefix with its closing dot, such
// as "_imaps._tcp.", to which the domain is appended. A search still running is dropped without
// calling its done.
void ServiceRecordSearch::start(const QString& domain, const QStringList& services, Done done)
{
    cancel();
    m_domain = domain;
    m_services = services;
    m_service = 0;
    m_done = std::move(done);
    lookUp();
}

void ServiceRecordSearch::cancel()
{
    m_done = nullptr;
    if (m_lookup) {
        // Disconnect before abort: aborting a running lookup emits finished, and the handler would
        // then go on to the next service as if this one had merely found nothing.
        m_lookup->disconnect(m_owner);
        m_lookup->abort();
        m_lookup->deleteLater();
        m_lookup = nullptr;
    }
}

// Asks for the service at m_service and, when that has no usable record, calls itself for the next
// one. done is called once at the end, with the record and the index of its service, or with
// nullopt and -1.
void ServiceRecordSearch::lookUp()
{
    m_lookup = new QDnsLookup(QDnsLookup::SRV, m_services.at(m_service) + m_domain, m_owner);
    if (!m_nameserver.isNull())
        m_lookup->setNameserver(m_nameserver);
    QObject::connect(m_lookup, &QDnsLookup::finished, m_owner, [this] {
        // m_lookup is cleared first because lookUp below stores a new object there. deleteLater
        // leaves this one alive until control returns to the event loop, so its records can still
        // be read on the next lines.
        QDnsLookup* lookup = std::exchange(m_lookup, nullptr);
        lookup->deleteLater();
        const std::optional<QDnsServiceRecord> best = bestServiceRecord(*lookup);
        // The index moves on only when nothing was found. With two services, a miss on the first
        // makes it 1 and starts the second lookup; a miss there makes it 2 and ends the search.
        if (!best && ++m_service < m_services.size()) {
            lookUp();
            return;
        }
        // Taking the callback out before calling it lets done start a new search from inside: the
        // new m_done is not overwritten afterwards.
        if (const Done done = std::exchange(m_done, nullptr))
            done(best, best ? m_service : -1);
    });
    m_lookup->lookup();
}

MailServerDiscovery::MailServerDiscovery(QObject* parent)
    : QObject(parent)
{
}

MailServerDiscovery::~MailServerDiscovery() = default;

// Stops both stages an answer can be in: the new generation number voids a result already queued
// by finish, and m_search.cancel drops a lookup still under way.
void MailServerDiscovery::cancel()
{
    ++m_generation;
    m_search.cancel();
}

// Answers through the finished signal, with nullopt when neither the table nor DNS knows a server.
// A provider found in the table costs no DNS request.
void MailServerDiscovery::discover(const QString& emailAddress)
{
    cancel();
    if (auto known = knownProvider(emailAddress)) {
        finish(std::move(known));
        return;
    }
    // Both forms are kept: this one is for showing to the user, m_domain for DNS queries and
    // comparisons. They differ only for internationalised domains.
    m_senderDomain = addressDomain(emailAddress);
    // DNS wants the ASCII form of an internationalised domain; an address it cannot encode has no records.
    m_domain = QString::fromLatin1(QUrl::toAce(m_senderDomain));
    if (m_domain.isEmpty()) {
        finish(std::nullopt);
        return;
    }
    m_search.start(m_domain, {QStringLiteral("_submissions._tcp."), QStringLiteral("_submission._tcp.")},
                   [this](const std::optional<QDnsServiceRecord>& best, qsizetype service) {
                       if (!best) {
                           finish(std::nullopt);
                           return;
                       }
                       MailServerSettings s;
                       s.host = best->target();
                       // SRV targets may be written with the root dot, which is not wanted in a
                       // host name used for connecting.
                       if (s.host.endsWith(QLatin1Char('.')))
                           s.host.chop(1);
                       s.port = best->port();
                       // service is the index into the list passed to start, so 0 stands for
                       // _submissions and 1 for _submission. Reordering that list would swap the
                       // TLS modes.
                       s.tls = service == 0 ? Tls::Implicit : Tls::StartTls;
                       s.loginForm = QStringLiteral("address");
                       s.limitSource = tr("DNS SRV records of ") + m_domain;
                       // A domain may name a server elsewhere, for example example.org pointing to
                       // smtp.example.net. The settings then carry the sender's domain; otherwise
                       // outsideDomain stays empty.
                       if (!isInsideDomain(s.host, m_domain))
                           s.outsideDomain = m_senderDomain; // as the user wrote it, which they will recognise
                       finish(std::move(s));
                   });
}

// Queues the signal instead of emitting it, so even an answer from the table arrives after
// discover has returned. If discover runs again first, the generation goes from, say, 1 to 2, and
// the queued answer that captured 1 is dropped.
void MailServerDiscovery::finish(std::optional<MailServerSettings> settings)
{
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation, settings = std::move(settings)] {
            if (generation == m_generation)
                Q_EMIT finished(settings);
        },
        Qt::QueuedConnection);
}

// Goes from the address to the submission provider and from its name to the IMAP row. A provider
// without a row there, such as GMX, gives nullopt, the same as an unknown domain.
std::optional<IncomingServerSettings> knownIncomingServer(const QString& emailAddress)
{
    const std::optional<MailServerSettings> known = knownProvider(emailAddress);
    if (!known)
        return std::nullopt;
    for (const IncomingProvider& p : incomingProviders) {
        if (known->provider == QString::fromUtf8(p.provider))
            return IncomingServerSettings{
                QString::fromLatin1(p.host), p.port, p.implicitTls, p.copiesSentMail, known->provider, {}};
    }
    return std::nullopt;
}

IncomingServerDiscovery::IncomingServerDiscovery(QObject* parent)
    : QObject(parent)
{
}

IncomingServerDiscovery::~IncomingServerDiscovery() = default;

// Works as in MailServerDiscovery: queued answers are voided by the generation, running lookups by
// the search.
void IncomingServerDiscovery::cancel()
{
    ++m_generation;
    m_search.cancel();
}

void IncomingServerDiscovery::discover(const QString& emailAddress)
{
    cancel();
    // A provider of the table is answered from it, or not at all: its DNS is not asked.
    if (knownProvider(emailAddress)) {
        // May pass on nullopt, when the provider is known for submission but has no IMAP row.
        finish(knownIncomingServer(emailAddress));
        return;
    }
    m_senderDomain = addressDomain(emailAddress);
    m_domain = QString::fromLatin1(QUrl::toAce(m_senderDomain));
    if (m_domain.isEmpty()) {
        finish(std::nullopt);
        return;
    }
    // The order again fixes the meaning of the index: 0 is _imaps with TLS from the first byte, 1
    // is _imap, which leaves implicitTls false.
    m_search.start(m_domain, {QStringLiteral("_imaps._tcp."), QStringLiteral("_imap._tcp.")},
                   [this](const std::optional<QDnsServiceRecord>& best, qsizetype service) {
                       if (!best) {
                           finish(std::nullopt);
                           return;
                       }
                       // provider and copiesSentMail are not set here, since an SRV record tells
                       // only host and port.
                       IncomingServerSettings s;
                       s.host = best->target();
                       if (s.host.endsWith(QLatin1Char('.')))
                           s.host.chop(1);
                       s.port = best->port();
                       s.implicitTls = service == 0;
                       if (!isInsideDomain(s.host, m_domain))
                           s.outsideDomain = m_senderDomain;
                       finish(std::move(s));
                   });
}

// Queued and guarded by the generation like its counterpart above. Being bound to this object, the
// call is also discarded by Qt when the object is destroyed first.
void IncomingServerDiscovery::finish(std::optional<IncomingServerSettings> settings)
{
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation, settings = std::move(settings)] {
            if (generation == m_generation)
                Q_EMIT finished(settings);
        },
        Qt::QueuedConnection);
}
