/*
 * Decides whether a file named by a recipient list may be attached, and gathers the verdicts for
 * one person. Both the folder and the file are resolved to their canonical paths first, and the
 * later tests on place, hidden parts, type and readability work on the resolved file. Each failed
 * test returns at once with its own sentence, so a result with an empty problem has passed them
 * all. The order matters: the prefix arithmetic for hidden parts relies on the containment test
 * before it.
 */
#include "ListFiles.h"

#include "AddressBook.h"
#include "LocalizedStrings.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

QString problem(const char* key, const QString& path)
{
    return localizedString(key).arg(QDir::toNativeSeparators(path));
}

/// True when a path lies in one of the kernel's own trees: their "files" are views of the running
/// system (a process's environment, memory, devices), never a document.
bool isSystemTree(const QString& canonical)
{
    for (const QLatin1String root : {QLatin1String("/proc"), QLatin1String("/sys"), QLatin1String("/dev")})
        if (canonical == root || canonical.startsWith(root + QLatin1Char('/')))
            return true;
    return false;
}

// Looks at each component, so both ".ssh/id" and "docs/.draft.pdf" count as hidden, while
// "a.b/c.pdf" does not.
bool hasHiddenPart(QStringView relative)
{
    for (const QStringView part : relative.split(u'/', Qt::SkipEmptyParts))
        if (part.startsWith(u'.'))
            return true;
    return false;
}

} // namespace

CheckedListFile checkListFile(const QString& path, const QString& folder)
{
    CheckedListFile checked;
    checked.path = path;
    // canonicalFilePath gives an empty string for a folder that does not exist, so a missing
    // folder is refused just like one that was not given.
    const QString root = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty() || isSystemTree(root)) {
        checked.problem =
            problem(QT_TRANSLATE_NOOP("LocalizedStrings",
                                      "The file %1 is refused: the list has no folder its files may come from."),
                    path);
        return checked;
    }
    // An absolute path replaces root here instead of being joined to it, so it still has to pass
    // the containment test below.
    const QString written = QDir::cleanPath(QDir(root).absoluteFilePath(path));
    const QString canonical = QFileInfo(written).canonicalFilePath();
    if (canonical.isEmpty()) {
        checked.problem = problem(QT_TRANSLATE_NOOP("LocalizedStrings", "The file %1 does not exist."), path);
        return checked;
    }
    checked.path = canonical;
    // The closing slash keeps siblings out: with root /home/a/list, the file /home/a/list2/x.pdf
    // would otherwise match.
    const QString prefix = root.endsWith(u'/') ? root : root + QLatin1Char('/');
    // Both the path as written and the one its links lead to: a link may point out of the folder,
    // and a harmless-looking name may stand for a hidden file.
    const QString writtenRoot = QDir::cleanPath(QDir(folder).absolutePath());
    const QString writtenPrefix = writtenRoot.endsWith(u'/') ? writtenRoot : writtenRoot + QLatin1Char('/');
    if (!canonical.startsWith(prefix) || isSystemTree(canonical)) {
        checked.problem =
            problem(QT_TRANSLATE_NOOP("LocalizedStrings", "The file %1 is refused: it is not inside %2."), path)
                .arg(QDir::toNativeSeparators(folder));
        return checked;
    }
    // Only the part below the folder is tested, so a list kept under a hidden folder such as
    // ~/.work can still attach its files. Slicing by prefix.size() is valid because canonical was
    // just shown to start with prefix.
    if (hasHiddenPart(QStringView(canonical).sliced(prefix.size())) ||
        (written.startsWith(writtenPrefix) && hasHiddenPart(QStringView(written).sliced(writtenPrefix.size())))) {
        checked.problem = problem(
            QT_TRANSLATE_NOOP("LocalizedStrings", "The file %1 is refused: it is a hidden file or in a hidden folder."),
            path);
        return checked;
    }
    struct stat status = {};
    const QByteArray native = QFile::encodeName(canonical);
    if (::stat(native.constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
        checked.problem =
            problem(QT_TRANSLATE_NOOP("LocalizedStrings", "The file %1 is refused: it is not an ordinary file."), path);
        return checked;
    }
    if (!QFileInfo(canonical).isReadable()) {
        checked.problem = problem(QT_TRANSLATE_NOOP("LocalizedStrings", "The file %1 cannot be read."), path);
        return checked;
    }
    checked.size = qint64(status.st_size);
    return checked;
}

CheckedListFiles checkListFiles(const Person& person)
{
    CheckedListFiles files;
    for (const QString& path : person.attachments) {
        const CheckedListFile file = checkListFile(path, person.attachmentFolder);
        if (!file.passed()) {
            // Only the first refusal is kept, but the loop goes on, so paths and totalSize cover
            // each file that passed even when problem is set.
            if (files.problem.isEmpty())
                files.problem = file.problem;
            continue;
        }
        files.paths.append(file.path);
        files.totalSize += file.size;
    }
    return files;
}
