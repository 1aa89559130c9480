#pragma once

#include "AddressBook.h"
#include "Mailing.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <array>
#include <memory>
#include <optional>

/// The record of one mailing run on disk, so that no crash, kill or power loss can make a later run
/// mail someone twice. One file per run, "<start time>.jsonl" in the runs folder beside the log, one
/// JSON object per line, appended and flushed to the disk (fsync) before the run takes its next step:
///   {"type":"start", "version":1, "time", "subject", "group", "digest", "mailing", "queue":[person…],
///    "scheduledFor"}                                   the last only for a mailing sent later
///   {"type":"begin", "time"}                           a mailing sent later has begun
///   {"type":"attempt", "time", "address"}             before the message's connection opens
///   {"type":"outcome", "time", "address", "outcome", "reply", "queueId", "messageId"}
///   {"type":"copy", "time", "address", "stored", "reason"}  the Sent copy of an accepted message
///   {"type":"bounce", "time", "address", "state", "status", "diagnostic"}  read from the mailbox,
///                                                      also after the end
///   {"type":"unsubscribe", "time", "address"}          the person asked by mail to be left out
///   {"type":"stop", "time"}                            a stopped run, resumable
///   {"type":"end", "time", "how"}                      completed, discarded or abandoned
/// JSON lines rather than a database: a crash can cut only the last line, which the reader skips;
/// a run's history is a file to read with any tool; keeping the last runs is deleting files.
class SendJournal
{
    Q_DECLARE_TR_FUNCTIONS(SendJournal)

public:
    enum class Outcome
    {
        Accepted,
        Refused,
        Deferred,
        Failed,
        Uncertain,
        Skipped ///< left out before any connection (on the do-not-mail list): never to be mailed by this run
    };

    struct Entry
    {
        QString address;
        Outcome outcome = Outcome::Accepted;
        QString reply;
        QString queueId;
        QDateTime time;
        QString messageId; ///< an accepted message's, without angle brackets; empty in older journals
    };

    /// What the mailbox later said about a person's message.
    struct Bounce
    {
        enum class State
        {
            Bounced, ///< a permanent failure
            Delayed, ///< the receiving side is still trying
        };
        QString address;
        State state = State::Bounced;
        QString status;     ///< "5.1.1"
        QString diagnostic; ///< the remote server's words
        QDateTime time;     ///< when Vemko read it
    };

    /// What a journal file says, read leniently: whatever cannot be read is left out and described.
    struct Run
    {
        QString path;
        QDateTime started;
        QString subject;
        QString group;
        QByteArray digest;                     ///< the mailing's (Mailing::digest)
        std::optional<Mailing> mailing;        ///< the whole mailing; none in journals of older versions
        QList<Person> queue;                   ///< as queued when the run started, in order
        QList<Entry> outcomes;                 ///< in the order they happened
        QStringList unanswered;                ///< attempted, with no outcome after: the message may have gone
        bool ended = false;                    ///< completed, discarded, cancelled or abandoned
        std::optional<QDateTime> scheduledFor; ///< for a mailing sent later: when it is due
        bool begun = false;                    ///< that mailing has begun
        QString endedHow;
        QString damage;            ///< empty when every line could be read
        QStringList copiesMissing; ///< accepted people whose Sent copy could not be stored
        QList<Bounce> bounces;     ///< in the order they were read
        QStringList unsubscribed;  ///< people who asked by mail to be left out, each once, as read
        bool keepsCopies() const { return mailing && mailing->mailbox.keepsCopies(); }
        /// Each accepted message's Message-ID, to the person's address.
        QHash<QString, QString> sentMessageIds() const;
        /// The latest bounce or delay read for the address (case-insensitive), if any.
        std::optional<Bounce> lastBounce(const QString& address) const;
        /// The people whose latest report is of this state, each counted once.
        int countBounces(Bounce::State state) const;
        /// The accepted people with no copy in the Sent folder: those it could not be stored for, and
        /// in a run that ended, those it never came to.
        int countCopiesMissing() const;

        /// A mailing sent later that has neither begun nor been cancelled.
        bool waiting() const { return scheduledFor && !begun && !ended; }
        /// The last outcome recorded for the address (case-insensitive), if any.
        std::optional<Entry> lastOutcome(const QString& address) const;
        /// The same without a copy: null when there is none; valid while the run is unchanged.
        const Entry* lastOutcomeEntry(const QString& address) const;
        /// Whether the address is one of the unanswered (case-insensitive).
        bool isUnanswered(const QString& address) const;
        /// The addresses whose last outcome is this one, each address counted once.
        int count(Outcome outcome) const;
        /// The people of the queue with no final outcome yet (accepted, refused or uncertain), in order.
        QList<Person> remaining() const;
        bool hasRemaining() const;
        /// How many people of the queue remaining() would give.
        qsizetype left() const;

