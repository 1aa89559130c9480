/*
 * Runs SmtpDialogue against in-memory servers, so that the exact order of commands and replies can
 * be checked without a socket. The table-driven dialogue() test gives each row's script to a
 * ScriptedServer, walks the dialogue through the row's steps and then compares outcomes, last
 * reply, error text and transcript. Because one position moves through a script for both
 * directions, the place of a reply among the client's lines fixes whether the client may pipeline
 * or has to wait. The tests of message bytes use RecordingServer instead, which answers from a
 * fixed list and keeps what was written, while PiecewiseMessage controls how the message is cut
 * up.
 */
#include "SmtpDialogue.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

/// A server that follows a script of "S: " lines (what it sends) and "C: " lines (what the
/// client has to send, exactly, in that order). It notes the first deviation, and a script that
/// runs out while the client waits for a reply is a server that closed the connection.
class ScriptedServer
{
public:
    explicit ScriptedServer(QByteArrayList script)
        : m_script(std::move(script))
    {
    }

    // The callbacks hold a pointer to this object, so it must stay in place and outlive the
    // dialogue that uses the transport. Timeouts are ignored, as nothing here ever waits.
    SmtpLineTransport transport()
    {
        // The third callback tells whether a read would get something at once. The end of the
        // script counts as well, since a closed connection is also noticed by reading.
        return {[this](std::chrono::milliseconds) { return reply(); },
                [this](const QByteArray& bytes, std::chrono::milliseconds) { take(bytes); },
                [this] { return m_at >= m_script.size() || m_script[m_at].startsWith("S: "); }};
    }

    // A recorded deviation comes first. Otherwise bytes still pending are reported, because take()
    // compares complete lines only: a "QUIT" written without its CRLF would match nothing and go
    // unnoticed.
    QString deviation() const
    {
        return !m_deviation.isEmpty() || m_pending.isEmpty()
                   ? m_deviation
                   : QStringLiteral("the client left a line without its end: %1").arg(QString::fromUtf8(m_pending));
    }
    /// What the script still holds: lines the client never sent or never read.
    QByteArrayList unread() const { return m_script.mid(m_at); }

private:
    // Feeds server lines to the reader until they make one complete reply, so a multi-line "250-"
    // reply is consumed in a single call and the lines after it stay for the next one. It throws
    // both when the client's turn has come and when the script is over, but only the first of
    // these is a deviation.
    SmtpReply reply()
    {
        SmtpReplyReader reader;
        SmtpReply reply;
        while (m_at < m_script.size() && m_script[m_at].startsWith("S: ")) {
            // Dropping the three characters of "S: " and adding the line end turns "S: 250 ok"
            // into the wire form "250 ok" CRLF. The position moves on before parsing, so a line is
            // read once.
            const QByteArray line = m_script[m_at++].mid(3) + "\r\n";
            reader.append(line.constData(), line.size());
            if (reader.take(reply) == SmtpReplyReader::Status::Reply)
                return reply;
        }
        // A line left here is one that the client should have sent before it read. At the end of
        // the script there is nothing to blame on the client, and the failure below is the
        // scripted loss of the connection.
        if (m_at < m_script.size())
            deviate("the client waits for a reply where the script has " + m_script[m_at]);
        throw SmtpFailure{false, QStringLiteral("The server closed the connection.")};
    }

    // Writes may be cut anywhere: one can hold several pipelined commands or only part of a line.
    // Complete lines are matched one by one and the rest is kept, so "DATA" CRLF "Sub" checks
    // "DATA" and leaves "Sub" for the next write.
    void take(const QByteArray& bytes)
    {
        m_pending += bytes;
        for (qsizetype end; (end = m_pending.indexOf("\r\n")) >= 0;) {
            const QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 2);
            // The bound is tested first because indexing past the end is not allowed. An "S: "
            // line at this position means that the client spoke before reading a reply it had to
            // wait for, which is how the rows without PIPELINING prove that it waits.
            if (m_at >= m_script.size() || !m_script[m_at].startsWith("C: ") || m_script[m_at].mid(3) != line) {
                // value() gives "<end>" when the client writes more than the whole script, so the
                // message can be built without another bound check.
                deviate("the client sent \"" + line + "\" where the script has \"" + m_script.value(m_at, "<end>") +
                        '"');
                // Throwing stops the dialogue at the wrong line. It may look like an ordinary lost
                // connection to the caller, but the stored deviation still fails the test.
                throw SmtpFailure{false, QStringLiteral("The client deviated from the script.")};
            }
            ++m_at;
        }
    }

    // Keeps the first deviation only, since later ones tend to be its consequences and would hide
    // the cause.
    void deviate(const QByteArray& what)
    {
        if (m_deviation.isEmpty())
            m_deviation = QString::fromUtf8(what);
    }

    QByteArrayList m_script;
    // The next script line for reply() and take() alike. Sharing it is what ties the order of
    // reads to the order of writes; it only moves forward.
    qsizetype m_at = 0;
    // What the client has written since its last complete line; it must be empty when the session
    // ends.
    QByteArray m_pending;
    QString m_deviation;
};

const QByteArray Domain = "[127.0.0.1]";
// 22 bytes with the line ends: 12 for the subject line, 2 for the empty line and 8 for the body.
// The SIZE=22 and BDAT 22 of the rows below depend on it.
const QByteArray Message = "Subject: x\r\n\r\nHello.\r\n";
// Message as a script has it after DATA: its lines without their CRLF, then the end mark. It has
// to be changed together with Message.
const QByteArrayList MessageData{"C: Subject: x", "C: ", "C: Hello.", "C: ."};

/// The greeting and an EHLO reply with `extensions`.
QByteArrayList greeting(const QByteArrayList& extensions = {})
{
    // The 220 line stands first so that greeting(...).mid(1) gives the EHLO exchange alone, as
    // needed after STARTTLS, where the server sends no second greeting.
    QByteArrayList lines{"S: 220 vemko.test ESMTP", "C: EHLO " + Domain};
    const QByteArrayList reply = QByteArrayList{"vemko.test"} + extensions;
    // Only the last line of a multi-line reply has a space after its code. With one extension the
    // lines are "250-vemko.test" and then "250 PIPELINING"; with none, "250 vemko.test" is the
    // last line itself.
    for (qsizetype i = 0; i < reply.size(); ++i)
        lines << "S: 250" + QByteArray(i + 1 < reply.size() ? "-" : " ") + reply[i];
    return lines;
}

