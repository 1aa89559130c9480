#include "SendJournal.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <unistd.h>

namespace {

constexpr int kVersion = 1;
const QString kSuffix = QStringLiteral(".jsonl");

QString now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

QJsonObject personRecord(const Person& person)
{
    QJsonArray emails;
    for (const QString& email : person.emails)
        emails.append(email);
    QJsonArray fields;
    for (const auto& [header, value] : person.fields)
        fields.append(QJsonArray{header, value});
    QJsonArray attachments;
    for (const QString& path : person.attachments)
        attachments.append(path);
    QJsonObject record{{QStringLiteral("address"), person.primaryAddress().value_or(QString())},
                       {QStringLiteral("emails"), emails},
                       {QStringLiteral("primary"), int(person.primaryEmail)},
                       {QStringLiteral("formattedName"), person.formattedName},
                       {QStringLiteral("firstName"), person.firstName},
                       {QStringLiteral("lastName"), person.lastName},
                       {QStringLiteral("uid"), person.uid},
                       {QStringLiteral("fields"), fields},
                       {QStringLiteral("attachments"), attachments}};
    if (!person.attachmentFolder.isEmpty())
        record.insert(QStringLiteral("attachmentFolder"), person.attachmentFolder);
    return record;
}

std::optional<Person> personFrom(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    Person person;
    for (const QJsonValue& email : o.value(QStringLiteral("emails")).toArray())
        if (email.isString())
            person.emails.append(email.toString());
    if (person.emails.isEmpty())
        return std::nullopt;
    person.primaryEmail =
        std::clamp<qsizetype>(o.value(QStringLiteral("primary")).toInt(), 0, person.emails.size() - 1);
    person.formattedName = o.value(QStringLiteral("formattedName")).toString();
    person.firstName = o.value(QStringLiteral("firstName")).toString();
    person.lastName = o.value(QStringLiteral("lastName")).toString();
    person.uid = o.value(QStringLiteral("uid")).toString();
    for (const QJsonValue& field : o.value(QStringLiteral("fields")).toArray()) {
        const QJsonArray pair = field.toArray();
        if (pair.size() == 2)
            person.fields.append({pair.at(0).toString(), pair.at(1).toString()});
    }
    for (const QJsonValue& path : o.value(QStringLiteral("attachments")).toArray())
        person.attachments.append(path.toString());
    // A journal without the folder allows no file: the check before sending refuses them.
    person.attachmentFolder = o.value(QStringLiteral("attachmentFolder")).toString();
    return person;
}

std::optional<SendJournal::Outcome> outcomeFrom(const QString& name)
{
    using O = SendJournal::Outcome;
    for (const O outcome : {O::Accepted, O::Refused, O::Deferred, O::Failed, O::Uncertain})
        if (SendJournal::outcomeName(outcome) == name)
            return outcome;
    return std::nullopt;
}

/// Whether the file's last line is an end record.
bool endsWithEndRecord(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 tail = 256;
    file.seek(std::max<qint64>(0, file.size() - tail));
    const QByteArray last = file.read(tail).trimmed();
    const QByteArray line = last.mid(last.lastIndexOf('\n') + 1);
    return QJsonDocument::fromJson(line).object().value(QStringLiteral("type")).toString() == QLatin1String("end");
}

bool isFinal(SendJournal::Outcome outcome)
{
    return outcome == SendJournal::Outcome::Accepted || outcome == SendJournal::Outcome::Refused ||
           outcome == SendJournal::Outcome::Uncertain;
}

} // namespace

QString SendJournal::outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Accepted:
        return QStringLiteral("accepted");
    case Outcome::Refused:
        return QStringLiteral("refused");
    case Outcome::Deferred:
        return QStringLiteral("deferred");
    case Outcome::Failed:
        return QStringLiteral("failed");
    case Outcome::Uncertain:
        return QStringLiteral("uncertain");
    }
    return {};
}

std::optional<QString> SendJournal::defaultFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return std::nullopt;
    const QString folder = base + QStringLiteral("/Corvane Software/Vemko/runs");
    if (!QDir().mkpath(folder))
        return std::nullopt;
    return folder;
}

SendJournal::SendJournal(const QString& path)
    : m_file(path)
{
}

