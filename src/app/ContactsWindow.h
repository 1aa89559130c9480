#pragma once

#include "AddressBook.h"

#include <QScopedPointer>
#include <QWidget>

namespace Ui {
class ContactsWindow;
}

/// The people picker: the address book's groups, the people of the selected group (or everyone),
/// and the selected person's e-mail values. At most one group and one person are selected at a
/// time. Every change of selection is reported by one of the notifications.
class ContactsWindow : public QWidget
{
    Q_OBJECT

public:
    explicit ContactsWindow(QWidget* parent = nullptr);
    ~ContactsWindow() override;

    void setAddressBook(AddressBook book, const QString& sourceName);
    const AddressBook& addressBook() const { return m_book; }
    bool isLoaded() const { return m_loaded; }

    /// The selected person, if any (a list of at most one).
    QList<Person> selectedRecords() const;
    /// The selected group, if any (a list of at most one).
    QList<Group> selectedGroups() const;
    /// The selected e-mail values of the selected person.
    QStringList selectedValues() const;

    /// Selection by code, as the user would make it.
    bool selectGroup(const QString& name);
    bool selectPerson(const QString& address);
    void selectValue(int row);

    /// Whether the user is working in this window.
    bool isKeyWindow() const;

    Ui::ContactsWindow& ui() { return *m_ui; }

Q_SIGNALS:
    void nameSelectionDidChange();
    void valueSelectionDidChange();
    void reloadRequested();
    void wholeGroupToggled(bool on);

private:
    void showGroup();
    void showPerson();
    const QList<Person>& shownPeople() const;

    QScopedPointer<Ui::ContactsWindow> m_ui;
    AddressBook m_book;
    bool m_loaded = false;
};
