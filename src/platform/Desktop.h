#pragma once

#include <QString>
#include <QUrl>

/// The desktop's default opener for files and web addresses.
namespace Desktop {
bool openUrl(const QUrl& url);
bool openFile(const QString& path);
} // namespace Desktop
