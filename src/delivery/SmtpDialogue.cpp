#include "SmtpDialogue.h"
#include "TransferEncoding.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace {

const QByteArray Hidden = "<credentials>";

/// RFC 5801's saslname: "," and "=" in the authorization identity are written =2C and =3D.
QByteArray saslName(const QByteArray& user)
{
    QByteArray name = user;
    return name.replace('=', "=3D").replace(',', "=2C");
}

/// What an OAuth2 error challenge (RFC 7628 3.2.2; Google's XOAUTH2 sends the same JSON with an
/// HTTP status) says, in the user's words.
QString oauthStatus(const QByteArray& challenge)
{
    const auto decoded = QByteArray::fromBase64Encoding(challenge.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    const QJsonObject status = decoded ? QJsonDocument::fromJson(*decoded).object() : QJsonObject();
    const QString code = status.value(QStringLiteral("status")).toVariant().toString();
    const QString scope = status.value(QStringLiteral("scope")).toString();
    QString said;
    if (code == QLatin1String("invalid_token") || code == QLatin1String("401"))
        said =
            QCoreApplication::translate("SmtpDialogue", "the access token has expired or was revoked (%1)").arg(code);
    else if (code == QLatin1String("insufficient_scope") || code == QLatin1String("403"))
        said =
            QCoreApplication::translate("SmtpDialogue", "the access token does not allow sending mail (%1)").arg(code);
    else if (!code.isEmpty())
        said = QCoreApplication::translate("SmtpDialogue", "the server refused the access token (%1)").arg(code);
    else
        said = QCoreApplication::translate("SmtpDialogue", "the server refused the access token");
    if (!scope.isEmpty())
        said += QCoreApplication::translate("SmtpDialogue", "; it asks for the scope %1").arg(scope);
    return said.simplified();
}

/// The message as DATA carries it (RFC 5321 4.5.2), made as the pieces come: every line end CRLF
/// (a CR or LF alone counts as one), a "." doubled at the start of a line, and a final line end.
/// The terminating "." is the caller's. Each piece goes on to the sink as one piece. For BDAT
/// (RFC 3030), which says the size first and needs no end mark, the dots stay as they are.
class DataLines
{
public:
    enum class Dots
    {
        Doubled,
        AsTheyAre
    };

    explicit DataLines(OutgoingMessage::Sink out, Dots dots = Dots::Doubled)
        : m_out(std::move(out))
        , m_doubleDots(dots == Dots::Doubled)
    {
    }

    void put(const char* p, qsizetype size)
    {
        m_piece.clear();
        const char* const end = p + size;
        while (p < end) {
            if (m_afterCr) {
                m_afterCr = false;
                if (*p == '\n') { // the LF of a CRLF whose line end is out already
                    ++p;
                    continue;
                }
            }
            if (*p == '\r' || *p == '\n') {
                m_piece.append("\r\n", 2);
                m_atLineStart = true;
                m_afterCr = *p == '\r';
                ++p;
                continue;
            }
            if (m_atLineStart && *p == '.' && m_doubleDots)
                m_piece.push_back('.');
            const char* stop = lineEnd(p, end);
            m_piece.append(p, static_cast<size_t>(stop - p));
            m_atLineStart = false;
            p = stop;
        }
        if (!m_piece.empty())
            m_out(m_piece.data(), static_cast<qsizetype>(m_piece.size()));
    }

    void endLastLine()
    {
        if (!m_atLineStart)
            m_out("\r\n", 2);
        m_atLineStart = true;
    }

private:
    /// The first CR or LF from p on, or where a stretch without one ends: at most Window bytes are
    /// looked at, so that a piece without line ends costs no more than one with them.
    static const char* lineEnd(const char* p, const char* end)
    {
        constexpr qsizetype Window = 4096;
        const char* const limit = end - p > Window ? p + Window : end;
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(limit - p)));
        const char* const stop = lf ? lf : limit;
        const auto* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(stop - p)));
        return cr ? cr : stop;
    }

    OutgoingMessage::Sink m_out;
    const bool m_doubleDots;
    std::string m_piece; ///< the DATA lines made of the current piece; keeps its room between pieces
    bool m_atLineStart = true;
    bool m_afterCr = false;
};

