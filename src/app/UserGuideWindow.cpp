#include "UserGuideWindow.h"

#include "MessageBrowser.h"
#include "WindowConventions.h"

#include <QFile>
#include <QVBoxLayout>

UserGuideWindow::UserGuideWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_browser(new MessageBrowser(this))
{
    setWindowTitle(tr("User Guide"));
    resize(620, 560);
    // Our own text, but read by the same browser as a message: its web links open in the desktop's
    // browser, and nothing is ever read from a file for it.
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(true);
    m_browser->setAccessibleName(tr("User guide"));
    QFile readme(QStringLiteral(":/guide/README.md"));
    const QString markdown = readme.open(QIODevice::ReadOnly) ? QString::fromUtf8(readme.readAll()) : QString();
    m_browser->setMarkdown(markdownSection(markdown, QStringLiteral("Using it")));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_browser);
    installCloseShortcuts(this);
}

QString UserGuideWindow::markdownSection(const QString& markdown, const QString& title)
{
    const QString heading = QStringLiteral("## ") + title + QLatin1Char('\n');
    const qsizetype start = markdown.startsWith(heading) ? 0 : markdown.indexOf(QLatin1Char('\n') + heading);
    if (start < 0)
        return {};
    const qsizetype body = start == 0 ? 0 : start + 1;
    const qsizetype end = markdown.indexOf(QStringLiteral("\n## "), body + heading.size() - 1);
    return markdown.mid(body, end < 0 ? -1 : end + 1 - body).trimmed();
}
