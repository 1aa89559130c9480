#pragma once

#include "OutgoingMessage.h"
#include "SmtpClient.h"
#include "SmtpReply.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

/// Why an exchange cannot go on: the connection is dropped and the exchange ends with
/// connectionTimedOut (`timedOut`) or connectionLost, `reason` saying why.
struct SmtpFailure
{
    bool timedOut;
    QString reason;
};

/// What a dialogue runs over: read the server's next whole reply, write bytes, each within a
/// time limit. Both throw SmtpFailure when the connection breaks or the time runs out.
/// `hasInput`, where there is one, says without waiting whether the server has sent anything not
/// read yet or closed the connection.
struct SmtpLineTransport
{
    std::function<SmtpReply(std::chrono::milliseconds timeout)> readReply;
    std::function<void(const QByteArray& bytes, std::chrono::milliseconds timeout)> write;
    std::function<bool()> hasInput = {};
};

/// The SMTP steps of one exchange (RFC 5321 with STARTTLS, AUTH, PIPELINING, CHUNKING, SIZE,
/// 8BITMIME and SMTPUTF8) over a line transport, with no socket, thread or TLS of its own: SmtpClient drives it
/// from its worker, and the scripted dialogue tests drive it over a fake transport.
/// A step that cannot go on throws SmtpFailure; so does a 421 reply at any step, the server's
/// notice that it is closing the connection (the reply stays in lastReply()).
class SmtpDialogue
{
public:
    SmtpDialogue(SmtpLineTransport transport, const SmtpTimeouts& timeouts);

    /// Reads the greeting, then hello(). Throws when the server refuses the session.
    void greet(const QByteArray& domain);
    /// EHLO, or HELO when the server does not know EHLO; the extensions are those of its reply.
    void hello(const QByteArray& domain);
    /// STARTTLS up to its 220; the handshake and the fresh hello() are the caller's. Throws when the
    /// server does not offer STARTTLS or refuses it.
    void startTls();
    /// AUTH with PLAIN, LOGIN or CRAM-MD5, advertised or not: true when the server accepts. With
    /// XOAUTH2 or OAUTHBEARER the secret is an OAuth2 access token, and OAUTHBEARER names the
    /// server's `host` and `port` too; a refusal leaves what the server's status said in takeError().
    bool authenticate(const QByteArray& user, const QByteArray& password, const QByteArray& mechanism,
                      const QByteArray& host = {}, int port = 0);
    /// One message (RFC 5322 bytes) from the bare address `from` to the bare address `to`: true when
    /// the server took it. 8-bit parts go out re-encoded to 7 bits unless the server offers 8BITMIME.
    /// To a server that offers CHUNKING, a message of up to 8 MiB goes as one BDAT, right behind
    /// its commands when the server also offers PIPELINING. With `thenQuit` the
    /// session ends with this message: to a server that offers PIPELINING the QUIT goes out with
    /// the end of the data, and quit() has nothing left to do.
    bool send(const QByteArray& message, const QByteArray& from, const QByteArray& to, bool thenQuit = false);
    /// The same for a message written as it goes out: a large one is made twice (once to measure
    /// it), never held whole; makeSevenBit() is called on it for a server without 8BITMIME.
    bool send(OutgoingMessage& message, const QByteArray& from, const QByteArray& to, bool thenQuit = false);
    /// The same to several bare addresses, one RCPT each in their order (the recipient, then the
    /// copies): a refusal of any of them refuses the message, with that reply.
    bool send(OutgoingMessage& message, const QByteArray& from, const QByteArrayList& to, bool thenQuit = false);
    /// QUIT, when there is a session to end and it has not been sent yet; never throws. Its reply
    /// is not kept as lastReply().
    void quit();
    /// RSET between two messages of one session (none when a refused message's own RSET has just
    /// been taken): what follows belongs to the next message, so the last reply and
    /// messageDataSent() are cleared. A server that answers it with anything but 2xx gets QUIT,
    /// and the step throws: the session is not fit for another message. A server that offers
    /// PIPELINING gets the RSET at the head of the next message's commands instead, and a refusal
    /// then ends that send() the same way before its MAIL counts as answered.
    void reset();

