#pragma once

#include "MessageView.h"

#include "Throttle.h"

class QProgressBar;

/// The progress indicator over a QProgressBar: a determinate bar, or a busy bar while a spinning
/// indicator animates; a stopped spinning indicator, or a bar over nothing, is hidden.
class ProgressBarIndicator : public ProgressIndicator
{
public:
    explicit ProgressBarIndicator(QProgressBar* bar);

    void setStyle(Style style) override;
    void setIndeterminate(bool indeterminate) override;
    void setMinValue(double value) override;
    void setMaxValue(double value) override;
    double maxValue() const override { return m_max; }
    void setDoubleValue(double value) override;
    void startAnimation() override;
    void stopAnimation() override;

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
