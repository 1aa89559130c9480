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
    QPushButton* resumeButton() const { return m_resume; }
    QPushButton* discardButton() const { return m_discard; }

Q_SIGNALS:
    /// The selected run did not end: take it up, or give it up.
    void resumeRequested(const QString& path);
    void discardRequested(const QString& path);
    /// The selected recipients are to go on the do-not-mail list.
    void doNotMailRequested(const QStringList& addresses);

private:
    void showRun(int index);

    QString m_folder;
    QList<SendJournal::Run> m_runs;
    QListWidget* m_list = nullptr;
    QTableWidget* m_recipients = nullptr;
    QLabel* m_damage = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_resume = nullptr;
    QPushButton* m_discard = nullptr;
};
