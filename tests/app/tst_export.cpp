// Every message of a group written to files without sending, and a few chosen rows sent as tests.
#include "ContactsWindow.h"
#include "ControllerFixture.h"
#include "FreshParts.h"
#include "MailingExport.h"
#include "MainWindow.h"
#include "MessageParts.h"
#include "PreviewWindow.h"

#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextEdit>

namespace K = PreferenceKeys;

namespace {

// Has to stay above PreviewWindow::kMaxTicked, or the tick limit is never reached, and above the
// fixed rows used below (1, 2, 3, 4 and 6). The two digits in names such as 01-p0 are checked
// against it too.
constexpr int kPeople = 20;
// Counted from 0, so this person's file would have been number 07.
constexpr int kRefusedRow = 6; ///< names a file outside the list's folder

/// The messages of an mboxrd file, each back in its CRLF form with the quoting of "From " undone.
QList<QByteArray> mboxMessages(const QByteArray& mbox)
{
    // An entry such as "From x\nSubject: a\n\nbody\n\n" comes back as "Subject:
    // a\r\n\r\nbody\r\n". The separator line is dropped, each line end is widened again, and the
    // surplus ends are cut off at the bottom.
    QList<QByteArray> messages;
    // Takes off exactly one ">": ">>From there" becomes ">From there". The space in the pattern
    // leaves a line such as ">Fromage" alone.
    static const QRegularExpression quoted(QStringLiteral("^>(>*From )"));
    for (const QByteArray& line : mbox.split('\n')) {
        // A line of the message itself that began this way carries a ">" in the file, so an
        // unquoted one starts a new entry.
        if (line.startsWith("From ")) {
            messages.append(QByteArray());
            continue;
        }
        // Empty input ends here too, because split() then gives one empty line.
        if (messages.isEmpty())
            return {}; // not an mbox file: it must begin with a From line
        // Latin-1 maps each byte to one character and back, so bytes above 127 pass through the
        // replacement unchanged.
        messages.last() += QString::fromLatin1(line).replace(quoted, QStringLiteral("\\1")).toLatin1() + "\r\n";
    }
    // Each entry ends with the blank line that parts it from the next.
    for (QByteArray& message : messages)
        message.chop(2);
    // split() yields one more empty piece after the closing "\n", and the loop above has given
    // that piece a "\r\n" in the last message.
    if (!messages.isEmpty())
        messages.last().chop(2); // the file's own last line end
    return messages;
}

} // namespace

// The controller is made afresh for each test, but m_files lives as long as this object. The tests
// therefore write to targets with different names; a new test needs a name of its own, or it meets
// the files of an earlier one.
class TestExport : public ControllerFixture
{
    Q_OBJECT

    QTemporaryDir m_files;

