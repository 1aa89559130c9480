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

void RunClock::alarm(const QDateTime& at, std::function<void()> then)
{
    if (!m_alarmTimer) {
        m_alarmTimer = std::make_unique<QTimer>();
        m_alarmTimer->setSingleShot(true);
        QObject::connect(m_alarmTimer.get(), &QTimer::timeout, [this] { checkAlarm(); });
    }
    m_alarmAt = at;
    m_alarmThen = std::move(then);
    m_alarmTimer->start(0);
}

void RunClock::cancelAlarm()
{
    if (m_alarmTimer)
        m_alarmTimer->stop();
    m_alarmThen = nullptr;
}

void RunClock::checkAlarm()
{
    const qint64 left = now().msecsTo(m_alarmAt);
    if (left > 0) {
        m_alarmTimer->start(std::chrono::milliseconds(std::min<qint64>(left, 60'000)));
        return;
    }
    const std::function<void()> then = std::move(m_alarmThen);
    m_alarmThen = nullptr;
    if (then)
        then();
}
