/*
 * Starts the program as a child process and judges it by three things: the exit status, the text
 * on both output streams, and how often the mail server saw an address. Preferences are written
 * afresh before each test, but the home folder, the run journals and the server's counts carry
 * over, so a test either compares with a count taken beforehand or mails an address of its own.
 * Order matters too: the first test needs a home folder in which no run has been recorded. Help,
 * column filters and start times are partly or wholly checked by calling the classes directly.
 */
#include "CommandLine.h"
#include "OutsideServer.h"
#include "RecipientFilter.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <csignal>

// The built binary's commands as a shell script meets them, against the test SMTP server: exit
// statuses, what they print with and without a terminal, and the lock they share with the window.

namespace {

struct Finished
{
    // Stays -1 when the process did not exit by itself, which no exit code of the program is
    // expected to be.
    int status = -1;
    QString out;
    QString err;
};

// The variable naming a Qt platform goes too: with a platform such as offscreen named there, a
// graphical start could succeed without a display and hide the mistake.
QProcessEnvironment withoutDisplay()
{
    // The command line must need no display at all.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

// Returns as soon as the process is launched, so that a test can watch it, signal it or run
// another command beside it. finish() collects the result.
void startVemko(QProcess& process, const QStringList& arguments, QProcessEnvironment env = withoutDisplay())
{
    process.setProcessEnvironment(env);
    // The test files are written to the home folder, so arguments such as body.txt and fine.csv
    // can be given without a path.
    process.setWorkingDirectory(QDir::homePath());
    process.start(QStringLiteral(VEMKO_BINARY), arguments);
}

// Waits for the end and gathers what is left to read. Output a test has already taken from the
// process is not in the result.
Finished finish(QProcess& process, int timeoutMs = 60000)
{
    if (!process.waitForFinished(timeoutMs))
        qWarning("vemko did not finish: %s", process.readAllStandardError().constData());
    // A process killed by a signal counts as a crash and yields -1. A status of 4 after SIGTERM
    // therefore shows that the program caught the signal and ended in its own way.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// Runs one command from start to end. The second argument cuts the child off from the session bus,
// and with it from the keyring.
Finished vemko(const QStringList& arguments, bool withoutKeyring = false)
{
    QProcess process;
    QProcessEnvironment env = withoutDisplay();
    // A password then stays in the preferences file, where the test put it, rather than wait on a
    // keyring that was never set up.
    if (withoutKeyring)
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    startVemko(process, arguments, env);
    // Gives the command an end of input at once, so that a question it might ask cannot keep it
    // waiting for an answer until the time limit.
    process.closeWriteChannel();
    return finish(process);
}

QString home(const QString& name)
{
    return QDir::home().filePath(name);
}

// Creates the folders on the way and replaces an existing file whole. A failing check here returns
// to the calling test, which is then already marked as failed.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

/// Each line without the run's dates, so that it compares to a fixed text.
QStringList dateless(const QString& out)
{
    // Matches a date, a time and an offset, such as 2027-01-03 14:30:00 +0100, and is compiled
    // once for all calls.
    static const QRegularExpression date(QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}"));
    // Empty lines are dropped, so expected output lists only the lines with text.
    QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& line : lines)
        line.replace(date, QStringLiteral("DATE"));
    return lines;
}

// Sorted by name, which historyAsCsv() relies on when it takes the last one for the newest run.
QStringList journals()
{
    return QDir(outside::dataFolder() + QStringLiteral("/runs"))
        .entryList({QStringLiteral("*.jsonl")}, QDir::Files, QDir::Name);
}

} // namespace

// One server serves the whole object, so its counts add up over all tests. Qt Test runs the slots
// in the order they are declared, and some of them depend on it.
class TestCommandLine : public QObject
{
    Q_OBJECT

    OutsideServer m_server;

    // Deletes the old file first, so that a key one test added, such as a pause or a password, is
    // gone for the next. The argument holds the keys that differ from the server's usual set.
    void writePreferences(std::initializer_list<std::pair<const char*, QVariant>> more = {})
    {
        QFile::remove(QDir::homePath() + QStringLiteral("/.config/Corvane Software/Vemko.conf"));
        m_server.writePreferences(more);
    }

private Q_SLOTS:
    // Runs before the first init(), which already needs the server to write preferences for it.
    // The files made here are shared by several tests.
    void initTestCase()
    {
        QVERIFY(m_server.start());
        writeFile(home(QStringLiteral("body.txt")), "Dear {toName},\nhello.\n");
        // The third column is there for the filter rows; the other lists do without it.
        writeFile(home(QStringLiteral("fine.csv")), "Email,Name,Ticket\n"
                                                    "ann@example.org,Ann Lee,VIP\n"
                                                    "bob@example.org,Bob Ray,Regular\n");
        // The refused address stands in the middle, so that the output shows whether the run goes
        // on to the last person after a refusal.
        writeFile(home(QStringLiteral("refusing.csv")), "Email,Name\n"
                                                        "cid@example.org,Cid Moe\n"
                                                        "refuse-rcpt@example.org,Rex Fuse\n"
                                                        "dan@example.org,Dan Bo\n");
    }

