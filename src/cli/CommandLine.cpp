#include "CommandLine.h"

#include "CharacterSets.h"
#include "CsvField.h"
#include "DoNotMailList.h"
#include "HtmlExport.h"
#include "LocalizedStrings.h"
#include "LogFile.h"
#include "MailingExport.h"
#include "MessageTemplate.h"
#include "MethodDelivery.h"
#include "PageLoader.h"
#include "Preferences.h"
#include "PrivateFiles.h"
#include "RecipientFilter.h"
#include "RunController.h"
#include "RunReport.h"
#include "SendJournal.h"
#include "SettingException.h"
#include "SettingsCheck.h"
#include "SingleLine.h"
#include "SmtpDelivery.h"
#include "TerminationSignals.h"

#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSettings>
#include <QTextDocument>
#include <QTimeZone>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace CommandLine {

namespace {

const QStringList kCommands = {QStringLiteral("send"), QStringLiteral("resume"), QStringLiteral("history"),
                               QStringLiteral("check")};

void printTo(std::FILE* out, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
    std::fflush(out);
}

void say(const QString& text)
{
    printTo(stdout, text + QLatin1Char('\n'));
}

/// Why the command cannot go on, on standard error, prefixed with the command.
void complain(const QString& command, const QString& reason)
{
    printTo(stderr, QStringLiteral("vemko %1: %2\n").arg(command, reason));
}

int badUsage(const QString& command, const QString& reason)
{
    complain(command, reason);
    printTo(stderr,
            QCoreApplication::translate("CommandLine", "Try 'vemko %1 --help'.").arg(command) + QLatin1Char('\n'));
    return BadInput;
}

QString overview()
{
    return QCoreApplication::translate(
        "CommandLine", "Usage: vemko [COMMAND] [options]\n"
                       "\n"
                       "Without a command, Vemko opens its window. The commands run without a display and share\n"
                       "the window's preferences, password, journal and history:\n"
                       "\n"
                       "  send      send a message to a list, a group of the address book, or one address\n"
                       "  resume    take up the mailing a crash, a signal or a quit cut short\n"
                       "  history   list the past mailings, or the people of one\n"
                       "  check     check the settings and the server with a test message to yourself\n"
                       "\n"
                       "'vemko COMMAND --help' describes each one; 'man vemko' describes them all.\n"
                       "Exit status: 0 all accepted, 1 some refused, deferred or uncertain, 2 bad usage or input,\n"
                       "3 settings or login failed, 4 stopped by a signal.\n");
}

/// Parses the command's arguments; the exit status when the command ends here (help, a mistake).
std::optional<int> parse(QCommandLineParser& parser, const QStringList& arguments, const QString& command,
                         const QString& description)
{
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QCoreApplication::translate("CommandLine", "Shows this help."));
    parser.addOption(help);
    QStringList withoutCommand = arguments;
    withoutCommand.removeAt(1);
    if (!parser.parse(withoutCommand))
        return badUsage(command, parser.errorText());
    if (parser.isSet(help)) {
        // Qt's usage line names the program only; ours names the command too.
        QString text = parser.helpText();
        const qsizetype firstLineEnd = text.indexOf(QLatin1Char('\n'));
        text = QCoreApplication::translate("CommandLine", "Usage: vemko %1 [options]").arg(command) +
               text.mid(firstLineEnd);
        printTo(stdout, description + QStringLiteral("\n\n") + text);
        return AllAccepted;
    }
    if (!parser.positionalArguments().isEmpty())
        return badUsage(command, QCoreApplication::translate("CommandLine", "unexpected argument '%1'")
                                     .arg(parser.positionalArguments().constFirst()));
    return std::nullopt;
}

void setUpApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane Software"));
    QCoreApplication::setApplicationName(QStringLiteral("Vemko"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VEMKO_VERSION));
    PrivateFiles::tightenAtStart(QSettings().fileName());
    installLocalizedStrings(QLocale());
}

