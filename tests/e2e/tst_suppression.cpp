/*
 * Sends small CSV mailings through the whole application to a test server and compares the status
 * lines with what that server received. The server and the temporary folder are shared by all data
 * rows, while init() builds a new MailingApp for each, so addresses carry a tag that keeps the
 * rows' messages apart. Within a row, the port, the queue and the message text are set before
 * sendAndWait(), and the results are read after it returns.
 */
#include "AddressBook.h"
#include "ContactsWindow.h"
#include "DoNotMailList.h"
#include "E2eSupport.h"
#include "Preferences.h"

#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QTest>

using namespace e2e;
namespace K = PreferenceKeys;

// Whole group runs from a recipient list with copy columns, against the test server: who is left
// out, what the envelope holds and what the stored message shows.

class TestSuppression : public QObject
{
    Q_OBJECT

    TestServer m_server;
    QTemporaryDir m_files;
    // Declared after the server and the folder it uses, so it would be destroyed before them;
    // cleanup() normally ends it sooner.
    std::unique_ptr<MailingApp> m_run;

    // Gives false when the file is not written in full, the group cannot be selected or no queue
    // results. The group asked for has the base name of the file, "Members" for Members.csv, so
    // the two must change together.
    bool queueList(const QByteArray& csv)
    {
        const QString path = m_files.filePath(QStringLiteral("Members.csv"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(csv) != csv.size())
            return false;
        // The write may still sit in QFile's buffer; without closing, load() could read an empty
        // or cut-off file.
        file.close();
        m_run->prefs().setValue(K::wholeGroup, true);
        ContactsWindow* picker = m_run->controller().contactsWindow();
        picker->setAddressBook(AddressBook::load(path), path);
        return picker->selectGroup(QStringLiteral("Members")) && m_run->controller().hasPeopleQueue();
    }

    /// The message's header block, as the server stored it.
    static QByteArray headerOf(const QByteArray& message) { return message.left(message.indexOf("\r\n\r\n")); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.start()); }

    void init()
    {
        // Comes before the application is built, so an entry saved by an earlier row is gone by
        // then.
        QFile::remove(DoNotMailList::defaultPath());
        m_run = std::make_unique<MailingApp>(m_server, m_files.filePath(QStringLiteral("vemko.conf")));
        // aRefusedCopyRefusesThePerson() needs this: Ed stands after two refused people and must
        // still get his message.
        m_run->prefs().setValue(K::continueAfterRefusal, true);
    }

    void cleanup() { m_run.reset(); }

