#include "SendJournal.h"

#include "EmailAddress.h"
#include "FreedMemory.h"
#include "PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Written into each start record. parse() still reads a file with a higher number but notes it in
// the run's damage text; a missing version reads as 0 and passes.
constexpr int kVersion = 1;
const QString kSuffix = QStringLiteral(".jsonl");

// UTC with milliseconds, the same format parse() reads back, so changing it here alone would leave
// the times of new records invalid.
QString now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

/// The per-message records, written as QJsonDocument's compact form writes them (keys in sorted
/// order, its escapes) without building an object and a document for every one of thousands of
/// messages: a reader cannot tell which writer made a line.
class RecordLine
{
public:
    /// Keys come in the sorted order QJsonObject keeps them in.
    RecordLine& add(QLatin1StringView key, const QString& value)
    {
        m_line += m_line.isEmpty() ? '{' : ',';
        m_line += '"';
        m_line += QByteArrayView(key.data(), key.size());
        m_line += "\":";
        appendString(value);
        return *this;
    }
    QByteArray finish()
    {
        m_line += "}\n";
        return std::move(m_line);
    }

private:
    void appendString(const QString& value)
    {
        const bool plain = std::all_of(value.cbegin(), value.cend(), [](QChar c) {
            return c.unicode() >= 0x20 && c.unicode() < 0x7f && c != QLatin1Char('"') && c != QLatin1Char('\\');
        });
        if (plain) {
            m_line += '"';
            m_line += value.toLatin1();
            m_line += '"';
            return;
        }
        // Escapes and non-ASCII text are rare in a reply or an address: Qt writes those itself.
        const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        m_line += QByteArrayView(array).sliced(1, array.size() - 2);
    }

    QByteArray m_line;
};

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

std::optional<Person> personFrom(const QJsonValue& value, SendJournal::Reading reading)
{
    const QJsonObject o = value.toObject();
    Person person;
    for (const QJsonValue& email : o.value(QLatin1String("emails")).toArray())
        if (email.isString())
            person.emails.append(email.toString());
    if (person.emails.isEmpty())
        return std::nullopt;
    person.primaryEmail = std::clamp<qsizetype>(o.value(QLatin1String("primary")).toInt(), 0, person.emails.size() - 1);
    person.formattedName = o.value(QLatin1String("formattedName")).toString();
    person.firstName = o.value(QLatin1String("firstName")).toString();
    person.lastName = o.value(QLatin1String("lastName")).toString();
    if (reading == SendJournal::Reading::Summary) {
        // The name as shown and the address mailed, each one string.
        const QString name = person.fullName();
        if (name != person.formattedName)
            person.formattedName = name;
        person.firstName.clear();
        person.lastName.clear();
        person.emails = QStringList{person.emails.at(person.primaryEmail)};
        person.primaryEmail = 0;
        return person;
    }
    person.uid = o.value(QLatin1String("uid")).toString();
    for (const QJsonValue& field : o.value(QLatin1String("fields")).toArray()) {
        const QJsonArray pair = field.toArray();
        if (pair.size() == 2)
            person.fields.append({pair.at(0).toString(), pair.at(1).toString()});
    }
    for (const QJsonValue& path : o.value(QLatin1String("attachments")).toArray())
        person.attachments.append(path.toString());
    // A journal without the folder allows no file: the check before sending refuses them.
    person.attachmentFolder = o.value(QStringLiteral("attachmentFolder")).toString();
    return person;
}

/// Read only where it is kept: an attempt's time is of no use, and a large run has many.
QDateTime recordTime(const QJsonObject& record)
{
    return QDateTime::fromString(record.value(QLatin1String("time")).toString(), Qt::ISODateWithMs);
}

std::optional<SendJournal::Outcome> outcomeFrom(const QString& name)
{
    using O = SendJournal::Outcome;
    for (const O outcome : {O::Accepted, O::Refused, O::Deferred, O::Failed, O::Uncertain, O::Skipped})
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
    // Only the end of the file is read, which keeps the check cheap however long the queue in the
    // start record is. A file of 1000 bytes is read from 744, one of 100 bytes from 0. An end
    // record longer than this is cut and doesn't parse, so the answer is false and unfinished()
    // falls back on reading the whole file.
    constexpr qint64 tail = 256;
    file.seek(std::max<qint64>(0, file.size() - tail));
    const QByteArray last = file.read(tail).trimmed();
    // Without a newline in the tail lastIndexOf() gives -1, so the line starts at 0 and the whole
    // tail is taken.
    const QByteArray line = last.mid(last.lastIndexOf('\n') + 1);
    return QJsonDocument::fromJson(line).object().value(QStringLiteral("type")).toString() == QLatin1String("end");
}

