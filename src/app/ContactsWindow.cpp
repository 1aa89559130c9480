/*
 * Shows an address book, from a list or from vCards, and announces which person or group is
 * picked. setSource() has the loader read a file, and its loaded signal leads to setAddressBook(),
 * which swaps the book and refills groups, columns, filter bar and table. A group choice runs
 * showGroup(), a row choice showPerson(), and chooseGroup() and choosePerson() then emit the pick.
 * Both models point into m_book and know people and groups by index, so the book may be replaced
 * only through setAddressBook(). Refills block signals, so that they do not pass for the user's
 * choices.
 */
#include "ContactsWindow.h"

#include "AddressBookLoader.h"
#include "CsvList.h"
#include "FreedMemory.h"
#include "PlainToolTip.h"
#include "ReadableTable.h"
#include "RecipientFilterBar.h"
#include "SingleLine.h"
#include "StartupTimeline.h"
#include "WindowConventions.h"
#include "ui_ContactsWindow.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QSet>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <functional>
#include <numeric>
#include <utility>

namespace {

// Problems listed in the source line's tooltip; the rest are counted.
constexpr qsizetype kShownProblems = 30;

/// Text in the form searches compare: without accents, case-folded.
QString folded(const QString& text)
{
    QString out;
    // Form D splits an accented letter into the letter and its mark, and the loop drops the mark:
    // "René" becomes "rene", and a search finds it with or without the accent. Needles must go
    // through folded() too.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    }
    return out.toCaseFolded();
}

QString searchKey(const Person& person)
{
    // The line breaks keep name and addresses apart, so a needle without one cannot match across
    // the end of one and the start of the next.
    return folded(person.fullName() + u'\n' + person.emails.join(u'\n'));
}

/// The same person in every group of a vCard source: by UID, else by primary address.
QString personKey(const Person& person)
{
    // The "uid:" prefix keeps a UID from being taken for an address. Addresses are case-folded, so
    // that spelling does not split one person into two.
    return person.uid.isEmpty() ? person.primaryAddress().value_or(QString()).toCaseFolded()
                                : QStringLiteral("uid:") + person.uid;
}

/// Each card's groups, joined for one cell; empty for a list, whose columns say it.
QHash<QString, QString> groupNamesOf(const AddressBook& book)
{
    QHash<QString, QString> names;
    if (book.listInfo())
        return names;
    for (const Group& group : book.groups()) {
        for (const Person& member : group.members) {
            // The first group met creates an empty cell and fills it with its bare name; later
            // ones add a comma first, as in "Family, Work".
            QString& cell = names[personKey(member)];
            cell += cell.isEmpty() ? group.name : QStringLiteral(", ") + group.name;
        }
    }
    return names;
}

/// A list's column titles, with a name for the untitled ones.
QStringList listHeaders(const AddressBook& book)
{
    QStringList headers;
    if (!book.listInfo())
        return headers;
    const QStringList& titles = book.listInfo()->headers;
    // Titles keep their positions, since the models use the position to look up a person's field.
    // An empty second title becomes "Column 2".
    for (qsizetype i = 0; i < titles.size(); ++i)
        headers.append(titles.at(i).isEmpty() ? ContactsWindow::tr("Column %1").arg(i + 1) : titles.at(i));
    return headers;
}

} // namespace

