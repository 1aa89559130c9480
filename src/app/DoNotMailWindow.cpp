/*
 * Shows and edits the file of addresses that no run may mail, and turns unsubscribe requests into
 * entries of it. The window changes nothing in place: an edit reads the file anew, alters that
 * copy, saves it, and then reload() fills the table from what the file holds. The dialog writes to
 * the same file through a list of its own and asks the window to reload afterwards. Since reload()
 * also writes the count into the report label, a message about an action has to be set after it.
 * The last function puts a command on other item views that passes the addresses of their rows to
 * a callback.
 */
#include "DoNotMailWindow.h"

#include "UnsubscribeRequests.h"
#include "UnsubscribeToken.h"
#include "WindowConventions.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>

// The list is read here already because reload() takes the path from m_list. The call to reload()
// comes last in the body, as it fills the table and the report label created above it.
DoNotMailWindow::DoNotMailWindow(const QString& path, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_list(DoNotMailList::read(path))
{
    setWindowTitle(tr("Do-Not-Mail List"));
    resize(640, 420);
    auto* layout = new QVBoxLayout(this);
    auto* explanation = new QLabel(tr("No run mails these addresses, whatever the list or the script asks, until "
                                      "they are removed here."),
                                   this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    m_table = new QTableWidget(0, 3, this);
    m_table->setAccessibleName(tr("Addresses never to be mailed"));
    m_table->setHorizontalHeaderLabels({tr("Email"), tr("Date"), tr("Reason")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setVisible(false);
    // Cells are read-only because text typed into the table would not reach m_list or the file.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // removeSelected() relies on whole rows being selected, since selectedRows() leaves out rows
    // with only some cells selected.
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(m_table);

    auto* adding = new QHBoxLayout;
    auto* label = new QLabel(tr("&Address:"), this);
    m_address = new QLineEdit(this);
    m_address->setPlaceholderText(tr("name@example.org"));
    label->setBuddy(m_address);
    m_add = new QPushButton(tr("A&dd"), this);
    adding->addWidget(label);
    adding->addWidget(m_address, 1);
    adding->addWidget(m_add);
    layout->addLayout(adding);

    auto* buttons = new QHBoxLayout;
    auto* remove = new QPushButton(tr("&Remove"), this);
    remove->setObjectName(QStringLiteral("removeButton"));
    auto* import = new QPushButton(tr("&Import…"), this);
    import->setToolTip(tr("Adds every address of a CSV or text file"));
    auto* exportButton = new QPushButton(tr("&Export…"), this);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(import);
    buttons->addWidget(exportButton);
    layout->addLayout(buttons);
    m_report = new QLabel(this);
    m_report->setTextFormat(Qt::PlainText);
    m_report->setWordWrap(true);
    layout->addWidget(m_report);

    // Shared by the button and the Return key, so both trim the text and ignore a blank field. The
    // field is cleared only when the address was added; otherwise the text stays in it.
    const auto addTyped = [this] {
        const QString typed = m_address->text().trimmed();
        if (typed.isEmpty())
            return;
        if (addAddresses({typed}, tr("added by hand")) == 1)
            m_address->clear();
        else if (m_list.contains(typed))
            setPlainText(m_report, tr("%1 is on the list already.").arg(typed));
        else
            setPlainText(m_report, tr("%1 is not a valid e-mail address.").arg(typed));
    };
    connect(m_add, &QPushButton::clicked, this, addTyped);
    connect(m_address, &QLineEdit::returnPressed, this, addTyped);
    connect(remove, &QPushButton::clicked, this, &DoNotMailWindow::removeSelected);
    connect(import, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, tr("Import Addresses"), QString(),
                                                          tr("Lists (*.csv *.tsv *.txt);;All files (*)"));
        if (!file.isEmpty())
            importFile(file);
    });
    connect(exportButton, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getSaveFileName(this, tr("Export the Do-Not-Mail List"),
                                                          QStringLiteral("do-not-mail.txt"), tr("Text files (*.txt)"));
        // A cancelled file dialog gives an empty name, which ends the test before exportFile()
        // runs and leaves the report as it was.
        if (!file.isEmpty() && !exportFile(file))
            setPlainText(m_report, tr("%1 cannot be written.").arg(file));
    });
    installCloseShortcuts(this);
    reload();
}

// Rereads the file whenever the window is shown, so entries written by other code while it was
// hidden appear.
void DoNotMailWindow::showEvent(QShowEvent* event)
{
    reload();
    QWidget::showEvent(event);
}

// Replaces m_list with the file's present content, so changes not yet saved are dropped, along
// with the old list's error. It also overwrites the report with the count.
void DoNotMailWindow::reload()
{
    m_list = DoNotMailList::read(m_list.path());
    const QList<DoNotMailList::Entry> entries = m_list.entries();
    // Shrinking the row count deletes the surplus items, and setItem() takes ownership of the new
    // ones and deletes those they replace, so repeated reloads leak nothing.
    m_table->setRowCount(int(entries.size()));
    for (int row = 0; row < entries.size(); ++row) {
        const DoNotMailList::Entry& entry = entries.at(row);
        m_table->setItem(row, 0, new QTableWidgetItem(entry.address));
        m_table->setItem(row, 1, new QTableWidgetItem(QLocale().toString(entry.date, QLocale::ShortFormat)));
        m_table->setItem(row, 2, new QTableWidgetItem(entry.reason));
    }
    QString text = entries.size() == 1 ? tr("1 address.") : tr("%1 addresses.").arg(QLocale().toString(entries.size()));
    if (!m_list.unreadableLines().isEmpty()) {
        QStringList lines;
        for (const int line : m_list.unreadableLines())
            lines << QString::number(line);
        text +=
            u' ' +
            tr("Lines %1 of the file hold no address; they stay as they are.").arg(lines.join(QStringLiteral(", ")));
    }
    setPlainText(m_report, text);
}

bool DoNotMailWindow::saveAndReload()
{
    const bool saved = m_list.save();
    // The error text is copied first because reload() puts a freshly read list in place of the one
    // that failed to save.
    const QString error = m_list.error();
    // The table shows what the file holds, and the report ends with why the change is not in it.
    reload();
    if (!saved)
        setPlainText(m_report, tr("The list cannot be saved: %1").arg(error));
    return saved;
}

// Returns how many addresses the list accepted, or no value when they could not be saved. Of three
// addresses with two accepted, the result is 2; a result of 0 means the file was not written at
// all.
std::optional<int> DoNotMailWindow::addAddresses(const QStringList& addresses, const QString& reason)
{
    // Starting from the file rather than from the list in memory keeps entries that were written
    // since the last reload, such as those from the unsubscribe dialog; saving the older list
    // would lose them.
    m_list = DoNotMailList::read(m_list.path());
    int added = 0;
    for (const QString& address : addresses)
        added += m_list.add({address.trimmed(), QDate::currentDate(), reason}) ? 1 : 0;
    if (added == 0) {
        reload();
        return 0;
    }
    if (!saveAndReload())
        return std::nullopt;
    return added;
}

// Removes by address and not by row number, because the list is read again before the removal and
// its rows may no longer match the table's.
void DoNotMailWindow::removeSelected()
{
    QStringList addresses;
    // selectedRows() gives the index in column 0 of each row, which is where reload() puts the
    // address.
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        addresses << index.data().toString();
    if (addresses.isEmpty())
        return;
    m_list = DoNotMailList::read(m_list.path());
    for (const QString& address : std::as_const(addresses))
        m_list.remove(address);
    saveAndReload();
}

// Returns false when the file cannot be opened or the list cannot be saved. An import that finds
// nothing new still counts as a success.
bool DoNotMailWindow::importFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        setPlainText(m_report, tr("%1 cannot be read.").arg(fileName));
        return false;
    }
    const DoNotMailList::Import import = DoNotMailList::parseImport(file.readAll());
    // The entry's reason records the file's name without its folder.
    const std::optional<int> added =
        addAddresses(import.addresses, tr("imported from %1").arg(QFileInfo(fileName).fileName()));
    if (!added)
        return false; // the report says why
    // For a file with five addresses of which three are accepted, this reads "3 of 5 addresses
    // were new to the list." It replaces the count that addAddresses() left in the report through
    // reload().
    QString text = tr("%1 of %2 addresses were new to the list.").arg(*added).arg(import.addresses.size());
    if (!import.problems.isEmpty())
        text += u' ' + import.problems.join(u' ');
    setPlainText(m_report, text);
    return true;
}

