/*
 * Reads weekly hours such as "Mon-Fri 09:00-17:00, Sat 10:00-12:00" into windows of days and
 * minutes, finds the next moment that falls inside one, and writes them back as text. parse()
 * checks each piece before it becomes a window, and the other methods lean on that: days are 1 to
 * 7, and start and end differ. nextAllowed() does the calendar work and allows() only asks it.
 * Apart from the windows, rollingLimitLifts() works out from past sending times when a limit has
 * room again.
 */
#include "SendingHours.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

namespace {

// The context must stay the one given to QT_TRANSLATE_NOOP at the call sites, or the lookup falls
// back to the English text.
QString translated(const char* text)
{
    return QCoreApplication::translate("SendingHours", text);
}

const char* const dayNames[] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
const char* const shortNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

/// 1 … 7, or 0 when the word names no day.
int dayNumber(const QString& word)
{
    const QString lower = word.toLower();
    for (int i = 0; i < 7; ++i) {
        const QLatin1StringView name(dayNames[i]);
        // A prefix of three letters or more is enough: "thur" gives 4, while "t" or "tu" gives 0.
        if (lower == name || (lower.size() >= 3 && name.startsWith(lower)))
            return i + 1;
    }
    return 0;
}

/// Minutes after midnight for "9:00", "09:00" or "24:00", or -1.
int minuteOf(const QString& text, bool end)
{
    static const QRegularExpression time(QStringLiteral(R"(^(\d{1,2}):(\d{2})$)"));
    const QRegularExpressionMatch match = time.match(text);
    if (!match.hasMatch())
        return -1;
    const int hours = match.captured(1).toInt();
    const int minutes = match.captured(2).toInt();
    // 24:00 passes only as an end, giving 1440; as a start it would name the next day.
    if (minutes > 59 || hours > 24 || (hours == 24 && (minutes != 0 || !end)))
        return -1;
    return hours * 60 + minutes;
}

QString clock(int minute)
{
    return QStringLiteral("%1:%2").arg(minute / 60, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10, QLatin1Char('0'));
}

/// The moment a clock on the wall shows minute (24:00 being the next midnight) on the day.
QDateTime wallClock(QDate day, int minute, const QTimeZone& zone)
{
    // QTime has no 24:00, so it becomes 00:00 of the following day.
    if (minute >= 24 * 60)
        return QDateTime(day.addDays(1), QTime(0, 0), zone);
    return QDateTime(day, QTime(minute / 60, minute % 60), zone);
}

} // namespace

bool SendingHours::Window::coversDay(int dayOfWeek) const
{
    if (firstDay <= lastDay)
        return dayOfWeek >= firstDay && dayOfWeek <= lastDay;
    // Fri-Mon is 5 to 1: days 5, 6 and 7 pass the first test, day 1 the second.
    return dayOfWeek >= firstDay || dayOfWeek <= lastDay; // over the weekend
}

std::optional<SendingHours> SendingHours::parse(const QString& text, QString* error)
{
    SendingHours hours;
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    // Times are matched loosely here, so "Mon 9-17" gets as far as minuteOf() and its error names
    // "9" rather than the whole piece.
    static const QRegularExpression rule(QStringLiteral(R"(^(\p{L}+)(?:\s*-\s*(\p{L}+))?\s+(\S+)\s*-\s*(\S+)$)"));
    const auto fail = [error](const QString& reason) -> std::optional<SendingHours> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    for (const QString& piece : text.split(separators, Qt::SkipEmptyParts)) {
        // A piece of blanks only is skipped, so empty text gives hours with no windows, not an
        // error.
        const QString written = piece.simplified();
        if (written.isEmpty())
            continue;
        const QRegularExpressionMatch match = rule.match(written);
        if (!match.hasMatch())
            return fail(translated(QT_TRANSLATE_NOOP("SendingHours",
                                                     "'%1' is not a day and hours, like 'Mon-Fri 09:00-17:00'."))
                            .arg(written));
        Window window;
        window.firstDay = dayNumber(match.captured(1));
        window.lastDay = match.captured(2).isEmpty() ? window.firstDay : dayNumber(match.captured(2));
        if (!window.firstDay || !window.lastDay)
            return fail(
                translated(QT_TRANSLATE_NOOP("SendingHours",
                                             "'%1' names no day of the week (Mon, Tue, Wed, Thu, Fri, Sat, Sun)."))
                    .arg(window.firstDay ? match.captured(2) : match.captured(1)));
        window.startMinute = minuteOf(match.captured(3), false);
        window.endMinute = minuteOf(match.captured(4), true);
        if (window.startMinute < 0 || window.endMinute < 0)
            return fail(translated(QT_TRANSLATE_NOOP("SendingHours", "'%1' is not a time of day, like 09:00."))
                            .arg(window.startMinute < 0 ? match.captured(3) : match.captured(4)));
        // nextAllowed() takes an end not after the start as lying on the next day, so 09:00-09:00
        // would mean 24 hours. A whole day is written 00:00-24:00.
        if (window.startMinute == window.endMinute)
            return fail(
                translated(QT_TRANSLATE_NOOP("SendingHours", "'%1' starts and ends at the same time.")).arg(written));
        hours.m_windows.append(window);
    }
    return hours;
}

