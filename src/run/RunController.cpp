#include "RunController.h"

#include "DateDescription.h"
#include "DoNotMailList.h"
#include "EmailAddress.h"
#include "FreedMemory.h"
#include "ListFiles.h"
#include "LocalizedStrings.h"
#include "LogFile.h"
#include "MessageComposer.h"
#include "OutgoingMessage.h"
#include "Preferences.h"
#include "SendingHours.h"
#include "SentCopies.h"
#include "SettingException.h"
#include "SingleLine.h"

#include <QFile>
#include <QLocale>

#include <sys/stat.h>

using Kind = DeliveryOutcome::Kind;
using namespace std::chrono_literals;

namespace {

QString clockTime(const QDateTime& time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

/// What takes the request's message, for the lines that say who took it: the server, or the
/// system's mail program in its place.
QString takerOf(const DeliveryRequest& request)
{
    return request.sendmailPath.isEmpty() ? request.server : request.sendmailPath;
}

constexpr qint64 kDaySeconds = 24 * 3600;
/// A message composed ahead goes only while its Date still tells when it was made: after a slow
/// message before it, it is composed again.
constexpr auto kAheadFreshFor = std::chrono::seconds(2);
/// A message composed ahead is kept as its bytes up to this size; a larger one is written as it goes.
constexpr qint64 kAheadRenderedUpTo = 2 << 20;

QString nameAndAddress(const QString& name, const QString& address)
{
    return name.isEmpty() ? address : QStringLiteral("%1 <%2>").arg(name, address);
}

/// What the files look like now: a message composed ahead holds them as they were then, and goes
/// only while they have not changed since. A bare stat: a file's time as a local date would look up
/// the time zone for every file of every message.
QList<std::pair<qint64, qint64>> fileStamps(const QStringList& paths)
{
    QList<std::pair<qint64, qint64>> stamps;
    stamps.reserve(paths.size());
    for (const QString& path : paths) {
        struct stat status = {};
        if (::stat(QFile::encodeName(path).constData(), &status) != 0)
            stamps.append({-1, 0});
        else
            stamps.append(
                {qint64(status.st_size), qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec});
    }
    return stamps;
}

} // namespace

RunController::RunController(std::shared_ptr<Preferences> preferences, DeliveryFactory factory, QObject* parent)
    : QObject(parent)
    , m_preferences(std::move(preferences))
    , m_factory(std::move(factory))
    , m_clock(std::make_unique<SystemRunClock>())
    , m_model(std::make_unique<SentRecipientsModel>(m_sent))
{
    m_model->reload();
}

RunController::~RunController() = default;

void RunController::setClock(std::unique_ptr<RunClock> clock)
{
    m_clock->cancel();
    m_clock = std::move(clock);
}

void RunController::setState(RunState state)
{
    if (state == m_state)
        return;
    m_state = state;
    // However the run ends (completed, stopped, given up at a question), the other fronts may run one.
    if (state == RunState::Idle && m_lock)
        m_lock->unlock();
    Q_EMIT stateChanged(state);
    // A mailing that came due during the run goes once the run is over, from the event loop.
    if (state == RunState::Idle && m_scheduleDue)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_scheduleDue && m_state == RunState::Idle)
                    startScheduled();
            },
            Qt::QueuedConnection);
}

// ---- Mailings sent later ----------------------------------------------------------------------

QString RunController::whenText(const QDateTime& at, const QDateTime& now)
{
    const qint64 days = now.date().daysTo(at.date());
    const QString time = clockTime(at);
    if (days == 0)
        return tr("at %1").arg(time);
    if (days == 1)
        return tr("tomorrow at %1").arg(time);
    if (days == -1)
        return tr("yesterday at %1").arg(time);
    if (days > 1 && days < 7)
        return tr("on %1 at %2").arg(QLocale().dayName(at.date().dayOfWeek()), time);
    return tr("on %1 at %2").arg(QLocale().toString(at.date(), QLocale::ShortFormat), time);
}

bool RunController::schedule(Mailing mailing, const Recipient& fieldsRecipient, const QDateTime& at)
{
    if (m_scheduled) {
        statusMsg(tr("'%1' is already waiting to be sent %2: start or cancel it in History first.")
                      .arg(singleLine(m_scheduled->subject, 80), whenText(*m_scheduled->scheduledFor, now())));
        return false;
    }
    QList<Person> people;
    QString group;
    if (m_queue) {
        people = m_queue->toList();
        group = m_groupName;
    } else if (const std::optional<Person> person = fieldsPerson(fieldsRecipient)) {
        people = {*person};
    } else {
        return false;
    }
    if (people.isEmpty()) {
        statusMsg(tr("Nobody is left to mail in this group."));
        return false;
    }
    const std::unique_ptr<SendJournal> journal =
        m_journalFolder.isEmpty() ? nullptr : SendJournal::begin(m_journalFolder, mailing, group, people, at);
    if (!journal) {
        statusMsg(tr("The mailing cannot be kept for later in %1.").arg(singleLine(m_journalFolder)));
        return false;
    }
    m_scheduled = SendJournal::read(journal->path());
    m_scheduleDue = false;
    armSchedule();
    statusMsg(tr("'%1' will be sent %2.").arg(singleLine(mailing.subject, 80), whenText(at, now())));
    Q_EMIT scheduleChanged();
    return true;
}

void RunController::loadScheduled()
{
    if (m_journalFolder.isEmpty())
        return;
    const QList<SendJournal::Run> waiting = SendJournal::scheduled(m_journalFolder);
    m_clock->cancelAlarm();
    m_scheduleDue = false;
    m_scheduled.reset();
    if (waiting.isEmpty())
        return;
    m_scheduled = waiting.first();
    Q_EMIT scheduleChanged();
    if (*m_scheduled->scheduledFor <= now())
        Q_EMIT scheduledMissed(*m_scheduled);
    else
        armSchedule();
}

void RunController::armSchedule()
{
    m_clock->cancelAlarm();
    if (m_scheduled)
        m_clock->alarm(*m_scheduled->scheduledFor, [this] { scheduleDue(); });
}

void RunController::scheduleDue()
{
    m_scheduleDue = true;
    if (m_state == RunState::Idle)
        startScheduled();
}

