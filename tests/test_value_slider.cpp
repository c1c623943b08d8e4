/*
 * Checks the slider widget by itself, with no router or main window. Start values, keys, mouse,
 * setValue and assistive tools all have to end in the same rule: the value is clamped to the
 * range, snapped to a step counted from the minimum, and written to a variable shared with the
 * caller. The tests therefore compare that variable as well as the widget. Tests that depend on
 * the pointer or on a laid-out size show the slider and wait for its window first.
 */
#include "devices/value_slider.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Minimum, maximum, step and label. The step also decides the text: a step of 0.5 shows one
// decimal, a step of 1 shows none.
const ValueSliderSettings temperature{8.0, 28.0, 0.5, QStringLiteral("Temperatur in Celsius")};
const ValueSliderSettings brightness{0.0, 100.0, 1.0, QStringLiteral("Helligkeit in %")};

// The pointer position over the trough at which the knob's centre stands for
// this value.
QPoint point_for(const ValueSlider& slider, double value)
{
    // The knob's centre cannot reach the trough's ends, so the travel is 200 - 20 = 180 pixels.
    // For 21.5 degrees the fraction is 13.5 / 20 = 0.675, which gives 10 + 121.5 pixels from the
    // left edge.
    const QRect trough = slider.troughRect();
    const double travel = trough.width() - slider.knobRect().width();
    const double fraction = (value - slider.minimum()) / (slider.maximum() - slider.minimum());
    const double x = trough.left() + slider.knobRect().width() / 2.0 + fraction * travel;
    // Rounding to a whole pixel does no harm: half a pixel is about 0.06 degrees or 0.28 percent,
    // less than half a step, so snapping restores the value.
    return QPoint(qRound(x), trough.center().y());
}

} // namespace

// Lets the settings be a column of test data. The macro has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(ValueSliderSettings)

class TestValueSlider : public QObject
{
    Q_OBJECT

private slots:
    void start_value_is_clamped_and_snapped_data();
    void start_value_is_clamped_and_snapped();
    void keys_move_by_steps_data();
    void keys_move_by_steps();
    void mouse_moves_the_knob();
    void dragging_the_knob_keeps_the_grab();
    void set_value_signals_only_a_change();
    void uneven_range_keeps_within_maximum();
    void geometry();
    void long_label_is_shown_whole();
    void accessibility_exposes_label_and_value();
};

void TestValueSlider::start_value_is_clamped_and_snapped_data()
{
    QTest::addColumn<ValueSliderSettings>("settings");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("expected");
    QTest::addColumn<QString>("text");

    // The number a thermostat with the target 254 yields before clamping.
    QTest::newRow("above range") << temperature << 127.0 << 28.0 << "28.0";
    QTest::newRow("at minimum") << temperature << 8.0 << 8.0 << "8.0";
    // 21.3 lies 26.6 steps above 8.0, which rounds to 27 steps and so to 21.5. In the next row
    // 21.2 is 26.4 steps, which gives 26 and 21.0.
    QTest::newRow("between steps") << temperature << 21.3 << 21.5 << "21.5";
    QTest::newRow("just below a step") << temperature << 21.2 << 21.0 << "21.0";
    QTest::newRow("half way rounds up") << temperature << 21.25 << 21.5 << "21.5";
    QTest::newRow("below range") << temperature << -3.0 << 8.0 << "8.0";
    // NaN fails every comparison, so clamping by comparisons alone could let it through; it has to
    // end at the minimum.
    QTest::newRow("not a number") << temperature << qQNaN() << 8.0 << "8.0";
    QTest::newRow("lamp on a step") << brightness << 37.0 << 37.0 << "37";
    QTest::newRow("lamp between steps") << brightness << 37.6 << 38.0 << "38";
    QTest::newRow("lamp at maximum") << brightness << 100.0 << 100.0 << "100";
    QTest::newRow("lamp above range") << brightness << 250.0 << 100.0 << "100";
    QTest::newRow("lamp below range") << brightness << -1.0 << 0.0 << "0";
}

void TestValueSlider::start_value_is_clamped_and_snapped()
{
    QFETCH(ValueSliderSettings, settings);
    QFETCH(double, start);
    QFETCH(double, expected);
    QFETCH(QString, text);

    // The variable starts with the raw number, and the constructor has to write the corrected one
    // back. Otherwise a caller reading the variable would use a value that the slider does not
    // show.
    auto variable = std::make_shared<double>(start);
    ValueSlider slider(settings, variable);
    QCOMPARE(slider.value(), expected);
    QCOMPARE(*variable, expected);
    QCOMPARE(slider.valueText(), text);
}