/// The people of the shown group (or everyone) that match the search, one row each, in the columns
/// of their source: a list's own columns, or a card's name, address and groups. In a group the first
/// column has a tick, and unticked members are kept in a set the window owns.
class PeopleTableModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Called after a tick has been stored, so the window can count again and announce the changed
    // group.
    std::function<void()> ticksChanged;
    /// The row filter's say over who is shown; none shows everyone.
    std::function<bool(const Person&)> accepts;

    /// The columns of a list (its headers), or none for cards; groups maps a card's key (personKey)
    /// to the names of its groups.
    void setColumns(const QStringList& listHeaders, QHash<QString, QString> groups)
    {
        beginResetModel();
        m_listHeaders = listHeaders;
        m_groupNames = std::move(groups);
        endResetModel();
    }

    // Both pointers are kept, not copied: they must stay valid until the next call, and null
    // people empties the table. Null unticked means that the rows have no ticks, as for All
    // Contacts.
    void setPeople(const QList<Person>* people, QSet<qsizetype>* unticked, const QString& needle)
    {
        beginResetModel();
        m_people = people;
        m_unticked = unticked;
        // filter() compares only the sizes of keys and people, so keys of another list of the same
        // length would be used if they were not dropped here.
        m_keys.clear();
        filter(needle);
        endResetModel();
    }

    void setNeedle(const QString& needle)
    {
        beginResetModel();
        filter(needle);
        endResetModel();
    }

    // These two translate between a row of this model and an index into *m_people, the number used
    // by the ticks and by the window. Both give -1 when there is no counterpart, for instance for
    // a person the search hides.
    qsizetype sourceRow(int row) const { return row >= 0 && row < m_rows.size() ? m_rows.at(row) : -1; }
    int rowOf(qsizetype source) const { return int(m_rows.indexOf(source)); }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // The model is flat: a valid parent has no children, which Qt expects of a table.
        return parent.isValid() || !m_people ? 0 : int(m_rows.size());
    }

    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_listHeaders.isEmpty() ? kCardColumns : m_listHeaders.size());
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        if (!m_listHeaders.isEmpty())
            return m_listHeaders.value(section);
        const QString titles[kCardColumns] = {ContactsWindow::tr("Name"), ContactsWindow::tr("Email"),
                                              ContactsWindow::tr("Groups")};
        return section >= 0 && section < kCardColumns ? titles[section] : QString();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const qsizetype source = sourceRow(index.row());
        if (source < 0)
            return {};
        const Person& person = m_people->at(source);
        if (role == Qt::DisplayRole)
            return singleLine(text(person, index.column()), 500);
        if (role == Qt::ToolTipRole)
            return plainToolTip(person.emails.join(u'\n'));
        // Ticks are stored by the person's index in the group, not by row, so they stay with their
        // people when a search changes the rows.
        if (role == Qt::CheckStateRole && m_unticked && index.column() == 0)
            return m_unticked->contains(source) ? Qt::Unchecked : Qt::Checked;
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags flags = QAbstractTableModel::flags(index);
        if (m_unticked && index.column() == 0)
            flags |= Qt::ItemIsUserCheckable;
        return flags;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        const qsizetype source = sourceRow(index.row());
        // Only the tick of the first column can be edited, and only in a group; false tells the
        // view that nothing changed.
        if (role != Qt::CheckStateRole || !m_unticked || source < 0 || index.column() != 0)
            return false;
        if (value.value<Qt::CheckState>() == Qt::Checked)
            m_unticked->remove(source);
        else
            m_unticked->insert(source);
        Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
        if (ticksChanged)
            ticksChanged();
        return true;
    }

    /// The person's fields as the details pane lists them, title to value.
    QList<std::pair<QString, QString>> details(const Person& person) const
    {
        if (!m_listHeaders.isEmpty()) {
            QList<std::pair<QString, QString>> fields;
            // value() gives an empty text for a person with fewer fields than the list has
            // columns, so the title is still shown.
            for (qsizetype i = 0; i < m_listHeaders.size(); ++i)
                fields.append({m_listHeaders.at(i), person.fields.value(i).second});
            return fields;
        }
        QList<std::pair<QString, QString>> fields{{ContactsWindow::tr("Name"), person.formattedName}};
        if (!person.firstName.isEmpty())
            fields.append({ContactsWindow::tr("First name"), person.firstName});
        if (!person.lastName.isEmpty())
            fields.append({ContactsWindow::tr("Last name"), person.lastName});
        fields.append({ContactsWindow::tr("Groups"), m_groupNames.value(personKey(person))});
        return fields;
    }

