#pragma once

#include "AccessTokenSource.h"
#include "AddressBook.h"
#include "Delivery.h"
#include "Mailing.h"
#include "PageOutcome.h"
#include "PeopleQueue.h"
#include "RunClock.h"
#include "RunLock.h"
#include "SendJournal.h"
#include "SentList.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class Preferences;
class SentCopies;
class SendingHours;

/// How far a run has got, for the window's progress indicator.
struct RunProgress
{
    enum class Kind
    {
        Steps,   ///< a group run: message `done` of `total` is under way
        Busy,    ///< a run for one person: no steps to count
        Stopped, ///< the run stopped (and may be resumed)
        Done,    ///< the run completed
    };
    Kind kind = Kind::Done;
    int done = 0;
    int total = 0;
};

/// The owner of a mailing run: the people queue, the one run state, the sent list, retries and
/// pacing. It starts one delivery at a time, and each delivery's outcome decides what follows:
///
/// | Outcome   | The person                         | The run                                         |
/// |-----------|------------------------------------|-------------------------------------------------|
/// | Accepted  | on the sent list                   | next person; after the last, completed          |
/// | Refused   | on the list of refusals            | stops, or goes on (`continueAfterRefusal`)      |
/// | Deferred  | stays at the head of the queue     | tried again after each of `retryDelays`, then Failed |
/// | Failed    | stays at the head of the queue     | stops; Send resumes with the same person        |
/// | Uncertain | on the list of uncertain people    | stops                                           |
///
/// A later run skips everyone on the sent list, the refusals and the uncertain people.
///
/// The run's states, and what moves it from one to the next:
///
/// | State        | Left by                                                                       |
/// |--------------|-------------------------------------------------------------------------------|
/// | Idle         | Send: FetchingPage (a missing recipient stays Idle, said on the status line)   |
/// | FetchingPage | the page source's answer: no page or the page, Sending (Confirming when the    |
/// |              | start asked for it); a failure, Idle                                           |
/// |              | (stopped before anyone is mailed, `pageFailed`); Stop, Idle (stopped)          |
/// | Confirming   | `confirm`: yes, Sending (ReadingPassword first when the server needs one); no,  |
/// |              | Idle with nobody mailed and nothing said                                       |
/// | ReadingPassword | the credential store's answer: Sending; none within its deadline, Idle       |
/// |              | (stopped before anyone is mailed, with the reason); Stop, Idle (stopped)        |
/// | FetchingToken | the token source's answer: Sending; none, Idle (stopped, with the reason);     |
/// |              | Stop, Idle (stopped). Entered before each connection of an account that signs   |
/// |              | in with an access token, and once more when the server refuses one             |
/// | Sending      | an outcome (the table above); a pause, Waiting; Stop, Stopping                 |
/// | Waiting      | the wait's end, Sending; Stop, Idle (stopped)                                  |
/// | Stopping     | the outcome of the message under way, Idle (stopped)                           |
class RunController : public QObject, public DeliveryContext
{
    Q_OBJECT

public:
    enum class RunState
    {
        Idle,
        FetchingPage,
        Confirming,
        ReadingPassword,
        FetchingToken,
        Sending,
        Waiting,
        Stopping
    };
    Q_ENUM(RunState)

    /// How an alert is shown: the icon says whether it reports a success or a failure.
    enum class AlertKind
    {
        Information,
        Warning,
        Critical
    };
    Q_ENUM(AlertKind)

    using Recipient = MailingRecipient;

    /// Fetches the page named in the web-page field and calls `done` once with what came of it: at
    /// once or later, from the event loop.
    using PageDone = std::function<void(const PageOutcome& outcome)>;
    using PageSource = std::function<void(const QString& address, PageDone done)>;
    /// Ends the fetch under way; its answer is no longer wanted.
    using PageCancel = std::function<void()>;

    /// The preferences are read for a test message and for the run's password, never for a run's
    /// message or pace: those come with its Mailing.
    RunController(std::shared_ptr<Preferences> preferences, DeliveryFactory factory, QObject* parent = nullptr);
    ~RunController() override;

