/*
 * Shows the attachment list held by an AttachmentListModel and turns clicks, keys and the file
 * dialog into calls on it. The window keeps no list of its own: the model's row and reset signals
 * and the table's selection lead to updateState(), which works out labels, warning and buttons
 * anew and emits summaryChanged(). What the window does hold is the chooser that addFiles() asks,
 * and the paths taken by the last Delete All, which are kept only while the list stays empty.
 */
#include "AttachmentsWindow.h"

#include "AttachmentListModel.h"
#include "WindowConventions.h"
#include "ui_AttachmentsWindow.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QShortcut>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>
#include <utility>

namespace {

// Written by addFiles() and read back by the default chooser; under another key the folder
// remembered so far would no longer be found.
constexpr const char* kLastFolderKey = "attachments/lastFolder";

} // namespace

AttachmentsWindow::AttachmentsWindow(AttachmentListModel* controller, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_ui(new Ui::AttachmentsWindow)
    , m_controller(controller)
{
    m_ui->setupUi(this);
    setGuideSection(this, "attachments");
    QTableView* table = m_ui->attachmentsTable;
    table->setModel(controller);
    // Rows with a little air, so that a row is an easy target to drag and to drop between.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A font 18 pixels high gives rows of 28, and one of 12 pixels gives 26, because the text
    // height counts as at least 16.
    table->verticalHeader()->setDefaultSectionSize(std::max(fontMetrics().height(), 16) + 10);

    connect(m_ui->deleteButton, &QPushButton::clicked, this, &AttachmentsWindow::deleteButtonClicked);
    connect(m_ui->addFilesButton, &QPushButton::clicked, this, &AttachmentsWindow::addFiles);
    connect(m_ui->undoButton, &QPushButton::clicked, this, [this] {
        // m_deleted is emptied before the model changes, so the updateState() that follows finds
        // nothing left to undo and hides the button.
        const QStringList files = std::exchange(m_deleted, {});
        m_controller->setAttachments(files);
    });
    m_chooser = [](QWidget* window) {
        // The setting is read on each call, so the dialog opens where the last addition left it.
        const QString folder = startFolder(QSettings(QStringLiteral("Corvane Software"), QStringLiteral("Vemko"))
                                               .value(QLatin1String(kLastFolderKey))
                                               .toString());
        return QFileDialog::getOpenFileNames(window, tr("Add Files"), folder, tr("All files (*)"));
    };
    connect(table, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { m_controller->doubleAction(index.row()); });

    // The keys act on the selection only: unlike the button, a stray Delete never empties the list.
    auto* remove = new QShortcut(QKeySequence::Delete, table, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, &AttachmentsWindow::deleteSelection);
    auto* backspace = new QShortcut(QKeySequence(Qt::Key_Backspace), table, nullptr, nullptr, Qt::WidgetShortcut);
    connect(backspace, &QShortcut::activated, this, &AttachmentsWindow::deleteSelection);
    // Qt tells the main Return key from the keypad's Enter, so each needs a shortcut of its own.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* open = new QShortcut(QKeySequence(key), table, nullptr, nullptr, Qt::WidgetShortcut);
        connect(open, &QShortcut::activated, this, &AttachmentsWindow::openCurrent);
    }

    connect(controller, &QAbstractItemModel::rowsInserted, this, &AttachmentsWindow::updateState);
    connect(controller, &QAbstractItemModel::rowsRemoved, this, &AttachmentsWindow::updateState);
    connect(controller, &QAbstractItemModel::modelReset, this, &AttachmentsWindow::updateState);
    // The selection model is the one setModel() created above; connecting before that call would
    // listen to nothing useful.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &AttachmentsWindow::updateState);
    // The signals only report later changes, so the first state has to be set by hand.
    updateState();
}

// Defined here, where the Ui class is complete, because QScopedPointer must be able to delete it.
AttachmentsWindow::~AttachmentsWindow() = default;

