#include "RecipientsWindow.h"

#include "RecipientList.h"
#include "ui_RecipientsWindow.h"

#include <QHeaderView>

SentRecipientsModel::SentRecipientsModel(const RecipientList& recipients, QObject* parent)
    : QAbstractTableModel(parent)
    , m_recipients(recipients)
{
    // The list may not be built yet when the model is: reload() reads it once it is.
}

int SentRecipientsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int SentRecipientsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant SentRecipientsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    if (index.column() == IndexColumn)
        return index.row() + 1;
    if (index.column() == EmailColumn)
        return m_recipients.at(index.row());
    return {};
}

QVariant SentRecipientsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return section == IndexColumn ? tr("#") : tr("Email");
    if (role == Qt::UserRole) // the columns' identifiers
        return section == IndexColumn ? QStringLiteral("index") : QStringLiteral("email");
    return {};
}

void SentRecipientsModel::appended()
{
    const int rows = static_cast<int>(m_recipients.count());
    if (rows <= m_rows) {
        reload();
        return;
    }
    beginInsertRows({}, m_rows, rows - 1);
    m_rows = rows;
    endInsertRows();
}

void SentRecipientsModel::reload()
{
    beginResetModel();
    m_rows = static_cast<int>(m_recipients.count());
    endResetModel();
}

RecipientsWindow::RecipientsWindow(SentRecipientsModel* model, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_ui(new Ui::RecipientsWindow)
    , m_model(model)
{
    m_ui->setupUi(this);
    m_ui->recipientsTableView->setModel(model);
    // A fixed width that fits six digits: measuring every row would cost more with each message.
    QHeaderView* header = m_ui->recipientsTableView->horizontalHeader();
    header->setSectionResizeMode(SentRecipientsModel::IndexColumn, QHeaderView::Fixed);
    header->resizeSection(SentRecipientsModel::IndexColumn, fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    connect(m_ui->resetButton, &QPushButton::clicked, this, &RecipientsWindow::resetRequested);
    connect(model, &QAbstractItemModel::rowsInserted, this, &RecipientsWindow::updateCount);
    connect(model, &QAbstractItemModel::modelReset, this, &RecipientsWindow::updateCount);
    updateCount();
}

RecipientsWindow::~RecipientsWindow() = default;

void RecipientsWindow::updateCount()
{
    const int rows = m_model->rowCount();
    m_ui->countLabel->setText(rows == 1 ? tr("1 address") : tr("%1 addresses").arg(rows));
    m_ui->resetButton->setEnabled(rows > 0);
}
