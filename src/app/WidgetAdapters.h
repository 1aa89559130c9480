#pragma once

#include "DeliveryController.h"

#include <functional>

class QProgressBar;
class QPushButton;

/// The progress indicator over a QProgressBar: a determinate bar, or a busy bar while a spinning
/// indicator animates; a stopped spinning indicator shows an idle, empty bar.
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

private:
    void show();

    QProgressBar* m_bar;
    Style m_style = Style::Spinning;
    bool m_indeterminate = true;
    bool m_animating = false;
    double m_min = 0;
    double m_max = 0;
    double m_value = 0;
};

/// The Send/Stop button's title; `changed` runs after every change, whoever makes it.
class PushButtonTitle : public TitledButton
{
public:
    PushButtonTitle(QPushButton* button, std::function<void()> changed)
        : m_button(button)
        , m_changed(std::move(changed))
    {
    }
    QString title() const override;
    void setTitle(const QString& title) override;

private:
    QPushButton* m_button;
    std::function<void()> m_changed;
};