std::optional<QString> readText(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error =
            QCoreApplication::translate("CommandLine", "cannot read %1: %2").arg(singleLine(path), file.errorString());
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

/// Fetches the mailing's page as a run would, for a dry run, which has no run to do it.
PageOutcome fetchPage(const QString& address, const Preferences& preferences)
{
    if (!PageLoader::namesWebPage(address))
        return PageOutcome::none();
    PageLoader loader([](const QString&) {});
    loader.setSizeLimit(qint64(preferences.webPageSizeLimitMB()) * 1024 * 1024);
    PageOutcome outcome;
    QEventLoop loop;
    QObject::connect(&loader, &PageLoader::finished, &loop, [&](const PageOutcome& fetched) {
        outcome = fetched;
        loop.quit();
    });
    loader.fetch(address);
    if (loader.isLoading())
        loop.exec();
    return outcome;
}

// ---- send ----------------------------------------------------------------------------------------

/// The people of a group that the do-not-mail list lets through, so that the question names the
/// people who will be mailed; the run leaves the listed ones out by itself too.
QList<Person> honourDoNotMail(QList<Person> people)
{
    const DoNotMailList list = DoNotMailList::read(DoNotMailList::defaultPath());
    people.removeIf([&list](const Person& person) {
        const std::optional<QString> address = person.primaryAddress();
        return address && list.contains(*address);
    });
    return people;
}

struct Recipients
{
    std::optional<Group> group;                ///< a list's or an address book's group
    std::optional<MailingRecipient> recipient; ///< one address
};

std::optional<Group> findGroup(const AddressBook& book, const QString& name)
{
    for (const Group& group : book.groups())
        if (group.name == name)
            return group;
    for (const Group& group : book.groups())
        if (group.name.compare(name, Qt::CaseInsensitive) == 0)
            return group;
    return std::nullopt;
}

void reportProblems(const AddressBook& book)
{
    for (const QString& problem : book.problems())
        printTo(stderr,
                QCoreApplication::translate("CommandLine", "warning: %1").arg(singleLine(problem)) + QLatin1Char('\n'));
}

/// Makes the message of the options; the reason when a file is missing or unreadable.
std::optional<Mailing> messageFrom(const QCommandLineParser& parser, Mailing mailing, QString& error)
{
    if (parser.isSet(QStringLiteral("template"))) {
        const MessageTemplate::Loaded loaded = MessageTemplate::load(parser.value(QStringLiteral("template")));
        if (!loaded.message) {
            error = loaded.error;
            return std::nullopt;
        }
        const MessageTemplate& message = *loaded.message;
        QTextDocument document;
        message.toDocument(document);
        mailing.subject = message.subject;
        mailing.contentType = message.contentType;
        mailing.plainText = plainTextRendering(document);
        mailing.html =
            mailing.contentType == ContentType::Html ? exportHtml(document, mailing.characterSet) : std::nullopt;
        for (const QString& path : message.attachments) {
            if (!QFileInfo(path).isFile()) {
                error = QCoreApplication::translate("CommandLine", "the template attaches %1, which is not there")
                            .arg(singleLine(path));
                return std::nullopt;
            }
            mailing.attachments.append(MailingAttachment::describe(path));
        }
        mailing.pageAddress = message.pageAddress;
        return mailing;
    }
    mailing.subject = parser.value(QStringLiteral("subject"));
    std::optional<QString> html;
    if (parser.isSet(QStringLiteral("html"))) {
        html = readText(parser.value(QStringLiteral("html")), error);
        if (!html)
            return std::nullopt;
    }
    if (parser.isSet(QStringLiteral("text"))) {
        const std::optional<QString> text = readText(parser.value(QStringLiteral("text")), error);
        if (!text)
            return std::nullopt;
        mailing.plainText = *text;
    } else {
        QTextDocument document;
        document.setHtml(*html);
        mailing.plainText = plainTextRendering(document);
    }
    mailing.contentType = html ? ContentType::Html : ContentType::PlainText;
    mailing.html.reset();
    if (html) {
        const std::optional<CharacterSetCodec> codec = codecFor(mailing.characterSet);
        mailing.html = withCharacterReferences(*html, codec ? codec->encoding : "UTF-8");
    }
    return mailing;
}

bool confirmOnTerminal(int people)
{
    printTo(
        stderr,
        people == 1
            ? QCoreApplication::translate("CommandLine", "Send to 1 person? [y/N] ")
            : QCoreApplication::translate("CommandLine", "Send to %1 people? [y/N] ").arg(QLocale().toString(people)));
    char answer[64] = {};
    if (!std::fgets(answer, sizeof answer, stdin))
        return false;
    const QString text = QString::fromLocal8Bit(answer).trimmed();
    return text.compare(QStringLiteral("y"), Qt::CaseInsensitive) == 0 ||
           text.compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0 ||
           text.compare(QCoreApplication::translate("CommandLine", "y")) == 0 ||
           text.compare(QCoreApplication::translate("CommandLine", "yes"), Qt::CaseInsensitive) == 0;
}

/// Drives one run of the RunController to its end and turns how it ended into the exit status.
class RunFront : public QObject
{
public:
    RunFront(std::shared_ptr<Preferences> preferences, bool verbose)
        : m_run(preferences, mailDeliveries())
        , m_report(stdout, ::isatty(STDOUT_FILENO) == 1)
        , m_verbose(verbose)
    {
        if (const std::optional<QString> journals = SendJournal::defaultFolder())
            m_run.setJournalFolder(*journals);
        m_run.setLockFile(RunLock::defaultPath(), RunLock::Front::CommandLine);
        m_run.setDoNotMailFile(DoNotMailList::defaultPath());
        m_pageLoader = new PageLoader([this](const QString& text) { m_run.statusMsg(text); }, this);
        connect(m_pageLoader, &PageLoader::finished, this, [this](const PageOutcome& outcome) {
            if (const RunController::PageDone done = std::exchange(m_pageDone, nullptr))
                done(outcome);
        });
        m_run.setPageSource(
            [this, preferences](const QString& address, RunController::PageDone done) {
                if (!PageLoader::namesWebPage(address)) {
                    done(PageOutcome::none());
                    return;
                }
                m_pageLoader->setSizeLimit(qint64(preferences->webPageSizeLimitMB()) * 1024 * 1024);
                m_pageDone = std::move(done);
                m_pageLoader->fetch(address);
            },
            [this] {
                m_pageDone = nullptr;
                m_pageLoader->cancel();
            });
        connect(&m_run, &RunController::statusShown, this, &RunFront::onStatus);
        connect(&m_run, &RunController::progressChanged, this, [this](const RunProgress& progress) {
            if (progress.kind == RunProgress::Kind::Steps)
                m_report.setTotal(progress.total);
            else if (progress.kind == RunProgress::Kind::Done)
                m_completed = true;
            m_number = progress.done;
        });
        connect(&m_run, &RunController::recipientStarted, this,
                [this](const QString& address, const QString& name) { m_report.started(m_number, address, name); });
        connect(&m_run, &RunController::messageFinished, this,
                [this](const QString& address, const QString&, const DeliveryOutcome& outcome) {
                    ++m_outcomes;
                    if (outcome.kind == DeliveryOutcome::Kind::Failed)
                        m_failed = true;
                    else if (outcome.kind != DeliveryOutcome::Kind::Accepted)
                        m_notAccepted = true;
                    m_report.finished(address, outcome);
                });
        connect(&m_run, &RunController::runRefused, this, [this](const QString& reason) {
            complain(QStringLiteral("send"), reason);
            finish(BadInput);
        });
        connect(&m_run, &RunController::stateChanged, this, [this](RunController::RunState state) {
            if (state == RunController::RunState::Idle)
                finish(exitStatus());
        });
    }

    RunController& run() { return m_run; }

    /// A signal asks the run to stop after the message under way; a second one ends it at once.
    void interrupt()
    {
        if (m_interrupted || !m_run.isRunning()) {
            finish(Interrupted);
            return;
        }
        m_interrupted = true;
        m_run.stop();
    }

    /// Journals the mailing as sent later and waits for its time, when the run starts it; returns
    /// the run's exit status once it has ended. A signal while it waits leaves it in the journal,
    /// listed in History, for the window or a later command to send.
    int execScheduled(Mailing mailing, const MailingRecipient& recipient, const QDateTime& at)
    {
        if (!m_run.schedule(std::move(mailing), recipient, at)) {
            complain(QStringLiteral("send"), m_lastLine);
            return BadInput;
        }
        say(QCoreApplication::translate("CommandLine",
                                        "Sent later: the mailing waits until %1, listed in History; ending this "
                                        "command leaves it there for Vemko's window.")
                .arg(QLocale().toString(at, QLocale::LongFormat)));
        return untilTheEnd();
    }

    /// Starts the mailing that was to go out earlier and did not, and returns its exit status.
    int execMissed()
    {
        m_run.startScheduled();
        return untilTheEnd(true);
    }

    /// Starts the run and returns its exit status once it has ended.
    int exec(Mailing mailing, const MailingRecipient& recipient)
    {
        m_run.start(std::move(mailing), recipient);
        return untilTheEnd(true);
    }

private:
    /// The exit status once the run has ended. `started`: the run was to have begun by now, and
    /// when it has not (an attachment changed since a resumed run began, say) without a signal
    /// saying why, the last status line says it.
    int untilTheEnd(bool started = false)
    {
        if (started && !m_status && !m_run.isRunning()) {
            complain(QStringLiteral("send"), m_lastLine);
            return BadInput;
        }
        if (!m_status)
            QCoreApplication::exec();
        SmtpDelivery::releaseAll();
        return m_status.value_or(SomeNotAccepted);
    }

    void onStatus(const QString& line)
    {
        if (m_verbose)
            printTo(stderr, line + QLatin1Char('\n'));
        const bool endLine =
            line.startsWith(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "[Mailing completed at "))) ||
            line.startsWith(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "[Mailing stopped at ")));
        if (endLine) {
            // Why a run stopped before any message is the line before its stop line; after one, the
            // message's own line has said it.
            if (!m_completed && !m_verbose && !m_lastLine.isEmpty() && !m_interrupted && m_outcomes == 0)
                printTo(stderr, m_lastLine + QLatin1Char('\n'));
            m_report.line(line);
            m_summaryNext = true;
            return;
        }
        if (m_summaryNext) {
            m_report.line(line);
            m_summaryNext = false;
            return;
        }
        m_lastLine = line;
    }

    int exitStatus() const
    {
        if (m_interrupted)
            return Interrupted;
        // A run that stopped before any message had an outcome met its settings, its page or its
        // password; a failed one met the server or the login.
        if (m_failed || (!m_completed && m_outcomes == 0))
            return SettingsFailed;
        if (m_notAccepted || !m_completed)
            return SomeNotAccepted;
        return AllAccepted;
    }

    void finish(int status)
    {
        if (m_status)
            return;
        m_report.close();
        m_status = status;
        // The loop may not run yet: a run without a page or a password can end inside start().
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
    }

    RunController m_run;
    RunReport m_report;
    PageLoader* m_pageLoader = nullptr;
    RunController::PageDone m_pageDone;
    bool m_verbose = false;
    bool m_interrupted = false;
    bool m_completed = false;
    bool m_failed = false;
    bool m_notAccepted = false;
    bool m_summaryNext = false;
    int m_outcomes = 0;
    int m_number = 0;
    QString m_lastLine;
    std::optional<int> m_status;
};

