/*
 * Writes contact files into temporary folders and checks that AddressBookLoader reads them away
 * from the calling thread and reports back on it. The cases cover a plain read, a read replaced by
 * a newer one, a cancelled read, a read finished on request and a large CSV list with one bad row.
 * Each builds its own loader and watches `loaded` with a QSignalSpy, whose wait() runs the event
 * loop that the report needs to arrive. Argument 0 of that signal is the book, argument 1 the path
 * it came from.
 */
#include "AddressBookLoader.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The running number keeps names and addresses distinct, so the people read can be compared with
// `count`. False when the file cannot be opened or is written only in part.
bool writeCards(const QString& path, int count)
{
    QByteArray data;
    for (int i = 0; i < count; ++i)
        data += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Person " + QByteArray::number(i) + "\r\nEMAIL:p" +
                QByteArray::number(i) + "@example.org\r\nEND:VCARD\r\n";
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

/// Reading on a thread of its own, handed back on the asking thread.
class TestAddressBookLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsOffThisThreadAndReportsOnIt()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("big.vcf"));
        QVERIFY(writeCards(path, 20000));

        AddressBookLoader loader;
        QThread* asking = QThread::currentThread();
        QThread* reportedOn = nullptr;
        // No book has -1 people, so a slot that never ran cannot pass for an empty book.
        qsizetype people = -1;
        connect(&loader, &AddressBookLoader::loaded, this, [&](const AddressBook& book, const QString&) {
            reportedOn = QThread::currentThread();
            people = book.people().size();
        });
        QSignalSpy loaded(&loader, &AddressBookLoader::loaded);
        loader.load(path);
        QVERIFY(loader.isLoading());
        QCOMPARE(loaded.count(), 0); // nothing is read on this thread
        QVERIFY(loaded.wait(60000));
        QCOMPARE(loaded.at(0).at(1).toString(), path);
        QCOMPARE(people, 20000);
        QCOMPARE(reportedOn, asking);
        QVERIFY(!loader.isLoading());
    }

    void onlyTheNewestReadIsReported()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString first = dir.filePath(QStringLiteral("first.vcf"));
        const QString second = dir.filePath(QStringLiteral("second.vcf"));
        // The large file goes first so that its read is most likely still running when the second
        // one replaces it; 20000 against 3 people then tells the two books apart.
        QVERIFY(writeCards(first, 20000));
        QVERIFY(writeCards(second, 3));

        {
            AddressBookLoader loader;
            QSignalSpy spy(&loader, &AddressBookLoader::loaded);
            loader.load(first);
            loader.load(second);
            QVERIFY(spy.wait(60000));
            QCOMPARE(spy.at(0).at(1).toString(), second);
            QCOMPARE(spy.at(0).at(0).value<AddressBook>().people().size(), 3);
            QTest::qWait(200); // time for a stray report of the first read to arrive, were there one
            QCOMPARE(spy.count(), 1);
            // A third read is stopped by the loader's end; its thread is waited for, never reported.
            loader.load(first);
        }
        // Delivers whatever is still queued after the loader is gone, so a late report would show
        // up here.
        QCoreApplication::processEvents();
    }

    void aCancelledReadIsNeverReported()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("few.vcf"));
        QVERIFY(writeCards(path, 3));

        AddressBookLoader loader;
        QSignalSpy spy(&loader, &AddressBookLoader::loaded);
        loader.load(path);
        // A read this small is done and its result queued for this thread well within the wait.
        QThread::msleep(300);
        // msleep() runs no event loop, so a finished result is still undelivered here. Stopping
        // the thread alone would not do: cancel() has to drop that result as well.
        loader.cancel();
        QVERIFY(!loader.isLoading());
        QTest::qWait(200);
        QCOMPARE(spy.count(), 0);
        // The loader stays of use: the next read is reported as usual.
        loader.load(path);
        QVERIFY(spy.wait(60000));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<AddressBook>().people().size(), 3);
    }

    void aReadUnderWayIsFinishedOnRequest()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("big.vcf"));
        QVERIFY(writeCards(path, 20000));

        AddressBookLoader loader;
        QSignalSpy spy(&loader, &AddressBookLoader::loaded);
        QVERIFY(!loader.finishNow()); // nothing under way
        loader.load(path);
        QVERIFY(loader.finishNow());
        // Reported before the call returned, not from the event loop, and only once.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<AddressBook>().people().size(), 20000);
        QVERIFY(!loader.isLoading());
        // Runs the event loop, so that a second, queued report of the same read would be counted
        // below.
        QTest::qWait(100);
        QCOMPARE(spy.count(), 1);
        QVERIFY(!loader.finishNow());
    }

    void aHundredThousandRowListLoadsWithItsBadLineNamed()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("customers.csv"));
        constexpr int kRows = 100000;
        constexpr int kBadRow = 61234; // on line kBadRow + 2: the header is line 1, row 0 line 2
        QByteArray data = "First name;Last name;E-mail;Company\r\n";
        data.reserve(kRows * 64);
        for (int i = 0; i < kRows; ++i) {
            const QByteArray n = QByteArray::number(i);
            // The company holds the list's own separator inside quotes, so splitting at every
            // semicolon would break each row. The bad row reads "given61234 at example.org", with
            // no @.
            data += "Given" + n + ";Family" + n + ";" + "given" + n + (i == kBadRow ? " at " : "@") + "example.org" +
                    ";\"Firma " + n + "; GmbH\"\r\n";
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(data) == data.size());
        // Flushes the buffered data to disk before the loader opens the file by its path.
        file.close();

        AddressBookLoader loader;
        qint64 lastRead = 0;
        qsizetype lastContacts = 0;
        // Gathered in a flag because a failing QVERIFY inside the slot would leave only the slot,
        // not the test. One report out of range keeps it false to the end.
        bool progressInRange = true;
        connect(&loader, &AddressBookLoader::progress, this, [&](qsizetype contacts, qint64 read, qint64 total) {
            progressInRange = progressInRange && total == data.size() && read >= lastRead && read <= total &&
                              contacts >= lastContacts && contacts <= kRows;
            lastRead = read;
            lastContacts = contacts;
        });
        QSignalSpy loaded(&loader, &AddressBookLoader::loaded);
        loader.load(path);
        QVERIFY(loaded.wait(60000));
        QVERIFY(progressInRange);

        const auto book = loaded.at(0).at(0).value<AddressBook>();
        // The bad row is missing from people and group but still counts as a row: 99999 people out
        // of 100000 rows.
        QCOMPARE(book.people().size(), kRows - 1);
        QCOMPARE(book.groups().size(), 1);
        QCOMPARE(book.groups().at(0).members.size(), kRows - 1);
        QCOMPARE(book.listInfo()->rows, kRows);
        QCOMPARE(book.problems().size(), 1);
        QVERIFY2(book.problems().at(0).startsWith(QStringLiteral("Line %1 of ").arg(kBadRow + 2)),
                 qPrintable(book.problems().at(0)));
        QVERIFY(book.problems().at(0).contains(QStringLiteral("given%1 at example.org").arg(kBadRow)));
        // The rows on both sides of the bad one are kept, in file order.
        QCOMPARE(*book.people().at(kBadRow - 1).primaryAddress(),
                 QStringLiteral("given%1@example.org").arg(kBadRow - 1));
        // With row 61234 gone, later rows move down by one: index 61234 holds given61235.
        QCOMPARE(*book.people().at(kBadRow).primaryAddress(), QStringLiteral("given%1@example.org").arg(kBadRow + 1));
        QCOMPARE(book.people().last().field(u"Company"), QStringLiteral("Firma %1; GmbH").arg(kRows - 1));
    }
};

QTEST_GUILESS_MAIN(TestAddressBookLoader)
#include "tst_addressbookloader.moc"
