#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

/// The hours in which a run may send, written as people write them: "Mon-Fri 09:00-17:00", several
/// windows separated by commas or semicolons ("Mon-Fri 09:00-12:00, Mon-Fri 13:00-17:00; Sat
/// 10:00-12:00"). A day is an English day name or its first three letters, a range wraps over the
/// weekend ("Fri-Mon"), and a window that ends before it starts runs into the next day
/// ("Fri 22:00-06:00"). Times are the local ones; an empty text allows every hour.
class SendingHours
{
public:
    /// The hours the text names, or none with the reason (one line, in the user's words).
    static std::optional<SendingHours> parse(const QString& text, QString* error = nullptr);

    bool always() const { return m_windows.isEmpty(); }
    bool allows(const QDateTime& when) const;
    /// The first moment at or after `from` that the hours allow; `from` itself when it is one.
    QDateTime nextAllowed(const QDateTime& from) const;
    /// The hours in their canonical spelling ("Mon-Fri 09:00-17:00"), empty for always.
    QString toText() const;

private:
    struct Window
    {
        int firstDay = 1; ///< 1 Monday … 7 Sunday
        int lastDay = 7;
        int startMinute = 0; ///< minutes after midnight
        int endMinute = 24 * 60;
        bool coversDay(int dayOfWeek) const;
    };

    QList<Window> m_windows;
};

/// When a rolling limit ("at most `limit` messages in any `window`") lets the next message go,
/// given the times of the messages sent so far, oldest first; none when it holds nothing back
/// (no limit, or fewer sent within the window than the limit).
std::optional<QDateTime> rollingLimitLifts(const QList<QDateTime>& sent, int limit, qint64 windowSeconds,
                                           const QDateTime& now);
