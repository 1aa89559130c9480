#include "ContactsWindow.h"

#include "ui_ContactsWindow.h"

#include <QListWidget>
#include <QSignalBlocker>

ContactsWindow::ContactsWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_ui(new Ui::ContactsWindow)
{
    m_ui->setupUi(this);
    m_ui->splitter->setSizes({180, 260, 260});
    for (QListWidget* list : {m_ui->groupsList, m_ui->peopleList})
        list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_ui->emailList->setSelectionMode(QAbstractItemView::ExtendedSelection);

    connect(m_ui->groupsList, &QListWidget::itemSelectionChanged, this, [this] {
        showGroup();
        Q_EMIT nameSelectionDidChange();
    });
    connect(m_ui->peopleList, &QListWidget::itemSelectionChanged, this, [this] {
        showPerson();
        Q_EMIT nameSelectionDidChange();
    });
    connect(m_ui->emailList, &QListWidget::itemSelectionChanged, this, &ContactsWindow::valueSelectionDidChange);
    connect(m_ui->reloadButton, &QPushButton::clicked, this, &ContactsWindow::reloadRequested);
    connect(m_ui->wholeGroupButton, &QCheckBox::toggled, this, &ContactsWindow::wholeGroupToggled);
}

ContactsWindow::~ContactsWindow() = default;

void ContactsWindow::setAddressBook(AddressBook book, const QString& sourceName)
{
    m_book = std::move(book);
    m_loaded = true;
    {
        const QSignalBlocker blocker(m_ui->groupsList);
        m_ui->groupsList->clear();
        m_ui->groupsList->addItem(tr("All Contacts"));
        for (const Group& group : m_book.groups())
            m_ui->groupsList->addItem(tr("%1 (%2)").arg(group.name).arg(group.members.size()));
        m_ui->groupsList->setCurrentRow(0);
    }
    m_ui->sourceLabel->setText(tr("%1 people from %2").arg(m_book.people().size()).arg(sourceName));
    showGroup();
}

const QList<Person>& ContactsWindow::shownPeople() const
{
    const int row = m_ui->groupsList->currentRow();
    if (row >= 1 && row <= m_book.groups().size())
        return m_book.groups().at(row - 1).members;
    return m_book.people();
}

void ContactsWindow::showGroup()
{
    const QSignalBlocker blocker(m_ui->peopleList);
    m_ui->peopleList->clear();
    for (const Person& person : shownPeople()) {
        const QString name = person.fullName();
        m_ui->peopleList->addItem(name.isEmpty() ? tr("(no name)") : name);
    }
    showPerson();
}

void ContactsWindow::showPerson()
{
    const QSignalBlocker blocker(m_ui->emailList);
    m_ui->emailList->clear();
    const QList<Person> records = selectedRecords();
    if (records.isEmpty())
        return;
    const Person& person = records.first();
    for (qsizetype i = 0; i < person.emails.size(); ++i) {
        m_ui->emailList->addItem(person.emails.at(i));
        if (i == person.primaryEmail)
            m_ui->emailList->item(static_cast<int>(i))->setSelected(true);
    }
}

QList<Person> ContactsWindow::selectedRecords() const
{
    const QList<QListWidgetItem*> items = m_ui->peopleList->selectedItems();
    if (items.isEmpty())
        return {};
    const int row = m_ui->peopleList->row(items.first());
    const QList<Person>& people = shownPeople();
    if (row < 0 || row >= people.size())
        return {};
    return {people.at(row)};
}

QList<Group> ContactsWindow::selectedGroups() const
{
    const QList<QListWidgetItem*> items = m_ui->groupsList->selectedItems();
    if (items.isEmpty())
        return {};
    const int row = m_ui->groupsList->row(items.first());
    if (row < 1 || row > m_book.groups().size())
        return {};
    return {m_book.groups().at(row - 1)};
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

bool ContactsWindow::selectGroup(const QString& name)
{
    for (qsizetype i = 0; i < m_book.groups().size(); ++i) {
        if (m_book.groups().at(i).name == name) {
            m_ui->groupsList->setCurrentRow(static_cast<int>(i) + 1);
            return true;
        }
    }
    return false;
}

bool ContactsWindow::selectPerson(const QString& address)
{
    const QList<Person>& people = shownPeople();
    for (qsizetype i = 0; i < people.size(); ++i) {
        if (people.at(i).emails.contains(address, Qt::CaseInsensitive)) {
            m_ui->peopleList->setCurrentRow(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

void ContactsWindow::selectValue(int row)
{
    m_ui->emailList->setCurrentRow(row);
}

bool ContactsWindow::isKeyWindow() const
{
    return isActiveWindow();
}