/// Addresses are one person by the rule of the sent list.
QString addressKey(const QString& address)
{
    return comparableAddress(address);
}

/// Where a start record's people lie in its line. A large run's queue is most of the journal: read as
/// one document, the line costs many times its size at once, so its people are read one at a time.
struct QueueSlices
{
    qsizetype begin = 0;                           ///< the queue's '['
    qsizetype end = 0;                             ///< one past its ']'
    QList<std::pair<qsizetype, qsizetype>> people; ///< each element's offset and length
};

/// One past the string whose opening quote is at `i`, or -1 when it does not end.
qsizetype pastString(const char* text, qsizetype i, qsizetype size)
{
    for (++i; i < size; ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return -1;
}

/// The people of a line that is one object with a single member "queue" holding an array, wherever
/// the member stands (older writers sorted the keys); none for any other line, which is read whole.
/// Only the structure is followed here: whether each part is JSON is for the parser to say.
std::optional<QueueSlices> queueSlices(const QByteArray& line)
{
    const char* const text = line.constData();
    const qsizetype size = line.size();
    QueueSlices slices;
    bool found = false;
    bool inQueue = false;
    bool expectKey = false;
    QByteArrayView key;
    qsizetype element = 0;
    int depth = 0;
    qsizetype i = 0;
    while (i < size && depth >= 0) {
        const char c = text[i];
        if (c == '"') {
            const qsizetype past = pastString(text, i, size);
            if (past < 0)
                return std::nullopt;
            if (depth == 1 && expectKey) {
                key = QByteArrayView(text + i + 1, past - i - 2);
                expectKey = false;
            }
            i = past;
            continue;
        }
        if (c == '{' || c == '[') {
            if (depth == 0 && c != '{')
                return std::nullopt;
            ++depth;
            if (depth == 1) {
                expectKey = true;
            } else if (depth == 2 && c == '[' && key == "queue") {
                if (found)
                    return std::nullopt; // which one counts is the parser's rule
                found = inQueue = true;
                slices.begin = i;
                element = i + 1;
            }
        } else if (c == ',' || c == ']' || c == '}') {
            if (depth == 2 && inQueue) {
                if (c == '}')
                    return std::nullopt; // the brackets do not match: the parser says so
                const QByteArrayView slice(text + element, i - element);
                if (c == ',' || !slice.trimmed().isEmpty() || !slices.people.isEmpty())
                    slices.people.append({element, i - element});
                element = i + 1;
                if (c != ',') {
                    inQueue = false;
                    slices.end = i + 1;
                }
            } else if (depth == 1 && c == ',') {
                expectKey = true;
            }
            if (c != ',' && --depth == 0) {
                if (!QByteArrayView(text + i + 1, size - i - 1).trimmed().isEmpty())
                    return std::nullopt;
                return found && !inQueue ? std::optional(slices) : std::nullopt;
            }
        }
        ++i;
    }
    return std::nullopt;
}

/// A person of the queue as one element of its array: nothing when it is not JSON.
std::optional<QJsonValue> queueElement(QByteArrayView slice)
{
    const QByteArrayView trimmed = slice.trimmed();
    QJsonParseError error{};
    // The parser takes only objects and arrays whole: anything else is read as an array's element.
    if (trimmed.startsWith('{') || trimmed.startsWith('[')) {
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromRawData(trimmed.data(), trimmed.size()), &error);
        if (error.error != QJsonParseError::NoError)
            return std::nullopt;
        return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    }
    const QJsonDocument document = QJsonDocument::fromJson('[' + trimmed.toByteArray() + ']', &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return std::nullopt;
    return document.array().at(0);
}

/// One line of a journal as read, before it is taken in the order of the lines.
struct Record
{
    enum class Kind
    {
        Blank,
        Unreadable,
        Start,
        Attempt,
        Outcome,
        Stop,
        Begin,
        End,
        Copy,
        Bounce,
        Unsubscribe
    };
    Kind kind = Kind::Blank;
    QString address;
    QString key; ///< the address's
    SendJournal::Outcome outcome = SendJournal::Outcome::Accepted;
    QString reply;
    QString queueId;
    QDateTime time;
    QString text; ///< the subject of a start, how an end ended
    QString group;
    int version = 0;
    QJsonArray queue;        ///< a start record's, when its line was read whole
    QByteArray line;         ///< a start record's own line, when its people are read one at a time
    QueueSlices queueSlices; ///< where those people are in it
    QJsonObject mailing;
    QByteArray digest;
    QString messageId;
    bool stored = false;
    SendJournal::Bounce::State bounceState = SendJournal::Bounce::State::Bounced;
    QDateTime scheduledFor;
};

Record recordFrom(const QByteArray& line)
{
    Record record;
    if (line.trimmed().isEmpty())
        return record;
    QJsonParseError error{};
    std::optional<QueueSlices> slices;
    if (line.contains("\"queue\""))
        slices = queueSlices(line);
    // Read without its people, which parse() reads a person at a time; an empty queue keeps the rest
    // of the record as it was, for the parser to judge.
    const QJsonDocument document =
        QJsonDocument::fromJson(slices ? line.left(slices->begin) + "[]" + line.mid(slices->end) : line, &error);
    record.kind = Record::Kind::Unreadable;
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return record;
    const QJsonObject o = document.object();
    const QString type = o.value(QLatin1String("type")).toString();
    const QString address = o.value(QLatin1String("address")).toString();
    if (type == QLatin1String("start")) {
        record.kind = Record::Kind::Start;
        record.version = o.value(QLatin1String("version")).toInt();
        record.time = recordTime(o);
        record.text = o.value(QLatin1String("subject")).toString();
        record.group = o.value(QLatin1String("group")).toString();
        if (slices) {
            record.line = line;
            record.queueSlices = std::move(*slices);
        } else {
            record.queue = o.value(QLatin1String("queue")).toArray();
        }
        record.mailing = o.value(QLatin1String("mailing")).toObject();
        record.digest = QByteArray::fromHex(o.value(QLatin1String("digest")).toString().toLatin1());
        record.scheduledFor =
            QDateTime::fromString(o.value(QLatin1String("scheduledFor")).toString(), Qt::ISODateWithMs);
    } else if (type == QLatin1String("attempt") && !address.isEmpty()) {
        record.kind = Record::Kind::Attempt;
        record.address = address;
        record.key = addressKey(address);
    } else if (type == QLatin1String("outcome") && !address.isEmpty()) {
        const std::optional<SendJournal::Outcome> outcome = outcomeFrom(o.value(QLatin1String("outcome")).toString());
        if (!outcome)
            return record;
        record.kind = Record::Kind::Outcome;
        record.address = address;
        record.key = addressKey(address);
        record.outcome = *outcome;
        record.reply = o.value(QLatin1String("reply")).toString();
        record.queueId = o.value(QLatin1String("queueId")).toString();
        record.messageId = o.value(QLatin1String("messageId")).toString();
        record.time = recordTime(o);
    } else if (type == QLatin1String("copy") && !address.isEmpty()) {
        record.kind = Record::Kind::Copy;
        record.address = address;
        record.key = addressKey(address);
        record.stored = o.value(QLatin1String("stored")).toBool();
        record.reply = o.value(QLatin1String("reason")).toString();
    } else if (type == QLatin1String("bounce") && !address.isEmpty()) {
        const QString state = o.value(QLatin1String("state")).toString();
        if (state != QLatin1String("bounced") && state != QLatin1String("delayed"))
            return record;
        record.kind = Record::Kind::Bounce;
        record.address = address;
        record.bounceState = state == QLatin1String("bounced") ? SendJournal::Bounce::State::Bounced
                                                               : SendJournal::Bounce::State::Delayed;
        record.queueId = o.value(QLatin1String("status")).toString();
        record.reply = o.value(QLatin1String("diagnostic")).toString();
        record.time = recordTime(o);
    } else if (type == QLatin1String("unsubscribe") && !address.isEmpty()) {
        record.kind = Record::Kind::Unsubscribe;
        record.address = address;
        record.time = recordTime(o);
    } else if (type == QLatin1String("end")) {
        record.kind = Record::Kind::End;
        record.text = o.value(QLatin1String("how")).toString();
    } else if (type == QLatin1String("stop")) {
        record.kind = Record::Kind::Stop;
    } else if (type == QLatin1String("begin")) {
        record.kind = Record::Kind::Begin;
    }
    return record;
}

/// Calls work(begin, end) on ranges that cover [0, count), each on a thread of its own when there is
/// enough to share (a large run's journal is read at start, while the window waits).
template<typename Work>
void inParallel(qsizetype count, const Work& work)
{
    constexpr qsizetype kShared = 4096;
    const qsizetype threads = count < kShared ? 1 : std::clamp<qsizetype>(std::thread::hardware_concurrency(), 1, 8);
    const qsizetype step = std::max<qsizetype>(1, (count + threads - 1) / threads);
    std::vector<std::jthread> others;
    for (qsizetype begin = step; begin < count; begin += step) {
        const qsizetype end = std::min(count, begin + step);
        try {
            others.emplace_back([&work, begin, end] { work(begin, end); });
        } catch (const std::system_error&) { // no thread to be had: this one does it
            work(begin, end);
        }
    }
    work(0, std::min(count, step));
}

bool isFinal(SendJournal::Outcome outcome)
{
    return outcome == SendJournal::Outcome::Accepted || outcome == SendJournal::Outcome::Refused ||
           outcome == SendJournal::Outcome::Uncertain || outcome == SendJournal::Outcome::Skipped;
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
    case Outcome::Skipped:
        return QStringLiteral("skipped");
    }
    return {};
}

