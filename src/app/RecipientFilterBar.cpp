/*
 * Holds one row filter in a column box, a comparison box and a text field. Entry 0 of the column
 * box means no filter, and the other two fields count for something only while a later entry is
 * chosen. filterChanged() carries no value: listeners ask filter() for it.
 */
#include "RecipientFilterBar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

RecipientFilterBar::RecipientFilterBar(QWidget* parent)
    : QWidget(parent)
    , m_column(new QComboBox(this))
    , m_operator(new QComboBox(this))
    , m_value(new QLineEdit(this))
{
    auto* label = new QLabel(tr("Only &rows where:"), this);
    label->setBuddy(m_column);
    m_column->setAccessibleName(tr("Filter column"));
    m_column->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_operator->setAccessibleName(tr("Filter comparison"));
    using Op = RecipientFilter::Operator;
    m_operator->addItem(tr("is"), int(Op::Is));
    m_operator->addItem(tr("is not"), int(Op::IsNot));
    m_operator->addItem(tr("contains"), int(Op::Contains));
    m_operator->addItem(tr("starts with"), int(Op::StartsWith));
    m_operator->addItem(tr("ends with"), int(Op::EndsWith));
    m_value->setAccessibleName(tr("Filter value"));
    m_value->setPlaceholderText(tr("value, letter case ignored"));
    m_value->setClearButtonEnabled(true);
    // Puts in the first entry, so that index 0 exists before the list's columns are known.
    setColumns({});

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(m_column);
    layout->addWidget(m_operator);
    layout->addWidget(m_value, 1);

    connect(m_column, &QComboBox::currentIndexChanged, this, [this] {
        updateEnabled();
        Q_EMIT filterChanged();
    });
    connect(m_operator, &QComboBox::currentIndexChanged, this, [this] {
        if (m_column->currentIndex() > 0)
            Q_EMIT filterChanged();
    });
    connect(m_value, &QLineEdit::textChanged, this, [this] {
        if (m_column->currentIndex() > 0)
            Q_EMIT filterChanged();
    });
}

void RecipientFilterBar::setColumns(const QStringList& columns)
{
    // Remembered by title, because the same column may stand at another index in the new list.
    const QString kept = m_column->currentIndex() > 0 ? m_column->currentText() : QString();
    {
        // Clearing and refilling would otherwise report passing states as changes of the filter.
        const QSignalBlocker blocker(m_column);
        m_column->clear();
        m_column->addItem(tr("(every row)"));
        // Column titles are the list's own text; a combo box shows them as written.
        m_column->addItems(columns);
        // A title not found gives -1, which becomes entry 0; a title at position 2 becomes entry
        // 3.
        m_column->setCurrentIndex(std::max(0, int(columns.indexOf(kept)) + 1));
    }
    updateEnabled();
    // The signals were blocked, so a filter lost with its column is reported here.
    if (!kept.isEmpty() && m_column->currentText() != kept)
        Q_EMIT filterChanged();
}

RecipientFilter RecipientFilterBar::filter() const
{
    if (m_column->currentIndex() <= 0)
        return {};
    return {m_column->currentText(), RecipientFilter::Operator(m_operator->currentData().toInt()), m_value->text()};
}

void RecipientFilterBar::setFilter(const RecipientFilter& filter)
{
    // The column comes last: starting from no filter, the first two changes go unreported and
    // listeners hear once, with all three parts set.
    m_operator->setCurrentIndex(m_operator->findData(int(filter.op)));
    m_value->setText(filter.value);
    m_column->setCurrentIndex(std::max(0, m_column->findText(filter.column.trimmed())));
}

void RecipientFilterBar::updateEnabled()
{
    const bool on = m_column->currentIndex() > 0;
    m_operator->setEnabled(on);
    m_value->setEnabled(on);
}
