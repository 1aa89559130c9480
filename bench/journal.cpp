// The start after a crash in a large run: an unfinished journal of 100,000 people (most accepted,
// some refused, uncertain or deferred and accepted on a later try, a few attempts with no outcome
// after them) is read as the start-up reads it, restored into the run as Resume does, and read and
// offered by the application's controller as the start does. The same at 10,000 shows whether the
// work grows linearly. It exits with 1 unless reading and restoring take less than 0.5 s each at
// 100,000 (the offer is reading, a message box and freeing what was read).
#include "Delivery.h"
#include "Preferences.h"
#include "RunController.h"
#include "SendJournal.h"
#include "VemkoController.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr double kGoalSeconds = 0.5;

struct Expected
{
    int accepted = 0;
    int refused = 0;
    int uncertain = 0; ///< recorded as uncertain, or attempted with no outcome
    int remaining = 0;
};

Person member(int i)
{
    Person person;
    const QString n = QString::number(i);
    person.firstName = QStringLiteral("Given") + n;
    person.lastName = QStringLiteral("Family") + n;
    person.formattedName = person.firstName + u' ' + person.lastName;
    person.emails = {QStringLiteral("given%1@work.example").arg(i), QStringLiteral("g%1@home.example").arg(i)};
    person.primaryEmail = 0;
    person.fields = {{QStringLiteral("Company"), QStringLiteral("Firma %1 GmbH").arg(i)},
                     {QStringLiteral("Amount"), n + QStringLiteral(",50")}};
    return person;
}

Mailing newsletter()
{
    Mailing mailing;
    mailing.subject = QStringLiteral("Newsletter");
    mailing.plainText = QStringLiteral("Dear {firstName},\n\nthe news of the month.");
    mailing.html = QStringLiteral("<p>Dear {firstName},</p><p>the news of the month.</p>");
    return mailing;
}

