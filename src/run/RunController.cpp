#include "RunController.h"

#include "DateDescription.h"
#include "ListFiles.h"
#include "LocalizedStrings.h"
#include "LogFile.h"
#include "MessageView.h"
#include "Preferences.h"
#include "SettingException.h"
#include "SingleLine.h"

#include <QCryptographicHash>
#include <QFileInfo>

using Kind = DeliveryOutcome::Kind;
using namespace std::chrono_literals;

namespace {

QString settingError(const SettingException& e)
{
    return fillPlaceholders(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Error (%@): %@")),
                            {e.name(), e.reason()});
}

QString clockTime(const QDateTime& time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

QString nameAndAddress(const QString& name, const QString& address)
{
    return name.isEmpty() ? address : QStringLiteral("%1 <%2>").arg(name, address);
}

} // namespace

RunController::RunController(std::shared_ptr<Preferences> preferences, DeliveryFactory factory, MessageView& view,
                             QObject* parent)
    : QObject(parent)
    , m_preferences(std::move(preferences))
    , m_factory(std::move(factory))
    , m_view(view)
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
    Q_EMIT stateChanged(state);
}

// ---- Starting and stopping --------------------------------------------------------------------

void RunController::send()
{
    switch (m_state) {
    case RunState::Idle:
        begin(true);
        return;
    case RunState::FetchingPage:
    case RunState::Sending:
    case RunState::Waiting:
        stop();
        return;
    case RunState::Stopping:
        return; // one press at a time: the last message is finishing
    }
}

void RunController::sendWithoutPage()
{
    if (m_state == RunState::Idle)
        begin(false);
}

