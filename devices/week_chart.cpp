/*
 * Draws a week of switch times as seven coloured rows and lets keyboard and mouse edit them. The
 * event handlers turn input into an index or a minute and pass it to choose, add_comfort_hour,
 * remove_period or move_by; the three that edit check the read-only state themselves. A completed
 * edit ends in edited, which refreshes the accessible text, schedules a repaint and emits changed.
 * The code relies on m_times being in ascending order and on m_chosen being empty or a valid
 * index. Pixels and minutes are converted by point_of and minute_at, both based on plot and
 * row_height.
 */
#include "devices/week_chart.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include <algorithm>
#include <array>

namespace {

constexpr int quarter_hour = 15;
constexpr int label_width = 34;
constexpr int label_height = 18;
constexpr int grab_pixels = 6;
const QColor comfort_colour(238, 142, 44);
const QColor reduced_colour(126, 172, 219);

const std::array<const char*, 7> day_labels = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};

QString preset_name(Preset preset)
{
    return preset == Preset::comfort ? QStringLiteral("Komfort") : QStringLiteral("Absenkung");
}

} // namespace

WeekChart::WeekChart(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("week_chart"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Wochenplan"));
    setMouseTracking(false);
}

// Expects the times in ascending order, since nothing here sorts them. Unlike choose and the
// edits, this does not emit changed.
void WeekChart::set_switch_times(std::vector<SwitchTime> times)
{
    m_times = std::move(times);
    m_chosen = m_times.empty() ? std::nullopt : std::optional<std::size_t>(0);
    describe();
    update();
}

// An index past the end clears the choice. changed is emitted for a mere choice too, even when the
// index stays the same.
void WeekChart::choose(std::optional<std::size_t> index)
{
    m_chosen = index && *index < m_times.size() ? index : std::nullopt;
    describe();
    update();
    emit changed();
}

// Also ends a drag in progress. Choosing a switch time still works while read-only.
void WeekChart::set_read_only(bool read_only)
{
    m_read_only = read_only;
    m_dragging = false;
}

bool WeekChart::add_comfort_hour(int minute)
{
    // Rounds down to the quarter hour: 370 (Monday 06:10) becomes 360, so the comfort hour ends at
    // 420.
    minute = minute / quarter_hour * quarter_hour;
    const int end = minute + 60;
    // A switch time exactly at the end is in the way too, as the closing reduced time would share
    // its minute. The end must lie before the week's end, so the new hour never wraps into Monday.
    const bool room = minute >= 0 && end < minutes_per_week &&
                      preset_at(minute) == Preset::reduced &&
                      std::none_of(m_times.begin(), m_times.end(), [&](const SwitchTime& time) {
                          return time.minute >= minute && time.minute <= end;
                      });
    if (m_read_only || !room) {
        emit refused(QStringLiteral("Ab %1 ist kein Platz für eine Komfortstunde.")
                         .arg(week_minute_text(std::clamp(minute, 0, minutes_per_week - 1))));
        return false;
    }
    const auto at = std::find_if(m_times.begin(), m_times.end(), [&](const SwitchTime& time) {
        return time.minute > minute;
    });
    // Taken before the insertion, which invalidates the iterator. Afterwards the same index
    // denotes the new comfort time.
    const auto index = std::size_t(at - m_times.begin());
    m_times.insert(at, {SwitchTime{minute, Preset::comfort}, SwitchTime{end, Preset::reduced}});
    m_chosen = index;
    edited();
    return true;
}

bool WeekChart::add_comfort_hour_after_chosen()
{
    if (!m_chosen)
        return add_comfort_hour(6 * 60);
    std::size_t reduced = *m_chosen;
    // The entry after a comfort time is taken to be the reduced one; the modulo leads from the
    // week's last entry back to its first.
    if (m_times[reduced].preset == Preset::comfort)
        reduced = (reduced + 1) % m_times.size();
    return add_comfort_hour(m_times[reduced].minute + 60);
}

void WeekChart::remove_period(std::size_t index)
{
    if (m_read_only || index >= m_times.size())
        return;
    const std::size_t count = m_times.size();
    if (count == 1) {
        m_times.clear();
    } else {
        // A comfort time goes with its successor, a reduced one with its predecessor, both around
        // the week's end. With four entries and a comfort time at index 3, the partner is index 0.
        const std::size_t partner = m_times[index].preset == Preset::comfort
                                        ? (index + 1) % count
                                        : (index + count - 1) % count;
        // The larger index goes first, because erasing the smaller one would shift it.
        m_times.erase(m_times.begin() + std::ptrdiff_t(std::max(index, partner)));
        m_times.erase(m_times.begin() + std::ptrdiff_t(std::min(index, partner)));
    }
    m_chosen = m_times.empty() ? std::nullopt
                               : std::optional<std::size_t>(std::min(index, m_times.size() - 1));
    edited();
}

void WeekChart::move_by(std::size_t index, int minutes)
{
    if (m_read_only || index >= m_times.size())
        return;
    // Keeps a quarter hour to each neighbour: between 360 and 420 a time can move from 375 to 405.
    // The first and last entries stop at the week's bounds and do not wrap.
    const int lowest = index > 0 ? m_times[index - 1].minute + quarter_hour : 0;
    const int highest = index + 1 < m_times.size() ? m_times[index + 1].minute - quarter_hour
                                                   : minutes_per_week - quarter_hour;
    const int moved = std::clamp(m_times[index].minute + minutes, lowest, highest);
    // Without this, a drag within the same quarter hour would emit changed on each mouse move.
    if (moved == m_times[index].minute)
        return;
    m_times[index].minute = moved;
    edited();
}

QPoint WeekChart::point_of(int minute) const
{
    const QRect area = plot();
    const int day = minute / minutes_per_day;
    // At 760 by 260 pixels the plot is 718 wide and a row 34 high, so minute 1800 (Tuesday 06:00)
    // lands at x = 34 + 179 = 213, y = 18 + 34 + 17 = 69.
    const int x = area.left() + (minute % minutes_per_day) * area.width() / minutes_per_day;
    return {x, area.top() + day * row_height() + row_height() / 2};
}

std::optional<int> WeekChart::minute_at(QPoint point) const
{
    const QRect area = plot();
    if (!area.adjusted(-grab_pixels, 0, grab_pixels, 0).contains(point))
        return std::nullopt;
    const int day = std::clamp((point.y() - area.top()) / row_height(), 0, 6);
    const int x = std::clamp(point.x() - area.left(), 0, area.width());
    // Adding 7 before the division rounds to the nearest quarter hour: 367 gives 360, 368 gives
    // 375.
    const int in_day =
        (x * minutes_per_day / area.width() + quarter_hour / 2) / quarter_hour * quarter_hour;
    // The right edge would round to midnight, which belongs to the next row, so the day ends at
    // 23:45 here.
    return day * minutes_per_day + std::min(in_day, minutes_per_day - quarter_hour);
}

void WeekChart::paintEvent(QPaintEvent* /*event*/)
{
    QStylePainter painter(this);
    const QRect area = plot();
    const int height = row_height();
    painter.fillRect(rect(), palette().base());
    painter.setPen(palette().text().color());
    for (int hour = 0; hour <= 24; hour += 3) {
        const int x = area.left() + hour * area.width() / 24;
        painter.setPen(QColor(200, 200, 200));
        painter.drawLine(x, area.top(), x, area.top() + 7 * height);
        painter.setPen(palette().text().color());
        painter.drawText(
            QRect(x - 20, 0, 40, label_height), Qt::AlignCenter, QString::number(hour));
    }
    for (int day = 0; day < 7; ++day) {
        const int top = area.top() + day * height;
        const QRect row(area.left(), top + 2, area.width(), height - 4);
        painter.drawText(QRect(0, top, label_width, height),
                         Qt::AlignCenter,
                         QString::fromLatin1(day_labels[std::size_t(day)]));
        int from = day * minutes_per_day;
        Preset preset = preset_at(from);
        // Paints from the last boundary up to the given minute in the preset valid until then, so
        // from and preset may change only after the call.
        const auto fill = [&](int until) {
            const int left = point_of(from).x();
            // point_of would put the day's end at the left edge of the next row. The 1 is added
            // because QRect::right() is the last pixel inside.
            const int right =
                until == (day + 1) * minutes_per_day ? area.right() + 1 : point_of(until).x();
            painter.fillRect(QRect(left, row.top(), right - left, row.height()),
                             preset == Preset::comfort ? comfort_colour : reduced_colour);
        };
        for (const SwitchTime& time : m_times) {
            if (time.minute / minutes_per_day != day)
                continue;
            fill(time.minute);
            from = time.minute;
            preset = time.preset;
        }
        fill((day + 1) * minutes_per_day);
    }
    // Drawn after all rows, so that no period's fill covers a marker or the handle.
    for (std::size_t index = 0; index < m_times.size(); ++index) {
        const QPoint at = point_of(m_times[index].minute);
        painter.setPen(QPen(palette().text().color(), 2));
        painter.drawLine(at.x(), at.y() - height / 2 + 1, at.x(), at.y() + height / 2 - 2);
        if (m_chosen == index) {
            // A handle that stands out from both colours.
            const QRect handle(at.x() - 4, at.y() - height / 2 + 1, 9, height - 3);
            painter.setPen(QPen(palette().text().color(), 1));
            painter.setBrush(palette().base());
            painter.drawRect(handle);
            painter.setBrush(Qt::NoBrush);
        }
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(1, 1, -1, -1);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
    }
}

void WeekChart::keyPressEvent(QKeyEvent* event)
{
    const std::size_t count = m_times.size();
    const int step = event->modifiers() & Qt::ShiftModifier ? 60 : quarter_hour;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (count > 0) {
            // Adding count - 1 steps back without an unsigned underflow: with four entries, index
            // 0 goes to (0 + 3) % 4 = 3.
            const std::size_t back = event->key() == Qt::Key_Up ? count - 1 : 1;
            choose(m_chosen ? (*m_chosen + back) % count : 0);
        }
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (m_chosen)
            move_by(*m_chosen, event->key() == Qt::Key_Left ? -step : step);
        return;
    case Qt::Key_Insert:
    case Qt::Key_Plus:
        add_comfort_hour_after_chosen();
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (m_chosen)
            remove_period(*m_chosen);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void WeekChart::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const std::optional<std::size_t> near = time_near(event->position().toPoint());
    if (event->button() == Qt::RightButton) {
        if (near)
            remove_period(*near);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    choose(near);
    m_dragging = near.has_value() && !m_read_only;
}

void WeekChart::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !m_chosen)
        return;
    const std::optional<int> minute = minute_at(event->position().toPoint());
    // move_by takes a difference, so the minute under the pointer is turned into one. A pointer
    // beyond a neighbour leaves the time at its limit.
    if (minute)
        move_by(*m_chosen, *minute - m_times[*m_chosen].minute);
}

