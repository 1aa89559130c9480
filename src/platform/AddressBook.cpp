#include "AddressBook.h"

#include "LocalizedStrings.h"
#include "VCard.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUrl>
#include <algorithm>

namespace {

// Bounds that no real address book comes near; they keep a broken or hostile source from taking
// all memory. Past the card bound reading stops and says so; past the others extras are left out.
constexpr qint64 kMaxFileBytes = qint64(64) << 20;
constexpr qsizetype kMaxCards = 500000;
constexpr qsizetype kMaxGroups = 10000;
constexpr qsizetype kMaxMemberships = 1000000;
constexpr qsizetype kMaxCategoriesPerPerson = 64;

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

bool isGroupCard(const VCard& card)
{
    return card.text(u"KIND").compare(u"group", Qt::CaseInsensitive) == 0 ||
           card.text(u"X-ADDRESSBOOKSERVER-KIND").compare(u"group", Qt::CaseInsensitive) == 0;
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

Person personFromCard(const VCard& card, QStringList& categories)
{
    Person person;
    person.uid = card.text(u"UID");
    if (const VCardProperty* name = card.property(u"N")) {
        const QStringList parts = name->components();
        person.lastName = parts.value(0).trimmed();
        person.firstName = parts.value(1).trimmed();
    }
    person.formattedName = card.text(u"FN");
    if (person.formattedName.isEmpty()) {
        if (const VCardProperty* organisation = card.property(u"ORG"))
            person.formattedName = organisation->components().value(0).trimmed();
    }

    std::optional<int> bestRank;
    for (const VCardProperty& property : card.properties) {
        if (property.name == u"EMAIL") {
            QString address = property.text().trimmed();
            if (address.isEmpty())
                continue;
            const std::optional<int> rank = property.preference();
            if (rank && (!bestRank || *rank < *bestRank)) {
                bestRank = rank;
                person.primaryEmail = person.emails.size();
            }
            person.emails.append(std::move(address));
        } else if (property.name == u"CATEGORIES") {
            for (QString& category : property.listValues()) {
                if (categories.size() < kMaxCategoriesPerPerson && !categories.contains(category))
                    categories.append(std::move(category));
            }
        }
    }
    if (person.primaryEmail < 0 && !person.emails.isEmpty())
        person.primaryEmail = 0;
    return person;
}

bool isEmpty(const Person& person)
{
    return person.firstName.isEmpty() && person.lastName.isEmpty() && person.formattedName.isEmpty() &&
           person.emails.isEmpty();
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

/// Collects people and groups card by card; group cards are resolved once every card is known,
/// since a group may name people of later files.
class AddressBook::Builder
{
public:
    void readPath(const QString& typedPath)
    {
        const QString path =
            typedPath.startsWith(QStringLiteral("~/")) ? QDir::homePath() + typedPath.sliced(1) : typedPath;
        const QFileInfo info(path);
        if (!info.exists()) {
            problem(localizedString("Could not find the address book %1").arg(displayPath(path)));
        } else if (info.isDir() && !(info.isReadable() && info.isExecutable())) {
            problem(localizedString("Could not read the address book folder %1").arg(displayPath(path)));
        } else if (info.isDir()) {
            QStringList files;
            QDirIterator it(path, {QStringLiteral("*.vcf"), QStringLiteral("*.vcard")}, QDir::Files | QDir::System,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                files.append(it.next());
            std::sort(files.begin(), files.end());
            for (const QString& file : files)
                readFile(file);
        } else {
            readFile(path);
        }
    }

    void readData(QByteArrayView data, const QString& sourceName)
    {
        if (m_tooManyCards)
            return;
        const VCardReadResult result = readVCards(data, [this](VCard&& card) {
            if (m_cards >= kMaxCards) {
                m_tooManyCards = true;
                return false;
            }
            ++m_cards;
            addCard(card);
            return true;
        });
        if (result.malformed == 1)
            problem(localizedString("Skipped a malformed card in %1").arg(displayPath(sourceName)));
        else if (result.malformed > 1)
            problem(localizedString("Skipped %1 malformed cards in %2")
                        .arg(QString::number(result.malformed), displayPath(sourceName)));
        if (m_tooManyCards)
            problem(localizedString("The address book holds more than %1 cards; the rest were not read")
                        .arg(QString::number(kMaxCards)));
    }

    AddressBook finish()
    {
        resolveGroupCards();
        return std::move(m_book);
    }

private:
    struct GroupCard
    {
        qsizetype group;
        QStringList references;
    };

    void problem(const QString& text) { m_book.m_problems.append(text); }

    void readFile(const QString& path)
    {
        if (m_tooManyCards)
            return;
        const QFileInfo info(path);
        // Not a plain file (a FIFO would block, a broken link has nothing) is unreadable for us.
        if (!info.isFile()) {
            problem(localizedString("Could not read the address book file %1").arg(displayPath(path)));
            return;
        }
        if (info.size() > kMaxFileBytes) {
            problem(localizedString("The address book file %1 is too large to read").arg(displayPath(path)));
            return;
        }
        QFile file(path);
        QByteArray data;
        if (file.open(QIODevice::ReadOnly))
            data = file.read(kMaxFileBytes + 1);
        if (!file.isOpen() || file.error() != QFileDevice::NoError) {
            problem(localizedString("Could not read the address book file %1").arg(displayPath(path)));
            return;
        }
        if (data.size() > kMaxFileBytes) {
            problem(localizedString("The address book file %1 is too large to read").arg(displayPath(path)));
            return;
        }
        readData(data, path);
    }

    void addCard(const VCard& card)
    {
        if (isGroupCard(card)) {
            if (m_book.m_groups.size() >= kMaxGroups)
                return;
            Group group;
            group.name = card.text(u"FN");
            if (group.name.isEmpty()) {
                if (const VCardProperty* name = card.property(u"N"))
                    group.name = joinedNonEmpty(name->components());
            }
            GroupCard pending{m_book.m_groups.size(), {}};
            for (const VCardProperty& property : card.properties) {
                if (property.name == u"MEMBER" || property.name == u"X-ADDRESSBOOKSERVER-MEMBER")
                    pending.references.append(property.text().trimmed());
            }
            m_book.m_groups.append(std::move(group));
            m_groupCards.append(std::move(pending));
            return;
        }

        QStringList categories;
        Person person = personFromCard(card, categories);
        if (isEmpty(person))
            return;
        for (const QString& category : categories) {
            auto it = m_categoryGroups.constFind(category);
            if (it == m_categoryGroups.cend()) {
                if (m_book.m_groups.size() >= kMaxGroups)
                    continue;
                it = m_categoryGroups.insert(category, m_book.m_groups.size());
                m_book.m_groups.append(Group{category, {}});
            }
            addMember(m_book.m_groups[*it], person);
        }
        m_book.m_people.append(std::move(person));
    }

    void addMember(Group& group, const Person& person)
    {
        if (m_memberships >= kMaxMemberships)
            return;
        ++m_memberships;
        group.members.append(person);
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
            Group& group = m_book.m_groups[card.group];
            QSet<qsizetype> seen;
            QSet<QString> seenAddresses;
            for (const QString& reference : card.references) {
                if (reference.startsWith(u"mailto:", Qt::CaseInsensitive)) {
                    const QString address = QUrl::fromPercentEncoding(reference.sliced(7).toUtf8()).trimmed();
                    if (address.isEmpty())
                        continue;
                    const auto found = byAddress.constFind(address.toLower());
                    if (found != byAddress.cend()) {
                        if (!seen.contains(*found)) {
                            seen.insert(*found);
                            addMember(group, m_book.m_people.at(*found));
                        }
                    } else if (!seenAddresses.contains(address.toLower())) {
                        // A member known only by address, with no card of its own.
                        seenAddresses.insert(address.toLower());
                        Person guest;
                        guest.emails.append(address);
                        guest.primaryEmail = 0;
                        addMember(group, guest);
                    }
                    continue;
                }
                const auto found = byUid.constFind(uidKey(reference));
                if (found != byUid.cend() && !seen.contains(*found)) {
                    seen.insert(*found);
                    addMember(group, m_book.m_people.at(*found));
                }
            }
        }
    }

    AddressBook m_book;
    QList<GroupCard> m_groupCards;
    QHash<QString, qsizetype> m_categoryGroups;
    qsizetype m_cards = 0;
    qsizetype m_memberships = 0;
    bool m_tooManyCards = false;
};

QString AddressBook::defaultPath()
{
    return QDir::homePath() + QStringLiteral("/.local/share/contacts");
}

AddressBook AddressBook::load(const QString& path)
{
    Builder builder;
    builder.readPath(path);
    return builder.finish();
}

AddressBook AddressBook::fromData(QByteArrayView data, const QString& sourceName)
{
    Builder builder;
    builder.readData(data, sourceName);
    return builder.finish();
}
