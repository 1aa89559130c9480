#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QListWidget;
class QTextBrowser;

/// The user guide (F1): a document of sections in the language of the installed translation, its
/// table of contents beside the section shown.
class UserGuideWindow : public QWidget
{
    Q_OBJECT

public:
    /// One "## Title {#id}" part of a guide: the id stays the same in every language.
    struct Section
    {
        QString id;
        QString title;
        /// The section's Markdown from its heading on, the heading without its id.
        QString markdown;
    };

    explicit UserGuideWindow(QWidget* parent = nullptr);

    QTextBrowser* browser() const { return m_browser; }
    QListWidget* contents() const { return m_contents; }
    const QList<Section>& sections() const { return m_sections; }

    /// Shows the section with this id, the first one for an id the guide does not have.
    void showSection(const QString& id);
    QString currentSection() const;

    /// The guide's sections, in their order; text before the first heading belongs to none.
    static QList<Section> parseSections(const QString& markdown);
    /// The guide in `language` ("de"), the English one for a language it is not written in.
    static QString documentText(const QString& language);
    /// The language of the guide that matches the installed translation.
    static QString currentLanguage();

private:
    void showRow(int row);

    QListWidget* m_contents;
    QTextBrowser* m_browser;
    QList<Section> m_sections;
};
