/*
 * Makes the program's folders for the user alone and narrows the permissions of what already
 * exists. Folder creation goes through makeFolder, which sets permissions only on folders it makes
 * itself; tightenAtStart therefore creates first and tightens afterwards, and then does the same
 * for the settings file and its folder.
 */
#include "PrivateFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Must stay the first part of kDataFolder, since tightenAtStart finds the outer folder by it.
const QString kMakerFolder = QStringLiteral("Corvane Software");
const QString kDataFolder = QStringLiteral("Corvane Software/Vemko");

/// A folder or a regular file to the given permissions; a symbolic link is left alone, so that
/// nothing outside Vemko's folders can be reached through one.
void tighten(const QFileInfo& info)
{
    // The link test is needed because isDir, isFile and setPermissions would act on the link's
    // target.
    if (info.isSymLink() || !info.exists())
        return;
    if (info.isDir())
        QFile::setPermissions(info.absoluteFilePath(), PrivateFiles::kFolder);
    else if (info.isFile())
        QFile::setPermissions(info.absoluteFilePath(), PrivateFiles::kFile);
}

void tightenTree(const QString& folder)
{
    const QFileInfo root(folder);
    // The root is tested here because the iterator would list a linked starting folder.
    if (root.isSymLink() || !root.isDir())
        return;
    // Done before the iterator is made, as it also gives the owner the rights needed to list the
    // folder.
    tighten(root);
    // The iterator does not descend into linked folders by default.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        tighten(it.fileInfo());
    }
}

} // namespace

namespace PrivateFiles {

QString dataFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // An empty base stays empty; appending to it would give a path at the file system's root.
    return base.isEmpty() ? QString() : base + QLatin1Char('/') + kDataFolder;
}

bool makeFolder(const QString& base, const QString& relative)
{
    if (base.isEmpty() || !QDir().mkpath(base))
        return false;
    QDir folder(base);
    // Goes down one name at a time so that each missing folder gets its permissions as it is made.
    // An empty relative path makes just the base.
    for (const QString& name : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!folder.exists(name) && !folder.mkdir(name, kFolder))
            return false;
        // Also fails when the name exists but is a regular file.
        if (!folder.cd(name))
            return false;
    }
    return true;
}

bool makeDataFolder(const QString& relative)
{
    return makeFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                      relative.isEmpty() ? kDataFolder : kDataFolder + QLatin1Char('/') + relative);
}

void tightenAtStart(const QString& settingsFile)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // A failure here does not keep the settings file below from being handled.
    if (makeFolder(data, kDataFolder)) {
        // Only this folder itself, not its other contents.
        tighten(QFileInfo(data + QLatin1Char('/') + kMakerFolder));
        tightenTree(data + QLatin1Char('/') + kDataFolder);
    }
    if (settingsFile.isEmpty())
        return;
    const QFileInfo settings(settingsFile);
    const QString configFolder = settings.absolutePath();
    if (!QFileInfo::exists(configFolder)) {
        // Splits off the last name, so that only this folder is made private and its parents are
        // made as the system does.
        const QFileInfo maker(configFolder);
        if (!makeFolder(maker.absolutePath(), maker.fileName()))
            return;
    }
    tighten(QFileInfo(configFolder));
    QFile file(settingsFile);
    if (!settings.exists()) {
        // The file gets its permissions as it is created, and NewOnly refuses one that has
        // appeared since the check instead of emptying it.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kFile))
            file.close();
    } else {
        tighten(settings);
    }
}

} // namespace PrivateFiles
