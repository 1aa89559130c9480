#pragma once

#include <QTimer>
#include <chrono>
#include <functional>

/// Passes on the newest of a burst of changes at most once an interval: a change after a quiet
/// spell at once, the last of a burst when the interval ends. A run changes its status line, its
/// bar and its list of sent people thousands of times a minute; painting each change would cost
/// more than sending the mail.
class Throttle
{
public:
    static constexpr std::chrono::milliseconds kInterval{100};

    explicit Throttle(std::function<void()> apply);
    Throttle(const Throttle&) = delete;
    Throttle& operator=(const Throttle&) = delete;

    /// Something changed.
    void changed();
    /// Passes on a change still held back, now (at the end of a run, say).
    void flush();

private:
    std::function<void()> m_apply;
    QTimer m_timer;
    bool m_pending = false;
};