void RunController::stop()
{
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

void RunController::begin(bool withPage)
{
    m_groupRun = m_queue.has_value();
    if (!m_groupRun) {
        const QString address = m_view.recipientAddress();
        const QString name = m_view.recipientName();
        try {
            if (address.isEmpty())
                throw SettingException(
                    QStringLiteral("NoRecipientsEmail"),
                    localizedString(QT_TRANSLATE_NOOP("LocalizedStrings",
                                                      "The 'Recipient Address:' value has not been specified.")));
            if (name.isEmpty())
                throw SettingException(
                    QStringLiteral("NoRecipientsName"),
                    localizedString(
                        QT_TRANSLATE_NOOP("LocalizedStrings", "The 'Recipients Name:' value has not been specified.")));
        } catch (const SettingException& e) {
            statusMsg(settingError(e));
            return;
        }
        Person person;
        person.formattedName = name;
        person.emails = {address};
        person.primaryEmail = 0;
        m_single = {person};
    }
    if (!m_inRun)
        m_countSent = m_countRefused = m_countUncertain = 0;

    // The page is fetched once per run, from the address typed at this press, before anyone is
    // mailed: the answer may come at once or from the event loop.
    setState(RunState::FetchingPage);
    const quint64 request = ++m_pageRequest;
    if (!withPage || !m_pageSource) {
        onPage(PageOutcome::none());
        return;
    }
    m_pageSource(m_view.webPageAddress(), [run = QPointer<RunController>(this), request](const PageOutcome& outcome) {
        if (run && request == run->m_pageRequest && run->m_state == RunState::FetchingPage)
            run->onPage(outcome);
    });
}

void RunController::onPage(const PageOutcome& outcome)
{
    ++m_pageRequest;
    switch (outcome.kind) {
    case PageOutcome::Kind::NoPage:
        m_page.reset();
        break;
    case PageOutcome::Kind::Page:
        m_page = outcome.page;
        break;
    case PageOutcome::Kind::Failed:
        m_page.reset();
        statusMsg(tr("The web page could not be fetched: %1").arg(singleLine(outcome.reason)));
        stopped();
        Q_EMIT pageFailed(outcome.reason);
        return;
    }
    if (m_groupRun && !m_queue) {
        stopped(); // the queue was dropped while the page loaded
        return;
    }
    startSending();
}

void RunController::startSending()
{
    if (!m_inRun) {
        m_inRun = true;
        startJournal();
    }
    m_password.reset();
    m_attempt = 0;
    setState(RunState::Sending);
    statusMsg(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Sending mail.")));
    m_preferences->synchronize();
    ProgressIndicator& progress = m_view.progress();
    if (m_groupRun) {
        progress.setStyle(ProgressIndicator::Style::Bar);
        progress.setIndeterminate(false);
        progress.setMinValue(0);
        progress.setMaxValue(static_cast<double>(m_queue->size()));
        progress.setDoubleValue(0);
    } else {
        progress.setStyle(ProgressIndicator::Style::Spinning);
        progress.setIndeterminate(true);
        progress.startAnimation();
    }
    next();
}

QList<Person>& RunController::runQueue()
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
    QList<Person>& queue = runQueue();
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
    const QDateTime now = m_clock->now();
    // The hour is the last sixty minutes, not the clock's hour: older starts no longer count.
    while (!m_recentSends.empty() && m_recentSends.front().msecsTo(now) >= 3'600'000)
        m_recentSends.pop_front();
    std::optional<std::chrono::milliseconds> delay;
    if (const std::optional<QDateTime> at = hourlyLimitLifts()) {
        delay = std::chrono::milliseconds(std::max<qint64>(0, now.msecsTo(*at)));
        why = tr("Hourly limit reached; the next message goes at %1.").arg(clockTime(*at));
    }
    const int pause = m_preferences->pauseSeconds();
    if (!delay && pause > 0 && m_lastSendEnd.isValid()) {
        const qint64 left = now.msecsTo(m_lastSendEnd.addSecs(pause));
        if (left > 0) {
            delay = std::chrono::milliseconds(left);
            why = tr("Waiting %1 s before the next message.").arg((left + 999) / 1000);
        }
    }
    return delay;
}

std::optional<QDateTime> RunController::hourlyLimitLifts() const
{
    const int perHour = m_preferences->messagesPerHour();
    const qsizetype recent = qsizetype(m_recentSends.size());
    if (perHour <= 0 || recent < perHour)
        return std::nullopt;
    const QDateTime at = m_recentSends.at(recent - perHour).addSecs(3600);
    if (at <= m_clock->now())
        return std::nullopt;
    return at;
}

bool RunController::pacingAhead() const
{
    // As pacingDelay would see it now; later, when this message is out, a wait can only be shorter.
    return m_preferences->pauseSeconds() > 0 || hourlyLimitLifts();
}

void RunController::deliverHead()
{
    if (m_state == RunState::Stopping) {
        stopped();
        return;
    }
    QList<Person>& queue = runQueue();
    const Person person = queue.first();
    const QString address = *person.primaryAddress();
    if (m_groupRun) {
        ProgressIndicator& progress = m_view.progress();
        progress.setDoubleValue(progress.maxValue() - static_cast<double>(queue.size()) + 1);
        m_view.showRecipient(address, person.fullName());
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
        // Waits that cannot be used stop the run before a message goes, not at its first deferral.
        m_preferences->retryDelays();
        const Recipient recipient = m_groupRun ? Recipient{address, person.fullName(), person} : fieldsRecipient();
        request = messageRequest(recipient, files.paths);
    } catch (const SettingException& e) {
        statusMsg(settingError(e));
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
    m_recentSends.push_back(m_clock->now());
    request.keepConnectionOpen = m_groupRun && queue.size() > 1 && m_preferences->reuseConnection() && !pacingAhead();
    delivery->send(request, *this,
                   whenDone([](RunController& run, const DeliveryOutcome& outcome) { run.onOutcome(outcome); }));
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
        m_journal->outcome(address, journalOutcome(outcome.kind), outcome.reason, outcome.queueId);
    m_lastAccepted = outcome.kind == Kind::Accepted;
    // Accepted, refused and uncertain people leave the queue; a failed one stays at its head, and a
    // deferred one keeps its count of tries.
    if (outcome.kind == Kind::Accepted || outcome.kind == Kind::Refused || outcome.kind == Kind::Uncertain)
        runQueue().removeFirst();
    if (outcome.kind != Kind::Deferred)
        m_attempt = 0;
    switch (outcome.kind) {
    case Kind::Accepted:
        addRecipient(address);
        ++m_countSent;
        next();
        break;
    case Kind::Refused:
        m_sent.addRefused(person, address, outcome.reason);
        m_model->reload();
        ++m_countRefused;
        if (m_groupRun && m_preferences->continueAfterRefusal())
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
    QList<int> delays;
    try {
        delays = m_preferences->retryDelays();
    } catch (const SettingException& e) {
        statusMsg(settingError(e));
    }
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
    ProgressIndicator& progress = m_view.progress();
    progress.setStyle(ProgressIndicator::Style::Spinning);
    progress.setIndeterminate(true);
    progress.startAnimation();
    progress.stopAnimation();
    if (m_groupRun)
        m_queue.reset();
    m_single.clear();
    closeJournal(QStringLiteral("completed"));
    endRun(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "[Mailing completed at ")) +
           standardDateDescription() + QStringLiteral("]"));
    m_inRun = false;
    if (m_lastAccepted) {
        const CompletionAction action = m_preferences->completionAction();
        if (action == CompletionAction::Quit)
            Q_EMIT quitRequested();
        else if (action == CompletionAction::ClearMessage)
            m_view.clearComposition();
    }
}

void RunController::stopped()
{
    m_view.progress().stopAnimation();
    m_single.clear();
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
    statusMsg(line);
    statusMsg(tr("%1 sent, %2 refused, %3 uncertain.").arg(m_countSent).arg(m_countRefused).arg(m_countUncertain));
    m_password.reset();
    m_clock->cancel();
    m_model->flush();
    setState(RunState::Idle);
}

// ---- The queue and the sent list --------------------------------------------------------------

void RunController::queueGroup(const Group& group)
{
    if (!isRunning())
        closeJournal(QStringLiteral("abandoned"));
    m_queue = group.members;
    m_groupName = group.name;
    m_inRun = false;
    filterPeopleByRecipients();
}

void RunController::dropQueue()
{
    m_queue.reset();
    if (!isRunning()) {
        closeJournal(QStringLiteral("abandoned"));
        m_inRun = false;
    }
}

// ---- The journal ------------------------------------------------------------------------------

void RunController::setJournalFolder(const QString& folder)
{
    m_journalFolder = folder;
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

QByteArray RunController::messageDigest() const
{
    // Enough to tell, later, whether a resumed run still sends the same message.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(m_view.subject().toUtf8());
    hash.addData(m_view.plainText().toUtf8());
    hash.addData(m_view.html(CharacterSet::Utf8).value_or(QString()).toUtf8());
    for (const QString& path : m_view.attachments()) {
        const QFileInfo file(path);
        hash.addData(path.toUtf8());
        const QByteArray facts =
            QByteArray::number(file.size()) + ' ' + QByteArray::number(file.lastModified().toMSecsSinceEpoch());
        hash.addData(facts);
    }
    return hash.result();
}

void RunController::startJournal()
{
    closeJournal(QStringLiteral("abandoned"));
    if (m_journalFolder.isEmpty())
        return;
    m_journal = SendJournal::begin(m_journalFolder, m_view.subject(), m_groupRun ? m_groupName : QString(),
                                   messageDigest(), runQueue());
    if (!m_journal)
        statusMsg(tr("The run's journal cannot be written in %1; a crash could lose what was sent.")
                      .arg(singleLine(m_journalFolder)));
    SendJournal::prune(m_journalFolder);
}

void RunController::closeJournal(const QString& how)
{
    if (m_journal)
        m_journal->ended(how);
    m_journal.reset();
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
        if (run.unanswered.contains(address, Qt::CaseInsensitive))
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
    m_inRun = true;
    m_countSent = run.count(SendJournal::Outcome::Accepted);
    m_countRefused = run.count(SendJournal::Outcome::Refused);
    m_countUncertain = run.count(SendJournal::Outcome::Uncertain) + int(run.unanswered.size());
    m_journal = SendJournal::reopen(run.path);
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
    return true;
}

void RunController::filterPeopleByRecipients()
{
    if (!m_queue || m_sent.rows() == 0)
        return;
    statusMsg(tr("Filtering people by sent recipients..."));
    QList<Person> kept;
    kept.reserve(m_queue->size());
    for (Person& person : *m_queue) {
        const std::optional<QString> address = person.primaryAddress();
        if (address && m_sent.skips(*address)) {
            statusMsg(tr("Skipping %1").arg(singleLine(*address)));
            continue;
        }
        kept.append(std::move(person));
    }
    m_queue = std::move(kept);
}

void RunController::addRecipient(const QString& address)
{
    m_sent.addSent(address, m_clock->now(), m_view.subject());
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
    if (!m_password)
        m_password = m_preferences->getPassword();
    return *m_password;
}

DeliveryRequest RunController::serverRequest() const
{
    DeliveryRequest request;
    request.from = m_preferences->getFrom();
    request.fromName = m_preferences->getFromName();
    request.server = m_preferences->getServer();
    request.port = m_preferences->getPort();
    request.useSSL = m_preferences->useSSL();
    request.loginMechanism = m_preferences->getSelectedLoginMechanism();
    if (request.loginMechanism != LoginMechanism::None)
        request.username = m_preferences->getUsername();
    request.trustedCertificatesFile = m_preferences->trustedCertificatesFile();
    if (isRunning()) {
        // Read once per run, and forgotten when it ends.
        QPointer<const RunController> self(this);
        request.password = [self] { return self ? self->password() : QString(); };
    } else {
        // A test outside any run keeps the password only as long as its own request.
        auto password = std::make_shared<std::optional<QString>>();
        request.password = [password, preferences = m_preferences] {
            if (!*password)
                *password = preferences->getPassword();
            return **password;
        };
    }
    return request;
}

RunController::Recipient RunController::fieldsRecipient() const
{
    Recipient recipient{m_view.recipientAddress(), m_view.recipientName(), {}};
    // A person picked from the address book brings their own tags while the fields still name them.
    if (m_chosenPerson && m_chosenPerson->emails.contains(recipient.address, Qt::CaseInsensitive))
        recipient.person = *m_chosenPerson;
    return recipient;
}

DeliveryRequest RunController::messageRequest(const Recipient& recipient, const QStringList& personFiles) const
{
    DeliveryRequest request = serverRequest();
    request.to = recipient.address;
    request.toName = recipient.name;
    request.subject = subjectFor(recipient);
    request.contentType = m_preferences->getSelectedContentType();
    request.characterSet = m_preferences->getSelectedCharacterSet();
    const TagGetters getters = tagGetters(recipient, request.subject);
    if (request.contentType == ContentType::PlainText) {
        request.plainBody = ::replaceTags(m_view.plainText(), getters);
    } else if (request.contentType == ContentType::Html) {
        request.htmlBody = htmlWithTags(m_view.html(request.characterSet), getters);
        request.plainAlternative = m_preferences->plainTextAlternative();
        if (request.plainAlternative)
            request.plainBody = ::replaceTags(m_view.plainText(), getters);
    }
    request.pageHtml = htmlWithTags(m_page, getters);
    request.attachments = m_view.attachments() + personFiles;
    return request;
}

QString RunController::subjectFor(const Recipient& recipient) const
{
    const QString subject = m_view.subject();
    if (!m_preferences->personalizeSubject())
        return subject;
    // "{subject}" in the subject is the subject as typed.
    return ::replaceTags(subject, tagGetters(recipient, subject));
}

TagGetters RunController::tagGetters(const Recipient& recipient, const QString& subject) const
{
    const auto required = [](const QString& text, const char* name, const char* reasonKey) {
        if (text.isEmpty())
            throw SettingException(QString::fromLatin1(name), localizedString(reasonKey));
        return text;
    };
    TagGetters getters{[address = recipient.address, required] {
                           return required(address, "NoRecipientsEmail",
                                           QT_TRANSLATE_NOOP("LocalizedStrings",
                                                             "The 'Recipient Address:' value has not been specified."));
                       },
                       [name = recipient.name, required] {
                           return required(name, "NoRecipientsName",
                                           QT_TRANSLATE_NOOP("LocalizedStrings",
                                                             "The 'Recipients Name:' value has not been specified."));
                       },
                       [this] { return m_preferences->getFrom(); }, [this] { return m_preferences->getFromName(); },
                       [subject] { return subject; }};
    getters.firstName = recipient.person.firstName;
    getters.lastName = recipient.person.lastName;
    getters.fields = recipient.person.fields;
    return getters;
}

std::optional<QString> RunController::htmlWithTags(const std::optional<QString>& html, const TagGetters& getters)
{
    if (!html)
        return std::nullopt;
    // In HTML a value is text, not markup: "Tom & Jerry <tj>" must show as written.
    return ::replaceTags(*html, getters, [](const QString& value) { return value.toHtmlEscaped(); });
}

QString RunController::replaceTags(const QString& text) const
{
    const Recipient recipient = fieldsRecipient();
    return ::replaceTags(text, tagGetters(recipient, subjectFor(recipient)));
}

QString RunController::plainBody() const
{
    return replaceTags(m_view.plainText());
}

std::optional<QString> RunController::htmlBody() const
{
    const Recipient recipient = fieldsRecipient();
    return htmlWithTags(m_view.html(m_preferences->getSelectedCharacterSet()),
                        tagGetters(recipient, subjectFor(recipient)));
}

std::optional<QString> RunController::pageBody() const
{
    if (!m_page)
        return std::nullopt;
    const Recipient recipient = fieldsRecipient();
    return htmlWithTags(m_page, tagGetters(recipient, subjectFor(recipient)));
}

QList<RunController::Recipient> RunController::previewRecipients() const
{
    QList<Recipient> recipients;
    if (m_queue) {
        for (const Person& person : *m_queue)
            if (const std::optional<QString> address = person.primaryAddress())
                recipients.append({*address, person.fullName(), person});
    } else {
        recipients.append(fieldsRecipient());
    }
    return recipients;
}

DeliveryRequest RunController::previewRequest(const Recipient& recipient) const
{
    return messageRequest(recipient, checkListFiles(recipient.person).paths);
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

void RunController::testEmail()
{
    DeliveryRequest request;
    try {
        request = serverRequest();
    } catch (const SettingException& e) {
        // Nothing was sent, so nothing may say otherwise.
        statusMsg(settingError(e));
        return;
    }
    Delivery* delivery = newDelivery();
    if (!delivery)
        return;
    request.subject = tr("Vemko Test Email");
    const QString from = request.from;
    const QString server = request.server;
    statusMsg(tr("Sending a test email to %1…").arg(singleLine(from)));
    delivery->sendNotification(
        request, tr("If you received this message, email functionality is working."), *this,
        whenDone([from, server](RunController& run, const DeliveryOutcome& outcome) {
            if (outcome.kind == Kind::Accepted) {
                run.statusMsg(tr("The test email was accepted by %1.").arg(singleLine(server)));
                run.m_view.alert(
                    tr("The test email was accepted by %1.").arg(singleLine(server)),
                    tr("Check the email account for %1 to see if it was delivered.").arg(singleLine(from)));
            } else {
                run.statusMsg(tr("The test email was not sent: %1").arg(outcome.reason));
            }
            Q_EMIT run.testEmailFinished(outcome);
        }));
}

void RunController::sendTestMessage(const Recipient& recipient)
{
    const CheckedListFiles files = checkListFiles(recipient.person);
    if (!files.passed()) {
        statusMsg(tr("The test message was not sent: %1").arg(files.problem));
        return;
    }
    DeliveryRequest request;
    try {
        request = messageRequest(recipient, files.paths);
    } catch (const SettingException& e) {
        statusMsg(settingError(e));
        return;
    }
    Delivery* delivery = newDelivery();
    if (!delivery)
        return;
    request.subject = tr("[Test] ") + request.subject;
    request.to = request.from;
    request.toName = request.fromName;
    const QString server = request.server;
    statusMsg(tr("Sending the message for %1 to %2 as a test…")
                  .arg(singleLine(nameAndAddress(recipient.name, recipient.address)), singleLine(request.from)));
    delivery->send(request, *this, whenDone([server](RunController& run, const DeliveryOutcome& outcome) {
                       if (outcome.kind == Kind::Accepted)
                           run.statusMsg(tr("The test message was accepted by %1.").arg(singleLine(server)));
                       else
                           run.statusMsg(tr("The test message was not sent: %1").arg(outcome.reason));
                       Q_EMIT run.testMessageFinished(outcome);
                   }));
}

// ---- The status line --------------------------------------------------------------------------

void RunController::statusMsg(const QString& text)
{
    // Outside text (replies, names, addresses) may hold line breaks: one line, always.
    const QString line = singleLine(text);
    m_view.showStatus(line);
    logStatusLine(line);
    Q_EMIT statusShown(line);
}

void RunController::beep()
{
    m_view.beep();
}
