#pragma once

#include <QCoreApplication>
#include <QString>
#include <memory>
#include <optional>

class QLockFile;

/// The one mailing at a time of a user's data folder: whichever front runs a mailing (the window,
/// a script over D-Bus, the command line) holds this lock from the start of sending to the run's
/// end, so that two fronts never mail the same people side by side. A lock whose process is gone
/// (a crash, a kill) is taken over.
class RunLock
{
    Q_DECLARE_TR_FUNCTIONS(RunLock)

public:
    /// Who holds the lock, as the other front names them.
    enum class Front
    {
        Window,
        CommandLine
    };

    /// "Corvane Software/Vemko/mailing.lock" in the data folder.
    static QString defaultPath();

    RunLock(QString path, Front front);
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    /// Takes the lock without waiting; the reason another front holds it when it cannot, such as
    /// "A mailing is already running in Vemko's window (pid 1234)."
    std::optional<QString> tryLock();
    void unlock();
    bool isLocked() const;

private:
    QString m_path;
    Front m_front;
    std::unique_ptr<QLockFile> m_lock;
};