/// Messages up to this size, as DATA carries them, are made once and kept for sending; a larger
/// one is made twice, measured and then written as it is made.
constexpr qsizetype KeptData = 8 << 20;
/// The pieces a large message goes out in: each write is one data-block timeout.
constexpr qsizetype DataChunk = 256 << 10;

/// What a first pass over a message finds.
struct Measured
{
    qint64 size = 0; ///< as DATA or BDAT carries it, without the terminating "."
    bool eightBit = false;
    std::optional<QByteArray> data; ///< the lines as they go out, for a message within KeptData
};

/// Whether the bytes are DATA lines already, as BDAT carries them: every CR followed by an LF and
/// every LF after a CR, the last line ended too.
bool inLineForm(const QByteArray& bytes)
{
    if (!bytes.endsWith("\r\n"))
        return false;
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();
    qsizetype feeds = 0;
    for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))); ++p, ++feeds)
        if (p == begin || p[-1] != '\r')
            return false;
    // Each LF has its own CR before it; as many CRs as LFs leaves no CR alone.
    return std::count(begin, end, '\r') == feeds;
}

Measured measure(const OutgoingMessage& message, DataLines::Dots dots)
{
    // A message composed ahead holds its bytes, most often in line form already: for BDAT they go as
    // they are, shared rather than copied.
    if (dots == DataLines::Dots::AsTheyAre)
        if (const std::optional<QByteArray> held = message.heldBytes();
            held && held->size() <= KeptData && inLineForm(*held))
            return {held->size(), TransferEncoding::hasEightBitBytes(*held), *held};
    Measured measured;
    measured.data.emplace();
    measured.data->reserve(std::min<qsizetype>(message.sizeHint() + message.sizeHint() / 16 + 1024, KeptData));
    DataLines lines(
        [&measured](const char* p, qsizetype n) {
            measured.size += n;
            if (!measured.data)
                return;
            if (measured.data->size() + n > KeptData)
                measured.data.reset();
            else
                measured.data->append(p, n);
        },
        dots);
    message.writeTo([&measured, &lines](const char* p, qsizetype n) {
        if (!measured.eightBit)
            measured.eightBit = TransferEncoding::hasEightBitBytes(p, n);
        lines.put(p, n);
    });
    lines.endLastLine();
    return measured;
}

/// A message held as its bytes.
class BytesMessage : public OutgoingMessage
{
public:
    explicit BytesMessage(const QByteArray& bytes)
        : m_bytes(bytes)
    {
    }
    void writeTo(const Sink& sink) const override { sink(m_bytes.constData(), m_bytes.size()); }
    void makeSevenBit() override { m_bytes = TransferEncoding::toSevenBit(m_bytes); }
    qint64 sizeHint() const override { return m_bytes.size(); }
    std::optional<QByteArray> heldBytes() const override { return m_bytes; }

private:
    QByteArray m_bytes;
};

/// No byte that could end the command or the path, nor a blank that would start a parameter.
bool isSafeAddress(const QByteArray& address)
{
    return std::none_of(address.begin(), address.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f || c == '<' || c == '>' || c == ' ';
    });
}

bool isAscii(const QByteArray& bytes)
{
    return !TransferEncoding::hasEightBitBytes(bytes);
}

} // namespace

SmtpDialogue::SmtpDialogue(SmtpLineTransport transport, const SmtpTimeouts& timeouts)
    : m_transport(std::move(transport))
    , m_timeouts(timeouts)
{
}

QString SmtpDialogue::takeError()
{
    return std::exchange(m_error, QString());
}

QByteArrayList SmtpDialogue::takeTranscript()
{
    return std::exchange(m_transcript, QByteArrayList());
}

void SmtpDialogue::record(const SmtpReply& reply, bool keep)
{
    if (keep)
        m_lastReply = reply;
    for (const QByteArray& line : reply.toBytes().split('\n'))
        m_transcript.append(QByteArray("S: " + line.trimmed()));
}

void SmtpDialogue::unsolicited(const SmtpReply& reply)
{
    record(reply, true);
}

