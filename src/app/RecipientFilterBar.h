#pragma once

#include "RecipientFilter.h"

#include <QWidget>

class QComboBox;
class QLineEdit;

/// The Contacts window's row filter: a column of the list, how it is compared and the text, as in
/// "Ticket Type is VIP". The first entry of the columns is no filter at all.
class RecipientFilterBar : public QWidget
{
    Q_OBJECT

public:
    explicit RecipientFilterBar(QWidget* parent = nullptr);

    /// The list's columns to choose from; the filter stays when its column is still there.
    void setColumns(const QStringList& columns);
    RecipientFilter filter() const;
    /// Sets the three parts as the user would; a column not offered clears the filter.
    void setFilter(const RecipientFilter& filter);

    QComboBox* columnBox() const { return m_column; }
    QComboBox* operatorBox() const { return m_operator; }
    QLineEdit* valueField() const { return m_value; }

Q_SIGNALS:
    void filterChanged();

private:
    void updateEnabled();

    QComboBox* m_column;
    QComboBox* m_operator;
    QLineEdit* m_value;
};