void warnOfUnfinished(RunController& run)
{
    const std::optional<QString> folder = SendJournal::defaultFolder();
    const std::optional<SendJournal::Run> unfinished = folder ? SendJournal::unfinished(*folder) : std::nullopt;
    if (!unfinished)
        return;
    // As at the window's start: a fresh send of the same message skips whom that run mailed.
    run.rememberMailed(*unfinished);
    if (unfinished->hasRemaining())
        printTo(stderr,
                QCoreApplication::translate(
                    "CommandLine", "note: the mailing \"%1\" stopped with %2 left to mail; 'vemko resume' takes it up.")
                        .arg(singleLine(unfinished->subject), QLocale().toString(unfinished->left())) +
                    QLatin1Char('\n'));
}

int send(const QStringList& arguments)
{
    const QString command = QStringLiteral("send");
    QCommandLineParser parser;
    parser.addOptions({
        {QStringLiteral("template"),
         QCoreApplication::translate("CommandLine", "The message: a template file saved from the window."),
         QCoreApplication::translate("CommandLine", "FILE")},
        {QStringLiteral("subject"),
         QCoreApplication::translate("CommandLine", "The subject, for a message given as files."),
         QCoreApplication::translate("CommandLine", "TEXT")},
        {QStringLiteral("html"), QCoreApplication::translate("CommandLine", "The HTML body, from a file (UTF-8)."),
         QCoreApplication::translate("CommandLine", "FILE")},
        {QStringLiteral("text"),
         QCoreApplication::translate("CommandLine", "The plain-text body, from a file (UTF-8)."),
         QCoreApplication::translate("CommandLine", "FILE")},
        {QStringLiteral("list"),
         QCoreApplication::translate("CommandLine", "The recipients: a CSV or TSV list; its columns are tags."),
         QCoreApplication::translate("CommandLine", "FILE")},
        {QStringLiteral("group"),
         QCoreApplication::translate("CommandLine", "The recipients: a group of the address book of Preferences."),
         QCoreApplication::translate("CommandLine", "NAME")},
        {QStringLiteral("to"), QCoreApplication::translate("CommandLine", "The recipient: one address."),
         QCoreApplication::translate("CommandLine", "ADDRESS")},
        {QStringLiteral("filter"),
         QCoreApplication::translate("CommandLine", "Only the people whose column has (=) or has not (!=) the value."),
         QCoreApplication::translate("CommandLine", "COLUMN=VALUE")},
        {QStringLiteral("at"),
         QCoreApplication::translate(
             "CommandLine", "Sends at the time (HH:MM, YYYY-MM-DD HH:MM or ISO 8601): the mailing is recorded as sent "
                            "later, listed in History, and this command waits for it; ended before, it leaves the "
                            "mailing for the window, or for 'vemko resume --catch-up' once its time has passed."),
         QCoreApplication::translate("CommandLine", "TIME")},
        {QStringLiteral("dry-run"),
         QCoreApplication::translate(
             "CommandLine",
             "Writes each person's message as an .eml file into the folder; nothing is sent or recorded."),
         QCoreApplication::translate("CommandLine", "FOLDER")},
        {QStringLiteral("yes"), QCoreApplication::translate("CommandLine", "Sends to a group without asking first.")},
        {QStringLiteral("verbose"),
         QCoreApplication::translate("CommandLine", "Shows every status line on standard error.")},
    });
    if (const std::optional<int> ended = parse(
            parser, arguments, command,
            QCoreApplication::translate(
                "CommandLine", "Sends one personalised message to each person of a list or group, or to one address, "
                               "with the window's settings.")))
        return *ended;

    const bool fromTemplate = parser.isSet(QStringLiteral("template"));
    const bool fromFiles = parser.isSet(QStringLiteral("html")) || parser.isSet(QStringLiteral("text"));
    if (fromTemplate == fromFiles)
        return badUsage(command,
                        QCoreApplication::translate(
                            "CommandLine", "give the message either as --template FILE or as --subject, --html and/or "
                                           "--text"));
    if (fromTemplate && parser.isSet(QStringLiteral("subject")))
        return badUsage(command, QCoreApplication::translate(
                                     "CommandLine", "--subject goes with --html and --text, not with --template"));
    const int sources = int(parser.isSet(QStringLiteral("list"))) + int(parser.isSet(QStringLiteral("group"))) +
                        int(parser.isSet(QStringLiteral("to")));
    if (sources != 1)
        return badUsage(
            command, QCoreApplication::translate(
                         "CommandLine", "name the recipients with one of --list FILE, --group NAME or --to ADDRESS"));
    std::optional<RecipientFilter> filter;
    if (parser.isSet(QStringLiteral("filter"))) {
        if (parser.isSet(QStringLiteral("to")))
            return badUsage(command, QCoreApplication::translate("CommandLine",
                                                                 "--filter applies to a list or a group, not to --to"));
        filter = RecipientFilter::fromText(parser.value(QStringLiteral("filter")));
        if (!filter)
            return badUsage(command, QCoreApplication::translate(
                                         "CommandLine", "--filter takes COLUMN=VALUE or COLUMN!=VALUE, not '%1'")
                                         .arg(parser.value(QStringLiteral("filter"))));
    }
    std::optional<QDateTime> at;
    if (parser.isSet(QStringLiteral("at"))) {
        at = parseStartTime(parser.value(QStringLiteral("at")), QDateTime::currentDateTime());
        if (!at)
            return badUsage(
                command, QCoreApplication::translate("CommandLine",
                                                     "--at takes HH:MM, YYYY-MM-DD HH:MM or an ISO 8601 time, not '%1'")
                             .arg(parser.value(QStringLiteral("at"))));
    }

    auto preferences = std::make_shared<Preferences>();
    // Settings first: a message that cannot go anywhere needs no reading.
    Mailing settings;
    try {
        settings.takeSettings(*preferences);
    } catch (const SettingException& e) {
        complain(command, e.statusLine());
        return SettingsFailed;
    }
    const QList<SettingProblem> problems = settingProblems(*preferences);
    const bool dryRun = parser.isSet(QStringLiteral("dry-run"));
    if (!problems.isEmpty() && !dryRun) {
        for (const SettingProblem& problem : problems)
            complain(command, problem.message);
        return SettingsFailed;
    }
    QString error;
    std::optional<Mailing> mailing = messageFrom(parser, settings, error);
    if (!mailing)
        return badUsage(command, error);

    Recipients recipients;
    if (parser.isSet(QStringLiteral("list"))) {
        const QString path = parser.value(QStringLiteral("list"));
        if (!QFileInfo(path).isFile())
            return badUsage(
                command, QCoreApplication::translate("CommandLine", "the list %1 is not there").arg(singleLine(path)));
        const AddressBook book = AddressBook::load(path);
        reportProblems(book);
        if (!AddressBook::isList(path) || book.groups().isEmpty())
            return badUsage(
                command,
                QCoreApplication::translate("CommandLine", "%1 holds no recipient list").arg(singleLine(path)));
        recipients.group = book.groups().constFirst();
    } else if (parser.isSet(QStringLiteral("group"))) {
        const QString name = parser.value(QStringLiteral("group"));
        const AddressBook book = AddressBook::load(preferences->addressBookPath());
        recipients.group = findGroup(book, name);
        if (!recipients.group) {
            QStringList names;
            for (const Group& group : book.groups())
                names << singleLine(group.name);
            return badUsage(command, names.isEmpty()
                                         ? QCoreApplication::translate("CommandLine", "the address book has no groups")
                                         : QCoreApplication::translate("CommandLine",
                                                                       "the address book has no group '%1'; it has: %2")
                                               .arg(singleLine(name), names.join(QStringLiteral(", "))));
        }
    } else {
        const QString address = parser.value(QStringLiteral("to")).trimmed();
        MailingRecipient recipient{address, address, {}};
        // A known address goes to its person's name, with their tags.
        const AddressBook book = AddressBook::load(preferences->addressBookPath());
        for (const Person& person : book.people()) {
            if (person.emails.contains(address, Qt::CaseInsensitive)) {
                recipient.person = person;
                if (!person.fullName().isEmpty())
                    recipient.name = person.fullName();
                break;
            }
        }
        recipients.recipient = recipient;
    }
    if (recipients.group) {
        QList<Person>& members = recipients.group->members;
        if (filter) {
            if (!members.isEmpty() && std::none_of(members.cbegin(), members.cend(), [&](const Person& person) {
                    return person.field(filter->column).has_value();
                }))
                return badUsage(command, QCoreApplication::translate("CommandLine", "the list has no column '%1'")
                                             .arg(singleLine(filter->column)));
            members = filter->applied(members);
        }
        members = honourDoNotMail(members);
        if (members.isEmpty())
            return badUsage(
                command, QCoreApplication::translate("CommandLine",
                                                     "nobody to mail: the group is empty or the filter leaves nobody"));
    }

    if (dryRun) {
        const QString folder = parser.value(QStringLiteral("dry-run"));
        if (!QDir().mkpath(folder))
            return badUsage(
                command,
                QCoreApplication::translate("CommandLine", "cannot make the folder %1").arg(singleLine(folder)));
        QList<MailingRecipient> people;
        if (recipients.group) {
            for (const Person& person : std::as_const(recipients.group->members))
                if (const std::optional<QString> address = person.primaryAddress())
                    people.append({*address, person.fullName(), person});
        } else {
            people.append(*recipients.recipient);
        }
        const QStringList taken = MailingExport::existingFiles(folder, people);
        if (!taken.isEmpty())
            return badUsage(command,
                            QCoreApplication::translate("CommandLine", "%1 already holds %2; choose an empty folder")
                                .arg(singleLine(folder), singleLine(taken.constFirst())));
        const PageOutcome page = fetchPage(mailing->pageAddress, *preferences);
        if (page.kind == PageOutcome::Kind::Failed) {
            complain(command, QCoreApplication::translate("CommandLine", "The web page could not be fetched: %1")
                                  .arg(singleLine(page.reason)));
            return SettingsFailed;
        }
        if (page.kind == PageOutcome::Kind::Page)
            mailing->page = page.page;
        MailingExport exporter(*mailing, people, {ExportTarget::Kind::Folder, folder, false});
        const ExportResult result = exporter.runToEnd();
        for (const ExportResult::Refusal& refusal : result.refused)
            say(QStringLiteral("refused\t%1\t%2").arg(singleLine(refusal.address), singleLine(refusal.reason)));
        if (!result.error.isEmpty()) {
            complain(command, result.error);
            return BadInput;
        }
        say(QCoreApplication::translate("CommandLine", "Messages written to %1: %2; nothing was sent.")
                .arg(singleLine(folder), QLocale().toString(result.written)));
        return result.refused.isEmpty() ? AllAccepted : SomeNotAccepted;
    }

    TerminationSignals termination({SIGTERM, SIGINT});
    startLogging();
    RunFront front(preferences, parser.isSet(QStringLiteral("verbose")));
    warnOfUnfinished(front.run());
    if (recipients.group) {
        front.run().queueGroup(*recipients.group);
        const int people = front.run().peopleQueue() ? int(front.run().peopleQueue()->size()) : 0;
        if (!parser.isSet(QStringLiteral("yes"))) {
            if (::isatty(STDIN_FILENO) != 1) {
                stopLogging();
                return badUsage(
                    command, QCoreApplication::translate(
                                 "CommandLine", "a group send needs --yes when nobody is at a terminal to confirm it"));
            }
            if (!confirmOnTerminal(people)) {
                stopLogging();
                say(QCoreApplication::translate("CommandLine", "Nothing was sent."));
                return BadInput;
            }
        }
    }
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &front, [&front] { front.interrupt(); });
    const int status = at ? front.execScheduled(*mailing, recipients.recipient.value_or(MailingRecipient{}), *at)
                          : front.exec(*mailing, recipients.recipient.value_or(MailingRecipient{}));
    stopLogging();
    return status;
}