bool RunController::startScheduled()
{
    if (!m_scheduled || m_state != RunState::Idle)
        return false;
    const SendJournal::Run run = std::move(*m_scheduled);
    m_scheduled.reset();
    m_scheduleDue = false;
    m_clock->cancelAlarm();
    Q_EMIT scheduleChanged();
    if (!run.mailing) {
        statusMsg(
            tr("The mailing '%1' cannot be read from its journal; nothing was sent.").arg(singleLine(run.subject, 80)));
        SendJournal::close(run.path, QStringLiteral("unreadable"));
        return false;
    }
    statusMsg(tr("'%1', due %2, goes now.").arg(singleLine(run.subject, 80), whenText(*run.scheduledFor, now())));
    // The stopped run in hand, if any, stays as its journal left it: offered again at the next start.
    m_journal.reset();
    restore(run);
    if (m_journal)
        m_journal->begun();
    start(*run.mailing, {});
    return true;
}

bool RunController::cancelScheduled()
{
    if (!m_scheduled)
        return false;
    const QString path = m_scheduled->path;
    const QString subject = m_scheduled->subject;
    m_scheduled.reset();
    m_scheduleDue = false;
    m_clock->cancelAlarm();
    SendJournal::close(path, QStringLiteral("cancelled"));
    statusMsg(tr("The mailing '%1' was cancelled; nobody was mailed.").arg(singleLine(subject, 80)));
    Q_EMIT scheduleChanged();
    return true;
}

// ---- Starting and stopping --------------------------------------------------------------------

void RunController::start(Mailing mailing, const Recipient& fieldsRecipient, bool confirmFirst)
{
    if (m_state != RunState::Idle)
        return;
    // A resumed run sends what it began with; anything else sends the mailing of this press.
    if (!m_inRun || !m_mailing) {
        m_mailing = std::make_shared<Mailing>(std::move(mailing));
    } else {
        // A file attached to every message must still be the one the first of them carried.
        if (const std::optional<QString> changed = m_mailing->changedAttachment()) {
            statusMsg(tr("The mailing cannot go on: %1 Nothing was sent.").arg(*changed));
            return;
        }
        m_mailing->adoptSettings(mailing);
    }
    m_fieldsRecipient = fieldsRecipient;
    m_confirmFirst = confirmFirst;
    begin();
}

void RunController::cannotStart(const QString& reason)
{
    if (m_state != RunState::Idle)
        return;
    statusMsg(reason);
    endRun(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "[Mailing stopped at ")) + standardDateDescription() +
           QStringLiteral("]"));
}

void RunController::setHeld(bool held)
{
    if (m_held == held)
        return;
    m_held = held;
    if (!m_held && m_nextHeldBack) {
        m_nextHeldBack = false;
        next();
    }
}

void RunController::stop()
{
    // Held between two messages: nothing is under way, so the run ends now.
    if (m_nextHeldBack && !m_current) {
        m_nextHeldBack = false;
        stopped();
        return;
    }
    if (m_state == RunState::Confirming) {
        setState(RunState::Idle);
        return;
    }
    if (m_state == RunState::ReadingPassword) {
        ++m_passwordRequest;
        stopped();
        return;
    }
    if (m_state == RunState::FetchingToken) {
        ++m_tokenRequest;
        stopped();
        return;
    }
    if (m_state == RunState::FetchingPage) {
        ++m_pageRequest;
        if (m_pageCancel)
            m_pageCancel();
        stopped();
    } else if (m_state == RunState::Waiting) {
        m_clock->cancel();
        stopped();
    } else if (m_state == RunState::Sending) {
        // The message under way finishes; its outcome ends the run.
        setState(RunState::Stopping);
    }
}

std::optional<Person> RunController::fieldsPerson(const Recipient& recipient)
{
    const QString address = recipient.address;
    const QString name = recipient.name;
    try {
        if (address.isEmpty())
            throw SettingException(QStringLiteral("NoRecipientsEmail"),
                                   localizedString(QT_TRANSLATE_NOOP(
                                       "LocalizedStrings", "The 'Recipient Address:' value has not been specified.")));
        if (name.isEmpty())
            throw SettingException(QStringLiteral("NoRecipientsName"),
                                   localizedString(QT_TRANSLATE_NOOP(
                                       "LocalizedStrings", "The 'Recipients Name:' value has not been specified.")));
    } catch (const SettingException& e) {
        statusMsg(e.statusLine());
        return std::nullopt;
    }
    // A person picked from the address book brings their own tags while the fields name them.
    Person person = recipient.person;
    if (!person.emails.contains(address, Qt::CaseInsensitive)) {
        person = Person();
        person.formattedName = name;
    }
    person.emails = {address};
    person.primaryEmail = 0;
    return person;
}

void RunController::begin()
{
    m_groupRun = m_queue.has_value();
    if (!m_groupRun) {
        const std::optional<Person> person = fieldsPerson(m_fieldsRecipient);
        if (!person)
            return;
        m_single = QList<Person>{*person};
    }
    if (m_lock) {
        if (const std::optional<QString> refusal = m_lock->tryLock()) {
            statusMsg(*refusal);
            Q_EMIT runRefused(*refusal);
            return;
        }
    }
    if (!m_inRun)
        m_countSent = m_countRefused = m_countUncertain = 0;

    // The page is fetched once per run, from the address typed at this press, before anyone is
    // mailed: the answer may come at once or from the event loop.
    setState(RunState::FetchingPage);
    const quint64 request = ++m_pageRequest;
    // The page of a resumed run was fetched when it began.
    if (m_mailing->page || m_mailing->pageAddress.isEmpty() || !m_pageSource) {
        onPage(m_mailing->page ? PageOutcome::fetched(*m_mailing->page, m_mailing->pageRemoteImages,
                                                      m_mailing->pageRemoteImageHosts)
                               : PageOutcome::none());
        return;
    }
    m_pageSource(m_mailing->pageAddress, [run = QPointer<RunController>(this), request](const PageOutcome& outcome) {
        if (run && request == run->m_pageRequest && run->m_state == RunState::FetchingPage)
            run->onPage(outcome);
    });
}

void RunController::fetchPage(const QString& address, PageDone done)
{
    if (address.isEmpty() || !m_pageSource || m_state != RunState::Idle) {
        QMetaObject::invokeMethod(
            this, [done, page = m_lastPage] { done(page ? PageOutcome::fetched(*page, 0, {}) : PageOutcome::none()); },
            Qt::QueuedConnection);
        return;
    }
    m_pageSource(address, [run = QPointer<RunController>(this), done](const PageOutcome& outcome) {
        if (run && outcome.kind == PageOutcome::Kind::Page)
            run->m_lastPage = outcome.page;
        done(outcome);
    });
}

