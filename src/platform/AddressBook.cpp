#include "AddressBook.h"

#include "EmailAddress.h"

#include "LocalizedStrings.h"
#include "VCard.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QUrl>
#include <algorithm>

namespace {

// Bounds that no real address book comes near; they keep a broken or hostile source from taking
// all memory. Past the card bound reading stops and says so; past the others extras are left out.
// A file's size is not bounded: it is mapped, not copied, and media values are passed over unread.
constexpr qsizetype kMaxCards = 500000;
constexpr qsizetype kMaxGroups = 10000;
constexpr qsizetype kMaxMemberships = 1000000;
constexpr qsizetype kMaxCategoriesPerPerson = 64;
// Problems of one file past this many are summed up in one line.
constexpr qsizetype kMaxProblemsPerFile = 20;
// How many cards pass between two progress reports.
constexpr qsizetype kProgressEvery = 512;

QString displayPath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

/// A UID or a urn:uuid: reference in the form both are compared in.
QString uidKey(QStringView text)
{
    text = text.trimmed();
    if (text.startsWith(u"urn:uuid:", Qt::CaseInsensitive))
        text = text.sliced(9);
    return text.toString().toLower();
}

bool isTrue(const QString& text)
{
    return text.compare(u"true", Qt::CaseInsensitive) == 0;
}

bool isEvolutionList(const VCard& card)
{
    return isTrue(card.text(u"X-EVOLUTION-LIST"));
}

bool isGroupCard(const VCard& card)
{
    return card.text(u"KIND").compare(u"group", Qt::CaseInsensitive) == 0 ||
           card.text(u"X-ADDRESSBOOKSERVER-KIND").compare(u"group", Qt::CaseInsensitive) == 0 || isEvolutionList(card);
}

QString joinedNonEmpty(const QStringList& parts)
{
    QStringList kept;
    for (const QString& part : parts) {
        if (!part.trimmed().isEmpty())
            kept.append(part.trimmed());
    }
    return kept.join(u' ');
}

/// An e-mail value as cards write it: a bare address, "Name <addr>", "mailto:addr".
using MailboxValue = Mailbox;

std::optional<MailboxValue> mailboxIn(const QString& value)
{
    std::optional<Mailbox> mailbox = parseMailbox(value.trimmed());
    if (!mailbox || !isValidAddress(mailbox->address))
        return std::nullopt;
    return mailbox;
}

struct CardPerson
{
    Person person;
    QStringList categories;
    QStringList invalidEmails;
};

CardPerson personFromCard(const VCard& card)
{
    CardPerson read;
    Person& person = read.person;
    person.uid = card.text(u"UID");
    if (const VCardProperty* name = card.property(u"N")) {
        const QStringList parts = name->components();
        person.lastName = parts.value(0).trimmed();
        person.firstName = parts.value(1).trimmed();
    }
    person.formattedName = card.text(u"FN");
    if (person.formattedName.isEmpty())
        person.formattedName = joinedNonEmpty({person.firstName, person.lastName});
    if (person.formattedName.isEmpty()) {
        if (const VCardProperty* organisation = card.property(u"ORG"))
            person.formattedName = organisation->components().value(0).trimmed();
    }

    std::optional<int> bestRank;
    for (const VCardProperty& property : card.properties) {
        if (property.name == u"EMAIL") {
            const QString written = property.text().trimmed();
            if (written.isEmpty())
                continue;
            const std::optional<MailboxValue> mailbox = mailboxIn(written);
            if (!mailbox) {
                read.invalidEmails.append(written);
                continue;
            }
            if (person.emails.contains(mailbox->address, Qt::CaseInsensitive))
                continue;
            const std::optional<int> rank = property.preference();
            if (rank && (!bestRank || *rank < *bestRank)) {
                bestRank = rank;
                person.primaryEmail = person.emails.size();
            }
            person.emails.append(mailbox->address);
        } else if (property.name == u"CATEGORIES") {
            for (QString& category : property.listValues()) {
                if (read.categories.size() < kMaxCategoriesPerPerson && !read.categories.contains(category))
                    read.categories.append(std::move(category));
            }
        }
    }
    if (person.primaryEmail < 0 && !person.emails.isEmpty())
        person.primaryEmail = 0;
    return read;
}

bool isEmpty(const Person& person)
{
    return person.firstName.isEmpty() && person.lastName.isEmpty() && person.formattedName.isEmpty() &&
           person.emails.isEmpty();
}

/// The person with the given one of their addresses as the primary one.
Person withPrimary(Person person, const QString& address)
{
    for (qsizetype i = 0; i < person.emails.size(); ++i) {
        if (person.emails.at(i).compare(address, Qt::CaseInsensitive) == 0) {
            person.primaryEmail = i;
            break;
        }
    }
    return person;
}

QString issueText(const VCardIssue& issue, const QString& source)
{
    const QString line = QString::number(issue.line);
    switch (issue.kind) {
    case VCardIssue::Kind::BadLine:
        return issue.card.isEmpty()
                   ? localizedString(
                         QT_TRANSLATE_NOOP("LocalizedStrings", "Skipped line %1 of %2: it is no vCard property"))
                         .arg(line, source)
                   : localizedString(
                         QT_TRANSLATE_NOOP("LocalizedStrings",
                                           "Skipped line %1 of %2 in the card \"%3\": it is no vCard property"))
                         .arg(line, source, issue.card);
    case VCardIssue::Kind::Unterminated:
        return issue.card.isEmpty()
                   ? localizedString(QT_TRANSLATE_NOOP(
                                         "LocalizedStrings",
                                         "Left out the card at line %1 of %2: it has no END:VCARD and may be cut off"))
                         .arg(line, source)
                   : localizedString(
                         QT_TRANSLATE_NOOP("LocalizedStrings",
                                           "Left out the card \"%3\" at line %1 of %2: it has no END:VCARD and may be "
                                           "cut off"))
                         .arg(line, source, issue.card);
    case VCardIssue::Kind::ControlCharacters:
        return localizedString(
                   QT_TRANSLATE_NOOP("LocalizedStrings", "Line %1 of %2 held control characters; they were removed"))
            .arg(line, source);
    case VCardIssue::Kind::TooLong:
        break;
    }
    return localizedString(
               QT_TRANSLATE_NOOP("LocalizedStrings", "Left out the card at line %1 of %2: it has too many lines"))
        .arg(line, source);
}

} // namespace

