#pragma once

#include "CsvList.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

/// One person of the address book, as read from a card or a row of a list.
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
    /// A list row's columns, header to value, in column order; empty for a card.
    QList<std::pair<QString, QString>> fields;
    /// Extra files for this recipient, absolute paths as the list names them; each is checked
    /// against attachmentFolder (checkListFile) before it is attached.
    QStringList attachments;
    /// The folder the list allows those files from; empty when the person has none.
    QString attachmentFolder;

    /// The primary e-mail address; none when the person has no e-mail.
    std::optional<QString> primaryAddress() const;
    /// First and last name joined by one blank, the one present when the other is missing, else the
    /// formatted name, else the primary address, else no text.
    QString fullName() const;
    /// The value of the first field whose header is the name (case-insensitive); none when there is
    /// no such column.
    std::optional<QString> field(QStringView header) const;

    bool operator==(const Person&) const = default;
};

/// One group of the address book, its members in the order the source gives them: the group card's
/// member lines, or file order for a category.
struct Group
{
    QString name;
    QList<Person> members;
};

/// How a source is read.
struct AddressBookReadOptions
{
    /// For a CSV or TSV list: the columns to use instead of the ones saved for it or detected.
    std::optional<CsvColumns> columns;
    /// Told the contacts read so far and how many of the source's bytes were passed, now and in all;
    /// answers false to stop reading. Called on the reading thread.
    std::function<bool(qsizetype contacts, qint64 bytesRead, qint64 bytesTotal)> progress;
};

/// The people and groups of a vCard source: a folder of .vcf files, read with its subfolders in the
/// order of their paths (the vdir layout sync tools write, one address book per subfolder), or one
/// .vcf file. Groups come from group cards (KIND:group or X-ADDRESSBOOKSERVER-KIND:group, members
/// by MEMBER or X-ADDRESSBOOKSERVER-MEMBER as urn:uuid: or mailto: references) and from CATEGORIES,
/// each category a group, and from Evolution contact lists (X-EVOLUTION-LIST, members as e-mail
/// values). One person per UID, also across files; a group never holds an address twice. A path
/// ending in .csv or .tsv is a recipient list instead (readCsvList). Whatever could not be read is
/// skipped and described in problems().
class AddressBook
{
public:
    /// ~/.local/share/contacts
    static QString defaultPath();

    /// Reads the folder or file at the path; a leading "~/" stands for the home folder.
    static AddressBook load(const QString& path, const AddressBookReadOptions& options = {});
    /// Whether the path names a CSV or TSV list rather than vCards.
    static bool isList(const QString& path);
    /// Reads the cards of one text; sourceName names it in problems.
    static AddressBook fromData(QByteArrayView data, const QString& sourceName);

    /// In source order: files in path order, cards in file order. Group cards are not people.
    const QList<Person>& people() const { return m_people; }
    /// In the order each group first appears in the source.
    const QList<Group>& groups() const { return m_groups; }
    /// User-readable descriptions of what was skipped, localized, in the order they happened.
    const QStringList& problems() const { return m_problems; }
    /// For a list: what was detected and which columns were used.
    const std::optional<CsvListInfo>& listInfo() const { return m_listInfo; }
    /// One line on what was read, e.g. "Semicolon-separated, Windows-1252, 152 rows" or
    /// "12 vCard files, 40 people".
    QString summary() const;
    /// False when reading was stopped through the progress callback.
    bool isComplete() const { return m_complete; }

private:
    class Builder;

    QList<Person> m_people;
    QList<Group> m_groups;
    QStringList m_problems;
    std::optional<CsvListInfo> m_listInfo;
    qsizetype m_files = 0;
    bool m_complete = true;
};
