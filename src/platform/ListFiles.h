#pragma once

#include <QString>
#include <QStringList>

struct Person;

/// One file a list names for a person, as checked just before it is attached.
struct CheckedListFile
{
    QString path;    ///< the file with every link resolved: what is attached, never the path as written
    qint64 size = 0; ///< its size when it passed
    QString problem; ///< why it is refused, one sentence; empty when it passed

    bool passed() const { return problem.isEmpty(); }
};

/// A list received from someone else must not be able to mail out the user's own files: the file
/// has to be a readable regular file whose real path (links resolved) lies inside folder, with no
/// hidden file or folder on the way, and never in /proc, /sys or /dev.
CheckedListFile checkListFile(const QString& path, const QString& folder);

/// A person's own files, checked: those that passed, their total size and the first refusal.
struct CheckedListFiles
{
    QStringList paths;
    qint64 totalSize = 0;
    QString problem; ///< the first file refused and why, naming the file; empty when all passed

    bool passed() const { return problem.isEmpty(); }
};
CheckedListFiles checkListFiles(const Person& person);
