/*
 * Draws and operates a slider over a floating-point range. Mouse, keyboard and assistive
 * technology all change it through setValue, which snaps the input to a step, stores it in the
 * shared variable, repaints and notifies. Rectangles are computed afresh from the settings and the
 * font, so painting and hit testing agree. knobCentreX and valueAtX map in opposite directions, so
 * a change to one needs its counterpart in the other.
 */
#include "devices/value_slider.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>

namespace {

// Room around the scale for the keyboard focus frame.
constexpr int frame_margin = 2;
constexpr int max_decimals = 10;

// Counts how often the step must be multiplied by ten to become whole: 0.25 goes to 2.5, then 25,
// giving 2. The tolerance ignores binary noise, and max_decimals ends the loop for steps such as
// 1/3.
int decimals_for_step(double step)
{
    int decimals = 0;
    double scaled = step;
    while (decimals < max_decimals && std::abs(scaled - std::round(scaled)) > 1e-9 * scaled) {
        scaled *= 10.0;
        ++decimals;
    }
    return decimals;
}

// Steps such as 0.1 are not exact in binary; rounding to the step's decimals
// keeps 8 + 3 * 0.1 at 8.3 rather than 8.300000000000001.
double round_to_decimals(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

class AccessibleValueSlider : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit AccessibleValueSlider(ValueSlider* slider)
        : QAccessibleWidget(slider, QAccessible::Slider)
    {}

    // Qt reaches the value interface through this cast. The static_cast is needed because the
    // second base class sits at another address than the object, which a plain void pointer would
    // lose.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return slider()->valueText();
        return QAccessibleWidget::text(type);
    }

    QVariant currentValue() const override { return slider()->value(); }
    void setCurrentValue(const QVariant& value) override { slider()->setValue(value.toDouble()); }
    QVariant maximumValue() const override { return slider()->maximum(); }
    QVariant minimumValue() const override { return slider()->minimum(); }
    QVariant minimumStepSize() const override { return slider()->step(); }

private:
    ValueSlider* slider() const { return static_cast<ValueSlider*>(widget()); }
};

QAccessibleInterface* accessible_for_value_slider(const QString& class_name, QObject* object)
{
    // Qt asks with the class names up the inheritance chain; null leaves the object to other
    // factories.
    if (class_name == QLatin1String(ValueSlider::staticMetaObject.className()) &&
        object->isWidgetType())
        return new AccessibleValueSlider(static_cast<ValueSlider*>(object));
    return nullptr;
}

void install_accessibility_once()
{
    // The static's initialiser runs once per process, so further sliders do not install the
    // factory again.
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(accessible_for_value_slider);
        return true;
    }();
}

} // namespace

ValueSlider::ValueSlider(const ValueSliderSettings& settings,
                         std::shared_ptr<double> variable,
                         QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_variable(std::move(variable))
    , m_decimals(decimals_for_step(settings.step))
{
    Q_ASSERT(m_variable);
    Q_ASSERT(m_settings.step > 0.0 && m_settings.minimum <= m_settings.maximum);
    install_accessibility_once();
    // Not done through setValue, which returns early when the snapped value equals the initial 0:
    // a variable holding 0.3 with step 1 would then keep 0.3.
    m_value = snapped(*m_variable);
    *m_variable = m_value;
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_settings.label);
}

QString ValueSlider::valueText() const
{
    return QString::number(m_value, 'f', m_decimals);
}

void ValueSlider::setValue(double value)
{
    const double next = snapped(value);
    // Both sides come from snapped, so exact comparison works; dragging within one step notifies
    // nobody.
    if (next == m_value)
        return;
    m_value = next;
    *m_variable = m_value;
    update();
    QAccessibleValueChangeEvent event(this, m_value);
    QAccessible::updateAccessibility(&event);
    emit valueChanged(m_value);
}

double ValueSlider::snapped(double value) const
{
    const double minimum = m_settings.minimum;
    // NaN would pass through std::clamp unchanged, so it is caught first.
    if (std::isnan(value))
        return minimum;
    const double clamped = std::clamp(value, minimum, m_settings.maximum);
    // The last step that still lies within the range, for a range that is
    // not a whole number of steps long.
    const double last_step = std::floor((m_settings.maximum - minimum) / m_settings.step + 1e-9);
    // For 0 to 11 in steps of 3, the input 11 rounds to step 4, which is 12; last_step holds it at
    // 3, giving 9. The small addend above keeps 0.3 / 0.1, slightly below 3 in binary, from losing
    // its last step.
    const double steps = std::min(std::round((clamped - minimum) / m_settings.step), last_step);
    return round_to_decimals(minimum + steps * m_settings.step, m_decimals);
}

// Without a label the value text moves up to row 0 and the trough to the row below it.
int ValueSlider::labelRows() const
{
    return m_settings.label.isEmpty() ? 0 : 1;
}

int ValueSlider::textRowTop(int row) const
{
    return frame_margin + row * fontMetrics().height();
}

