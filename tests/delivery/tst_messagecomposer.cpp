#include "MessageComposer.h"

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
for p in m.iter_parts():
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
    "longest": max(len(l) for l in raw.split(b"\r\n")), "bare_lf": raw.replace(b"\r\n", b"").count(b"\n"),
    "headers": [k for k in m.keys()]}))
)PY";

QJsonObject parse(const QByteArray& message)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kParser)});
    python.waitForStarted();
    python.write(message);
    python.closeWriteChannel();
    python.waitForFinished(30000);
    const QByteArray out = python.readAllStandardOutput();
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

} // namespace

class TestMessageComposer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void headersDecodeBackExactly()
    {
        MimeMessage message;
        message.setSubject(QStringLiteral("Grüße, {toName} – 日本"));
        message.setFrom(QStringLiteral("Jörg Müller"), QStringLiteral("joerg@example.org"));
        message.addTo(QStringLiteral("Zoë \"Z\" O'Neil, Jr."), QStringLiteral("zoe@example.org"));
        const QJsonObject m = parse(message.toBytes());
        QCOMPARE(m["subject"].toString(), QStringLiteral("Grüße, {toName} – 日本"));
        QCOMPARE(m["from"].toString(), QStringLiteral("Jörg Müller <joerg@example.org>"));
        QCOMPARE(m["to"].toString(), QStringLiteral("\"Zoë \\\"Z\\\" O'Neil, Jr.\" <zoe@example.org>"));
        QCOMPARE(m["type"].toString(), QStringLiteral("multipart/mixed"));
        QVERIFY(m["date"].toBool());
        QVERIFY(m["id"].toBool());
        QCOMPARE(m["mime"].toString(), QStringLiteral("1.0"));
        QCOMPARE(m["parts"].toArray().size(), 0);
        QCOMPARE(m["bare_lf"].toInt(), 0);
    }

    void lineBreaksNeverMakeHeaders()
    {
        MimeMessage message;
        message.setSubject(QStringLiteral("Hello\r\nBcc: victim@example.org"));
        message.setFrom(QStringLiteral("Me\nX-Injected: yes"), QStringLiteral("me@example.org"));
        message.addTo(QStringLiteral("You"), QStringLiteral("you@example.org"));
        const QByteArray raw = message.toBytes();
        QVERIFY(!raw.contains("\r\nBcc:") && !raw.contains("\r\nX-Injected:"));
        const QJsonObject m = parse(raw);
        QCOMPARE(m["subject"].toString(), QStringLiteral("Hello Bcc: victim@example.org"));
        const QJsonArray headers = m["headers"].toArray();
        QVERIFY(headers.contains(QStringLiteral("Subject")));
        for (const QJsonValue& h : headers)
            QVERIFY2(h.toString() != QLatin1String("Bcc") && h.toString() != QLatin1String("X-Injected"),
                     qPrintable(h.toString()));
        QVERIFY(holdsLineBreak(QStringLiteral("a\rb")));
        QVERIFY(holdsLineBreak(QStringLiteral("a\nb")));
        QVERIFY(!holdsLineBreak(QStringLiteral("a b")));
    }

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
        QVERIFY(id != QString::fromUtf8(generateMessageId(sender, host)));
    }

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
        message.setFrom(QStringLiteral("Ann"), QStringLiteral("ann@faß.de"));
        message.addTo(QString(), QStringLiteral("ann@BÜCHER.example"));
        message.addTo(QStringLiteral("Jörg"), QStringLiteral("jörg@例子.广告"));
        const QByteArray raw = message.toBytes();
        const QJsonObject m = parse(raw);
        QCOMPARE(m["from"].toString(), QStringLiteral("Ann <ann@xn--fa-hia.de>"));
        QCOMPARE(m["to"].toString(), QStringLiteral("ann@xn--bcher-kva.example, Jörg <jörg@xn--fsqu00a.xn--4rr70v>"));
        // The local part goes out as UTF-8 (RFC 6532), not as an encoded word, which no address may hold.
        QVERIFY(raw.contains(QStringLiteral("<jörg@xn--fsqu00a.xn--4rr70v>").toUtf8()));
        const QJsonObject test =
            parse(plainTextMessage(QStringLiteral("Test"), QStringLiteral("ann@bücher.example"), QStringLiteral("x")));
        QCOMPARE(test["from"].toString(), QStringLiteral("ann@xn--bcher-kva.example"));
        QCOMPARE(test["to"].toString(), QStringLiteral("ann@xn--bcher-kva.example"));
        // The test e-mail carries the sender's name as typed, as every message of a run does.
        const QJsonObject named = parse(plainTextMessage(QStringLiteral("Test"), QStringLiteral("ann@bücher.example"),
                                                         QStringLiteral("x"), QStringLiteral("Ann Müller, Verlag")));
        QCOMPARE(named["from"].toString(), QStringLiteral("\"Ann Müller, Verlag\" <ann@xn--bcher-kva.example>"));
    }

    void bodyPartsInTheirCharset_data()
    {
        QTest::addColumn<int>("charset");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::newRow("utf-8") << 0 << QStringLiteral("Grüße 日本") << "utf-8";
        QTest::newRow("us-ascii") << 1 << QStringLiteral("plain") << "us-ascii";
        QTest::newRow("latin-1") << 2 << QStringLiteral("Grüße") << "iso-8859-1";
        QTest::newRow("shift_jis") << 3 << QStringLiteral("日本語のテキスト") << "shift_jis";
        QTest::newRow("does not fit: utf-8 instead") << 1 << QStringLiteral("Grüße") << "utf-8";
        QTest::newRow("no label") << 7 << QStringLiteral("x") << "";
    }
    void bodyPartsInTheirCharset()
    {
        QFETCH(int, charset);
        QFETCH(QString, text);
        QFETCH(QString, label);
        MimeMessage message;
        message.addBodyPart(text + QStringLiteral("\n.leading dot\n"), "text/plain", CharacterSet(charset));
        message.addBodyPart(QStringLiteral("<p>page</p>"), "text/html", CharacterSet(charset));
        const QJsonArray parts = parse(message.toBytes())["parts"].toArray();
        QCOMPARE(parts.size(), 2);
        const QJsonObject plain = parts.at(0).toObject();
        QCOMPARE(plain["type"].toString(), QStringLiteral("text/plain"));
        QCOMPARE(plain["charset"].toString().toLower(), label);
        QCOMPARE(plain["cte"].toString(), QStringLiteral("8bit"));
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
        QVERIFY(m["longest"].toInt() <= 998);
        QCOMPARE(m["parts"].toArray().at(0).toObject()["text"].toString(), line);
    }

    void attachmentsByteForByte()
    {
        QTemporaryDir dir;
        QByteArray binary;
        for (int i = 0; i < 70000; ++i)
            binary.append(static_cast<char>(i * 7 % 256));
        const QString pdf = dir.path() + QStringLiteral("/Prix été.PDF");
        const QString plain = dir.path() + QStringLiteral("/README");
        for (const auto& [path, bytes] : {std::pair{pdf, binary}, std::pair{plain, QByteArray("hello")}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        MimeMessage message;
        QVERIFY(message.addAttachment(pdf));
        QVERIFY(!message.addAttachment(dir.path())); // a folder
        QVERIFY(!message.addAttachment(dir.path() + QStringLiteral("/missing")));
        QVERIFY(message.addAttachment(plain));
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
        QTest::newRow("blank line") << "a.txt\r\n\r\n<html>"
                                    << "a.txt  <html>";
    }
    void fileNamesCannotAddHeaders()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        const QString path = dir.path() + QLatin1Char('/') + fileName;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4 payload");
        file.close();
        MimeMessage message;
        QVERIFY(message.addAttachment(path));
        const QJsonArray parts = parse(message.toBytes())["parts"].toArray();
        QCOMPARE(parts.size(), 1);
        const QJsonObject part = parts.at(0).toObject();
        QStringList headers;
        for (const QJsonValue& header : part["headers"].toArray())
            headers << header.toString().toLower();
        headers.sort();
        QCOMPARE(headers, QStringList({"content-disposition", "content-transfer-encoding", "content-type"}));
        QCOMPARE(part["filename"].toString(), shown);
        QCOMPARE(QByteArray::fromHex(part["bytes"].toString().toLatin1()), QByteArray("%PDF-1.4 payload"));
    }

    void aChangedAttachmentIsReadAgain_data()
    {
        QTest::addColumn<QByteArray>("padding"); // before the words that change
        QTest::newRow("small: its encoding is kept") << QByteArray();
        QTest::newRow("large: read from the file each time") << QByteArray(3 << 20, 'p');
    }
    void aChangedAttachmentIsReadAgain()
    {
        QFETCH(QByteArray, padding);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/report.txt");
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
        QCOMPARE(writeAndSend("longer text", monday.addSecs(60)), QByteArray("longer text"));
        QFile::remove(path);
        MimeMessage message;
        QVERIFY(!message.addAttachment(path));
    }

    void largeAttachmentsAsTheSmallOnes()
    {
        // A file beyond the kept size is encoded by GMime as it is written: the same base64 lines,
        // the same bytes in every writing, and never handed to the sink whole.
        QTemporaryDir dir;
        QByteArray contents;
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
            largest = std::max(largest, n);
        });
        QVERIFY(pieces == bytes);
        QVERIFY(message.toBytes() == bytes);
        QVERIFY(largest < (1 << 20));

        const auto base64Lines = [](const QByteArray& data) {
            const QByteArray flat = data.toBase64();
            QByteArray lines;
            for (qsizetype at = 0; at < flat.size(); at += 76)
                lines += flat.mid(at, 76) + "\r\n";
            return lines;
        };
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
                if (total > (1 << 20))
                    throw std::runtime_error("broken");
            });
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        QVERIFY(thrown);
        const int callsWhenThrown = calls;
        QVERIFY(total < (2 << 20));
        QCOMPARE(calls, callsWhenThrown);
    }

    void sevenBitOnTheComposedParts()
    {
        const QString html = QStringLiteral("<p>Gr\u00fc\u00dfe aus K\u00f6ln</p>");
        MimeMessage message;
        message.setSubject(QStringLiteral("Caf\u00e9"));
        message.addAlternativeBody(QStringLiteral("Gr\u00fc\u00dfe"), html, CharacterSet::Utf8);
        message.makeSevenBit();
        const QByteArray bytes = message.toBytes();
        QVERIFY(std::none_of(bytes.begin(), bytes.end(), [](char c) { return c & 0x80; }));
        const QJsonObject parsed = parse(bytes);
        QCOMPARE(parsed["subject"].toString(), QStringLiteral("Caf\u00e9"));
        QCOMPARE(parsed["bare_lf"].toInt(), 0);
    }

    void mimeTypes()
    {
        QCOMPARE(mimeTypeForPath(QStringLiteral("/x/a.png")).value_or(QString()), QStringLiteral("image/png"));
        QCOMPARE(mimeTypeForPath(QStringLiteral("/x/A.PNG")).value_or(QString()), QStringLiteral("image/png"));
        QVERIFY(!mimeTypeForPath(QStringLiteral("/x/noextension")));
        QVERIFY(!mimeTypeForPath(QStringLiteral("/x/file.qqqzzz")));
    }
};

QTEST_GUILESS_MAIN(TestMessageComposer)
#include "tst_messagecomposer.moc"
