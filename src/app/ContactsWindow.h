#pragma once

#include "AddressBook.h"
#include "RecipientFilter.h"

#include <QHash>
#include <QScopedPointer>
#include <QSet>
#include <QWidget>

namespace Ui {
class ContactsWindow;
}
class AddressBookLoader;
class GroupListModel;
class QAbstractItemModel;
class QModelIndex;
class QSortFilterProxyModel;
class PeopleTableModel;
class RecipientFilterBar;

/// The people picker: the address book's groups, the people of the selected group (or everyone),
/// and the selected person's e-mail values, with a search over names and addresses. In a group,
/// members can be unticked to leave them out of this run. At most one group and one person are
/// selected at a time. Every change of selection is reported by one of the notifications, and the
/// choice itself is handed over with personChosen or groupChosen.
class ContactsWindow : public QWidget
{
    Q_OBJECT

public:
    explicit ContactsWindow(QWidget* parent = nullptr);
    ~ContactsWindow() override;

    /// Shows a book read elsewhere, at once.
    void setAddressBook(AddressBook book, const QString& sourceName);
    /// (Re)reads the vCard folder or file, or the CSV/TSV list, off this thread; the window stays
    /// usable and shows the progress, and loaded() follows when reading ends.
    void setSource(const QString& path);
    /// Waits for the read of the source under way and shows what it read; false when none is.
    bool finishLoading();
    const QString& source() const { return m_source; }
    const AddressBook& addressBook() const { return m_book; }
    bool isLoaded() const { return m_loaded; }

    /// The selected person, if any (a list of at most one).
    QList<Person> selectedRecords() const;
    /// The rows a group is narrowed to, as the filter bar says; inactive for every row.
    RecipientFilter rowFilter() const;
    RecipientFilterBar* filterBar() const;
    /// The selected group, if any (a list of at most one), without its unticked members and the
    /// rows the filter leaves out.
    QList<Group> selectedGroups() const;
    /// The selected e-mail values of the selected person.
    QStringList selectedValues() const;

    /// Selection by code, as the user would make it.
    bool selectGroup(const QString& name);
    /// All Contacts, which is no group.
    void selectAllContacts();
    bool selectPerson(const QString& address);
    void selectValue(int row);
    /// Ticks or unticks "Whole Group".
    void setWholeGroup(bool on);
    /// Filters the groups and people as the search field does while it is typed in.
    void searchFor(const QString& text);
    /// For a CSV/TSV list: picks the columns of the address, the name and the last name by their
    /// titles as the lists show them, and reads the list again; false when one is not there.
    bool selectColumns(const QString& address, const QString& name, const QString& lastName);
    /// The titles of those columns as chosen, none while the source is no list.
    QStringList selectedColumns() const;

    /// The rows of the group list and the people table as shown (sorted as the user chose); the
    /// people's columns are a list's own, or a card's name, address and groups; in a group, the first
    /// column has ticks.
    QAbstractItemModel* groupModel() const;
    QAbstractItemModel* peopleModel() const;
    /// The selected person's fields as the details pane shows them, title to value; none without a
    /// selection.
    const QList<std::pair<QString, QString>>& shownDetails() const { return m_details; }
    /// What the source line says: the book's summary and source, or the reading under way.
    QString sourceText() const;
    /// The count under the people: ticked of all in a group, else everyone.
    QString countText() const;

Q_SIGNALS:
    void nameSelectionDidChange();
    void reloadRequested();
    void wholeGroupToggled(bool on);
    /// A person was picked, with the chosen e-mail value. Whether a pick queues the whole group or
    /// names one person is the whole-group setting's to say, not the window's.
    void personChosen(const Person& person, const QString& address);
    /// A group was picked, or its ticks changed; unticked members are left out.
    void groupChosen(const Group& group);
    /// Reading through setSource has ended and the window shows the result.
    void loaded();
    /// The user opened another list or vCard source in this window.
    void sourceOpened(const QString& path);

private:
    void showGroup();
    void showPerson();
    void showDetails(const QList<std::pair<QString, QString>>& fields);
    void applySearch();
    void updateCount();
    void showColumns();
    void chooseColumns();
    /// Lets the user pick the folder a list's per-person files may come from, and reads it again.
    void chooseFilesFolder();
    void openList();
    void chooseGroup();
    void choosePerson();
    int currentGroup() const;                         ///< index into the book's groups, -1 for everyone
    qsizetype selectedPersonRow() const;              ///< index into shownPeople(), -1 for none
    QModelIndex shownIndexOf(qsizetype person) const; ///< the table's row of a shownPeople() index
    const QList<Person>& shownPeople() const;

    QScopedPointer<Ui::ContactsWindow> m_ui;
    GroupListModel* m_groups;                        // owned by this window
    PeopleTableModel* m_people;                      // owned by this window
    QSortFilterProxyModel* m_peopleSorted = nullptr; // owned by the people table
    AddressBookLoader* m_loader;                     // owned by this window
    RecipientFilterBar* m_filterBar;                 // owned by this window
    AddressBook m_book;
    QHash<qsizetype, QSet<qsizetype>> m_unticked; // per group: the members left out of this run
    QList<std::pair<QString, QString>> m_details;
    QString m_source;
    bool m_loaded = false;
};