    // Called before each data row as well, so the password set by one row does not reach the next.
    void init() { writePreferences(); }

    // Before any run: there is nothing to take up.
    void resumeWithNothingToResume()
    {
        // Has to stay the first test: later ones leave journals behind, and this message is
        // expected where none exist.
        const Finished nothing = vemko({"resume"});
        QCOMPARE(nothing.status, 2);
        QVERIFY2(nothing.err.contains(QStringLiteral("there is no unfinished mailing to take up")),
                 qPrintable(nothing.err));
    }

    // What a script learns from the exit status, for each way a command can end, and the one plain
    // line per message it can read without a terminal.
    void exitStatusAndLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("password"); // sets AUTH PLAIN with this password when given
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("out");
        QTest::addColumn<QString>("err"); // a part of standard error
        // The part common to most rows; each adds its recipients and whatever it is about.
        const QStringList message{"send", "--subject", "Hello {toName}", "--text", "body.txt"};
        // Per person one line, the outcome and the address parted by a tab, then the end of the
        // run and the totals. Status 0 means that everybody was accepted.
        QTest::newRow("all accepted") << message + QStringList{"--list", "fine.csv", "--yes"} << QString() << 0
                                      << QStringList{"accepted\tann@example.org", "accepted\tbob@example.org",
                                                     "[Mailing completed at DATE]", "2 sent, 0 refused, 0 uncertain."}
                                      << QString();
        QTest::newRow("one refused")
            << message + QStringList{"--list", "refusing.csv", "--yes"} << QString() << 1
            << QStringList{"accepted\tcid@example.org",
                           "refused\trefuse-rcpt@example.org\t550 5.1.1 <refuse-rcpt@example.org>: Recipient address "
                           "rejected: User unknown",
                           "[Mailing stopped at DATE]", "1 sent, 1 refused, 0 uncertain."}
            << QString();
        // Column name and value are both written in another case than in the list, where they are
        // Ticket and VIP. Only Ann's row matches.
        QTest::newRow("filtered to one") << message +
                                                QStringList{"--list", "fine.csv", "--filter", "ticket = vip", "--yes"}
                                         << QString() << 0
                                         << QStringList{"accepted\tann@example.org", "[Mailing completed at DATE]",
                                                        "1 sent, 0 refused, 0 uncertain."}
                                         << QString();
        // A single address is no group, so it goes out without --yes.
        QTest::newRow("one address") << message + QStringList{"--to", "eve@example.org"} << QString() << 0
                                     << QStringList{"accepted\teve@example.org", "[Mailing completed at DATE]",
                                                    "1 sent, 0 refused, 0 uncertain."}
                                     << QString();
        // The tilde marks a regular expression, used because only the reply code is fixed here. A
        // failed login counts neither as sent nor as refused, and has a status of its own, 3.
        QTest::newRow("wrong password") << message + QStringList{"--to", "eve@example.org"}
                                        << QStringLiteral("not-the-password") << 3
                                        << QStringList{"~^failed\teve@example.org\t.*535", "[Mailing stopped at DATE]",
                                                       "0 sent, 0 refused, 0 uncertain."}
                                        << QString();
        // From here on the command line itself is wrong: status 2, nothing on standard output, and
        // the reason on standard error.
        QTest::newRow("no recipients") << message << QString() << 2 << QStringList()
                                       << QStringLiteral("name the recipients with one of --list FILE");
        QTest::newRow("unknown option") << QStringList{"send", "--frobnicate"} << QString() << 2 << QStringList()
                                        << QStringLiteral("Unknown option 'frobnicate'");
        QTest::newRow("missing list") << message + QStringList{"--list", "gone.csv", "--yes"} << QString() << 2
                                      << QStringList() << QStringLiteral("the list gone.csv is not there");
        QTest::newRow("missing body") << QStringList{"send", "--subject", "S", "--text", "gone.txt", "--to", "a@b.org"}
                                      << QString() << 2 << QStringList() << QStringLiteral("cannot read gone.txt");
        QTest::newRow("no such column") << message + QStringList{"--list", "fine.csv", "--filter", "Seat=1", "--yes"}
                                        << QString() << 2 << QStringList()
                                        << QStringLiteral("the list has no column 'Seat'");
        // With its input closed the command has nobody to ask, so it refuses instead of sending to
        // a whole group unconfirmed.
        QTest::newRow("a group without --yes and no terminal")
            << message + QStringList{"--list", "fine.csv"} << QString() << 2 << QStringList()
            << QStringLiteral("a group send needs --yes");
        QTest::newRow("bad time") << message + QStringList{"--to", "a@b.org", "--at", "soon"} << QString() << 2
                                  << QStringList() << QStringLiteral("--at takes HH:MM");
    }
    void exitStatusAndLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, password);
        QFETCH(int, status);
        QFETCH(QStringList, out);
        QFETCH(QString, err);
        if (!password.isEmpty())
            writePreferences({{"selectedAuthentication", 1}, {"loginUsername", "ann"}, {"loginPassword", password}});
        // A row with a password also runs without the keyring, so that the login uses the password
        // just written to the preferences.
        const Finished done = vemko(arguments, !password.isEmpty());
        // Not QCOMPARE, because the command's own output in the failure message tells more than
        // two differing numbers.
        QVERIFY2(done.status == status, qPrintable(done.out + done.err));
        QStringList lines = dateless(done.out);
        // Compared before the loop, which then finds a line for each index it uses.
        QCOMPARE(lines.size(), out.size());
        for (qsizetype n = 0; n < out.size(); ++n) {
            // The mark is cut off before matching. The expression may match anywhere in the line
            // unless it is anchored, as the one in the table is at its start.
            if (out[n].startsWith(u'~'))
                QVERIFY2(QRegularExpression(out[n].mid(1)).match(lines[n]).hasMatch(), qPrintable(lines[n]));
            else
                QCOMPARE(lines[n], out[n]);
        }
        QVERIFY2(done.err.contains(err), qPrintable(done.err));
    }

    // --at records the mailing as sent later and sends it when its time comes; ended before that, it
    // stays recorded, and once its time has passed resume names it, and sends it with --catch-up.
    void sentLaterAndCaughtUp()
    {
        // Runs of earlier tests left to resume would be taken up first; none is left for later ones.
        const QString runs = QDir::homePath() + QStringLiteral("/.local/share/Corvane Software/Vemko/runs");
        QDir(runs).removeRecursively();
        // A guard rather than a last line, because a failing check returns from the middle of the
        // test.
        const auto noneLeft = qScopeGuard([runs] { QDir(runs).removeRecursively(); });
        // Two seconds ahead: still in the future when the command reads it, and soon enough to
        // wait for. vemko() returns only when the run is over, so the message can be counted
        // straight away.
        const QString soon = QDateTime::currentDateTime().addSecs(2).toString(Qt::ISODate);
        const Finished later =
            vemko({"send", "--subject", "Later", "--text", "body.txt", "--to", "late@example.org", "--at", soon});
        QVERIFY2(later.status == 0, qPrintable(later.out + later.err));
        QVERIFY2(later.out.contains(QStringLiteral("Sent later")), qPrintable(later.out));
        QCOMPARE(m_server.timesMailed(QStringLiteral("late@example.org")), 1);

        // Started without waiting for its end, since this one must be stopped before its time
        // comes.
        QProcess waiting;
        startVemko(waiting, {"send", "--subject", "Missed", "--text", "body.txt", "--to", "missed@example.org", "--at",
                             QDateTime::currentDateTime().addSecs(3).toString(Qt::ISODate)});
        QByteArray said;
        // Output arrives in pieces, so each poll adds what is new and searches the whole. The
        // signal has to wait for these words: sent sooner, it could end the command before the
        // mailing is recorded.
        QTRY_VERIFY_WITH_TIMEOUT((said += waiting.readAllStandardOutput()).contains("Sent later"), 20000);
        ::kill(pid_t(waiting.processId()), SIGTERM);
        QCOMPARE(finish(waiting).status, 4);
        // The mailing was due 3 seconds after the start, so 3.5 seconds from here is past that
        // time however long the steps before took. The count then shows that nothing sent it
        // meanwhile.
        QTest::qWait(3500);
        QCOMPARE(m_server.timesMailed(QStringLiteral("missed@example.org")), 0);
        QVERIFY(vemko({"history"}).out.contains(QStringLiteral("Missed")));

        // Without --catch-up an overdue mailing is only named: status 1, and the count stays at 0.
        const Finished named = vemko({"resume"});
        QVERIFY2(named.status == 1, qPrintable(named.out + named.err));
        QVERIFY2(named.out.contains(QStringLiteral("\"Missed\" was due")), qPrintable(named.out));
        QCOMPARE(m_server.timesMailed(QStringLiteral("missed@example.org")), 0);
        // With the option the same mailing goes out, once.
        const Finished caughtUp = vemko({"resume", "--catch-up"});
        QVERIFY2(caughtUp.status == 0, qPrintable(caughtUp.out + caughtUp.err));
        QCOMPARE(m_server.timesMailed(QStringLiteral("missed@example.org")), 1);
        QCOMPARE(vemko({"resume"}).status, 2); // nothing left
    }

    // A script's send leaves out whom the do-not-mail list names, as the window's does; nothing on
    // the command line overrides it.
    void theDoNotMailListIsHonoured()
    {
        const QString folder = QDir::homePath() + QStringLiteral("/.local/share/Corvane Software/Vemko");
        QVERIFY(QDir().mkpath(folder));
        // The entry is in capitals and the list in fine.csv is not, so the comparison has to
        // ignore case. The line starting with # is a remark and names nobody.
        writeFile(folder + QStringLiteral("/do-not-mail.txt"), "# asked on the phone\nBOB@example.org\n");
        // Earlier tests have mailed Bob already, so only a change in the count means anything.
        const int bobBefore = m_server.timesMailed(QStringLiteral("bob@example.org"));
        const Finished done = vemko({"send", "--subject", "S", "--text", "body.txt", "--list", "fine.csv", "--yes"});
        // Removed before the checks, not after them: a failing check returns at once, and the file
        // would then keep Bob out of every later test.
        QFile::remove(folder + QStringLiteral("/do-not-mail.txt"));
        // Leaving somebody out is no failure; the status is that of a run in which all were
        // accepted.
        QVERIFY2(done.status == 0, qPrintable(done.out + done.err));
        QVERIFY2(dateless(done.out).contains(QStringLiteral("accepted\tann@example.org")), qPrintable(done.out));
        QCOMPARE(m_server.timesMailed(QStringLiteral("bob@example.org")), bobBefore);
    }

    // With the system's mail program chosen, the command line hands each message to it as the
    // window does, and never opens an SMTP connection of its own.
    void theSystemsMailProgramCarriesTheCommandLinesMessages()
    {
        const QString program = home(QStringLiteral("fake-sendmail"));
        const QString received = home(QStringLiteral("handed-over.eml"));
        // Both places marked %1 become the same path: the arguments go to a file ending in .args,
        // the message from standard input to the file itself.
        writeFile(program, QStringLiteral("#!/bin/sh\necho \"$@\" > '%1.args'\ncat > '%1'\n").arg(received).toUtf8());
        // A file just written is not executable, and the command could not start it without this.
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        writePreferences({{"deliveryMethod", QStringLiteral("sendmail")}, {"sendmailPath", program}});
        const int before = m_server.timesMailed(QStringLiteral("eve@example.org"));
        const Finished done = vemko({"send", "--subject", "S", "--text", "body.txt", "--to", "eve@example.org"});
        QVERIFY2(done.status == 0, qPrintable(done.out + done.err));
        QFile message(received);
        QVERIFY(message.open(QIODevice::ReadOnly));
        QVERIFY(message.readAll().contains("To: "));
        QFile arguments(received + QStringLiteral(".args"));
        QVERIFY(arguments.open(QIODevice::ReadOnly));
        // After -- nothing is read as an option, so an address beginning with a dash would still
        // be taken as an address.
        QVERIFY2(arguments.readAll().trimmed().endsWith("-- eve@example.org"), "the recipient after --");
        // The server's count stays the same, which shows that the message took the other way.
        QCOMPARE(m_server.timesMailed(QStringLiteral("eve@example.org")), before);
    }

    // Settings a mailing cannot go without fail before anything is read or sent.
    void missingSettingsFailBeforeSending()
    {
        writePreferences({{"serverAddress", ""}});
        const Finished done = vemko({"send", "--subject", "S", "--text", "body.txt", "--to", "a@example.org"});
        // The same status as a rejected login: the trouble lies in the settings or the account,
        // not in the arguments, which would give 2.
        QCOMPARE(done.status, 3);
        QVERIFY2(done.err.contains(QStringLiteral("server")), qPrintable(done.err));
        QCOMPARE(m_server.timesMailed(QStringLiteral("a@example.org")), 0);
        // The check command needs the same settings and ends with the same status.
        QCOMPARE(vemko({"check"}).status, 3);
    }

    void checkSendsATestMessageToTheSender()
    {
        // The sender's address may have been mailed before, so exactly one more is expected rather
        // than exactly one.
        const int before = m_server.timesMailed(QStringLiteral("me@example.org"));
        const Finished done = vemko({"check"});
        QVERIFY2(done.status == 0, qPrintable(done.out + done.err));
        QVERIFY(done.out.contains(QStringLiteral("The test email was accepted by localhost.")));
        QCOMPARE(m_server.timesMailed(QStringLiteral("me@example.org")), before + 1);
    }

    // SIGTERM in the middle of a run: the message under way finishes, the status is 4, and resume
    // mails the rest, nobody twice.
    void terminatedThenResumed()
    {
        writeFile(home(QStringLiteral("four.csv")), "Email\nt1@example.org\nt2@example.org\nt3@example.org\n"
                                                    "t4@example.org\n");
        // The pause between messages gives the signal time to arrive. After t1 there are three
        // pauses to go before t4, about 6 seconds, and the test needs a fraction of that.
        writePreferences({{"pauseSeconds", 2}});
        QProcess sending;
        startVemko(sending, {"send", "--subject", "Four", "--text", "body.txt", "--list", "four.csv", "--yes"});
        // Waiting for the first message puts the signal in the middle of the run, not before it.
        QTRY_VERIFY_WITH_TIMEOUT(m_server.timesMailed(QStringLiteral("t1@example.org")) == 1, 30000);
        ::kill(pid_t(sending.processId()), SIGTERM);
        const Finished stopped = finish(sending);
        QCOMPARE(stopped.status, 4);
        QVERIFY2(dateless(stopped.out).contains(QStringLiteral("[Mailing stopped at DATE]")), qPrintable(stopped.out));
        // Only the last address is sure to be untouched: t2 may have been under way when the
        // signal came.
        QCOMPARE(m_server.timesMailed(QStringLiteral("t4@example.org")), 0);

        // Back to the usual preferences without the long pause, so the remaining messages go out
        // quickly.
        writePreferences();
        const Finished resumed = vemko({"resume"});
        QVERIFY2(resumed.status == 0, qPrintable(resumed.out + resumed.err));
        // The total is that of the whole mailing: it includes those accepted before the
        // interruption.
        QVERIFY2(resumed.out.contains(QStringLiteral("4 sent, 0 refused, 0 uncertain.")), qPrintable(resumed.out));
        // Exactly one each: less would mean somebody was forgotten on resuming, more that somebody
        // got it twice.
        for (int n = 1; n <= 4; ++n)
            QCOMPARE(m_server.timesMailed(QStringLiteral("t%1@example.org").arg(n)), 1);
    }

    void dryRunWritesEachMessageAndSendsNothing()
    {
        const QString folder = home(QStringLiteral("dry"));
        // Taken before the run, to show later that a dry run leaves no journal which resume or
        // history could pick up.
        const QStringList before = journals();
        // These addresses are at example.net, which no other test uses, so the server must not
        // have seen them at all.
        writeFile(home(QStringLiteral("dry.csv")), "Email,Name\ncid@example.net,Cid Moe\nrefuse-rcpt@example.net,Rex\n"
                                                   "dan@example.net,Dan Bo\n");
        const Finished done = vemko(
            {"send", "--subject", "Dry {toName}", "--text", "body.txt", "--list", "dry.csv", "--dry-run", folder});
        QVERIFY2(done.status == 0, qPrintable(done.out + done.err));
        // The number in front keeps the order of the list when files are sorted by name, as
        // entryList() does.
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 (QStringList{"01-cid@example.net.eml", "02-refuse-rcpt@example.net.eml", "03-dan@example.net.eml"}));
        QFile first(QDir(folder).filePath(QStringLiteral("01-cid@example.net.eml")));
        QVERIFY(first.open(QIODevice::ReadOnly));
        const QByteArray eml = first.readAll();
        // The placeholder has to be filled in the subject and in the body, since the export should
        // show what each person would get.
        QVERIFY(eml.contains("Subject: Dry Cid Moe"));
        QVERIFY(eml.contains("Dear Cid Moe,"));
        for (const char* address : {"cid@example.net", "refuse-rcpt@example.net", "dan@example.net"})
            QCOMPARE(m_server.connectionsFor(QString::fromLatin1(address)), 0);
        QCOMPARE(journals(), before);
        // An earlier export is never overwritten.
        QCOMPARE(
            vemko({"send", "--subject", "Dry", "--text", "body.txt", "--list", "dry.csv", "--dry-run", folder}).status,
            2);
    }

    // History of the journals as CSV: every run, then the people of one; no cell begins a formula.
    void historyAsCsv()
    {
        // The name begins with an equals sign, and the subject below does too, so both kinds of
        // history have a cell that a spreadsheet would take for a formula.
        writeFile(home(QStringLiteral("formula.csv")), "Email,Name\nfor@example.org,=HYPERLINK(1)\n");
        QCOMPARE(vemko({"send", "--subject", "=1+1", "--text", "body.txt", "--list", "formula.csv", "--yes"}).status,
                 0);
        const Finished runs = vemko({"history", "--csv"});
        QCOMPARE(runs.status, 0);
        const QStringList lines = runs.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.first(), QStringLiteral("ID,Started,State,Sent,Refused,Uncertain,Left,Group,Subject"));
        // The header and one line for each journal, those of earlier tests included.
        QCOMPARE(lines.size(), journals().size() + 1);
        // The part of the file name before the first dot is the run's ID, as the first column and
        // --run use it.
        const QString newest = journals().constLast().section(u'.', 0, 0);
        QVERIFY2(lines.at(1).startsWith(newest + u','), qPrintable(lines.at(1)));
        // The newest run comes right after the header. It reads: completed, 1 sent, 0 refused, 0
        // uncertain, 0 left, the group named after formula.csv, and the subject with an apostrophe
        // in front, so that a spreadsheet shows it as text.
        QVERIFY2(lines.at(1).endsWith(QStringLiteral(",completed,1,0,0,0,formula,'=1+1")), qPrintable(lines.at(1)));

        const Finished people = vemko({"history", "--run", newest, "--csv"});
        QCOMPARE(people.status, 0);
        const QStringList rows = people.out.split(u'\n', Qt::SkipEmptyParts);
        // The header and the one person of that run, whose name has the apostrophe as well.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0), QStringLiteral("Address,Name,Outcome,Time,Reply"));
        QVERIFY2(rows.at(1).startsWith(QStringLiteral("for@example.org,'=HYPERLINK(1),accepted,")),
                 qPrintable(rows.at(1)));
        // An ID that no journal has is a mistake in the arguments, so the status is 2.
        QCOMPARE(vemko({"history", "--run", "19990101T000000000Z"}).status, 2);
    }

    // On a terminal: one progress line drawn again in place (count, then rate and time left, and
    // the person), then the summary on lines of their own.
    void terminalShowsAProgressLine()
    {
        const QString command = QStringLiteral("%1 send --subject Hello --text body.txt --list fine.csv --yes")
                                    .arg(QStringLiteral(VEMKO_BINARY));
        QProcess script;
        script.setProcessEnvironment(withoutDisplay());
        script.setWorkingDirectory(QDir::homePath());
        // The script program runs the command on a pseudo-terminal, which a plain QProcess does
        // not provide. -e passes on the command's exit status, -q leaves out its own messages, and
        // the recording goes to /dev/null.
        script.start(QStringLiteral("script"), {"-q", "-e", "-c", command, "/dev/null"});
        const Finished done = finish(script);
        QCOMPARE(done.status, 0);
        // The carriage return goes back to the start of the line and the escape sequence clears
        // it, so the new text replaces the old. The first line has no rate or time left yet; the
        // second does.
        QVERIFY2(done.out.contains(QStringLiteral("\r\x1b[K1 of 2  Ann Lee <ann@example.org>")), qPrintable(done.out));
        QVERIFY2(QRegularExpression(
                     QStringLiteral("\r\x1b\\[K2 of 2  [\\d.,]+/min  0:\\d\\d left  Bob Ray <bob@example.org>"))
                     .match(done.out)
                     .hasMatch(),
                 qPrintable(done.out));
        // The tab-separated lines are meant for scripts and must not appear between the progress
        // lines.
        QVERIFY(!done.out.contains(QStringLiteral("accepted\t")));
        QVERIFY(done.out.contains(QStringLiteral("\r\x1b[K[Mailing completed at ")));
        // The line ends in \r\n because a terminal puts a carriage return before each newline.
        QVERIFY(done.out.contains(QStringLiteral("2 sent, 0 refused, 0 uncertain.\r\n")));
    }

    // Asked on the terminal, a group send goes only on "y".
    void aGroupSendAsksOnTheTerminal()
    {
        // Ann is in lists of other tests, so the count is compared with the one from before.
        const int before = m_server.timesMailed(QStringLiteral("ann@example.org"));
        QProcess script;
        script.setProcessEnvironment(withoutDisplay());
        script.setWorkingDirectory(QDir::homePath());
        // The answer comes through the terminal, as a user types it.
        script.start(
            QStringLiteral("script"),
            {"-q", "-e", "-c",
             QStringLiteral("%1 send --subject Ask --text body.txt --list fine.csv").arg(QStringLiteral(VEMKO_BINARY)),
             "/dev/null"});
        QVERIFY(script.waitForStarted());
        QByteArray shown;
        // The question is awaited before answering. It arrives in pieces like other output, so
        // they are collected until the whole text is there.
        QTRY_VERIFY((shown += script.readAllStandardOutput()).contains("Send to 2 people? [y/N]"));
        script.write("n\n");
        const Finished declined = finish(script);
        // Declining has the same status as a group send without --yes: nothing was started.
        QCOMPARE(declined.status, 2);
        QCOMPARE(m_server.timesMailed(QStringLiteral("ann@example.org")), before);
    }

    // One mailing at a time: the window running one refuses the command line, and the other way round.
    void theWindowAndTheCommandLineShareOneLock()
    {
        // Without a session bus the window cannot be watched or steered from here, so the test is
        // skipped rather than failed.
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
        // Three contacts share one category, which the window offers as a group. Three are needed
        // so that the run is still going while the command line tries its luck.
        writeFile(home(QStringLiteral(".local/share/contacts/book.vcf")),
                  "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:W1\r\nCATEGORIES:Window\r\nEMAIL:w1@example.org\r\nEND:VCARD\r\n"
                  "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:W2\r\nCATEGORIES:Window\r\nEMAIL:w2@example.org\r\nEND:VCARD\r\n"
                  "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:W3\r\nCATEGORIES:Window\r\nEMAIL:w3@example.org\r\nEND:VCARD\r\n");
        // Two pauses of 3 seconds lie between three messages, so the window keeps the lock for
        // about 6 seconds after the first. The same pause later slows down the command line's run.
        writePreferences({{"wholeGroup", true}, {"pauseSeconds", 3}});
        QProcess window;
        QVERIFY(outside::startApplication(window));
        // The window is ready for its actions only after it has registered its name on the bus, so
        // nothing is sent to it earlier.
        QVERIFY(QTest::qWaitFor(
            [] {
                return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                    ApplicationService::applicationId);
            },
            30000));
        QVERIFY(outside::activateAction(QStringLiteral("select-group"), QStringLiteral("Window")));
        QVERIFY(outside::activateAction(QStringLiteral("send")));
        // The first message shows that the run has begun and that the window holds the lock.
        QTRY_VERIFY_WITH_TIMEOUT(m_server.timesMailed(QStringLiteral("w1@example.org")) == 1, 30000);
        // Must happen while w2 and w3 are still waiting for their pauses; a slower start would
        // find the lock free.
        const Finished refused = vemko({"send", "--subject", "S", "--text", "body.txt", "--to", "x@example.org"});
        QCOMPARE(refused.status, 2);
        QVERIFY2(
            refused.err.contains(
                QStringLiteral("A mailing is already running in Vemko's window (pid %1).").arg(window.processId())),
            qPrintable(refused.err));
        QCOMPARE(m_server.timesMailed(QStringLiteral("x@example.org")), 0);
        // The window's run has to be over before the command line starts one, or the second half
        // would be refused like the first.
        QTRY_VERIFY_WITH_TIMEOUT(outside::applicationLog().contains("3 sent, 0 refused, 0 uncertain.\r"), 30000);

        // Now the command line runs one, and the window's send is refused with the reason in its log.
        writeFile(home(QStringLiteral("slow.csv")), "Email\ns1@example.org\ns2@example.org\n");
        QProcess sending;
        startVemko(sending, {"send", "--subject", "Slow", "--text", "body.txt", "--list", "slow.csv", "--yes"});
        QTRY_VERIFY_WITH_TIMEOUT(m_server.timesMailed(QStringLiteral("s1@example.org")) == 1, 30000);
        // The log already holds text from the first run. Remembering its length lets the search
        // below look only at what is added.
        const qsizetype logStart = outside::applicationLog().size();
        QVERIFY(outside::activateAction(QStringLiteral("select-group"), QStringLiteral("Window")));
        QVERIFY(outside::activateAction(QStringLiteral("send-again")));
        // The process number in the message is that of the command just started, which shows that
        // the window read who holds the lock.
        const QByteArray reason =
            QStringLiteral("A mailing is already running in vemko send on the command line (pid %1).\r")
                .arg(sending.processId())
                .toUtf8();
        QTRY_VERIFY_WITH_TIMEOUT(outside::applicationLog().mid(logStart).contains(reason), 10000);
        // The refused request does not disturb the run in progress, which ends with everybody
        // accepted.
        QCOMPARE(finish(sending).status, 0);
        // Still one message from the first half: the refused send mailed nobody again.
        QCOMPARE(m_server.timesMailed(QStringLiteral("w2@example.org")), 1);
        ::kill(pid_t(window.processId()), SIGTERM);
        // Ended and waited for, so that no window remains to take part in later tests.
        QVERIFY(window.waitForFinished(30000));
    }

    void helpPerCommand()
    {
        const Finished overview = vemko({"--help"});
        QCOMPARE(overview.status, 0);
        QVERIFY(overview.out.contains(QStringLiteral("Usage: vemko [COMMAND] [options]")));
        // Each command has to answer --help by itself, with its own usage line.
        for (const char* command : {"send", "resume", "history", "check"}) {
            const Finished help = vemko({QString::fromLatin1(command), "--help"});
            QCOMPARE(help.status, 0);
            QVERIFY2(help.out.contains(QStringLiteral("Usage: vemko %1 [options]").arg(QLatin1String(command))),
                     qPrintable(help.out));
        }
        QVERIFY(vemko({"send", "--help"}).out.contains(QStringLiteral("--dry-run <FOLDER>")));

        // A mistyped command is said so, rather than opening the window (or failing for want of a
        // display); mailto: links still go to the window.
        const Finished typo = vemko({"sned", "--to", "a@example.com"});
        QCOMPARE(typo.status, 2);
        QVERIFY2(typo.err.contains(QStringLiteral("'sned' is not a command")), qPrintable(typo.err));
        QVERIFY(typo.out.isEmpty());
        // handles() decides from the arguments, program name included, whether the command line
        // takes over. It must claim a mistyped word too, as only then can the error above be
        // printed.
        QVERIFY(CommandLine::handles({"vemko", "sned"}));
        // The scheme of a link counts in any case, and an argument starting with a single dash is
        // left to the window's own options.
        for (const char* window : {"mailto:ann@example.com", "MAILTO:ann@example.com", "-platform", ""})
            QVERIFY2(!CommandLine::handles({"vemko", QString::fromLatin1(window)}), window);
    }

    void columnFilters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("equal, any case and blanks") << "Ticket Type = vip" << true << QStringList{"a@x.org", "c@x.org"};
        QTest::newRow("not equal") << "Ticket Type!=VIP" << true << QStringList{"b@x.org", "d@x.org"};
        QTest::newRow("empty value") << "Ticket Type=" << true << QStringList{"d@x.org"};
        // Without an operator there is nothing to compare, and without a column nothing to look
        // in; both texts give no filter at all.
        QTest::newRow("no operator") << "Ticket Type" << false << QStringList();
        QTest::newRow("no column") << "=VIP" << false << QStringList();
    }
    void columnFilters()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QStringList, kept);
        QList<Person> people;
        const QList<std::pair<const char*, const char*>> rows{
            {"a@x.org", "VIP"}, {"b@x.org", "Regular"}, {"c@x.org", " Vip "}, {"d@x.org", ""}};
        for (const auto& [address, type] : rows) {
            Person person;
            person.emails = {QString::fromLatin1(address)};
            // An index into the list of addresses. It has to be set, because the loop below takes
            // the primary address from each person without asking whether there is one.
            person.primaryEmail = 0;
            person.fields = {{QStringLiteral("Ticket Type"), QString::fromLatin1(type)}};
            people.append(person);
        }
        const std::optional<RecipientFilter> filter = RecipientFilter::fromText(text);
        // Checked before the return, so a text that should be refused but is accepted fails here,
        // and one rightly refused ends the test.
        QCOMPARE(filter.has_value(), valid);
        if (!filter)
            return;
        QStringList addresses;
        // The filter gives the people back in their old order, which the comparison with the
        // expected list includes.
        for (const Person& person : filter->applied(people))
            addresses << *person.primaryAddress();
        QCOMPARE(addresses, kept);
    }

    // An invalid date and time stands for a text that must be refused.
    void startTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("at");
        QTest::newRow("later today") << "18:00" << QDateTime(QDate(2027, 1, 3), QTime(18, 0));
        // The test passes 14:30 on 3 January as the present. 18:00 is still to come that day,
        // while 9:15 has gone by and means 4 January.
        QTest::newRow("past today: tomorrow") << "9:15" << QDateTime(QDate(2027, 1, 4), QTime(9, 15));
        QTest::newRow("date and time") << "2027-02-01 08:30" << QDateTime(QDate(2027, 2, 1), QTime(8, 30));
        QTest::newRow("ISO with offset") << "2027-02-01T08:30:00Z"
                                         << QDateTime(QDate(2027, 2, 1), QTime(8, 30), Qt::UTC);
        QTest::newRow("nonsense") << "soon" << QDateTime();
        QTest::newRow("no such hour") << "25:00" << QDateTime();
    }
    void startTimes()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, at);
        // The present is handed in rather than read from the clock, so the table holds whenever
        // the test runs.
        const std::optional<QDateTime> parsed =
            CommandLine::parseStartTime(text, QDateTime(QDate(2027, 1, 3), QTime(14, 30)));
        // Both have to agree: a valid expected time needs a result, an invalid one needs none.
        QCOMPARE(parsed.has_value(), at.isValid());
        if (parsed)
            QCOMPARE(parsed->toUTC(), at.toUTC());
    }
};

// Creates no graphical application object: the tests look at processes and text, and run without a
// display themselves.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