QString SendJournal::outcomeText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Accepted:
        return tr("accepted");
    case Outcome::Refused:
        return tr("refused");
    case Outcome::Deferred:
        return tr("deferred");
    case Outcome::Failed:
        return tr("failed");
    case Outcome::Uncertain:
        return tr("uncertain");
    case Outcome::Skipped:
        return tr("skipped: on the do-not-mail list");
    }
    return {};
}

QString SendJournal::bounceText(Bounce::State state)
{
    return state == Bounce::State::Bounced ? tr("bounced") : tr("delayed");
}

QString SendJournal::notMailedText()
{
    return tr("not mailed");
}

std::optional<QString> SendJournal::defaultFolder()
{
    const QString data = PrivateFiles::dataFolder();
    if (data.isEmpty() || !PrivateFiles::makeDataFolder(QStringLiteral("runs")))
        return std::nullopt;
    return data + QStringLiteral("/runs");
}

SendJournal::SendJournal(const QString& path)
    : m_file(path)
{
}

std::unique_ptr<SendJournal> SendJournal::begin(const QString& folder, const Mailing& mailing, const QString& group,
                                                const QList<Person>& queue,
                                                const std::optional<QDateTime>& scheduledFor)
{
    // The start time names the file; a second run in the same millisecond gets a suffix.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'"));
    QString path = folder + QLatin1Char('/') + stamp + kSuffix;
    for (int n = 2; QFile::exists(path); ++n)
        path = folder + QLatin1Char('/') + stamp + QLatin1Char('-') + QString::number(n) + kSuffix;
    std::unique_ptr<SendJournal> journal(new SendJournal(path));
    if (!journal->m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::NewOnly, PrivateFiles::kFile))
        return nullptr;
    QJsonObject start{{QStringLiteral("type"), QStringLiteral("start")},
                      {QStringLiteral("version"), kVersion},
                      {QStringLiteral("time"), now()},
                      {QStringLiteral("subject"), mailing.subject},
                      {QStringLiteral("group"), group},
                      {QStringLiteral("digest"), QString::fromLatin1(mailing.digest().toHex())},
                      {QStringLiteral("mailing"), mailing.toJson()}};
    if (scheduledFor)
        start.insert(QStringLiteral("scheduledFor"), scheduledFor->toUTC().toString(Qt::ISODateWithMs));
    // The queue goes out a person at a time behind the rest of the record: built whole, a large
    // group's record took ten times the list's own memory, and the heap kept it after it was freed.
    QByteArray chunk = QJsonDocument(start).toJson(QJsonDocument::Compact);
    chunk.chop(1); // the object's closing brace, written after the queue
    chunk += ",\"queue\":[";
    constexpr qsizetype kChunk = 64 * 1024;
    bool written = true;
    for (qsizetype i = 0; i < queue.size() && written; ++i) {
        if (i > 0)
            chunk += ',';
        chunk += QJsonDocument(personRecord(queue.at(i))).toJson(QJsonDocument::Compact);
        if (chunk.size() >= kChunk) {
            written = journal->m_file.write(chunk) == chunk.size();
            chunk.clear();
        }
    }
    chunk += "]}\n";
    if (!written || !journal->writeLine(chunk, Durability::Now))
        return nullptr;
    return journal;
}

