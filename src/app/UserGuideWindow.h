#pragma once

#include <QWidget>

class QTextBrowser;

/// The user guide (F1): the "Using it" part of the README, bundled with the application.
class UserGuideWindow : public QWidget
{
    Q_OBJECT

public:
    explicit UserGuideWindow(QWidget* parent = nullptr);

    QTextBrowser* browser() const { return m_browser; }

    /// The section of a Markdown text from its "## title" line to the next "## " heading.
    static QString markdownSection(const QString& markdown, const QString& title);

private:
    QTextBrowser* m_browser;
};
