#pragma once

#include <QDateTime>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

/// The time as the run sees it, and the one wait it may have pending (the pause between messages,
/// the hourly limit, a retry's back-off). Tests put a clock of their own in its place.
class RunClock
{
public:
    virtual ~RunClock() = default;
    virtual QDateTime now() const = 0;
    /// Calls `then` once after the delay, replacing any wait still pending.
    virtual void wait(std::chrono::milliseconds delay, std::function<void()> then) = 0;
    /// Drops the pending wait, if any, without calling it.
    virtual void cancel() = 0;

    /// Calls `then` once when now() reaches `at` (soon, from the event loop, when it has), replacing
    /// any alarm set before; waits and alarms do not disturb each other. The time is looked at
    /// again at least every minute, so that a suspend or a change of the clock delays it no longer.
    virtual void alarm(const QDateTime& at, std::function<void()> then);
    virtual void cancelAlarm();

private:
    void checkAlarm();

    std::unique_ptr<QTimer> m_alarmTimer;
    QDateTime m_alarmAt;
    std::function<void()> m_alarmThen;
};

/// The system clock and a single-shot timer.
class SystemRunClock : public RunClock
{
public:
    SystemRunClock();
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    void wait(std::chrono::milliseconds delay, std::function<void()> then) override;
    void cancel() override;

private:
    QTimer m_timer;
    std::function<void()> m_then;
};
