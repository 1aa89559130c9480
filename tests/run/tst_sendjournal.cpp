/*
 * Checks the journal of a mailing run from both ends: records are written through a SendJournal
 * object or laid out by hand as bytes, then read into a Run, whose queue, outcomes, unanswered
 * addresses and damage text are compared. A journal holds one JSON record to a line: a start with
 * the people in it, then attempts and outcomes by address, and an ended record once the run is
 * over. The constants hold such lines, which the tests join, cut and alter. Tests that need files
 * make a temporary folder of their own, so they share nothing but the constants.
 */
#include "SendJournal.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

Person person(const QString& address, const QString& name = {})
{
    Person p;
    p.emails = {address};
    p.primaryEmail = 0;
    p.formattedName = name;
    return p;
}

const QByteArray kStart =
    R"({"type":"start","version":1,"time":"2030-01-01T10:00:00.000Z","subject":"News","group":"Team","digest":"00",)"
    R"("queue":[{"emails":["a@x.org"],"primary":0},{"emails":["b@x.org"],"primary":0},{"emails":["c@x.org"],"primary":0}]})"
    "\n";
const QByteArray kAttemptA = R"({"type":"attempt","time":"2030-01-01T10:00:01.000Z","address":"a@x.org"})"
                             "\n";
const QByteArray kAcceptA =
    R"({"type":"outcome","time":"2030-01-01T10:00:02.000Z","address":"a@x.org","outcome":"accepted","reply":"250 ok","queueId":"Q1"})"
    "\n";
const QByteArray kAttemptB = R"({"type":"attempt","time":"2030-01-01T10:00:03.000Z","address":"b@x.org"})"
                             "\n";

Person withFiles(Person p)
{
    p.attachments = {QStringLiteral("/lists/cy.pdf")};
    p.attachmentFolder = QStringLiteral("/lists");
    return p;
}

} // namespace