SmtpReply SmtpDialogue::read(std::chrono::milliseconds timeout, bool keep)
{
    SmtpReply reply = m_transport.readReply(timeout);
    record(reply, keep);
    // RFC 5321 3.8: the server is about to close the connection, whatever was asked of it.
    if (reply.code == 421 && keep)
        throw SmtpFailure{false,
                          QCoreApplication::translate("SmtpDialogue", "The server is closing the connection (%1).")
                              .arg(QString::fromUtf8(reply.toBytes().replace("\r\n", " / ")))};
    return reply;
}

void SmtpDialogue::clientLine(const QByteArray& shown)
{
    m_transcript.append(QByteArray("C: " + shown));
}

void SmtpDialogue::write(const QByteArray& bytes, std::chrono::milliseconds timeout)
{
    m_transport.write(bytes, timeout);
}

SmtpReply SmtpDialogue::command(const QByteArray& line, std::chrono::milliseconds timeout, const QByteArray& shown)
{
    clientLine(shown.isEmpty() ? line : shown);
    write(line + "\r\n", timeout);
    return read(timeout);
}

// --- session ----------------------------------------------------------------------------------

void SmtpDialogue::greet(const QByteArray& domain)
{
    const SmtpReply greeting = read(m_timeouts.greeting);
    m_greeted = true;
    if (greeting.code != 220) {
        // A 554 greeting still takes a QUIT (RFC 5321 3.1); its reply must not hide the refusal.
        quit();
        throw SmtpFailure{false, QCoreApplication::translate("SmtpDialogue", "The server refused the session.")};
    }
    hello(domain);
}

void SmtpDialogue::hello(const QByteArray& domain)
{
    m_extensions.clear();
    m_mechanisms.clear();
    SmtpReply reply = command("EHLO " + domain, m_timeouts.command);
    if (reply.code >= 500 && reply.code < 600) {
        // RFC 5321 3.2: a server that does not know EHLO still knows HELO, without extensions.
        reply = command("HELO " + domain, m_timeouts.command);
        if (!reply.isPositive())
            throw SmtpFailure{false, QCoreApplication::translate("SmtpDialogue", "The server refused the greeting.")};
        return;
    }
    if (!reply.isPositive())
        throw SmtpFailure{false, QCoreApplication::translate("SmtpDialogue", "The server refused the greeting.")};
    for (qsizetype i = 1; i < reply.lines.size(); ++i) {
        QByteArray line = reply.lines[i].trimmed();
        // "AUTH=LOGIN PLAIN" is the form some old servers use.
        if (line.toUpper().startsWith("AUTH="))
            line[4] = ' ';
        const qsizetype space = line.indexOf(' ');
        const QByteArray keyword = (space < 0 ? line : line.left(space)).toUpper();
        const QByteArray parameters = space < 0 ? QByteArray() : line.mid(space + 1).trimmed();
        m_extensions[keyword] = parameters;
        if (keyword == "AUTH") {
            for (const QByteArray& mechanism : parameters.split(' ')) {
                const QString name = QString::fromLatin1(mechanism).toUpper();
                if (!name.isEmpty() && !m_mechanisms.contains(name))
                    m_mechanisms.append(name);
            }
        }
    }
}

void SmtpDialogue::startTls()
{
    if (!offers("STARTTLS"))
        throw SmtpFailure{false, QCoreApplication::translate("SmtpDialogue", "The server does not offer STARTTLS.")};
    if (command("STARTTLS", m_timeouts.command).code != 220)
        throw SmtpFailure{false, QCoreApplication::translate("SmtpDialogue", "The server refused STARTTLS.")};
}

void SmtpDialogue::quit()
{
    // Before the greeting there is no session to end, and on an implicit-TLS port no plaintext
    // may be written at all.
    if (!m_greeted || m_quitSent)
        return;
    try {
        clientLine("QUIT");
        m_quitSent = true;
        write("QUIT\r\n", m_timeouts.quit);
        read(m_timeouts.quit, false);
    } catch (const SmtpFailure&) {
    }
}

void SmtpDialogue::readQuitReply()
{
    try {
        read(m_timeouts.quit, false);
    } catch (const SmtpFailure&) {
    }
}

