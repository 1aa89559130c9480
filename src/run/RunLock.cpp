#include "RunLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

namespace {

// QLockFile's own file holds the pid; which front that process is goes beside it.
QString frontFile(const QString& lockPath)
{
    return lockPath + QStringLiteral(".front");
}

const char* frontName(RunLock::Front front)
{
    return front == RunLock::Front::Window ? "window" : "command-line";
}

} // namespace

QString RunLock::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Corvane Software/Vemko/mailing.lock");
}

RunLock::RunLock(QString path, Front front)
    : m_path(std::move(path))
    , m_front(front)
{
}

RunLock::~RunLock()
{
    unlock();
}

bool RunLock::isLocked() const
{
    return m_lock && m_lock->isLocked();
}

std::optional<QString> RunLock::tryLock()
{
    if (isLocked())
        return std::nullopt;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    m_lock = std::make_unique<QLockFile>(m_path);
    // A mailing may run for days: only a holder that is gone makes the lock stale, never its age (and
    // 0, "never stale", would keep the lock of a crashed run too).
    m_lock->setStaleLockTime(std::chrono::hours(24 * 365 * 10));
    if (m_lock->tryLock(0)) {
        QFile front(frontFile(m_path));
        if (front.open(QIODevice::WriteOnly | QIODevice::Truncate))
            front.write(frontName(m_front));
        return std::nullopt;
    }
    qint64 pid = 0;
    QString host;
    QString application;
    const bool known = m_lock->getLockInfo(&pid, &host, &application);
    m_lock.reset();
    QFile front(frontFile(m_path));
    const QByteArray holder = front.open(QIODevice::ReadOnly) ? front.read(32).trimmed() : QByteArray();
    if (!known)
        return tr("A mailing is already running in another Vemko.");
    if (holder == frontName(Front::Window))
        return tr("A mailing is already running in Vemko's window (pid %1).").arg(pid);
    if (holder == frontName(Front::CommandLine))
        return tr("A mailing is already running in vemko send on the command line (pid %1).").arg(pid);
    return tr("A mailing is already running in another Vemko (pid %1).").arg(pid);
}

void RunLock::unlock()
{
    if (!isLocked())
        return;
    QFile::remove(frontFile(m_path));
    m_lock->unlock();
    m_lock.reset();
}