// Appends to an existing journal, so a resumed run adds to its earlier records. Returns null when
// the file can't be opened.
std::unique_ptr<SendJournal> SendJournal::reopen(const QString& path)
{
    std::unique_ptr<SendJournal> journal(new SendJournal(path));
    if (!journal->m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        return nullptr;
    // A line cut by a crash would swallow the next record: end it first.
    QFile existing(path);
    // A second handle is needed because the journal's own is write-only. The size check keeps the
    // seek below from going to -1 in an empty file. A cut fragment then stays on a line of its
    // own, where parse() counts it as one unreadable record and still reads what follows.
    if (existing.open(QIODevice::ReadOnly) && existing.size() > 0) {
        existing.seek(existing.size() - 1);
        if (existing.read(1) != "\n")
            journal->m_file.write("\n");
    }
    return journal;
}

bool SendJournal::write(const QJsonObject& record, Durability durability)
{
    return writeLine(QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n', durability);
}

bool SendJournal::writeLine(const QByteArray& line, Durability durability)
{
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
    writeLine(RecordLine()
                  .add(QLatin1StringView("address"), address)
                  .add(QLatin1StringView("time"), now())
                  .add(QLatin1StringView("type"), QStringLiteral("attempt"))
                  .finish(),
              Durability::Now);
}

void SendJournal::outcome(const QString& address, Outcome outcome, const QString& reply, const QString& queueId,
                          const QString& messageId)
{
    RecordLine record;
    record.add(QLatin1StringView("address"), address);
    if (!messageId.isEmpty())
        record.add(QLatin1StringView("messageId"), messageId);
    record.add(QLatin1StringView("outcome"), outcomeName(outcome))
        .add(QLatin1StringView("queueId"), queueId)
        .add(QLatin1StringView("reply"), reply)
        .add(QLatin1StringView("time"), now())
        .add(QLatin1StringView("type"), QStringLiteral("outcome"));
    writeLine(record.finish(), Durability::WithNextRecord);
}

void SendJournal::copy(const QString& address, bool stored, const QString& reason)
{
    QJsonObject record{{QStringLiteral("type"), QStringLiteral("copy")},
                       {QStringLiteral("time"), now()},
                       {QStringLiteral("address"), address},
                       {QStringLiteral("stored"), stored}};
    if (!reason.isEmpty())
        record.insert(QStringLiteral("reason"), reason);
    write(record, Durability::WithNextRecord);
}

bool SendJournal::recordBounces(const QString& path, const QList<Bounce>& bounces)
{
    std::unique_ptr<SendJournal> journal = reopen(path);
    if (!journal)
        return false;
    bool written = true;
    for (const Bounce& bounce : bounces) {
        written = journal->write(
                      {{QStringLiteral("type"), QStringLiteral("bounce")},
                       {QStringLiteral("time"), bounce.time.toUTC().toString(Qt::ISODateWithMs)},
                       {QStringLiteral("address"), bounce.address},
                       {QStringLiteral("state"),
                        bounce.state == Bounce::State::Bounced ? QStringLiteral("bounced") : QStringLiteral("delayed")},
                       {QStringLiteral("status"), bounce.status},
                       {QStringLiteral("diagnostic"), bounce.diagnostic}},
                      Durability::WithNextRecord) &&
                  written;
    }
    journal->sync();
    return written;
}

bool SendJournal::recordUnsubscribes(const QString& path, const QStringList& addresses, const QDateTime& time)
{
    std::unique_ptr<SendJournal> journal = reopen(path);
    if (!journal)
        return false;
    bool written = true;
    for (const QString& address : addresses)
        written = journal->write({{QStringLiteral("type"), QStringLiteral("unsubscribe")},
                                  {QStringLiteral("time"), time.toUTC().toString(Qt::ISODateWithMs)},
                                  {QStringLiteral("address"), address}},
                                 Durability::WithNextRecord) &&
                  written;
    journal->sync();
    return written;
}

// Leaves the run open: parse() accepts the record without changing anything, so unfinished() can
// still offer the run.
void SendJournal::stopped()
{
    write({{QStringLiteral("type"), QStringLiteral("stop")}, {QStringLiteral("time"), now()}});
}

void SendJournal::begun()
{
    write({{QStringLiteral("type"), QStringLiteral("begin")}, {QStringLiteral("time"), now()}});
}

// Closes the run for good. Once parse() has met this record the run stays ended, even if more
// records follow.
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

SendJournal::Run SendJournal::read(const QString& path, Reading reading)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Run run;
        run.path = path;
        run.damage = QCoreApplication::translate("SendJournal", "The file cannot be read.");
        return run;
    }
    return parse(file.readAll(), path, reading);
}