private:
    static constexpr int kCardColumns = 3;

    // What a cell holds before it is cut to a single line: the list's own field, or for a card the
    // name, the primary address or the groups.
    QString text(const Person& person, int column) const
    {
        if (!m_listHeaders.isEmpty())
            return person.fields.value(column).second;
        switch (column) {
        case 0: {
            const QString name = person.fullName();
            return name.isEmpty() ? ContactsWindow::tr("(no name)") : name;
        }
        case 1:
            return person.primaryAddress().value_or(QString());
        default:
            return m_groupNames.value(personKey(person));
        }
    }

    // Fills m_rows with the indexes of those who pass both the search and the row filter, in the
    // order of the source. It must run between beginResetModel() and endResetModel(), as its
    // callers do. For five people of whom the second and fourth match, m_rows is 1, 3.
    void filter(const QString& needle)
    {
        m_rows.clear();
        if (!m_people)
            return;
        // With nothing to test, each row stands for the person of the same index, and no keys need
        // to be made.
        if (needle.isEmpty() && !accepts) {
            m_rows.resize(m_people->size());
            std::iota(m_rows.begin(), m_rows.end(), qsizetype(0));
            return;
        }
        // Keys are made on the first search in a list, not for every list shown.
        if (m_keys.size() != m_people->size()) {
            m_keys.clear();
            m_keys.reserve(m_people->size());
            for (const Person& person : *m_people)
                m_keys.append(searchKey(person));
        }
        for (qsizetype i = 0; i < m_keys.size(); ++i) {
            // An empty needle is contained in every key, so with the row filter alone accepts()
            // decides.
            if (m_keys.at(i).contains(needle) && (!accepts || accepts(m_people->at(i))))
                m_rows.append(i);
        }
    }

    // Points into the book of the window, which must call setPeople() before that list goes away.
    const QList<Person>* m_people = nullptr;
    QSet<qsizetype>* m_unticked = nullptr;
    QStringList m_listHeaders;
    QHash<QString, QString> m_groupNames;
    QStringList m_keys;
    // Row to index in *m_people, ascending; sorting by a column happens in the proxy above this
    // model.
    QList<qsizetype> m_rows;
};

/// "All Contacts" and the groups whose names match the search; the selected group stays listed.
class GroupListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    // Keeps a pointer to the groups and lists them all, whatever was searched before; a caller
    // with a search under way has to call setNeedle() afterwards.
    void setGroups(const QList<Group>* groups)
    {
        beginResetModel();
        m_groups = groups;
        m_keys.clear();
        for (const Group& group : *groups)
            m_keys.append(folded(group.name));
        filter({}, -1);
        endResetModel();
    }

    // The group at index keep stays in the list even when its name does not match; -1 keeps none.
    void setNeedle(const QString& needle, qsizetype keep)
    {
        beginResetModel();
        filter(needle, keep);
        endResetModel();
    }

    /// The group of a row, -1 for "All Contacts".
    qsizetype groupAt(int row) const { return row >= 1 && row <= m_rows.size() ? m_rows.at(row - 1) : -1; }
    // Row 0 is "All Contacts", so groups are shifted by one: with groups 2 and 5 matching, group 5
    // is in row 2 and groupAt(2) gives 5 again. For -1 the result is -1, not row 0, so callers
    // treat "All Contacts" apart.
    int rowOf(qsizetype group) const
    {
        const qsizetype at = m_rows.indexOf(group);
        return at < 0 ? -1 : int(at + 1);
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A book without groups still has the "All Contacts" row.
        return parent.isValid() || !m_groups ? 0 : int(m_rows.size() + 1);
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= rowCount())
            return {};
        const qsizetype group = groupAt(index.row());
        if (group < 0)
            return ContactsWindow::tr("All Contacts");
        return ContactsWindow::tr("%1 (%2)").arg(m_groups->at(group).name,
                                                 QLocale().toString(m_groups->at(group).members.size()));
    }

private:
    void filter(const QString& needle, qsizetype keep)
    {
        m_rows.clear();
        for (qsizetype i = 0; i < m_keys.size(); ++i) {
            if (needle.isEmpty() || i == keep || m_keys.at(i).contains(needle))
                m_rows.append(i);
        }
    }

    const QList<Group>* m_groups = nullptr;
    QStringList m_keys;
    QList<qsizetype> m_rows;
};