void AttachmentsWindow::addFiles()
{
    if (!m_chooser)
        return;
    const QStringList files = m_chooser(this);
    // A cancelled dialog gives no files and leaves the remembered folder as it was. Otherwise the
    // folder of the first file counts.
    if (!files.isEmpty())
        QSettings(QStringLiteral("Corvane Software"), QStringLiteral("Vemko"))
            .setValue(QLatin1String(kLastFolderKey), QFileInfo(files.first()).absolutePath());
    m_controller->addFiles(files);
}

QString AttachmentsWindow::startFolder(const QString& lastFolder)
{
    if (!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir())
        return lastFolder;
    return QDir::homePath();
}

QString AttachmentsWindow::summaryText() const
{
    const int rows = m_controller->rowCount();
    if (rows == 0)
        return {};
    const QString size = AttachmentListModel::sizeText(m_controller->totalFileSize());
    return rows == 1 ? tr("1 file, %1").arg(size) : tr("%1 files, %2").arg(rows).arg(size);
}

void AttachmentsWindow::deleteButtonClicked()
{
    // With rows selected the button removes those; without any, the empty selection passed on
    // below stands for the whole list.
    const QModelIndexList selection = m_ui->attachmentsTable->selectionModel()->selectedRows();
    if (!selection.isEmpty()) {
        m_controller->deleteButtonClicked(selection);
        return;
    }
    // Emptying the whole list is one click away from the other meaning of the button: keep it undoable.
    const QStringList before = m_controller->getAttachments();
    // While the flag is set, an updateState() triggered halfway, with rows still in the list, does
    // not touch m_deleted.
    m_deletingAll = true;
    m_controller->deleteButtonClicked(selection);
    m_deletingAll = false;
    // Set only after the list is empty. The next updateState() then keeps it and shows the undo
    // button, and the first file added later drops it.
    m_deleted = before;
    updateState();
}

void AttachmentsWindow::deleteSelection()
{
    const QModelIndexList rows = m_ui->attachmentsTable->selectionModel()->selectedRows();
    if (!rows.isEmpty())
        m_controller->deleteButtonClicked(rows);
}

void AttachmentsWindow::openCurrent()
{
    // The current row is the one with the keyboard focus, and it opens whether or not it is
    // selected.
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
    if (!m_deletingAll && rows > 0)
        m_deleted.clear(); // the list changed since: there is nothing to put back
    m_ui->undoButton->setVisible(!m_deleted.isEmpty());
    const qint64 bytes = m_controller->totalFileSize();
    m_ui->sizeLabel->setText(rows > 0 ? tr("(%1)").arg(AttachmentListModel::sizeText(bytes)) : QString());
    // The warning goes by the size after encoding, summed file by file. A file that has vanished
    // adds the encoding of zero bytes, as QFileInfo gives 0 for it.
    qint64 encoded = 0;
    for (const QString& path : m_controller->getAttachments())
        encoded += AttachmentListModel::encodedSize(QFileInfo(path).size());
    const QString warning = AttachmentListModel::sizeWarning(encoded);
    m_ui->sizeWarning->setText(warning);
    m_ui->sizeWarning->setVisible(!warning.isEmpty());
    const bool selected = m_ui->attachmentsTable->selectionModel()->hasSelection();
    m_ui->deleteButton->setEnabled(rows > 0);
    // The label has to follow the same rule as deleteButtonClicked(): no selection means
    // everything goes.
    m_ui->deleteButton->setText(selected || rows == 0 ? tr("&Delete") : tr("Delete &All"));
    Q_EMIT summaryChanged(summaryText());
}

QString AttachmentsWindow::countText() const
{
    return m_ui->countLabel->text();
}

QString AttachmentsWindow::sizeText() const
{
    return m_ui->sizeLabel->text();
}

QString AttachmentsWindow::sizeWarning() const
{
    // isHidden() is used because isVisible() would also be false while the window itself is not on
    // screen.
    return m_ui->sizeWarning->isHidden() ? QString() : m_ui->sizeWarning->text();
}

QTableView* AttachmentsWindow::table() const
{
    return m_ui->attachmentsTable;
}

QPushButton* AttachmentsWindow::deleteButton() const
{
    return m_ui->deleteButton;
}

QPushButton* AttachmentsWindow::undoButton() const
{
    return m_ui->undoButton;
}
