#include "AttachmentsWindow.h"

#include "AttachmentsController.h"
#include "ui_AttachmentsWindow.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QShortcut>

#include <algorithm>

AttachmentsWindow::AttachmentsWindow(AttachmentsController* controller, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_ui(new Ui::AttachmentsWindow)
    , m_controller(controller)
{
    m_ui->setupUi(this);
    QTableView* table = m_ui->attachmentsTable;
    table->setModel(controller);
    // Rows with a little air, so that a row is an easy target to drag and to drop between.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(std::max(fontMetrics().height(), 16) + 10);

    connect(m_ui->deleteButton, &QPushButton::clicked, this, &AttachmentsWindow::deleteButtonClicked);
    connect(table, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { m_controller->doubleAction(index.row()); });

    // The keys act on the selection only: unlike the button, a stray Delete never empties the list.
    auto* remove = new QShortcut(QKeySequence::Delete, table, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, &AttachmentsWindow::deleteSelection);
    auto* backspace = new QShortcut(QKeySequence(Qt::Key_Backspace), table, nullptr, nullptr, Qt::WidgetShortcut);
    connect(backspace, &QShortcut::activated, this, &AttachmentsWindow::deleteSelection);
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* open = new QShortcut(QKeySequence(key), table, nullptr, nullptr, Qt::WidgetShortcut);
        connect(open, &QShortcut::activated, this, &AttachmentsWindow::openCurrent);
    }

    connect(controller, &QAbstractItemModel::rowsInserted, this, &AttachmentsWindow::updateState);
    connect(controller, &QAbstractItemModel::rowsRemoved, this, &AttachmentsWindow::updateState);
    connect(controller, &QAbstractItemModel::modelReset, this, &AttachmentsWindow::updateState);
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &AttachmentsWindow::updateState);
    updateState();
}

AttachmentsWindow::~AttachmentsWindow() = default;

void AttachmentsWindow::deleteButtonClicked()
{
    m_controller->deleteButtonClicked(m_ui->attachmentsTable->selectionModel()->selectedRows());
}

void AttachmentsWindow::deleteSelection()
{
    const QModelIndexList rows = m_ui->attachmentsTable->selectionModel()->selectedRows();
    if (!rows.isEmpty())
        m_controller->deleteButtonClicked(rows);
}

void AttachmentsWindow::openCurrent()
{
    const QModelIndex current = m_ui->attachmentsTable->currentIndex();
    if (current.isValid())
        m_controller->doubleAction(current.row());
}

void AttachmentsWindow::updateState()
{
    const int rows = m_controller->rowCount();
    if (rows == 0)
        m_ui->countLabel->setText(tr("No files attached"));
    else
        m_ui->countLabel->setText(rows == 1 ? tr("1 file attached") : tr("%1 files attached").arg(rows));
    const bool selected = m_ui->attachmentsTable->selectionModel()->hasSelection();
    m_ui->deleteButton->setEnabled(rows > 0);
    m_ui->deleteButton->setText(selected || rows == 0 ? tr("&Delete") : tr("Delete &All"));
}
