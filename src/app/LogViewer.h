#pragma once

#include <QWidget>

class QPlainTextEdit;

/// The log, read-only, inside the application: Show Log falls back to it when no program on the
/// desktop opens the file.
class LogViewer : public QWidget
{
    Q_OBJECT

public:
    explicit LogViewer(QWidget* parent = nullptr);

    /// Reads the file again and shows its end.
    void showFile(const QString& path);
    QPlainTextEdit* text() const { return m_text; }

private:
    QPlainTextEdit* m_text;
};