void TestValueSlider::keys_move_by_steps_data()
{
    QTest::addColumn<ValueSliderSettings>("settings");
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<double>("expected");

    QTest::newRow("right") << temperature << 21.0 << int(Qt::Key_Right) << 21.5;
    QTest::newRow("up") << temperature << 21.0 << int(Qt::Key_Up) << 21.5;
    QTest::newRow("left") << temperature << 21.0 << int(Qt::Key_Left) << 20.5;
    QTest::newRow("down") << temperature << 21.0 << int(Qt::Key_Down) << 20.5;
    // At either end a step further out changes nothing and does not wrap around.
    QTest::newRow("left at minimum") << temperature << 8.0 << int(Qt::Key_Left) << 8.0;
    QTest::newRow("right at maximum") << temperature << 28.0 << int(Qt::Key_Right) << 28.0;
    // A page is a tenth of the range: 10 for the lamp and, in the row further down, 2.0 degrees
    // for the temperature.
    QTest::newRow("page up") << brightness << 37.0 << int(Qt::Key_PageUp) << 47.0;
    QTest::newRow("page down") << brightness << 37.0 << int(Qt::Key_PageDown) << 27.0;
    // 5 - 10 would be -5, so a page that overshoots stops at the minimum.
    QTest::newRow("page down near minimum") << brightness << 5.0 << int(Qt::Key_PageDown) << 0.0;
    QTest::newRow("temperature page up") << temperature << 21.0 << int(Qt::Key_PageUp) << 23.0;
    QTest::newRow("home") << temperature << 21.0 << int(Qt::Key_Home) << 8.0;
    QTest::newRow("end") << brightness << 37.0 << int(Qt::Key_End) << 100.0;
}

void TestValueSlider::keys_move_by_steps()
{
    QFETCH(ValueSliderSettings, settings);
    QFETCH(double, start);
    QFETCH(int, key);
    QFETCH(double, expected);

    auto variable = std::make_shared<double>(start);
    ValueSlider slider(settings, variable);
    // The key goes straight to the widget, so the slider need not be shown or have the focus.
    QTest::keyClick(&slider, Qt::Key(key));
    QCOMPARE(slider.value(), expected);
    QCOMPARE(*variable, expected);
}

void TestValueSlider::mouse_moves_the_knob()
{
    auto variable = std::make_shared<double>(8.0);
    ValueSlider slider(temperature, variable);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    QSignalSpy changes(&slider, &ValueSlider::valueChanged);

    // A click beside the knob brings its centre to the pointer at once. Press and release together
    // give one signal, since the release changes nothing.
    QTest::mouseClick(&slider, Qt::LeftButton, {}, point_for(slider, 21.5));
    QCOMPARE(slider.value(), 21.5);
    QCOMPARE(*variable, 21.5);
    QCOMPARE(slider.valueText(), QStringLiteral("21.5"));
    QCOMPARE(changes.count(), 1);
    // takeFirst also removes the signal from the spy.
    QCOMPARE(changes.takeFirst().at(0).toDouble(), 21.5);

    // The far ends of the trough, beyond the knob's travel, give the ends.
    QTest::mouseClick(&slider, Qt::LeftButton, {}, slider.troughRect().topRight());
    QCOMPARE(*variable, 28.0);
    QTest::mouseClick(&slider, Qt::LeftButton, {}, slider.troughRect().bottomLeft());
    QCOMPARE(*variable, 8.0);
}

void TestValueSlider::dragging_the_knob_keeps_the_grab()
{
    auto variable = std::make_shared<double>(50.0);
    ValueSlider slider(brightness, variable);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));

    // Taking the knob off its centre must not move it.
    const QPoint grab = slider.knobRect().center() + QPoint(6, 0);
    QTest::mousePress(&slider, Qt::LeftButton, {}, grab);
    QCOMPARE(*variable, 50.0);

    // Only the distance matters, 25 percent of 180 pixels, so 45. Adding it to the grab point
    // keeps the pointer 6 pixels off the centre during the drag.
    const QPoint to_75 = point_for(slider, 75.0) - point_for(slider, 50.0);
    QTest::mouseMove(&slider, grab + to_75);
    QCOMPARE(*variable, 75.0);
    // Far outside the widget the drag goes on and the value stops at the maximum.
    QTest::mouseMove(&slider, grab + QPoint(1000, 0));
    QCOMPARE(*variable, 100.0);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, grab + QPoint(1000, 0));

    // Once released, moving the pointer changes nothing.
    QTest::mouseMove(&slider, slider.troughRect().bottomLeft());
    QCOMPARE(*variable, 100.0);
}