ContactsWindow::ContactsWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_ui(new Ui::ContactsWindow)
    , m_groups(new GroupListModel(this))
    , m_people(new PeopleTableModel(this))
    , m_loader(new AddressBookLoader(this))
{
    m_ui->setupUi(this);
    setGuideSection(this, "recipients");
    m_ui->splitter->setSizes({150, 540, 250});
    m_ui->splitter->setStretchFactor(1, 1);
    m_ui->columnsPane->hide();
    m_ui->groupsList->setModel(m_groups);
    m_ui->groupsList->setSelectionMode(QAbstractItemView::SingleSelection);
    // The table's rows belong to the sorting proxy returned here, so a selected row must go
    // through mapToSource() before m_people can be asked about it.
    m_peopleSorted = showSortable(m_ui->peopleTable, m_people);
    showDetails({});
    m_ui->emailList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_groups->setGroups(&m_book.groups());
    m_filterBar = new RecipientFilterBar(this);
    m_filterBar->hide();
    m_ui->layout->insertWidget(2, m_filterBar); // below the list's columns, above its rows
    connect(m_filterBar, &RecipientFilterBar::filterChanged, this, [this] {
        const RecipientFilter filter = m_filterBar->filter();
        // The filter is captured by value, so the model tests against the rules as they were at
        // this change. An inactive one leaves accepts empty, which spares filter() the keys. The
        // new rule takes effect in showGroup(), which fills the rows again.
        m_people->accepts =
            filter.isActive()
                ? std::function<bool(const Person&)>([filter](const Person& person) { return filter.matches(person); })
                : nullptr;
        showGroup();
        if (m_ui->wholeGroupButton->isChecked()) {
            Q_EMIT nameSelectionDidChange();
            chooseGroup();
        }
    });

    // The people are refilled before anyone is told, so a listener that asks for the selection
    // already sees the new group.
    connect(m_ui->groupsList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        showGroup();
        Q_EMIT nameSelectionDidChange();
        chooseGroup();
    });
    connect(m_ui->peopleTable->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        showPerson();
        Q_EMIT nameSelectionDidChange();
        choosePerson();
    });
    connect(m_ui->emailList, &QListWidget::itemSelectionChanged, this, &ContactsWindow::choosePerson);
    // Ticks alter what a group holds but not the selected person, so the pick is announced again
    // only while the whole group is chosen.
    m_people->ticksChanged = [this] {
        updateCount();
        if (m_ui->wholeGroupButton->isChecked()) {
            Q_EMIT nameSelectionDidChange();
            chooseGroup();
        }
    };
    connect(m_ui->searchField, &QLineEdit::textChanged, this, &ContactsWindow::applySearch);
    connect(m_ui->reloadButton, &QPushButton::clicked, this, &ContactsWindow::reloadRequested);
    connect(m_ui->openListButton, &QPushButton::clicked, this, &ContactsWindow::openList);
    connect(m_ui->filesFolderButton, &QPushButton::clicked, this, &ContactsWindow::chooseFilesFolder);
    // The toggle goes out first, then the pick that now counts, so listeners know the mode when
    // the group or person arrives.
    connect(m_ui->wholeGroupButton, &QCheckBox::toggled, this, [this](bool on) {
        Q_EMIT wholeGroupToggled(on);
        if (on)
            chooseGroup();
        else
            choosePerson();
    });
    // activated fires only when the user picks an entry, so filling the boxes in showColumns()
    // does not start another read.
    for (QComboBox* box : {m_ui->addressColumn, m_ui->nameColumn, m_ui->lastNameColumn})
        connect(box, &QComboBox::activated, this, &ContactsWindow::chooseColumns);

    connect(m_loader, &AddressBookLoader::progress, this, [this](qsizetype contacts, qint64 read, qint64 total) {
        m_ui->sourceLabel->setText(tr("Reading %1 contacts…").arg(QLocale().toString(contacts)));
        if (total > 0 && read > 0) {
            m_ui->loadProgress->setRange(0, 1000);
            // Progress is shown in thousandths because byte counts may exceed an int: 3 MB read of
            // 12 MB gives 250. The cap covers a count that runs past the total. Without a known
            // total the bar stays in the busy state set before.
            m_ui->loadProgress->setValue(int(std::min<qint64>(1000, read * 1000 / total)));
        }
    });
    connect(m_loader, &AddressBookLoader::loaded, this, [this](const AddressBook& book, const QString& path) {
        m_ui->loadProgress->hide();
        // The window is filled before loaded() goes out, so its receivers can query the new book.
        setAddressBook(book, path);
        StartupTimeline::mark("address-book-ready");
        Q_EMIT loaded();
    });
}

ContactsWindow::~ContactsWindow() = default;

