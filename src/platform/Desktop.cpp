#include "Desktop.h"

#include <QDesktopServices>

namespace Desktop {

bool openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

bool openFile(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace Desktop