    // The person on the do-not-mail list gets nothing and is counted; the copies reach the
    // envelope, CC the header too, BCC no header at all, over either way of sending commands.
    void copiesAndTheDoNotMailList_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::newRow("one command at a time") << "plain";
        QTest::newRow("pipelined, BDAT") << "chunking";
    }
    void copiesAndTheDoNotMailList()
    {
        QFETCH(QString, listener);
        // "plain" gives "plai" and "chunking" gives "chun", so messagesTo() finds only the mail of
        // the current row on the shared server.
        const QString tag = listener.left(4);
        DoNotMailList list = DoNotMailList::read(DoNotMailList::defaultPath());
        // Written in mixed case on purpose: the recipient list has the address in lower case, and
        // the person must still be skipped.
        QVERIFY(
            list.add({QStringLiteral("Said-No-%1@Example.org").arg(tag), QDate(2027, 1, 1), QStringLiteral("test")}));
        QVERIFY(list.save());
        m_run->usePort(listener);
        m_run->prefs().setValue(K::replyToEmail, QStringLiteral("office@example.org"));
        QVERIFY(queueList(QStringLiteral("E-Mail,Name,CC,BCC\n"
                                         "ann-%1@example.org,Ann,boss-%1@example.org,archive-%1@example.org\n"
                                         "said-no-%1@example.org,Sam,,\n"
                                         "bob-%1@example.org,Bob,,\n")
                              .arg(tag)
                              .toUtf8()));
        m_run->setMessage(QStringLiteral("Hello {toName}"));
        QVERIFY(m_run->sendAndWait());
        QVERIFY2(m_run->statuses().contains(QStringLiteral("1 person skipped: on the do-not-mail list.")),
                 qPrintable(m_run->statusLog()));
        // Counts people, not envelope addresses: Ann's message with its two copies is one, Bob's
        // is the other, and Sam is left out.
        QCOMPARE(m_run->statuses().last(), QStringLiteral("2 sent, 0 refused, 0 uncertain."));
        QVERIFY(m_server.messagesTo(QStringLiteral("said-no-%1@example.org").arg(tag)).isEmpty());

        const QString ann = QStringLiteral("ann-%1@example.org").arg(tag);
        const QJsonObject envelope = m_server.envelopeTo(ann);
        // Arrays compare in order, so this also fixes the sequence: the person, then CC, then BCC.
        QCOMPARE(envelope[QStringLiteral("rcpt_tos")].toArray(),
                 (QJsonArray{ann, QStringLiteral("boss-%1@example.org").arg(tag),
                             QStringLiteral("archive-%1@example.org").arg(tag)}));
        const QList<QByteArray> arrived = m_server.messagesTo(ann);
        QCOMPARE(arrived.size(), 1);
        QVERIFY(!arrived.first().contains("archive-"));
        const QByteArray header = headerOf(arrived.first());
        // The leading line break ties the match to the start of a header line, and headerOf()
        // keeps body text out of the search.
        QVERIFY2(header.contains(QStringLiteral("\r\nCc: boss-%1@example.org").arg(tag).toUtf8()), header.constData());
        QVERIFY(header.contains("\r\nReply-To: office@example.org"));
        const QJsonObject parsed = parseMessage(arrived.first());
        QCOMPARE(parsed[QStringLiteral("defects")].toArray(), QJsonArray());
    }

    // A copy the server refuses refuses the person, with the server's reply, and nobody of that
    // message gets it; an invalid copy is refused before any connection.
    void aRefusedCopyRefusesThePerson_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::newRow("one command at a time") << "plain";
        QTest::newRow("pipelined, BDAT") << "chunking";
    }
    void aRefusedCopyRefusesThePerson()
    {
        QFETCH(QString, listener);
        const QString tag = listener.left(4);
        m_run->usePort(listener);
        // The German column names must work like CC and BCC. Cy's copy is well formed and fails at
        // the server; Di's fails the address check.
        QVERIFY(queueList(QStringLiteral("E-Mail,Name,Kopie,Blindkopie\n"
                                         "cy-%1@example.org,Cy,,refuse-rcpt@example.org\n"
                                         "di-%1@example.org,Di,not an address,\n"
                                         "ed-%1@example.org,Ed,,\n")
                              .arg(tag)
                              .toUtf8()));
        m_run->setMessage(QStringLiteral("Hello {toName}"));
        // Taken before sending, so that newTranscripts() can leave out the connections of earlier
        // rows.
        const QStringList before = m_server.transcriptNames();
        QVERIFY(m_run->sendAndWait());
        QCOMPARE(m_run->statuses().last(), QStringLiteral("1 sent, 2 refused, 0 uncertain."));
        QVERIFY(m_server.messagesTo(QStringLiteral("cy-%1@example.org").arg(tag)).isEmpty());
        QVERIFY(m_server.messagesTo(QStringLiteral("di-%1@example.org").arg(tag)).isEmpty());
        QCOMPARE(m_server.messagesTo(QStringLiteral("ed-%1@example.org").arg(tag)).size(), 1);
        const auto& refused = m_run->controller().run().sentList().refused();
        // Ends the test on a wrong count, which keeps at(0) and at(1) within the list. Cy comes
        // first and Di second, as in the CSV.
        QCOMPARE(refused.size(), 2);
        QVERIFY2(refused.at(0).reply.contains(QStringLiteral("550 5.1.1")), qPrintable(refused.at(0).reply));
        QVERIFY2(refused.at(1).reply.contains(QStringLiteral("'not an address'")), qPrintable(refused.at(1).reply));
        // Two connections, not three: the invalid copy never reached the server.
        QCOMPARE(m_server.newTranscripts(listener, before).size(), 2);
    }
};

// Creates the GUI application object that ContactsWindow needs.
QTEST_MAIN(TestSuppression)
#include "tst_suppression.moc"
