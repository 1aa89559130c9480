#include "WidgetAdapters.h"

#include <QObject>
#include <QProgressBar>
#include <QPushButton>
#include <QSizePolicy>
#include <cmath>

ProgressBarIndicator::ProgressBarIndicator(QProgressBar* bar)
    : m_bar(bar)
    , m_throttle([this] { show(); })
{
    // An idle bar is hidden: empty, it would look like a text field. Its room stays, so that the
    // status line does not jump when a run starts.
    QSizePolicy policy = m_bar->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_bar->setSizePolicy(policy);
    show();
}

// A group run sets the style and range again with every message: only a change is shown at once,
// or the value the throttle holds back would be painted with it, one repaint a message.
void ProgressBarIndicator::setStyle(Style style)
{
    if (m_style == style)
        return;
    m_style = style;
    show();
}

void ProgressBarIndicator::setIndeterminate(bool indeterminate)
{
    if (m_indeterminate == indeterminate)
        return;
    m_indeterminate = indeterminate;
    show();
}

void ProgressBarIndicator::setMinValue(double value)
{
    if (m_min == value)
        return;
    m_min = value;
    show();
}

void ProgressBarIndicator::setMaxValue(double value)
{
    if (m_max == value)
        return;
    m_max = value;
    show();
}

void ProgressBarIndicator::setDoubleValue(double value)
{
    // One step a message: the bar follows within the throttle's interval.
    m_value = value;
    m_throttle.changed();
}

void ProgressBarIndicator::startAnimation()
{
    m_animating = true;
    show();
}

void ProgressBarIndicator::stopAnimation()
{
    m_animating = false;
    show();
}

void ProgressBarIndicator::show()
{
    if (m_style == Style::Bar && !m_indeterminate) {
        const int min = static_cast<int>(std::lround(m_min));
        const int max = static_cast<int>(std::lround(m_max));
        // An empty range would turn the bar busy; a run over nobody shows an empty bar.
        if (max <= min) {
            m_bar->setRange(0, 1);
            m_bar->setValue(0);
        } else {
            m_bar->setRange(min, max);
            m_bar->setValue(static_cast<int>(std::lround(m_value)));
        }
        m_bar->setFormat(QObject::tr("%v of %m"));
        m_bar->setTextVisible(max > min);
        m_bar->setVisible(max > min);
        return;
    }
    m_bar->setTextVisible(false);
    if (m_animating) {
        m_bar->setRange(0, 0); // busy
    } else {
        m_bar->setRange(0, 1);
        m_bar->setValue(0);
    }
    m_bar->setVisible(m_animating);
}