// ---- resume --------------------------------------------------------------------------------------

/// With no cut-short run to take up: the mailing sent later whose time passed unnoticed, sent when
/// asked to (exit 1 otherwise, so that a timer's script sees it), or word that there is nothing.
int catchUp(std::shared_ptr<Preferences> preferences, bool send, bool verbose)
{
    const QString command = QStringLiteral("resume");
    RunFront front(preferences, verbose);
    std::optional<SendJournal::Run> missed;
    QObject::connect(&front.run(), &RunController::scheduledMissed, &front,
                     [&missed](const SendJournal::Run& run) { missed = run; });
    front.run().loadScheduled();
    if (!missed) {
        complain(command, QCoreApplication::translate("CommandLine", "there is no unfinished mailing to take up"));
        return BadInput;
    }
    const QString when = RunController::whenText(*missed->scheduledFor, QDateTime::currentDateTime());
    if (!send) {
        say(QCoreApplication::translate("CommandLine",
                                        "The mailing \"%1\" was due %2 and has not gone out; 'vemko resume --catch-up' "
                                        "sends it.")
                .arg(singleLine(missed->subject), when));
        return SomeNotAccepted;
    }
    say(QCoreApplication::translate("CommandLine", "Sending \"%1\", due %2.").arg(singleLine(missed->subject), when));
    TerminationSignals termination({SIGTERM, SIGINT});
    startLogging();
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &front, [&front] { front.interrupt(); });
    const int status = front.execMissed();
    stopLogging();
    return status;
}

