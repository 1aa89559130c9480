#pragma once

#include <QString>
#include <QStringList>

/// The running processes of the current user, each known by its executable's file name.
class ProcessList
{
public:
    virtual ~ProcessList() = default;

    /// The executable file names (no folder) of the current user's running processes; a name
    /// appears once however many processes run it.
    virtual QStringList executableNames() const = 0;

    bool isRunning(const QString& executableName) const { return executableNames().contains(executableName); }
};

/// The process list of this machine, read from /proc. Processes of other users do not count.
class SystemProcessList : public ProcessList
{
public:
    explicit SystemProcessList(QString procRoot = QStringLiteral("/proc"));

    QStringList executableNames() const override;

private:
    QString m_procRoot;
};