void RunController::onPage(const PageOutcome& outcome)
{
    ++m_pageRequest;
    switch (outcome.kind) {
    case PageOutcome::Kind::NoPage:
        m_mailing->page.reset();
        m_mailing->pageRemoteImages = 0;
        m_mailing->pageRemoteImageHosts.clear();
        break;
    case PageOutcome::Kind::Page:
        m_mailing->page = outcome.page;
        m_mailing->pageRemoteImages = outcome.remoteImages;
        m_mailing->pageRemoteImageHosts = outcome.remoteImageHosts;
        m_lastPage = outcome.page;
        break;
    case PageOutcome::Kind::Failed:
        m_mailing->page.reset();
        statusMsg(tr("The web page could not be fetched: %1").arg(singleLine(outcome.reason)));
        stopped();
        Q_EMIT pageFailed(outcome.reason);
        return;
    }
    if (m_groupRun && !m_queue) {
        stopped(); // the queue was dropped while the page loaded
        return;
    }
    if (std::exchange(m_confirmFirst, false)) {
        setState(RunState::Confirming);
        Q_EMIT confirmationNeeded();
        return;
    }
    startSending();
}

void RunController::confirm(bool send)
{
    if (m_state != RunState::Confirming)
        return;
    if (send)
        startSending();
    else
        setState(RunState::Idle);
}

void RunController::readPassword()
{
    // Long enough to answer an unlock prompt; a store that never answers ends the run with the reason.
    setState(RunState::ReadingPassword);
    const quint64 request = ++m_passwordRequest;
    m_preferences->readPassword(
        m_passwordDeadline, [run = QPointer<RunController>(this), keep = m_preferences,
                             request](const std::optional<QString>& password, const QString& error) {
            if (!run || request != run->m_passwordRequest || run->m_state != RunState::ReadingPassword)
                return;
            if (!password) {
                run->statusMsg(error);
                run->stopped();
                return;
            }
            run->m_password = *password;
            run->startSending();
        });
}