QByteArray record(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray attempt(const QString& address, const QString& time)
{
    return record({{QStringLiteral("type"), QStringLiteral("attempt")},
                   {QStringLiteral("time"), time},
                   {QStringLiteral("address"), address}});
}

QByteArray outcome(const QString& address, SendJournal::Outcome what, const QString& reply, const QString& time)
{
    return record(
        {{QStringLiteral("type"), QStringLiteral("outcome")},
         {QStringLiteral("time"), time},
         {QStringLiteral("address"), address},
         {QStringLiteral("outcome"), SendJournal::outcomeName(what)},
         {QStringLiteral("reply"), reply},
         {QStringLiteral("queueId"), what == SendJournal::Outcome::Accepted ? QStringLiteral("4F2A9C") : QString()}});
}

/// Writes the journal of a run cut short after nine in ten of its people; what a reader must find.
std::optional<Expected> writeJournal(const QString& folder, int n)
{
    QList<Person> queue;
    queue.reserve(n);
    for (int i = 0; i < n; ++i)
        queue.append(member(i));
    // The start record as the run writes it; the records after it are written here, without the
    // run's wait for the disk after each.
    const std::unique_ptr<SendJournal> journal =
        SendJournal::begin(folder, newsletter(), QStringLiteral("Everyone"), queue);
    if (!journal)
        return std::nullopt;
    const QString path = journal->path();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return std::nullopt;
    const QString time = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    Expected expected;
    const int handled = n - n / 10;
    QByteArray lines;
    for (int i = 0; i < handled; ++i) {
        const QString address = *queue.at(i).primaryAddress();
        lines += attempt(address, time);
        if (i % 1000 == 999) { // a crash before the server answered, resumed later
            ++expected.uncertain;
            continue;
        }
        switch (i % 50) {
        case 7:
            lines += outcome(address, SendJournal::Outcome::Refused, QStringLiteral("550 5.1.1 No such user"), time);
            ++expected.refused;
            break;
        case 19:
            lines += outcome(address, SendJournal::Outcome::Uncertain, QStringLiteral("The connection ended"), time);
            ++expected.uncertain;
            break;
        case 23:
        case 41:
            lines += outcome(address, SendJournal::Outcome::Deferred, QStringLiteral("451 4.7.1 Try later"), time);
            lines += attempt(address, time);
            [[fallthrough]];
        default:
            lines += outcome(address, SendJournal::Outcome::Accepted, QStringLiteral("250 2.0.0 Ok: queued"), time);
            ++expected.accepted;
        }
        if (lines.size() > (1 << 20)) {
            file.write(lines);
            lines.clear();
        }
    }
    lines += record({{QStringLiteral("type"), QStringLiteral("stop")}, {QStringLiteral("time"), time}});
    if (file.write(lines) != lines.size() || !file.flush())
        return std::nullopt;
    expected.remaining = n - handled;
    return expected;
}

bool matches(const SendJournal::Run& run, const Expected& expected)
{
    return run.count(SendJournal::Outcome::Accepted) == expected.accepted &&
           run.count(SendJournal::Outcome::Refused) == expected.refused &&
           run.count(SendJournal::Outcome::Uncertain) + run.unanswered.size() == expected.uncertain &&
           run.remaining().size() == expected.remaining;
}

struct Timing
{
    double read = 1e9;
    double restore = 1e9;
    double offer = 1e9;
    bool right = true;
};

double seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

/// Best of three of each step, so that another process on the machine counts less.
Timing measure(int n)
{
    Timing timing;
    QTemporaryDir home;
    // The controller finds the journals where the application does: in the data folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    const std::optional<QString> folder = SendJournal::defaultFolder();
    const std::optional<Expected> expected = folder ? writeJournal(*folder, n) : std::nullopt;
    if (!expected) {
        std::fprintf(stderr, "the journal cannot be written in %s\n", qPrintable(home.path()));
        timing.right = false;
        return timing;
    }
    auto prefs = std::make_shared<Preferences>(home.path() + QStringLiteral("/prefs.conf"), nullptr);
    for (int rep = 0; rep < 3; ++rep) {
        QElapsedTimer timer;
        timer.start();
        const std::optional<SendJournal::Run> run = SendJournal::unfinished(*folder);
        timing.read = std::min(timing.read, seconds(timer));
        timing.right = timing.right && run && matches(*run, *expected);
        if (!run)
            break;

        VemkoController controller(prefs, DeliveryFactory());
        controller.setUpFields();
        RunController& runner = controller.run();
        timer.restart();
        runner.restore(*run);
        timing.restore = std::min(timing.restore, seconds(timer));
        timing.right = timing.right && runner.peopleQueue() && runner.peopleQueue()->size() == expected->remaining &&
                       runner.countSent() == expected->accepted &&
                       runner.sentList().refused().size() == expected->refused &&
                       runner.sentList().uncertain().size() == expected->uncertain;

        // What the start does: the journal is read again and the offer to resume it shown.
        VemkoController starting(prefs, DeliveryFactory());
        starting.setUpFields();
        timer.restart();
        starting.offerUnfinishedRun();
        timing.offer = std::min(timing.offer, seconds(timer));
    }
    if (!timing.right)
        std::fprintf(stderr, "%d people: the journal read or restored is not the one written\n", n);
    return timing;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Timing small = measure(10'000);
    const Timing large = measure(100'000);
    const auto line = [](const char* what, double atSmall, double atLarge) {
        std::printf("%-34s %7.3f s %7.3f s %6.1f\n", what, atSmall, atLarge, atLarge / atSmall);
    };
    std::printf("%-34s %9s %9s %6s\n", "best of 3", "10,000", "100,000", "ratio");
    line("read the unfinished journal", small.read, large.read);
    line("restore it into the run", small.restore, large.restore);
    line("start: read it, offer to resume", small.offer, large.offer);
    std::printf("goals: reading and restoring under %.1f s each at 100,000; a ratio of about 10 is linear\n",
                kGoalSeconds);
    const bool met = small.right && large.right && large.read < kGoalSeconds && large.restore < kGoalSeconds;
    std::printf("%s\n", met ? "goals met" : "GOAL MISSED");
    return met ? 0 : 1;
}
