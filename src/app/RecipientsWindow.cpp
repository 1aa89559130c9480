#include "RecipientsWindow.h"

#include "DoNotMailWindow.h"
#include "WindowConventions.h"
#include "ui_RecipientsWindow.h"

#include <QHeaderView>

RecipientsWindow::RecipientsWindow(SentRecipientsModel* model, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_ui(new Ui::RecipientsWindow)
    , m_model(model)
{
    m_ui->setupUi(this);
    setGuideSection(this, "sending");
    m_ui->recipientsTableView->setModel(model);
    // A fixed width that fits six digits: measuring every row would cost more with each message.
    QHeaderView* header = m_ui->recipientsTableView->horizontalHeader();
    header->setSectionResizeMode(SentRecipientsModel::IndexColumn, QHeaderView::Fixed);
    header->resizeSection(SentRecipientsModel::IndexColumn, fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    connect(m_ui->resetButton, &QPushButton::clicked, this, &RecipientsWindow::resetRequested);
    connect(m_ui->retryRefusedButton, &QPushButton::clicked, this, &RecipientsWindow::retryRefusedRequested);
    connect(m_ui->historyButton, &QPushButton::clicked, this, &RecipientsWindow::historyRequested);
    addDoNotMailCommand(
        m_ui->recipientsTableView,
        [model](const QModelIndex& index) {
            return model->index(index.row(), SentRecipientsModel::EmailColumn).data().toString();
        },
        [this](const QStringList& addresses) { Q_EMIT doNotMailRequested(addresses); });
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
