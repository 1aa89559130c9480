/*
 * Checks the reading of IMAP folder lists on hand-written server responses, without a connection.
 * parseListResponses() turns the bytes into folders, whose decoded names and delimiters are
 * compared, and sentFolder() then picks the folder for sent mail from such a list. Its rows go
 * through the parser too, so a parsing error can show up in both tests.
 */
#include "ImapFolders.h"

#include <QTest>

class TestImapFolders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listResponses_data()
    {
        QTest::addColumn<QByteArray>("responses");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("delimiters");

        QTest::newRow("atoms and quoted names")
            << QByteArray("* LIST (\\HasNoChildren) \".\" INBOX\r\n"
                          "* LIST (\\HasNoChildren \\Sent) \"/\" \"Sent Items\"\r\n")
            << QStringList{"INBOX", "Sent Items"} << QStringList{".", "/"};
        QTest::newRow("NIL delimiter, escapes in a quoted name")
            << QByteArray("* LIST () NIL \"say \\\"hi\\\"\"\r\n") << QStringList{"say \"hi\""} << QStringList{""};
        // The 9 counts the bytes of "[Gmail]/x" after the line break. A \Noselect folder is still
        // listed here; passing over it is left to sentFolder().
        QTest::newRow("a literal name on the next line")
            << QByteArray("* LIST (\\Noselect) \"/\" {9}\r\n[Gmail]/x\r\n* LIST () \"/\" Drafts\r\n")
            << QStringList{"[Gmail]/x", "Drafts"} << QStringList{"/", "/"};
        // The string is split after \x1b because B is a hex digit and would be read as part of the
        // escape. Drafts must still be found, so the rejected literal has to be consumed in full.
        QTest::newRow("a literal name with a control character passed over")
            << QByteArray("* LIST () \"/\" {3}\r\nA\x1b"
                          "B\r\n* LIST () \"/\" Drafts\r\n")
            << QStringList{"Drafts"} << QStringList{"/"};
        // "&AMk-" holds the bytes 00 C9, which is É, and "&AOk-" holds 00 E9, which is é; "&-"
        // stands for a plain &.
        QTest::newRow("modified UTF-7 decoded, & escaped")
            << QByteArray("* LIST () \".\" \"&AMk-l&AOk-ments envoy&AOk-s\"\r\n* LIST () \".\" A&-B\r\n")
            << QStringList{"Éléments envoyés", "A&B"} << QStringList{".", "."};
        // The broken lines have, in turn, flags without parentheses, an unclosed flag list, no
        // name, and a delimiter of two characters.
        QTest::newRow("other lines and broken ones passed over")
            << QByteArray("* CAPABILITY IMAP4rev1\r\n* LIST \\Sent \".\" Sent\r\n* LIST (\\Sent \".\" Sent\r\n"
                          "* LIST () \".\" \r\n* LIST () \"..\" Two\r\nA003 OK done\r\n")
            << QStringList{} << QStringList{};
    }

    void listResponses()
    {
        QFETCH(QByteArray, responses);
        QFETCH(QStringList, names);
        QFETCH(QStringList, delimiters);
        const QList<ImapFolder> folders = parseListResponses(responses);
        QStringList gotNames, gotDelimiters;
        for (const ImapFolder& folder : folders) {
            gotNames << folder.displayName;
            // A null QChar would otherwise become a string of one zero character, which differs
            // from the empty string expected for NIL.
            gotDelimiters << (folder.delimiter.isNull() ? QString() : QString(folder.delimiter));
        }
        QCOMPARE(gotNames, names);
        QCOMPARE(gotDelimiters, delimiters);
    }

    void brokenModifiedUtf7IsRefused_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("no closing dash") << QByteArray("&AMk");
        // "AM" carries 12 bits, enough for one byte, while a UTF-16 unit takes two.
        QTest::newRow("odd byte count") << QByteArray("&AM-");
        QTest::newRow("eight-bit byte") << QByteArray("caf\xc3\xa9");
    }

    void brokenModifiedUtf7IsRefused()
    {
        QFETCH(QByteArray, name);
        QVERIFY(!decodeMailboxName(name));
    }

    void sentFolder_data()
    {
        QTest::addColumn<QByteArray>("responses");
        QTest::addColumn<QString>("sent");

        // The marked folder comes second, so taking the first likely name would fail.
        QTest::newRow("the \\Sent mark wins over a name")
            << QByteArray("* LIST () \".\" Sent\r\n* LIST (\\Sent) \".\" \"Outbox copies\"\r\n") << "Outbox copies";
        QTest::newRow("mark in another letter case") << QByteArray("* LIST (\\SENT) \".\" X\r\n") << "X";
        QTest::newRow("a common name, as the last level")
            << QByteArray("* LIST () \"/\" INBOX\r\n* LIST () \"/\" \"INBOX/Sent Items\"\r\n") << "INBOX/Sent Items";
        QTest::newRow("German name") << QByteArray("* LIST () \".\" Gesendet\r\n") << "Gesendet";
        QTest::newRow("a folder that cannot hold mail is passed over")
            << QByteArray("* LIST (\\Noselect) \".\" Sent\r\n* LIST () \".\" \"Sent Messages\"\r\n") << "Sent Messages";
        // "Sentinel" begins with "Sent", so a mere prefix must not count as a common name.
        QTest::newRow("none") << QByteArray("* LIST () \".\" INBOX\r\n* LIST () \".\" Sentinel\r\n") << QString();
    }

    void sentFolder()
    {
        QFETCH(QByteArray, responses);
        QFETCH(QString, sent);
        // The leading :: is required: inside the class, the test function of the same name hides
        // the free function.
        const std::optional<ImapFolder> folder = ::sentFolder(parseListResponses(responses));
        QCOMPARE(folder ? folder->displayName : QString(), sent);
    }
};

QTEST_GUILESS_MAIN(TestImapFolders)
#include "tst_imapfolders.moc"
