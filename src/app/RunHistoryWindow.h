#pragma once

#include "SendJournal.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

/// Past mailing runs as their journals tell them: each run's date, subject, group and counts, and
/// for the selected one every recipient with what happened and when; a run can be exported as CSV.
class RunHistoryWindow : public QWidget
{
    Q_OBJECT

public:
    explicit RunHistoryWindow(const QString& journalFolder, QWidget* parent = nullptr);

    /// Reads the journals again and selects the run of `path` (the newest when empty).
    void reload(const QString& path = {});
    /// Writes the selected run's recipients as CSV (address, name, outcome, time, reply, queue id).
    bool exportCsv(const QString& fileName) const;
    const QList<SendJournal::Run>& runs() const { return m_runs; }
    int selectedRun() const;
    QTableWidget* recipientsTable() const { return m_recipients; }

private:
    void showRun(int index);

    QString m_folder;
    QList<SendJournal::Run> m_runs;
    QListWidget* m_list = nullptr;
    QTableWidget* m_recipients = nullptr;
    QLabel* m_damage = nullptr;
    QPushButton* m_export = nullptr;
};
