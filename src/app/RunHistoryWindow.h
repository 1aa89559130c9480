#pragma once

#include "SendJournal.h"

#include <QWidget>

class QAbstractItemModel;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class RunListModel;
class RunPeopleModel;

/// Past mailing runs as their journals tell them: a table of the runs with each one's date, subject,
/// group and counts, and below it a table of the selected run's people with what happened to each,
/// when, and the server's reply; a run can be exported as CSV.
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
    /// Index into runs() of the selected run, -1 when none is.
    int selectedRun() const;
    /// Selects the run at the index into runs(), as a click on its row would.
    void selectRun(int index);
    /// The runs and the selected run's people, as the tables show them (sorted as the user chose).
    QAbstractItemModel* runsModel() const;
    QAbstractItemModel* recipientsModel() const;
    QTableView* runsView() const { return m_runsView; }
    QTableView* recipientsView() const { return m_peopleView; }
    QPushButton* resumeButton() const { return m_resume; }
    QPushButton* discardButton() const { return m_discard; }
    QPushButton* checkBouncesButton() const { return m_checkBounces; }
    /// Whether the account has an incoming side: without one, nothing about the mailbox is offered.
    void setMailboxAvailable(bool available);
    QPushButton* startNowButton() const { return m_startNow; }
    QPushButton* cancelButton() const { return m_cancel; }

Q_SIGNALS:
    /// The selected run did not end: take it up, or give it up.
    void resumeRequested(const QString& path);
    void discardRequested(const QString& path);
    /// The selected recipients are to go on the do-not-mail list.
    void doNotMailRequested(const QStringList& addresses);
    /// Read the inbox for the selected run's bounces.
    void checkBouncesRequested(const QString& path);
    /// The selected mailing waits to be sent later: send it now, or never.
    void startNowRequested(const QString& path);
    void cancelRequested(const QString& path);

private:
    void showRun(int index);
    void addMailboxButtons(QHBoxLayout* buttons);

    QString m_folder;
    QList<SendJournal::Run> m_runs;
    RunListModel* m_runModel = nullptr;      // owned by this window
    RunPeopleModel* m_peopleModel = nullptr; // owned by this window
    QSortFilterProxyModel* m_runsSorted = nullptr;
    QSortFilterProxyModel* m_peopleSorted = nullptr;
    QTableView* m_runsView = nullptr;
    QTableView* m_peopleView = nullptr;
    QLabel* m_damage = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_resume = nullptr;
    QPushButton* m_discard = nullptr;
    QPushButton* m_checkBounces = nullptr;
    bool m_mailboxAvailable = false;
    QPushButton* m_startNow = nullptr;
    QPushButton* m_cancel = nullptr;
};