int resume(const QStringList& arguments)
{
    const QString command = QStringLiteral("resume");
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("verbose"),
                      QCoreApplication::translate("CommandLine", "Shows every status line on standard error.")});
    parser.addOption({QStringLiteral("catch-up"),
                      QCoreApplication::translate("CommandLine", "Sends a mailing that was to be sent later and whose "
                                                                 "time passed while nothing ran to send it.")});
    if (const std::optional<int> ended =
            parse(parser, arguments, command,
                  QCoreApplication::translate(
                      "CommandLine",
                      "Takes up the mailing that a crash, a signal or a quit cut short, with the message it began "
                      "with; people it may have mailed are not mailed again. A mailing to be sent later whose time "
                      "has passed is named, and sent with --catch-up.")))
        return *ended;
    auto preferences = std::make_shared<Preferences>();
    Mailing settings;
    try {
        settings.takeSettings(*preferences);
    } catch (const SettingException& e) {
        complain(command, e.statusLine());
        return SettingsFailed;
    }
    const std::optional<QString> folder = SendJournal::defaultFolder();
    const std::optional<SendJournal::Run> unfinished = folder ? SendJournal::unfinished(*folder) : std::nullopt;
    if (!unfinished)
        return catchUp(preferences, parser.isSet(QStringLiteral("catch-up")), parser.isSet(QStringLiteral("verbose")));
    if (!unfinished->mailing) {
        complain(command, QCoreApplication::translate(
                              "CommandLine", "the journal %1 does not hold its message; resume it in the window")
                              .arg(QFileInfo(unfinished->path).fileName()));
        return BadInput;
    }
    if (!unfinished->damage.isEmpty())
        printTo(stderr, QCoreApplication::translate(
                            "CommandLine", "warning: the journal %1 is damaged: %2 What could be read is used.")
                                .arg(QFileInfo(unfinished->path).fileName(), unfinished->damage) +
                            QLatin1Char('\n'));
    TerminationSignals termination({SIGTERM, SIGINT});
    startLogging();
    RunFront front(preferences, parser.isSet(QStringLiteral("verbose")));
    front.run().restore(*unfinished);
    say(QCoreApplication::translate("CommandLine", "Resuming \"%1\": %2 left to mail.")
            .arg(singleLine(unfinished->subject), QLocale().toString(unfinished->left())));
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &front, [&front] { front.interrupt(); });
    const int status = front.exec(settings, {});
    stopLogging();
    return status;
}