void SmtpDialogue::reset()
{
    m_lastReply.reset();
    m_dataSent = false;
    m_mailAnswered = false;
    // The refused message's own RSET has done it already.
    if (std::exchange(m_transactionReset, false))
        return;
    // RFC 2920: RSET may lead a group; it goes with the next message's commands, a round trip
    // fewer. Before a QUIT it is not needed at all.
    if (offers("PIPELINING")) {
        m_resetPending = true;
        return;
    }
    clientLine("RSET");
    write("RSET\r\n", m_timeouts.command);
    checkReset(read(m_timeouts.command, false), true);
}

void SmtpDialogue::checkReset(const SmtpReply& reply, bool quitFirst)
{
    if (reply.isPositive())
        return;
    if (quitFirst)
        quit();
    throw SmtpFailure{false, QCoreApplication::translate("SmtpDialogue", "The server refused RSET (%1).")
                                 .arg(QString::fromUtf8(reply.toBytes().replace("\r\n", " / ")))};
}

// --- authentication ---------------------------------------------------------------------------

bool SmtpDialogue::authenticate(const QByteArray& user, const QByteArray& password, const QByteArray& name,
                                const QByteArray& host, int port)
{
    const QByteArray mechanism = name.toUpper();
    SmtpReply reply;
    // Both OAuth2 forms go as initial responses, however long the token: the servers that take
    // them read an AUTH line of any length, and none of them asks with an empty 334 first.
    if (mechanism == "XOAUTH2") {
        const QByteArray response = QByteArray("user=" + user +
                                               "\x01"
                                               "auth=Bearer " +
                                               password + "\x01\x01")
                                        .toBase64();
        reply = oauthOutcome(command("AUTH XOAUTH2 " + response, m_timeouts.command, "AUTH XOAUTH2 " + Hidden), "");
    } else if (mechanism == "OAUTHBEARER") {
        const QByteArray response =
            QByteArray("n,a=" + saslName(user) + ",\x01host=" + host + "\x01port=" + QByteArray::number(port) +
                       "\x01"
                       "auth=Bearer " +
                       password + "\x01\x01")
                .toBase64();
        // RFC 7628 3.2.3: the client answers an error challenge with a lone %x01.
        reply = oauthOutcome(command("AUTH OAUTHBEARER " + response, m_timeouts.command, "AUTH OAUTHBEARER " + Hidden),
                             QByteArray("\x01").toBase64());
    } else if (mechanism == "PLAIN") {
        const QByteArray response = QByteArray(QByteArray(1, '\0') + user + '\0' + password).toBase64();
        // RFC 4954 4: an initial response only while the command line stays within 512 octets;
        // beyond that the server asks for it with an empty 334.
        if (response.size() <= 490) {
            reply = command("AUTH PLAIN " + response, m_timeouts.command, "AUTH PLAIN " + Hidden);
        } else {
            reply = command("AUTH PLAIN", m_timeouts.command);
            if (reply.code == 334)
                reply = command(response, m_timeouts.command, Hidden);
        }
    } else if (mechanism == "LOGIN") {
        reply = command("AUTH LOGIN", m_timeouts.command);
        if (reply.code == 334)
            reply = command(user.toBase64(), m_timeouts.command, Hidden);
        if (reply.code == 334)
            reply = command(password.toBase64(), m_timeouts.command, Hidden);
    } else if (mechanism == "CRAM-MD5") {
        reply = command("AUTH CRAM-MD5", m_timeouts.command);
        if (reply.code == 334) {
            // RFC 2195: the challenge is a base64 message id; anything else gets no answer to it.
            const auto challenge =
                QByteArray::fromBase64Encoding(reply.lines.value(0).trimmed(), QByteArray::AbortOnBase64DecodingErrors);
            if (!challenge || challenge.decoded.isEmpty())
                return cancelAuthentication();
            const QByteArray digest =
                QMessageAuthenticationCode::hash(*challenge, password, QCryptographicHash::Md5).toHex();
            reply = command(QByteArray(user + ' ' + digest).toBase64(), m_timeouts.command, Hidden);
        }
    } else {
        m_error = QCoreApplication::translate("SmtpDialogue", "The authentication mechanism %1 is not supported.")
                      .arg(QString::fromLatin1(name));
        return false;
    }
    if (reply.code == 334)
        return cancelAuthentication();
    return reply.code == 235;
}

