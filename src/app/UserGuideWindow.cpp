#include "UserGuideWindow.h"

#include "MessageBrowser.h"
#include "WindowConventions.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QListWidget>
#include <QRegularExpression>
#include <QSplitter>

UserGuideWindow::UserGuideWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_contents(new QListWidget(this))
    , m_browser(new MessageBrowser(this))
    , m_sections(parseSections(documentText(currentLanguage())))
{
    setWindowTitle(tr("User Guide"));
    resize(820, 600);
    m_contents->setAccessibleName(tr("Contents"));
    m_browser->setAccessibleName(tr("User guide"));
    for (const Section& section : std::as_const(m_sections))
        m_contents->addItem(section.title);
    // Our own text, but read by the same browser as a message, so that nothing is ever loaded for
    // it. A click follows a link to another section here, and a web link only in the desktop's
    // browser; every other address goes nowhere.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
            QDesktopServices::openUrl(url);
        else if (url.scheme().isEmpty() && url.path().isEmpty() && url.hasFragment())
            showSection(url.fragment());
    });
    connect(m_contents, &QListWidget::currentRowChanged, this, &UserGuideWindow::showRow);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_contents);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 600});
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(splitter);
    installCloseShortcuts(this);
    showSection(QString());
}

void UserGuideWindow::showSection(const QString& id)
{
    int row = 0;
    for (int i = 0; i < m_sections.size(); ++i) {
        if (m_sections.at(i).id == id)
            row = i;
    }
    if (m_contents->currentRow() == row)
        showRow(row);
    else
        m_contents->setCurrentRow(row);
}

QString UserGuideWindow::currentSection() const
{
    const int row = m_contents->currentRow();
    return row >= 0 && row < m_sections.size() ? m_sections.at(row).id : QString();
}

void UserGuideWindow::showRow(int row)
{
    if (row < 0 || row >= m_sections.size())
        return;
    m_browser->setMarkdown(m_sections.at(row).markdown);
}

QList<UserGuideWindow::Section> UserGuideWindow::parseSections(const QString& markdown)
{
    static const QRegularExpression heading(QStringLiteral("^## (.+?)(?: \\{#([a-z0-9-]+)\\})?[ \\t]*$"),
                                            QRegularExpression::MultilineOption);
    QList<Section> sections;
    QRegularExpressionMatchIterator it = heading.globalMatch(markdown);
    QList<QRegularExpressionMatch> matches;
    while (it.hasNext())
        matches << it.next();
    for (qsizetype i = 0; i < matches.size(); ++i) {
        const QRegularExpressionMatch& match = matches.at(i);
        const qsizetype bodyStart = match.capturedEnd();
        const qsizetype bodyEnd = i + 1 < matches.size() ? matches.at(i + 1).capturedStart() : markdown.size();
        Section section;
        section.title = match.captured(1).trimmed();
        section.id = match.captured(2);
        section.markdown = QStringLiteral("## ") + section.title + QStringLiteral("\n\n") +
                           markdown.mid(bodyStart, bodyEnd - bodyStart).trimmed();
        sections << section;
    }
    return sections;
}

QString UserGuideWindow::documentText(const QString& language)
{
    QFile file(QStringLiteral(":/guide/%1.md").arg(language));
    if (!file.exists())
        file.setFileName(QStringLiteral(":/guide/en.md"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString UserGuideWindow::currentLanguage()
{
    // The guide is in the language the windows speak, which is the translation that was installed,
    // not the locale as such: a locale without a translation gets the English windows and guide.
    return QCoreApplication::translate("UserGuideWindow", "en",
                                       "The language code of the user guide to show: docs/guide/<code>.md");
}