void WeekChart::mouseReleaseEvent(QMouseEvent* /*event*/)
{
    m_dragging = false;
}

void WeekChart::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || time_near(event->position().toPoint()))
        return;
    if (const std::optional<int> minute = minute_at(event->position().toPoint()))
        add_comfort_hour(*minute);
}

QRect WeekChart::plot() const
{
    return rect().adjusted(label_width, label_height, -8, -4);
}

int WeekChart::row_height() const
{
    // The minimum of 8 also keeps the division in minute_at from dividing by zero in a very low
    // widget.
    return std::max(plot().height() / 7, 8);
}

Preset WeekChart::preset_at(int minute) const
{
    if (m_times.empty())
        return Preset::reduced;
    // The plan repeats weekly, so before Monday's first switch time the week's last preset still
    // holds.
    Preset preset = m_times.back().preset;
    for (const SwitchTime& time : m_times)
        if (time.minute <= minute)
            preset = time.preset;
    return preset;
}

std::optional<std::size_t> WeekChart::time_near(QPoint point) const
{
    std::optional<std::size_t> nearest;
    // Starts one above the limit, so a time exactly 6 pixels away still counts. At equal distance
    // the earlier entry wins.
    int distance = grab_pixels + 1;
    for (std::size_t index = 0; index < m_times.size(); ++index) {
        const QPoint at = point_of(m_times[index].minute);
        const int off = std::abs(at.x() - point.x());
        if (std::abs(at.y() - point.y()) <= row_height() / 2 && off < distance) {
            nearest = index;
            distance = off;
        }
    }
    return nearest;
}

// Call this only once m_times and m_chosen agree again, since describe indexes one with the other.
void WeekChart::edited()
{
    describe();
    update();
    emit changed();
}

// What a screen reader says of the chart: the chosen switch time.
void WeekChart::describe()
{
    if (!m_chosen) {
        setAccessibleDescription(QStringLiteral("%1 Schaltzeiten").arg(m_times.size()));
        return;
    }
    const SwitchTime& time = m_times[*m_chosen];
    setAccessibleDescription(QStringLiteral("Schaltzeit %1: %2")
                                 .arg(week_minute_text(time.minute), preset_name(time.preset)));
}
