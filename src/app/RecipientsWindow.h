#pragma once

#include <QAbstractTableModel>
#include <QScopedPointer>
#include <QWidget>

class RecipientList;

namespace Ui {
class RecipientsWindow;
}

/// The sent-recipients list as a table: column "index" counts from 1, column "email" the address.
class SentRecipientsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        IndexColumn,
        EmailColumn
    };

    explicit SentRecipientsModel(const RecipientList& recipients, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    /// Call after the list has gained one entry at its end.
    void appended();
    /// Call after the list was changed in any other way.
    void reload();

private:
    const RecipientList& m_recipients;
    int m_rows = 0;
};

/// The window that lists the sent recipients, with the command that empties the list.
class RecipientsWindow : public QWidget
{
    Q_OBJECT

public:
    explicit RecipientsWindow(SentRecipientsModel* model, QWidget* parent = nullptr);
    ~RecipientsWindow() override;

    Ui::RecipientsWindow& ui() { return *m_ui; }

Q_SIGNALS:
    void resetRequested();

private:
    void updateCount();

    QScopedPointer<Ui::RecipientsWindow> m_ui;
    SentRecipientsModel* m_model;
};