/// A message that hands its bytes to the writer in pieces of a fixed size.
class PiecewiseMessage : public OutgoingMessage
{
public:
    // The piece size must be above zero, or the loop in writeTo() would not advance.
    PiecewiseMessage(QByteArray bytes, qsizetype piece)
        : m_bytes(std::move(bytes))
        , m_piece(piece)
    {
    }
    // Changes nothing in the object, so the dialogue can have the message written more than once
    // and gets the same bytes each time.
    void writeTo(const Sink& sink) const override
    {
        // The last piece is whatever remains: 5 bytes in pieces of 2 arrive as 2, 2 and 1. An
        // empty message never calls the sink.
        for (qsizetype at = 0; at < m_bytes.size(); at += m_piece)
            sink(m_bytes.constData() + at, std::min(m_piece, m_bytes.size() - at));
    }
    // Puts in a fixed text instead of converting, so a test can tell from the bytes sent that the
    // dialogue asked for the 7-bit form and wrote the message after that.
    void makeSevenBit() override { m_bytes = "Subject: made 7-bit\r\n\r\nGruesse\r\n"; }
    // The size before line ends are normalized and dots doubled, so the number of bytes that go
    // out can be larger.
    qint64 sizeHint() const override { return m_bytes.size(); }

private:
    QByteArray m_bytes;
    qsizetype m_piece;
};

/// A server that takes every command and records what the client writes.
struct RecordingServer
{
    // Handed out strictly in this order: greeting, EHLO, MAIL, RCPT, DATA, end of the data, QUIT.
    // Tests replace the list or single entries by index before the dialogue starts. PIPELINING is
    // not offered, and the SIZE limit leaves room for the 9 MiB row.
    QByteArrayList replies{
        "220 vemko.test", "250-vemko.test\r\n250 SIZE 100000000", "250 ok", "250 ok", "354 go", "250 queued",
        "221 bye"};
    qsizetype next = 0;
    QByteArray written;
    // The longest single write, which shows whether a large message was streamed or passed on in
    // one block.
    qsizetype largestWrite = 0;

    // Nothing the client writes is checked here; the tests look at the recorded bytes afterwards.
    // The server must outlive the dialogue, since the callbacks point to it. The readiness
    // callback that ScriptedServer supplies is left out.
    SmtpLineTransport transport()
    {
        return {[this](std::chrono::milliseconds) {
                    SmtpReplyReader reader;
                    // One entry can hold several lines, with inner line ends written out and the
                    // last one added here. Past the end of the list value() yields an empty entry
                    // instead of an invalid access.
                    const QByteArray line = replies.value(next++) + "\r\n";
                    reader.append(line.constData(), line.size());
                    SmtpReply reply;
                    if (reader.take(reply) != SmtpReplyReader::Status::Reply)
                        throw SmtpFailure{false, QStringLiteral("no more replies")};
                    return reply;
                },
                [this](const QByteArray& bytes, std::chrono::milliseconds) {
                    written += bytes;
                    largestWrite = std::max(largestWrite, bytes.size());
                }};
    }
    /// The bytes after "DATA", and the SIZE= of the MAIL command.
    QByteArray data() const { return written.mid(written.indexOf("DATA\r\n") + 6); }
    // Takes the text between " SIZE=" and the end of that line. Like data(), it searches for the
    // first match and needs one to be there, so it is only of use when the server offered SIZE.
    QByteArray size() const
    {
        const qsizetype at = written.indexOf(" SIZE=") + 6;
        return written.mid(at, written.indexOf("\r\n", at) - at);
    }
};

// The PLAIN response: an empty authorization identity, then user and password, each preceded by a
// NUL byte, all in Base64.
QByteArray plainResponse(const QByteArray& user, const QByteArray& password)
{
    // The leading NUL is built by count and value because a literal that starts with a NUL would
    // convert to an empty array. The outer QByteArray makes sure that toBase64() is called on a
    // finished array even where + yields a string builder expression.
    return QByteArray(QByteArray(1, '\0') + user + '\0' + password).toBase64();
}

} // namespace

