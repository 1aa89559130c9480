#pragma once

#include <QDateTime>
#include <QTimer>
#include <chrono>
#include <functional>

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
