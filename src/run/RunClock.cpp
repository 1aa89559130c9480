#include "RunClock.h"

SystemRunClock::SystemRunClock()
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::CoarseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        const std::function<void()> then = std::move(m_then);
        m_then = nullptr;
        if (then)
            then();
    });
}

void SystemRunClock::wait(std::chrono::milliseconds delay, std::function<void()> then)
{
    m_then = std::move(then);
    m_timer.start(delay);
}

void SystemRunClock::cancel()
{
    m_timer.stop();
    m_then = nullptr;
}
