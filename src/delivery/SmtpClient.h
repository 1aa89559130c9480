#pragma once

#include "OutgoingMessage.h"
#include "SmtpReply.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

/// The name EHLO gives (RFC 5321 4.1.4): the machine's fully qualified domain name in A-labels when
/// it is a valid host name with a dot (and no localhost), else the address literal.
QByteArray helloName(const QString& fullyQualifiedName, const QByteArray& addressLiteral);
/// The machine's fully qualified domain name: the host name when it has a dot, else the canonical
/// name the resolver gives it (getaddrinfo, AI_CANONNAME); empty when neither is one. Asked of the
/// resolver once.
QString machineDomainName();

/// How long the client waits at each stage of an exchange. The stage limits follow RFC 5321
/// section 4.5.3.2, shortened; each one bounds a whole reply, not a single read, so a server
/// that trickles bytes cannot stretch a stage. `exchange` bounds the whole connection, from
/// connectInBackgroundAndNotify (or, for a further message over it, from reset()) to the end,
/// and grows by `exchangePerMebibyte` for every MiB handed to sendMessage.
struct SmtpTimeouts
{
    using ms = std::chrono::milliseconds;
    ms connect{30'000};      ///< TCP connection, over every address of the host
    ms greeting{120'000};    ///< the 220 greeting
    ms tlsHandshake{60'000}; ///< a TLS handshake, implicit or after STARTTLS
    ms command{120'000};     ///< the reply to EHLO, STARTTLS, AUTH and its steps, MAIL, RCPT
    ms dataStart{120'000};   ///< the 354 reply to DATA
    ms dataBlock{180'000};   ///< each large write of message data
    ms dataEnd{300'000};     ///< the reply after the message data
    ms quit{10'000};         ///< the reply to QUIT
    ms exchange{900'000};
    ms exchangePerMebibyte{60'000};
};

/// An SMTP client for one connection, carrying one message or, with reset() between them, several,
/// doing its network I/O on a worker (blocking POCO sockets) and reporting every step as a Qt
/// signal delivered on the thread that created it. The worker holds a thread of its own for the
/// client's whole life, taken from a pool that keeps it for the next client once this one ends: a
/// run of many connections starts one thread, not one each, and no client ever waits for another.
///
/// Notification contract. Every call returns at once; what it leads to arrives later as one of
/// the signals below, always queued, never from inside the call:
///   connectInBackgroundAndNotify()  connectionEstablished once the TCP connection is open.
///       Then, on a plain port, the client reads the greeting and sends EHLO by itself and
///       reports serviceInitialized. On an implicit-TLS port (465 unless setImplicitTls says
///       otherwise) isSSL() is already true when connectionEstablished arrives and the client
///       waits for startSSL() (if the handler does not call it, the client starts TLS itself
///       when the handler returns: that port speaks nothing else).
///   startSSL()       TLS handshake, greeting, EHLO, then serviceInitialized.
///   startTLS()       STARTTLS, handshake, a fresh EHLO, then serviceInitialized again, with
///       isSSL() true and supportedMechanisms() as advertised inside TLS. A server that does not
///       offer STARTTLS, refuses it, fails the handshake or sends bytes after its 220 answer
///       gets no further byte: connectionLost, with errorString() saying why.
///   authenticate()   authenticationCompleted or authenticationFailed. PLAIN, LOGIN and
///       CRAM-MD5 are tried whether advertised or not; any other name fails without a byte sent.
///   sendMessage()    messageSent or messageNotSent (lastResponse() holds the refusing reply).
///       The bytes may hold 8-bit parts: they go out as they are, with BODY=8BITMIME, to a server
///       that offers 8BITMIME, and re-encoded to quoted-printable (text) or base64 to one that
///       does not. An address with a non-ASCII byte goes out only to a server that offers
///       SMTPUTF8 (MAIL FROM:<...> SMTPUTF8); otherwise the client refuses the message itself,
///       before MAIL, with messageNotSent and errorString() saying which address. To a server
///       that offers CHUNKING, a message of up to 8 MiB goes as one BDAT, and with PIPELINING
///       right behind its MAIL and RCPT; over a kept connection that the server has ended or
///       answered with 421 since the last message, none of it is written (connectionLost before
///       mailAnswered()).
///   reset()          RSET after a message's messageSent or messageNotSent, for the next message
///       over the same connection; nothing is reported when it succeeds. sendMessage() may follow
///       at once: it goes out after the RSET's answer, or, to a server that offers PIPELINING, with
///       the RSET at the head of its commands. A server that refuses RSET gets QUIT (unless the
///       message's commands are out already), and the exchange ends with connectionLost before
///       mailAnswered() (no byte of the next message's data was sent). The exchange limit starts
///       anew, and lastResponse(), errorString() and messageDataSent() are those of the next
///       message.
///   close()          QUIT, then connectionTerminated. Only close() leads to connectionTerminated.
///   connectionLost   the server closed the connection, answered 421 (it is closing), refused
///       the session, a reply made no sense, the host could not be reached, or TLS failed; at any
///       stage, also while nothing is under way. A reply that ended the exchange (a 421, a 554
///       greeting) stays in lastReplyCode()/lastReplyText(), so a caller can tell a deferral (4xx)
///       from a failure.
///   connectionTimedOut  a stage or the whole exchange ran out of time (see SmtpTimeouts).
/// A connection left waiting for a call (after messageNotSent, say) stays open until the server
/// closes it (connectionLost) or the exchange deadline passes (connectionTimedOut).
/// Exactly one of connectionLost, connectionTimedOut and connectionTerminated ends an exchange,
/// and nothing is emitted after it: a timeout is never followed by a termination. A receiver
/// releases the client in that last handler with deleteLater(); deleting the client at any other
/// moment is safe too (the destructor stops the worker first and emits nothing).
/// Calls are carried out in order, each after the previous one has reported (reset() and the
/// sendMessage() after it aside); a call that does not fit the current state (authenticate before
/// serviceInitialized, say) is ignored.
/// Once TLS has been asked for, no AUTH and no message ever goes out without it, and TLS means a
/// finished handshake with a certificate that chains to a trusted authority and names the host.
class SmtpClient : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Unconnected, ///< before connectInBackgroundAndNotify
        Connecting,  ///< TCP connection under way
        Connected,   ///< connected on an implicit-TLS port, waiting for startSSL
        Busy,        ///< a step is under way on the worker
        Ready,       ///< waiting for the next call
        Closing,     ///< close() called
        Ended        ///< the last notification has been sent
    };
    Q_ENUM(State)

    static constexpr int ImplicitTlsPort = 465;

    SmtpClient(const QString& host, int port, QObject* parent = nullptr);
    ~SmtpClient() override;

    /// Certificate authorities (PEM) trusted in addition to the system's. Set before connecting.
    void setTrustedCertificatesFile(const QString& pemPath);
    void setTimeouts(const SmtpTimeouts& timeouts);
    /// The timeouts of clients created from now on (tests shorten them).
    static void setDefaultTimeouts(const SmtpTimeouts& timeouts);
    static SmtpTimeouts defaultTimeouts();
    /// TLS from the first byte; true by default on port 465.
    void setImplicitTls(bool on);
    /// Lets this connection resume the TLS session of an earlier one with the same account, host,
    /// port and trusted-certificates file, and keep its own for the next. Without it (the default)
    /// every handshake is a full one and nothing is kept. Set before connecting.
    void setTlsSessionScope(const QString& account) { m_tlsSessionScope = account; }
    /// True when the server took the session offered and the handshake skipped the certificate.
    bool tlsSessionResumed() const { return m_tlsResumed; }
    /// Drops every kept TLS session.
    static void forgetTlsSessions();

    void connectInBackgroundAndNotify();
    bool isSSL() const;
    void startSSL();
    void startTLS();
    /// The AUTH mechanisms of the latest EHLO reply, in the server's order.
    QStringList supportedMechanisms() const { return m_mechanisms; }
    void authenticate(const QString& user, const QString& password, const QString& mechanism);
    /// Sends one message (RFC 5322 bytes; line ends are made CRLF and lines starting with "."
    /// are dot-stuffed here) from the bare address `from` to the bare address `to`.
    void sendMessage(const QByteArray& rfc5322Bytes, const QString& from, const QString& to);
    /// What follows a message: another call, or the end of the session.
    enum class Then
    {
        Wait,
        Close
    };
    /// The same for a message written as it goes out (composeOutgoing); the client's worker owns
    /// it from now on and calls it from its own thread, so the caller must not touch it again.
    /// Then::Close is sendMessage and close() at once: to a server that offers PIPELINING, the
    /// QUIT goes out with the end of the message, a round trip fewer.
    void sendMessage(std::shared_ptr<OutgoingMessage> message, const QString& from, const QString& to,
                     Then then = Then::Wait)
    {
        sendMessage(std::move(message), from, QStringList{to}, then);
    }
    /// The same to several bare addresses (the recipient, then the copies), one RCPT each.
    void sendMessage(std::shared_ptr<OutgoingMessage> message, const QString& from, const QStringList& to,
                     Then then = Then::Wait);
    /// sendMessage, asked for before the service is ready, for a session without TLS and without
    /// authentication: right after connectInBackgroundAndNotify on a plain port. The message goes
    /// as soon as the server has answered EHLO, without a turn through the receiver of
    /// serviceInitialized (which still arrives first, and must not send it again); if the session
    /// never becomes ready, it is dropped with it. False, and nothing asked, on an implicit-TLS port
    /// or in any other state.
    bool sendWhenReady(std::shared_ptr<OutgoingMessage> message, const QString& from, const QString& to,
                       Then then = Then::Wait)
    {
        return sendWhenReady(std::move(message), from, QStringList{to}, then);
    }
    bool sendWhenReady(std::shared_ptr<OutgoingMessage> message, const QString& from, const QStringList& to,
                       Then then = Then::Wait);
    /// sendWhenReady for a session with STARTTLS and a login by password: asked for right after
    /// connectInBackgroundAndNotify on a plain port, the client speaks STARTTLS once the server has
    /// answered EHLO, AUTH once the EHLO inside TLS is answered, and the message once AUTH has
    /// succeeded, each without waiting for the receivers of serviceInitialized and
    /// authenticationCompleted (which still arrive in the usual order, and must not ask for these
    /// steps again). Every check of startTLS() and authenticate() holds: nothing goes out before a
    /// verified handshake, and a refused AUTH is reported with authenticationFailed and carries no
    /// message. False, and nothing asked, on an implicit-TLS port or in any other state.
    bool signInAndSendWhenReady(const QString& user, const QString& password, const QString& mechanism,
                                std::shared_ptr<OutgoingMessage> message, const QString& from, const QStringList& to,
                                Then then = Then::Wait);
    /// The server's last reply as it was sent, lines joined by CRLF; none before the first one,
    /// and none after a message the client refused itself (an address holding a line break, a
    /// non-ASCII address without SMTPUTF8). The replies to QUIT and RSET are not kept: the reply
    /// that mattered stays.
    std::optional<QByteArray> lastResponse() const;
    /// The code of that reply (421, 550, …); none when lastResponse() is none.
    std::optional<int> lastReplyCode() const;
    /// That reply for display on one line: "<code> <line> / <line> …", decoded as UTF-8 (Latin-1
    /// when it is not UTF-8), with CR, LF and TAB shown as blanks and other control characters as
    /// "\xNN", at most 1,000 characters (cut with "…"); empty when there is none.
    QString lastReplyText() const;
    /// True from the moment the final "." of the message data (or its BDAT chunk) has been written
    /// until its reply has been read, unless the server refused the sender or the recipient or
    /// answered 421 meanwhile: a connection lost or timed out while this is true may have left the
    /// message with the server ("lost after the data was handed over"); while false, it was not
    /// handed over. After the exchange ended that way it stays true.
    bool messageDataSent() const;
    /// True once the server has answered the latest message's MAIL with anything but 421: from
    /// then on the message has begun. A connection lost before that has not carried any of it.
    bool mailAnswered() const { return m_mailAnswered; }
    void reset();
    void close();
    /// QUIT, when the client waits for a call, then waits at most `limit` for the connection to end
    /// and stops it; nothing is emitted any more. For the end of the application, when no event
    /// loop runs.
    void closeAndWait(std::chrono::milliseconds limit);

    /// Joins the pool's threads that no client uses: at quit, once no client has a connection.
    static void joinWorkerThreads();

    State state() const { return m_state; }
    /// Why the exchange failed, in English, for the log; empty while nothing went wrong.
    QString errorString() const { return m_errorString; }
    /// The dialogue so far, "C: " and "S: " lines; credentials and message data are left out.
    QByteArrayList transcript() const { return m_transcript; }

Q_SIGNALS:
    void connectionEstablished();
    void serviceInitialized();
    void authenticationCompleted();
    void authenticationFailed();
    void messageSent();
    void messageNotSent();
    void connectionLost();
    void connectionTimedOut();
    void connectionTerminated();

private:
    class Worker;
    struct Outcome;
    struct Outbox;

    void setState(State state);
    /// A large message may take longer than the exchange's own limit allows.
    void extendDeadlineFor(const OutgoingMessage& message);
    void postSend(std::shared_ptr<OutgoingMessage> message, const QString& from, const QStringList& to, Then then,
                  bool afterLogin = false);
    /// Takes the oldest outcome the worker has reported and delivers it.
    Q_INVOKABLE void deliverNext();
    void deliver(const Outcome& outcome);
    void deadlinePassed();
    void end();

    QString m_host;
    int m_port;
    bool m_implicitTls;
    QString m_trustedCertificatesFile;
    std::optional<QString> m_tlsSessionScope;
    SmtpTimeouts m_timeouts;
    State m_state = State::Unconnected;
    bool m_sslStarted = false;
    bool m_secure = false;
    bool m_tlsResumed = false;
    bool m_resetting = false;  ///< RSET asked for, no message since
    bool m_sendQueued = false; ///< sendWhenReady asked for, the service not ready yet
    bool m_tlsQueued = false;  ///< signInAndSendWhenReady: STARTTLS on its way, TLS not ready yet
    bool m_authQueued = false; ///< signInAndSendWhenReady: AUTH on its way, not answered yet
    bool m_mailAnswered = false;
    QStringList m_mechanisms;
    std::optional<SmtpReply> m_lastReply;
    QString m_errorString;
    QByteArrayList m_transcript;
    QTimer m_deadline;
    std::shared_ptr<Outbox> m_outbox;
    std::unique_ptr<Worker> m_worker;
};