void RunController::startSending()
{
    // The password is in hand before the first connection opens: no message waits on the store. The
    // Sent copies log in with it too, whether or not the SMTP server asks for it, unless the account
    // signs in with a token: then they use the token, and an account without a keyring still works.
    const bool copiesNeedPassword = m_mailing->mailbox.keepsCopies() && !m_mailing->signsInWithToken();
    if ((usesPassword(m_mailing->loginMechanism) || copiesNeedPassword) && !m_password) {
        readPassword();
        return;
    }
    if (m_mailing->signsInWithToken() && !m_tokenSource) {
        m_tokenSource = accessTokenSourceFor(*m_preferences, m_mailing->tokenSource, m_mailing->from);
        if (!m_tokenSource) {
            statusMsg(tr("The token source '%1' is unknown: choose one in Preferences.")
                          .arg(singleLine(m_mailing->tokenSource)));
            stopped();
            return;
        }
    }
    loadPacing();
    if (!m_inRun) {
        if (m_groupRun)
            skipMailedBefore();
        m_inRun = true;
        startJournal();
        if (m_journal && !m_carriedOver.isEmpty()) {
            for (const auto& [address, outcome] : std::as_const(m_carriedOver))
                m_journal->outcome(address, outcome, tr("Mailed by an earlier run of this mailing."), {});
            m_journal->sync();
        }
        m_carriedOver.clear();
    }
    skipDoNotMail();
    m_attempt = 0;
    setState(RunState::Sending);
    statusMsg(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Sending mail.")));
    m_progressTotal = m_groupRun ? int(m_queue->size()) : 0;
    Q_EMIT progressChanged(m_groupRun ? RunProgress{RunProgress::Kind::Steps, 0, m_progressTotal}
                                      : RunProgress{RunProgress::Kind::Busy, 0, 0});
    next();
}

void RunController::loadPacing()
{
    const std::optional<SendingHours> hours = SendingHours::parse(m_mailing->sendingHours);
    m_hours.reset();
    if (hours && !hours->always())
        m_hours = std::make_unique<SendingHours>(*hours);
    // The day's count is every run's, in this launch or an earlier one: the journals hold them all.
    m_daySends.clear();
    if (m_mailing->messagesPerDay > 0 && !m_journalFolder.isEmpty())
        m_daySends = SendJournal::acceptedSince(m_journalFolder, m_clock->now().addSecs(-kDaySeconds));
}

PeopleQueue& RunController::runQueue()
{
    return m_groupRun ? *m_queue : m_single;
}

// ---- The loop ---------------------------------------------------------------------------------

void RunController::next()
{
    if (m_state == RunState::Stopping) {
        stopped();
        return;
    }
    // While the user is asked something about the run, no new message starts.
    if (m_held) {
        m_nextHeldBack = true;
        return;
    }
    PeopleQueue& queue = runQueue();
    // Checked again at each turn: the queue may hold an address twice, or one mailed meanwhile.
    while (!queue.isEmpty()) {
        const std::optional<QString> address = queue.first().primaryAddress();
        if (!address) {
            queue.removeFirst();
            continue;
        }
        if (m_groupRun && m_sent.skips(*address)) {
            statusMsg(tr("Skipping %1").arg(singleLine(*address)));
            queue.removeFirst();
            continue;
        }
        break;
    }
    if (queue.isEmpty()) {
        completed();
        return;
    }
    QString why;
    if (const std::optional<std::chrono::milliseconds> delay = pacingDelay(why)) {
        setState(RunState::Waiting);
        statusMsg(why);
        m_clock->wait(*delay, [this] {
            setState(RunState::Sending);
            deliverHead();
        });
        return;
    }
    deliverHead();
}

std::optional<std::chrono::milliseconds> RunController::pacingDelay(QString& why)
{
    // Nothing holds such a mailing back; the lists below are looked at again once something does.
    if (!m_hours && m_mailing->messagesPerDay <= 0 && m_mailing->messagesPerHour <= 0 && m_mailing->pauseSeconds <= 0)
        return std::nullopt;
    const QDateTime now = m_clock->now();
    // The hour is the last sixty minutes, not the clock's hour: older starts no longer count.
    while (!m_recentSends.isEmpty() && m_recentSends.front().msecsTo(now) >= 3'600'000)
        m_recentSends.removeFirst();
    while (!m_daySends.isEmpty() && m_daySends.front().secsTo(now) >= kDaySeconds)
        m_daySends.removeFirst();
    std::optional<std::chrono::milliseconds> delay;
    if (const std::optional<QDateTime> at = limitsLift(why)) {
        delay = std::chrono::milliseconds(std::max<qint64>(0, now.msecsTo(*at)));
        why = why.arg(whenText(*at, now));
    }
    const int pause = m_mailing->pauseSeconds;
    if (!delay && pause > 0 && m_lastSendEnd.isValid()) {
        const qint64 left = now.msecsTo(m_lastSendEnd.addSecs(pause));
        if (left > 0) {
            delay = std::chrono::milliseconds(left);
            why = tr("Waiting %1 s before the next message.").arg((left + 999) / 1000);
        }
    }
    return delay;
}

std::optional<QDateTime> RunController::limitsLift(QString& why) const
{
    const QDateTime now = m_clock->now();
    const std::optional<QDateTime> daily = rollingLimitLifts(m_daySends, m_mailing->messagesPerDay, kDaySeconds, now);
    const std::optional<QDateTime> hourly = hourlyLimitLifts();
    QDateTime at = now;
    if (daily && *daily > at) {
        at = *daily;
        why = tr("Daily limit reached; the next message goes %1.");
    }
    if (hourly && *hourly > at) {
        at = *hourly;
        why = tr("Hourly limit reached; the next message goes %1.");
    }
    // A limit that lifts outside the sending hours waits on for them.
    const QDateTime allowed = m_hours ? m_hours->nextAllowed(at) : at;
    if (allowed > at && at == now)
        why = tr("Outside the sending hours; the next message goes %1.");
    if (allowed <= now)
        return std::nullopt;
    return allowed;
}

std::optional<QDateTime> RunController::hourlyLimitLifts() const
{
    if (m_mailing->messagesPerHour <= 0)
        return std::nullopt;
    return rollingLimitLifts(m_recentSends, m_mailing->messagesPerHour, 3600, m_clock->now());
}

bool RunController::pacingAhead() const
{
    // As pacingDelay would see it now; later, when this message is out, a wait can only be shorter.
    if (m_mailing->pauseSeconds > 0 || hourlyLimitLifts())
        return true;
    // The message about to go may be the last the day allows, or the last before the hours end.
    const int perDay = m_mailing->messagesPerDay;
    return (perDay > 0 && m_daySends.size() + 1 >= perDay) || (m_hours && !m_hours->allows(m_clock->now().addSecs(60)));
}

void RunController::deliverHead()
{
    if (m_state == RunState::Stopping) {
        stopped();
        return;
    }
    // A wait that ends while the user is asked something does not start the message either.
    if (m_held) {
        m_nextHeldBack = true;
        return;
    }
    if (m_tokenSource && !m_accessToken) {
        fetchToken();
        return;
    }
    PeopleQueue& queue = runQueue();
    const Person person = queue.first();
    const QString address = *person.primaryAddress();
    if (m_groupRun) {
        Q_EMIT progressChanged({RunProgress::Kind::Steps, m_progressTotal - int(queue.size()) + 1, m_progressTotal});
        Q_EMIT recipientStarted(address, person.fullName());
    }
    // A recipient's own files are checked here, before any connection, against the folder their
    // list allows files from: a refused one refuses the person, whose message never goes without it.
    const CheckedListFiles files = checkListFiles(person);
    if (!files.passed()) {
        m_current = person;
        m_currentAddress = address;
        const QString reason =
            tr("%1 is refused: %2").arg(singleLine(nameAndAddress(person.fullName(), address)), files.problem);
        statusMsg(reason);
        // As a delivery would: the outcome arrives from the event loop, not from inside this step.
        QMetaObject::invokeMethod(
            this,
            [this, reason] {
                onOutcome(DeliveryOutcome{Kind::Refused, reason, {}, {}});
            },
            Qt::QueuedConnection);
        return;
    }
    DeliveryRequest request;
    try {
        if (std::optional<Ahead> ahead = std::exchange(m_ahead, std::nullopt);
            ahead && ahead->mailing == m_mailing && ahead->files == files.paths && ahead->person == person &&
            std::chrono::steady_clock::now() - ahead->composed < kAheadFreshFor &&
            fileStamps(ahead->request.attachments) == ahead->fileStamps) {
            request = std::move(ahead->request);
        } else {
            const Recipient recipient = m_groupRun ? Recipient{address, person.fullName(), person}
                                                   : Recipient{address, m_fieldsRecipient.name, person};
            request = m_mailing->requestFor(recipient, files.paths);
        }
        request.password = [self = QPointer<const RunController>(this)] { return self ? self->password() : QString(); };
        if (m_tokenSource)
            request.accessToken = [self = QPointer<const RunController>(this)] {
                return self ? self->m_accessToken.value_or(QString()) : QString();
            };
    } catch (const SettingException& e) {
        statusMsg(e.statusLine());
        stopped();
        return;
    }
    Delivery* delivery = newDelivery();
    if (!delivery) {
        stopped();
        return;
    }
    m_current = person;
    m_currentAddress = address;
    // On the disk before the message can reach the server (the connection opens meanwhile): after a
    // crash from then on, the person is uncertain.
    request.beforeHandOver = [this, address] {
        if (m_journal)
            m_journal->attempt(address);
    };
    m_recentSends.append(m_clock->now());
    request.keepConnectionOpen = m_groupRun && queue.size() > 1 && m_mailing->reuseConnection && !pacingAhead();
    request.keepMessage = m_mailing->mailbox.keepsCopies();
    delivery->send(request, *this,
                   whenDone([](RunController& run, const DeliveryOutcome& outcome) { run.onOutcome(outcome); }));
    composeAhead();
}

void RunController::composeAhead()
{
    // Only for a turn that follows this one at once: a message composed before a wait would carry
    // the time it was made in its Date.
    const PeopleQueue& queue = runQueue();
    if (!m_groupRun || queue.size() < 2 || m_state != RunState::Sending || m_held || pacingAhead())
        return;
    const Person& person = queue.at(1);
    const std::optional<QString> address = person.primaryAddress();
    if (!address || m_sent.skips(*address))
        return;
    // The turn checks the files again and takes this only when they are still the same.
    const CheckedListFiles files = checkListFiles(person);
    if (!files.passed())
        return;
    try {
        DeliveryRequest request = m_mailing->requestFor(Recipient{*address, person.fullName(), person}, files.paths);
        QList<std::pair<qint64, qint64>> stamps = fileStamps(request.attachments);
        request.composed = composeOutgoing(request);
        // Written out here too, so that the connection's worker finds the bytes ready.
        request.composed->render(kAheadRenderedUpTo);
        m_ahead = Ahead{person,           files.paths, m_mailing, std::move(request), std::chrono::steady_clock::now(),
                        std::move(stamps)};
    } catch (const SettingException&) {
        // The turn itself meets the same setting and says so.
    }
}

void RunController::onOutcome(const DeliveryOutcome& outcome)
{
    if (!m_current)
        return;
    const Person person = *m_current;
    const QString address = m_currentAddress;
    m_current.reset();
    m_lastSendEnd = m_clock->now();
    if (m_journal)
        m_journal->outcome(address, journalOutcome(outcome.kind), outcome.reason, outcome.queueId,
                           outcome.kind == Kind::Accepted ? outcome.messageId : QString());
    if (renewRefusedToken(outcome))
        return;
    m_lastAccepted = outcome.kind == Kind::Accepted;
    Q_EMIT messageFinished(address, person.fullName(), outcome);
    // Accepted, refused and uncertain people leave the queue; a failed one stays at its head, and a
    // deferred one keeps its count of tries.
    if (outcome.kind == Kind::Accepted || outcome.kind == Kind::Refused || outcome.kind == Kind::Uncertain)
        runQueue().removeFirst();
    if (outcome.kind != Kind::Deferred)
        m_attempt = 0;
    switch (outcome.kind) {
    case Kind::Accepted:
        addRecipient(address);
        // Only a daily limit counts them; each start of the run reads the day's count from the journals.
        if (m_mailing->messagesPerDay > 0)
            m_daySends.append(m_clock->now());
        ++m_countSent;
        keepCopy(address, outcome);
        next();
        break;
    case Kind::Refused:
        m_sent.addRefused(person, address, outcome.reason);
        m_model->reload();
        ++m_countRefused;
        if (m_groupRun && m_mailing->continueAfterRefusal)
            next();
        else
            stopped();
        break;
    case Kind::Deferred:
        retryLater(outcome);
        break;
    case Kind::Failed:
        // The next person would meet the same server: the run stops. The delivery has said why.
        stopped();
        break;
    case Kind::Uncertain:
        m_sent.addUncertain(person, address, outcome.reason);
        m_model->reload();
        ++m_countUncertain;
        statusMsg(tr("The connection was lost after the message was sent; the server may have it. "
                     "%1 is marked uncertain.")
                      .arg(singleLine(nameAndAddress(person.fullName(), address))));
        stopped();
        break;
    }
    // Usually the next attempt has put the outcome on the disk with itself; if the run went on in
    // any other way (a wait, say), it goes now.
    if (m_journal)
        m_journal->sync();
}

void RunController::retryLater(const DeliveryOutcome& outcome)
{
    const QList<int> delays = m_mailing->retryDelays;
    if (m_state == RunState::Stopping || m_attempt >= delays.size()) {
        m_attempt = 0;
        statusMsg(tr("Message not sent: %1").arg(outcome.reason));
        stopped();
        return;
    }
    const int seconds = delays.at(m_attempt++);
    const QDateTime at = m_clock->now().addSecs(seconds);
    setState(RunState::Waiting);
    statusMsg(tr("Server busy (%1); trying again at %2.").arg(outcome.reason, clockTime(at)));
    m_clock->wait(std::chrono::seconds(seconds), [this] {
        setState(RunState::Sending);
        deliverHead();
    });
}

void RunController::completed()
{
    Q_EMIT progressChanged({RunProgress::Kind::Done, 0, 0});
    if (m_groupRun)
        m_queue.reset();
    m_single = {};
    closeJournal(QStringLiteral("completed"));
    endRun(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "[Mailing completed at ")) +
           standardDateDescription() + QStringLiteral("]"));
    m_inRun = false;
    const CompletionAction action = m_mailing->completionAction;
    if (m_lastAccepted) {
        if (action == CompletionAction::Quit)
            Q_EMIT quitRequested();
        else if (action == CompletionAction::ClearMessage)
            Q_EMIT clearRequested();
    }
}