void TestValueSlider::set_value_signals_only_a_change()
{
    auto variable = std::make_shared<double>(21.0);
    ValueSlider slider(temperature, variable);
    QSignalSpy changes(&slider, &ValueSlider::valueChanged);

    // 21.1 snaps back to 21.0, the value already set, so no signal may follow. The signal for 30.0
    // carries the corrected 28.0, not the number passed in.
    slider.setValue(21.1);
    QCOMPARE(changes.count(), 0);
    slider.setValue(30.0);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toDouble(), 28.0);
    QCOMPARE(*variable, 28.0);
}

// Steps of 0.3 do not divide the range: 33 steps give 9.9 and 34 would give 10.2. The highest
// value is therefore 9.9, and setting 10.0 must neither exceed the maximum nor leave the steps.
void TestValueSlider::uneven_range_keeps_within_maximum()
{
    auto variable = std::make_shared<double>(9.9);
    ValueSlider slider({0.0, 10.0, 0.3, QString()}, variable);
    QCOMPARE(*variable, 9.9);
    QCOMPARE(slider.valueText(), QStringLiteral("9.9"));

    slider.setValue(10.0);
    QCOMPARE(*variable, 9.9);
    slider.setValue(0.9);
    QCOMPARE(slider.valueText(), QStringLiteral("0.9"));
    // Three times 0.3 is not exactly 0.9 in binary; QCOMPARE allows for such tiny differences
    // between doubles.
    QCOMPARE(*variable, 0.9);
}

void TestValueSlider::geometry()
{
    auto variable = std::make_shared<double>(8.0);
    ValueSlider slider(temperature, variable);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));

    QCOMPARE(slider.troughRect().width(), 200);
    QCOMPARE(slider.troughRect().height(), 20);
    QCOMPARE(slider.knobRect().width(), 20);
    // At the minimum the knob touches the trough's left edge and at the maximum, below, its right
    // edge, so it never sticks out.
    QCOMPARE(slider.knobRect().left(), slider.troughRect().left());
    QVERIFY(slider.rect().contains(slider.troughRect()));

    // Label and value stand above the trough, one text line each.
    const int text_line = slider.fontMetrics().height();
    QVERIFY(slider.troughRect().top() >= 2 * text_line);

    slider.setValue(28.0);
    QCOMPARE(slider.knobRect().right(), slider.troughRect().right());

    // Without a label only the value line stands above the trough.
    ValueSlider unlabelled({8.0, 28.0, 0.5, QString()}, variable);
    // Leaving out the label moves the trough up by exactly one text line, with no gap where it
    // would stand.
    QCOMPARE(unlabelled.troughRect().top(), slider.troughRect().top() - text_line);
}

// A label longer than the trough widens the slider, the trough keeps its length.
void TestValueSlider::long_label_is_shown_whole()
{
    auto variable = std::make_shared<double>(0.0);
    const QString label = QStringLiteral("Position in % (100 = geschlossen), ganz lang");
    ValueSlider slider({0.0, 100.0, 1.0, label}, variable);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));

    // The widget must be wider than the text itself, or the label would be cut off.
    QVERIFY(slider.width() > slider.fontMetrics().horizontalAdvance(label));
    QCOMPARE(slider.troughRect().width(), 200);
    ValueSlider short_label(temperature, variable);
    // QRect::right is the last pixel inside the trough, so adding 3 leaves 2 free pixels beside
    // it. A short label must not widen the slider beyond that.
    QCOMPARE(short_label.sizeHint().width(), short_label.troughRect().right() + 3);
}

void TestValueSlider::accessibility_exposes_label_and_value()
{
    auto variable = std::make_shared<double>(21.5);
    ValueSlider slider(temperature, variable);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));

    // Qt keeps and owns the interface, so the test does not delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&slider);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Slider);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Temperatur in Celsius"));
    QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("21.5"));

    // Null if the widget offers no value interface; the range and the step below are read through
    // it.
    QAccessibleValueInterface* value = accessible->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->currentValue().toDouble(), 21.5);
    QCOMPARE(value->minimumValue().toDouble(), 8.0);
    QCOMPARE(value->maximumValue().toDouble(), 28.0);
    QCOMPARE(value->minimumStepSize().toDouble(), 0.5);

    // A screen reader setting a value goes through the same clamping.
    value->setCurrentValue(30.0);
    // The variable has to follow as well, so that a value set by an assistive tool counts like one
    // set by mouse or key.
    QCOMPARE(*variable, 28.0);
    QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("28.0"));
}

QTEST_MAIN(TestValueSlider)
#include "test_value_slider.moc"