    void setPageSource(PageSource source, PageCancel cancel = {})
    {
        m_pageSource = std::move(source);
        m_pageCancel = std::move(cancel);
    }
    /// Fetches a page outside any run, as a run would (for an export): `done` gets the outcome once.
    /// Only while no run is under way, as the two would share one fetch.
    void fetchPage(const QString& address, PageDone done);
    void setClock(std::unique_ptr<RunClock> clock);
    /// How long the credential store may take to answer before the run gives up (60 s).
    void setPasswordDeadline(std::chrono::milliseconds deadline) { m_passwordDeadline = deadline; }
    /// How long the account's token source may take to give an access token (30 s).
    void setTokenDeadline(std::chrono::milliseconds deadline) { m_tokenDeadline = deadline; }
    /// Where each run's journal goes; none is written while it is empty.
    void setJournalFolder(const QString& folder);
    /// The do-not-mail list's file, read again at every start and resume of a run: its people are
    /// left out before any connection, and the journal records them as skipped. Empty for none.
    void setDoNotMailFile(const QString& path) { m_doNotMailFile = path; }
    /// The lock every front of this data folder shares, held from Send to the run's end; a run
    /// another front holds it for does not start (runRefused). None is taken while it is empty.
    void setLockFile(const QString& path, RunLock::Front front);
    /// Remembers whom a run that did not end (a crash, a kill) had mailed, or may have: a fresh Send
    /// of the same mailing (the same digest) to a group skips them, with one line saying so.
    void rememberMailed(const SendJournal::Run& run);
    /// Takes up a run that a journal recorded: its sent list, refusals and uncertain people, and the
    /// queue of those left; the next Send goes on with it, writing the same journal.
    void restore(const SendJournal::Run& run);
    /// The name of the queued group, empty when none is.
    QString groupName() const { return m_queue ? m_groupName : QString(); }
    /// How many of the queued group's members were left out when it was queued: mailed, refused or
    /// uncertain before.
    int groupSkipped() const { return m_queue ? m_groupSkipped : 0; }

    RunState state() const { return m_state; }
    bool isRunning() const { return m_state != RunState::Idle; }
    /// The run's messages accepted so far, and all it holds: accepted, refused, uncertain and left.
    int countSent() const { return m_countSent; }
    int runSize() const
    {
        return m_countSent + m_countRefused + m_countUncertain + int(m_groupRun && m_queue ? m_queue->size() : 0);
    }

    /// Starts a run of the mailing when idle: to the queued group, else to the recipient of the
    /// fields. A run that stopped and is taken up again sends the message it began with (the one a
    /// journal holds, after a crash), with the settings of this mailing; its page is fetched first
    /// unless it was fetched when the run began.
    void start(Mailing mailing, const Recipient& fieldsRecipient, bool confirmFirst = false);
    /// The answer to confirmationNeeded: send, or give the run up before anyone is mailed.
    void confirm(bool send);
    /// Stops the run: the message under way finishes; a wait or the page's fetch ends at once.
    void stop();
    /// A run that could not be made (a setting is missing): the reason, then the stopped line and
    /// the summary a script waits for; the queue stays as it is.
    void cannotStart(const QString& reason);
    /// While held (a question about the run is open), no new message starts; the one under way
    /// finishes. Releasing goes on where the run was.
    void setHeld(bool held);
    bool isHeld() const { return m_held; }
    /// The mailing of the run under way or stopped and resumable; none otherwise.
    const Mailing* mailing() const { return m_inRun || m_state == RunState::Confirming ? m_mailing.get() : nullptr; }
    /// The page the last run fetched, for the preview.
    const std::optional<QString>& lastPage() const { return m_lastPage; }

    /// The group's members, in order, leaving out those already mailed, refused or uncertain. A group
    /// narrowed by a row filter brings the filter as a person reads it and how many people the whole
    /// group has, for the question before sending.
    void queueGroup(const Group& group, const QString& filterText = {}, qsizetype wholeGroupSize = 0);
    /// The row filter the queued group was narrowed by, empty for none.
    QString groupFilter() const { return m_queue ? m_groupFilter : QString(); }
    /// The size of the whole group the queue was narrowed from, 0 when it was not.
    qsizetype wholeGroupSize() const { return m_queue ? m_wholeGroupSize : 0; }
    /// The people queue goes (the recipient fields were edited, a person was picked).
    void dropQueue();
    bool hasPeopleQueue() const { return m_queue.has_value(); }
    const std::optional<PeopleQueue>& peopleQueue() const { return m_queue; }
    /// Puts the people refused so far back into the queue, in their order; false when there are none.
    bool retryRefused();