void ContactsWindow::setAddressBook(AddressBook book, const QString& sourceName)
{
    // A book read at once (a script's pick) is read no earlier than the one still being read, which
    // would only replace it with a second copy of the same list: the queue would then hold one and
    // this window the other.
    m_loader->cancel();
    m_ui->loadProgress->hide();
    {
        // Resetting the models and choosing a row would otherwise run showGroup() and announce
        // picks while book, ticks and columns do not yet belong together.
        const QSignalBlocker groupsBlocker(m_ui->groupsList->selectionModel());
        const QSignalBlocker peopleBlocker(m_ui->peopleTable->selectionModel());
        // The model lets go of the old book before the assignment below replaces the lists it
        // points into.
        m_people->setPeople(nullptr, nullptr, {});
        m_book = std::move(book);
        m_people->setColumns(listHeaders(m_book), groupNamesOf(m_book));
        m_source = sourceName;
        m_loaded = true;
        // Ticks are stored by group and person index and mean nothing in another book; a reload
        // therefore ticks everyone again.
        m_unticked.clear();
        m_groups->setGroups(&m_book.groups());
        // The text in the search field outlives the book, so the new groups are narrowed by it at
        // once.
        m_groups->setNeedle(folded(m_ui->searchField->text().trimmed()), -1);
        m_ui->groupsList->setCurrentIndex(m_groups->index(0, 0));
    }
    QString text = tr("%1 from %2").arg(m_book.summary(), QDir::toNativeSeparators(sourceName));
    // first() must not be asked for more than there are. Of 42 problems the tooltip lists 30 and
    // ends with "…and 12 more".
    QStringList shown = m_book.problems().first(std::min(kShownProblems, m_book.problems().size()));
    if (m_book.problems().size() > kShownProblems)
        shown.append(tr("…and %1 more").arg(m_book.problems().size() - kShownProblems));
    if (!m_book.problems().isEmpty())
        text += tr(" · %1 problems").arg(QLocale().toString(m_book.problems().size()));
    // The problems quote the list's own cells, and the name is a file's: plain text, never markup.
    setPlainText(m_ui->sourceLabel, text);
    setPlainToolTip(m_ui->sourceLabel, shown.join(u'\n'));
    showColumns();
    // A list's columns are what its rows can be chosen by; cards have none.
    QStringList columns;
    // The first person stands for all. value(0) gives an empty Person for an empty book, which
    // leaves no columns and hides the bar. Columns without a title are left out.
    for (const auto& field : m_book.people().value(0).fields)
        if (!field.first.trimmed().isEmpty())
            columns.append(field.first.trimmed());
    m_filterBar->setColumns(columns);
    m_filterBar->setVisible(!columns.isEmpty());
    // The group was chosen above with signals blocked, so the table has to be filled by hand.
    showGroup();
    // Reading the book freed about as much as it kept, and the book this one replaced is gone.
    returnFreedMemory();
}

// Starts reading and leaves the present book on show until the loader's loaded signal replaces it.
// m_source already names the new path by then.
void ContactsWindow::setSource(const QString& path)
{
    m_source = path;
    // An equal minimum and maximum makes the bar a busy indicator, until the first progress report
    // with a known total gives it a range.
    m_ui->loadProgress->setRange(0, 0);
    m_ui->loadProgress->show();
    m_ui->sourceLabel->setText(tr("Reading contacts…"));
    m_loader->load(path);
}

bool ContactsWindow::finishLoading()
{
    return m_loader->finishNow();
}

// -1 stands both for "All Contacts" and for no selection at all, so either shows everyone.
int ContactsWindow::currentGroup() const
{
    const QModelIndexList rows = m_ui->groupsList->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : int(m_groups->groupAt(rows.first().row()));
}

// The list that person indexes refer to: the members of the selected group, or the whole book. The
// reference reaches into m_book and ends with it.
const QList<Person>& ContactsWindow::shownPeople() const
{
    const int group = currentGroup();
    if (group >= 0 && group < m_book.groups().size())
        return m_book.groups().at(group).members;
    return m_book.people();
}

void ContactsWindow::showGroup()
{
    {
        const QSignalBlocker blocker(m_ui->peopleTable->selectionModel());
        const int group = currentGroup();
        // The set of unticked members is created when a group is first shown and found again on
        // later visits, so ticks survive a change of group.
        m_people->setPeople(&shownPeople(), group >= 0 ? &m_unticked[group] : nullptr,
                            folded(m_ui->searchField->text().trimmed()));
    }
    // The reset took the row selection away and the signal was blocked, so the details and
    // addresses of the former person are cleared here.
    showPerson();
    updateCount();
}

void ContactsWindow::showPerson()
{
    // Filling the list and selecting the primary address must not run choosePerson(); callers
    // announce the person themselves.
    const QSignalBlocker blocker(m_ui->emailList);
    m_ui->emailList->clear();
    const QList<Person> records = selectedRecords();
    showDetails(records.isEmpty() ? QList<std::pair<QString, QString>>() : m_people->details(records.first()));
    if (records.isEmpty())
        return;
    const Person& person = records.first();
    for (qsizetype i = 0; i < person.emails.size(); ++i) {
        m_ui->emailList->addItem(person.emails.at(i));
        if (i == person.primaryEmail)
            m_ui->emailList->item(static_cast<int>(i))->setSelected(true);
    }
}

