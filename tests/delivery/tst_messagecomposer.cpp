// GMime declares members named "signals": it comes before any Qt header.
#include <gmime/gmime.h>

#include "Delivery.h"
#include "FlowedText.h"
#include "MessageComposer.h"
#include "SmtpClient.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <stdexcept>

namespace {

// Parses a message the way a receiving mail program would, with Python's email package.
const char* kParser = R"PY(
import sys, json, email
from email import policy
raw = sys.stdin.buffer.read()
m = email.message_from_bytes(raw, policy=policy.default)
parts = []
for p in (m.iter_parts() if m.is_multipart() else [m]):
    d = {"type": p.get_content_type(), "charset": p.get_param("charset"),
         "cte": p.get("Content-Transfer-Encoding"), "filename": p.get_filename(), "headers": list(p.keys())}
    payload = p.get_payload(decode=True) or b""
    d["bytes"] = payload.hex()
    if p.get_content_maintype() == "text" and p.get_param("charset"):
        d["text"] = payload.decode(p.get_param("charset"))
    parts.append(d)
print(json.dumps({"subject": str(m["subject"]), "from": str(m["from"]), "to": str(m["to"]),
    "type": m.get_content_type(), "date": m["date"] is not None, "id": m["message-id"] is not None,
    "msgid": str(m["message-id"]),
    "mime": m["mime-version"], "parts": parts,
    "defects": [type(d).__name__ for p in m.walk() for d in p.defects],
    "longest": max(len(l) for l in raw.split(b"\r\n")), "bare_lf": raw.replace(b"\r\n", b"").count(b"\n"),
    "headers": [k for k in m.keys()]}))
)PY";

// Runs kParser in a fresh Python process and returns its JSON. If the script fails, standard
// output holds no JSON and the result is an empty object: strings read as "", numbers as 0 and
// booleans as false. A check that expects 0, such as bare_lf, therefore needs a check of some
// non-empty value beside it.
QJsonObject parse(const QByteArray& message)
{
    QProcess python;
    // The program travels as the argument of -c, which leaves standard input free for the message
    // bytes.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kParser)});
    python.waitForStarted();
    python.write(message);
    // The script reads standard input up to its end, so the channel must be closed here. Left
    // open, Python would go on waiting for more bytes until the timeout below.
    python.closeWriteChannel();
    // No event loop runs here, so the waiting call also does the pending writing and reading. The
    // limit is 30 seconds.
    python.waitForFinished(30000);
    const QByteArray out = python.readAllStandardOutput();
    // A Python traceback is put into the test log, because the caller sees no more of it than an
    // empty object.
    if (python.exitCode() != 0)
        qWarning().noquote() << python.readAllStandardError();
    return QJsonDocument::fromJson(out).object();
}

/// msg-id of RFC 5322, 3.6.4, without the obsolete forms: dot-atom-text '@' (dot-atom-text / no-fold-literal).
bool isMsgId(const QString& id)
{
    static const QRegularExpression grammar(QStringLiteral(
        R"(^<[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*)"
        R"(@([A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*|\[[\x21-\x5a\x5e-\x7e]*\])>$)"));
    return grammar.match(id).hasMatch();
}

/// The MIME tree as GMime reads it back, one part as "type" and a multipart as "type(child,child)";
/// also every Content-ID of the tree and the HTML parts' texts.
struct ParsedTree
{
    // In lower case and without spaces, for example multipart/mixed(text/plain,text/plain). It
    // stays empty when GMime finds no message, so a comparison with an expected shape then fails.
    QString shape;
    // Without angle brackets, the same form as the name after "cid:" in the HTML, so that the two
    // can be compared directly.
    QStringList contentIds;
    QStringList htmlTexts;
    // Parameters are kept along with the type, since format=flowed and delsp are looked up here.
    // The order is that of the tree, and text/plain attachments are listed too.
    QStringList plainTypes; ///< each text/plain part's whole Content-Type
};

// Walks the tree depth first, a parent before its children, and appends to out on the way. For an
// HTML body with a plain alternative it writes "multipart/alternative", "(", "text/plain", ",",
// "text/html" and ")". The lists in the tree fill in the same order, which is why a body's text
// comes before that of an attachment.
void describe(GMimeObject* object, ParsedTree& tree, QString& out)
{
    GMimeContentType* type = g_mime_object_get_content_type(object);
    // GMime allocates this string for the caller, so it is copied into a QString and then given
    // back with g_free.
    char* mimeType = g_mime_content_type_get_mime_type(type);
    const QString name = QString::fromUtf8(mimeType).toLower();
    g_free(mimeType);
    out += name;
    // A part without a Content-ID gives null here and adds nothing to the list.
    if (const char* id = g_mime_object_get_content_id(object))
        tree.contentIds << QString::fromUtf8(id);
    if (GMIME_IS_MULTIPART(object)) {
        out += QLatin1Char('(');
        const int count = g_mime_multipart_get_count(GMIME_MULTIPART(object));
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                out += QLatin1Char(',');
            describe(g_mime_multipart_get_part(GMIME_MULTIPART(object), i), tree, out);
        }
        out += QLatin1Char(')');
    } else if (GMIME_IS_PART(object) && name.startsWith(QLatin1String("text/"))) {
        GMimeStream* stream = g_mime_stream_mem_new();
        // Writing the data wrapper undoes the transfer encoding, so the text collected is the same
        // whether the part went out as 8bit, quoted-printable or base64.
        g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(GMIME_PART(object)), stream);
        GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
        // The byte array belongs to the stream. The text has to be copied out before the stream is
        // released on the next line. The bytes are read as UTF-8 whatever charset the part
        // declares.
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
        g_object_unref(stream);
        if (name == QLatin1String("text/html"))
            tree.htmlTexts << text;
        else if (name == QLatin1String("text/plain"))
            tree.plainTypes << QString::fromUtf8(g_mime_object_get_header(object, "Content-Type"));
    }
}