    // ---- Mailings sent later. One waits at a time; it starts when due unless a run is under way,
    // and then as soon as that run has ended.
    /// Journals the mailing to the queued group (else the fields' recipient) as due at `at`, and
    /// starts it then while this object lives. False, with the reason on the status line, when one
    /// waits already, nobody is to be mailed or the journal cannot be written.
    bool schedule(Mailing mailing, const Recipient& fieldsRecipient, const QDateTime& at);
    /// Takes up the soonest mailing the journals hold as sent later (at start-up). One whose time
    /// has passed is reported by scheduledMissed and waits for startScheduled or cancelScheduled.
    void loadScheduled();
    /// The mailing that waits for its time, if any.
    const std::optional<SendJournal::Run>& scheduled() const { return m_scheduled; }
    /// Starts the waiting mailing now, when no run is under way; a stopped run in hand stays
    /// unfinished in its journal, offered again at the next start.
    bool startScheduled();
    /// Gives the waiting mailing up: nobody is mailed, and History keeps it as cancelled.
    bool cancelScheduled();
    /// "at 09:00", "tomorrow at 09:00", "on Monday at 09:00", "yesterday at 09:00" or with the
    /// date: when `at` is, seen from `now`, for the status line and the questions.
    static QString whenText(const QDateTime& at, const QDateTime& now);
    QDateTime now() const { return m_clock->now(); }

    const SentList& sentList() const { return m_sent; }
    const RecipientList& sentRecipients() const { return m_sent.sent(); }
    SentRecipientsModel* sentRecipientsModel() const { return m_model.get(); }
    void addRecipient(const QString& address, const QString& subject = {});
    void resetRecipients();
    /// Drops from the queue everyone the sent list says to skip, with a line for each.
    void filterPeopleByRecipients();

    /// A test message to the sender's own address, outside any run, reporting its real outcome.
    void testEmail();
    /// The recipient's real message of the mailing, sent to the sender's own address with "[Test] "
    /// before the subject; it touches neither the run, the queue nor the sent list. Reports
    /// testMessageFinished.
    void sendTestMessage(const Mailing& mailing, const Recipient& recipient);

    /// Whom a Send would mail: the queue's people in order, or the recipient in the fields.
    QList<Recipient> previewRecipients(const Recipient& fieldsRecipient) const;

    /// Deliveries under way, the run's and a test message's.
    int openDeliveries() const { return m_openDeliveries; }
    /// Copies still to be stored in the Sent folder, of this run and of runs before it.
    bool copiesPending() const;

    void statusMsg(const QString& message) override;
    void beep() override;