// The end is exclusive: with 09:00-17:00, 16:59 is allowed and 17:00 is not.
bool SendingHours::allows(const QDateTime& when) const
{
    return always() || nextAllowed(when) == when;
}

// A window belongs to the day it opens. For "Fri 22:00-06:00" asked on Saturday at 02:00, offset
// -1 finds Friday's window still open and returns the moment itself. For "Mon 09:00-17:00" asked
// on Monday at 18:00, only offset 7 gives an answer.
QDateTime SendingHours::nextAllowed(const QDateTime& from) const
{
    if (always())
        return from;
    std::optional<QDateTime> best;
    // A window may have begun the day before and run past midnight; eight days reach every day.
    for (int offset = -1; offset <= 7; ++offset) {
        const QDate day = from.date().addDays(offset);
        for (const Window& window : m_windows) {
            if (!window.coversDay(day.dayOfWeek()))
                continue;
            // Wall-clock times, so that a window keeps its hours on the days the clocks change.
            const QDateTime opens = wallClock(day, window.startMinute, from.timeZone());
            const QDateTime closes = wallClock(window.endMinute > window.startMinute ? day : day.addDays(1),
                                               window.endMinute, from.timeZone());
            if (closes <= from)
                continue;
            const QDateTime candidate = std::max(opens, from);
            if (!best || candidate < *best)
                best = candidate;
        }
        // No candidate is earlier than from, so the search can end here.
        if (best && *best == from)
            break;
    }
    return best.value_or(from);
}

// Gives the form parse() reads, with the English day names it knows: "monday 9:00-17:00" comes
// back as "Mon 09:00-17:00".
QString SendingHours::toText() const
{
    QStringList pieces;
    for (const Window& window : m_windows) {
        QString days = QLatin1String(shortNames[window.firstDay - 1]);
        if (window.lastDay != window.firstDay)
            days += QLatin1Char('-') + QLatin1String(shortNames[window.lastDay - 1]);
        pieces << days + QLatin1Char(' ') + clock(window.startMinute) + QLatin1Char('-') + clock(window.endMinute);
    }
    return pieces.join(QStringLiteral(", "));
}

// None means a message may go now. `sent` must be in ascending order for the binary search.
std::optional<QDateTime> rollingLimitLifts(const QList<QDateTime>& sent, int limit, qint64 windowSeconds,
                                           const QDateTime& now)
{
    if (limit <= 0)
        return std::nullopt;
    const QDateTime windowStart = now.addSecs(-windowSeconds);
    // The times are in order: the ones inside the window are the last ones.
    const auto inside = std::upper_bound(sent.cbegin(), sent.cend(), windowStart);
    const qsizetype recent = sent.cend() - inside;
    if (recent < limit)
        return std::nullopt;
    // With a limit of 3 and 5 recent messages, index 2 is the one to wait for: once it leaves the
    // window, two remain and there is room for one more.
    return (inside + (recent - limit))->addSecs(windowSeconds);
}
