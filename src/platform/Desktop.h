#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class QObject;

/// The desktop's default opener for files and web addresses.
namespace Desktop {
bool openUrl(const QUrl& url);
bool openFile(const QString& path);
/// Hands the file to xdg-open and tells done whether the opener succeeded: it may start and still
/// fail (no program for the type, no terminal for a text viewer), which only its exit status shows.
/// An opener that is still running after a few seconds has shown the file. done runs on context's
/// thread and not at all once context is gone.
void openFileChecked(const QString& path, QObject* context, std::function<void(bool opened)> done);
} // namespace Desktop