// The journal a run writes, and how it is read back after a crash: leniently, every readable
// record used, the rest described once.
class TestSendJournal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Three people end in three states: ann is accepted, bob is deferred and then tried again
    // without an answer, cy is never tried. The one file is then read in full, read as a summary,
    // carried on and closed, so each stage relies on the records of the stages before.
    void whatARunWritesIsReadBack()
    {
        QTemporaryDir dir;
        Mailing mailing;
        mailing.subject = QStringLiteral("Spring newsletter");
        mailing.plainText = QStringLiteral("Dear {toName},");
        mailing.attachments = {{QStringLiteral("/srv/terms.pdf"), 5, QDateTime::fromSecsSinceEpoch(7, Qt::UTC), "#"}};
        mailing.page = QStringLiteral("<p>page</p>");
        mailing.html = QStringLiteral("<p><img src=\"cid:image-1@vemko\"></p>");
        // The length is given because the data holds a zero byte: without it the array would end
        // after the fourth byte. The zero and the 0xff also show that binary data survives the way
        // through JSON text.
        mailing.inlineImages = {
            {QStringLiteral("image-1@vemko"), QStringLiteral("image/png"), QByteArray("\x89PNG\0\xff", 6)}};
        mailing.retryDelays = {60, 300};
        mailing.mailbox.server = QStringLiteral("imap.x.org");
        mailing.mailbox.keepSentCopy = true;
        std::unique_ptr<SendJournal> journal =
            SendJournal::begin(dir.path(), mailing, QStringLiteral("Team Five"),
                               {person(QStringLiteral("ann@x.org"), QStringLiteral("Ann")),
                                person(QStringLiteral("bob@x.org")), withFiles(person(QStringLiteral("cy@x.org")))});
        QVERIFY(journal);
        journal->attempt(QStringLiteral("ann@x.org"));
        journal->outcome(QStringLiteral("ann@x.org"), SendJournal::Outcome::Accepted, QStringLiteral("250 ok"),
                         QStringLiteral("4F2A"));
        journal->attempt(QStringLiteral("bob@x.org"));
        journal->outcome(QStringLiteral("bob@x.org"), SendJournal::Outcome::Deferred, QStringLiteral("451 later"), {});
        journal->attempt(QStringLiteral("bob@x.org"));
        journal.reset(); // killed here: bob's second try has no outcome

        const std::optional<SendJournal::Run> run = SendJournal::unfinished(dir.path());
        QVERIFY(run);
        QCOMPARE(run->subject, QStringLiteral("Spring newsletter"));
        // The whole mailing is in the journal: a resume sends what the run began with.
        QVERIFY(run->mailing);
        QCOMPARE(*run->mailing, mailing);
        QCOMPARE(run->digest, mailing.digest());
        QCOMPARE(run->group, QStringLiteral("Team Five"));
        QCOMPARE(run->queue.size(), 3);
        QCOMPARE(run->queue.first().formattedName, QStringLiteral("Ann"));
        QCOMPARE(run->count(SendJournal::Outcome::Accepted), 1);
        QCOMPARE(run->lastOutcome(QStringLiteral("ANN@x.org"))->queueId, QStringLiteral("4F2A"));
        QCOMPARE(run->unanswered, QStringList{"bob@x.org"}); // may have gone: never resent silently
        // Of three people ann is out as accepted and bob as unanswered, although his last outcome
        // on record is a deferral; that leaves 3 - 1 - 1 = 1.
        QCOMPARE(run->remaining().size(), 1);
        QCOMPARE(run->remaining().first().primaryAddress(), QStringLiteral("cy@x.org"));
        // A resumed person's own files are checked against the same folder as before.
        QCOMPARE(run->remaining().first().attachments, QStringList{"/lists/cy.pdf"});
        QCOMPARE(run->remaining().first().attachmentFolder, QStringLiteral("/lists"));
        QVERIFY(run->damage.isEmpty());

        // A list of runs keeps of the people and the mailing no more than it shows.
        const SendJournal::Run summary = SendJournal::read(run->path, SendJournal::Reading::Summary);
        QCOMPARE(summary.queue.size(), 3);
        QCOMPARE(summary.queue.first().fullName(), QStringLiteral("Ann"));
        QCOMPARE(summary.lastOutcome(QStringLiteral("ann@x.org"))->reply, QStringLiteral("250 ok"));
        QCOMPARE(summary.unanswered, run->unanswered);
        QCOMPARE(summary.left(), 1);
        QVERIFY(summary.keepsCopies());
        QCOMPARE(summary.countCopiesMissing(), run->countCopiesMissing());
        // The last in the queue is cy, whose attachment the full reading has just returned, so the
        // empty list comes from the kind of reading and not from the file.
        QVERIFY(summary.queue.last().attachments.isEmpty());
        QVERIFY(!summary.mailing->html && summary.mailing->inlineImages.isEmpty());

        // Resumed, then completed: nothing is offered any more.
        std::unique_ptr<SendJournal> again = SendJournal::reopen(run->path);
        // The reopened journal appends to the same file, which is why history still finds one run
        // at the end. Bob's second try is unanswered even now, and that does not keep the ended
        // run on offer.
        again->outcome(QStringLiteral("cy@x.org"), SendJournal::Outcome::Accepted, {}, {});
        again->ended(QStringLiteral("completed"));
        // The journal object is still alive here, so its records must already be in the file for
        // another reader to see the run as ended.
        QVERIFY(!SendJournal::unfinished(dir.path()));
        QCOMPARE(SendJournal::history(dir.path()).size(), 1);
    }

    void damagedJournalsAreReadLeniently_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("accepted");
        QTest::addColumn<QStringList>("unanswered");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<QString>("damage");
        QTest::newRow("whole") << kStart + kAttemptA + kAcceptA << 1 << QStringList{} << 2 << "";
        // The first 30 bytes of the record end at 2030 in its time, before the address. Nothing
        // then tells that b was tried, so b counts as remaining, not as unanswered: 3 people less
        // the accepted one is 2.
        QTest::newRow("last line cut by a crash") << kStart + kAttemptA + kAcceptA + kAttemptB.left(30) << 1
                                                  << QStringList{} << 2 << "1 record could not be read.";
        QTest::newRow("attempt without outcome")
            << kStart + kAttemptA + kAcceptA + kAttemptB << 1 << QStringList{"b@x.org"} << 1 << "";
        // The first extra line is not JSON; the second is, but an array and not an object. Both
        // count as unreadable, and the records after each are still used.
        QTest::newRow("garbage between") << kStart + "\x01\xff garbage\n" + kAttemptA + "[1,2]\n" + kAcceptA << 1
                                         << QStringList{} << 2 << "2 records could not be read.";
        QTest::newRow("from a newer version")
            << QByteArray(kStart).replace("\"version\":1", "\"version\":7") + kAttemptA + kAcceptA << 1 << QStringList{}
            << 2 << "It was written by a newer version (7).";
        QTest::newRow("no start") << kAttemptA + kAcceptA << 1 << QStringList{} << 0 << "It has no start record.";
        QTest::newRow("empty") << QByteArray() << 0 << QStringList{} << 0 << "It has no start record.";
        // A record whose outcome has no known name is dropped as a whole, so a counts as never
        // handled and all 3 remain. The text has no attempt either, which is why unanswered stays
        // empty.
        QTest::newRow("an unknown outcome") << kStart + QByteArray(kAcceptA).replace("accepted", "exploded") << 0
                                            << QStringList{} << 3 << "1 record could not be read.";
    }
    void damagedJournalsAreReadLeniently()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, accepted);
        QFETCH(QStringList, unanswered);
        QFETCH(int, remaining);
        QFETCH(QString, damage);
        const SendJournal::Run run = SendJournal::parse(text, QStringLiteral("test.jsonl"));
        QCOMPARE(run.count(SendJournal::Outcome::Accepted), accepted);
        QCOMPARE(run.unanswered, unanswered);
        QCOMPARE(run.remaining().size(), remaining);
        QCOMPARE(run.damage, damage);
    }

    // The people of a start record are read one at a time, apart from the rest of it: wherever the
    // queue stands in the record and whatever its strings hold, it reads as the same line read whole,
    // and a line that is not JSON throughout is not read at all.
    void startRecordsReadAsOneWhole_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QStringList>("queue");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("damage");
        // Written with single quotes, which JSON has not, for legibility.
        const auto json = [](const char* text) { return QByteArray(text).replace('\'', '"'); };
        // The pieces fit together in a fixed way: a and b are whole people, head stops after a
        // comma and queue after the opening bracket, so a row must close the record itself with
        // ]}.
        const QByteArray a = json("{'emails':['a@x.org'],'primary':0,'formattedName':'A'}");
        const QByteArray b = json("{'emails':['b@x.org'],'primary':0,'formattedName':'B'}");
        const QByteArray head = json("{'type':'start','version':1,'time':'2030-01-01T10:00:00.000Z','subject':'News',");
        const QByteArray queue = json("'queue':[");
        const QStringList both{"a@x.org A", "b@x.org B"};
        const QString noStart = "It has no start record. 1 record could not be read.";
        QTest::newRow("queue last") << head + queue + a + "," + b + "]}" << both << "News"
                                    << "";
        // Here the type stands after the queue, so the reader cannot know that the line is a start
        // when it meets the people. The blanks around the comma and before the bracket are legal
        // JSON and must change nothing.
        QTest::newRow("keys sorted, as older versions wrote them")
            << json("{'digest':'00','group':'Team',") + queue + a + " , " + b +
                   json(" ],'subject':'News','time':'2030-01-01T10:00:00.000Z','type':'start','version':1}")
            << both << "News"
            << "";
        // Brackets and escaped quotes inside strings must not be taken for structure. The subject
        // also ends in an escaped backslash right before its closing quote: if that backslash were
        // taken to escape the quote, the string would run on into the queue.
        QTest::newRow("the queue's name and brackets in strings")
            << json("{'type':'start','subject':'\\'queue\\':[{]}, \\\\',") + queue +
                   json("{'emails':['a@x.org'],'primary':0,'formattedName':'A \\'[x]\\', {y}'},") + b + "]}"
            << QStringList{"a@x.org A \"[x]\", {y}", "b@x.org B"} << "\"queue\":[{]}, \\"
            << "";
        QTest::newRow("an empty queue") << head + queue + " ]}" << QStringList{} << "News"
                                        << "";
        // A bad entry costs only itself as long as the line is valid JSON: the 5, the bare string,
        // the empty array and the object without emails make 4 records, while a and b around them
        // are kept.
        QTest::newRow("people that are not people")
            << head + queue + a + json(",5,'b@x.org',[],{'primary':0},") + b + "]}" << both << "News"
            << "4 records could not be read.";
        // The second person's brace is never closed, so the line is not JSON. The first person is
        // complete by then and must still not be handed out: queue and subject stay empty.
        QTest::newRow("a person cut short")
            << head + queue + a + json(",{'emails':['b@x.org']]}") << QStringList{} << "" << noStart;
        QTest::newRow("a comma after the last person") << head + queue + a + ",]}" << QStringList{} << "" << noStart;
        QTest::newRow("brackets that do not match")
            << head + queue + a + json("},'group':'x'}") << QStringList{} << "" << noStart;
        QTest::newRow("something after the record") << head + queue + a + "]}]" << QStringList{} << "" << noStart;
        QTest::newRow("a string that does not end")
            << head + queue + json("{'emails':['a@x.org") << QStringList{} << "" << noStart;
        // The person a from the refused line must not leak into the queue of the next one. Since a
        // whole start is found in the end, only the unread record is reported, without the
        // sentence about a missing start.
        QTest::newRow("a damaged start, then a whole one")
            << head + queue + a + ",{]}\n" + head + queue + b + "]}" << QStringList{"b@x.org B"} << "News"
            << "1 record could not be read.";
    }
    void startRecordsReadAsOneWhole()
    {
        QFETCH(QByteArray, start);
        QFETCH(QStringList, queue);
        QFETCH(QString, subject);
        QFETCH(QString, damage);
        // The outcome for a is added to every row, also to those whose start is refused or whose
        // queue lacks a: the count of 1 shows that outcomes are counted without regard to the
        // queue.
        const SendJournal::Run run = SendJournal::parse(start + "\n" + kAcceptA, QStringLiteral("test.jsonl"));
        QStringList people;
        for (const Person& person : run.queue)
            people << (person.primaryAddress().value_or(QString()) + u' ' + person.formattedName);
        QCOMPARE(people, queue);
        QCOMPARE(run.subject, subject);
        QCOMPARE(run.damage, damage);
        QCOMPARE(run.count(SendJournal::Outcome::Accepted), 1);
    }

    // A run of 100,000 cut short: the reader must tell every person's state, however the records
    // interleave, and an address's letter case never makes two people of one.
    void aLargeRunIsReadWhole()
    {
        constexpr int n = 100'000;
        QByteArray text = "{\"type\":\"start\",\"version\":1,\"time\":\"2030-01-01T10:00:00.000Z\",\"queue\":[";
        for (int i = 0; i < n; ++i)
            text += QByteArray(i ? "," : "") + "{\"emails\":[\"p" + QByteArray::number(i) + "@x.org\"],\"primary\":0}";
        text += "]}\n";
        // Appends one record to the text captured by reference. Without an outcome name the key is
        // left out, as in an attempt; upper changes only the first letter, so p7 and P7 must be
        // taken for the same person.
        const auto line = [&text](const char* type, int i, const char* outcome = nullptr, bool upper = false) {
            const QByteArray address = (upper ? "P" : "p") + QByteArray::number(i) + "@x.org";
            text += "{\"type\":\"" + QByteArray(type) + "\",\"time\":\"2030-01-01T10:00:01.000Z\",\"address\":\"" +
                    address + "\"" + (outcome ? ",\"outcome\":\"" + QByteArray(outcome) + "\"" : QByteArray()) + "}\n";
        };
        // Nine in ten handled: every 10th refused, every 25th deferred then accepted, every 1000th
        // attempted without an answer; outcomes of every 7th written in capitals.
        int accepted = 0, refused = 0, unanswered = 0;
        QStringList unansweredInOrder;
        // The loop covers 0 to 89,999 and leaves the last 10,000 people without a record. It makes
        // 90 unanswered, 9,000 refused and 90,000 - 90 - 9,000 = 80,910 accepted.
        for (int i = 0; i < n - n / 10; ++i) {
            line("attempt", i);
            if (i % 1000 == 999) {
                ++unanswered;
                unansweredInOrder << QStringLiteral("p%1@x.org").arg(i);
                continue;
            }
            // Numbers of this kind end in 3 or 8, so they never fall on a refused number or on one
            // ending in 999: each deferral is followed by an acceptance.
            if (i % 25 == 3) {
                line("outcome", i, "deferred");
                line("attempt", i);
            }
            const bool refuse = i % 10 == 0;
            line("outcome", i, refuse ? "refused" : "accepted", i % 7 == 0);
            ++(refuse ? refused : accepted);
        }
        // One of the unanswered tried again later, so that it moves to the end; then answered in
        // capitals, so that it is no longer unanswered.
        line("attempt", 999);
        line("attempt", 1999);
        line("outcome", 1999, "uncertain", true);
        unansweredInOrder.removeOne(QStringLiteral("p999@x.org"));
        unansweredInOrder.removeOne(QStringLiteral("p1999@x.org"));
        unansweredInOrder << QStringLiteral("p999@x.org");
        // Only p1999 has left the list, as p999 merely changed its place: 90 becomes 89.
        --unanswered;

        const SendJournal::Run run = SendJournal::parse(text, QStringLiteral("large.jsonl"));
        QCOMPARE(run.damage, QString());
        QCOMPARE(run.queue.size(), n);
        QCOMPARE(run.count(SendJournal::Outcome::Accepted), accepted);
        QCOMPARE(run.count(SendJournal::Outcome::Refused), refused);
        QCOMPARE(run.count(SendJournal::Outcome::Uncertain), 1);
        QCOMPARE(run.count(SendJournal::Outcome::Deferred), 0); // each deferred one was accepted later
        QCOMPARE(run.unanswered.size(), unanswered);
        QCOMPARE(run.unanswered, unansweredInOrder);
        QVERIFY(run.isUnanswered(QStringLiteral("P999@X.ORG")));
        QVERIFY(!run.isUnanswered(QStringLiteral("p1999@x.org")));
        // 28 leaves 3 when divided by 25 and is also a multiple of 7, so its deferral was written
        // as p28 and its acceptance as P28; the later one must win across the letter case. 70 is a
        // refused multiple of 7, asked for in yet another spelling.
        QCOMPARE(run.lastOutcome(QStringLiteral("p28@x.org"))->outcome, SendJournal::Outcome::Accepted);
        QCOMPARE(run.lastOutcome(QStringLiteral("p70@X.org"))->outcome, SendJournal::Outcome::Refused);
        QVERIFY(!run.lastOutcome(QStringLiteral("p95000@x.org")));
        const QList<Person> remaining = run.remaining();
        // Refused, uncertain and unanswered people are not handed out again, so what remains is
        // exactly the untouched tail of the queue, in its order.
        QCOMPARE(remaining.size(), n / 10);
        QCOMPARE(remaining.first().primaryAddress(), QStringLiteral("p90000@x.org"));
        QCOMPARE(remaining.last().primaryAddress(), QStringLiteral("p99999@x.org"));
        QVERIFY(run.hasRemaining());
    }

    // A record after a cut line starts on a line of its own.
    void reopenEndsACutLineFirst()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("run.jsonl"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The cut outcome has no newline, so the file ends in the middle of a line. Appending
        // straight to it would glue the next record to the fragment and lose both.
        file.write(kStart + kAttemptA + kAcceptA.left(40));
        file.close();
        // The journal lives only until the end of the statement, so it is gone before the file is
        // read. The one damaged record expected below is the fragment.
        SendJournal::reopen(path)->outcome(QStringLiteral("a@x.org"), SendJournal::Outcome::Accepted, {}, {});
        const SendJournal::Run run = SendJournal::read(path);
        QCOMPARE(run.count(SendJournal::Outcome::Accepted), 1);
        QCOMPARE(run.damage, QStringLiteral("1 record could not be read."));
    }

    // The records written for every message are the bytes Qt's JSON writer makes of them, so that
    // journals read and compare the same whichever wrote them; and what a server said reads back.
    void messageRecordsAreWhatQtWouldWrite_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("messageId");
        QTest::newRow("plain") << QStringLiteral("250 2.0.0 Ok: queued as 4F2A") << QStringLiteral("1.2@vemko");
        QTest::newRow("no message id") << QStringLiteral("451 4.3.0 later") << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("quotes and backslashes") << QStringLiteral(R"(550 "no" \ such user \)") << QString();
        QTest::newRow("control characters") << QStringLiteral("550 one\r\ntwo\tthree\x01\x1f\b\f") << QString();
        QTest::newRow("delete") << QStringLiteral("250 \x7f") << QString();
        QTest::newRow("non-ASCII") << QStringLiteral("250 Grüße, 日本 \U0001F600") << QStringLiteral("ä@vemko");
        QTest::newRow("lone surrogate") << QString(QChar(0xd800)) + QStringLiteral(" 250") << QString();
    }
    void messageRecordsAreWhatQtWouldWrite()
    {
        QFETCH(QString, reply);
        QFETCH(QString, messageId);
        QTemporaryDir dir;
        std::unique_ptr<SendJournal> journal =
            SendJournal::begin(dir.path(), Mailing{}, QStringLiteral("Team"), {person(QStringLiteral("ann@x.org"))});
        QVERIFY(journal);
        const QString address = QStringLiteral("ann\"q\"@x.org");
        journal->attempt(address);
        journal->outcome(address, SendJournal::Outcome::Accepted, reply, QStringLiteral("Q\\1"), messageId);
        journal.reset();

        const QStringList files = QDir(dir.path()).entryList({QStringLiteral("*.jsonl")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile file(dir.filePath(files.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 4); // start, attempt, outcome, and the end of the last line
        // Only the records of a message are held to this, not the start. Parsing a line and
        // writing it again compactly gives sorted keys and no blanks, so another order, spacing or
        // escape in the journal fails the comparison.
        for (const QByteArray& line : {lines.at(1), lines.at(2)}) {
            const QJsonDocument document = QJsonDocument::fromJson(line);
            QVERIFY2(document.isObject(), line.constData());
            QCOMPARE(document.toJson(QJsonDocument::Compact), line);
        }
        // An empty message id is written as no key at all, not as an empty string, and still reads
        // back as empty.
        QCOMPARE(QJsonDocument::fromJson(lines.at(2)).object().contains(QStringLiteral("messageId")),
                 !messageId.isEmpty());

        const SendJournal::Run run = SendJournal::read(file.fileName());
        QVERIFY(run.damage.isEmpty());
        QVERIFY(run.unanswered.isEmpty());
        QCOMPARE(run.outcomes.size(), 1);
        QCOMPARE(run.outcomes.first().address, address);
        QCOMPARE(run.outcomes.first().reply, reply);
        QCOMPARE(run.outcomes.first().queueId, QStringLiteral("Q\\1"));
        QCOMPARE(run.outcomes.first().messageId, messageId);
    }

    void pruneKeepsTheNewestAndTheYoung()
    {
        QTemporaryDir dir;
        for (int i = 0; i < 5; ++i) {
            QFile file(dir.filePath(QStringLiteral("2030010%1T000000000Z.jsonl").arg(i)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(kStart);
            file.close();
            // The file is opened again because setFileTime() needs an open file, and only after
            // the writing, which would set the time to now. 200 days is beyond the 90 passed to
            // prune().
            if (i < 3) // three old ones
                QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(QDateTime::currentDateTime().addDays(-200),
                                                                            QFileDevice::FileModificationTime));
        }
        SendJournal::prune(dir.path(), 3, 90);
        // The newest three stay whatever their age; of the other two, only the young one.
        QCOMPARE(SendJournal::history(dir.path()).size(), 3);
        // The first call deletes two of the three old files, as 5 - 2 = 3. With only one kept by
        // rank, the last old file goes too, and the second young one stays because it is younger
        // than 90 days.
        SendJournal::prune(dir.path(), 1, 90);
        QCOMPARE(SendJournal::history(dir.path()).size(), 2); // the two young ones
    }
};

QTEST_APPLESS_MAIN(TestSendJournal)
#include "tst_sendjournal.moc"