void ContactsWindow::showDetails(const QList<std::pair<QString, QString>>& fields)
{
    QFormLayout* form = m_ui->detailsFormLayout;
    // removeRow() also deletes the labels of the row, so rows do not pile up from one person to
    // the next.
    while (form->rowCount() > 0)
        form->removeRow(0);
    m_details = fields;
    if (fields.isEmpty()) {
        auto* none = new QLabel(m_ui->detailsForm);
        none->setWordWrap(true);
        none->setEnabled(false);
        setPlainText(none, tr("Select a person to see what the list holds for them."));
        form->addRow(none);
        return;
    }
    // Titles and values are the list's own text: plain, never markup, and selectable for copying.
    for (const auto& [title, value] : fields) {
        auto* titleLabel = new QLabel(m_ui->detailsForm);
        setPlainText(titleLabel, tr("%1:").arg(singleLine(title, 200)));
        auto* valueLabel = new QLabel(m_ui->detailsForm);
        valueLabel->setWordWrap(true);
        valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        setPlainText(valueLabel, value);
        form->addRow(titleLabel, valueLabel);
    }
}

// Narrows groups and people without announcing anything: typing a search does not change who was
// picked. Rows shift, so the selected person is remembered by index and looked up again
// afterwards.
void ContactsWindow::applySearch()
{
    const QString needle = folded(m_ui->searchField->text().trimmed());
    const QList<Person> before = selectedRecords();
    const qsizetype selectedPerson = selectedPersonRow();
    {
        const QSignalBlocker groupsBlocker(m_ui->groupsList->selectionModel());
        // Read before setNeedle(), because the reset there drops the selection.
        const int group = currentGroup();
        m_groups->setNeedle(needle, group);
        // setNeedle() kept the selected group in the list, so rowOf() finds it; "All Contacts" has
        // no group index and is row 0 itself.
        m_ui->groupsList->setCurrentIndex(m_groups->index(group < 0 ? 0 : m_groups->rowOf(group), 0));
    }
    const QSignalBlocker peopleBlocker(m_ui->peopleTable->selectionModel());
    m_people->setNeedle(needle);
    // Someone who still matches is selected again, and the details already show them. If the
    // search hid them, showPerson() empties the details; with nobody selected before, there is
    // nothing to clear.
    if (const QModelIndex shown = shownIndexOf(selectedPerson); shown.isValid())
        m_ui->peopleTable->setCurrentIndex(shown);
    else if (!before.isEmpty())
        showPerson();
}

// Counts who would be in the group when chosen, whatever the search hides: with 10 members and 3
// unticked it says "7 of 10". For "All Contacts" it gives the size of the whole book.
void ContactsWindow::updateCount()
{
    const int group = currentGroup();
    if (group < 0) {
        m_ui->countLabel->setText(tr("%Ln people", nullptr, int(m_book.people().size())));
        return;
    }
    const QList<Person>& people = m_book.groups().at(group).members;
    const qsizetype members = people.size();
    const RecipientFilter filter = m_filterBar->filter();
    qsizetype ticked = members - m_unticked.value(group).size();
    // An unticked member may also fail the filter, so the two cannot be subtracted one after the
    // other; each member is tested for both.
    if (filter.isActive()) {
        ticked = 0;
        for (qsizetype i = 0; i < members; ++i)
            ticked += !m_unticked.value(group).contains(i) && filter.matches(people.at(i)) ? 1 : 0;
    }
    m_ui->countLabel->setText(tr("%1 of %2").arg(QLocale().toString(ticked), QLocale().toString(members)));
}

void ContactsWindow::showColumns()
{
    const std::optional<CsvListInfo>& info = m_book.listInfo();
    m_ui->columnsPane->setVisible(info.has_value());
    if (!info)
        return;
    const QStringList headers = listHeaders(m_book);
    // Each entry carries its column number as data, because rows and columns differ by one where
    // "(none)" comes first: column 2 is then in row 3. "(none)" carries -1, the value that stands
    // for no column.
    auto fill = [&headers](QComboBox* box, bool none, int current) {
        const QSignalBlocker blocker(box);
        box->clear();
        if (none)
            box->addItem(tr("(none)"), -1);
        for (int i = 0; i < headers.size(); ++i)
            box->addItem(headers.at(i), i);
        // A column number that no entry carries falls back to the first entry.
        box->setCurrentIndex(std::max(0, box->findData(current)));
    };
    fill(m_ui->addressColumn, false, info->columns.address);
    fill(m_ui->nameColumn, true, info->columns.name);
    fill(m_ui->lastNameColumn, true, info->columns.lastName);

    // Only a list that names files for its people has a folder they must come from.
    const bool namesFiles = std::any_of(m_book.people().cbegin(), m_book.people().cend(),
                                        [](const Person& person) { return !person.attachmentFolder.isEmpty(); });
    m_ui->filesFolderButton->setVisible(namesFiles);
    setPlainToolTip(m_ui->filesFolderButton,
                    tr("The files this list attaches may come only from %1 and its subfolders. Click to choose "
                       "another folder.")
                        .arg(QDir::toNativeSeparators(listFilesFolder(m_source))));
}

