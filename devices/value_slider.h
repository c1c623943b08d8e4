#pragma once

#include <QString>
#include <QWidget>

#include <memory>

// Range, step and look of a ValueSlider. The step must be greater than 0 and
// the minimum not above the maximum.
struct ValueSliderSettings
{
    double minimum = 0.0;
    double maximum = 100.0;
    double step = 1.0;
    QString label;
    int length = 200;
    int trough_width = 20;
    int knob_length = 20;
};

// A horizontal slider over a floating-point value, drawn like a classic scale:
// its label and the current value above the trough. Qt's own sliders hold
// only integers. The value is always within the range and on a step counted
// from the minimum, and the bound variable always holds it.
class ValueSlider : public QWidget
{
    Q_OBJECT

public:
    // Starts at the variable's value, clamped and snapped, and writes that
    // back; `variable` must not be null.
    ValueSlider(const ValueSliderSettings& settings,
                std::shared_ptr<double> variable,
                QWidget* parent = nullptr);

    double value() const { return m_value; }
    double minimum() const { return m_settings.minimum; }
    double maximum() const { return m_settings.maximum; }
    double step() const { return m_settings.step; }
    QString label() const { return m_settings.label; }
    // The value with as many decimals as the step needs: "37", "21.5".
    QString valueText() const;

    QRect troughRect() const;
    QRect knobRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    // Clamps and snaps; writes the variable and tells listeners on a change.
    void setValue(double value);

signals:
    void valueChanged(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double snapped(double value) const;
    int knobCentreX(double value) const;
    double valueAtX(double x) const;
    int textRowTop(int row) const;
    int labelRows() const;
    int pageSteps() const;

    ValueSliderSettings m_settings;
    std::shared_ptr<double> m_variable;
    double m_value = 0.0;
    int m_decimals = 0;
    bool m_dragging = false;
    // Where in the knob the drag took hold, so that grabbing it does not jump.
    double m_grab_offset = 0.0;
};
