/*
 * Builds a folder tree of plain files, hidden files, symbolic links and a pipe, and checks which
 * of them a recipient list may attach. initTestCase() lays the tree out once and the tests share
 * it, so its names and contents are part of what they expect. theRule() puts one path a row
 * through checkListFile(); the other tests try missing and system folders, and whole people
 * through checkListFiles(). The last test also changes the folder remembered for a list and sets
 * it back at its end.
 */
#include "AddressBook.h"
#include "CsvList.h"
#include "ListFiles.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Creates the parent folders first, so a path such as "/sub/terms.pdf" needs no setup of its own.
// A folder that could not be made shows as a failed open.
bool writeFile(const QString& path, const QByteArray& data = "data")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

// A list received from someone else names files for its people; only files inside the list's own
// folder (or the one picked for it) may go out, whatever the list says.
class TestListFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    QString m_lists;  // the list's folder
    QString m_secret; // a private folder beside it

private Q_SLOTS:
    void initTestCase()
    {
        // Makes QStandardPaths hand out test locations instead of the user's own, so it has to
        // come before anything asks for one.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_home.isValid());
        m_lists = m_home.filePath(QStringLiteral("lists"));
        m_secret = m_home.filePath(QStringLiteral("secret"));
        // These 8 bytes are the total size expected for Ann's files in the last test.
        QVERIFY(writeFile(m_lists + QStringLiteral("/invoice.pdf"), "%PDF-1.4"));
        QVERIFY(writeFile(m_lists + QStringLiteral("/sub/terms.pdf")));
        QVERIFY(writeFile(m_lists + QStringLiteral("/.hidden.pdf")));
        QVERIFY(writeFile(m_lists + QStringLiteral("/.git/config")));
        QVERIFY(writeFile(m_secret + QStringLiteral("/id_rsa"), "PRIVATE KEY"));
        // The links try name and target separately: report.pdf leads out of the folder, notes.pdf
        // stays inside but reaches a hidden file, .alias.pdf is itself hidden with a plain target,
        // and copy.pdf has nothing against it.
        QVERIFY(QFile::link(m_secret + QStringLiteral("/id_rsa"), m_lists + QStringLiteral("/report.pdf")));
        QVERIFY(QFile::link(m_lists + QStringLiteral("/.git/config"), m_lists + QStringLiteral("/notes.pdf")));
        QVERIFY(QFile::link(m_lists + QStringLiteral("/invoice.pdf"), m_lists + QStringLiteral("/.alias.pdf")));
        QVERIFY(QFile::link(m_lists + QStringLiteral("/invoice.pdf"), m_lists + QStringLiteral("/copy.pdf")));
        QVERIFY(QFile::link(QStringLiteral("/proc/self/environ"), m_lists + QStringLiteral("/env.pdf")));
        // Opening a pipe for reading waits for a writer, and there is none. A check that opened
        // the file before looking at its type would hang here.
        QVERIFY(::mkfifo(QFile::encodeName(m_lists + QStringLiteral("/pipe.pdf")).constData(), 0600) == 0);
        QVERIFY(writeFile(m_lists + QStringLiteral("/unreadable.pdf")));
        // Takes the read permission away only after the content has been written.
        QFile::setPermissions(m_lists + QStringLiteral("/unreadable.pdf"), QFileDevice::WriteOwner);
    }

    void theRule_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("refusedFor"); // a word of the reason; empty when the file may go
        QTest::addColumn<QString>("attached");   // the path that is attached when it may
        QTest::newRow("in the folder") << "invoice.pdf"
                                       << ""
                                       << "invoice.pdf";
        QTest::newRow("in a subfolder") << "sub/terms.pdf"
                                        << ""
                                        << "sub/terms.pdf";
        // $LISTS and $SECRET are replaced by the real folders in theRule().
        QTest::newRow("absolute, inside") << "$LISTS/invoice.pdf"
                                          << ""
                                          << "invoice.pdf";
        // What is attached is the link's target, not the link, so the expected path is
        // invoice.pdf.
        QTest::newRow("a link inside to inside") << "copy.pdf"
                                                 << ""
                                                 << "invoice.pdf";
        // Dots alone are no reason to refuse: the path counts by where it ends up, and this one
        // ends inside.
        QTest::newRow("dot-dot inside") << "sub/../invoice.pdf"
                                        << ""
                                        << "invoice.pdf";
        QTest::newRow("dot-dot out") << "../secret/id_rsa"
                                     << "not inside"
                                     << "";
        QTest::newRow("absolute, outside") << "$SECRET/id_rsa"
                                           << "not inside"
                                           << "";
        QTest::newRow("passwd") << "/etc/passwd"
                                << "not inside"
                                << "";
        QTest::newRow("proc") << "/proc/self/environ"
                              << "not inside"
                              << "";
        QTest::newRow("a link to proc") << "env.pdf"
                                        << "not inside"
                                        << "";
        QTest::newRow("a harmless name linking out") << "report.pdf"
                                                     << "not inside"
                                                     << "";
        QTest::newRow("a harmless name linking to a hidden file") << "notes.pdf"
                                                                  << "hidden"
                                                                  << "";
        // The target would pass under its own name, so this row fails unless the name as written
        // is checked as well.
        QTest::newRow("a hidden name linking to a plain file") << ".alias.pdf"
                                                               << "hidden"
                                                               << "";
        QTest::newRow("a dotfile") << ".hidden.pdf"
                                   << "hidden"
                                   << "";
        QTest::newRow("in a hidden folder") << ".git/config"
                                            << "hidden"
                                            << "";
        QTest::newRow("a folder") << "sub"
                                  << "ordinary"
                                  << "";
        QTest::newRow("a pipe") << "pipe.pdf"
                                << "ordinary"
                                << "";
        QTest::newRow("missing") << "missing.pdf"
                                 << "does not exist"
                                 << "";
        if (::geteuid() != 0) // root reads everything
            QTest::newRow("unreadable") << "unreadable.pdf"
                                        << "cannot be read"
                                        << "";
    }

    void theRule()
    {
        QFETCH(QString, written);
        QFETCH(QString, refusedFor);
        QFETCH(QString, attached);
        // Absolute paths go in as they are, relative ones are put behind the list's folder, so
        // checkListFile() is handed a full path either way.
        written.replace(QStringLiteral("$LISTS"), m_lists).replace(QStringLiteral("$SECRET"), m_secret);
        const QString path = QDir::isAbsolutePath(written) ? written : m_lists + u'/' + written;
        const CheckedListFile file = checkListFile(path, m_lists);
        if (refusedFor.isEmpty()) {
            QVERIFY2(file.passed(), qPrintable(file.problem));
            // Compared in canonical form, because links are resolved in the result and the
            // temporary folder may itself lie behind one.
            QCOMPARE(file.path, QFileInfo(m_lists + u'/' + attached).canonicalFilePath());
            QCOMPARE(file.size, QFileInfo(file.path).size());
        } else {
            QVERIFY2(file.problem.contains(refusedFor), qPrintable(file.problem));
            QVERIFY2(file.problem.contains(QDir::toNativeSeparators(path)), qPrintable(file.problem)); // names it
            // A refused file reports no size, even when it exists and has one.
            QCOMPARE(file.size, 0);
        }
    }

    // No folder at all (a person from an old journal, say) or a system folder allows nothing.
    void noFolderAllowsNothing()
    {
        // This file passes when its folder is given, as the last line of the test shows, so the
        // empty folder alone is what refuses it.
        QVERIFY(!checkListFile(m_lists + QStringLiteral("/invoice.pdf"), QString()).passed());
        // Here the file does lie inside the given folder; it is the folder that is not accepted.
        // The same goes for "/", which would otherwise hold every file there is.
        QVERIFY(!checkListFile(QStringLiteral("/proc/self/environ"), QStringLiteral("/proc/self")).passed());
        QVERIFY(!checkListFile(QStringLiteral("/dev/zero"), QStringLiteral("/")).passed());
        // A slash at the end of the folder makes no difference.
        QVERIFY(checkListFile(m_lists + QStringLiteral("/invoice.pdf"), m_lists + u'/').passed());
    }

    // The list's rows carry their folder; a folder picked for the list replaces its own, and its
    // relative names start there.
    void aListsPeopleCarryTheirFolder()
    {
        const QString list = m_lists + QStringLiteral("/people.csv");
        // Commas separate the cells, so the semicolon in Bo's row splits one Attachment cell into
        // two files. Cy's cell is empty.
        QVERIFY(writeFile(list, "Email,Name,Attachment\n"
                                "ann@example.org,Ann,invoice.pdf\n"
                                "bo@example.org,Bo,../secret/id_rsa;sub/terms.pdf\n"
                                "cy@example.org,Cy,\n"));
        AddressBook book = AddressBook::load(list);
        QCOMPARE(book.people().size(), 3);
        const Person& ann = book.people().at(0);
        QCOMPARE(ann.attachmentFolder, m_lists);
        CheckedListFiles files = checkListFiles(ann);
        QVERIFY(files.passed());
        QCOMPARE(files.paths, QStringList{QFileInfo(m_lists + QStringLiteral("/invoice.pdf")).canonicalFilePath()});
        QCOMPARE(files.totalSize, 8);
        files = checkListFiles(book.people().at(1));
        QVERIFY(files.problem.contains(QStringLiteral("id_rsa")));
        // The list of paths may hold files even when the person is refused, so a caller has to ask
        // passed() and not whether there are paths.
        QCOMPARE(files.paths.size(), 1); // terms.pdf passed, but the person is refused as a whole
        // Someone without attachments carries no folder.
        QVERIFY(book.people().at(2).attachmentFolder.isEmpty());

        // The picked folder takes effect at the next load, hence the second load below.
        setListFilesFolder(list, m_secret);
        book = AddressBook::load(list);
        QCOMPARE(book.people().at(0).attachmentFolder, m_secret);
        // The secret folder holds no invoice.pdf. Loading only builds the path; whether the file
        // is there is for checkListFile() to find out.
        QCOMPARE(book.people().at(0).attachments, QStringList{m_secret + QStringLiteral("/invoice.pdf")});
        // The same file that theRule() refuses passes here, since the rule goes only by the folder
        // it is given.
        QVERIFY(checkListFile(m_secret + QStringLiteral("/id_rsa"), m_secret).passed());
        // An empty folder takes the pick back, and the list's own folder applies again.
        setListFilesFolder(list, QString());
        QCOMPARE(listFilesFolder(list), m_lists);
    }
};

QTEST_GUILESS_MAIN(TestListFiles)
#include "tst_listfiles.moc"