void RunController::stopped()
{
    Q_EMIT progressChanged({RunProgress::Kind::Stopped, 0, 0});
    m_single = {};
    // A single run is over; a group run resumes with its queue at the next Send, in this launch or
    // the next one.
    if (!m_groupRun)
        closeJournal(QStringLiteral("stopped"));
    else if (m_journal)
        m_journal->stopped();
    endRun(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "[Mailing stopped at ")) + standardDateDescription() +
           QStringLiteral("]"));
    if (!m_groupRun)
        m_inRun = false;
}

void RunController::endRun(const QString& line)
{
    m_ahead.reset();
    statusMsg(line);
    statusMsg(tr("%1 sent, %2 refused, %3 uncertain.").arg(m_countSent).arg(m_countRefused).arg(m_countUncertain));
    m_password.reset();
    m_accessToken.reset();
    m_copiesToken.clear();
    m_tokenSource.reset();
    m_tokenRenewed = false;
    m_clock->cancel();
    m_model->flush();
    setState(RunState::Idle);
}

// ---- The queue and the sent list --------------------------------------------------------------

void RunController::queueGroup(const Group& group, const QString& filterText, qsizetype wholeGroupSize)
{
    if (!isRunning())
        closeJournal(QStringLiteral("abandoned"));
    m_queue = group.members;
    m_groupName = group.name;
    m_groupFilter = filterText;
    m_wholeGroupSize = filterText.isEmpty() ? 0 : wholeGroupSize;
    m_groupSkipped = 0;
    m_inRun = false;
    filterPeopleByRecipients();
    Q_EMIT queueChanged();
}

void RunController::dropQueue()
{
    const bool had = m_queue.has_value();
    m_queue.reset();
    if (!isRunning()) {
        closeJournal(QStringLiteral("abandoned"));
        m_inRun = false;
    }
    if (had)
        Q_EMIT queueChanged();
}

// ---- The journal ------------------------------------------------------------------------------

void RunController::setJournalFolder(const QString& folder)
{
    m_journalFolder = folder;
}

void RunController::setLockFile(const QString& path, RunLock::Front front)
{
    m_lock = path.isEmpty() ? nullptr : std::make_unique<RunLock>(path, front);
}

SendJournal::Outcome RunController::journalOutcome(DeliveryOutcome::Kind kind)
{
    switch (kind) {
    case Kind::Accepted:
        return SendJournal::Outcome::Accepted;
    case Kind::Refused:
        return SendJournal::Outcome::Refused;
    case Kind::Deferred:
        return SendJournal::Outcome::Deferred;
    case Kind::Failed:
        return SendJournal::Outcome::Failed;
    case Kind::Uncertain:
        return SendJournal::Outcome::Uncertain;
    }
    return SendJournal::Outcome::Failed;
}