void ContactsWindow::chooseFilesFolder()
{
    const QString folder =
        QFileDialog::getExistingDirectory(this, tr("Folder of the List's Files"), listFilesFolder(m_source));
    // Cancelling leaves both the folder and the list as they are.
    if (folder.isEmpty())
        return;
    setListFilesFolder(m_source, folder);
    setSource(m_source);
}

void ContactsWindow::chooseColumns()
{
    const std::optional<CsvListInfo>& info = m_book.listInfo();
    if (!info)
        return;
    // The data of the entries is read, not their position, so "(none)" comes out as -1.
    const CsvColumns columns{m_ui->addressColumn->currentData().toInt(), m_ui->nameColumn->currentData().toInt(),
                             m_ui->lastNameColumn->currentData().toInt()};
    // The choice is stored with the source and its headers, and also handed to load() below, so
    // this read uses it directly.
    saveCsvColumns(m_source, info->headers, columns);
    m_ui->loadProgress->setRange(0, 0);
    m_ui->loadProgress->show();
    m_loader->load(m_source, columns);
}

void ContactsWindow::openList()
{
    const QString folder = QFileInfo(m_source).absolutePath();
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open List"), folder, tr("Recipient lists (*.csv *.tsv);;vCards (*.vcf *.vcard);;All files (*)"));
    if (path.isEmpty())
        return;
    setSource(path);
    // Tells that a file was picked, right after reading was asked for; loaded() is the signal for
    // a book that is ready.
    Q_EMIT sourceOpened(path);
}

// Emits nothing for "All Contacts", which is not a group. The group sent holds only its ticked
// members that pass the row filter.
void ContactsWindow::chooseGroup()
{
    const QList<Group> groups = selectedGroups();
    if (!groups.isEmpty())
        Q_EMIT groupChosen(groups.first());
}

void ContactsWindow::choosePerson()
{
    const QList<Person> records = selectedRecords();
    if (records.isEmpty())
        return;
    // The value the user clicked last, when it is selected; several may be.
    const QListWidgetItem* current = m_ui->emailList->currentItem();
    const QStringList values = selectedValues();
    // The primary address is the last resort, used when no address is selected; a person without
    // any is announced with an empty one.
    QString address = records.first().primaryAddress().value_or(QString());
    if (current && current->isSelected())
        address = current->text();
    else if (!values.isEmpty())
        address = values.first();
    Q_EMIT personChosen(records.first(), address);
}

// Gives an index into shownPeople(), not a row on screen: the proxy undoes the sorting and
// sourceRow() the search. -1 means nobody is selected.
qsizetype ContactsWindow::selectedPersonRow() const
{
    const QModelIndexList rows = m_ui->peopleTable->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : m_people->sourceRow(m_peopleSorted->mapToSource(rows.first()).row());
}

// The way back from selectedPersonRow(), with an invalid index for a person the search or the row
// filter hides.
QModelIndex ContactsWindow::shownIndexOf(qsizetype person) const
{
    const int row = person < 0 ? -1 : m_people->rowOf(person);
    return row < 0 ? QModelIndex() : m_peopleSorted->mapFromSource(m_people->index(row, 0));
}

// Returns a copy, which stays usable when the models are reset or the book is replaced.
QList<Person> ContactsWindow::selectedRecords() const
{
    const qsizetype source = selectedPersonRow();
    const QList<Person>& people = shownPeople();
    if (source < 0 || source >= people.size())
        return {};
    return {people.at(source)};
}

