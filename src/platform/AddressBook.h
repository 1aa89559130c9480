#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

/// One person of the address book, as read from a card.
struct Person
{
    QString uid;           ///< the card's UID as written, empty when it has none
    QString firstName;     ///< N's given name
    QString lastName;      ///< N's family name
    QString formattedName; ///< FN, else the organisation
    QStringList emails;    ///< the e-mail values in card order, trimmed, empty ones left out
    /// Index into emails of the primary entry: the most preferred one (PREF, TYPE=pref, a 2.1 PREF),
    /// else the first; -1 when there are no e-mails.
    qsizetype primaryEmail = -1;

    /// The primary e-mail address; none when the person has no e-mail.
    std::optional<QString> primaryAddress() const;
    /// First and last name joined by one blank, the one present when the other is missing, else the
    /// formatted name, else the primary address, else no text.
    QString fullName() const;
};

/// One group of the address book, its members in the order the source gives them: the group card's
/// member lines, or file order for a category.
struct Group
{
    QString name;
    QList<Person> members;
};

/// The people and groups of a vCard source: a folder of .vcf files, read with its subfolders in the
/// order of their paths (the vdir layout sync tools write, one address book per subfolder), or one
/// .vcf file. Groups come from group cards (KIND:group or X-ADDRESSBOOKSERVER-KIND:group, members
/// by MEMBER or X-ADDRESSBOOKSERVER-MEMBER as urn:uuid: or mailto: references) and from CATEGORIES,
/// each category a group. Whatever could not be read is skipped and described in problems().
class AddressBook
{
public:
    /// ~/.local/share/contacts
    static QString defaultPath();

    /// Reads the folder or file at the path; a leading "~/" stands for the home folder.
    static AddressBook load(const QString& path);
    /// Reads the cards of one text; sourceName names it in problems.
    static AddressBook fromData(QByteArrayView data, const QString& sourceName);

    /// In source order: files in path order, cards in file order. Group cards are not people.
    const QList<Person>& people() const { return m_people; }
    /// In the order each group first appears in the source.
    const QList<Group>& groups() const { return m_groups; }
    /// User-readable descriptions of what was skipped, localized, in the order they happened.
    const QStringList& problems() const { return m_problems; }

private:
    class Builder;

    QList<Person> m_people;
    QList<Group> m_groups;
    QStringList m_problems;
};