SmtpReply SmtpDialogue::oauthOutcome(SmtpReply reply, const QByteArray& answer)
{
    if (reply.code == 334) {
        m_error = oauthStatus(reply.lines.value(0));
        reply = command(answer, m_timeouts.command);
    } else if (reply.code != 235) {
        m_error = QCoreApplication::translate("SmtpDialogue", "the server refused the access token");
    }
    return reply;
}

bool SmtpDialogue::cancelAuthentication()
{
    // RFC 4954 4: "*" ends the exchange of challenges; the server answers it with 501.
    command("*", m_timeouts.command);
    return false;
}

// --- mail transaction -------------------------------------------------------------------------

bool SmtpDialogue::refuse(const QString& error)
{
    m_lastReply.reset();
    m_error = error;
    return false;
}

void SmtpDialogue::resetTransaction()
{
    // A MAIL the server took leaves a transaction open that the next MAIL would run into. Its
    // reply says nothing about the message: the refusal stays the last reply.
    clientLine("RSET");
    write("RSET\r\n", m_timeouts.command);
    m_transactionReset = read(m_timeouts.command, false).isPositive();
}

bool SmtpDialogue::mailAndRcpt(const QByteArray& mail, const QByteArrayList& rcpts)
{
    const bool mailTaken = command(mail, m_timeouts.command).isPositive();
    m_mailAnswered = true;
    if (!mailTaken)
        return false;
    for (const QByteArray& rcpt : rcpts) {
        if (!command(rcpt, m_timeouts.command).isPositive()) {
            resetRefusedTransaction();
            return false;
        }
    }
    return true;
}

void SmtpDialogue::resetRefusedTransaction()
{
    const SmtpReply kept = *m_lastReply;
    resetTransaction();
    m_lastReply = kept;
}

bool SmtpDialogue::send(const QByteArray& rfc5322, const QByteArray& from, const QByteArray& to, bool thenQuit)
{
    BytesMessage message(rfc5322);
    return send(message, from, to, thenQuit);
}

bool SmtpDialogue::send(OutgoingMessage& message, const QByteArray& from, const QByteArray& to, bool thenQuit)
{
    return send(message, from, QByteArrayList{to}, thenQuit);
}

