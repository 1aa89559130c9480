/*
 * Checks the permission bits of folders and files made or tightened by the application's start,
 * settings, journal, log and draft code. Before each test, init points the XDG data and config
 * variables at a new temporary home and sets the umask to 022, under which plainly created files
 * come out 0644 and folders 0755. A result of 0600 or 0700 therefore has to come from the code
 * under test. One test starts from files left open, the other two from empty folders, and modes
 * are read back through modeOf.
 */
#include "DraftStore.h"
#include "LogFile.h"
#include "Preferences.h"
#include "PrivateFiles.h"
#include "SendJournal.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

/// The permission bits of a path, not following a symbolic link.
int modeOf(const QString& path)
{
    struct stat info = {};
    // A path that does not exist gives -1, which equals no mode, so each comparison below also
    // proves that the path exists.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644
    // becomes 0644.
    return int(info.st_mode & 07777);
}

// A failed QVERIFY in here returns from this helper only; the calling test is marked as failed but
// runs on.
void makeFile(const QString& path, int mode)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    // Unlike the mode given when a file is created, chmod is not cut by the umask, so the file
    // gets exactly the mode asked for.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
}

} // namespace

// Vemko's folders and files are the user's alone: made so whatever the umask, and tightened at start
// when an earlier version or the user left them open; nothing outside them is touched.
class TestPrivateFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Assigning a new folder destroys the previous QTemporaryDir, which removes its tree, so
        // no test sees another's files.
        m_home = std::make_unique<QTemporaryDir>();
        m_data = m_home->filePath(QStringLiteral("data"));
        m_config = m_home->filePath(QStringLiteral("config"));
        QDir().mkpath(m_data);
        QDir().mkpath(m_config);
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config));
        ::umask(022);
    }

    void existingFilesAreTightenedAtStart()
    {
        const QString vemko = m_data + QStringLiteral("/Corvane Software/Vemko");
        const QString conf = m_config + QStringLiteral("/Corvane Software/Vemko.conf");
        makeFile(vemko + QStringLiteral("/Vemko.log"), 0644);
        makeFile(vemko + QStringLiteral("/draft.json"), 0644);
        makeFile(vemko + QStringLiteral("/runs/20300101T000000000Z.jsonl"), 0644);
        makeFile(conf, 0644);
        makeFile(m_data + QStringLiteral("/elsewhere.txt"), 0644);
        // A chmod through this link would change its target, so the target's mode is checked at
        // the end.
        QVERIFY(QFile::link(m_data + QStringLiteral("/elsewhere.txt"), vemko + QStringLiteral("/link.txt")));
        // Sets a known starting mode on the folders that must be tightened and on the two that
        // must stay as they are.
        for (const QString& folder :
             QStringList{vemko, vemko + QStringLiteral("/runs"), QFileInfo(vemko).absolutePath(),
                         QFileInfo(conf).absolutePath(), m_data, m_config})
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);

        PrivateFiles::tightenAtStart(conf);

        for (const QString& folder : QStringList{vemko, vemko + QStringLiteral("/runs"),
                                                 QFileInfo(vemko).absolutePath(), QFileInfo(conf).absolutePath()})
            QCOMPARE(modeOf(folder), 0700);
        for (const QString& file :
             QStringList{vemko + QStringLiteral("/Vemko.log"), vemko + QStringLiteral("/draft.json"),
                         vemko + QStringLiteral("/runs/20300101T000000000Z.jsonl"), conf})
            QCOMPARE(modeOf(file), 0600);
        // Not Vemko's: the data and config folders, a file beside them, and a link's target.
        QCOMPARE(modeOf(m_data), 0755);
        QCOMPARE(modeOf(m_config), 0755);
        QCOMPARE(modeOf(m_data + QStringLiteral("/elsewhere.txt")), 0644);
    }

    void newFilesAreTheUsersAlone()
    {
        const QString conf = m_config + QStringLiteral("/Corvane Software/Vemko.conf");
        PrivateFiles::tightenAtStart(conf);
        const QString vemko = m_data + QStringLiteral("/Corvane Software/Vemko");
        QCOMPARE(modeOf(QFileInfo(vemko).absolutePath()), 0700);
        QCOMPARE(modeOf(vemko), 0700);
        QCOMPARE(modeOf(QFileInfo(conf).absolutePath()), 0700);
        QCOMPARE(modeOf(conf), 0600);

        // The preferences replace their file when they write it, and keep its permissions.
        {
            // QSettings writes pending changes at the latest when destroyed, so the block has to
            // end before size and mode are read.
            QSettings settings(conf, QSettings::IniFormat);
            settings.setValue(QStringLiteral("senderEmail"), QStringLiteral("me@example.org"));
        }
        QVERIFY(QFile(conf).size() > 0);
        QCOMPARE(modeOf(conf), 0600);

        const std::optional<QString> runs = SendJournal::defaultFolder();
        QVERIFY(runs);
        QCOMPARE(modeOf(*runs), 0700);
        const std::unique_ptr<SendJournal> journal = SendJournal::begin(*runs, Mailing{}, QString(), {});
        QVERIFY(journal);
        QCOMPARE(modeOf(journal->path()), 0600);

        startLogging();
        logStatusLine("a line");
        stopLogging();
        QCOMPARE(modeOf(vemko + QStringLiteral("/Vemko.log")), 0600);

        const DraftStore drafts(DraftStore::defaultPath());
        // The first save creates the file and the second meets an existing one; the mode is
        // checked after each.
        QVERIFY(drafts.save(Draft{}));
        QCOMPARE(modeOf(DraftStore::defaultPath()), 0600);
        QVERIFY(drafts.save(Draft{})); // replaced
        QCOMPARE(modeOf(DraftStore::defaultPath()), 0600);
    }

    // A draft in a data folder not made yet: every folder Vemko makes on the way is its own.
    void theDraftMakesPrivateFolders()
    {
        // Nothing calls tightenAtStart here, so save alone has to create both folders with 0700.
        const DraftStore drafts(DraftStore::defaultPath());
        QVERIFY(drafts.save(Draft{}));
        QCOMPARE(modeOf(m_data + QStringLiteral("/Corvane Software")), 0700);
        QCOMPARE(modeOf(m_data + QStringLiteral("/Corvane Software/Vemko")), 0700);
        QCOMPARE(modeOf(DraftStore::defaultPath()), 0600);
    }

private:
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_data;
    QString m_config;
};

QTEST_GUILESS_MAIN(TestPrivateFiles)
#include "tst_privatefiles.moc"