// Writes the list as last read, without reading its file again.
bool DoNotMailWindow::exportFile(const QString& fileName) const
{
    QSaveFile file(fileName);
    // QSaveFile replaces the target only in commit(), so a failed export leaves an existing file
    // untouched. The test is for 0 or more because an empty text writes 0 bytes, while an error
    // gives -1.
    return file.open(QIODevice::WriteOnly) && file.write(m_list.toText()) >= 0 && file.commit();
}

QString DoNotMailWindow::report() const
{
    return m_report->text();
}

// readRequests() uses the window passed as list without a null check, both for the path and for
// the reload, so it must exist whenever requests are read.
UnsubscribeRequestsDialog::UnsubscribeRequestsDialog(DoNotMailWindow* list, QString journalFolder, QWidget* parent)
    : QDialog(parent)
    , m_list(list)
    , m_journalFolder(std::move(journalFolder))
{
    setWindowTitle(tr("Read Unsubscribe Requests"));
    resize(560, 380);
    // Without this, Qt delivers no drag or drop events to the dialog, and the two handlers below
    // would not run.
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(tr("&Paste the subjects or the messages of unsubscribe requests, or drop their .eml "
                                "files here:"),
                             this);
    label->setWordWrap(true);
    m_pasted = new QPlainTextEdit(this);
    label->setBuddy(m_pasted);
    layout->addWidget(label);
    layout->addWidget(m_pasted);
    m_filesLabel = new QLabel(this);
    m_filesLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(m_filesLabel);
    m_report = new QLabel(this);
    m_report->setTextFormat(Qt::PlainText);
    m_report->setWordWrap(true);
    layout->addWidget(m_report);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* files = box->addButton(tr("Add &Files…"), QDialogButtonBox::ActionRole);
    // Buttons of the apply and action roles do not accept or reject the dialog, so it stays open
    // and the report can be read after a run.
    auto* read = box->addButton(tr("&Read Requests"), QDialogButtonBox::ApplyRole);
    read->setDefault(true);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(read, &QPushButton::clicked, this, &UnsubscribeRequestsDialog::readRequests);
    connect(files, &QPushButton::clicked, this, [this] {
        addFiles(QFileDialog::getOpenFileNames(this, tr("Unsubscribe Requests"), QString(),
                                               tr("Messages (*.eml);;All files (*)")));
    });
}

