#pragma once

#include "DoNotMailList.h"

#include <QDialog>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractItemView;
class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

/// The do-not-mail list's window: the addresses with their dates and reasons, and the commands
/// that add, remove, import and export them. Every change is saved at once; the file is read
/// again each time the window is shown, so an edit made elsewhere is seen.
class DoNotMailWindow : public QWidget
{
    Q_OBJECT

public:
    explicit DoNotMailWindow(const QString& path, QWidget* parent = nullptr);

    /// Reads the file again and shows it.
    void reload();
    /// Puts the addresses on the list, dated today, and saves it; how many were new to it, or none
    /// when the list could not be saved (report() says why).
    std::optional<int> addAddresses(const QStringList& addresses, const QString& reason);
    /// Adds the addresses of a CSV or text file; the bad lines are named in the window.
    bool importFile(const QString& fileName);
    /// Writes the list as the file holds it.
    bool exportFile(const QString& fileName) const;

    QString path() const { return m_list.path(); }
    QTableWidget* table() const { return m_table; }
    QString report() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    /// Saves the list and shows what the file holds; false, said in the report, when it cannot be saved.
    bool saveAndReload();
    void removeSelected();

    DoNotMailList m_list;
    QTableWidget* m_table = nullptr;
    QLineEdit* m_address = nullptr;
    QPushButton* m_add = nullptr;
    QLabel* m_report = nullptr;
};

/// "Read Unsubscribe Requests…": pasted subjects or messages and dropped .eml files, matched
/// against the runs' journals; the people found go on the do-not-mail list.
class UnsubscribeRequestsDialog : public QDialog
{
    Q_OBJECT

public:
    UnsubscribeRequestsDialog(DoNotMailWindow* list, QString journalFolder, QWidget* parent = nullptr);

    void addFiles(const QStringList& fileNames);
    /// Matches what was pasted and dropped, adds the people found, and says what came of it.
    void readRequests();
    QPlainTextEdit* pasted() const { return m_pasted; }
    QString report() const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    DoNotMailWindow* m_list;
    QString m_journalFolder;
    QStringList m_files;
    QPlainTextEdit* m_pasted = nullptr;
    QLabel* m_filesLabel = nullptr;
    QLabel* m_report = nullptr;
};

/// Gives a table of people the context-menu command that puts the selected rows' addresses
/// (addressAt) on the do-not-mail list (add).
QAction* addDoNotMailCommand(QAbstractItemView* view, std::function<QString(const QModelIndex&)> addressAt,
                             std::function<void(const QStringList&)> add);
