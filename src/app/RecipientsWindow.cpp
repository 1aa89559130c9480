/*
 * Shows the model of handled recipients in a sortable table with a count below the rules of the
 * model's own signals. The buttons and the do-not-mail command change nothing here; they are
 * passed on as signals. The reset button is enabled while the model has rows.
 */
#include "RecipientsWindow.h"

#include "DoNotMailWindow.h"
#include "ReadableTable.h"
#include "WindowConventions.h"
#include "ui_RecipientsWindow.h"

RecipientsWindow::RecipientsWindow(SentRecipientsModel* model, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_ui(new Ui::RecipientsWindow)
    , m_model(model)
{
    m_ui->setupUi(this);
    setGuideSection(this, "sending");
    showSortable(m_ui->recipientsTableView, model);
    connect(m_ui->resetButton, &QPushButton::clicked, this, &RecipientsWindow::resetRequested);
    connect(m_ui->retryRefusedButton, &QPushButton::clicked, this, &RecipientsWindow::retryRefusedRequested);
    connect(m_ui->historyButton, &QPushButton::clicked, this, &RecipientsWindow::historyRequested);
    addDoNotMailCommand(
        m_ui->recipientsTableView,
        // The view's own index: its rows may be sorted.
        [](const QModelIndex& index) {
            return index.siblingAtColumn(SentRecipientsModel::EmailColumn).data().toString();
        },
        [this](const QStringList& addresses) { Q_EMIT doNotMailRequested(addresses); });
    connect(m_ui->checkBouncesButton, &QPushButton::clicked, this, &RecipientsWindow::checkBouncesRequested);
    connect(model, &QAbstractItemModel::rowsInserted, this, &RecipientsWindow::updateCount);
    connect(model, &QAbstractItemModel::modelReset, this, &RecipientsWindow::updateCount);
    // Rows the model already holds send no signal any more, so they are counted once here.
    updateCount();
}

// Defined where Ui::RecipientsWindow is a complete type, which QScopedPointer needs in order to
// delete it; the header merely declares that class.
RecipientsWindow::~RecipientsWindow() = default;

void RecipientsWindow::setMailboxAvailable(bool available)
{
    m_ui->checkBouncesButton->setVisible(available);
}

void RecipientsWindow::updateCount()
{
    const int rows = m_model->rowCount();
    m_ui->countLabel->setText(rows == 1 ? tr("1 address") : tr("%1 addresses").arg(rows));
    m_ui->resetButton->setEnabled(rows > 0);
}