    /// A delivery's outcome as the journal records it.
    static SendJournal::Outcome journalOutcome(DeliveryOutcome::Kind kind);

Q_SIGNALS:
    void stateChanged(RunController::RunState state);
    /// Every status message, as it is shown.
    void statusShown(const QString& message);
    void progressChanged(const RunProgress& progress);
    /// A group run's message for this person is under way.
    void recipientStarted(const QString& address, const QString& name);
    /// The people queue was made, dropped, refilled or emptied outside a run's own steps; a run
    /// that ends says so with stateChanged.
    void queueChanged();
    /// Completion action 2: the message should be emptied.
    void clearRequested();
    /// Something the user should see in a box of its own (a test message's result), shown as `kind`.
    void alertRequested(const QString& text, const QString& informative, RunController::AlertKind kind);
    void beepRequested();
    /// A run started with confirmFirst has its page and waits for confirm(); the mailing (its page
    /// and the images that page loads from the web) is mailing().
    void confirmationNeeded();
    /// Completion action 1: the application should quit.
    void quitRequested();
    /// The web page could not be fetched (the reason is on the status line too): the run stopped
    /// before anyone was mailed.
    void pageFailed(const QString& reason);
    void testEmailFinished(const DeliveryOutcome& outcome);
    /// Every Sent copy of a run that kept them has been stored or given up, after the run ended;
    /// `journal` is the run's (empty without one).
    void copiesSettled(const QString& journal);
    /// Another front runs a mailing: this one did not start, for the reason given.
    void runRefused(const QString& reason);
    /// The outcome of the run's message to the address, as it was recorded.
    void messageFinished(const QString& address, const QString& name, const DeliveryOutcome& outcome);
    /// A mailing was scheduled, started, cancelled or found at start-up.
    void scheduleChanged();
    /// The waiting mailing's time passed while nothing ran to start it: it waits for an answer.
    void scheduledMissed(const SendJournal::Run& run);
    void testMessageFinished(const DeliveryOutcome& outcome);

private:
    void setState(RunState state);
    /// The person of a run to the recipient of the fields; none, with the reason said, when the
    /// fields lack the address or the name.
    std::optional<Person> fieldsPerson(const Recipient& recipient);
    void armSchedule();
    void scheduleDue();
    void begin();
    void onPage(const PageOutcome& outcome);
    void startSending();
    /// Asks the credential store for the run's password without waiting for it.
    void readPassword();
    void next();
    void deliverHead();
    /// Builds the next person's request and composes its message while the current one is under
    /// way, when that person's turn follows at once.
    void composeAhead();
    void onOutcome(const DeliveryOutcome& outcome);
    void retryLater(const DeliveryOutcome& outcome);
    void completed();
    void stopped();
    void endRun(const QString& line);
    std::optional<std::chrono::milliseconds> pacingDelay(QString& why);
    /// When the hourly limit lets the next message go; none while it holds none back.
    std::optional<QDateTime> hourlyLimitLifts() const;
    /// When the daily and hourly limits and the sending hours all let the next message go, with
    /// the status line's text for the one that holds it (a %1 for when); none while none does.
    std::optional<QDateTime> limitsLift(QString& why) const;
    /// The sending hours of the mailing, and the accepted messages of the last 24 hours from the
    /// journals, at each start of the run.
    void loadPacing();
    /// Whether the run will wait before the message after the one just started.
    bool pacingAhead() const;
    /// The sender and server of the mailing.
    DeliveryRequest serverRequest(const Mailing& mailing) const;
    /// Goes on with the request once its password is read (at once when the server needs none),
    /// never waiting on the store; `failed` gets the reason when there is none to be had.
    void withPassword(DeliveryRequest request, std::function<void(DeliveryRequest)> go,
                      std::function<void(const QString& error)> failed);
    /// The same for an account that signs in with an access token: the password first when its
    /// mechanism needs one, then a token from a source of its own, fetched afresh for each test.
    void withCredentials(DeliveryRequest request, bool signsInWithToken, std::function<void(DeliveryRequest)> go,
                         std::function<void(const QString& error)> failed);
    QString password() const;
    /// Asks the run's token source for an access token without waiting for it; the head of the
    /// queue goes once it is in hand.
    void fetchToken();
    /// Whether the outcome is a refused token that a fresh one may cure, with that fresh one asked for.
    bool renewRefusedToken(const DeliveryOutcome& outcome);
    PeopleQueue& runQueue();
    /// A new delivery; none, said on the status line, when there is no mail transport.
    Delivery* newDelivery();
    /// The callback for a delivery's outcome, counting it as open until then.
    Delivery::Done whenDone(std::function<void(RunController&, const DeliveryOutcome&)> then);
    void startJournal();
    void closeJournal(const QString& how);
    /// Queues the Sent copy of an accepted message, when the mailing keeps them.
    void keepCopy(const QString& address, const DeliveryOutcome& outcome);
    /// The run's copies go on after it: they settle by themselves, and a new run gets its own.
    void releaseCopies();
    /// The token the run's Sent copies log in with from now on.
    void useCopiesToken(const QString& token);
    void recordCopy(const QString& journal, const QString& address, const QString& error);

    std::shared_ptr<Preferences> m_preferences;
    DeliveryFactory m_factory;
    PageSource m_pageSource;
    PageCancel m_pageCancel;
    quint64 m_pageRequest = 0;     ///< a new number for each fetch: an answer to an older one is ignored
    quint64 m_passwordRequest = 0; ///< likewise for the password's read
    std::chrono::milliseconds m_passwordDeadline{std::chrono::seconds(60)};
    quint64 m_tokenRequest = 0; ///< likewise for the token's fetch
    std::chrono::milliseconds m_tokenDeadline{std::chrono::seconds(30)};
    std::unique_ptr<RunClock> m_clock;