    /// A group of 20 from a CSV list: each with a first name and a company, one with a file of the
    /// list's folder and one with a file outside it.
    void queueAttendees()
    {
        // A failed check in this helper returns from the helper alone, and the calling test runs
        // on.
        const QString folder = m_files.filePath(QStringLiteral("list"));
        QVERIFY(QDir().mkpath(folder));
        QFile invoice(folder + QStringLiteral("/invoice.pdf"));
        QVERIFY(invoice.open(QIODevice::WriteOnly));
        invoice.write("%PDF-1.4 invoice");
        invoice.close();
        // One level above the list's folder, so the list reaches it as "../outside.txt".
        QFile outside(m_files.filePath(QStringLiteral("outside.txt")));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write("private");
        outside.close();
        // The file's base name becomes the name of the group that is selected below.
        QFile list(folder + QStringLiteral("/attendees.csv"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("Email,First Name,Last Name,Company,Attachment\r\n");
        for (int i = 0; i < kPeople; ++i) {
            const QByteArray file = i == 2 ? "invoice.pdf" : i == kRefusedRow ? "../outside.txt" : "";
            list.write("p" + QByteArray::number(i) + "@example.org,Name" + QByteArray::number(i) + ",Last,Firm " +
                       QByteArray::number(i) + "," + file + "\r\n");
        }
        list.close();
        // The book is parsed here and handed over directly, so there is no loading in the
        // background to wait for.
        m_controller->contactsWindow()->setAddressBook(AddressBook::load(list.fileName()), list.fileName());
        // Set before the group is selected, so that the selection queues its 20 people.
        m_prefs->setValue(K::wholeGroup, true);
        QVERIFY(m_controller->contactsWindow()->selectGroup(QStringLiteral("attendees")));
        QCOMPARE(m_controller->peopleQueue()->size(), kPeople);
        // The tag is a column of the list, so each subject tells which row it was made from.
        m_controller->mainWindow()->setSubject(QStringLiteral("Hello {First Name}"));
        // A line that begins with "From " is what an mbox file must quote.
        m_controller->mainWindow()->message()->setPlainText(
            QStringLiteral("From the desk of the organisers\nDear {First Name} of {Company},\nsee you there."));
    }

    /// The preview's composition of each person, by row.
    QList<QByteArray> previewed()
    {
        // The result has an entry for each of the 20 rows, the refused one included, so an index
        // in it is a row of the list. It needs the queue to be filled first.
        m_controller->showPreview();
        PreviewWindow* preview = m_controller->previewWindow();
        QList<QByteArray> messages;
        for (int i = 0; i < kPeople; ++i) {
            preview->showRecipient(i);
            messages.append(preview->composed());
        }
        preview->hide();
        return messages;
    }

    // Runs one export to its end. A failure to begin or to finish comes back as an ExportResult
    // with an error text, so that the caller's comparison of the error prints it.
    ExportResult exportTo(const ExportTarget& target)
    {
        // Listens before the export begins, so the signal cannot be missed.
        QSignalSpy finished(m_controller.get(), &VemkoController::exportFinished);
        if (!m_controller->exportMessagesTo(target))
            return {0, {}, false, QStringLiteral("did not begin")};
        // wait() answers to signals that arrive while it runs. It relies on the export ending from
        // the event loop and not inside the call above.
        if (!finished.wait(20000))
            return {0, {}, false, QStringLiteral("did not end")};
        // The first argument of the first emission.
        return finished.at(0).at(0).value<ExportResult>();
    }

private Q_SLOTS:
    // Runs before each test and each data row, so no queue or subject carries over from the one
    // before.
    void init()
    {
        QVERIFY(m_files.isValid());
        setUpController(QStringLiteral("Me"));
    }
    void cleanup() { tearDownController(); }

    void everyMessageIsWrittenAsThePreviewComposesIt_data()
    {
        QTest::addColumn<ExportTarget::Kind>("kind");
        QTest::newRow("folder") << ExportTarget::Kind::Folder;
        QTest::newRow("mbox") << ExportTarget::Kind::Mbox;
    }
    // The messages are read back from the files and compared with the preview's, row by row. Both
    // kinds of target end in the same list of CRLF messages, so the checks at the end are shared.
    void everyMessageIsWrittenAsThePreviewComposesIt()
    {
        QFETCH(ExportTarget::Kind, kind);
        queueAttendees();
        const QList<QByteArray> expected = previewed();
        const QString target = kind == ExportTarget::Kind::Folder ? m_files.filePath(QStringLiteral("out"))
                                                                  : m_files.filePath(QStringLiteral("all.mbox"));
        // The folder is made beforehand, while the mbox file is left for the export to create.
        if (kind == ExportTarget::Kind::Folder)
            QVERIFY(QDir().mkpath(target));

        const ExportResult result = exportTo({kind, target, false});
        QCOMPARE(result.error, QString());
        // The person whose attachment is refused does not stop the export: 19 of 20 are written
        // and one is reported.
        QCOMPARE(result.written, kPeople - 1);
        QCOMPARE(result.refused.size(), 1);
        QCOMPARE(result.refused.at(0).address, QStringLiteral("p%1@example.org").arg(kRefusedRow));
        QVERIFY(result.refused.at(0).reason.contains(QLatin1String("outside.txt")));
        QVERIFY(m_statuses.filter(QStringLiteral("p%1@example.org").arg(kRefusedRow)).size() >= 1);

        QList<QByteArray> written;
        if (kind == ExportTarget::Kind::Folder) {
            // The numbers are padded with zeros, so the order by name is the order of the list.
            const QStringList names = QDir(target).entryList(QDir::Files, QDir::Name);
            QCOMPARE(names.size(), kPeople - 1);
            QCOMPARE(names.first(), QStringLiteral("01-p0@example.org.eml"));
            QVERIFY(!names.contains(QStringLiteral("%1-p%2@example.org.eml")
                                        .arg(kRefusedRow + 1, 2, 10, QLatin1Char('0'))
                                        .arg(kRefusedRow)));
            for (const QString& name : names) {
                QFile file(QDir(target).filePath(name));
                QVERIFY(file.open(QIODevice::ReadOnly));
                written.append(file.readAll());
            }
        } else {
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray mbox = file.readAll();
            // The flowed plain text stuffs a line that begins with "From ", so no mbox line is
            // taken for a message separator (and mboxEntriesQuoteFromLines covers the quoting).
            QVERIFY(mbox.contains("\n From the desk of the organisers"));
            QVERIFY(!mbox.contains("\nFrom the desk"));
            QVERIFY(!mbox.contains('\r'));
            written = mboxMessages(mbox);
        }
        QCOMPARE(written.size(), kPeople - 1);
        // The written messages have a gap at the refused row. The row is moved past it, so the
        // seventh message is compared with row 7 and not with row 6.
        int row = 0;
        for (const QByteArray& message : written) {
            if (row == kRefusedRow)
                ++row;
            const MessageParts parts = readMessageParts(message);
            QVERIFY(parts.valid);
            QCOMPARE(parts.to, QStringLiteral("Name%1 Last <p%1@example.org>").arg(row));
            QCOMPARE(parts.subject, QStringLiteral("Hello Name%1").arg(row));
            // Both sides go through withoutFreshParts first, so what is compared is what it leaves
            // of each composition.
            QCOMPARE(withoutFreshParts(message), withoutFreshParts(expected.at(row)));
            ++row;
        }
        // Nothing was sent, and nobody is on the sent list.
        QVERIFY(FakeDelivery::requests.isEmpty());
        QCOMPARE(m_controller->sentRecipients().count(), 0);
    }

    void filesOfAnEarlierExportAreReplacedOnlyWhenAsked()
    {
        queueAttendees();
        const QString target = m_files.filePath(QStringLiteral("again"));
        QVERIFY(QDir().mkpath(target));
        // The name the export itself gives to row 2, so the two collide.
        QFile earlier(QDir(target).filePath(QStringLiteral("03-p2@example.org.eml")));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
        earlier.close();
        const QList<MailingRecipient> recipients = m_controller->run().previewRecipients({});
        // QFile::fileName() is the whole path, while existingFiles() gives bare names; section()
        // keeps what follows the last slash.
        QCOMPARE(MailingExport::existingFiles(target, recipients), QStringList{earlier.fileName().section(u'/', -1)});

        // The last member says whether files may be replaced. With false the export ends in an
        // error that names the file, and its content stays.
        const ExportResult kept = exportTo({ExportTarget::Kind::Folder, target, false});
        QVERIFY(kept.error.contains(QLatin1String("03-p2@example.org.eml")));
        // The QFile holds just the path, so each reopening reads what is there by then. It has to
        // be closed before the next open() and before the export replaces the file.
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("earlier"));
        earlier.close();

        const ExportResult replaced = exportTo({ExportTarget::Kind::Folder, target, true});
        QCOMPARE(replaced.error, QString());
        QCOMPARE(replaced.written, kPeople - 1);
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QVERIFY(earlier.readAll().contains("Hello Name2"));
    }

    void aCancelledMboxExportLeavesNoFile()
    {
        queueAttendees();
        const QString target = m_files.filePath(QStringLiteral("cancelled.mbox"));
        QSignalSpy finished(m_controller.get(), &VemkoController::exportFinished);
        QVERIFY(m_controller->exportMessagesTo({ExportTarget::Kind::Mbox, target, true}));
        QVERIFY(!m_controller->exportMessagesTo({ExportTarget::Kind::Mbox, target, true})); // one at a time
        // The export begins once its page is known: at the next turn of the event loop.
        while (!m_controller->messageExport())
            QCoreApplication::processEvents();
        QSignalSpy progress(m_controller->messageExport(), &MailingExport::progressChanged);
        // Waits for a first sign of progress, so that the cancellation meets an export already
        // under way.
        QVERIFY(progress.wait());
        m_controller->messageExport()->cancel();
        QVERIFY(finished.wait());
        const ExportResult result = finished.at(0).at(0).value<ExportResult>();
        QVERIFY(result.cancelled);
        // The count is 0 although the export had made progress, in keeping with the file being
        // gone.
        QCOMPARE(result.written, 0);
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(m_controller->mainWindow()->lastResult().contains(QLatin1String("cancelled")));
    }

    /// The page is fetched as Send fetches it, once for the whole export; a page that cannot be
    /// fetched exports nothing.
    void theWebPageIsFetchedFirst()
    {
        queueAttendees();
        // The page source below captures these by reference: it counts each fetch, and setting
        // fails later changes its answer without installing another source.
        int fetches = 0;
        bool fails = false;
        m_controller->setPageSource([&](const QString& address, const RunController::PageDone& done) {
            ++fetches;
            QCOMPARE(address, QStringLiteral("https://example.org/news.html"));
            done(fails ? PageOutcome::failed(QStringLiteral("404 Not Found"))
                       : PageOutcome::fetched(QStringLiteral("<p>News of the week</p>")));
        });
        m_controller->mainWindow()->setWebPageAddress(QStringLiteral("https://example.org/news.html"));
        const QString target = m_files.filePath(QStringLiteral("with-page.mbox"));
        const ExportResult result = exportTo({ExportTarget::Kind::Mbox, target, true});
        QCOMPARE(result.error, QString());
        QCOMPARE(fetches, 1);
        QFile mbox(target);
        QVERIFY(mbox.open(QIODevice::ReadOnly));
        // The page's text stands once in each message, so its count in the mbox equals the number
        // of messages written.
        QCOMPARE(mbox.readAll().count("News of the week"), result.written);

        fails = true;
        // The call still returns true, because the failed fetch is known only later. The result
        // line is therefore polled.
        QVERIFY(m_controller->exportMessagesTo(
            {ExportTarget::Kind::Mbox, m_files.filePath(QStringLiteral("none.mbox")), true}));
        QTRY_VERIFY(m_controller->mainWindow()->lastResult().contains(QLatin1String("could not be fetched")));
        QVERIFY(!QFileInfo::exists(m_files.filePath(QStringLiteral("none.mbox"))));
    }

    void mboxEntriesQuoteFromLines()
    {
        // Lines with "From " after any number of ">" gain one more; "Fromage" and " from" do not
        // match and stay as they are.
        const QByteArray message = "Subject: x\r\n\r\nFrom here\r\n>From there\r\n>>From afar\r\nFromage\r\n from\r\n";
        // A fixed UTC time makes the separator line exact. The day is one digit, which the date
        // pads with a space: "Mar  7".
        const QDateTime when(QDate(2026, 3, 7), QTime(9, 5, 4), Qt::UTC);
        QCOMPARE(MailingExport::mboxEntry(message, QStringLiteral("me@example.org"), when),
                 QByteArray("From me@example.org Sat Mar  7 09:05:04 2026\n"
                            "Subject: x\n\n>From here\n>>From there\n>>>From afar\nFromage\n from\n\n"));
    }

    void fileNamesAreNumberedAndSafe()
    {
        // The cases are capitals, a path that climbs out of the folder, characters that file
        // systems refuse, and an empty address.
        const QList<MailingRecipient> recipients{{QStringLiteral("Ann@Example.org"), {}, {}},
                                                 {QStringLiteral("../../etc/passwd"), {}, {}},
                                                 {QStringLiteral("a b/c\\d:e*?\"<>|@x.org"), {}, {}},
                                                 {QString(), {}, {}}};
        // Slashes turn into "_" and so does a leading dot: "../../etc/passwd" gives
        // "_._.._etc_passwd". An empty address falls back to "message".
        QCOMPARE(MailingExport::fileNames(recipients),
                 (QStringList{QStringLiteral("01-ann@example.org.eml"), QStringLiteral("02-_._.._etc_passwd.eml"),
                              QStringLiteral("03-a_b_c_d_e______@x.org.eml"), QStringLiteral("04-message.eml")}));
    }

    void tickedRowsEachGoAsATestToTheSender()
    {
        queueAttendees();
        m_controller->showPreview();
        PreviewWindow* preview = m_controller->previewWindow();
        QListWidget* rows = preview->recipientList();
        QCOMPARE(rows->count(), kPeople);
        // Two rows that are not neighbours and not the current first one, so a mix-up of ticked
        // and shown rows would be noticed.
        rows->item(1)->setCheckState(Qt::Checked);
        rows->item(4)->setCheckState(Qt::Checked);
        // Typing in the message keeps the ticks.
        m_controller->mainWindow()->message()->append(QStringLiteral("PS"));
        preview->refresh();
        QCOMPARE(preview->tickedRecipients().size(), 2);

        const QString shots =
            qEnvironmentVariable("VEMKO_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
        QDir().mkpath(shots);
        preview->grab().save(shots + QStringLiteral("/preview-ticked.png"));
        auto* file = m_controller->mainWindow()->findChild<QMenu*>(QStringLiteral("fileMenu"));
        // popup() returns at once, where exec() would wait for a choice; the menu can be grabbed
        // and hidden again.
        file->popup({0, 0});
        file->grab().save(shots + QStringLiteral("/file-menu.png"));
        file->hide();

        preview->testButton()->click();
        QTRY_COMPARE(FakeDelivery::sent.size(), 2);
        for (int i = 0; i < 2; ++i) {
            // The tests leave in the order of the rows: first row 1, then row 4.
            const int row = i == 0 ? 1 : 4;
            const FakeDelivery::Sent& sent = FakeDelivery::sent.at(i);
            // The message goes to the sender's own address, but its subject and text are filled in
            // from the ticked row.
            QCOMPARE(sent.to, QStringLiteral("me@example.org"));
            QCOMPARE(sent.subject, QStringLiteral("[Test] Hello Name%1").arg(row));
            QVERIFY(sent.plain.contains(QStringLiteral("Dear Name%1 of Firm %1,").arg(row)));
        }
        // Each finish() must take its delivery off the open list, or this loop would not end.
        while (!FakeDelivery::open.isEmpty())
            FakeDelivery::first().finish();
        QCOMPARE(m_controller->sentRecipients().count(), 0);

        // No more than ten can be ticked.
        for (int row = 0; row < kPeople; ++row)
            rows->item(row)->setCheckState(Qt::Checked);
        QCOMPARE(preview->tickedRecipients().size(), PreviewWindow::kMaxTicked);

        // Without ticks, the menu command sends the recipient shown, as it always did.
        for (int row = 0; row < kPeople; ++row)
            rows->item(row)->setCheckState(Qt::Unchecked);
        // The current row decides which recipient is shown, and so which one is sent when nothing
        // is ticked.
        rows->setCurrentRow(3);
        m_controller->mainWindow()->trigger(MainWindow::Command::TestToMe);
        // The two earlier tests are still counted, so one more makes three.
        QTRY_COMPARE(FakeDelivery::sent.size(), 3);
        QCOMPARE(FakeDelivery::sent.last().subject, QStringLiteral("[Test] Hello Name3"));
    }
};

// Supplies main() and runs the private slots as tests. The class is declared in a .cpp file, so
// its moc output has to be included after it.
QTEST_MAIN(TestExport)
#include "tst_export.moc"