// ---- history -------------------------------------------------------------------------------------

QString runId(const SendJournal::Run& run)
{
    return QFileInfo(run.path).completeBaseName();
}

QString runState(const SendJournal::Run& run)
{
    if (run.ended)
        return run.endedHow;
    if (run.waiting())
        return QStringLiteral("scheduled");
    return run.hasRemaining() ? QStringLiteral("unfinished") : QStringLiteral("stopped");
}

void printRows(const QList<QStringList>& rows, bool csv)
{
    if (csv) {
        for (const QStringList& row : rows) {
            QStringList cells;
            for (const QString& cell : row)
                cells << csvField(cell);
            say(cells.join(QLatin1Char(',')));
        }
        return;
    }
    // Aligned columns, the last one free; outside text on one line each.
    QList<qsizetype> widths;
    for (const QStringList& row : rows)
        for (qsizetype column = 0; column + 1 < row.size(); ++column) {
            if (widths.size() <= column)
                widths.append(0);
            widths[column] = std::max(widths[column], singleLine(row[column]).size());
        }
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype column = 0; column < row.size(); ++column) {
            const QString cell = singleLine(row[column]);
            line += column + 1 < row.size() ? cell.leftJustified(widths[column] + 2) : cell;
        }
        say(line.trimmed());
    }
}