    SentList m_sent;
    std::unique_ptr<SentRecipientsModel> m_model;

    RunState m_state = RunState::Idle;
    std::optional<PeopleQueue> m_queue; ///< a group's people, when one is queued
    PeopleQueue m_single;               ///< the one recipient of a run from the fields
    bool m_groupRun = false;
    /// The run's mailing: made at Send, its page filled in once fetched, then never changed.
    std::shared_ptr<Mailing> m_mailing;
    Recipient m_fieldsRecipient; ///< for a run to one person
    std::optional<QString> m_lastPage;
    int m_progressTotal = 0;
    struct MailedBefore
    {
        QHash<QString, SendJournal::Outcome> addresses; ///< case-folded: accepted, or uncertain
        QDateTime started;
        QString journal;    ///< the cut-off run's, until a fresh Send takes over all it had left
        QSet<QString> left; ///< case-folded: whom that run had still to mail
    };
    QHash<QByteArray, MailedBefore> m_mailedBefore; ///< by the mailing's digest
    void skipMailedBefore();
    /// Leaves out of the run's queue everyone on the do-not-mail list, with one line saying how many.
    void skipDoNotMail();
    QString m_doNotMailFile;
    /// The people skipped as mailed before, with what the earlier run knew of them: the new run's
    /// journal records them too, so that a second crash still knows whom this mailing reached.
    QList<std::pair<QString, SendJournal::Outcome>> m_carriedOver;
    bool m_held = false;
    bool m_confirmFirst = false;
    bool m_nextHeldBack = false; ///< the next message waits for the hold to end
    int m_attempt = 0;           ///< retries of the person at the head so far
    bool m_lastAccepted = false;
    bool m_inRun = false; ///< a run is under way or stopped and resumable: its counts go on
    int m_countSent = 0;
    int m_countRefused = 0;
    int m_countUncertain = 0;
    QList<QDateTime> m_recentSends;        ///< starts of the messages of the last hour, oldest first
    QList<QDateTime> m_daySends;           ///< accepted messages of the last 24 hours, every run's, oldest first
    std::unique_ptr<SendingHours> m_hours; ///< none for always
    QDateTime m_lastSendEnd;
    std::optional<QString> m_password; ///< read once per run, before its first connection
    /// The run's token source, made from the preferences at its start, and the token it gave: in
    /// memory only, fetched before each connection.
    std::shared_ptr<AccessTokenSource> m_tokenSource;
    std::optional<QString> m_accessToken;
    QString m_copiesToken;       ///< the latest token the run got: the Sent copies' next login uses it
    bool m_tokenRenewed = false; ///< the head's connection has had its second token
    QString m_groupName;
    QString m_groupFilter;
    qsizetype m_wholeGroupSize = 0;
    int m_groupSkipped = 0;
    QString m_journalFolder;
    std::unique_ptr<RunLock> m_lock;
    std::unique_ptr<SendJournal> m_journal;
    /// The request composeAhead made: taken by the next turn when it is for the same person, files
    /// and mailing, dropped otherwise.
    struct Ahead
    {
        Person person;
        QStringList files;
        std::shared_ptr<Mailing> mailing;
        DeliveryRequest request;
        std::chrono::steady_clock::time_point composed;
        /// The size and modification time (nanoseconds) of each attached file just before it was composed.
        QList<std::pair<qint64, qint64>> fileStamps;
    };
    std::optional<Ahead> m_ahead;
    /// While a delivery is under way: the person it is for and the address it goes to.
    std::optional<Person> m_current;
    QString m_currentAddress;
    int m_openDeliveries = 0;
    /// The Sent copies of the run, over one IMAP connection, and the journal that records them.
    struct RunCopies
    {
        std::unique_ptr<SentCopies> copies;
        QString journal;
    };
    std::optional<RunCopies> m_copies;
    std::vector<RunCopies> m_settlingCopies; ///< of runs that ended while copies were still queued
    std::optional<SendJournal::Run> m_scheduled;
    bool m_scheduleDue = false; ///< its time came while a run was under way
};