std::optional<QString> Person::primaryAddress() const
{
    if (primaryEmail < 0 || primaryEmail >= emails.size())
        return std::nullopt;
    return emails.at(primaryEmail);
}

QString Person::fullName() const
{
    if (!firstName.isEmpty() && !lastName.isEmpty())
        return firstName + u' ' + lastName;
    if (!firstName.isEmpty())
        return firstName;
    if (!lastName.isEmpty())
        return lastName;
    if (!formattedName.isEmpty())
        return formattedName;
    return primaryAddress().value_or(QString());
}

std::optional<QString> Person::field(QStringView header) const
{
    for (const auto& [name, value] : fields) {
        if (name.compare(header, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

/// Collects people and groups card by card; group cards are resolved once every card is known,
/// since a group may name people of later files.
/// Collects people and groups card by card; group cards are resolved once every card is known,
/// since a group may name people of later files.
class AddressBook::Builder
{
public:
    explicit Builder(const AddressBookReadOptions& options)
        : m_options(options)
    {
    }

    void readPath(const QString& typedPath)
    {
        const QString path =
            typedPath.startsWith(QStringLiteral("~/")) ? QDir::homePath() + typedPath.sliced(1) : typedPath;
        const QFileInfo info(path);
        if (!info.exists()) {
            problem(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Could not find the address book %1"))
                        .arg(displayPath(path)));
        } else if (info.isDir() && !(info.isReadable() && info.isExecutable())) {
            problem(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Could not read the address book folder %1"))
                        .arg(displayPath(path)));
        } else if (info.isDir()) {
            QList<std::pair<QString, qint64>> files;
            QDirIterator it(path, {QStringLiteral("*.vcf"), QStringLiteral("*.vcard")}, QDir::Files | QDir::System,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                it.next();
                files.append({it.filePath(), it.fileInfo().size()});
                m_totalBytes += files.back().second;
            }
            std::sort(files.begin(), files.end());
            for (const auto& [file, size] : std::as_const(files)) {
                if (m_stopped)
                    break;
                readFile(file);
                m_doneBytes += size;
            }
        } else if (isList(path)) {
            m_totalBytes = info.size();
            readList(path);
        } else {
            m_totalBytes = info.size();
            readFile(path);
        }
    }

    void readData(QByteArrayView data, const QString& sourceName)
    {
        if (m_stopped)
            return;
        ++m_book.m_files;
        m_fileProblems = 0;
        const QString source = displayPath(sourceName);
        m_source = source;
        bool tooManyCards = false;
        const VCardReadResult result = readVCards(data, [&](VCard&& card) {
            if (m_cards >= kMaxCards) {
                tooManyCards = true;
                return false;
            }
            ++m_cards;
            addCard(card);
            if (m_cards % kProgressEvery == 0 && !report(m_doneBytes)) {
                m_stopped = true;
                return false;
            }
            return true;
        });
        for (const VCardIssue& issue : result.issues)
            fileProblem(issueText(issue, source));
        if (m_fileProblems > kMaxProblemsPerFile)
            problem(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "%1 more problems in %2 were not listed"))
                        .arg(QString::number(m_fileProblems - kMaxProblemsPerFile), source));
        if (tooManyCards) {
            m_stopped = true;
            problem(
                localizedString(QT_TRANSLATE_NOOP("LocalizedStrings",
                                                  "The address book holds more than %1 cards; the rest were not read"))
                    .arg(QString::number(kMaxCards)));
        }
    }

    AddressBook finish()
    {
        resolveGroupCards();
        m_book.m_complete = !m_stopped || m_cards >= kMaxCards;
        return std::move(m_book);
    }

private:
    /// A member a group card names: by UID, by address, or both (an Evolution list entry).
    struct Reference
    {
        QString uid;
        QString address;
        QString displayName;
    };

    struct GroupCard
    {
        qsizetype group;
        QList<Reference> references;
    };

    void problem(const QString& text) { m_book.m_problems.append(text); }

    void fileProblem(const QString& text)
    {
        if (++m_fileProblems <= kMaxProblemsPerFile)
            problem(text);
    }

    bool report(qint64 bytesRead)
    {
        return !m_options.progress || m_options.progress(m_book.m_people.size(), bytesRead, m_totalBytes);
    }

    /// The file's bytes, mapped where the file system allows it so that a large file is not copied.
    std::optional<QByteArrayView> open(QFile& file, QByteArray& copy)
    {
        const QFileInfo info(file.fileName());
        // Not a plain file (a FIFO would block, a broken link has nothing) is unreadable for us.
        if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
            problem(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Could not read the address book file %1"))
                        .arg(displayPath(file.fileName())));
            return std::nullopt;
        }
        if (file.size() == 0)
            return QByteArrayView();
        if (const uchar* mapped = file.map(0, file.size()))
            return QByteArrayView(mapped, file.size());
        copy = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            problem(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Could not read the address book file %1"))
                        .arg(displayPath(file.fileName())));
            return std::nullopt;
        }
        return QByteArrayView(copy);
    }

    void readFile(const QString& path)
    {
        if (m_stopped)
            return;
        QFile file(path);
        QByteArray copy;
        if (const std::optional<QByteArrayView> data = open(file, copy))
            readData(*data, path);
    }

    void readList(const QString& path)
    {
        QFile file(path);
        QByteArray copy;
        const std::optional<QByteArrayView> data = open(file, copy);
        if (!data)
            return;
        ++m_book.m_files;
        const std::optional<CsvColumns> chosen = m_options.columns;
        CsvList list = readCsvList(
            *data, path, [&](const QStringList& headers) { return chosen ? chosen : savedCsvColumns(path, headers); },
            [this](qsizetype rows, qint64 bytesRead) {
                if (m_options.progress && !m_options.progress(rows, bytesRead, m_totalBytes))
                    m_stopped = true;
                return !m_stopped;
            });
        m_book.m_people = std::move(list.people);
        m_book.m_groups = std::move(list.groups);
        m_book.m_problems.append(list.problems);
        m_book.m_listInfo = std::move(list.info);
    }

    void addCard(const VCard& card)
    {
        // One contact synced into two collections is one person; the first copy is kept.
        if (const QString uid = uidKey(card.text(u"UID")); !uid.isEmpty()) {
            if (m_uids.contains(uid))
                return;
            m_uids.insert(uid);
        }
        if (isGroupCard(card)) {
            addGroupCard(card);
            return;
        }

        CardPerson read = personFromCard(card);
        for (const QString& invalid : std::as_const(read.invalidEmails)) {
            const QString name = read.person.fullName();
            fileProblem(name.isEmpty()
                            ? localizedString(QT_TRANSLATE_NOOP("LocalizedStrings",
                                                                "Left out \"%1\" of %2: it is no e-mail address"))
                                  .arg(invalid, m_source)
                            : localizedString(QT_TRANSLATE_NOOP(
                                                  "LocalizedStrings",
                                                  "Left out \"%1\" of the card \"%2\" in %3: it is no e-mail address"))
                                  .arg(invalid, name, m_source));
        }
        Person& person = read.person;
        if (isEmpty(person))
            return;
        for (const QString& category : std::as_const(read.categories)) {
            auto it = m_categoryGroups.constFind(category);
            if (it == m_categoryGroups.cend()) {
                if (m_book.m_groups.size() >= kMaxGroups)
                    continue;
                it = m_categoryGroups.insert(category, newGroup(category));
            }
            addMember(*it, person);
        }
        m_book.m_people.append(std::move(person));
    }

    qsizetype newGroup(const QString& name)
    {
        m_book.m_groups.append(Group{name, {}});
        m_groupAddresses.append(QSet<QString>());
        return m_book.m_groups.size() - 1;
    }

    void addGroupCard(const VCard& card)
    {
        if (m_book.m_groups.size() >= kMaxGroups)
            return;
        QString name = card.text(u"FN");
        if (name.isEmpty()) {
            if (const VCardProperty* n = card.property(u"N"))
                name = joinedNonEmpty(n->components());
        }
        GroupCard pending{newGroup(name), {}};
        const bool evolution = isEvolutionList(card);
        for (const VCardProperty& property : card.properties) {
            if (property.name == u"MEMBER" || property.name == u"X-ADDRESSBOOKSERVER-MEMBER") {
                const QString reference = property.text().trimmed();
                if (reference.startsWith(u"mailto:", Qt::CaseInsensitive)) {
                    if (const std::optional<MailboxValue> mailbox = mailboxIn(reference))
                        pending.references.append({{}, mailbox->address, {}});
                } else if (!reference.isEmpty()) {
                    pending.references.append({uidKey(reference), {}, {}});
                }
            } else if (evolution && property.name == u"EMAIL") {
                const QString written = property.text().trimmed();
                const std::optional<MailboxValue> mailbox = mailboxIn(written);
                if (!mailbox) {
                    if (!written.isEmpty())
                        fileProblem(
                            localizedString(
                                QT_TRANSLATE_NOOP("LocalizedStrings",
                                                  "Left out \"%1\" of the list \"%2\" in %3: it is no e-mail address"))
                                .arg(written, name, m_source));
                    continue;
                }
                const QStringList uids = property.parameterValues(u"X-EVOLUTION-DEST-CONTACT-UID");
                pending.references.append(
                    {uids.isEmpty() ? QString() : uidKey(uids.front()), mailbox->address, mailbox->displayName});
            }
        }
        m_groupCards.append(std::move(pending));
    }

    void addMember(qsizetype group, const Person& person)
    {
        if (m_memberships >= kMaxMemberships)
            return;
        if (const std::optional<QString> address = person.primaryAddress()) {
            QSet<QString>& addresses = m_groupAddresses[group];
            const QString key = address->toLower();
            if (addresses.contains(key))
                return;
            addresses.insert(key);
        }
        ++m_memberships;
        m_book.m_groups[group].members.append(person);
    }

    void resolveGroupCards()
    {
        if (m_groupCards.isEmpty())
            return;
        QHash<QString, qsizetype> byUid;
        QHash<QString, qsizetype> byAddress;
        // The first card with a UID or an address is the one a reference means.
        for (qsizetype i = 0; i < m_book.m_people.size(); ++i) {
            const Person& person = m_book.m_people.at(i);
            if (const QString key = uidKey(person.uid); !key.isEmpty() && !byUid.contains(key))
                byUid.insert(key, i);
            for (const QString& address : person.emails) {
                if (const QString key = address.toLower(); !byAddress.contains(key))
                    byAddress.insert(key, i);
            }
        }

        for (const GroupCard& card : std::as_const(m_groupCards)) {
            QSet<qsizetype> seen;
            for (const Reference& reference : card.references) {
                std::optional<qsizetype> found;
                if (!reference.uid.isEmpty() && byUid.contains(reference.uid))
                    found = byUid.value(reference.uid);
                else if (!reference.address.isEmpty() && byAddress.contains(reference.address.toLower()))
                    found = byAddress.value(reference.address.toLower());
                if (found) {
                    if (seen.contains(*found))
                        continue;
                    seen.insert(*found);
                    const Person& person = m_book.m_people.at(*found);
                    addMember(card.group,
                              reference.address.isEmpty() ? person : withPrimary(person, reference.address));
                } else if (!reference.address.isEmpty()) {
                    // A member known only by address, with no card of its own.
                    Person guest;
                    guest.formattedName = reference.displayName;
                    guest.emails.append(reference.address);
                    guest.primaryEmail = 0;
                    addMember(card.group, guest);
                }
            }
        }
    }

    const AddressBookReadOptions& m_options;
    AddressBook m_book;
    QList<GroupCard> m_groupCards;
    QHash<QString, qsizetype> m_categoryGroups;
    QList<QSet<QString>> m_groupAddresses; // per group: its members' primary addresses, lower case
    QSet<QString> m_uids;
    QString m_source;
    qsizetype m_cards = 0;
    qsizetype m_memberships = 0;
    qsizetype m_fileProblems = 0;
    qint64 m_totalBytes = 0;
    qint64 m_doneBytes = 0;
    bool m_stopped = false;
};

QString AddressBook::defaultPath()
{
    return QDir::homePath() + QStringLiteral("/.local/share/contacts");
}

bool AddressBook::isList(const QString& path)
{
    return path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) ||
           path.endsWith(QStringLiteral(".tsv"), Qt::CaseInsensitive);
}

AddressBook AddressBook::load(const QString& path, const AddressBookReadOptions& options)
{
    Builder builder(options);
    builder.readPath(path);
    return builder.finish();
}

AddressBook AddressBook::fromData(QByteArrayView data, const QString& sourceName)
{
    const AddressBookReadOptions options;
    Builder builder(options);
    builder.readData(data, sourceName);
    return builder.finish();
}

QString AddressBook::summary() const
{
    if (m_listInfo)
        return m_listInfo->summary();
    const int people = int(m_people.size());
    if (m_files == 1)
        return QCoreApplication::translate("AddressBook", "vCard file, %Ln people", nullptr, people);
    return QCoreApplication::translate("AddressBook", "%1 vCard files, %Ln people", nullptr, people)
        .arg(QLocale().toString(m_files));
}