int history(const QStringList& arguments)
{
    const QString command = QStringLiteral("history");
    QCommandLineParser parser;
    parser.addOptions({
        {QStringLiteral("run"),
         QCoreApplication::translate("CommandLine", "The people of one mailing and what happened to each."),
         QCoreApplication::translate("CommandLine", "ID")},
        {QStringLiteral("csv"),
         QCoreApplication::translate("CommandLine",
                                     "Writes CSV (no cell begins a formula) instead of aligned columns.")},
    });
    if (const std::optional<int> ended = parse(
            parser, arguments, command,
            QCoreApplication::translate(
                "CommandLine", "Lists the mailings the journal keeps, newest first, or with --run the people of one.")))
        return *ended;
    const std::optional<QString> folder = SendJournal::defaultFolder();
    const QList<SendJournal::Run> runs = folder ? SendJournal::history(*folder) : QList<SendJournal::Run>();
    const bool csv = parser.isSet(QStringLiteral("csv"));
    QList<QStringList> rows;
    if (!parser.isSet(QStringLiteral("run"))) {
        rows.append(
            {QCoreApplication::translate("CommandLine", "ID"), QCoreApplication::translate("CommandLine", "Started"),
             QCoreApplication::translate("CommandLine", "State"), QCoreApplication::translate("CommandLine", "Sent"),
             QCoreApplication::translate("CommandLine", "Refused"),
             QCoreApplication::translate("CommandLine", "Uncertain"),
             QCoreApplication::translate("CommandLine", "Left"), QCoreApplication::translate("CommandLine", "Group"),
             QCoreApplication::translate("CommandLine", "Subject")});
        for (const SendJournal::Run& run : runs)
            rows.append({runId(run), run.started.toLocalTime().toString(Qt::ISODate), runState(run),
                         QString::number(run.count(SendJournal::Outcome::Accepted)),
                         QString::number(run.count(SendJournal::Outcome::Refused)),
                         QString::number(run.count(SendJournal::Outcome::Uncertain) + run.unanswered.size()),
                         QString::number(run.left()), run.group, run.subject});
        printRows(rows, csv);
        return AllAccepted;
    }
    const QString id = parser.value(QStringLiteral("run"));
    const auto found =
        std::find_if(runs.cbegin(), runs.cend(), [&id](const SendJournal::Run& run) { return runId(run) == id; });
    if (found == runs.cend()) {
        complain(command,
                 QCoreApplication::translate("CommandLine", "there is no mailing %1; 'vemko history' lists them")
                     .arg(singleLine(id)));
        return BadInput;
    }
    rows.append(
        {QCoreApplication::translate("CommandLine", "Address"), QCoreApplication::translate("CommandLine", "Name"),
         QCoreApplication::translate("CommandLine", "Outcome"), QCoreApplication::translate("CommandLine", "Time"),
         QCoreApplication::translate("CommandLine", "Reply")});
    for (const Person& person : found->queue) {
        const QString address = person.primaryAddress().value_or(QString());
        const std::optional<SendJournal::Entry> last = found->lastOutcome(address);
        QString outcome = SendJournal::notMailedText();
        QString time;
        QString reply;
        if (found->isUnanswered(address)) {
            outcome = SendJournal::outcomeText(SendJournal::Outcome::Uncertain);
        } else if (last) {
            outcome = SendJournal::outcomeText(last->outcome);
            time = last->time.toLocalTime().toString(Qt::ISODate);
            reply = last->reply;
        }
        rows.append({address, person.fullName(), outcome, time, reply});
    }
    printRows(rows, csv);
    return AllAccepted;
}