// Holds one group at most. The search plays no part, so members it hides are included: of 10
// members with 3 unticked and 4 of the others passing the row filter, those 4 are returned. With
// everyone unticked the group comes back without members.
QList<Group> ContactsWindow::selectedGroups() const
{
    const int group = currentGroup();
    if (group < 0 || group >= m_book.groups().size())
        return {};
    const Group& whole = m_book.groups().at(group);
    const QSet<qsizetype> unticked = m_unticked.value(group);
    const RecipientFilter filter = m_filterBar->filter();
    if (unticked.isEmpty() && !filter.isActive())
        return {whole};
    Group chosen{whole.name, {}};
    chosen.members.reserve(whole.members.size() - unticked.size());
    for (qsizetype i = 0; i < whole.members.size(); ++i) {
        // This also runs when only ticks are in play, so it relies on an inactive filter matching
        // everyone.
        if (!unticked.contains(i) && filter.matches(whole.members.at(i)))
            chosen.members.append(whole.members.at(i));
    }
    return {chosen};
}

RecipientFilter ContactsWindow::rowFilter() const
{
    return m_filterBar->filter();
}

RecipientFilterBar* ContactsWindow::filterBar() const
{
    return m_filterBar;
}

QStringList ContactsWindow::selectedValues() const
{
    QStringList values;
    for (int i = 0; i < m_ui->emailList->count(); ++i) {
        if (m_ui->emailList->item(i)->isSelected())
            values << m_ui->emailList->item(i)->text();
    }
    return values;
}

// Takes the exact name, and the first group when several share it. The selection made here is
// announced like a click.
bool ContactsWindow::selectGroup(const QString& name)
{
    for (qsizetype i = 0; i < m_book.groups().size(); ++i) {
        if (m_book.groups().at(i).name != name)
            continue;
        // Clearing the field runs applySearch() at once, so the group has a row by the time the
        // next line asks for it.
        if (m_groups->rowOf(i) < 0)
            m_ui->searchField->clear();
        m_ui->groupsList->setCurrentIndex(m_groups->index(m_groups->rowOf(i), 0));
        return true;
    }
    return false;
}

void ContactsWindow::selectAllContacts()
{
    m_ui->groupsList->setCurrentIndex(m_groups->index(0, 0));
}

// Looks only among the people of the selected group, or everyone under "All Contacts". Any of a
// person's addresses counts, whatever its case, and the first match wins.
bool ContactsWindow::selectPerson(const QString& address)
{
    const QList<Person>& people = shownPeople();
    for (qsizetype i = 0; i < people.size(); ++i) {
        if (!people.at(i).emails.contains(address, Qt::CaseInsensitive))
            continue;
        if (m_people->rowOf(i) < 0)
            m_ui->searchField->clear();
        m_ui->peopleTable->setCurrentIndex(shownIndexOf(i));
        return true;
    }
    return false;
}

void ContactsWindow::selectValue(int row)
{
    m_ui->emailList->setCurrentRow(row);
}

void ContactsWindow::setWholeGroup(bool on)
{
    m_ui->wholeGroupButton->setChecked(on);
}

void ContactsWindow::searchFor(const QString& text)
{
    m_ui->searchField->setText(text);
}

// Checks all three titles before touching a box, so a false result leaves the choice as it was.
bool ContactsWindow::selectColumns(const QString& address, const QString& name, const QString& lastName)
{
    const std::pair<QComboBox*, const QString&> choices[] = {
        {m_ui->addressColumn, address}, {m_ui->nameColumn, name}, {m_ui->lastNameColumn, lastName}};
    for (const auto& [box, title] : choices) {
        if (box->findText(title) < 0)
            return false;
    }
    for (const auto& [box, title] : choices)
        box->setCurrentIndex(box->findText(title));
    // Setting an index from code does not emit activated, so the new columns are applied by hand.
    chooseColumns();
    return true;
}

QStringList ContactsWindow::selectedColumns() const
{
    // The pane is hidden for a source without list columns. isHidden() tells this even while the
    // window itself is not shown.
    if (m_ui->columnsPane->isHidden())
        return {};
    return {m_ui->addressColumn->currentText(), m_ui->nameColumn->currentText(), m_ui->lastNameColumn->currentText()};
}

QAbstractItemModel* ContactsWindow::groupModel() const
{
    return m_groups;
}

QAbstractItemModel* ContactsWindow::peopleModel() const
{
    // The proxy is handed out, so its rows are in the order on screen and are not indexes into the
    // book.
    return m_peopleSorted;
}

QString ContactsWindow::sourceText() const
{
    return m_ui->sourceLabel->text();
}

QString ContactsWindow::countText() const
{
    return m_ui->countLabel->text();
}