bool SmtpDialogue::send(OutgoingMessage& message, const QByteArray& from, const QByteArrayList& to, bool thenQuit)
{
    m_mailAnswered = false;
    m_transactionReset = false;
    const auto unsafe = [](const QByteArray& address) { return address.isEmpty() || !isSafeAddress(address); };
    if (to.isEmpty() || !isSafeAddress(from) || std::any_of(to.begin(), to.end(), unsafe))
        return refuse(QCoreApplication::translate("SmtpDialogue",
                                                  "An address of the message cannot be used in an SMTP command."));
    const bool utf8 = offers("SMTPUTF8");
    for (const QByteArray& address : QByteArrayList{from} + to) {
        if (!isAscii(address) && !utf8)
            return refuse(QCoreApplication::translate(
                              "SmtpDialogue", "The server does not accept the non-ASCII address '%1' (no SMTPUTF8).")
                              .arg(QString::fromUtf8(address)));
    }
    // A first pass gives the size for SIZE and whether BODY=8BITMIME is due; a small message is
    // kept from it and sent as it stands. To a server that offers CHUNKING a kept message goes as
    // one BDAT, its dots as they are.
    const auto dots = offers("CHUNKING") ? DataLines::Dots::AsTheyAre : DataLines::Dots::Doubled;
    Measured measured = measure(message, dots);
    const bool eightBit = measured.eightBit;
    const bool eightBitMime = offers("8BITMIME");
    // Without 8BITMIME, a server may strip the eighth bit or refuse the message (RFC 6152).
    if (eightBit && !eightBitMime) {
        message.makeSevenBit();
        measured = measure(message, dots);
    }

    QByteArray mail = "MAIL FROM:<" + from + '>';
    if (eightBit && eightBitMime)
        mail += " BODY=8BITMIME";
    if (utf8 && !(isAscii(from) && std::all_of(to.begin(), to.end(), isAscii)))
        mail += " SMTPUTF8";
    // RFC 1870: the message with its line ends, without the terminating ".".
    if (offers("SIZE"))
        mail += " SIZE=" + QByteArray::number(measured.size);
    QByteArrayList rcpts;
    for (const QByteArray& address : to)
        rcpts.append("RCPT TO:<" + address + '>');
    // RFC 2920: QUIT may end a group, and the end of the data starts one.
    const bool quitWithData = thenQuit && offers("PIPELINING");
    // With copies, the data waits for every RCPT's answer: once one recipient is taken, data sent
    // behind a refused copy (or the empty message that ends it) would reach the others.
    const bool pipelined = offers("PIPELINING") && rcpts.size() == 1;
    if (!pipelined && std::exchange(m_resetPending, false)) {
        clientLine("RSET");
        write("RSET\r\n", m_timeouts.command);
        checkReset(read(m_timeouts.command, false), true);
    }

    if (dots == DataLines::Dots::AsTheyAre && measured.data)
        return sendChunk(mail, rcpts, *measured.data, quitWithData);

    if (pipelined) {
        // RFC 2920: the three commands in one write, their replies read in order; after an earlier
        // message of the session, its RSET leads them.
        const bool resetting = std::exchange(m_resetPending, false);
        const QByteArray reset = resetting ? QByteArray("RSET\r\n") : QByteArray();
        if (resetting)
            clientLine("RSET");
        clientLine(mail);
        QByteArray commands = reset + mail + "\r\n";
        for (const QByteArray& rcpt : std::as_const(rcpts)) {
            clientLine(rcpt);
            commands += rcpt + "\r\n";
        }
        clientLine("DATA");
        write(commands + "DATA\r\n", m_timeouts.command);
        // A refused RSET ends the session before anything of the message counts as answered; the
        // server may be waiting for data by now, so no QUIT: it would be taken for data.
        if (resetting)
            checkReset(read(m_timeouts.command, false), false);
        const SmtpReply mailReply = read(m_timeouts.command);
        m_mailAnswered = true;
        const SmtpReply rcptReply = rcptReplies(rcpts.size());
        const SmtpReply dataReply = read(m_timeouts.dataStart);
        const SmtpReply* refusal = !mailReply.isPositive()   ? &mailReply
                                   : !rcptReply.isPositive() ? &rcptReply
                                                             : nullptr;
        if (refusal) {
            const SmtpReply kept = *refusal;
            if (dataReply.code == 354) {
                // The server wants data it has no recipient for: an empty message ends it, and it
                // refuses that one.
                clientLine(".");
                write(".\r\n", m_timeouts.dataBlock);
                read(m_timeouts.dataEnd, false);
            } else if (mailReply.isPositive()) {
                resetTransaction();
            }
            m_lastReply = kept;
            return false;
        }
        if (dataReply.code != 354) {
            resetTransaction();
            m_lastReply = dataReply;
            return false;
        }
    } else {
        if (!mailAndRcpt(mail, rcpts))
            return false;
        if (command("DATA", m_timeouts.dataStart).code != 354) {
            resetRefusedTransaction();
            return false;
        }
    }
    clientLine("<message, " + QByteArray::number(measured.size + 3) + " bytes>");
    const QByteArray end = quitWithData ? QByteArray(".\r\nQUIT\r\n") : QByteArray(".\r\n");
    if (quitWithData) {
        clientLine("QUIT");
        m_quitSent = true;
    }
    if (measured.data) {
        measured.data->append(end);
        write(*measured.data, m_timeouts.dataBlock);
    } else {
        QByteArray chunk;
        chunk.reserve(DataChunk + DataChunk / 8);
        DataLines lines([this, &chunk](const char* p, qsizetype n) {
            while (n > 0) {
                const qsizetype take = std::min(n, DataChunk - chunk.size());
                chunk.append(p, take);
                p += take;
                n -= take;
                if (chunk.size() >= DataChunk) {
                    write(chunk, m_timeouts.dataBlock);
                    chunk.resize(0);
                }
            }
        });
        message.writeTo([&lines](const char* p, qsizetype n) { lines.put(p, n); });
        lines.endLastLine();
        write(chunk + end, m_timeouts.dataBlock);
    }
    m_dataSent = true;
    const bool accepted = dataAccepted();
    if (quitWithData)
        readQuitReply();
    return accepted;
}