// ---- check ---------------------------------------------------------------------------------------

int check(const QStringList& arguments)
{
    const QString command = QStringLiteral("check");
    QCommandLineParser parser;
    if (const std::optional<int> ended =
            parse(parser, arguments, command,
                  QCoreApplication::translate(
                      "CommandLine",
                      "Checks the settings a mailing needs, then the server, the login and the sender with a short "
                      "test message to your own address.")))
        return *ended;
    auto preferences = std::make_shared<Preferences>();
    const QList<SettingProblem> problems = settingProblems(*preferences);
    if (!problems.isEmpty()) {
        for (const SettingProblem& problem : problems)
            complain(command, problem.message);
        return SettingsFailed;
    }
    try {
        Mailing settings;
        settings.takeSettings(*preferences);
    } catch (const SettingException& e) {
        complain(command, e.statusLine());
        return SettingsFailed;
    }
    RunController run(preferences, mailDeliveries());
    int status = SettingsFailed;
    bool done = false;
    QObject::connect(&run, &RunController::statusShown, [](const QString& line) { say(line); });
    QObject::connect(&run, &RunController::testEmailFinished, [&](const DeliveryOutcome& outcome) {
        status = outcome.kind == DeliveryOutcome::Kind::Accepted ? AllAccepted : SettingsFailed;
        done = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
    });
    run.testEmail();
    TerminationSignals termination({SIGTERM, SIGINT});
    QObject::connect(&termination, &TerminationSignals::terminationRequested,
                     [] { QCoreApplication::exit(Interrupted); });
    const int code = QCoreApplication::exec();
    SmtpDelivery::releaseAll();
    return done ? status : code;
}

/// Whether the command's message needs rich text rendered (a template, HTML without its plain
/// text): then a QGuiApplication is made, on the offscreen platform.
bool needsTextDocument(const QStringList& arguments)
{
    if (arguments.value(1) != QLatin1String("send"))
        return false;
    const auto has = [&arguments](const char* option) {
        const QString name = QLatin1String(option);
        return std::any_of(arguments.cbegin(), arguments.cend(), [&name](const QString& argument) {
            return argument == name || argument.startsWith(name + QLatin1Char('='));
        });
    };
    return has("--template") || (has("--html") && !has("--text"));
}

/// The window takes mailto: links (the desktop's handler) and Qt's own options; any other first
/// word is a command the user meant to type.
bool isUnknownCommand(const QString& first)
{
    return !first.isEmpty() && !first.startsWith(QLatin1Char('-')) && !kCommands.contains(first) &&
           !first.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
}

} // namespace

bool handles(const QStringList& arguments)
{
    const QString first = arguments.value(1);
    return kCommands.contains(first) || first == QLatin1String("--help") || first == QLatin1String("-h") ||
           first == QLatin1String("--version") || isUnknownCommand(first);
}

int run(int& argc, char** argv)
{
    QStringList arguments;
    for (int n = 0; n < argc; ++n)
        arguments << QString::fromLocal8Bit(argv[n]);
    std::unique_ptr<QCoreApplication> app;
    if (needsTextDocument(arguments)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    setUpApplication();
    const QString command = arguments.value(1);
    if (command == QLatin1String("--version")) {
        say(QStringLiteral("vemko %1").arg(QCoreApplication::applicationVersion()));
        return AllAccepted;
    }
    if (command == QLatin1String("send"))
        return send(arguments);
    if (command == QLatin1String("resume"))
        return resume(arguments);
    if (command == QLatin1String("history"))
        return history(arguments);
    if (command == QLatin1String("check"))
        return check(arguments);
    if (isUnknownCommand(command)) {
        // A mistyped command would otherwise open the window, or fail for want of a display.
        printTo(stderr, QStringLiteral("vemko: '%1' is not a command. Try 'vemko --help'.\n").arg(command));
        return BadInput;
    }
    printTo(stdout, overview());
    return AllAccepted;
}

// ---- The start time ------------------------------------------------------------------------------

std::optional<QDateTime> parseStartTime(const QString& text, const QDateTime& now)
{
    const QString trimmed = text.trimmed();
    const QTime time = QTime::fromString(trimmed, QStringLiteral("H:mm"));
    if (time.isValid()) {
        QDateTime at(now.date(), time, now.timeZone());
        return at <= now ? at.addDays(1) : at;
    }
    for (const char* format : {"yyyy-MM-dd H:mm", "yyyy-MM-dd H:mm:ss"}) {
        const QDateTime at = QDateTime::fromString(trimmed, QLatin1String(format));
        if (at.isValid())
            return at;
    }
    const QDateTime iso = QDateTime::fromString(trimmed, Qt::ISODate);
    if (iso.isValid())
        return iso;
    return std::nullopt;
}

} // namespace CommandLine