void RunController::startJournal()
{
    closeJournal(QStringLiteral("abandoned"));
    if (m_journalFolder.isEmpty())
        return;
    m_journal =
        SendJournal::begin(m_journalFolder, *m_mailing, m_groupRun ? m_groupName : QString(), runQueue().toList());
    if (!m_journal)
        statusMsg(tr("The run's journal cannot be written in %1; a crash could lose what was sent.")
                      .arg(singleLine(m_journalFolder)));
    SendJournal::prune(m_journalFolder);
    // What reading the list and queueing it left behind is freed by now; a large run keeps the
    // memory it holds at its start to its end.
    returnFreedMemory();
}

void RunController::closeJournal(const QString& how)
{
    releaseCopies();
    if (m_journal)
        m_journal->ended(how);
    m_journal.reset();
}

void RunController::rememberMailed(const SendJournal::Run& run)
{
    if (run.digest.isEmpty())
        return;
    MailedBefore& mailed = m_mailedBefore[run.digest];
    mailed.started = run.started;
    mailed.journal = run.path;
    for (const Person& person : run.remaining())
        mailed.left.insert(comparableAddress(person.primaryAddress().value_or(QString())));
    // Everyone the journal has an outcome for, queued by this run or carried over from an earlier
    // run of the same mailing.
    for (const SendJournal::Entry& entry : run.outcomes) {
        const std::optional<SendJournal::Entry> last = run.lastOutcome(entry.address);
        if (last &&
            (last->outcome == SendJournal::Outcome::Accepted || last->outcome == SendJournal::Outcome::Uncertain))
            mailed.addresses.insert(comparableAddress(entry.address), last->outcome);
    }
    for (const QString& address : run.unanswered)
        mailed.addresses.insert(comparableAddress(address), SendJournal::Outcome::Uncertain);
}

void RunController::skipMailedBefore()
{
    const auto found = m_mailedBefore.find(m_mailing->digest());
    if (found == m_mailedBefore.end())
        return;
    const qsizetype before = m_queue->size();
    m_carriedOver.clear();
    m_queue->removeIf([this, &found](const Person& person) {
        const QString address = person.primaryAddress().value_or(QString());
        const auto known = found->addresses.constFind(comparableAddress(address));
        if (known == found->addresses.cend())
            return false;
        m_carriedOver.append({address, *known});
        return true;
    });
    const qsizetype skipped = before - m_queue->size();
    // This run mails everyone the cut-off one had left: resuming that one later would mail them twice.
    QSet<QString> queued;
    for (const Person& person : *m_queue)
        queued.insert(comparableAddress(person.primaryAddress().value_or(QString())));
    if (!found->journal.isEmpty() && queued.contains(found->left)) {
        SendJournal::close(found->journal, QStringLiteral("superseded"));
        found->journal.clear();
    }
    const QString day = QLocale().toString(found->started.toLocalTime().date(), QStringLiteral("d MMM yyyy"));
    if (skipped == 1)
        statusMsg(tr("1 person skipped: already mailed this message on %1 (History).").arg(day));
    else if (skipped > 1)
        statusMsg(tr("%1 people skipped: already mailed this message on %2 (History).")
                      .arg(QLocale().toString(skipped), day));
}

void RunController::skipDoNotMail()
{
    if (m_doNotMailFile.isEmpty())
        return;
    // Read at each start, so that an address added in an editor a minute ago counts.
    const DoNotMailList list = DoNotMailList::read(m_doNotMailFile);
    if (list.size() == 0)
        return;
    QStringList skipped;
    runQueue().removeIf([&list, &skipped](const Person& person) {
        const std::optional<QString> address = person.primaryAddress();
        if (!address || !list.contains(*address))
            return false;
        skipped.append(*address);
        return true;
    });
    if (skipped.isEmpty())
        return;
    if (m_journal) {
        for (const QString& address : std::as_const(skipped))
            m_journal->outcome(address, SendJournal::Outcome::Skipped, tr("On the do-not-mail list."), {});
        m_journal->sync();
    }
    if (skipped.size() == 1)
        statusMsg(tr("1 person skipped: on the do-not-mail list."));
    else
        statusMsg(tr("%1 people skipped: on the do-not-mail list.").arg(QLocale().toString(skipped.size())));
}

void RunController::restore(const SendJournal::Run& run)
{
    closeJournal(QStringLiteral("abandoned"));
    for (const SendJournal::Entry& entry : run.outcomes) {
        if (entry.outcome == SendJournal::Outcome::Accepted && !m_sent.wasSent(entry.address))
            m_sent.addSent(entry.address, entry.time, run.subject);
    }
    for (const Person& person : run.queue) {
        const QString address = person.primaryAddress().value_or(QString());
        const std::optional<SendJournal::Entry> last = run.lastOutcome(address);
        if (run.isUnanswered(address))
            m_sent.addUncertain(person, address,
                                tr("The message may have gone: the run ended before the server answered."));
        else if (last && last->outcome == SendJournal::Outcome::Refused)
            m_sent.addRefused(person, address, last->reply);
        else if (last && last->outcome == SendJournal::Outcome::Uncertain)
            m_sent.addUncertain(person, address, last->reply);
    }
    m_model->reload();
    m_queue = run.remaining();
    m_groupName = run.group;
    m_groupFilter.clear();
    m_wholeGroupSize = 0;
    m_inRun = true;
    // The message the run began with; a journal of an older version has none, and the run then
    // takes the mailing of the next Send.
    m_mailing = run.mailing ? std::make_shared<Mailing>(*run.mailing) : nullptr;
    m_countSent = run.count(SendJournal::Outcome::Accepted);
    m_countRefused = run.count(SendJournal::Outcome::Refused);
    m_countUncertain = run.count(SendJournal::Outcome::Uncertain) + int(run.unanswered.size());
    m_journal = SendJournal::reopen(run.path);
    Q_EMIT queueChanged();
}

bool RunController::retryRefused()
{
    QList<Person> refused = m_sent.takeRefused();
    m_model->reload();
    if (refused.isEmpty())
        return false;
    if (m_queue && isRunning())
        m_queue->append(refused);
    else
        m_queue = refused;
    Q_EMIT queueChanged();
    return true;
}

void RunController::filterPeopleByRecipients()
{
    if (!m_queue || m_sent.rows() == 0)
        return;
    statusMsg(tr("Filtering people by sent recipients..."));
    // The queue stays the group's own list, shared, unless somebody is left out of it.
    m_queue->removeIf([this](const Person& person) {
        const std::optional<QString> address = person.primaryAddress();
        if (!address || !m_sent.skips(*address))
            return false;
        statusMsg(tr("Skipping %1").arg(singleLine(*address)));
        ++m_groupSkipped;
        return true;
    });
}