SendJournal::Run SendJournal::parse(const QByteArray& text, const QString& path, Reading reading)
{
    Run run;
    run.path = path;
    // Each line is a view of the text, which outlives them: a journal is not held twice.
    QList<QByteArray> lines;
    for (qsizetype begin = 0; begin <= text.size();) {
        qsizetype end = text.indexOf('\n', begin);
        if (end < 0)
            end = text.size();
        lines.append(QByteArray::fromRawData(text.constData() + begin, end - begin));
        begin = end + 1;
    }
    // Lines are read on several threads; what they say is then taken in their order.
    QList<Record> records(lines.size());
    QByteArray* const lineAt = lines.data();
    Record* const recordAt = records.data();
    inParallel(lines.size(), [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            recordAt[i] = recordFrom(lineAt[i]);
            lineAt[i] = QByteArray();
        }
    });
    int unreadable = 0;
    QStringList problems;
    Record* const past = recordAt + records.size();
    // The first start record that is JSON throughout; its people are read here, on several threads.
    Record* start = recordAt;
    QList<std::optional<Person>> people;
    for (;; ++start) {
        start = std::find_if(start, past, [](const Record& record) { return record.kind == Record::Kind::Start; });
        if (start == past)
            break;
        const bool sliced = !start->line.isNull();
        people = QList<std::optional<Person>>(sliced ? start->queueSlices.people.size() : start->queue.size());
        std::optional<Person>* const personAt = people.data();
        std::atomic<bool> allRead = true;
        inParallel(people.size(), [&](qsizetype begin, qsizetype end) {
            for (qsizetype i = begin; i < end; ++i) {
                if (!sliced) {
                    personAt[i] = personFrom(start->queue.at(i), reading);
                    continue;
                }
                const auto [offset, length] = start->queueSlices.people.at(i);
                const std::optional<QJsonValue> element =
                    queueElement(QByteArrayView(start->line.constData() + offset, length));
                if (!element) {
                    allRead = false;
                    return;
                }
                personAt[i] = personFrom(*element, reading);
            }
        });
        if (allRead)
            break;
        start->kind = Record::Kind::Unreadable;
    }
    std::jthread freeing;
    if (start != past) {
        if (start->version > kVersion)
            problems << QCoreApplication::translate("SendJournal", "It was written by a newer version (%1).")
                            .arg(start->version);
        run.started = start->time;
        run.subject = start->text;
        run.group = start->group;
        run.digest = start->digest;
        if (start->scheduledFor.isValid())
            run.scheduledFor = start->scheduledFor;
        // Journals from before the mailing was kept whole have none: their run takes the draft.
        if (!start->mailing.isEmpty())
            run.mailing = Mailing::fromJson(start->mailing);
        // A mailing's page and images can be large, and a list of runs holds many.
        if (run.mailing && reading == Reading::Summary) {
            Mailing summary;
            summary.mailbox = run.mailing->mailbox;
            run.mailing = std::move(summary);
        }
        run.queue.reserve(people.size());
        for (std::optional<Person>& person : people) {
            if (person)
                run.queue.append(std::move(*person));
            else
                ++unreadable;
        }
        people = {};
        // A queue read whole is the largest record by far; it is freed while the rest is taken in.
        freeing = std::jthread([queue = std::move(start->queue)]() mutable { queue = QJsonArray(); });
    }
    // The attempts with no outcome after them, each with the number of its attempt so that they keep
    // the order of their last attempt.
    QHash<QString, std::pair<qsizetype, QString>> pending;
    qsizetype attempts = 0;
    // Each address once in these lists, as written first; a run whose copies all failed has one
    // record a person, so they are not searched for each.
    QSet<QString> missingCopyOf;
    QSet<QString> unsubscribedSeen;
    for (Record& record : records) {
        switch (record.kind) {
        case Record::Kind::Blank:
        case Record::Kind::Stop:
            break;
        case Record::Kind::Begin:
            run.begun = true;
            break;
        case Record::Kind::Start:
            if (&record != start)
                ++unreadable;
            break;
        case Record::Kind::Unreadable:
            ++unreadable;
            break;
        case Record::Kind::Attempt:
            pending.insert(record.key, {attempts++, std::move(record.address)});
            break;
        case Record::Kind::Outcome:
            pending.remove(record.key);
            run.m_lastOutcome.insert(record.key, run.outcomes.size());
            run.outcomes.append({std::move(record.address), record.outcome, std::move(record.reply),
                                 reading == Reading::Summary ? QString() : std::move(record.queueId), record.time,
                                 std::move(record.messageId)});
            break;
        case Record::Kind::Copy:
            if (record.stored) {
                run.m_copiesStored.insert(record.key);
            } else if (const QString folded = record.address.toCaseFolded(); !missingCopyOf.contains(folded)) {
                missingCopyOf.insert(folded);
                run.copiesMissing.append(std::move(record.address));
            }
            break;
        case Record::Kind::Bounce:
            run.bounces.append({std::move(record.address), record.bounceState, std::move(record.queueId),
                                std::move(record.reply), record.time});
            break;
        case Record::Kind::Unsubscribe:
            if (const QString folded = record.address.toCaseFolded(); !unsubscribedSeen.contains(folded)) {
                unsubscribedSeen.insert(folded);
                run.unsubscribed.append(std::move(record.address));
            }
            break;
        case Record::Kind::End:
            run.ended = true;
            run.endedHow = std::move(record.text);
            break;
        }
    }
    // Freeing what was read takes about as long as reading it: on as many threads.
    inParallel(records.size(), [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i)
            recordAt[i] = Record();
    });
    QList<std::pair<qsizetype, QString>> unanswered = pending.values();
    std::sort(unanswered.begin(), unanswered.end());
    for (auto& [attempt, address] : unanswered) {
        run.m_unanswered.insert(addressKey(address));
        run.unanswered.append(std::move(address));
    }
    for (const qsizetype last : std::as_const(run.m_lastOutcome))
        ++run.m_counts[std::size_t(run.outcomes.at(last).outcome)];
    if (reading == Reading::Summary) {
        // A person's last outcome names them as the queue does: one string for both.
        for (const Person& person : std::as_const(run.queue)) {
            const auto last = run.m_lastOutcome.constFind(addressKey(person.emails.constFirst()));
            if (last != run.m_lastOutcome.constEnd() && run.outcomes.at(*last).address == person.emails.constFirst())
                run.outcomes[*last].address = person.emails.constFirst();
        }
    }
    if (start == past)
        problems.prepend(QCoreApplication::translate("SendJournal", "It has no start record."));
    if (unreadable > 0)
        problems << (unreadable == 1
                         ? QCoreApplication::translate("SendJournal", "1 record could not be read.")
                         : QCoreApplication::translate("SendJournal", "%1 records could not be read.").arg(unreadable));
    run.damage = problems.join(QLatin1Char(' '));
    return run;
}

