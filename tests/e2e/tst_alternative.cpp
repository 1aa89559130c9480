#include "HtmlExport.h"
#include "MessageComposer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <algorithm>

namespace {

// The message's tree as Python's email package reads it: each part with its type, charset,
// transfer encoding, file name, decoded text (or hex bytes) and subparts; and the defects found.
const char* kTree = R"PY(
import sys, json, email
from email import policy
def node(p):
    d = {"type": p.get_content_type(), "charset": p.get_param("charset"),
         "cte": p.get("Content-Transfer-Encoding"), "filename": p.get_filename(),
         "defects": [type(x).__name__ for x in p.defects]}
    if p.is_multipart():
        d["parts"] = [node(s) for s in p.iter_parts()]
    else:
        payload = p.get_payload(decode=True) or b""
        d["bytes"] = payload.hex()
        if p.get_content_maintype() == "text" and p.get_param("charset"):
            d["text"] = payload.decode(p.get_param("charset")).replace("\r\n", "\n")
    return d
print(json.dumps(node(email.message_from_bytes(sys.stdin.buffer.read(), policy=policy.default))))
)PY";

QJsonObject parseTree(const QByteArray& message)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kTree)});
    python.waitForStarted();
    python.write(message);
    python.closeWriteChannel();
    python.waitForFinished(30000);
    if (python.exitCode() != 0)
        qWarning().noquote() << python.readAllStandardError();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

/// "type charset" of each subpart, "-" for none.
QStringList shapeOf(const QJsonObject& part)
{
    QStringList shape;
    for (const QJsonValue& value : part[QStringLiteral("parts")].toArray()) {
        const QJsonValue charset = value[QStringLiteral("charset")];
        shape << value[QStringLiteral("type")].toString() + QLatin1Char(' ') +
                     (charset.isString() ? charset.toString() : QStringLiteral("-"));
    }
    return shape;
}

} // namespace

// A rich-text body goes out as multipart/alternative (the plain rendering, then the HTML) inside
// the multipart/mixed that also carries the web page and the attachments.
class TestAlternative : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void plainAndHtmlSideBySide_data()
    {
        QTest::addColumn<int>("characterSet");
        QTest::addColumn<QString>("greeting");
        QTest::addColumn<QString>("plainCharset");
        QTest::addColumn<QString>("htmlCharset");
        QTest::addColumn<QString>("htmlGreeting"); // as the HTML part's text holds it
        QTest::newRow("utf-8") << 0 << "Grüße 日本"
                               << "utf-8"
                               << "utf-8"
                               << "Grüße 日本";
        QTest::newRow("iso-8859-1") << 2 << "Grüße"
                                    << "iso-8859-1"
                                    << "iso-8859-1"
                                    << "Grüße";
        QTest::newRow("us-ascii: the plain part that cannot hold it goes out in utf-8") << 1 << "Grüße"
                                                                                        << "utf-8"
                                                                                        << "us-ascii"
                                                                                        << "Gr&#252;&#223;e";
        QTest::newRow("Shift_JIS") << 3 << "日本語のテキスト"
                                   << "Shift_JIS"
                                   << "Shift_JIS"
                                   << "日本語のテキスト";
    }
    void plainAndHtmlSideBySide()
    {
        QFETCH(int, characterSet);
        QFETCH(QString, greeting);
        QFETCH(QString, plainCharset);
        QFETCH(QString, htmlCharset);
        QFETCH(QString, htmlGreeting);

        QTextDocument document;
        document.setHtml(QStringLiteral("<p>%1</p><ul><li>one</li><li>two</li></ul><ol><li>first</li><li>second</li>"
                                        "</ol><p>See <a href=\"https://example.org/\">our <b>site</b></a>.</p>")
                             .arg(greeting));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("attached") == 8);
        file.close();

        MimeMessage message;
        message.setSubject(QStringLiteral("Lists"));
        message.setFrom(QStringLiteral("Me"), QStringLiteral("me@example.org"));
        message.addTo(QStringLiteral("You"), QStringLiteral("you@example.org"));
        message.addAlternativeBody(plainTextRendering(document), exportHtml(document, CharacterSet(characterSet)),
                                   CharacterSet(characterSet));
        message.addBodyPart(QStringLiteral("<html><body>page</body></html>"), "text/html", CharacterSet(characterSet));
        QVERIFY(message.addAttachment(path));

        const QJsonObject root = parseTree(message.toBytes());
        QCOMPARE(root[QStringLiteral("type")].toString(), QStringLiteral("multipart/mixed"));
        QCOMPARE(shapeOf(root), QStringList({"multipart/alternative -", "text/html " + htmlCharset, "text/plain -"}));
        const QJsonObject alternative = root[QStringLiteral("parts")][0].toObject();
        QCOMPARE(shapeOf(alternative), QStringList({"text/plain " + plainCharset, "text/html " + htmlCharset}));
        const QJsonObject attachment = root[QStringLiteral("parts")][2].toObject();
        QCOMPARE(attachment[QStringLiteral("filename")].toString(), QStringLiteral("notes.txt"));
        QCOMPARE(QByteArray::fromHex(attachment[QStringLiteral("bytes")].toString().toLatin1()),
                 QByteArray("attached"));

        const QJsonObject plain = alternative[QStringLiteral("parts")][0].toObject();
        const QJsonObject html = alternative[QStringLiteral("parts")][1].toObject();
        for (const QJsonObject& part : {plain, html}) {
            const QString text = part[QStringLiteral("text")].toString();
            const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
            QCOMPARE(part[QStringLiteral("cte")].toString(), ascii ? QStringLiteral("7bit") : QStringLiteral("8bit"));
            QCOMPARE(part[QStringLiteral("defects")].toArray(), QJsonArray());
        }
        QCOMPARE(plain[QStringLiteral("text")].toString(),
                 greeting +
                     QStringLiteral("\n- one\n- two\n1. first\n2. second\nSee our site <https://example.org/>."));
        const QString htmlText = html[QStringLiteral("text")].toString();
        QVERIFY2(htmlText.contains(QStringLiteral("<meta charset=\"%1\" />").arg(htmlCharset)), qPrintable(htmlText));
        QVERIFY2(htmlText.contains(htmlGreeting), qPrintable(htmlText));
        QVERIFY2(htmlText.contains(QLatin1String("<a href=\"https://example.org/\">")), qPrintable(htmlText));
    }
};

QTEST_MAIN(TestAlternative)
#include "tst_alternative.moc"