// Adds to the files already waiting and skips names that are among them: with two waiting, adding
// one of these and a new one gives three. An empty list, as from a cancelled file dialog, only
// refreshes the label.
void UnsubscribeRequestsDialog::addFiles(const QStringList& fileNames)
{
    for (const QString& name : fileNames)
        if (!m_files.contains(name))
            m_files.append(name);
    setPlainText(m_filesLabel, m_files.isEmpty() ? QString() : tr("Files to read: %1").arg(m_files.size()));
}

void UnsubscribeRequestsDialog::readRequests()
{
    QStringList texts;
    // Every line that is not blank is matched as a text of its own, so several subjects can be
    // pasted at once, one to a line.
    for (const QString& line : m_pasted->toPlainText().split(u'\n'))
        if (!line.trimmed().isEmpty())
            texts << line;
    for (const QString& file : std::as_const(m_files))
        texts << readRequestFile(file);
    const UnsubscribeMatches found =
        matchUnsubscribeRequests(texts, m_journalFolder, UnsubscribeToken::installationKey());
    // Reads a separate copy by the window's path; the window's own list changes only with the
    // reload() further down.
    DoNotMailList list = DoNotMailList::read(m_list->path());
    const int added = found.addTo(list, QDate::currentDate());
    if (added > 0 && !list.save())
        setPlainText(m_report, tr("The list cannot be saved: %1").arg(list.error()));
    m_list->reload();
    QStringList addresses;
    // Names all matched addresses, including those not counted as added.
    for (const UnsubscribeMatches::Match& match : found.matched)
        addresses << match.address;
    // Lines without a token are the rest of a pasted message, not failed requests.
    QString text = tr("Matched: %1, added to the do-not-mail list: %2, not matched: %3.")
                       .arg(found.matched.size())
                       .arg(added)
                       .arg(found.unmatched.size());
    if (!addresses.isEmpty())
        text += u' ' + addresses.join(QStringLiteral(", "));
    setPlainText(m_report, text);
    // The files are forgotten once read, and the empty call clears their label. The pasted text
    // stays, so pressing the button again reads it again.
    m_files.clear();
    addFiles({});
}

QString UnsubscribeRequestsDialog::report() const
{
    return m_report->text();
}

// A drag has to be accepted here for dropEvent() to follow. URLs of any kind are let in; the drop
// then picks out the local files and ignores the rest.
void UnsubscribeRequestsDialog::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void UnsubscribeRequestsDialog::dropEvent(QDropEvent* event)
{
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    addFiles(files);
    event->acceptProposedAction();
}

// The action belongs to the view, and both callbacks are moved into its connection. Whatever they
// capture by reference must therefore live as long as the view and its action do.
QAction* addDoNotMailCommand(QAbstractItemView* view, std::function<QString(const QModelIndex&)> addressAt,
                             std::function<void(const QStringList&)> add)
{
    auto* action = new QAction(QCoreApplication::translate("DoNotMailWindow", "Add to the Do-Not-Mail List"), view);
    // With this policy the view builds its context menu from its actions, so a custom context menu
    // of the view would no longer be requested.
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    view->addAction(action);
    QObject::connect(action, &QAction::triggered, view, [view, addressAt = std::move(addressAt), add = std::move(add)] {
        QStringList addresses;
        const QModelIndexList rows =
            view->selectionModel() ? view->selectionModel()->selectedRows() : QModelIndexList();
        // Without fully selected rows, the current cell stands in. So addressAt receives column 0
        // for selected rows but possibly another column here, and must find the address from
        // either. The current index may also be invalid, which the next line filters out along
        // with rows that have no address.
        for (const QModelIndex& index : rows.isEmpty() ? QModelIndexList{view->currentIndex()} : rows)
            if (index.isValid() && !addressAt(index).isEmpty())
                addresses << addressAt(index);
        if (!addresses.isEmpty())
            add(addresses);
    });
    return action;
}