QHash<QString, QString> SendJournal::Run::sentMessageIds() const
{
    QHash<QString, QString> ids;
    for (const Entry& entry : outcomes)
        if (entry.outcome == Outcome::Accepted && !entry.messageId.isEmpty())
            ids.insert(entry.messageId, entry.address);
    return ids;
}

std::optional<SendJournal::Bounce> SendJournal::Run::lastBounce(const QString& address) const
{
    for (auto it = bounces.crbegin(); it != bounces.crend(); ++it)
        if (it->address.compare(address, Qt::CaseInsensitive) == 0)
            return *it;
    return std::nullopt;
}

int SendJournal::Run::countBounces(Bounce::State state) const
{
    QSet<QString> seen;
    int count = 0;
    for (auto it = bounces.crbegin(); it != bounces.crend(); ++it) {
        if (seen.contains(addressKey(it->address)))
            continue;
        seen.insert(addressKey(it->address));
        count += it->state == state ? 1 : 0;
    }
    return count;
}

int SendJournal::Run::countCopiesMissing() const
{
    if (!keepsCopies())
        return 0;
    if (!ended)
        return int(copiesMissing.size());
    int missing = 0;
    for (const qsizetype last : m_lastOutcome)
        // A person carried over from an earlier run was sent (and copied) by that run: no Message-ID here.
        if (outcomes.at(last).outcome == Outcome::Accepted && !outcomes.at(last).messageId.isEmpty() &&
            !m_copiesStored.contains(addressKey(outcomes.at(last).address)))
            ++missing;
    return missing;
}

