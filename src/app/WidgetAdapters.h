#pragma once

#include "Throttle.h"

class QProgressBar;

/// The two looks of the window's progress indicator: a determinate bar during a group run, a
/// spinning (busy) indicator otherwise.
class ProgressIndicator
{
public:
    enum class Style
    {
        Bar,
        Spinning
    };
};

/// The progress indicator over a QProgressBar: a determinate bar, or a busy bar while a spinning
/// indicator animates; a stopped spinning indicator, or a bar over nothing, is hidden.
class ProgressBarIndicator : public ProgressIndicator
{
public:
    explicit ProgressBarIndicator(QProgressBar* bar);

    void setStyle(Style style);
    void setIndeterminate(bool indeterminate);
    void setMinValue(double value);
    void setMaxValue(double value);
    double maxValue() const { return m_max; }
    void setDoubleValue(double value);
    void startAnimation();
    void stopAnimation();

    Style style() const { return m_style; }
    bool isIndeterminate() const { return m_indeterminate; }
    bool isAnimating() const { return m_animating; }
    double doubleValue() const { return m_value; }

    /// Shows a value still held back, now.
    void flush() { m_throttle.flush(); }

private:
    void show();

    QProgressBar* m_bar;
    Throttle m_throttle;
    Style m_style = Style::Spinning;
    bool m_indeterminate = true;
    bool m_animating = false;
    double m_min = 0;
    double m_max = 0;
    double m_value = 0;
};
