#pragma once

#include "RunClock.h"

/// A clock the test moves by hand: a wait is kept until the test fires it.
struct HandClock : RunClock
{
    QDateTime current{QDate(2030, 1, 1), QTime(14, 0)};
    std::chrono::milliseconds pending{0};
    std::function<void()> then;

    QDateTime now() const override { return current; }
    void wait(std::chrono::milliseconds delay, std::function<void()> next) override
    {
        pending = delay;
        then = std::move(next);
    }
    void cancel() override { then = nullptr; }

    QDateTime alarmAt;
    std::function<void()> alarmThen;
    void alarm(const QDateTime& at, std::function<void()> next) override
    {
        alarmAt = at;
        alarmThen = std::move(next);
    }
    void cancelAlarm() override { alarmThen = nullptr; }
    /// Moves the clock to the alarm's time and rings it.
    void ring()
    {
        current = std::max(current, alarmAt);
        const std::function<void()> next = std::move(alarmThen);
        alarmThen = nullptr;
        next();
    }
    void fire()
    {
        current = current.addMSecs(pending.count());
        const std::function<void()> next = std::move(then);
        then = nullptr;
        next();
    }
};