std::optional<SendJournal::Entry> SendJournal::Run::lastOutcome(const QString& address) const
{
    const auto found = m_lastOutcome.constFind(addressKey(address));
    if (found == m_lastOutcome.constEnd())
        return std::nullopt;
    return outcomes.at(*found);
}

const SendJournal::Entry* SendJournal::Run::lastOutcomeEntry(const QString& address) const
{
    const auto found = m_lastOutcome.constFind(addressKey(address));
    return found == m_lastOutcome.constEnd() ? nullptr : &outcomes.at(*found);
}

bool SendJournal::Run::isUnanswered(const QString& address) const
{
    return m_unanswered.contains(addressKey(address));
}

int SendJournal::Run::count(Outcome outcome) const
{
    return m_counts.at(std::size_t(outcome));
}

bool SendJournal::Run::isRemaining(const Person& person) const
{
    const QString key = addressKey(person.primaryAddress().value_or(QString()));
    const auto last = m_lastOutcome.constFind(key);
    if (last != m_lastOutcome.constEnd() && isFinal(outcomes.at(*last).outcome))
        return false;
    return !m_unanswered.contains(key); // uncertain: the user decides
}

QList<Person> SendJournal::Run::remaining() const
{
    QList<Person> people;
    for (const Person& person : queue)
        if (isRemaining(person))
            people.append(person);
    return people;
}

