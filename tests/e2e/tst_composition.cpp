#include "AttachmentListModel.h"
#include "E2eSupport.h"
#include "FlowedText.h"
#include "MainWindow.h"
#include "Preferences.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTest>
#include <QTextEdit>
#include <QUrl>

#include <algorithm>

using namespace e2e;
namespace K = PreferenceKeys;

namespace {

QString textOf(const QJsonObject& part)
{
    if (part.contains(QStringLiteral("text")))
        return part[QStringLiteral("text")].toString();
    return QString::fromUtf8(QByteArray::fromHex(part[QStringLiteral("bytes")].toString().toLatin1()));
}

QByteArray bytesOf(const QJsonObject& part)
{
    return QByteArray::fromHex(part[QStringLiteral("bytes")].toString().toLatin1());
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// What a recipient's mail program finds in the messages a run sends: the parts chosen by the
// settings, in order, with their labels and bytes, the headers, and the attachments.
class TestComposition : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.start()); }

    void init() { m_run = std::make_unique<MailingApp>(m_server, m_files.filePath(QStringLiteral("vemko.conf"))); }

    void cleanup() { m_run.reset(); }

    void bodyPartsFollowTheSettings_data()
    {
        QTest::addColumn<int>("contentType");
        QTest::addColumn<int>("characterSet");
        QTest::addColumn<bool>("withPage");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("parts"); // "type charset", "-" for no charset
        QTest::addColumn<QStringList>("texts"); // what each part's text holds

        const QString page = QStringLiteral("Seite für Jo Yamada");
        QTest::newRow("no body, no page: an empty text part")
            << 2 << 0 << false << "Dear {toName}" << QStringList{"text/plain -"} << QStringList{};
        QTest::newRow("HTML and a page: two HTML parts, the message first")
            << 0 << 0 << true << "Grüße, {toName}" << QStringList{"text/html utf-8", "text/html utf-8"}
            << QStringList{"Grüße, Jo Yamada", page};
        QTest::newRow("plain text and a page")
            << 1 << 0 << true << "Grüße, {toName}" << QStringList{"text/plain utf-8", "text/html utf-8"}
            << QStringList{"Grüße, Jo Yamada", page};
        QTest::newRow("ISO-8859-1 labels every body part")
            << 1 << 2 << true << "Grüße, {toName}" << QStringList{"text/plain iso-8859-1", "text/html iso-8859-1"}
            << QStringList{"Grüße, Jo Yamada", page};
        QTest::newRow("an unknown character set labels nothing")
            << 1 << 7 << true << "Grüße, {toName}" << QStringList{"text/plain -", "text/html -"}
            << QStringList{"Grüße, Jo Yamada", page};
        QTest::newRow("Shift_JIS") << 1 << 3 << false << "こんにちは、{toName}さん。日本語のテキスト"
                                   << QStringList{"text/plain Shift_JIS"}
                                   << QStringList{"こんにちは、Jo Yamadaさん。日本語のテキスト"};
    }

    void bodyPartsFollowTheSettings()
    {
        QFETCH(int, contentType);
        QFETCH(int, characterSet);
        QFETCH(bool, withPage);
        QFETCH(QString, message);
        QFETCH(QStringList, parts);
        QFETCH(QStringList, texts);

        m_run->prefs().setValue(K::selectedContentType, contentType);
        m_run->prefs().setValue(K::selectedCharacterSet, characterSet);
        m_run->prefs().setValue(K::plainTextAlternative, false); // the HTML part alone
        m_run->setMessage(message);
        if (withPage) {
            m_run->field<QLineEdit>("webPageOrFile")->setText(QStringLiteral("https://example.org/"));
            m_run->controller().setPageSource([](const QString&, const RunController::PageDone& done) {
                done(PageOutcome::fetched(QStringLiteral("<html><body><p>Seite für {toName}</p></body></html>")));
            });
        }
        static int row = 0;
        const QString to = QStringLiteral("parts%1@example.org").arg(++row);
        m_run->setRecipient(to, QStringLiteral("Jo Yamada"));
        QVERIFY(m_run->sendAndWait());
        const QList<QByteArray> arrived = m_server.messagesTo(to);
        QVERIFY2(arrived.size() == 1, qPrintable(m_run->statusLog()));

        const QJsonObject m = parseMessage(arrived.first());
        const QJsonArray got = m[QStringLiteral("parts")].toArray();
        // multipart/mixed only around several parts; a lone body is the message's body itself.
        QCOMPARE(m[QStringLiteral("type")].toString(),
                 got.size() > 1 ? QStringLiteral("multipart/mixed") : got.first()[QStringLiteral("type")].toString());
        QStringList described;
        for (const QJsonValue& value : got) {
            const QJsonObject part = value.toObject();
            const QJsonValue charset = part[QStringLiteral("charset")];
            described << part[QStringLiteral("type")].toString() + QLatin1Char(' ') +
                             (charset.isString() ? charset.toString() : QStringLiteral("-"));
            const QByteArray bytes = bytesOf(part);
            const bool ascii = std::none_of(bytes.cbegin(), bytes.cend(), [](char c) { return c & 0x80; });
            const QString cte = part[QStringLiteral("cte")].toString(); // none is 7bit
            QCOMPARE(cte.isEmpty() ? QStringLiteral("7bit") : cte,
                     ascii ? QStringLiteral("7bit") : QStringLiteral("8bit"));
        }
        QCOMPARE(described, parts);
        for (qsizetype i = 0; i < texts.size(); ++i)
            QVERIFY2(textOf(got.at(i).toObject()).contains(texts.at(i)), qPrintable(textOf(got.at(i).toObject())));
        if (characterSet == 2 || characterSet == 3) {
            // The bytes are in the labelled set itself, not UTF-8 under another name.
            QStringEncoder encoder(characterSet == 2 ? "ISO-8859-1" : "Shift_JIS");
            const QByteArray expected = encoder.encode(texts.first());
            QVERIFY(bytesOf(got.first().toObject()).contains(expected));
        }
    }

    // Non-ASCII names and subject come back exactly, tags replaced in the subject as in the body;
    // the envelope carries the bare addresses.
    void headersDecodeBackExactly()
    {
        m_run->prefs().setValue(K::senderName, QStringLiteral("Mé Myself"));
        const QString subject = QStringLiteral("Grüße, {toName} – 日本語 ✓");
        m_run->field<QLineEdit>("subject")->setText(subject);
        m_run->setMessage(QStringLiteral("Dear {toName}, from {fromName}"));
        m_run->setRecipient(QStringLiteral("joerg@example.org"), QStringLiteral("Jörg Müller-Łukasz"));
        QVERIFY(m_run->sendAndWait());
        const QList<QByteArray> arrived = m_server.messagesTo(QStringLiteral("joerg@example.org"));
        QCOMPARE(arrived.size(), 1);

        const QJsonObject m = parseMessage(arrived.first());
        QCOMPARE(m[QStringLiteral("subject")].toString(), QStringLiteral("Grüße, Jörg Müller-Łukasz – 日本語 ✓"));
        const QJsonObject from = m[QStringLiteral("from")].toArray().first().toObject();
        QCOMPARE(from[QStringLiteral("name")].toString(), QStringLiteral("Mé Myself"));
        QCOMPARE(from[QStringLiteral("address")].toString(), QStringLiteral("me@example.org"));
        const QJsonArray to = m[QStringLiteral("to")].toArray();
        QCOMPARE(to.size(), 1);
        QCOMPARE(to.first()[QStringLiteral("name")].toString(), QStringLiteral("Jörg Müller-Łukasz"));
        QCOMPARE(to.first()[QStringLiteral("address")].toString(), QStringLiteral("joerg@example.org"));
        QVERIFY(m[QStringLiteral("date")].toBool());
        QVERIFY(m[QStringLiteral("id")].toBool());
        QCOMPARE(m[QStringLiteral("mime")].toString(), QStringLiteral("1.0"));
        QCOMPARE(m[QStringLiteral("defects")].toArray(), QJsonArray());
        QCOMPARE(m[QStringLiteral("bare_lf")].toInt(), 0);
        QCOMPARE(textOf(m[QStringLiteral("parts")].toArray().first().toObject()).trimmed(),
                 QStringLiteral("Dear Jörg Müller-Łukasz, from Mé Myself"));

        const QJsonObject envelope = m_server.envelopeTo(QStringLiteral("joerg@example.org"));
        QCOMPARE(envelope[QStringLiteral("mail_from")].toString(), QStringLiteral("me@example.org"));
        QCOMPARE(envelope[QStringLiteral("rcpt_tos")].toArray(), QJsonArray({QStringLiteral("joerg@example.org")}));

        // The Message-ID is the sender's, whatever NIS domain (usually "(none)") the machine has.
        static const QRegularExpression messageId(
            QStringLiteral("(?:^|\r\n)Message-Id: <([^\r\n<>@]+)@([^\r\n<>@]+)>\r\n"),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch id = messageId.match(QString::fromUtf8(arrived.first()));
        QVERIFY(id.hasMatch());
        QCOMPARE(id.captured(2), QStringLiteral("example.org"));
    }

    // A file name with line breaks (Linux allows them) arrives under its name on one line and adds no
    // header to its part.
    void attachmentNamesStayInTheirHeader()
    {
        const QString path = m_files.filePath(QStringLiteral("report.pdf\r\nX-Injected: yes"));
        QVERIFY(writeFile(path, "%PDF-1.4"));
        auto* drop = new QMimeData;
        drop->setUrls({QUrl::fromLocalFile(path)});
        QVERIFY(m_run->controller().attachmentList().dropMimeData(drop, Qt::CopyAction, -1, 0, {}));
        delete drop;
        m_run->setMessage(QStringLiteral("The report."));
        m_run->setRecipient(QStringLiteral("report@example.org"), QStringLiteral("Report"));
        QVERIFY(m_run->sendAndWait());
        const QList<QByteArray> arrived = m_server.messagesTo(QStringLiteral("report@example.org"));
        QVERIFY2(arrived.size() == 1, qPrintable(m_run->statusLog()));
        QVERIFY(!arrived.first().contains("\nX-Injected:"));
        const QJsonArray parts = parseMessage(arrived.first())[QStringLiteral("parts")].toArray();
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[1][QStringLiteral("filename")].toString(), QStringLiteral("report.pdf X-Injected: yes"));
        QCOMPARE(bytesOf(parts[1].toObject()), QByteArray("%PDF-1.4"));
    }

    // Three attachments, the second a folder: the first and the third arrive, in order, byte for
    // byte, under their names as listed; nothing is said about the folder; and every message of a
    // run reads the files afresh.
    void attachmentsArriveByteForByte()
    {
        QByteArray picture;
        for (int i = 0; i < 70000; ++i)
            picture.append(static_cast<char>((i * 7 + i / 256) & 0xff));
        const QString picturePath = m_files.filePath(QStringLiteral("photo.PNG"));
        const QString folder = m_files.filePath(QStringLiteral("Ordnerchen"));
        const QString notesPath = m_files.filePath(QStringLiteral("Notizen für Jörg"));
        QVERIFY(writeFile(picturePath, picture));
        QVERIFY(QDir().mkpath(folder));
        const QByteArray firstNotes("line one\r\n.dot line\nbare\rcr\0nul", 30);
        QVERIFY(writeFile(notesPath, firstNotes));
        auto* drop = new QMimeData;
        // One drop lists its files in the reverse of their drag order.
        drop->setUrls({QUrl::fromLocalFile(notesPath), QUrl::fromLocalFile(folder), QUrl::fromLocalFile(picturePath)});
        QVERIFY(m_run->controller().attachmentList().dropMimeData(drop, Qt::CopyAction, -1, 0, {}));
        delete drop;
        QCOMPARE(m_run->controller().attachments(), QStringList({picturePath, folder, notesPath}));

        const QByteArray secondNotes("changed between two messages");
        QObject::connect(&m_run->controller(), &VemkoController::statusShown, [&](const QString& text) {
            if (text == QStringLiteral("Message sent. Closing the connection."))
                QVERIFY(writeFile(notesPath, secondNotes));
        });
        m_run->setMessage(QStringLiteral("See the files."));
        QVERIFY(m_run->queueTeam({"files1@example.org", "files2@example.org"}));
        QVERIFY(m_run->sendAndWait());
        QVERIFY(!m_run->statusLog().contains(QStringLiteral("Ordnerchen")));

        const QList<QByteArray> notes{firstNotes, secondNotes};
        for (int n = 0; n < 2; ++n) {
            const QList<QByteArray> arrived = m_server.messagesTo(QStringLiteral("files%1@example.org").arg(n + 1));
            QVERIFY2(arrived.size() == 1, qPrintable(m_run->statusLog()));
            const QJsonObject m = parseMessage(arrived.first());
            const QJsonArray parts = m[QStringLiteral("parts")].toArray();
            QCOMPARE(parts.size(), 3);
            QCOMPARE(parts[0][QStringLiteral("type")].toString(), QStringLiteral("text/plain"));
            const QJsonObject first = parts[1].toObject();
            const QJsonObject third = parts[2].toObject();
            QCOMPARE(first[QStringLiteral("filename")].toString(), QStringLiteral("photo.PNG"));
            QCOMPARE(first[QStringLiteral("type")].toString(), QStringLiteral("image/png"));
            QCOMPARE(first[QStringLiteral("cte")].toString(), QStringLiteral("base64"));
            QCOMPARE(bytesOf(first), picture);
            QCOMPARE(third[QStringLiteral("filename")].toString(), QStringLiteral("Notizen für Jörg"));
            QCOMPARE(third[QStringLiteral("cte")].toString(), QStringLiteral("base64"));
            QCOMPARE(bytesOf(third), notes.at(n));
            QVERIFY(m[QStringLiteral("longest")].toInt() <= 998);
        }
    }

    // Lines that SMTP or the 998-octet limit could spoil: a leading dot, a lone dot, and a line
    // far longer than the limit.
    // An image pasted into the editor goes as a part of the message that the HTML names by cid:,
    // and the recipient gets no data: address and no file name of the sender's machine.
    void pastedImagesGoAsRelatedParts()
    {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        m_run->prefs().setValue(K::selectedContentType, 0);
        m_run->field<QTextEdit>("message")->setHtml(
            QStringLiteral("<p>Dear {toName},</p><p><img src=\"data:image/png;base64,%1\"></p>")
                .arg(QString::fromLatin1(png.toBase64())));
        const QString to = QStringLiteral("pasted@example.org");
        m_run->setRecipient(to, QStringLiteral("Jo Yamada"));
        QVERIFY(m_run->sendAndWait());
        const QList<QByteArray> arrived = m_server.messagesTo(to);
        QVERIFY2(arrived.size() == 1, qPrintable(m_run->statusLog()));
        const QByteArray raw = arrived.first();
        const QJsonObject m = parseMessage(raw);
        QCOMPARE(m[QStringLiteral("type")].toString(), QStringLiteral("multipart/alternative"));
        const QJsonArray parts = m[QStringLiteral("parts")].toArray();
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts.at(1)[QStringLiteral("type")].toString(), QStringLiteral("multipart/related"));
        static const QRegularExpression cid(QStringLiteral("src=\"cid:([^\"]+)\""));
        const QRegularExpressionMatch reference = cid.match(QString::fromLatin1(raw));
        QVERIFY2(reference.hasMatch(), raw.constData());
        QVERIFY(raw.contains(QByteArray("Content-Id: <" + reference.captured(1).toLatin1() + '>')) ||
                raw.contains(QByteArray("Content-ID: <" + reference.captured(1).toLatin1() + '>')));
        QVERIFY(!raw.contains("data:image"));
        QVERIFY(raw.contains(png.toBase64().left(40)));
        QCOMPARE(m[QStringLiteral("defects")].toArray(), QJsonArray());
    }

    // By default an HTML message carries its plain-text version: multipart/alternative (plain, HTML), and
    // no multipart/mixed around it when nothing goes beside it.
    void htmlGoesWithItsPlainVersion()
    {
        m_run->prefs().setValue(K::selectedContentType, 0);
        m_run->field<QTextEdit>("message")->setHtml(
            QStringLiteral("<p>Dear <b>{toName}</b>,</p><ul><li>one</li><li>two</li></ul>"));
        const QString to = QStringLiteral("alternative@example.org");
        m_run->setRecipient(to, QStringLiteral("Jo Yamada"));
        QVERIFY(m_run->sendAndWait());
        const QList<QByteArray> arrived = m_server.messagesTo(to);
        QVERIFY2(arrived.size() == 1, qPrintable(m_run->statusLog()));
        const QJsonObject m = parseMessage(arrived.first());
        QCOMPARE(m[QStringLiteral("type")].toString(), QStringLiteral("multipart/alternative"));
        const QJsonArray parts = m[QStringLiteral("parts")].toArray();
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts.at(0)[QStringLiteral("type")].toString(), QStringLiteral("text/plain"));
        QCOMPARE(parts.at(1)[QStringLiteral("type")].toString(), QStringLiteral("text/html"));
        const QByteArray bytes = arrived.first();
        QVERIFY(bytes.contains("Dear Jo Yamada,\r\n"));
        QVERIFY(bytes.contains("\r\n- one\r\n- two\r\n"));
        QVERIFY(bytes.contains("<b>Jo Yamada</b>") || bytes.contains("font-weight:700;\">Jo Yamada"));
    }

    void awkwardLinesSurviveTheTransfer_data()
    {
        QTest::addColumn<int>("contentType");
        QTest::newRow("plain text") << 1;
        QTest::newRow("HTML") << 0;
    }

    void awkwardLinesSurviveTheTransfer()
    {
        QFETCH(int, contentType);
        QString longLine;
        for (int i = 0; i < 300; ++i)
            longLine += QStringLiteral("wörter%1 ").arg(i);
        longLine = longLine.trimmed();
        const QStringList lines{QStringLiteral(".starts with a dot"), QStringLiteral("."), QStringLiteral("..two dots"),
                                longLine, QStringLiteral("the end")};
        m_run->prefs().setValue(K::selectedContentType, contentType);
        m_run->prefs().setValue(K::plainTextAlternative, false);
        m_run->setMessage(lines.join(QLatin1Char('\n')));
        const QString to = QStringLiteral("lines%1@example.org").arg(contentType);
        m_run->setRecipient(to, QStringLiteral("Lines"));
        QVERIFY(m_run->sendAndWait());
        const QList<QByteArray> arrived = m_server.messagesTo(to);
        QVERIFY2(arrived.size() == 1, qPrintable(m_run->statusLog()));

        const QJsonObject m = parseMessage(arrived.first());
        QVERIFY(m[QStringLiteral("longest")].toInt() <= 998);
        QString text = textOf(m[QStringLiteral("parts")].toArray().first().toObject());
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        if (contentType == 1) {
            // The long line is broken for a reader of 80 columns and joined again by one that knows flowed text.
            QVERIFY(text.split(QLatin1Char('\n')).size() > lines.size());
            QCOMPARE(unflowedText(text).trimmed(), lines.join(QLatin1Char('\n')));
        } else {
            for (const QString& line : lines)
                QVERIFY2(text.contains(QLatin1Char('>') + line + QLatin1Char('<')), qPrintable(line.left(40)));
        }
    }

private:
    TestServer m_server;
    QTemporaryDir m_files;
    std::unique_ptr<MailingApp> m_run;
};

QTEST_MAIN(TestComposition)
#include "tst_composition.moc"