void RunController::addRecipient(const QString& address, const QString& subject)
{
    m_sent.addSent(address, m_clock->now(), subject);
    m_model->appended();
    // A run's rows reach the views in bursts, and all of them when it ends; any other at once.
    if (!isRunning())
        m_model->flush();
}

void RunController::resetRecipients()
{
    m_sent.clear();
    m_model->reload();
}

// ---- Requests ---------------------------------------------------------------------------------

QString RunController::password() const
{
    // Read in ReadingPassword before the first connection; a run never asks the store on its own.
    return m_password.value_or(QString());
}

void RunController::fetchToken()
{
    setState(RunState::FetchingToken);
    const quint64 request = ++m_tokenRequest;
    m_tokenSource->fetch(m_tokenDeadline, [run = QPointer<RunController>(this),
                                           request](const AccessTokenSource::Answer& answer) {
        if (!run || request != run->m_tokenRequest || run->m_state != RunState::FetchingToken)
            return;
        if (!answer) {
            run->statusMsg(tr("No access token for %1: %2").arg(singleLine(run->m_mailing->username), answer.error));
            run->stopped();
            return;
        }
        run->m_accessToken = answer.accessToken;
        run->useCopiesToken(answer.accessToken);
        run->setState(RunState::Sending);
        run->deliverHead();
    });
}

bool RunController::renewRefusedToken(const DeliveryOutcome& outcome)
{
    if (!outcome.tokenRefused || !m_tokenSource) {
        m_tokenRenewed = false;
        // A connection that is not kept is the last one this token opened: the next one fetches.
        if (!m_mailing->reuseConnection)
            m_accessToken.reset();
        return false;
    }
    // Once per connection: a second refusal ends the run with the server's reason.
    if (std::exchange(m_tokenRenewed, true) || m_state != RunState::Sending)
        return false;
    m_tokenSource->forget();
    m_accessToken.reset();
    statusMsg(
        tr("The server refused the access token for %1; asking for a new one.").arg(singleLine(m_mailing->username)));
    deliverHead();
    return true;
}

QList<RunController::Recipient> RunController::previewRecipients(const Recipient& fieldsRecipient) const
{
    QList<Recipient> recipients;
    if (m_queue) {
        for (const Person& person : *m_queue)
            if (const std::optional<QString> address = person.primaryAddress())
                recipients.append({*address, person.fullName(), person});
    } else {
        recipients.append(fieldsRecipient);
    }
    return recipients;
}

// ---- Deliveries ---------------------------------------------------------------------------------

Delivery* RunController::newDelivery()
{
    Delivery* delivery = m_factory ? m_factory() : nullptr;
    if (!delivery)
        statusMsg(tr("No mail transport is available."));
    return delivery;
}

Delivery::Done RunController::whenDone(std::function<void(RunController&, const DeliveryOutcome&)> then)
{
    // Counted while open; an outcome that arrives after this object is gone reaches nobody.
    ++m_openDeliveries;
    return [self = QPointer<RunController>(this), then = std::move(then)](const DeliveryOutcome& outcome) {
        if (!self)
            return;
        --self->m_openDeliveries;
        then(*self, outcome);
    };
}

// ---- The test message -------------------------------------------------------------------------

void RunController::withCredentials(DeliveryRequest request, bool signsInWithToken,
                                    std::function<void(DeliveryRequest)> go,
                                    std::function<void(const QString& error)> failed)
{
    if (!signsInWithToken) {
        withPassword(std::move(request), std::move(go), std::move(failed));
        return;
    }
    const std::shared_ptr<AccessTokenSource> source = accessTokenSourceFor(*m_preferences);
    if (!source) {
        failed(tr("The token source '%1' is unknown: choose one in Preferences.")
                   .arg(singleLine(m_preferences->tokenSource())));
        return;
    }
    const QString account = request.username;
    withPassword(
        std::move(request),
        [run = QPointer<RunController>(this), source, account, go, failed](DeliveryRequest ready) {
            source->fetch(run ? run->m_tokenDeadline : std::chrono::milliseconds(0),
                          [run, source, account, ready, go, failed](const AccessTokenSource::Answer& answer) mutable {
                              if (!run)
                                  return;
                              if (!answer) {
                                  failed(tr("No access token for %1: %2").arg(singleLine(account), answer.error));
                                  return;
                              }
                              ready.accessToken = [token = answer.accessToken] { return token; };
                              go(std::move(ready));
                          });
        },
        failed);
}

void RunController::withPassword(DeliveryRequest request, std::function<void(DeliveryRequest)> go,
                                 std::function<void(const QString& error)> failed)
{
    if (!usesPassword(request.loginMechanism)) {
        go(std::move(request));
        return;
    }
    // Read without waiting on the store: a test outside any run keeps it only in its own request.
    m_preferences->readPassword(m_passwordDeadline,
                                [run = QPointer<RunController>(this), keep = m_preferences, request, go,
                                 failed](const std::optional<QString>& password, const QString& error) mutable {
                                    if (!run)
                                        return;
                                    if (!password) {
                                        failed(error);
                                        return;
                                    }
                                    request.password = [secret = *password] { return secret; };
                                    go(std::move(request));
                                });
}

DeliveryRequest RunController::serverRequest(const Mailing& mailing) const
{
    DeliveryRequest request;
    request.from = mailing.from;
    request.fromName = mailing.fromName;
    request.server = mailing.server;
    request.port = mailing.port;
    request.useSSL = mailing.useSSL;
    request.loginMechanism = mailing.loginMechanism;
    request.username = mailing.username;
    request.trustedCertificatesFile = mailing.trustedCertificatesFile;
    request.sendmailPath = mailing.sendmailPath;
    return request;
}

void RunController::testEmail()
{
    DeliveryRequest request;
    bool signsInWithToken = false;
    try {
        Mailing settings;
        settings.takeSettings(*m_preferences);
        request = serverRequest(settings);
        signsInWithToken = settings.signsInWithToken();
    } catch (const SettingException& e) {
        // Nothing was sent, so nothing may say otherwise.
        statusMsg(e.statusLine());
        return;
    }
    request.subject = tr("Vemko Test Email");
    const QString from = request.from;
    const QString server = takerOf(request);
    const auto report = [from, server](RunController& run, const DeliveryOutcome& outcome) {
        if (outcome.kind == Kind::Accepted) {
            run.statusMsg(tr("The test email was accepted by %1.").arg(singleLine(server)));
            Q_EMIT run.alertRequested(
                tr("The test email was accepted by %1.").arg(singleLine(server)),
                tr("Check the email account for %1 to see if it was delivered.").arg(singleLine(from)),
                AlertKind::Information);
        } else {
            run.statusMsg(tr("The test email was not sent: %1").arg(outcome.reason));
            Q_EMIT run.alertRequested(tr("The test email was not sent."), outcome.reason, AlertKind::Warning);
        }
        Q_EMIT run.testEmailFinished(outcome);
    };
    withCredentials(
        request, signsInWithToken,
        [this, from, report](DeliveryRequest ready) {
            Delivery* delivery = newDelivery();
            if (!delivery)
                return;
            statusMsg(tr("Sending a test email to %1…").arg(singleLine(from)));
            delivery->sendNotification(ready, tr("If you received this message, email functionality is working."),
                                       *this, whenDone(report));
        },
        [this, report](const QString& error) {
            statusMsg(error);
            report(*this, DeliveryOutcome{Kind::Failed, error, {}, {}});
        });
}

