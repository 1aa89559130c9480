#include "Throttle.h"

Throttle::Throttle(std::function<void()> apply)
    : m_apply(std::move(apply))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kInterval);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (!m_pending)
            return;
        m_pending = false;
        m_apply();
        m_timer.start();
    });
}

void Throttle::changed()
{
    if (m_timer.isActive()) {
        m_pending = true;
        return;
    }
    m_apply();
    m_timer.start();
}

void Throttle::flush()
{
    if (!m_pending)
        return;
    m_pending = false;
    m_apply();
}