SmtpReply SmtpDialogue::rcptReplies(qsizetype count)
{
    // Each RCPT is answered in turn; the first refusal is the one that counts.
    std::optional<SmtpReply> refusal;
    SmtpReply reply;
    for (qsizetype i = 0; i < count; ++i) {
        reply = read(m_timeouts.command);
        if (!reply.isPositive() && !refusal)
            refusal = reply;
    }
    return refusal.value_or(reply);
}

bool SmtpDialogue::sendChunk(const QByteArray& mail, const QByteArrayList& rcpts, QByteArray& data, bool quitWithData)
{
    const QByteArray bdat = "BDAT " + QByteArray::number(data.size()) + " LAST";
    const QByteArray shownData = "<message, " + QByteArray::number(data.size()) + " bytes>";
    if (!offers("PIPELINING") || rcpts.size() > 1) {
        if (!mailAndRcpt(mail, rcpts))
            return false;
        clientLine(bdat);
        clientLine(shownData);
        write(bdat + "\r\n" + data, m_timeouts.dataBlock);
        m_dataSent = true;
        return dataAccepted();
    }

    // RFC 3030 with RFC 2920: the commands and the message at once, the replies read in order.
    const bool resetting = std::exchange(m_resetPending, false);
    // Over a session that has carried a message the data goes before any reply is back: a server
    // that has said 421 or closed the connection since is heard first, and the message has not
    // begun (it may go over a new connection).
    if (resetting && m_transport.hasInput && m_transport.hasInput()) {
        read(m_timeouts.command);
        throw SmtpFailure{false, QCoreApplication::translate("SmtpDialogue", "The server spoke out of turn.")};
    }
    QByteArray commands;
    if (resetting) {
        clientLine("RSET");
        commands += "RSET\r\n";
    }
    clientLine(mail);
    commands += mail + "\r\n";
    for (const QByteArray& rcpt : rcpts) {
        clientLine(rcpt);
        commands += rcpt + "\r\n";
    }
    clientLine(bdat);
    clientLine(shownData);
    commands += bdat + "\r\n";
    // The message follows in a write of its own rather than in a copy joined to the commands.
    if (quitWithData) {
        clientLine("QUIT");
        m_quitSent = true;
        data += "QUIT\r\n";
    }
    write(commands, m_timeouts.command);
    write(data, m_timeouts.dataBlock);
    m_dataSent = true;
    SmtpReply mailReply;
    SmtpReply rcptReply;
    try {
        // A refused RSET leaves it open whether the server took the message after it: the session
        // ends, and the message counts as handed over, unless the refusal was a 421.
        if (resetting) {
            const SmtpReply reply = read(m_timeouts.command, false);
            if (reply.code == 421)
                m_lastReply = reply;
            checkReset(reply, false);
        }
        mailReply = read(m_timeouts.command);
        m_mailAnswered = true;
        rcptReply = rcptReplies(rcpts.size());
    } catch (const SmtpFailure&) {
        // A server that closes the session at RSET, MAIL or RCPT (421) has not taken the message.
        if (m_lastReply && m_lastReply->code == 421)
            m_dataSent = false;
        throw;
    }
    const SmtpReply* refusal = !mailReply.isPositive() ? &mailReply : !rcptReply.isPositive() ? &rcptReply : nullptr;
    if (refusal) {
        // Without a sender and a recipient there is no message for the server to keep.
        m_dataSent = false;
        const SmtpReply kept = *refusal;
        read(m_timeouts.dataEnd, false);
        if (quitWithData)
            readQuitReply();
        else if (mailReply.isPositive())
            resetTransaction();
        m_lastReply = kept;
        return false;
    }
    const bool accepted = dataAccepted();
    if (quitWithData)
        readQuitReply();
    return accepted;
}

bool SmtpDialogue::dataAccepted()
{
    try {
        const bool accepted = read(m_timeouts.dataEnd).isPositive();
        m_dataSent = false;
        return accepted;
    } catch (const SmtpFailure&) {
        // A 421 answers the data too: the server is closing without the message.
        if (m_lastReply && m_lastReply->code == 421)
            m_dataSent = false;
        throw;
    }
}

std::shared_ptr<OutgoingMessage> messageFromBytes(const QByteArray& rfc5322)
{
    return std::make_shared<BytesMessage>(rfc5322);
}
