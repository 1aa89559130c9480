#include "MessageComposer.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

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
         "cte": p.get("Content-Transfer-Encoding"), "filename": p.get_filename()}
    payload = p.get_payload(decode=True) or b""
    d["bytes"] = payload.hex()
    if p.get_content_maintype() == "text" and p.get_param("charset"):
        d["text"] = payload.decode(p.get_param("charset"))
    parts.append(d)
print(json.dumps({"subject": str(m["subject"]), "from": str(m["from"]), "to": str(m["to"]),
    "type": m.get_content_type(), "date": m["date"] is not None, "id": m["message-id"] is not None,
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
        message.addBodyPart(text + QStringLiteral("\n.leading dot\n"), "text/plain", charset);
        message.addBodyPart(QStringLiteral("<p>page</p>"), "text/html", charset);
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
        message.addBodyPart(line, "text/html", 0);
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

    void aChangedAttachmentIsReadAgain()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/report.txt");
        const auto writeAndSend = [&path](const QByteArray& contents, const QDateTime& modified) {
            QFile file(path);
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            file.write(contents);
            file.setFileTime(modified, QFileDevice::FileModificationTime);
            file.close();
            MimeMessage message;
            message.addAttachment(path);
            const QJsonArray parts = parse(message.toBytes())["parts"].toArray();
            return QByteArray::fromHex(parts.at(0).toObject()["bytes"].toString().toLatin1());
        };
        const QDateTime monday(QDate(2026, 3, 2), QTime(9, 0));
        QCOMPARE(writeAndSend("first", monday), QByteArray("first"));
        QCOMPARE(writeAndSend("other", monday.addSecs(60)), QByteArray("other")); // same size, newer
        QCOMPARE(writeAndSend("longer text", monday.addSecs(60)), QByteArray("longer text"));
        QFile::remove(path);
        MimeMessage message;
        QVERIFY(!message.addAttachment(path));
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
