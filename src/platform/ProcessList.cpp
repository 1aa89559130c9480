#include "ProcessList.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

bool isProcessFolder(const char* name)
{
    if (*name == '\0')
        return false;
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9')
            return false;
    }
    return true;
}

QString fileName(const QByteArray& path)
{
    QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    // An executable replaced by an upgrade while it runs reads as "name (deleted)".
    static const QByteArray deleted = " (deleted)";
    if (name.endsWith(deleted))
        name.chop(deleted.size());
    return QString::fromLocal8Bit(name);
}

/// The name of the process's executable: the target of its "exe" link, else (a kernel thread,
/// or a link we may not read) its "comm" name, which the kernel cuts at 15 bytes.
QString executableName(const QByteArray& folder)
{
    char target[4096];
    const QByteArray link = folder + "/exe";
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    if (length > 0)
        return fileName(QByteArray(target, static_cast<int>(length)));
    QFile comm(QString::fromLocal8Bit(folder + "/comm"));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readAll().trimmed());
}

} // namespace

SystemProcessList::SystemProcessList(QString procRoot)
    : m_procRoot(std::move(procRoot))
{
}

QStringList SystemProcessList::executableNames() const
{
    QStringList names;
    const QByteArray root = QFile::encodeName(m_procRoot);
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(root.constData()), ::closedir);
    if (!dir)
        return names;
    const uid_t user = ::getuid();
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!isProcessFolder(entry->d_name))
            continue;
        const QByteArray folder = root + '/' + QByteArray(entry->d_name);
        struct stat info;
        // A process that ended since the folder was listed fails here and is left out.
        if (::stat(folder.constData(), &info) != 0 || info.st_uid != user)
            continue;
        const QString name = executableName(folder);
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}