// Qt Test runs each slot once for every row of the slot that has the same name with "_data" added.
// Each row builds its own server and dialogue, so no session state passes from one to another.
class TestSmtpDialogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // To add a row, write the script in the exact order expected on the wire and let it be used up
    // completely by the steps, as leftover lines fail the test. Steps and results are separated by
    // single spaces and correspond one to one until a "lost". User and password are needed even in
    // rows without auth, for the transcript checks.
    void dialogue_data()
    {
        QTest::addColumn<QByteArrayList>("script");
        QTest::addColumn<QString>("steps");   // greet, starttls, hello, auth:<MECHANISM>, send[:<to>|8bit|dot],
                                              // last (send, the session's last message), reset, quit
        QTest::addColumn<QString>("results"); // one per step: ok, true, false; lost ends the steps
        QTest::addColumn<QByteArray>("user"); // and password, for auth
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("lastCode");  // lastReply()'s code afterwards; 0: none
        QTest::addColumn<bool>("dataSent"); // messageDataSent() afterwards
        QTest::addColumn<QString>("error"); // part of takeError() or of the failure's reason

        const QByteArray user = "vemko";
        const QByteArray password = "secret";
        // The usual ending after an accepted message. Rows that use it still expect 250 as the
        // last code, because the 221 that answers QUIT does not replace the message's reply.
        const QByteArrayList sent{"S: 250 2.0.0 queued", "C: QUIT", "S: 221 bye"};

        // The server offers 8BITMIME, but the message is pure ASCII, so MAIL must carry no BODY
        // parameter. Without SIZE in the EHLO reply there is no SIZE= either.
        QTest::newRow("plain session, one message") << greeting({"8BITMIME"}) +
                                                           QByteArrayList{"C: MAIL FROM:<sender@vemko.test>",
                                                                          "S: 250 ok",
                                                                          "C: RCPT TO:<someone@vemko.test>",
                                                                          "S: 250 ok",
                                                                          "C: DATA",
                                                                          "S: 354 go ahead"} +
                                                           MessageData + sent
                                                    << "greet send quit"
                                                    << "ok true ok" << user << password << 250 << false << "";

        // All three commands stand before the first reply, so the client has to write them without
        // reading in between.
        QTest::newRow("pipelined MAIL, RCPT and DATA") << greeting({"PIPELINING", "SIZE 1000000"}) +
                                                              QByteArrayList{"C: MAIL FROM:<sender@vemko.test> SIZE=22",
                                                                             "C: RCPT TO:<someone@vemko.test>",
                                                                             "C: DATA",
                                                                             "S: 250 ok",
                                                                             "S: 250 ok",
                                                                             "S: 354 go ahead"} +
                                                              MessageData + sent
                                                       << "greet send quit"
                                                       << "ok true ok" << user << password << 250 << false << "";

        // The client must read all three replies before it sends RSET, or the later ones would be
        // taken for answers to the wrong commands. The expected 550 is the refusal that matters,
        // not the 554 caused by it or the 250 to RSET.
        QTest::newRow("RCPT refused inside a pipeline")
            << greeting({"PIPELINING"}) + QByteArrayList{"C: MAIL FROM:<sender@vemko.test>",
                                                         "C: RCPT TO:<someone@vemko.test>",
                                                         "C: DATA",
                                                         "S: 250 ok",
                                                         "S: 550 5.1.1 no such user",
                                                         "S: 554 5.5.1 no valid recipients",
                                                         "C: RSET",
                                                         "S: 250 flushed",
                                                         "C: QUIT",
                                                         "S: 221 bye"}
            << "greet send quit"
            << "ok false ok" << user << password << 550 << false << "";

        // The server said 354 although it has no recipient, so it now waits for data. The client
        // ends that at once with a lone "." and reads the reply. The end of the data closes the
        // transaction, hence no RSET, and the 450 of the recipient remains the last reply.
        QTest::newRow("RCPT refused inside a pipeline, DATA taken all the same")
            << greeting({"PIPELINING"}) + QByteArrayList{"C: MAIL FROM:<sender@vemko.test>",
                                                         "C: RCPT TO:<someone@vemko.test>",
                                                         "C: DATA",
                                                         "S: 250 ok",
                                                         "S: 450 4.2.1 mailbox busy",
                                                         "S: 354 go ahead",
                                                         "C: .",
                                                         "S: 554 5.5.1 no valid recipients"}
            << "greet send"
            << "ok false" << user << password << 450 << false << "";

        // The client knows of the refusal before it would send DATA, so it leaves that out and
        // clears the open transaction with RSET straight away.
        QTest::newRow("RCPT refused without a pipeline")
            << greeting() +
                   QByteArrayList{"C: MAIL FROM:<sender@vemko.test>", "S: 250 ok", "C: RCPT TO:<someone@vemko.test>",
                                  "S: 550 5.1.1 no such user",        "C: RSET",   "S: 250 flushed"}
            << "greet send"
            << "ok false" << user << password << 550 << false << "";

        // A HELO reply lists no extensions, so everything after it goes one command at a time and
        // without MAIL parameters.
        QTest::newRow("EHLO refused, HELO taken") << QByteArrayList{"S: 220 old.example",
                                                                    "C: EHLO " + Domain,
                                                                    "S: 502 5.5.2 command not recognized",
                                                                    "C: HELO " + Domain,
                                                                    "S: 250 old.example",
                                                                    "C: MAIL FROM:<sender@vemko.test>",
                                                                    "S: 250 ok",
                                                                    "C: RCPT TO:<someone@vemko.test>",
                                                                    "S: 250 ok",
                                                                    "C: DATA",
                                                                    "S: 354 go ahead"} +
                                                         MessageData + sent
                                                  << "greet send quit"
                                                  << "ok true ok" << user << password << 250 << false << "";

        // The older "AUTH=" spelling has to count as an offer too. LOGIN sends user and password
        // as separate Base64 lines, each only after its own 334.
        QTest::newRow("AUTH= form, LOGIN")
            << greeting({"AUTH=LOGIN PLAIN"}) +
                   QByteArrayList{"C: AUTH LOGIN",       "S: 334 VXNlcm5hbWU6",       "C: " + user.toBase64(),
                                  "S: 334 UGFzc3dvcmQ6", "C: " + password.toBase64(), "S: 235 2.7.0 ok"}
            << "greet auth:LOGIN"
            << "ok true" << user << password << 235 << false << "";

        // The step names the mechanism in lower case while the script expects "AUTH PLAIN", so the
        // client has to normalize the name.
        QTest::newRow("AUTH PLAIN with an initial response")
            << greeting({"AUTH PLAIN"}) +
                   QByteArrayList{"C: AUTH PLAIN " + plainResponse(user, password), "S: 235 2.7.0 ok"}
            << "greet auth:plain"
            << "ok true" << user << password << 235 << false << "";

        // With this password the response is 1 + 5 + 1 + 400 = 407 bytes, which is 544 characters
        // in Base64. That is more than the 512 SMTP allows for a command line, so it cannot ride
        // on the AUTH command.
        const QByteArray longPassword(400, 'p');
        // The client sends the bare command, waits for the empty 334 challenge and then sends the
        // response on a line of its own.
        QTest::newRow("AUTH PLAIN in two steps for long credentials")
            << greeting({"AUTH PLAIN"}) + QByteArrayList{"C: AUTH PLAIN", "S: 334 ",
                                                         "C: " + plainResponse(user, longPassword), "S: 235 2.7.0 ok"}
            << "greet auth:PLAIN"
            << "ok true" << user << longPassword << 235 << false << "";

        // RFC 2195's own example.
        QTest::newRow("CRAM-MD5") << greeting({"AUTH CRAM-MD5"}) +
                                         QByteArrayList{
                                             "C: AUTH CRAM-MD5",
                                             "S: 334 PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+",
                                             "C: dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw", "S: 235 2.7.0 ok"}
                                  << "greet auth:CRAM-MD5"
                                  << "ok true" << QByteArray("tim") << QByteArray("tanstaaftanstaaf") << 235 << false
                                  << "";

        // A challenge that cannot be decoded is answered with "*", which cancels the exchange. The
        // client still has to read the 501, and the step yields false instead of ending the
        // session.
        QTest::newRow("CRAM-MD5 with a malformed challenge")
            << greeting({"AUTH CRAM-MD5"}) + QByteArrayList{"C: AUTH CRAM-MD5", "S: 334 not*base64!", "C: *",
                                                            "S: 501 5.7.0 authentication cancelled"}
            << "greet auth:CRAM-MD5"
            << "ok false" << user << password << 501 << false << "";

        // No AUTH is offered in this greeting and the command goes out all the same:
        // authenticate() leaves it to its caller to pick an offered mechanism.
        QTest::newRow("CRAM-MD5 with an empty challenge")
            << greeting() + QByteArrayList{"C: AUTH CRAM-MD5", "S: 334 ", "C: *", "S: 501 5.7.0 cancelled"}
            << "greet auth:CRAM-MD5"
            << "ok false" << user << password << 501 << false << "";

        // Nothing follows the greeting in the script, so any command would be a deviation. The
        // last reply is still the 250 to EHLO, and the reason is found in takeError().
        QTest::newRow("a mechanism the client does not know sends nothing")
            << greeting({"AUTH GSSAPI"}) << "greet auth:GSSAPI"
            << "ok false" << user << password << 250 << false << "GSSAPI is not supported";

        // The token rides in the password column; OAUTHBEARER names the transport's peer.
        const QByteArray token = "ya29.tok-en_1";
        // Written out, not computed the client's way: "user=vemko^Aauth=Bearer ya29.tok-en_1^A^A" and
        // "n,a=vemko,^Ahost=smtp.vemko.test^Aport=587^Aauth=Bearer ya29.tok-en_1^A^A".
        const QByteArray xoauth2 = "dXNlcj12ZW1rbwFhdXRoPUJlYXJlciB5YTI5LnRvay1lbl8xAQE=";
        // The host and port in this response are the ones dialogue() passes to authenticate();
        // changing them there breaks the rows that use it.
        const QByteArray bearer =
            "bixhPXZlbWtvLAFob3N0PXNtdHAudmVta28udGVzdAFwb3J0PTU4NwFhdXRoPUJlYXJlciB5YTI5LnRvay1lbl8xAQE=";
        // RFC 7628 3.2.2's example status, and Google's form with an HTTP status.
        const QByteArray invalidToken =
            QByteArray("{\"status\":\"invalid_token\",\"scope\":\"https://mail.google.com/\"}").toBase64();
        // Unlike the token above it, the status is a number in a string. The rows expect it to be
        // recognized as an expired token and quoted in the error text.
        const QByteArray googleStatus =
            QByteArray("{\"status\":\"401\",\"schemes\":\"Bearer\",\"scope\":\"https://mail.google.com/\"}").toBase64();

        // PLAIN is offered as well but must not be used: the mechanism is the one that the step
        // asks for, without falling back to another.
        QTest::newRow("XOAUTH2 initial response")
            << greeting({"AUTH XOAUTH2 PLAIN"}) + QByteArrayList{"C: AUTH XOAUTH2 " + xoauth2, "S: 235 2.7.0 Accepted"}
            << "greet auth:XOAUTH2"
            << "ok true" << user << token << 235 << false << "";

        QTest::newRow("OAUTHBEARER initial response with the GS2 header")
            << greeting({"AUTH OAUTHBEARER XOAUTH2"}) +
                   QByteArrayList{"C: AUTH OAUTHBEARER " + bearer, "S: 235 2.7.0 Accepted"}
            << "greet auth:OAUTHBEARER"
            << "ok true" << user << token << 235 << false << "";

        // The GS2 header uses "," as a separator and "=" as its escape character, so they become
        // "=2C" and "=3D" and the user a=b,c turns into a=3Db=2Cc. The "=" must not be escaped
        // after the ",", or the new "=2C" would be changed again.
        QTest::newRow("OAUTHBEARER escapes , and = in the user name")
            << greeting({"AUTH OAUTHBEARER"}) + QByteArrayList{"C: AUTH OAUTHBEARER "
                                                               "bixhPWE9M0RiPTJDYywBaG9zdD1zbXRwLnZlbWtvLnRlc3QBcG9ydD0"
                                                               "1ODcBYXV0aD1CZWFyZXIgeWEyOS50b2stZW5fMQEB",
                                                               "S: 235 2.7.0 Accepted"}
            << "greet auth:OAUTHBEARER"
            << "ok true" << QByteArray("a=b,c") << token << 235 << false << "";

        // A 334 here is an error report and not a request. The client has to answer it with an
        // empty line before the server gives the final 535. Status and scope of the report end up
        // in the error text.
        QTest::newRow("XOAUTH2 error challenge, empty answer, 535")
            << greeting({"AUTH XOAUTH2"}) + QByteArrayList{"C: AUTH XOAUTH2 " + xoauth2, "S: 334 " + googleStatus,
                                                           "C: ", "S: 535 5.7.8 Username and Password not accepted"}
            << "greet auth:XOAUTH2"
            << "ok false" << user << token << 535 << false
            << "the access token has expired or was revoked (401); it asks for the scope https://mail.google.com/";

        // Same exchange as with XOAUTH2, but this mechanism wants a single byte 1 in Base64 as the
        // answer instead of an empty line.
        QTest::newRow("OAUTHBEARER error challenge answered with ^A, 535")
            << greeting({"AUTH OAUTHBEARER"}) +
                   QByteArrayList{"C: AUTH OAUTHBEARER " + bearer, "S: 334 " + invalidToken,
                                  "C: AQ==", "S: 535 5.7.8 Authentication credentials invalid"}
            << "greet auth:OAUTHBEARER"
            << "ok false" << user << token << 535 << false << "has expired or was revoked (invalid_token)";

        // The status decides the wording: a missing scope needs another consent, not a fresh
        // token, so the text must not speak of expiry.
        QTest::newRow("OAUTHBEARER wrong scope")
            << greeting({"AUTH OAUTHBEARER"}) +
                   QByteArrayList{
                       "C: AUTH OAUTHBEARER " + bearer,
                       "S: 334 " + QByteArray("{\"status\":\"insufficient_scope\",\"scope\":\"SMTP.Send\"}").toBase64(),
                       "C: AQ==", "S: 535 5.7.139 Authentication unsuccessful"}
            << "greet auth:OAUTHBEARER"
            << "ok false" << user << token << 535 << false
            << "does not allow sending mail (insufficient_scope); it asks for the scope SMTP.Send";

        // The challenge only explains the error, so failing to read it must not cancel the
        // exchange as it does for CRAM-MD5. The client sends its normal answer, reads the 535 and
        // falls back to a general message.
        QTest::newRow("an error challenge that is no JSON still gets its answer")
            << greeting({"AUTH XOAUTH2"}) +
                   QByteArrayList{"C: AUTH XOAUTH2 " + xoauth2, "S: 334 not*json", "C: ", "S: 535 5.7.8 no"}
            << "greet auth:XOAUTH2"
            << "ok false" << user << token << 535 << false << "the server refused the access token";

        // With no 334 there is nothing to explain the refusal and nothing to answer, so only the
        // general text remains.
        QTest::newRow("XOAUTH2 refused at once")
            << greeting({"AUTH XOAUTH2"}) + QByteArrayList{"C: AUTH XOAUTH2 " + xoauth2, "S: 535 5.7.8 no"}
            << "greet auth:XOAUTH2"
            << "ok false" << user << token << 535 << false << "the server refused the access token";

        // startTls() ends with the 220; the TLS handshake is left to the owner of the transport
        // and is absent here. A new hello() must follow, and mid(1) drops the greeting that the
        // server does not repeat.
        QTest::newRow("STARTTLS up to its 220")
            << greeting({"STARTTLS"}) + QByteArrayList{"C: STARTTLS", "S: 220 2.0.0 go ahead"} +
                   greeting({"AUTH PLAIN"}).mid(1)
            << "greet starttls hello"
            << "ok ok ok" << user << password << 250 << false << "";

        // The failure is thrown before anything is written, which the script checks by ending with
        // the greeting.
        QTest::newRow("STARTTLS not offered")
            << greeting() << "greet starttls"
            << "ok lost" << user << password << 250 << false << "does not offer STARTTLS";

        // A 421 says that the server is closing the connection, so a QUIT would be written to
        // nobody. The script holds no client line, and any write would show as a deviation.
        QTest::newRow("421 at the greeting: no QUIT")
            << QByteArrayList{"S: 421 4.3.2 too busy, try later"} << "greet"
            << "lost" << user << password << 421 << false << "closing the connection";

        // Here the server still listens, so the client takes its leave properly. The 221 must not
        // replace the 554 that explains why the session was refused.
        QTest::newRow("554 at the greeting: QUIT, and the 554 stays")
            << QByteArrayList{"S: 554 5.7.1 no service for you", "C: QUIT", "S: 221 bye"} << "greet"
            << "lost" << user << password << 554 << false << "refused the session";

        // In contrast to a 550, a 421 in the middle of a transaction is thrown as a failure rather
        // than returned as false, and neither RSET nor QUIT follows it.
        QTest::newRow("421 at RCPT") << greeting() + QByteArrayList{"C: MAIL FROM:<sender@vemko.test>", "S: 250 ok",
                                                                    "C: RCPT TO:<someone@vemko.test>",
                                                                    "S: 421 4.4.5 shutting down"}
                                     << "greet send"
                                     << "ok lost" << user << password << 421 << false << "closing the connection";

        // The data went out complete but no reply came, so nobody can tell whether the message was
        // accepted. messageDataSent() stays true to report this, and the last reply is still the
        // 354 to DATA.
        QTest::newRow("connection lost awaiting the reply to the data")
            << greeting() +
                   QByteArrayList{"C: MAIL FROM:<sender@vemko.test>",
                                  "S: 250 ok",
                                  "C: RCPT TO:<someone@vemko.test>",
                                  "S: 250 ok",
                                  "C: DATA",
                                  "S: 354 go ahead"} +
                   MessageData
            << "greet send"
            << "ok lost" << user << password << 354 << true << "closed the connection";

        // A clear refusal settles the matter: send() returns false and messageDataSent() is false
        // again. The end of the data has finished the transaction, so no RSET is sent.
        QTest::newRow("refused after the data") << greeting() +
                                                       QByteArrayList{"C: MAIL FROM:<sender@vemko.test>",
                                                                      "S: 250 ok",
                                                                      "C: RCPT TO:<someone@vemko.test>",
                                                                      "S: 250 ok",
                                                                      "C: DATA",
                                                                      "S: 354 go ahead"} +
                                                       MessageData + QByteArrayList{"S: 452 4.3.1 insufficient storage"}
                                                << "greet send"
                                                << "ok false" << user << password << 452 << false << "";

        // The body holds bytes above 127, and only this makes the client add BODY=8BITMIME, which
        // the server has to offer first.
        QTest::newRow("8-bit message declared to an 8BITMIME server")
            << greeting({"8BITMIME"}) + QByteArrayList{"C: MAIL FROM:<sender@vemko.test> BODY=8BITMIME",
                                                       "S: 250 ok",
                                                       "C: RCPT TO:<someone@vemko.test>",
                                                       "S: 250 ok",
                                                       "C: DATA",
                                                       "S: 354 go ahead",
                                                       "C: Subject: x",
                                                       "C: ",
                                                       "C: Gr\xc3\xbc\xc3\x9f"
                                                       "e",
                                                       "C: .",
                                                       "S: 250 ok"}
            << "greet send:8bit"
            << "ok true" << user << password << 250 << false << "";

        // The non-ASCII recipient puts SMTPUTF8 on the MAIL command, though the address itself
        // follows in RCPT, as UTF-8. The message is ASCII, so BODY is not declared.
        QTest::newRow("non-ASCII address with SMTPUTF8")
            << greeting({"8BITMIME", "SMTPUTF8"}) +
                   QByteArrayList{"C: MAIL FROM:<sender@vemko.test> SMTPUTF8",
                                  "S: 250 ok",
                                  "C: RCPT TO:<j\xc3\xb6rg@example.org>",
                                  "S: 250 ok",
                                  "C: DATA",
                                  "S: 354 go ahead"} +
                   MessageData + QByteArrayList{"S: 250 ok"}
            << "greet send:j\u00f6rg@example.org"
            << "ok true" << user << password << 250 << false << "";

        // One transaction up to the 354, with a reply after every command, for servers without
        // PIPELINING. Some rows use it for their first message and not just for a second one.
        const QByteArrayList second{"C: MAIL FROM:<sender@vemko.test>",
                                    "S: 250 ok",
                                    "C: RCPT TO:<someone@vemko.test>",
                                    "S: 250 ok",
                                    "C: DATA",
                                    "S: 354 go ahead"};
        // A reply, even one that ends the session, settles that the server does not have it.
        QTest::newRow("421 after the data: not handed over")
            << greeting() + second + MessageData + QByteArrayList{"S: 421 4.3.0 shutting down"} << "greet send"
            << "ok lost" << user << password << 421 << false << "closing the connection";
        // Without PIPELINING the RSET is sent and answered before the next MAIL goes out.
        QTest::newRow("two messages, RSET between")
            << greeting() + second + MessageData + QByteArrayList{"S: 250 first", "C: RSET", "S: 250 reset"} + second +
                   MessageData + sent
            << "greet send reset send quit"
            << "ok true ok true ok" << user << password << 250 << false << "";
        // The reply that refused the first message is not the second one's.
        QTest::newRow("a refusal's own RSET serves for the next message")
            << greeting() + QByteArrayList{"C: MAIL FROM:<sender@vemko.test>",
                                           "S: 250 ok",
                                           "C: RCPT TO:<someone@vemko.test>",
                                           "S: 550 no such user",
                                           "C: RSET",
                                           "S: 250 reset"}
            << "greet send reset"
            << "ok false ok" << user << password << 0 << false << "";
        // If the old transaction cannot be cleared, the session is of no further use, so reset()
        // throws after a QUIT. The last code is 0 because the first message's reply was dropped at
        // the reset; the 502 is reported in the reason only.
        QTest::newRow("RSET refused: QUIT, and the session is over")
            << greeting() + second + MessageData +
                   QByteArrayList{"S: 250 first", "C: RSET", "S: 502 5.5.1 not now", "C: QUIT", "S: 221 bye"}
            << "greet send reset"
            << "ok true lost" << user << password << 0 << false << "The server refused RSET (502 5.5.1 not now).";

        // With PIPELINING the RSET leads the next message's commands: one round trip, not two.
        const QByteArrayList pipelined{"C: MAIL FROM:<sender@vemko.test>", "C: RCPT TO:<someone@vemko.test>",
                                       "C: DATA"};
        // The replies to the three commands above, kept apart from them so that a row can put the
        // reply to RSET in front.
        const QByteArrayList accepted{"S: 250 ok", "S: 250 ok", "S: 354 go ahead"};
        // The reset step writes nothing by itself. RSET goes out with the next send() and its
        // reply is read first, ahead of the three that belong to the new message.
        QTest::newRow("pipelined RSET leads the second message")
            << greeting({"PIPELINING"}) + pipelined + accepted + MessageData +
                   QByteArrayList{"S: 250 first", "C: RSET"} + pipelined + QByteArrayList{"S: 250 reset"} + accepted +
                   MessageData + sent
            << "greet send reset send quit"
            << "ok true ok true ok" << user << password << 250 << false << "";
        // The second message's commands are already written when the 502 arrives. The client gives
        // up there without reading their replies, and a QUIT behind them would not match the
        // script.
        QTest::newRow("pipelined RSET refused: the second message is not answered, no QUIT")
            << greeting({"PIPELINING"}) + pipelined + accepted + MessageData +
                   QByteArrayList{"S: 250 first", "C: RSET"} + pipelined + QByteArrayList{"S: 502 5.5.1 not now"}
            << "greet send reset send"
            << "ok true ok lost" << user << password << 0 << false << "The server refused RSET (502 5.5.1 not now).";
        // The postponed RSET is dropped when no message follows, since QUIT ends the session
        // anyway.
        QTest::newRow("pipelined RSET not needed before QUIT")
            << greeting({"PIPELINING"}) + pipelined + accepted + MessageData +
                   QByteArrayList{"S: 250 first", "C: QUIT", "S: 221 bye"}
            << "greet send reset quit"
            << "ok true ok ok" << user << password << 0 << false << "";

        // The session ends with the message: QUIT goes with the end of the data where it may.
        QTest::newRow("last message to a pipelining server: QUIT with the end of the data")
            << greeting({"PIPELINING"}) + pipelined + accepted + MessageData +
                   QByteArrayList{"C: QUIT", "S: 250 2.0.0 queued", "S: 221 bye"}
            << "greet last quit"
            << "ok true ok" << user << password << 250 << false << "";
        // Asking for the end of the session must not change the wire order here: the script is the
        // same as for an ordinary message followed by QUIT.
        QTest::newRow("last message without PIPELINING: QUIT after the reply")
            << greeting() + second + MessageData + sent << "greet last quit"
            << "ok true ok" << user << password << 250 << false << "";

        // RFC 3030: the message goes as one BDAT, its dots as they are and without an end mark.
        const QByteArrayList chunk{"C: MAIL FROM:<sender@vemko.test>",
                                   "C: RCPT TO:<someone@vemko.test>",
                                   "C: BDAT 22 LAST",
                                   "C: Subject: x",
                                   "C: ",
                                   "C: Hello."};
        // One reply each for MAIL, RCPT and BDAT. BDAT gets no 354, so its only reply is the
        // verdict on the message.
        const QByteArrayList chunkTaken{"S: 250 ok", "S: 250 ok", "S: 250 2.0.0 queued"};
        // The body is a single dot: 12 + 2 + 3 = 17 bytes. BDAT counts bytes, so the dot is not
        // doubled, and all the lines up to it are written before the first reply is read.
        QTest::newRow("CHUNKING and PIPELINING: commands and message without waiting")
            << greeting({"PIPELINING", "CHUNKING", "SIZE 1000000"}) +
                   QByteArrayList{"C: MAIL FROM:<sender@vemko.test> SIZE=17",
                                  "C: RCPT TO:<someone@vemko.test>",
                                  "C: BDAT 17 LAST",
                                  "C: Subject: x",
                                  "C: ",
                                  "C: ."} +
                   chunkTaken + QByteArrayList{"C: QUIT", "S: 221 bye"}
            << "greet send:dot quit"
            << "ok true ok" << user << password << 250 << false << "";
        // QUIT stands before the three replies, so the whole remaining session takes one round
        // trip. The quit step then only has the 221 left to read.
        QTest::newRow("CHUNKING, last message: QUIT right behind the data")
            << greeting({"PIPELINING", "CHUNKING"}) + chunk + QByteArrayList{"C: QUIT"} + chunkTaken +
                   QByteArrayList{"S: 221 bye"}
            << "greet last quit"
            << "ok true ok" << user << password << 250 << false << "";
        // As with pipelined DATA, all replies are read before RSET and the 550 to RCPT is kept as
        // the cause, not the 554 that the chunk gets because of it.
        QTest::newRow("CHUNKING, RCPT refused: the chunk is refused with it, then RSET")
            << greeting({"PIPELINING", "CHUNKING"}) + chunk +
                   QByteArrayList{"S: 250 ok", "S: 550 5.1.1 no such user", "S: 554 5.5.1 no valid recipients",
                                  "C: RSET", "S: 250 flushed"}
            << "greet send"
            << "ok false" << user << password << 550 << false << "";
        // The data is out before any reply: only a reply that closes the session before it says
        // that the server has not taken the message.
        QTest::newRow("CHUNKING, 421 to MAIL: the message was not taken")
            << greeting({"PIPELINING", "CHUNKING"}) + chunk + QByteArrayList{"S: 421 4.7.0 too many messages"}
            << "greet send"
            << "ok lost" << user << password << 421 << false << "closing the connection";
        // The connection ends before the reply to MAIL, yet the message is already written, so it
        // counts as possibly delivered. The last reply is still the 250 to EHLO.
        QTest::newRow("CHUNKING, connection lost before any reply: the message may be there")
            << greeting({"PIPELINING", "CHUNKING"}) + chunk << "greet send"
            << "ok lost" << user << password << 250 << true << "closed the connection";
        // mid(2) leaves out MAIL and RCPT, which stand here with their replies. The chunk may only
        // go once both are accepted, but then follows BDAT without another wait.
        QTest::newRow("CHUNKING without PIPELINING: MAIL and RCPT answered first")
            << greeting({"CHUNKING"}) +
                   QByteArrayList{"C: MAIL FROM:<sender@vemko.test>", "S: 250 ok", "C: RCPT TO:<someone@vemko.test>",
                                  "S: 250 ok"} +
                   chunk.mid(2) + QByteArrayList{"S: 250 2.0.0 queued"}
            << "greet send"
            << "ok true" << user << password << 250 << false << "";
        // The reply to RSET comes first, then the three of the second message. Reading them in any
        // other order would shift each one to the wrong command.
        QTest::newRow("CHUNKING, second message: the RSET leads its commands")
            << greeting({"PIPELINING", "CHUNKING"}) + chunk + chunkTaken + QByteArrayList{"C: RSET"} + chunk +
                   QByteArrayList{"S: 250 reset"} + chunkTaken
            << "greet send reset send"
            << "ok true ok true" << user << password << 250 << false << "";
        // The data would go before any reply: a server that has spoken since is heard first, and
        // nothing of the second message is written.
        QTest::newRow("CHUNKING, a 421 before the second message: none of it is written")
            << greeting({"PIPELINING", "CHUNKING"}) + chunk + chunkTaken +
                   QByteArrayList{"S: 421 4.7.0 too many messages on this connection"}
            << "greet send reset send"
            << "ok true ok lost" << user << password << 421 << false << "closing the connection";
        // The script is over when the second message starts, which the transport reports as
        // something to read. Reading first finds the closed connection, so messageDataSent() stays
        // false and the message can be sent again elsewhere.
        QTest::newRow("CHUNKING, connection closed before the second message: none of it is written")
            << greeting({"PIPELINING", "CHUNKING"}) + chunk + chunkTaken << "greet send reset send"
            << "ok true ok lost" << user << password << 0 << false << "closed the connection";

        // The address is checked before MAIL is written, so the session stays usable and QUIT
        // still works. The last code is 0, not the 250 to EHLO, as send() drops the earlier reply
        // even when it then sends no command.
        QTest::newRow("non-ASCII address without SMTPUTF8: no MAIL at all")
            << greeting({"8BITMIME"}) + QByteArrayList{"C: QUIT", "S: 221 bye"}
            << "greet send:j\u00f6rg@example.org quit"
            << "ok false ok" << user << password << 0 << false
            << "The server does not accept the non-ASCII address 'j\u00f6rg@example.org' (no SMTPUTF8).";
    }

    // Walks the dialogue through the steps and collects one outcome for each, then compares the
    // whole state at the end. Failures are caught within the loop, because losing the session is
    // an expected result in many rows.
    void dialogue()
    {
        QFETCH(QByteArrayList, script);
        QFETCH(QString, steps);
        QFETCH(QString, results);
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, password);
        QFETCH(int, lastCode);
        QFETCH(bool, dataSent);
        QFETCH(QString, error);

        // Declared before the dialogue so that it is destroyed after it, as the dialogue's
        // transport points into the server.
        ScriptedServer server(script);
        SmtpDialogue dialogue(server.transport(), SmtpTimeouts{});
        QStringList outcomes;
        QString errors;
        for (const QString& step : steps.split(QLatin1Char(' '))) {
            const QString name = step.section(QLatin1Char(':'), 0, 0);
            // Everything after the first colon: "auth:LOGIN" gives "LOGIN", and a plain "send"
            // gives an empty argument, which selects the default message and recipient.
            const QString argument = step.section(QLatin1Char(':'), 1);
            try {
                if (name == QLatin1String("greet")) {
                    dialogue.greet(Domain);
                    outcomes << QStringLiteral("ok");
                } else if (name == QLatin1String("starttls")) {
                    dialogue.startTls();
                    outcomes << QStringLiteral("ok");
                } else if (name == QLatin1String("hello")) {
                    dialogue.hello(Domain);
                    outcomes << QStringLiteral("ok");
                } else if (name == QLatin1String("auth")) {
                    // A refused login is a result and not a failure, so the steps go on after a
                    // false. Host and port only matter to OAUTHBEARER, whose expected response
                    // contains them.
                    outcomes << QLatin1String(
                        dialogue.authenticate(user, password, argument.toLatin1(), "smtp.vemko.test", 587) ? "true"
                                                                                                           : "false");
                } else if (name == QLatin1String("send") || name == QLatin1String("last")) {
                    // The literal is split before the "e" because that letter is a hexadecimal
                    // digit and would otherwise be read as part of the escape in front of it.
                    const QByteArray message =
                        argument == QLatin1String("8bit")  ? QByteArray("Subject: x\r\n\r\nGr\xc3\xbc\xc3\x9f"
                                                                         "e\r\n")
                        : argument == QLatin1String("dot") ? QByteArray("Subject: x\r\n\r\n.\r\n")
                                                           : Message;
                    // An argument with an "@" is a recipient; "8bit" and "dot" choose a message
                    // and keep the usual recipient.
                    const QString to =
                        argument.contains(QLatin1Char('@')) ? argument : QStringLiteral("someone@vemko.test");
                    const bool thenQuit = name == QLatin1String("last");
                    outcomes << QLatin1String(
                        dialogue.send(message, "sender@vemko.test", to.toUtf8(), thenQuit) ? "true" : "false");
                } else if (name == QLatin1String("reset")) {
                    dialogue.reset();
                    outcomes << QStringLiteral("ok");
                } else if (name == QLatin1String("quit")) {
                    dialogue.quit();
                    outcomes << QStringLiteral("ok");
                } else {
                    // Makes a typing error in a row fail at once instead of skipping the step.
                    QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
                }
            } catch (const SmtpFailure& failure) {
                // The session is over after a failure, so the remaining steps are not run and the
                // results of the row have to end with "lost".
                outcomes << QStringLiteral("lost");
                errors += failure.reason;
                break;
            }
            // Collected after every step, so text from an early step is not lost to a later one.
            // Rows with an empty error column thereby also check that an ordinary SMTP refusal
            // leaves no text here.
            errors += dialogue.takeError();
        }

        // Checked first, since a deviation usually explains why the comparisons below would fail.
        QVERIFY2(server.deviation().isEmpty(), qPrintable(server.deviation()));
        // Catches a client that stops too early: commands it never sent and replies it never read
        // are still in the script.
        QCOMPARE(server.unread(), QByteArrayList());
        QCOMPARE(outcomes.join(QLatin1Char(' ')), results);
        // A dialogue without a last reply counts as 0, which is no SMTP code and so cannot be
        // confused with a real one.
        QCOMPARE(dialogue.lastReply() ? dialogue.lastReply()->code : 0, lastCode);
        QCOMPARE(dialogue.messageDataSent(), dataSent);
        if (error.isEmpty())
            QCOMPARE(errors, QString());
        else
            QVERIFY2(errors.contains(error), qPrintable(errors));
        // Credentials never reach the transcript.
        const QByteArray transcript = dialogue.takeTranscript().join('\n');
        // A row must have a non-empty password, even if it never logs in, because every byte array
        // contains the empty one and the checks would fail.
        QVERIFY(!transcript.contains(password.toBase64()));
        QVERIFY(!transcript.contains(plainResponse(user, password)));
        QVERIFY(!transcript.contains(password));
        // Covers the responses that the checks above cannot build, such as those with a token. "C:
        // AUTH PLAIN abc" splits into four words and the fourth is the secret part; "C: AUTH
        // LOGIN" has three and is passed over.
        for (const QByteArray& line : std::as_const(script)) {
            const QByteArrayList words = line.split(' ');
            if (line.startsWith("C: AUTH ") && words.size() > 3)
                QVERIFY2(!transcript.contains(words[3]), line.constData());
        }
    }

    // These rows also serve the chunked test, which derives its own expectation from the data
    // column.
    void dataInPieces_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("data"); // as DATA carries it, with the terminating "."
        // ".b" becomes "..b", ".." becomes "..." and the final "." becomes ".." with a line end
        // added, followed by the real end mark.
        QTest::newRow("dots at line starts")
            << QByteArray("a\r\n.b\r\n..\r\n.") << QByteArray("a\r\n..b\r\n...\r\n..\r\n.\r\n");
        // A lone CR or LF ends a line just as CRLF does. CR CR LF is two line ends, a CR and a
        // CRLF, which gives the empty line after "c". The CR at the very end completes its line,
        // so no further one is added.
        QTest::newRow("bare LF, bare CR, CR CR LF")
            << QByteArray("a\nb\rc\r\r\n.d\r") << QByteArray("a\r\nb\r\nc\r\n\r\n..d\r\n.\r\n");
        QTest::newRow("no final line end") << QByteArray("last") << QByteArray("last\r\n.\r\n");
        QTest::newRow("in line form already")
            << QByteArray(".a\r\n\r\n.\r\nb\r\n") << QByteArray("..a\r\n\r\n..\r\nb\r\n.\r\n");
        // The data is only the end mark, without an empty line in front of it.
        QTest::newRow("empty") << QByteArray() << QByteArray(".\r\n");
        // Larger than what the dialogue keeps after measuring: it is made a second time as it goes out.
        QByteArray large, largeData;
        // Lines of 100 to 149 letters, every fourth with a dot in front, until 9 MiB are reached.
        // LF and CRLF take turns as line ends, so both dot doubling and line end conversion are at
        // work throughout.
        for (int i = 0; large.size() < (9 << 20); ++i) {
            const QByteArray line = (i % 4 ? "" : ".") + QByteArray(100 + i % 50, char('a' + i % 26));
            large += line + (i % 2 ? "\n" : "\r\n");
            largeData += (i % 4 ? "" : ".") + line + "\r\n";
        }
        QTest::newRow("9 MiB") << large << largeData + ".\r\n";
    }

    void dataInPieces()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, data);
        // A line end or a dot split between two pieces is still one line end, one doubled dot.
        for (const qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(4093), message.size() + 1}) {
            // Leaves out only the 9 MiB row, and only for pieces of one byte; the larger pieces
            // still run on it.
            if (piece == 1 && message.size() > (1 << 20))
                continue; // one byte at a time is the small rows' business
            RecordingServer server;
            SmtpDialogue dialogue(server.transport(), SmtpTimeouts{});
            dialogue.greet(Domain);
            PiecewiseMessage outgoing(message, piece);
            QVERIFY(dialogue.send(outgoing, "sender@vemko.test", "someone@vemko.test"));
            // Compared with == so that a failure names the piece size instead of printing the
            // data.
            QVERIFY2(server.data() == data, qPrintable(QStringLiteral("piece %1").arg(piece)));
            QCOMPARE(server.size(), QByteArray::number(data.size() - 3)); // RFC 1870: without the "."
            // Holds for the 9 MiB row alone: no single write may reach 1 MiB, so the message has
            // to go out in parts.
            if (data.size() > (8 << 20))                                  // never handed over whole
                QVERIFY(server.largestWrite < (1 << 20));
        }
    }

    // With CHUNKING the dots stay as they are, and the line ends are made CRLF all the same, whether
    // the message comes in pieces or holds its bytes whole (as one composed ahead does, which then
    // goes without a copy when it is in line form already).
    void chunkedDataInPiecesOrHeld()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, data);
        // Turns the DATA form back into the plain message: the three bytes of the end mark go, and
        // then the doubled dots after each line end. ".." on the first line has no CRLF before it
        // and is handled on its own below.
        QByteArray chunk = data.chopped(3); // no end mark
        chunk.replace("\r\n..", "\r\n.");
        if (chunk.startsWith(".."))
            chunk.remove(0, 1);
        // The 9 MiB row ends here without checking anything; its way out as DATA is covered by
        // dataInPieces().
        if (chunk.size() > (8 << 20))
            return; // larger than what is kept: it goes as DATA
        const std::shared_ptr<OutgoingMessage> held = messageFromBytes(message);
        PiecewiseMessage pieces(message, 2);
        // Both kinds of message must lead to the same bytes on the wire. The cut of 2 bytes makes
        // some line ends fall between two pieces.
        for (const OutgoingMessage* outgoing :
             {static_cast<const OutgoingMessage*>(held.get()), static_cast<const OutgoingMessage*>(&pieces)}) {
            RecordingServer server;
            // CHUNKING is offered without PIPELINING, and the list has one reply less than the
            // default because BDAT is not preceded by a 354.
            server.replies = {"220 vemko.test", "250-vemko.test\r\n250-CHUNKING\r\n250 SIZE 100000000",
                              "250 ok",         "250 ok",
                              "250 queued",     "221 bye"};
            SmtpDialogue dialogue(server.transport(), SmtpTimeouts{});
            dialogue.greet(Domain);
            // The cast is allowed because neither object was created const; the pointers are const
            // only for the sake of the common list.
            QVERIFY(dialogue.send(const_cast<OutgoingMessage&>(*outgoing), "sender@vemko.test", "someone@vemko.test"));
            const QByteArray expected = "BDAT " + QByteArray::number(chunk.size()) + " LAST\r\n" + chunk;
            // Looking at the end of the output also proves that neither an end mark nor anything
            // else follows the chunk. The failure message is cut to 200 bytes to stay readable.
            QVERIFY2(server.written.endsWith(expected), server.written.right(200).constData());
        }
    }
    void chunkedDataInPiecesOrHeld_data() { dataInPieces_data(); }

    // The message has bytes above 127 and the server cannot take them, so the dialogue has to call
    // makeSevenBit() and must then send the new bytes without declaring BODY.
    void sevenBitForAServerWithout8BitMime()
    {
        RecordingServer server;
        // Entry 1 is the reply to EHLO. This replaces the default with one that lists no
        // extensions at all, so SIZE is gone too.
        server.replies[1] = "250 vemko.test"; // no 8BITMIME
        SmtpDialogue dialogue(server.transport(), SmtpTimeouts{});
        dialogue.greet(Domain);
        PiecewiseMessage outgoing("Subject: x\r\n\r\nGr\xc3\xbc\xc3\x9f"
                                  "e\r\n",
                                  3);
        QVERIFY(dialogue.send(outgoing, "sender@vemko.test", "someone@vemko.test"));
        QCOMPARE(server.data(), QByteArray("Subject: made 7-bit\r\n\r\nGruesse\r\n.\r\n"));
        QVERIFY(!server.written.contains("BODY=8BITMIME"));
    }

    void extensionsOfTheLatestHello()
    {
        // The mechanisms offered inside TLS replace those offered before it, in the server's order
        // and once each, whichever of the two AUTH forms says them.
        ScriptedServer server(greeting({"AUTH PLAIN", "STARTTLS"}) + QByteArrayList{"C: STARTTLS", "S: 220 go ahead"} +
                              greeting({"AUTH=LOGIN cram-md5", "AUTH LOGIN CRAM-MD5 PLAIN"}).mid(1));
        SmtpDialogue dialogue(server.transport(), SmtpTimeouts{});
        dialogue.greet(Domain);
        QCOMPARE(dialogue.mechanisms(), QStringList{"PLAIN"});
        QVERIFY(dialogue.offers("STARTTLS"));
        dialogue.startTls();
        dialogue.hello(Domain);
        // The second reply names LOGIN and CRAM-MD5 twice, once in lower case and in the "AUTH="
        // form. The list keeps the place of the first mention and uses upper case.
        QCOMPARE(dialogue.mechanisms(), QStringList({"LOGIN", "CRAM-MD5", "PLAIN"}));
        // The second EHLO reply no longer lists STARTTLS, so nothing of the first reply may
        // survive.
        QVERIFY(!dialogue.offers("STARTTLS"));
        QCOMPARE(server.unread(), QByteArrayList());
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc output
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSmtpDialogue)
#include "tst_smtpdialogue.moc"