bool SendJournal::Run::hasRemaining() const
{
    return std::any_of(queue.cbegin(), queue.cend(), [this](const Person& person) { return isRemaining(person); });
}

qsizetype SendJournal::Run::left() const
{
    return std::count_if(queue.cbegin(), queue.cend(), [this](const Person& person) { return isRemaining(person); });
}

QList<SendJournal::Run> SendJournal::history(const QString& folder, Reading reading)
{
    QList<Run> runs;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Name);
    for (auto it = names.crbegin(); it != names.crend(); ++it)
        runs.append(read(folder + QLatin1Char('/') + *it, reading));
    // Reading a large run frees several times what it keeps.
    returnFreedMemory();
    return runs;
}

QList<QDateTime> SendJournal::acceptedSince(const QString& folder, const QDateTime& since)
{
    QList<QDateTime> times;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*") + kSuffix}, QDir::Files);
    for (const QFileInfo& file : files) {
        // A journal last written before then holds nothing since.
        if (file.lastModified() < since)
            continue;
        const Run run = read(file.absoluteFilePath());
        for (const Entry& entry : run.outcomes)
            if (entry.outcome == Outcome::Accepted && entry.time >= since)
                times.append(entry.time.toLocalTime());
    }
    std::sort(times.begin(), times.end());
    return times;
}

std::optional<SendJournal::Run> SendJournal::unfinished(const QString& folder)
{
    const QStringList names = QDir(folder).entryList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Name);
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        // At start-up: a run that ended says so in its last line, so its whole queue is not read.
        if (endsWithEndRecord(folder + QLatin1Char('/') + *it))
            continue;
        Run run = read(folder + QLatin1Char('/') + *it);
        // A run cut off after its last outcome has nothing left to offer; one sent later that has
        // not begun waits for its time instead.
        if (!run.ended && !run.waiting() && (run.hasRemaining() || !run.unanswered.isEmpty()))
            return run;
    }
    return std::nullopt;
}

QList<SendJournal::Run> SendJournal::scheduled(const QString& folder)
{
    QList<Run> runs;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        if (endsWithEndRecord(path))
            continue;
        Run run = read(path);
        if (run.waiting())
            runs.append(std::move(run));
    }
    std::stable_sort(runs.begin(), runs.end(),
                     [](const Run& a, const Run& b) { return *a.scheduledFor < *b.scheduledFor; });
    return runs;
}

// A journal goes only if it is both outside the newest `keepRuns` and older than `keepDays`. With
// 12 files and `keepRuns` 10, only the files at 0 and 1 are looked at; with 10 or fewer, none is.
void SendJournal::prune(const QString& folder, int keepRuns, int keepDays)
{
    QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Name);
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addDays(-keepDays);
    // Names sort by start time; the newest `keepRuns` stay whatever their age.
    for (qsizetype i = 0; i + keepRuns < files.size(); ++i) {
        // Age runs from the last write, not from the start time in the name, so an old run resumed
        // lately is kept.
        if (files.at(i).lastModified() < cutoff)
            QFile::remove(files.at(i).absoluteFilePath());
    }
}
