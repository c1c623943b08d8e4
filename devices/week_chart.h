#pragma once

#include "router/heating_plan.h"

#include <QWidget>

#include <optional>
#include <vector>

// The weekly heating plan as seven rows, Monday to Sunday, of comfort and
// reduced periods, drawn with QPainter. The user edits switch times:
//  keyboard: Up/Down choose the previous or next switch time, Left/Right
//   move it by a quarter hour (with Shift by an hour), Insert adds a comfort
//   hour an hour into the reduced period at or after the chosen time, Delete
//   removes the chosen comfort period;
//  mouse: a click chooses the switch time under it, dragging moves it, a
//   double click adds a comfort hour there, a right click removes the
//   comfort period of the switch time under it.
// A switch time moves only between its neighbours, so the order stays.
class WeekChart : public QWidget
{
    Q_OBJECT

public:
    explicit WeekChart(QWidget* parent = nullptr);

    void set_switch_times(std::vector<SwitchTime> times);
    const std::vector<SwitchTime>& switch_times() const { return m_times; }
    std::optional<std::size_t> chosen() const { return m_chosen; }
    void choose(std::optional<std::size_t> index);
    void set_read_only(bool read_only);

    // Adds a comfort hour from `minute` on; false when the plan has no room there.
    bool add_comfort_hour(int minute);
    // Adds a comfort hour an hour into the reduced period at or after the
    // chosen switch time (Monday 06:00 when none is chosen).
    bool add_comfort_hour_after_chosen();
    // Removes the comfort period the switch time begins or ends.
    void remove_period(std::size_t index);
    // Moves a switch time by `minutes`, within its neighbours and the week.
    void move_by(std::size_t index, int minutes);

    // Where a minute of the week is drawn, and back (for the tests and the mouse).
    QPoint point_of(int minute) const;
    std::optional<int> minute_at(QPoint point) const;

    QSize sizeHint() const override { return {760, 260}; }
    QSize minimumSizeHint() const override { return {480, 200}; }

signals:
    void changed();
    // A sentence for the window's status line, when an edit cannot be made.
    void refused(const QString& why);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QRect plot() const;
    int row_height() const;
    Preset preset_at(int minute) const;
    std::optional<std::size_t> time_near(QPoint point) const;
    void edited();
    void describe();

    std::vector<SwitchTime> m_times;
    std::optional<std::size_t> m_chosen;
    bool m_dragging = false;
    bool m_read_only = false;
};