std::unique_ptr<SendJournal> SendJournal::begin(const QString& folder, const QString& subject, const QString& group,
                                                const QByteArray& digest, const QList<Person>& queue)
{
    // The start time names the file; a second run in the same millisecond gets a suffix.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'"));
    QString path = folder + QLatin1Char('/') + stamp + kSuffix;
    for (int n = 2; QFile::exists(path); ++n)
        path = folder + QLatin1Char('/') + stamp + QLatin1Char('-') + QString::number(n) + kSuffix;
    std::unique_ptr<SendJournal> journal(new SendJournal(path));
    if (!journal->m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::NewOnly))
        return nullptr;
    QJsonArray people;
    for (const Person& person : queue)
        people.append(personRecord(person));
    if (!journal->write({{QStringLiteral("type"), QStringLiteral("start")},
                         {QStringLiteral("version"), kVersion},
                         {QStringLiteral("time"), now()},
                         {QStringLiteral("subject"), subject},
                         {QStringLiteral("group"), group},
                         {QStringLiteral("digest"), QString::fromLatin1(digest.toHex())},
                         {QStringLiteral("queue"), people}}))
        return nullptr;
    return journal;
}

std::unique_ptr<SendJournal> SendJournal::reopen(const QString& path)
{
    std::unique_ptr<SendJournal> journal(new SendJournal(path));
    if (!journal->m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        return nullptr;
    // A line cut by a crash would swallow the next record: end it first.
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.size() > 0) {
        existing.seek(existing.size() - 1);
        if (existing.read(1) != "\n")
            journal->m_file.write("\n");
    }
    return journal;
}

bool SendJournal::write(const QJsonObject& record, Durability durability)
{
    const QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
    if (m_file.write(line) != line.size() || !m_file.flush())
        return false;
    m_unsynced = true;
    if (durability == Durability::WithNextRecord)
        return true;
    sync();
    return !m_unsynced;
}

SendJournal::~SendJournal()
{
    sync();
}

void SendJournal::sync()
{
    // On the disk before the run goes on: a power loss after this returns cannot take it back. The
    // data and the file's new length are all a reader needs, so the rest of the inode may wait.
    if (m_unsynced && ::fdatasync(m_file.handle()) == 0)
        m_unsynced = false;
}

void SendJournal::attempt(const QString& address)
{
    write({{QStringLiteral("type"), QStringLiteral("attempt")},
           {QStringLiteral("time"), now()},
           {QStringLiteral("address"), address}});
}

void SendJournal::outcome(const QString& address, Outcome outcome, const QString& reply, const QString& queueId)
{
    write({{QStringLiteral("type"), QStringLiteral("outcome")},
           {QStringLiteral("time"), now()},
           {QStringLiteral("address"), address},
           {QStringLiteral("outcome"), outcomeName(outcome)},
           {QStringLiteral("reply"), reply},
           {QStringLiteral("queueId"), queueId}},
          Durability::WithNextRecord);
}

void SendJournal::stopped()
{
    write({{QStringLiteral("type"), QStringLiteral("stop")}, {QStringLiteral("time"), now()}});
}

void SendJournal::ended(const QString& how)
{
    write({{QStringLiteral("type"), QStringLiteral("end")},
           {QStringLiteral("time"), now()},
           {QStringLiteral("how"), how}});
}

bool SendJournal::close(const QString& path, const QString& how)
{
    std::unique_ptr<SendJournal> journal = reopen(path);
    if (!journal)
        return false;
    journal->ended(how);
    return true;
}

SendJournal::Run SendJournal::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Run run;
        run.path = path;
        run.damage = QCoreApplication::translate("SendJournal", "The file cannot be read.");
        return run;
    }
    return parse(file.readAll(), path);
}