QRect ValueSlider::troughRect() const
{
    return QRect(
        frame_margin, textRowTop(labelRows() + 1), m_settings.length, m_settings.trough_width);
}

// The knob's centre travels between half a knob from either end of the trough.
int ValueSlider::knobCentreX(double value) const
{
    const QRect trough = troughRect();
    // With length 200, knob 20 and range 0 to 100, the value 50 lands at 2 + 10 + 90 = 102. An
    // empty range puts the knob at the left end.
    const double travel = m_settings.length - m_settings.knob_length;
    const double span = m_settings.maximum - m_settings.minimum;
    const double fraction = span > 0.0 ? (value - m_settings.minimum) / span : 0.0;
    return trough.left() + qRound(m_settings.knob_length / 2.0 + fraction * travel);
}

double ValueSlider::valueAtX(double x) const
{
    const double travel = m_settings.length - m_settings.knob_length;
    // A knob as long as the trough cannot travel, and dividing by that would fail. Otherwise the
    // result may lie outside the range; setValue clamps it.
    if (travel <= 0.0)
        return m_settings.minimum;
    const double start = troughRect().left() + m_settings.knob_length / 2.0;
    const double fraction = (x - start) / travel;
    return m_settings.minimum + fraction * (m_settings.maximum - m_settings.minimum);
}

QRect ValueSlider::knobRect() const
{
    const QRect trough = troughRect();
    const int left = knobCentreX(m_value) - m_settings.knob_length / 2;
    return QRect(left, trough.top(), m_settings.knob_length, trough.height());
}

// As wide as the trough, or as the label where that is longer, so that the
// label is never cut.
QSize ValueSlider::sizeHint() const
{
    const QRect trough = troughRect();
    const int label_width = frame_margin + fontMetrics().horizontalAdvance(m_settings.label);
    // QRect's right and bottom are the last pixels inside, hence the added 1.
    return QSize(std::max(trough.right(), label_width) + 1 + frame_margin,
                 trough.bottom() + 1 + frame_margin);
}

QSize ValueSlider::minimumSizeHint() const
{
    return sizeHint();
}

// A page is a tenth of the range, but at least one step: 8 to 28 in steps of 0.5 has 40 steps, so
// a page is 4.
int ValueSlider::pageSteps() const
{
    const double steps = (m_settings.maximum - m_settings.minimum) / m_settings.step;
    return std::max(1, qRound(steps / 10.0));
}

void ValueSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    if (labelRows() > 0) {
        const QRect label_rect(frame_margin, textRowTop(0), width(), metrics.height());
        painter.drawText(label_rect, Qt::AlignLeft | Qt::AlignVCenter, m_settings.label);
    }

    // The value stands over the knob, kept inside the widget at both ends.
    const QString text = valueText();
    const int text_width = metrics.horizontalAdvance(text);
    // The inner max keeps the upper bound from falling below 0, for which std::clamp is undefined.
    const int text_left =
        std::clamp(knobCentreX(m_value) - text_width / 2, 0, std::max(0, width() - text_width));
    painter.drawText(QRect(text_left, textRowTop(labelRows()), text_width, metrics.height()),
                     Qt::AlignCenter,
                     text);

    const QBrush trough_fill = palette().brush(QPalette::Mid);
    // Sunken trough first, then the raised knob over it.
    qDrawShadePanel(&painter, troughRect(), palette(), true, 1, &trough_fill);
    const QBrush knob_fill = palette().brush(QPalette::Button);
    qDrawShadePanel(&painter, knobRect(), palette(), false, 2, &knob_fill);

    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void ValueSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const double x = event->position().x();
    // Grabbing the knob keeps it under the pointer; a press beside it moves
    // the knob there first.
    m_grab_offset = knobRect().contains(event->position().toPoint()) ? x - knobCentreX(m_value) : 0;
    m_dragging = true;
    // Pressing at 107 with the knob centre at 102 stores an offset of 5, so the position used is
    // still 102.
    setValue(valueAtX(x - m_grab_offset));
}

void ValueSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // The pointer may be far outside the trough during a drag; the value then stops at the range's
    // end.
    setValue(valueAtX(event->position().x() - m_grab_offset));
}

void ValueSlider::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing another button leaves a running left-button drag going.
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void ValueSlider::keyPressEvent(QKeyEvent* event)
{
    // No bounds checks are needed here, since setValue clamps each target.
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        setValue(m_value - m_settings.step);
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        setValue(m_value + m_settings.step);
        break;
    case Qt::Key_PageDown:
        setValue(m_value - pageSteps() * m_settings.step);
        break;
    case Qt::Key_PageUp:
        setValue(m_value + pageSteps() * m_settings.step);
        break;
    case Qt::Key_Home:
        setValue(m_settings.minimum);
        break;
    case Qt::Key_End:
        // Ends on the last step within the range, which can lie below the maximum.
        setValue(m_settings.maximum);
        break;
    default:
        // The base class ignores the key, so that the parent widget can receive it.
        QWidget::keyPressEvent(event);
    }
}