    /// A reply the server sent while nothing was asked of it (a 421 before it hangs up, say).
    void unsolicited(const SmtpReply& reply);

    bool greeted() const { return m_greeted; }
    bool offers(const QByteArray& keyword) const { return m_extensions.contains(keyword); }
    /// The AUTH mechanisms of the latest EHLO reply, in the server's order.
    QStringList mechanisms() const { return m_mechanisms; }
    /// The latest reply that answered a step; none after a message the client refused itself.
    const std::optional<SmtpReply>& lastReply() const { return m_lastReply; }
    /// True from the moment the final "." (or the BDAT data) of a message has been written until
    /// its reply has been read, unless the server refused the message's sender or recipient or
    /// answered 421 meanwhile. Safe to read from any thread.
    bool messageDataSent() const { return m_dataSent.load(); }
    /// True once the server has answered the MAIL of the latest send() with anything but 421: until
    /// then, a session that breaks has not let the message begin, and it may go over another one.
    bool mailAnswered() const { return m_mailAnswered; }
    /// Why the latest step failed without ending the exchange; cleared by taking it.
    QString takeError();
    /// The "C: "/"S: " lines since the last call; credentials and message data are left out.
    QByteArrayList takeTranscript();

private:
    SmtpReply command(const QByteArray& line, std::chrono::milliseconds timeout, const QByteArray& shown = {});
    SmtpReply read(std::chrono::milliseconds timeout, bool keep = true);
    void record(const SmtpReply& reply, bool keep);
    void write(const QByteArray& bytes, std::chrono::milliseconds timeout);
    void clientLine(const QByteArray& shown);
    bool cancelAuthentication();
    /// The reply after an OAuth2 initial response: a 334 error challenge is answered with
    /// `answer` so the server can end the exchange, its status kept as the error.
    SmtpReply oauthOutcome(SmtpReply reply, const QByteArray& answer);
    bool refuse(const QString& error);
    /// The message as one BDAT ... LAST, after its MAIL and RCPT; `data` may gain the QUIT.
    bool sendChunk(const QByteArray& mail, const QByteArrayList& rcpts, QByteArray& data, bool quitWithData);
    /// Reads the reply to a message's data (messageDataSent() is true until it comes): true when
    /// the server took the message.
    bool dataAccepted();
    /// The answer to a QUIT that went with the data; whatever it is, the session is over.
    void readQuitReply();
    void resetTransaction();
    /// resetTransaction, keeping the refusal as the last reply.
    void resetRefusedTransaction();
    /// MAIL, then RCPT once MAIL is taken, each answered before the next: true when both are.
    bool mailAndRcpt(const QByteArray& mail, const QByteArrayList& rcpts);
    /// The replies to `count` pipelined RCPTs: the first refusal among them, else the last.
    SmtpReply rcptReplies(qsizetype count);
    /// Throws unless the reply to RSET is 2xx, after a QUIT when `quitFirst`.
    void checkReset(const SmtpReply& reply, bool quitFirst);

    SmtpLineTransport m_transport;
    const SmtpTimeouts m_timeouts;
    bool m_greeted = false;
    QHash<QByteArray, QByteArray> m_extensions;
    QStringList m_mechanisms;
    std::optional<SmtpReply> m_lastReply;
    std::atomic<bool> m_dataSent = false;
    bool m_mailAnswered = false;
    bool m_transactionReset = false; ///< the latest send() ended with an RSET the server took
    bool m_resetPending = false;     ///< an RSET to lead the next message's pipelined commands
    bool m_quitSent = false;
    QString m_error;
    QByteArrayList m_transcript;
};