SendJournal::Run SendJournal::parse(const QByteArray& text, const QString& path)
{
    Run run;
    run.path = path;
    int unreadable = 0;
    bool started = false;
    QStringList problems;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        if (line.trimmed().isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            ++unreadable;
            continue;
        }
        const QJsonObject record = document.object();
        const QString type = record.value(QStringLiteral("type")).toString();
        const QDateTime time =
            QDateTime::fromString(record.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
        const QString address = record.value(QStringLiteral("address")).toString();
        if (type == QLatin1String("start") && !started) {
            started = true;
            const int version = record.value(QStringLiteral("version")).toInt();
            if (version > kVersion)
                problems << QCoreApplication::translate("SendJournal", "It was written by a newer version (%1).")
                                .arg(version);
            run.started = time;
            run.subject = record.value(QStringLiteral("subject")).toString();
            run.group = record.value(QStringLiteral("group")).toString();
            for (const QJsonValue& value : record.value(QStringLiteral("queue")).toArray()) {
                if (std::optional<Person> person = personFrom(value))
                    run.queue.append(std::move(*person));
                else
                    ++unreadable;
            }
        } else if (type == QLatin1String("attempt") && !address.isEmpty()) {
            run.unanswered.removeAll(address);
            run.unanswered.append(address);
        } else if (type == QLatin1String("outcome") && !address.isEmpty()) {
            const std::optional<Outcome> outcome = outcomeFrom(record.value(QStringLiteral("outcome")).toString());
            if (!outcome) {
                ++unreadable;
                continue;
            }
            run.unanswered.removeAll(address);
            run.outcomes.append({address, *outcome, record.value(QStringLiteral("reply")).toString(),
                                 record.value(QStringLiteral("queueId")).toString(), time});
        } else if (type == QLatin1String("end")) {
            run.ended = true;
            run.endedHow = record.value(QStringLiteral("how")).toString();
        } else if (type != QLatin1String("stop")) {
            ++unreadable;
        }
    }
    if (!started)
        problems.prepend(QCoreApplication::translate("SendJournal", "It has no start record."));
    if (unreadable > 0)
        problems << (unreadable == 1
                         ? QCoreApplication::translate("SendJournal", "1 record could not be read.")
                         : QCoreApplication::translate("SendJournal", "%1 records could not be read.").arg(unreadable));
    run.damage = problems.join(QLatin1Char(' '));
    return run;
}

std::optional<SendJournal::Entry> SendJournal::Run::lastOutcome(const QString& address) const
{
    for (auto it = outcomes.crbegin(); it != outcomes.crend(); ++it)
        if (it->address.compare(address, Qt::CaseInsensitive) == 0)
            return *it;
    return std::nullopt;
}

int SendJournal::Run::count(Outcome outcome) const
{
    // Each address counts once, by its last outcome.
    QSet<QString> seen;
    int n = 0;
    for (auto it = outcomes.crbegin(); it != outcomes.crend(); ++it) {
        const QString key = it->address.toCaseFolded();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        if (it->outcome == outcome)
            ++n;
    }
    return n;
}

QList<Person> SendJournal::Run::remaining() const
{
    QList<Person> people;
    for (const Person& person : queue) {
        const QString address = person.primaryAddress().value_or(QString());
        const std::optional<Entry> last = lastOutcome(address);
        if (last && isFinal(last->outcome))
            continue;
        if (unanswered.contains(address, Qt::CaseInsensitive))
            continue; // uncertain: the user decides
        people.append(person);
    }
    return people;
}

QList<SendJournal::Run> SendJournal::history(const QString& folder)
{
    QList<Run> runs;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Name);
    for (auto it = names.crbegin(); it != names.crend(); ++it)
        runs.append(read(folder + QLatin1Char('/') + *it));
    return runs;
}

std::optional<SendJournal::Run> SendJournal::unfinished(const QString& folder)
{
    const QStringList names = QDir(folder).entryList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Name);
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        // At start-up: a run that ended says so in its last line, so its whole queue is not read.
        if (endsWithEndRecord(folder + QLatin1Char('/') + *it))
            continue;
        Run run = read(folder + QLatin1Char('/') + *it);
        // A run cut off after its last outcome has nothing left to offer.
        if (!run.ended && (!run.remaining().isEmpty() || !run.unanswered.isEmpty()))
            return run;
    }
    return std::nullopt;
}

void SendJournal::prune(const QString& folder, int keepRuns, int keepDays)
{
    QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Name);
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addDays(-keepDays);
    // Names sort by start time; the newest `keepRuns` stay whatever their age.
    for (qsizetype i = 0; i + keepRuns < files.size(); ++i) {
        if (files.at(i).lastModified() < cutoff)
            QFile::remove(files.at(i).absoluteFilePath());
    }
}
