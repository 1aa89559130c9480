#pragma once

#include "AddressBook.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

/// `vemko send|resume|history|check`: the run, the journal and the settings of the window, driven
/// from a shell without a display. main() asks handles() before any application object exists.
namespace CommandLine {

/// How a command ended, as its exit status.
enum ExitStatus
{
    AllAccepted = 0,     ///< every message was accepted (or nothing was left to do)
    SomeNotAccepted = 1, ///< some were refused, deferred or uncertain
    BadInput = 2,        ///< bad usage or input, or another front runs a mailing
    SettingsFailed = 3,  ///< the settings, the page, the password or the login failed
    Interrupted = 4,     ///< stopped by SIGINT or SIGTERM; the journal can be resumed
};

/// Whether the arguments name a command (or ask for its help or the version) rather than the window.
bool handles(const QStringList& arguments);

/// Runs the command of the arguments, making the application object it needs, and returns the exit
/// status.
int run(int& argc, char** argv);

/// The time "--at" names: "HH:MM" (today, or tomorrow once past), "YYYY-MM-DD HH:MM" or ISO 8601
/// ("2027-01-03T18:00", with seconds and an offset if wished), in local time unless it says
/// otherwise. None when it is none of these.
std::optional<QDateTime> parseStartTime(const QString& text, const QDateTime& now);

} // namespace CommandLine
