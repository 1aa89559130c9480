#pragma once

#include <QDnsLookup>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QDnsLookup;

/// Where a provider's OAuth2 sign-in happens (the authorization-code flow), and the client it knows
/// this program as when a distributor compiled one in. Empty for providers without one.
struct OAuth2Provider
{
    QString name; ///< as in "Sign in with Google"
    QString authorizationUrl;
    QString tokenUrl;
    QString scope; ///< space-separated
    QString clientId;
    QString clientSecret;            ///< only for providers that ask a desktop application for one
    QString registrationUrl;         ///< where a client id is registered
    QString authorizationParameters; ///< more of the authorization request, as a query ("a=1&b=2")

    bool isEmpty() const { return tokenUrl.isEmpty(); }
    bool operator==(const OAuth2Provider&) const = default;
};

/// How to reach the submission server of one sender address: what the preferences window fills in.
struct MailServerSettings
{
    enum class Tls
    {
        Implicit,
        StartTls,
        None
    };

    QString host;
    int port = 0;
    Tls tls = Tls::StartTls;
    QString loginForm;       // "address" (the full address is the user name) or "localpart"
    int messagesPerDay = 0;  // the provider's published daily sending limit, 0 = none known
    int messagesPerHour = 0; // a pace that stays within that limit, 0 = no pace called for
    QString limitSource;     // where the numbers come from (a URL or short note)
    QString appPasswordUrl;  // non-empty for providers that need an app password
    QString provider;        // display name, empty for SRV results
    // The sender's domain when the host came from its SRV records but lies outside it (neither that
    // domain nor under it): whoever controls the zone chose where the password goes. Empty otherwise;
    // the provider table's hosts are trusted as they are.
    QString outsideDomain;
    OAuth2Provider oauth2; // empty for providers that take only passwords

    bool operator==(const MailServerSettings&) const = default;
};

/// How to reach the mailbox of one sender address (IMAP): for the Sent copies and the bounces.
struct IncomingServerSettings
{
    QString host;
    int port = 993;
    bool implicitTls = true;     // else STARTTLS; IMAP without TLS is never offered
    bool copiesSentMail = false; // the provider files mail sent through its SMTP server in Sent by itself
    QString provider;            // display name, empty for SRV results
    // As for MailServerSettings: the domain, when the SRV records point outside it. Such a host is
    // shown, never saved, since the account's password would go to it.
    QString outsideDomain;

    bool operator==(const IncomingServerSettings&) const = default;
};

/// Asks DNS for the SRV records of a domain's services in turn, until one of them has a usable
/// record (RFC 6186's order: the implicit-TLS service first). Lookups are owned by `owner`.
class ServiceRecordSearch
{
public:
    /// The record found and which of the services it is for; none when no service has one.
    using Done = std::function<void(const std::optional<QDnsServiceRecord>& record, qsizetype service)>;

    explicit ServiceRecordSearch(QObject* owner)
        : m_owner(owner)
    {
    }
    ~ServiceRecordSearch() { cancel(); }

    /// The DNS server to ask instead of the system's resolver (port 53).
    void setNameserver(const QHostAddress& nameserver) { m_nameserver = nameserver; }
    QHostAddress nameserver() const { return m_nameserver; }
    /// Starts a search (the domain in its A-label form); one still running is abandoned.
    void start(const QString& domain, const QStringList& services, Done done);
    /// Abandons a search still running: its answer never comes.
    void cancel();

private:
    void lookUp();

    QObject* m_owner;
    QHostAddress m_nameserver;
    QString m_domain;
    QStringList m_services;
    qsizetype m_service = 0;
    Done m_done;
    QDnsLookup* m_lookup = nullptr; // owned through Qt's parent; at most one at a time
};

/// The incoming side of a provider of the built-in table, by the sender address's domain.
std::optional<IncomingServerSettings> knownIncomingServer(const QString& emailAddress);

/// Finds the IMAP server for a sender address: the provider table first, else the domain's SRV
/// records of RFC 6186 (`_imaps._tcp` for implicit TLS, then `_imap._tcp` for STARTTLS).
/// finished() comes exactly once per discover(), always from the event loop.
class IncomingServerDiscovery : public QObject
{
    Q_OBJECT

public:
    explicit IncomingServerDiscovery(QObject* parent = nullptr);
    ~IncomingServerDiscovery() override;

    void setNameserver(const QHostAddress& nameserver) { m_search.setNameserver(nameserver); }
    void discover(const QString& emailAddress);
    void cancel();

Q_SIGNALS:
    void finished(std::optional<IncomingServerSettings> settings);

private:
    void finish(std::optional<IncomingServerSettings> settings);

    ServiceRecordSearch m_search{this};
    QString m_senderDomain;
    QString m_domain;
    quint64 m_generation = 0;
};

/// The built-in table of well-known providers, matched on the address's domain (case-insensitive).
std::optional<MailServerSettings> knownProvider(const QString& emailAddress);

/// The provider whose submission server the host is (the table's host, case-insensitive), or none.
std::optional<MailServerSettings> knownProviderServer(const QString& host);

/// The domain of an address in lower case, without a final root dot; empty when there is none.
QString addressDomain(const QString& emailAddress);

/// Whether host is domain itself or a name under it, compared label by label on the IDNA A-labels,
/// case-insensitively, without root dots. A name that cannot be encoded is inside nothing.
bool isInsideDomain(const QString& host, const QString& domain);

/// Finds the submission server for a sender address: the provider table first, else the domain's
/// SRV records of RFC 6186 (`_submissions._tcp` for implicit TLS, then `_submission._tcp` for
/// STARTTLS). finished() comes exactly once per discover(), always from the event loop.
class MailServerDiscovery : public QObject
{
    Q_OBJECT

public:
    explicit MailServerDiscovery(QObject* parent = nullptr);
    ~MailServerDiscovery() override;

    /// The DNS server to ask instead of the system's resolver (port 53).
    void setNameserver(const QHostAddress& nameserver) { m_search.setNameserver(nameserver); }
    QHostAddress nameserver() const { return m_search.nameserver(); }

    /// Starts a discovery; a discovery still running is abandoned without its finished().
    void discover(const QString& emailAddress);
    /// Abandons a discovery still running: its finished() never comes.
    void cancel();

Q_SIGNALS:
    void finished(std::optional<MailServerSettings> settings);

private:
    void finish(std::optional<MailServerSettings> settings);

    ServiceRecordSearch m_search{this};
    QString m_senderDomain;   // as in the address, in lower case
    QString m_domain;         // its A-label form, for DNS
    quint64 m_generation = 0; // tells a queued answer for an abandoned discovery apart
};
