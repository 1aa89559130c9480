/*
 * Checks how SMTP server replies are read from a byte stream, written back as bytes and turned
 * into text for display. Two tests are table-driven: Qt Test runs the slot with the _data suffix
 * first, then calls the test slot once per row, which fetches its columns by name. Each run builds
 * its own reader, appends bytes and takes replies out. The last test needs no table and checks
 * what stays buffered when two replies arrive in one append.
 */
#include "SmtpReply.h"

#include <QTest>

class TestSmtpReply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reader_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("chunk"); // bytes per append; 0: all at once
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArrayList>("lines");

        QTest::newRow("one line") << QByteArray("250 OK\r\n") << 0 << "Reply" << 250 << QByteArrayList{"OK"};
        QTest::newRow("several lines") << QByteArray("250-vemko.test\r\n250-SIZE 100\r\n250 HELP\r\n") << 0 << "Reply"
                                       << 250 << QByteArrayList{"vemko.test", "SIZE 100", "HELP"};
        QTest::newRow("one byte at a time")
            << QByteArray("250-a\r\n250 b\r\n") << 1 << "Reply" << 250 << QByteArrayList{"a", "b"};
        // Three digits with no separator still count as a final line, and yield one empty text
        // rather than an empty list.
        QTest::newRow("code alone") << QByteArray("354\r\n") << 0 << "Reply" << 354 << QByteArrayList{""};
        QTest::newRow("bare LF") << QByteArray("220 hello\n") << 0 << "Reply" << 220 << QByteArrayList{"hello"};
        // The second line has no line end, so the input runs out while the status is still
        // Incomplete.
        QTest::newRow("last line missing")
            << QByteArray("250-a\r\n250 b") << 0 << "Incomplete" << 0 << QByteArrayList{};
        QTest::newRow("codes differ") << QByteArray("250-a\r\n251 b\r\n") << 0 << "Malformed" << 0 << QByteArrayList{};
        QTest::newRow("no code") << QByteArray("hello\r\n") << 0 << "Malformed" << 0 << QByteArrayList{};
        QTest::newRow("no separator") << QByteArray("250xOK\r\n") << 0 << "Malformed" << 0 << QByteArrayList{};
        QTest::newRow("first digit out of range")
            << QByteArray("150 go on\r\n") << 0 << "Malformed" << 0 << QByteArrayList{};
        // There is no line end at all, so the reader has to give up on length alone while the
        // 512-byte pieces keep coming.
        QTest::newRow("endless line") << QByteArray(SmtpReplyReader::MaxLineLength + 2, '2') << 512 << "Malformed" << 0
                                      << QByteArrayList{};
        // Every line is valid and announces another, so only the limit on the number of lines can
        // end this.
        QTest::newRow("endless reply") << QByteArray("250-x\r\n").repeated(SmtpReplyReader::MaxLines + 1) << 0
                                       << "Malformed" << 0 << QByteArrayList{};
    }

    void reader()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, chunk);
        QFETCH(QString, status);
        QFETCH(int, code);
        QFETCH(QByteArrayList, lines);

        SmtpReplyReader reader;
        SmtpReply reply;
        SmtpReplyReader::Status result = SmtpReplyReader::Status::Incomplete;
        // A chunk of 0 becomes the whole input, which also keeps the loop from advancing by zero.
        const qsizetype step = chunk > 0 ? chunk : input.size();
        // Stops at the first status other than Incomplete, so a reply reported too early fails the
        // comparisons below. The 14 bytes of "one byte at a time" need 14 appends.
        for (qsizetype at = 0; at < input.size() && result == SmtpReplyReader::Status::Incomplete; at += step) {
            reader.append(input.constData() + at, std::min(step, input.size() - at));
            result = reader.take(reply);
        }
        // Indexed by the numeric value of the status, so the order must match the enumerators.
        const char* const names[] = {"Incomplete", "Reply", "Malformed"};
        QCOMPARE(QLatin1String(names[int(result)]), status);
        // For the other statuses the code and lines columns are only fillers and are not compared.
        if (result != SmtpReplyReader::Status::Reply)
            return;
        QCOMPARE(reply.code, code);
        QCOMPARE(reply.lines, lines);

        // What lastResponse shows reads back as the same reply.
        SmtpReplyReader again;
        // toBytes() leaves off the final line end, without which the reader would keep waiting.
        const QByteArray bytes = reply.toBytes() + "\r\n";
        again.append(bytes.constData(), bytes.size());
        SmtpReply reread;
        QCOMPARE(again.take(reread), SmtpReplyReader::Status::Reply);
        QCOMPARE(reread.code, reply.code);
        QCOMPARE(reread.lines, reply.lines);
    }

    void displayText_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("shown");

        // The code appears once, while the 4.7.0 is part of each line's text and stays in both.
        QTest::newRow("lines joined") << QByteArray("421-4.7.0 Try again later\r\n421 4.7.0 Bye\r\n")
                                      << QStringLiteral("421 4.7.0 Try again later / 4.7.0 Bye");
        QTest::newRow("UTF-8") << QByteArray("550 Unbekannter Empf\xc3\xa4nger\r\n")
                               << QStringLiteral("550 Unbekannter Empf\u00e4nger");
        // The byte E4 followed by "n" is not valid UTF-8, so the text is read as Latin-1 and gives
        // the same result as the row above.
        QTest::newRow("Latin-1 when not UTF-8")
            << QByteArray("550 Unbekannter Empf\xe4nger\r\n") << QStringLiteral("550 Unbekannter Empf\u00e4nger");
        QTest::newRow("tab and a CR inside a line as blanks")
            << QByteArray("250 a\tb\rc\r\n") << QStringLiteral("250 a b c");
        // The explicit length of 16 keeps the bytes after the NUL, where a plain literal would
        // end.
        QTest::newRow("NUL, escape and DEL escaped")
            << QByteArray("250 a\0b\x1b[31mc\x7f\r\n", 16) << QStringLiteral("250 a\\x00b\\x1B[31mc\\x7F");
        // C2 85 is the UTF-8 form of the single character U+0085, hence one escape and not two.
        QTest::newRow("C1 control escaped") << QByteArray("250 a\xc2\x85z\r\n") << QStringLiteral("250 a\\x85z");
        QTest::newRow("code alone") << QByteArray("354\r\n") << QStringLiteral("354");
        // The limit includes the ellipsis: 4 for the code and blank, 600 a, 3 for the joiner, 392
        // b and 1 ellipsis make 1000.
        QTest::newRow("long reply cut with an ellipsis")
            << QByteArray("250-" + QByteArray(600, 'a') + "\r\n250 " + QByteArray(600, 'b') + "\r\n")
            << QString(QStringLiteral("250 ") + QString(600, QLatin1Char('a')) + QStringLiteral(" / ") +
                       QString(1000 - 1 - 4 - 600 - 3, QLatin1Char('b')) + QChar(0x2026));
    }

    void displayText()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, shown);

        SmtpReplyReader reader;
        reader.append(input.constData(), input.size());
        SmtpReply reply;
        QCOMPARE(reader.take(reply), SmtpReplyReader::Status::Reply);
        QCOMPARE(reply.displayText(), shown);
        QVERIFY(reply.displayText().size() <= SmtpReply::MaxDisplayLength);
    }

    void repliesThatArriveTogetherStaySeparate()
    {
        // STARTTLS relies on this: bytes after the 220 must still be in the buffer, not lost.
        SmtpReplyReader reader;
        const QByteArray bytes = "220 go ahead\r\n250 injected\r\n";
        reader.append(bytes.constData(), bytes.size());
        SmtpReply reply;
        QCOMPARE(reader.take(reply), SmtpReplyReader::Status::Reply);
        QCOMPARE(reply.code, 220);
        // What remains is "250 injected" with its CR LF, 12 + 2 bytes.
        QCOMPARE(reader.bufferedBytes(), qsizetype(14));
        // Nothing is appended in between, so this reply comes from the buffer alone. It reuses the
        // same object, whose earlier content must be replaced.
        QCOMPARE(reader.take(reply), SmtpReplyReader::Status::Reply);
        QCOMPARE(reply.toBytes(), QByteArray("250 injected"));
        QCOMPARE(reader.bufferedBytes(), qsizetype(0));
    }
};

// Needs no GUI, so it runs with a QCoreApplication. The moc output is included below because the
// Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestSmtpReply)
#include "tst_smtpreply.moc"