    private:
        friend class SendJournal;
        bool isRemaining(const Person& person) const;
        // A journal of a large run is read at every start: each question above is one lookup, so
        // reading and restoring it grow with its length, not with its square. parse() fills them.
        QHash<QString, qsizetype> m_lastOutcome; ///< case-folded address -> index in outcomes
        QSet<QString> m_unanswered;              ///< case-folded
        std::array<int, 6> m_counts{};           ///< by Outcome
        QSet<QString> m_copiesStored;            ///< case-folded
    };

    /// The folder of the journals: "Corvane Software/Vemko/runs" in the data folder; none when it
    /// cannot be made.
    static std::optional<QString> defaultFolder();

    /// Starts a new journal file in the folder; none (and nothing written) when it cannot be made.
    static std::unique_ptr<SendJournal> begin(const QString& folder, const Mailing& mailing, const QString& group,
                                              const QList<Person>& queue,
                                              const std::optional<QDateTime>& scheduledFor = std::nullopt);
    /// Goes on writing an existing journal (a resumed run).
    static std::unique_ptr<SendJournal> reopen(const QString& path);
    ~SendJournal();

    /// Each record is on the disk when the call returns, and so is any outcome before it.
    void attempt(const QString& address);
    /// Written at once but made durable with the next record or at sync(): the run's next step is
    /// usually the next attempt, and one wait for the disk then covers both.
    void outcome(const QString& address, Outcome outcome, const QString& reply, const QString& queueId,
                 const QString& messageId = {});
    /// Whether the Sent copy of the person's message was stored; durable with the next record.
    void copy(const QString& address, bool stored, const QString& reason = {});
    /// Appends what the mailbox said to a journal, whether its run has ended or not.
    static bool recordBounces(const QString& path, const QList<Bounce>& bounces);
    /// Appends that these people asked to be left out, at `time`, whether the run has ended or not.
    static bool recordUnsubscribes(const QString& path, const QStringList& addresses, const QDateTime& time);
    void stopped();
    /// A mailing sent later begins: from now on it is a run like any other.
    void begun();
    void ended(const QString& how);
    /// Puts an outcome written since the last record on the disk.
    void sync();
    QString path() const { return m_file.fileName(); }

    /// How much of a run is kept.
    enum class Reading
    {
        Whole,
        /// What a list of runs shows: each person's address and name as one string, without their
        /// list's columns, files or UID; outcomes without the queue id; of the mailing only where its
        /// copies go. A run of many people costs a fraction; read it whole to send or export it.
        Summary
    };
    static Run read(const QString& path, Reading reading = Reading::Whole);
    /// Reads journal text; `path` only names it.
    static Run parse(const QByteArray& text, const QString& path, Reading reading = Reading::Whole);
    /// The newest run that did not end, if any; a mailing sent later that has not begun is none.
    static std::optional<Run> unfinished(const QString& folder);
    /// The mailings sent later that wait for their time, the soonest first.
    static QList<Run> scheduled(const QString& folder);
    /// Every run, newest first.
    static QList<Run> history(const QString& folder, Reading reading = Reading::Whole);
    /// The times of the messages accepted since `since` in every journal of the folder, oldest first.
    static QList<QDateTime> acceptedSince(const QString& folder, const QDateTime& since);
    /// Marks a run as ended without touching what it recorded.
    static bool close(const QString& path, const QString& how);
    /// Keeps the newest `keepRuns` runs and every run younger than `keepDays`; deletes the rest.
    static void prune(const QString& folder, int keepRuns = 100, int keepDays = 90);

    /// The outcome as the journal stores it: "accepted", "refused", …
    static QString outcomeName(Outcome outcome);
    /// The outcome in the user's language, for display only.
    static QString outcomeText(Outcome outcome);
    /// "bounced" or "delayed", in the user's language.
    static QString bounceText(Bounce::State state);
    /// A queued person the run has not mailed, in the user's language.
    static QString notMailedText();

private:
    explicit SendJournal(const QString& path);
    enum class Durability
    {
        Now,
        WithNextRecord
    };
    bool write(const QJsonObject& record, Durability durability = Durability::Now);
    /// The end of a record (or all of it) with its line break, then the same as write.
    bool writeLine(const QByteArray& line, Durability durability);

    QFile m_file;
    bool m_unsynced = false;
};