void RunController::sendTestMessage(const Mailing& mailing, const Recipient& recipient)
{
    const CheckedListFiles files = checkListFiles(recipient.person);
    if (!files.passed()) {
        statusMsg(tr("The test message was not sent: %1").arg(files.problem));
        return;
    }
    DeliveryRequest request;
    try {
        request = mailing.requestFor(recipient, files.paths);
    } catch (const SettingException& e) {
        statusMsg(e.statusLine());
        return;
    }
    request.subject = tr("[Test] ") + request.subject;
    request.to = request.from;
    request.toName = request.fromName;
    // A test is for the sender alone: the person's copies are not mailed.
    request.cc.clear();
    request.bcc.clear();
    const QString server = takerOf(request);
    const auto report = [server](RunController& run, const DeliveryOutcome& outcome) {
        if (outcome.kind == Kind::Accepted)
            run.statusMsg(tr("The test message was accepted by %1.").arg(singleLine(server)));
        else
            run.statusMsg(tr("The test message was not sent: %1").arg(outcome.reason));
        Q_EMIT run.testMessageFinished(outcome);
    };
    const QString line =
        tr("Sending the message for %1 to %2 as a test…")
            .arg(singleLine(nameAndAddress(recipient.name, recipient.address)), singleLine(request.from));
    withCredentials(
        request, mailing.signsInWithToken(),
        [this, line, report](DeliveryRequest ready) {
            Delivery* delivery = newDelivery();
            if (!delivery)
                return;
            statusMsg(line);
            delivery->send(ready, *this, whenDone(report));
        },
        [this, report](const QString& error) {
            statusMsg(error);
            report(*this, DeliveryOutcome{Kind::Failed, error, {}, {}});
        });
}

// ---- The status line --------------------------------------------------------------------------

void RunController::statusMsg(const QString& text)
{
    // Outside text (replies, names, addresses) may hold line breaks: one line, always.
    const QString line = singleLine(text);
    logStatusLine(line);
    Q_EMIT statusShown(line);
}

void RunController::beep()
{
    Q_EMIT beepRequested();
}

// ---- Sent copies --------------------------------------------------------------------------------

void RunController::keepCopy(const QString& address, const DeliveryOutcome& outcome)
{
    if (!m_mailing->mailbox.keepsCopies() || !outcome.message)
        return;
    if (!m_copies) {
        const QString journal = m_journal ? m_journal->path() : QString();
        auto copies = std::make_unique<SentCopies>(
            m_mailing->mailbox.account(password(), m_mailing->trustedCertificatesFile, m_copiesToken));
        SentCopies* const raw = copies.get();
        if (m_tokenSource)
            raw->setTokenRenewal([this, raw, source = m_tokenSource](std::function<void(const QString&)> use) {
                source->forget();
                source->fetch(m_tokenDeadline, [run = QPointer<RunController>(this), raw = QPointer<SentCopies>(raw),
                                                use](const AccessTokenSource::Answer& answer) {
                    // The copies may belong to a run that has ended: the token is theirs alone then.
                    if (run && answer && run->m_copies && run->m_copies->copies.get() == raw)
                        run->m_copiesToken = answer.accessToken;
                    use(answer.accessToken);
                });
            });
        connect(raw, &SentCopies::failed, this, [this](const QString& reason) {
            statusMsg(tr("A copy could not be stored in the Sent folder: %1 The messages go on; History names "
                         "the missing copies.")
                          .arg(singleLine(reason)));
        });
        connect(raw, &SentCopies::copied, this,
                [this, journal](const QString& person, const QString& error) { recordCopy(journal, person, error); });
        connect(raw, &SentCopies::drained, this, [this, raw] {
            // Dropped from the event loop: the copies are still inside their own signal.
            QMetaObject::invokeMethod(
                this,
                [this, raw] {
                    for (auto it = m_settlingCopies.begin(); it != m_settlingCopies.end(); ++it) {
                        if (it->copies.get() == raw && raw->idle()) {
                            const QString settled = it->journal;
                            m_settlingCopies.erase(it);
                            Q_EMIT copiesSettled(settled);
                            return;
                        }
                    }
                },
                Qt::QueuedConnection);
        });
        m_copies = RunCopies{std::move(copies), journal};
    }
    m_copies->copies->keep(address, [message = outcome.message] {
        QByteArray bytes;
        message->writeTo([&bytes](const char* data, qsizetype size) { bytes.append(data, size); });
        return bytes;
    });
}

void RunController::useCopiesToken(const QString& token)
{
    // The copies' connection logs in after the messages' one, maybe long after: with the token
    // the source gave last, not one it has since been asked to replace.
    m_copiesToken = token;
    if (m_copies)
        m_copies->copies->setBearerToken(token);
}

void RunController::releaseCopies()
{
    if (!m_copies)
        return;
    RunCopies copies = std::move(*m_copies);
    m_copies.reset();
    if (copies.copies->idle()) {
        Q_EMIT copiesSettled(copies.journal);
        return;
    }
    m_settlingCopies.push_back(std::move(copies));
}

bool RunController::copiesPending() const
{
    return (m_copies && !m_copies->copies->idle()) ||
           std::any_of(m_settlingCopies.cbegin(), m_settlingCopies.cend(),
                       [](const RunCopies& copies) { return !copies.copies->idle(); });
}

void RunController::recordCopy(const QString& journal, const QString& address, const QString& error)
{
    if (journal.isEmpty())
        return;
    if (m_journal && m_journal->path() == journal) {
        m_journal->copy(address, error.isEmpty(), error);
        return;
    }
    // The run has ended: its journal is written once more, after its end.
    if (const std::unique_ptr<SendJournal> ended = SendJournal::reopen(journal))
        ended->copy(address, error.isEmpty(), error);
}
