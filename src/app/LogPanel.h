#pragma once

#include <QWidget>

class QLineEdit;
class QListView;
class QSortFilterProxyModel;
class QStandardItemModel;

/// The log inside the main window: the file's lines as they were when it was first shown, then every
/// line as it is logged; a filter field keeps the lines that contain its text, and errors are marked.
class LogPanel : public QWidget
{
    Q_OBJECT

public:
    explicit LogPanel(QWidget* parent = nullptr);
    ~LogPanel() override;

    /// Shows the lines already in the file, then each line as it is logged; later calls do nothing.
    void follow(const QString& path);
    void appendLine(const QString& line);

    /// An error is a line that begins with "Error" or says "not sent", "refused:" or "failed", in
    /// English or in the language of the window (the log keeps the lines of earlier launches).
    static bool isErrorLine(const QString& line);

    QLineEdit* filterField() const { return m_filter; }
    /// The lines shown, after the filter.
    QStringList shownLines() const;
    bool isShownAsError(int shownRow) const;

private:
    QStandardItemModel* m_lines;
    QSortFilterProxyModel* m_shown;
    QLineEdit* m_filter;
    QListView* m_view;
    int m_listener = 0;
};