// Parses raw bytes into a ParsedTree. The shape is built straight into tree.shape, which is handed
// to describe as its output string while the same call fills the lists. The tree holds copies of
// the texts, so it stays valid after the GMime objects are released.
ParsedTree parseWithGMime(const QByteArray& raw)
{
    g_mime_init();
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(raw.constData(), size_t(raw.size()));
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    ParsedTree tree;
    if (message) {
        // The part belongs to the message, so it is described before the message is released and
        // is not released by itself.
        describe(g_mime_message_get_mime_part(message), tree, tree.shape);
        g_object_unref(message);
    }
    g_object_unref(parser);
    g_object_unref(stream);
    return tree;
}

/// Bytes that stand for an image: the composer sends them as they are.
QByteArray imageBytes(char fill)
{
    // Eight signature bytes and 300 fill bytes make 308. A different fill character gives each
    // image of a message its own contents.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(300, fill);
}

} // namespace

// Each test builds a message through MimeMessage, plainTextMessage or composeMessage, or calls one
// helper directly, and most read the bytes back with parse or parseWithGMime, so that an
// independent reader judges the result. Qt Test runs a slot once for each row of the slot with the
// same name plus _data. The tests share no fields and may run in any order; files are written to a
// temporary folder made by each test.
class TestMessageComposer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void headersDecodeBackExactly()
    {
        MimeMessage message;
        message.setSubject(QStringLiteral("Grüße, {toName} – 日本"));
        message.setFrom(QStringLiteral("Jörg Müller"), QStringLiteral("joerg@example.org"));
        // A name with double quotes and a comma: unquoted, the comma would end the address and
        // start a second one in the To header.
        message.addTo(QStringLiteral("Zoë \"Z\" O'Neil, Jr."), QStringLiteral("zoe@example.org"));
        const QJsonObject m = parse(message.toBytes());
        QCOMPARE(m["subject"].toString(), QStringLiteral("Grüße, {toName} – 日本"));
        QCOMPARE(m["from"].toString(), QStringLiteral("Jörg Müller <joerg@example.org>"));
        // Python gives the display name back in its quoted form, so the inner quotes appear with a
        // backslash before them.
        QCOMPARE(m["to"].toString(), QStringLiteral("\"Zoë \\\"Z\\\" O'Neil, Jr.\" <zoe@example.org>"));
        // No body: an empty text part, not a multipart without parts.
        QCOMPARE(m["type"].toString(), QStringLiteral("text/plain"));
        QVERIFY(m["date"].toBool());
        QVERIFY(m["id"].toBool());
        QCOMPARE(m["mime"].toString(), QStringLiteral("1.0"));
        // The count covers parts that were added. The empty text part that the message is written
        // with does not count.
        QCOMPARE(message.partCount(), 0);
        // The script removes the CR LF pairs first and counts the line feeds left over, so 0 means
        // that no line ends in a lone LF.
        QCOMPARE(m["bare_lf"].toInt(), 0);
    }

    // Text from a user or an address list may contain line breaks, and a header begins after one.
    // The raw bytes are searched first and the parsed header names second, so a forged header
    // would show up in either view.
    void lineBreaksNeverMakeHeaders()
    {
        MimeMessage message;
        message.setSubject(QStringLiteral("Hello\r\nBcc: victim@example.org"));
        message.setFrom(QStringLiteral("Me\nX-Injected: yes"), QStringLiteral("me@example.org"));
        message.addTo(QStringLiteral("You"), QStringLiteral("you@example.org"));
        const QByteArray raw = message.toBytes();
        QVERIFY(!raw.contains("\r\nBcc:") && !raw.contains("\r\nX-Injected:"));
        const QJsonObject m = parse(raw);
        // The CR LF pair comes back as one space, and the rest of the text stays in the subject as
        // plain words.
        QCOMPARE(m["subject"].toString(), QStringLiteral("Hello Bcc: victim@example.org"));
        const QJsonArray headers = m["headers"].toArray();
        QVERIFY(headers.contains(QStringLiteral("Subject")));
        for (const QJsonValue& h : headers)
            QVERIFY2(h.toString() != QLatin1String("Bcc") && h.toString() != QLatin1String("X-Injected"),
                     qPrintable(h.toString()));
        // Either character alone counts as a line break, not just the pair.
        QVERIFY(holdsLineBreak(QStringLiteral("a\rb")));
        QVERIFY(holdsLineBreak(QStringLiteral("a\nb")));
        QVERIFY(!holdsLineBreak(QStringLiteral("a b")));
    }

    // The rows set the order in which a domain is chosen: the sender's domain in A-labels, then a
    // valid host name with a dot, then localhost.localdomain. In the first two rows the host is
    // unusable, so the expected domain can come from nowhere but the sender.
    void messageIdsAreValid_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("domain");
        QTest::newRow("sender's domain, host without NIS domain") << "ann@example.org"
                                                                  << "vm.(none)"
                                                                  << "example.org";
        QTest::newRow("sender's IDN domain") << "ann@bücher.example"
                                             << "(none)"
                                             << "xn--bcher-kva.example";
        QTest::newRow("no sender, fully qualified host") << ""
                                                         << "mail.example.org"
                                                         << "mail.example.org";
        QTest::newRow("no sender, IDN host") << ""
                                             << "post.bücher.example"
                                             << "post.xn--bcher-kva.example";
        QTest::newRow("no sender, NIS domain unset") << ""
                                                     << "vm.(none)"
                                                     << "localhost.localdomain";
        QTest::newRow("no sender, bare host name") << ""
                                                   << "vm"
                                                   << "localhost.localdomain";
        QTest::newRow("sender invalid, host invalid") << "ann@exa mple.org"
                                                      << "(none)"
                                                      << "localhost.localdomain";
        // An address literal would satisfy isMsgId, yet it is not taken as the domain here. The
        // underscore rules out the host as well, which leaves the fallback.
        QTest::newRow("sender with address literal") << "ann@[192.0.2.1]"
                                                     << "host_1.example.org"
                                                     << "localhost.localdomain";
    }
    void messageIdsAreValid()
    {
        QFETCH(QString, sender);
        QFETCH(QString, host);
        QFETCH(QString, domain);
        QCOMPARE(messageIdDomain(sender, host), domain);
        const QString id = QString::fromUtf8(generateMessageId(sender, host));
        QVERIFY2(isMsgId(id), qPrintable(id));
        QVERIFY(id.endsWith(QLatin1Char('@') + domain + QLatin1Char('>')));
        // The same sender and host twice must give two different ids, so the part before '@' has
        // to change from call to call.
        QVERIFY(id != QString::fromUtf8(generateMessageId(sender, host)));
    }

    // Setting the sender is enough to decide the domain of the Message-ID: no host name is passed
    // in. The id is read back from the finished message, which also covers how the header is
    // written. The second half asks the same of plainTextMessage.
    void messageIdFollowsTheSender()
    {
        MimeMessage message;
        message.setFrom(QStringLiteral("Ann"), QStringLiteral("ann@bücher.example"));
        const QString id = parse(message.toBytes())["msgid"].toString();
        QVERIFY2(isMsgId(id), qPrintable(id));
        QVERIFY2(id.endsWith(QLatin1String("@xn--bcher-kva.example>")), qPrintable(id));
        const QString testId = parse(plainTextMessage(QStringLiteral("Test"), QStringLiteral("me@example.org"),
                                                      QStringLiteral("x")))["msgid"]
                                   .toString();
        QVERIFY2(isMsgId(testId) && testId.endsWith(QLatin1String("@example.org>")), qPrintable(testId));
    }

    void addressesInTheHeaderAsOnTheEnvelope()
    {
        MimeMessage message;
        // The ß is kept and encoded as xn--fa-hia, not turned into "ss". With the older mapping
        // the domain would be fass.de, which can belong to somebody else.
        message.setFrom(QStringLiteral("Ann"), QStringLiteral("ann@faß.de"));
        message.addTo(QString(), QStringLiteral("ann@BÜCHER.example"));
        message.addTo(QStringLiteral("Jörg"), QStringLiteral("jörg@例子.广告"));
        const QByteArray raw = message.toBytes();
        const QJsonObject m = parse(raw);
        QCOMPARE(m["from"].toString(), QStringLiteral("Ann <ann@xn--fa-hia.de>"));
        // The upper-case domain is lowered before encoding, an empty name leaves the bare address,
        // and addTo called twice puts both recipients in one To header.
        QCOMPARE(m["to"].toString(), QStringLiteral("ann@xn--bcher-kva.example, Jörg <jörg@xn--fsqu00a.xn--4rr70v>"));
        // The local part goes out as UTF-8 (RFC 6532), not as an encoded word, which no address may hold.
        QVERIFY(raw.contains(QStringLiteral("<jörg@xn--fsqu00a.xn--4rr70v>").toUtf8()));
        const QJsonObject test =
            parse(plainTextMessage(QStringLiteral("Test"), QStringLiteral("ann@bücher.example"), QStringLiteral("x")));
        // plainTextMessage takes a single address and uses it as sender and recipient alike, so
        // both headers have to show the same A-label form.
        QCOMPARE(test["from"].toString(), QStringLiteral("ann@xn--bcher-kva.example"));
        QCOMPARE(test["to"].toString(), QStringLiteral("ann@xn--bcher-kva.example"));
        // The test e-mail carries the sender's name as typed, as every message of a run does.
        const QJsonObject named = parse(plainTextMessage(QStringLiteral("Test"), QStringLiteral("ann@bücher.example"),
                                                         QStringLiteral("x"), QStringLiteral("Ann Müller, Verlag")));
        // The comma makes the quotes necessary. Without them the name would read as two addresses.
        QCOMPARE(named["from"].toString(), QStringLiteral("\"Ann Müller, Verlag\" <ann@xn--bcher-kva.example>"));
    }

    void bodyPartsInTheirCharset_data()
    {
        QTest::addColumn<int>("charset");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("cte"); // ASCII text goes as it is; only 8-bit bytes are declared so
        QTest::newRow("utf-8") << 0 << QStringLiteral("Grüße 日本") << "utf-8"
                               << "8bit";
        QTest::newRow("us-ascii") << 1 << QStringLiteral("plain") << "us-ascii"
                                  << "7bit";
        QTest::newRow("utf-8, ASCII text") << 0 << QStringLiteral("plain") << "utf-8"
                                           << "7bit";
        QTest::newRow("latin-1") << 2 << QStringLiteral("Grüße") << "iso-8859-1"
                                 << "8bit";
        QTest::newRow("shift_jis") << 3 << QStringLiteral("日本語のテキスト") << "shift_jis"
                                   << "8bit";
        // US-ASCII cannot hold ü or ß, so the part changes to UTF-8 and its label changes with it.
        // A label that stayed at us-ascii would make the reader decode the bytes wrongly.
        QTest::newRow("does not fit: utf-8 instead") << 1 << QStringLiteral("Grüße") << "utf-8"
                                                     << "8bit";
        // A number that gets no charset label. The parsed charset is then null, which reads as an
        // empty string and equals the empty label of this row.
        QTest::newRow("no label") << 7 << QStringLiteral("x") << ""
                                  << "7bit";
    }
    void bodyPartsInTheirCharset()
    {
        QFETCH(int, charset);
        QFETCH(QString, text);
        QFETCH(QString, label);
        QFETCH(QString, cte);
        MimeMessage message;
        // A line that starts with a dot has to come back with exactly one dot: doubling it belongs
        // to the SMTP transfer, not to the message. The LF line ends are there to be turned into
        // CR LF.
        message.addBodyPart(text + QStringLiteral("\n.leading dot\n"), "text/plain", CharacterSet(charset));
        message.addBodyPart(QStringLiteral("<p>page</p>"), "text/html", CharacterSet(charset));
        const QJsonArray parts = parse(message.toBytes())["parts"].toArray();
        QCOMPARE(parts.size(), 2);
        const QJsonObject plain = parts.at(0).toObject();
        QCOMPARE(plain["type"].toString(), QStringLiteral("text/plain"));
        QCOMPARE(plain["charset"].toString().toLower(), label);
        QCOMPARE(plain["cte"].toString(), cte);
        // Without a charset the script adds no "text" entry, so there is nothing to compare in the
        // row without a label.
        if (!label.isEmpty())
            QCOMPARE(plain["text"].toString(), text + QStringLiteral("\r\n.leading dot\r\n"));
        QCOMPARE(parts.at(1).toObject()["type"].toString(), QStringLiteral("text/html"));
    }

    void longLinesStayWithinTheLimit()
    {
        MimeMessage message;
        const QString line(5000, QLatin1Char('x'));
        message.addBodyPart(line, "text/html", CharacterSet::Utf8);
        const QJsonObject m = parse(message.toBytes());
        // The length is measured between CR LF pairs and leaves them out, as the 998-character
        // limit of RFC 5322 does. The text comparison below makes sure that the 5000 characters
        // were wrapped by a transfer encoding and not cut by real line breaks.
        QVERIFY(m["longest"].toInt() <= 998);
        // The lone part is the message's body, the data's last line end with it.
        QCOMPARE(m["parts"].toArray().at(0).toObject()["text"].toString(), line + QStringLiteral("\r\n"));
    }

    void attachmentsByteForByte()
    {
        QTemporaryDir dir;
        QByteArray binary;
        // 7 and 256 share no factor, so any 256 steps in a row give each byte value once. The data
        // therefore holds NUL, CR and LF, which a text treatment of the file would damage.
        for (int i = 0; i < 70000; ++i)
            binary.append(static_cast<char>(i * 7 % 256));
        // The space, the accent and the upper-case extension test the encoding of the file name
        // and the lookup of the type at once.
        const QString pdf = dir.path() + QStringLiteral("/Prix été.PDF");
        const QString plain = dir.path() + QStringLiteral("/README");
        for (const auto& [path, bytes] : {std::pair{pdf, binary}, std::pair{plain, QByteArray("hello")}}) {
            // The file closes at the end of each round, so its bytes are on disk before
            // addAttachment reads them.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        MimeMessage message;
        QVERIFY(message.addAttachment(pdf));
        QVERIFY(!message.addAttachment(dir.path())); // a folder
        QVERIFY(!message.addAttachment(dir.path() + QStringLiteral("/missing")));
        QVERIFY(message.addAttachment(plain));
        // Of four calls two were refused, and a refused path must leave no part behind.
        QCOMPARE(message.partCount(), 2);
        const QJsonArray parts = parse(message.toBytes())["parts"].toArray();
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts.at(0).toObject()["filename"].toString(), QStringLiteral("Prix été.PDF"));
        QCOMPARE(parts.at(0).toObject()["type"].toString(), QStringLiteral("application/pdf"));
        QCOMPARE(parts.at(0).toObject()["cte"].toString().toLower(), QStringLiteral("base64"));
        QCOMPARE(QByteArray::fromHex(parts.at(0).toObject()["bytes"].toString().toLatin1()), binary);
        QCOMPARE(parts.at(1).toObject()["filename"].toString(), QStringLiteral("README"));
        QCOMPARE(QByteArray::fromHex(parts.at(1).toObject()["bytes"].toString().toLatin1()), QByteArray("hello"));
    }

    void fileNamesCannotAddHeaders_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("shown");
        // A file name holds no '/', so the forged type names none.
        QTest::newRow("CR LF") << "report.pdf\r\nContent-Type: text"
                               << "report.pdf Content-Type: text";
        QTest::newRow("LF") << "report.pdf\nX-Injected: yes"
                            << "report.pdf X-Injected: yes";
        QTest::newRow("CR, non-ASCII") << "Prix été\rX-Injected: oui.txt"
                                       << "Prix été X-Injected: oui.txt";
        // Each CR LF turns into one space, so two of them leave two spaces. Written as they are,
        // they would end the part's headers and make the rest of the name its body.
        QTest::newRow("blank line") << "a.txt\r\n\r\n<html>"
                                    << "a.txt  <html>";
    }
    void fileNamesCannotAddHeaders()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        const QString path = dir.path() + QLatin1Char('/') + fileName;
        // The test creates a real file with a line break in its name, so it needs a file system
        // that allows such names.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4 payload");
        // The QFile object lives on to the end of the test, so it is closed by hand to get the
        // buffered bytes to disk before the attachment is read.
        file.close();
        MimeMessage message;
        message.addBodyPart(QStringLiteral("See the file."), "text/plain", CharacterSet::Utf8);
        QVERIFY(message.addAttachment(path));
        const QJsonArray parts = parse(message.toBytes())["parts"].toArray();
        QCOMPARE(parts.size(), 2);
        const QJsonObject part = parts.at(1).toObject();
        QStringList headers;
        for (const QJsonValue& header : part["headers"].toArray())
            headers << header.toString().toLower();
        headers.sort();
        // The whole sorted list is compared, not just searched for one name, so any additional
        // header fails the test whatever it is called.
        QCOMPARE(headers, QStringList({"content-disposition", "content-transfer-encoding", "content-type"}));
        QCOMPARE(part["filename"].toString(), shown);
        QCOMPARE(QByteArray::fromHex(part["bytes"].toString().toLatin1()), QByteArray("%PDF-1.4 payload"));
    }

    void aChangedAttachmentIsReadAgain_data()
    {
        QTest::addColumn<QByteArray>("padding"); // before the words that change
        // The two rows differ in size alone: a few bytes against 3 << 20, which is 3145728 bytes
        // before the changing words. A small and a large file have to give the same results.
        QTest::newRow("small: its encoding is kept") << QByteArray();
        QTest::newRow("large: read from the file each time") << QByteArray(3 << 20, 'p');
    }
    void aChangedAttachmentIsReadAgain()
    {
        QFETCH(QByteArray, padding);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/report.txt");
        // Writes the file anew, sends it in a fresh message and returns what arrived, without the
        // padding. QVERIFY cannot stand in this lambda, since it leaves with a plain return while
        // the lambda returns a QByteArray.
        const auto writeAndSend = [&path, &padding](const QByteArray& words, const QDateTime& modified) {
            const QByteArray contents = padding + words;
            QFile file(path);
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            file.write(contents);
            file.setFileTime(modified, QFileDevice::FileModificationTime);
            file.close();
            MimeMessage message;
            message.addAttachment(path);
            const QJsonArray parts = parse(message.toBytes())["parts"].toArray();
            return QByteArray::fromHex(parts.at(0).toObject()["bytes"].toString().toLatin1()).mid(padding.size());
        };
        const QDateTime monday(QDate(2026, 3, 2), QTime(9, 0));
        QCOMPARE(writeAndSend("first", monday), QByteArray("first"));
        QCOMPARE(writeAndSend("other", monday.addSecs(60)), QByteArray("other")); // same size, newer
        // The size differs this time, 11 characters after the 5 of "other", so the new words have
        // to arrive in full length.
        QCOMPARE(writeAndSend("longer text", monday.addSecs(60)), QByteArray("longer text"));
        QFile::remove(path);
        MimeMessage message;
        // The same path was sent three times before. What was kept from those messages must not
        // stand in for a file that is gone.
        QVERIFY(!message.addAttachment(path));
    }

    void largeAttachmentsAsTheSmallOnes()
    {
        // A file beyond the kept size is encoded by GMime as it is written: the same base64 lines,
        // the same bytes in every writing, and never handed to the sink whole.
        QTemporaryDir dir;
        QByteArray contents;
        // A fixed start value gives the same bytes in every run. The unsigned product wraps at 32
        // bits by definition, and the top byte is taken because the low bits of such a generator
        // repeat after a short while. The 3145733 bytes leave 2 after division by 3, so the base64
        // ends with one '='.
        for (quint32 x = 7; contents.size() < (3 << 20) + 5;) {
            x = x * 1664525u + 1013904223u;
            contents.append(static_cast<char>(x >> 24));
        }
        const QString large = dir.path() + QStringLiteral("/large.bin");
        const QString small = dir.path() + QStringLiteral("/small.bin");
        for (const auto& [path, bytes] : {std::pair{large, contents}, std::pair{small, contents.left(70001)}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        MimeMessage message;
        QVERIFY(message.addAttachment(small));
        QVERIFY(message.addAttachment(large));
        const QByteArray bytes = message.toBytes();
        QByteArray pieces;
        qsizetype largest = 0;
        message.writeTo([&](const char* p, qsizetype n) {
            pieces.append(p, n);
            // The largest single piece is noted to show how the message is handed over, which the
            // joined bytes alone cannot tell.
            largest = std::max(largest, n);
        });
        QVERIFY(pieces == bytes);
        // A second writing after the first must start from the beginning of the file again, not
        // from where the last one stopped.
        QVERIFY(message.toBytes() == bytes);
        // The encoded file is over 4 MiB, so pieces below 1 MiB mean that it was passed on in
        // parts.
        QVERIFY(largest < (1 << 20));

        // Builds the expected body independently: 76 characters, or 57 bytes of data, to a line,
        // with CR LF after the last short line too.
        const auto base64Lines = [](const QByteArray& data) {
            const QByteArray flat = data.toBase64();
            QByteArray lines;
            for (qsizetype at = 0; at < flat.size(); at += 76)
                lines += flat.mid(at, 76) + "\r\n";
            return lines;
        };
        // The blank line in front ties the match to the start of a part's body. The small file is
        // the beginning of the large one, but its 93336 characters end in a line of 8 with '=',
        // which the large one does not have at that place, so one cannot pass for the other.
        QVERIFY(bytes.contains(QByteArray("\r\n\r\n" + base64Lines(contents.left(70001)))));
        QVERIFY(bytes.contains(QByteArray("\r\n\r\n" + base64Lines(contents))));
        const QJsonObject parsed = parse(bytes);
        QCOMPARE(parsed["bare_lf"].toInt(), 0);
        QVERIFY(QByteArray::fromHex(parsed["parts"].toArray().at(1).toObject()["bytes"].toString().toLatin1()) ==
                contents);
    }

    void aFailingSinkEndsTheWriting()
    {
        // A connection that breaks while the message goes out: the writer's exception comes back
        // out of writeTo, and no more pieces are asked for.
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/large.bin");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4 << 20, 'x'));
        file.close();
        MimeMessage message;
        QVERIFY(message.addAttachment(path));
        int calls = 0;
        qsizetype total = 0;
        bool thrown = false;
        try {
            message.writeTo([&](const char*, qsizetype n) {
                ++calls;
                total += n;
                // The piece that crosses 1 MiB is counted before the exception is thrown. The file
                // alone encodes to more than 5 MiB, so the limit is reached long before the
                // message ends.
                if (total > (1 << 20))
                    throw std::runtime_error("broken");
            });
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        QVERIFY(thrown);
        const int callsWhenThrown = calls;
        // The total stays below 2 MiB, far from the whole message, so the writing stopped early
        // and the last piece was not a huge one.
        QVERIFY(total < (2 << 20));
        QCOMPARE(calls, callsWhenThrown);
    }

    void sevenBitOnTheComposedParts()
    {
        const QString html = QStringLiteral("<p>Gr\u00fc\u00dfe aus K\u00f6ln</p>");
        MimeMessage message;
        message.setSubject(QStringLiteral("Caf\u00e9"));
        message.addAlternativeBody(QStringLiteral("Gr\u00fc\u00dfe"), html, CharacterSet::Utf8);
        // Called once the subject and both bodies are in place, so it has to change the encoding
        // of parts that exist already.
        message.makeSevenBit();
        const QByteArray bytes = message.toBytes();
        // Testing the top bit works whether char is signed or not. A comparison with 127 would
        // not.
        QVERIFY(std::none_of(bytes.begin(), bytes.end(), [](char c) { return c & 0x80; }));
        const QJsonObject parsed = parse(bytes);
        QCOMPARE(parsed["subject"].toString(), QStringLiteral("Caf\u00e9"));
        QCOMPARE(parsed["bare_lf"].toInt(), 0);
    }

    // A message written ahead keeps its bytes only while it stays the same: what it writes later is
    // what a fresh writing gives, and a change (7 bits, one more part, a header) shows in its bytes.
    void renderedBytesFollowTheMessage()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/notes.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("notes\n");
        file.close();
        MimeMessage message;
        message.setSubject(QStringLiteral("Caf\u00e9"));
        message.addBodyPart(QStringLiteral("Gr\u00fc\u00dfe"), "text/plain", CharacterSet::Utf8);
        message.render(1 << 20);
        const QByteArray rendered = message.toBytes();
        QByteArray written;
        message.writeTo([&](const char* p, qsizetype n) { written.append(p, n); });
        QVERIFY(written == rendered);
        // The two bytes are ü in UTF-8. Finding them shows that the message was still 8-bit when
        // rendered, so the later check for 7 bits tests a real change.
        QVERIFY(rendered.contains("\xc3\xbc"));

        message.makeSevenBit();
        const QByteArray sevenBit = message.toBytes();
        QVERIFY(std::none_of(sevenBit.begin(), sevenBit.end(), [](char c) { return c & 0x80; }));
        // The message is rendered again before each change. Without that, the change would meet a
        // message with no kept bytes, and outdated ones could go unnoticed.
        message.render(1 << 20);
        QVERIFY(message.addAttachment(path));
        QVERIFY(message.toBytes().contains("notes.txt"));
        message.render(1 << 20);
        message.setReplyTo(QStringLiteral("Desk"), QStringLiteral("desk@example.org"));
        QVERIFY(message.toBytes().contains("desk@example.org"));
    }

    // Each body the settings can ask for, with what may go beside it, read back by GMime part by part:
    // multipart/mixed only when something goes beside the body, related around HTML with images.
    void mimeShapes_data()
    {
        QTest::addColumn<int>("contentType");
        QTest::addColumn<bool>("plainAlternative");
        QTest::addColumn<int>("images");
        QTest::addColumn<bool>("page");
        QTest::addColumn<bool>("attachment");
        QTest::addColumn<QString>("shape");
        QTest::newRow("plain only") << int(ContentType::PlainText) << false << 0 << false << false << "text/plain";
        QTest::newRow("HTML only") << int(ContentType::Html) << false << 0 << false << false << "text/html";
        QTest::newRow("HTML and plain, no attachment")
            << int(ContentType::Html) << true << 0 << false << false << "multipart/alternative(text/plain,text/html)";
        // The images sit beside the HTML inside multipart/related, and the plain text stays
        // outside it, as the other choice of the alternative.
        QTest::newRow("inline images")
            << int(ContentType::Html) << true << 2 << false << false
            << "multipart/alternative(text/plain,multipart/related(text/html,image/png,image/png))";
        QTest::newRow("inline image, HTML alone")
            << int(ContentType::Html) << false << 1 << false << false << "multipart/related(text/html,image/png)";
        QTest::newRow("attachments") << int(ContentType::Html) << true << 0 << false << true
                                     << "multipart/mixed(multipart/alternative(text/plain,text/html),text/plain)";
        QTest::newRow("plain text and an attachment")
            << int(ContentType::PlainText) << false << 0 << false << true << "multipart/mixed(text/plain,text/plain)";
        QTest::newRow("web page") << int(ContentType::Html) << true << 0 << true << false
                                  << "multipart/mixed(multipart/alternative(text/plain,text/html),text/html)";
        // Fixes the order inside multipart/mixed: the body first, then the web page, then the
        // attachment. The last text/plain is the attached notes.txt.
        QTest::newRow("everything")
            << int(ContentType::Html) << true << 1 << true << true
            << "multipart/mixed(multipart/alternative(text/plain,multipart/related(text/html,image/png)),text/html,"
               "text/plain)";
    }
    // Fills one DeliveryRequest from the row, composes it and has both readers look at the same
    // bytes: GMime for the shape, the ids and the content types, Python for defects and line ends.
    void mimeShapes()
    {
        QFETCH(int, contentType);
        QFETCH(bool, plainAlternative);
        QFETCH(int, images);
        QFETCH(bool, page);
        QFETCH(bool, attachment);
        QFETCH(QString, shape);

        QTemporaryDir dir;
        DeliveryRequest request;
        request.from = QStringLiteral("me@example.org");
        request.to = QStringLiteral("you@example.org");
        request.subject = QStringLiteral("Shapes");
        request.contentType = ContentType(contentType);
        request.plainAlternative = plainAlternative;
        // Set in each row, also where HTML goes out alone. The expected shape then shows that the
        // plain text is left out unless the row asks for it.
        request.plainBody = QStringLiteral("Hello there");
        // The headers of a list's copies and of unsubscribing change no shape, and BCC is in none.
        request.cc = {Mailbox{QStringLiteral("Carl"), QStringLiteral("carl@example.org")}};
        request.bcc = {QStringLiteral("hidden@example.org")};
        request.replyTo = Mailbox{QString(), QStringLiteral("office@example.org")};
        request.unsubscribeMailto = QStringLiteral("mailto:me@example.org?subject=unsubscribe%20abc-def");
        request.unsubscribeUrl = QStringLiteral("https://example.org/leave?t=abc-def");
        QString html = QStringLiteral("<!DOCTYPE html><html><body><p>Hello");
        // Each image gets an id from its index, and the HTML refers to the same id. The references
        // are collected from the finished message later on, not taken from here.
        for (int i = 0; i < images; ++i) {
            const QString id = QStringLiteral("image-%1@vemko").arg(i);
            request.inlineImages.append({id, QStringLiteral("image/png"), imageBytes(char('a' + i))});
            html += QStringLiteral("<img src=\"cid:%1\">").arg(id);
        }
        request.htmlBody = html + QStringLiteral("</p></body></html>");
        if (page)
            request.pageHtml = QStringLiteral("<html><body>page</body></html>");
        if (attachment) {
            const QString path = dir.filePath(QStringLiteral("notes.txt"));
            QFile file(path);
            // "attached" has 8 characters, so a short write fails here. The file is closed at the
            // end of this block, before composeMessage reads it.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("attached") == 8);
            request.attachments << path;
        }
        const QByteArray raw = composeMessage(request);
        const ParsedTree tree = parseWithGMime(raw);
        QCOMPARE(tree.shape, shape);
        // The whole message is searched and not just the headers, as the address must not appear
        // anywhere in what the other recipients receive.
        QVERIFY(!raw.contains("hidden@example.org"));
        QVERIFY(raw.contains("\r\nCc: Carl <carl@example.org>\r\n"));
        QVERIFY(raw.contains("\r\nList-Unsubscribe-Post: List-Unsubscribe=One-Click\r\n"));
        // Every cid: of the HTML names a part of the message.
        static const QRegularExpression cid(QStringLiteral("src=\"cid:([^\"]+)\""));
        QStringList referenced;
        for (const QString& text : tree.htmlTexts)
            for (auto it = cid.globalMatch(text); it.hasNext();)
                referenced << it.next().captured(1);
        // Compared before the loop: if no reference were found, the loop would have nothing to
        // check and would pass. The web page is among the HTML texts too, but it has no images and
        // does not change the count.
        QCOMPARE(referenced.size(), images);
        for (const QString& id : referenced)
            QVERIFY2(tree.contentIds.contains(id), qPrintable(id));
        // multipart/related has to name the type of its main part. Both spellings of the parameter
        // are accepted, with and without quotes.
        if (images > 0)
            QVERIFY(raw.contains("type=\"text/html\"") || raw.contains("type=text/html"));
        // The condition serves as a length: true takes the first entry, false takes none. In the
        // "attachments" row the list holds the body and notes.txt, and just the body is checked,
        // because an attached file is not flowed text. In the "HTML only" row the list is cut to
        // nothing.
        for (const QString& type :
             tree.plainTypes.mid(0, contentType == int(ContentType::PlainText) || plainAlternative))
            QVERIFY2(type.contains(QLatin1String("format=flowed")) && type.contains(QLatin1String("delsp=no")),
                     qPrintable(type));
        // A mail program reads the same message without a complaint.
        const QJsonObject parsed = parse(raw);
        QCOMPARE(parsed["defects"].toArray(), QJsonArray());
        QCOMPARE(parsed["bare_lf"].toInt(), 0);
    }

    // The subject, the names and the parts in the chosen set; a text the set cannot hold in UTF-8.
    void oneCharacterSetPerMessage_data()
    {
        QTest::addColumn<int>("charset");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QByteArray>("subjectWord"); // how the Subject header starts its encoded word
        QTest::addColumn<QByteArray>("nameWord");
        QTest::addColumn<QString>("partCharset");
        QTest::newRow("UTF-8 by default")
            << 0 << QStringLiteral("Grüße") << QByteArray("=?utf-8?") << QByteArray("=?utf-8?") << "utf-8";
        QTest::newRow("Latin-1 chosen") << 2 << QStringLiteral("Grüße") << QByteArray("=?iso-8859-1?")
                                        << QByteArray("=?iso-8859-1?") << "iso-8859-1";
        // The choice is made for each header by itself: the subject goes to UTF-8 because of the
        // Japanese characters, while the names and the parts stay in Latin-1.
        QTest::newRow("Latin-1 chosen, a subject it cannot hold")
            << 2 << QStringLiteral("Grüße 日本") << QByteArray("=?utf-8?") << QByteArray("=?iso-8859-1?")
            << "iso-8859-1";
        // The set is the same Latin-1, but a pure ASCII subject is written as it is. The names
        // still need their encoded words.
        QTest::newRow("ASCII subject: no encoded word")
            << 2 << QStringLiteral("Hello") << QByteArray() << QByteArray("=?iso-8859-1?") << "iso-8859-1";
    }
    void oneCharacterSetPerMessage()
    {
        QFETCH(int, charset);
        QFETCH(QString, subject);
        QFETCH(QByteArray, subjectWord);
        QFETCH(QByteArray, nameWord);
        QFETCH(QString, partCharset);
        DeliveryRequest request;
        request.from = QStringLiteral("me@example.org");
        request.fromName = QStringLiteral("Jörg Müller");
        request.to = QStringLiteral("you@example.org");
        request.toName = QStringLiteral("Zoë");
        request.subject = subject;
        request.characterSet = CharacterSet(charset);
        request.contentType = ContentType::Html;
        request.plainAlternative = true;
        request.plainBody = QStringLiteral("Grüße");
        request.htmlBody = QStringLiteral("<p>Grüße</p>");
        const QByteArray raw = composeMessage(request);
        // Cut at the first blank line, so that the headers of the parts are not searched.
        const QByteArray headers = raw.left(raw.indexOf("\r\n\r\n"));
        // Returns the first line of a header in lower case, or nothing if it is missing, so an
        // encoded word matches whether its charset is written in capitals or not. The search
        // begins with CR LF, so a header on the very first line would not be found. Continuation
        // lines are left out.
        const auto header = [&headers](const QByteArray& name) {
            const qsizetype at = headers.indexOf(QByteArray("\r\n" + name + ": "));
            return at < 0 ? QByteArray() : headers.mid(at + 2, headers.indexOf("\r\n", at + 2) - at - 2).toLower();
        };
        if (subjectWord.isEmpty())
            QCOMPARE(header("Subject"), QByteArray("subject: hello"));
        else
            QVERIFY2(header("Subject").contains(subjectWord), header("Subject").constData());
        QVERIFY2(header("From").contains(nameWord), header("From").constData());
        QVERIFY2(header("To").contains(nameWord), header("To").constData());
        const QJsonObject parsed = parse(raw);
        QCOMPARE(parsed["subject"].toString(), subject);
        QCOMPARE(parsed["from"].toString(), QStringLiteral("Jörg Müller <me@example.org>"));
        QCOMPARE(parsed["to"].toString(), QStringLiteral("Zoë <you@example.org>"));
        QCOMPARE(parsed["defects"].toArray(), QJsonArray());
        QCOMPARE(parseWithGMime(raw).shape, QStringLiteral("multipart/alternative(text/plain,text/html)"));
        for (const QJsonValue& part : parsed["parts"].toArray())
            QCOMPARE(part["charset"].toString().toLower(), partCharset);
    }

    // Plain text as format=flowed: a reader of 80 columns gets no line over 76, one that knows flowed
    // text joins the soft breaks back into the lines as written.
    void flowedLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines"); // as written, "\n" apart
        // Up to and including the space after "deep" this is exactly 76 characters, so "green" has
        // to go to the next line. The space kept at the end marks the break as a soft one, which a
        // flowed reader joins again.
        const QString words = QStringLiteral("The quick brown fox jumps over the lazy dog and runs far away into the "
                                             "deep green forest, where nobody sees it again.");
        QTest::newRow("short lines stay")
            << QStringLiteral("Dear Ann,\n\nsee you.") << QStringList{"Dear Ann,", "", "see you."};
        QTest::newRow("a long line breaks after a space")
            << words
            << QStringList{"The quick brown fox jumps over the lazy dog and runs far away into the deep ",
                           "green forest, where nobody sees it again."};
        // The link has 20 + 90 = 110 characters and may exceed 76, since a break inside it would
        // make it useless to readers that do not join lines. Soft breaks stand before and after it
        // instead.
        const QString url = QStringLiteral("https://example.org/") + QString(90, QLatin1Char('a'));
        QTest::newRow("a link longer than the line is never broken")
            << QStringLiteral("Read ") + url + QStringLiteral(" today")
            << QStringList{QStringLiteral("Read "), url + QLatin1Char(' '), QStringLiteral("today")};
        const QString quoted = QStringLiteral("> ") + words;
        QTest::newRow("a quoted line stays whole, stuffed") << quoted << QStringList{QLatin1Char(' ') + quoted};
        // One space goes before a line that starts with a space, with "From " or with '>', and the
        // reader removes it again. "Fromage" gets none, because no space follows the first four
        // letters.
        QTest::newRow("space-stuffing") << QStringLiteral(" indented\nFrom here\nFromage\n>x")
                                        << QStringList{"  indented", " From here", "Fromage", " >x"};
        // A space left at the end would read as a soft break and pull "next" up into the line
        // before.
        QTest::newRow("trailing blanks of a written line go")
            << QStringLiteral("ends with blanks   \nnext") << QStringList{"ends with blanks", "next"};
        // 72 characters and a space make 73, and "From" would reach 77, so the break falls right
        // before it. The new line then begins with "From " and needs stuffing, although the text
        // has no line start there.
        QTest::newRow("a break that would start with From is stuffed")
            << QString(72, QLatin1Char('x')) + QStringLiteral(" From the sender")
            << QStringList{QString(72, QLatin1Char('x')) + QLatin1Char(' '), QStringLiteral(" From the sender")};
        QTest::newRow("CRLF line ends") << QStringLiteral("one\r\ntwo\r\n") << QStringList{"one", "two", ""};
    }
    // Checks the text in both directions: flowedText must give exactly the expected lines, and
    // unflowedText must turn them back into the original.
    void flowedLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        const QString flowed = flowedText(text);
        QCOMPARE(flowed.split(QLatin1Char('\n')), lines);
        for (const QString& line : lines)
            if (!line.contains(QLatin1String("https://")) && !line.startsWith(QLatin1String(" >")))
                QVERIFY2(line.size() <= 76, qPrintable(line));
        QString written = text;
        written.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        static const QRegularExpression trailingBlanks(QStringLiteral(" +(\n|$)"));
        // flowedText drops these blanks on purpose, so the expected text has to lose them too, or
        // the comparison could not succeed.
        written.replace(trailingBlanks, QStringLiteral("\\1"));
        QString joined = unflowedText(flowed);
        // unflowedText ends its last line with a line end. It is cut off when the original had
        // none, as in "see you.", and kept for "one\r\ntwo\r\n".
        if (!written.endsWith(QLatin1Char('\n')))
            joined.chop(1); // the reader's final line end
        QCOMPARE(joined, written);
    }

    // A name is used if it is a valid host name with a dot, in lower case and A-labels. Otherwise
    // the address literal handed in as the second argument comes back unchanged.
    // localhost.localdomain is refused despite its dot, as it says nothing about the host.
    void helloNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("hello");
        QTest::newRow("fully qualified") << "mail.example.org" << QByteArray("mail.example.org");
        QTest::newRow("upper case") << "Host.Example.ORG" << QByteArray("host.example.org");
        QTest::newRow("IDN in A-labels") << "post.bücher.example" << QByteArray("post.xn--bcher-kva.example");
        QTest::newRow("bare host name") << "vm" << QByteArray("[192.0.2.7]");
        QTest::newRow("none") << "" << QByteArray("[192.0.2.7]");
        QTest::newRow("localhost") << "localhost.localdomain" << QByteArray("[192.0.2.7]");
        QTest::newRow("not a host name") << "vm.(none)" << QByteArray("[192.0.2.7]");
        QTest::newRow("underscore") << "my_host.example.org" << QByteArray("[192.0.2.7]");
    }
    void helloNames()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, hello);
        QCOMPARE(helloName(name, "[192.0.2.7]"), hello);
    }

    void mimeTypes()
    {
        // Neither path has to exist, as the type follows from the extension, in capitals or not.
        // value_or turns a failed lookup into an empty string, so the comparison reports it
        // instead of reading an empty optional.
        QCOMPARE(mimeTypeForPath(QStringLiteral("/x/a.png")).value_or(QString()), QStringLiteral("image/png"));
        QCOMPARE(mimeTypeForPath(QStringLiteral("/x/A.PNG")).value_or(QString()), QStringLiteral("image/png"));
        QVERIFY(!mimeTypeForPath(QStringLiteral("/x/noextension")));
        // An unknown extension gives no value at all, just like a missing one. Choosing a general
        // type is left to the caller.
        QVERIFY(!mimeTypeForPath(QStringLiteral("/x/file.qqqzzz")));
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc file has to be
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestMessageComposer)
#include "tst_messagecomposer.moc"
