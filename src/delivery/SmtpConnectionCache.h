#pragma once

#include "MailSettings.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <optional>

class SmtpClient;

/// The one open, authenticated connection kept between two messages of a run, so that the next
/// message goes straight to MAIL FROM. A delivery hands its client over after a message the server
/// accepted or refused; the cache sends RSET and holds the client until the next delivery to the
/// same server, port, TLS choice and user takes it, or until it has waited `idle` for one: then
/// it closes the connection with QUIT. A connection carries at most `messages` messages and lives
/// at most `age`; the delivery asks mayCarryAnother() before handing it over.
class SmtpConnectionCache : public QObject
{
public:
    /// What a connection was opened with: a message may use a kept one only when all of it is the same.
    struct Key
    {
        QString server;
        int port = 0;
        bool useSSL = false;
        LoginMechanism loginMechanism = LoginMechanism::None;
        QString username;
        std::optional<QString> trustedCertificatesFile;
        bool operator==(const Key&) const = default;
    };

    /// A client with what it has carried so far.
    struct Connection
    {
        QPointer<SmtpClient> client;
        int messages = 0;
        std::chrono::steady_clock::time_point opened;
    };

    struct Limits
    {
        int messages = 100;
        std::chrono::milliseconds age = std::chrono::minutes(5);
        std::chrono::milliseconds idle = std::chrono::seconds(3);
    };

    static SmtpConnectionCache& instance();
    /// The limits of the connections kept from now on (tests make them smaller).
    static void setLimits(const Limits& limits);
    static Limits limits();

    /// Whether a connection that has carried `messages` (the latest one included) may carry
    /// another one.
    static bool mayCarryAnother(int messages, std::chrono::steady_clock::time_point opened);

    /// Takes the client over, in the state messageSent or messageNotSent left it, and sends RSET.
    /// A connection kept before goes: there is one at a time.
    void keep(const Key& key, const Connection& connection);
    /// The kept connection, when it was opened with the same key; the caller owns the client and
    /// may send the next message at once. Any other kept connection is closed.
    std::optional<Connection> take(const Key& key);
    /// Closes every connection at once with QUIT, waiting a moment for each: at quit.
    void closeAll();

private:
    SmtpConnectionCache();
    ~SmtpConnectionCache() override;
    /// No connection is kept any more (the client itself is the caller's affair).
    void forget();
    void close(SmtpClient* client);
    void ended(SmtpClient* client);

    std::optional<Key> m_key;
    Connection m_kept;
    QTimer m_idle;
};
