#pragma once

#include <QDateTime>
#include <QDialog>

class QDateTimeEdit;
class QLabel;

/// Asks when the mailing is to go: a date and a time in the computer's own time zone, which it
/// names, no earlier than now.
class SendLaterDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SendLaterDialog(const QString& subject, const QDateTime& now, QWidget* parent = nullptr);

    QDateTime when() const;
    void setWhen(const QDateTime& when);
    QDateTimeEdit* whenField() const { return m_when; }

private:
    QDateTimeEdit* m_when;
    QLabel* m_zone;
};
