/*
 * Lays out and paints one chart and answers tooltips from the same geometry. chart_layout derives
 * all positions from the widget's current size, font and data; painting and tooltips each compute
 * it afresh, so no stored layout can go stale after a resize. x_of and y_of turn indexes and
 * values into pixels for labels, grid, series and mouse alike, which keeps them aligned. They read
 * the layout's plot and scale, so both must be set before anything is placed.
 */
#include "charts/chart_view.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

constexpr double line_width = 2;
// Also how far beyond the plot's sides index_at still finds a value.
constexpr double dot_radius = 3;
// Share of a day's or month's slot that its bar fills.
constexpr double bar_share = 0.7;

QString time_label(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("HH:mm"));
}

// False for an empty list as well as for one made of gaps.
bool has_values(const ChartData& data)
{
    return std::any_of(data.values.begin(), data.values.end(), [](const auto& value) {
        return value.has_value();
    });
}

std::vector<ChartLabel> only(const std::vector<ChartLabel>& labels, const std::vector<int>& shown)
{
    std::vector<ChartLabel> kept;
    for (const int index : shown)
        kept.push_back(labels[size_t(index)]);
    return kept;
}

// Labels along one direction, dropped where they would overlap or be cut.
std::vector<ChartLabel> fitted(const std::vector<ChartLabel>& labels,
                               Qt::Orientation along,
                               double first,
                               double last,
                               double gap)
{
    // fitting_labels knows one direction only, so for upright use a label's y and height stand in
    // for centre and width.
    std::vector<LabelSpan> spans;
    for (const ChartLabel& label : labels) {
        if (along == Qt::Horizontal)
            spans.push_back({label.rect.center().x(), label.rect.width()});
        else
            spans.push_back({label.rect.center().y(), label.rect.height()});
    }
    // The spans keep the order of the labels, so the returned indexes fit both lists.
    return only(labels, fitting_labels(spans, first, last, gap));
}

} // namespace

ChartView::ChartView(ChartData data, QWidget* parent)
    : QWidget(parent)
    , m_data(std::move(data))
{
    setAccessibleName(m_data.title);
    // What a screen reader can say of a picture: its newest value.
    setAccessibleDescription(QStringLiteral("Keine Werte"));
    // The test comes before the decrement, so the unsigned index never wraps and an empty list
    // skips the loop.
    for (size_t index = m_data.values.size(); index-- > 0;) {
        if (m_data.values[index]) {
            // value_text reads m_data, which the initialiser list has already filled.
            setAccessibleDescription(QStringLiteral("Neuester Wert: ") + value_text(index));
            break;
        }
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize ChartView::sizeHint() const
{
    // Measured in characters and lines, so that the size grows with the font.
    const QFontMetrics metrics(font());
    return {metrics.averageCharWidth() * 76, metrics.height() * 20};
}

QSize ChartView::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.averageCharWidth() * 32, metrics.height() * 11};
}

QColor ChartView::series_color() const
{
    const QColor color =
        m_data.color.isValid() ? m_data.color : palette().color(QPalette::Highlight);
    // Lightness runs from 0 to 255; below the middle the background counts as dark and the colour
    // is made 35 % brighter.
    return palette().color(QPalette::Base).lightness() < 128 ? color.lighter(135) : color;
}

ChartLayout ChartView::chart_layout() const
{
    // Works from the outside in, since each part needs the one before: the title and label rows
    // fix the plot's height, the height limits the scale's steps, the scale's texts fix the left
    // edge, and only then is the plot complete for the two place functions.
    const QFontMetricsF metrics(font());
    QFont bold = font();
    bold.setBold(true);
    const double line = metrics.height();
    const double margin = line / 2;
    const QRectF area = QRectF(rect()).adjusted(margin, margin, -margin, -margin);

    ChartLayout layout;
    layout.title = QRectF(area.left(), area.top(), area.width(), QFontMetricsF(bold).height());
    layout.axis_title = QRectF(area.left(), area.bottom() - line, area.width(), line);
    const double labels_top = layout.axis_title.top() - line;
    const double top = layout.title.bottom() + margin;
    // The lowest value's label, centred on the bottom line, ends above the
    // row of time or day labels.
    const double bottom = std::max(top + 1, labels_top - line / 2 - margin / 4);

    // One step takes at least 1.8 text lines: with 200 pixels and lines of 16, 200 / 28.8 allows 6
    // steps. A tiny widget still gets one.
    layout.scale = value_scale(
        m_data.values, m_data.from_zero, std::max(1, int((bottom - top) / (line * 1.8))));
    std::vector<QString> value_texts;
    double widest_value = 0;
    // The texts are stored by tick number; place_value_labels relies on that to find each one's
    // height.
    for (int tick = 0; tick < tick_count(layout.scale); ++tick) {
        value_texts.push_back(german_number(tick_value(layout.scale, tick), layout.scale.decimals));
        widest_value = std::max(widest_value, metrics.horizontalAdvance(value_texts.back()));
    }
    // Stands for the width of a time label; bars widen it with their own labels.
    double widest_axis = metrics.horizontalAdvance(QStringLiteral("00:00"));
    for (const QString& label : m_data.labels)
        widest_axis = std::max(widest_axis, metrics.horizontalAdvance(label));

    // Room on the left for the upright title and the values, on the right
    // for half of the newest label, which is centred on the end.
    const double left = area.left() + line + margin + widest_value + margin / 2;
    // Keeps the plot at least a pixel wide when the labels leave no room.
    const double right = std::max(left + 1, area.right() - widest_axis / 2);
    layout.plot = QRectF(QPointF(left, top), QPointF(right, bottom));
    layout.value_title = QRectF(area.left(), top, line, bottom - top);
    place_value_labels(layout, value_texts, widest_value);
    place_axis_labels(layout, labels_top, widest_axis);
    return layout;
}

// Right-aligned left of the plot, each on its tick.
void ChartView::place_value_labels(ChartLayout& layout,
                                   const std::vector<QString>& texts,
                                   double widest) const
{
    const double line = QFontMetricsF(font()).height();
    const double right = layout.plot.left() - line / 4;
    std::vector<ChartLabel> labels;
    for (size_t tick = 0; tick < texts.size(); ++tick) {
        const double y = y_of(layout, tick_value(layout.scale, int(tick)));
        labels.push_back({texts[tick], QRectF(right - widest, y - line / 2, widest, line)});
    }
    // Top to bottom, so that the lowest value is the one always kept.
    std::reverse(labels.begin(), labels.end());
    // y falls as ticks rise, so the reversal above also gives fitting_labels the rising centres it
    // needs. The bounds are the widget's, not the plot's, because the outermost labels stick out
    // of the plot by half a line.
    layout.value_labels = fitted(labels, Qt::Vertical, 0, height(), 0);
}

// Centred below the plot on the time ticks of a line or on the bars.
void ChartView::place_axis_labels(ChartLayout& layout, double top, double widest) const
{
    const QFontMetricsF metrics(font());
    const double line = metrics.height();
    std::vector<ChartLabel> labels;
    const auto add = [&](const QString& text, double x) {
        const double width = metrics.horizontalAdvance(text);
        labels.push_back({text, QRectF(x - width / 2, top, width, line)});
    };
    // The times must not be empty here, as their first and last entries are read.
    if (m_data.kind == ChartData::Kind::line && !m_data.times.empty()) {
        // Each label is allowed the widest text plus a line's height as space: a plot of 400 with
        // 35 + 15 per label takes 8 ticks.
        const int max_ticks = std::max(1, int(layout.plot.width() / (widest + line)));
        for (const QDateTime& tick :
             time_ticks(m_data.times.front(), m_data.times.back(), max_ticks)) {
            const double x = x_at_time(layout, tick);
            // Recorded before labels are thinned out, so a tick keeps its grid line even if its
            // label is dropped.
            layout.grid_x.push_back(x);
            add(time_label(tick), x);
        }
    } else {
        for (qsizetype index = 0; index < m_data.labels.size(); ++index)
            add(m_data.labels[index], x_of(layout, size_t(index)));
    }
    // Never under the values' labels, which reach down beside this row.
    layout.axis_labels =
        fitted(labels, Qt::Horizontal, layout.plot.left() - line / 4, width(), line / 2);
}

// Places a time in proportion to the whole span: 18 hours into a line of 24 lie at three quarters
// of the width. The times must not be empty.
double ChartView::x_at_time(const ChartLayout& layout, const QDateTime& time) const
{
    const qint64 span = m_data.times.front().msecsTo(m_data.times.back());
    // A single value, or equal times, would divide by zero; it goes to the middle.
    if (span <= 0)
        return layout.plot.center().x();
    return layout.plot.left() +
           layout.plot.width() * double(m_data.times.front().msecsTo(time)) / double(span);
}

double ChartView::x_of(const ChartLayout& layout, size_t index) const
{
    if (m_data.kind == ChartData::Kind::line)
        return x_at_time(layout, m_data.times[index]);
    // Bars share the width equally and sit in the middle of their slot: with 7 bars on 350 pixels
    // a slot is 50, and index 2 lies 125 from the left. The minimum of 1 avoids dividing by zero
    // when there are labels but no values.
    const double slot = layout.plot.width() / double(std::max<size_t>(m_data.values.size(), 1));
    return layout.plot.left() + (double(index) + 0.5) * slot;
}

// Pixels count downwards, so the scale's low end is the plot's bottom. On a scale from 18 to 24
// and 180 pixels, 21 lies 90 above it.
double ChartView::y_of(const ChartLayout& layout, double value) const
{
    const ValueScale& scale = layout.scale;
    return layout.plot.bottom() -
           layout.plot.height() * (value - scale.low) / (scale.high - scale.low);
}

int ChartView::index_at(const ChartLayout& layout, const QPointF& point) const
{
    const size_t count = m_data.values.size();
    if (count == 0)
        return -1;
    // A little beyond the plot, so that the line's ends are easy to reach.
    if (!layout.plot.adjusted(-dot_radius, 0, dot_radius, 0).contains(point))
        return -1;
    // Only the horizontal distance counts, so the mouse need not touch the line or bar. Gaps take
    // part too and are reported as having no value; on a tie the older one wins.
    size_t nearest = 0;
    for (size_t index = 1; index < count; ++index) {
        if (std::abs(x_of(layout, index) - point.x()) < std::abs(x_of(layout, nearest) - point.x()))
            nearest = index;
    }
    return int(nearest);
}

QString ChartView::value_text_at(const QPointF& point) const
{
    const int index = index_at(chart_layout(), point);
    return index < 0 ? QString() : value_text(size_t(index));
}

// Gives texts such as "19.11. 14:30: 21,5 °C" to both the tooltip and the accessible description.
// The index must be valid for the values and, for a line, for the times; a missing bar label just
// reads as empty.
QString ChartView::value_text(size_t index) const
{
    // Seconds only where values come closer than a minute apart.
    const bool seconds = m_data.times.size() > 1 && m_data.times[0].secsTo(m_data.times[1]) < 60;
    const QString when =
        m_data.kind == ChartData::Kind::line
            ? m_data.times[index].toLocalTime().toString(seconds ? QStringLiteral("dd.MM. HH:mm:ss")
                                                                 : QStringLiteral("dd.MM. HH:mm"))
            : m_data.labels.value(qsizetype(index));
    const std::optional<double>& value = m_data.values[index];
    return when + QStringLiteral(": ") +
           (value ? german_number(*value) + u' ' + m_data.unit : QStringLiteral("kein Wert"));
}

bool ChartView::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    // The layout uses widget coordinates, hence pos() here, while showText wants the screen
    // position.
    const QString text = value_text_at(help->pos());
    if (text.isEmpty()) {
        QToolTip::hideText();
        // An ignored tooltip event goes on to the parent widget, which may have a tooltip of its
        // own.
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), text, this);
    }
    return true;
}

void ChartView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Computed once, so that all parts of this picture share the same geometry.
    const ChartLayout layout = chart_layout();
    const QPalette& colors = palette();

    painter.setPen(QPen(colors.color(QPalette::Mid), 1));
    painter.setBrush(colors.color(QPalette::Base));
    // Half a pixel inwards, so that the one-pixel border is not cut at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);

    // A faint version of the text colour, so that the grid shows on light and dark backgrounds.
    QColor grid = colors.color(QPalette::Text);
    grid.setAlphaF(0.15f);
    painter.setPen(QPen(grid, 1));
    for (int tick = 0; tick < tick_count(layout.scale); ++tick) {
        const double y = y_of(layout, tick_value(layout.scale, tick));
        painter.drawLine(QPointF(layout.plot.left(), y), QPointF(layout.plot.right(), y));
    }
    for (const double x : layout.grid_x)
        painter.drawLine(QPointF(x, layout.plot.top()), QPointF(x, layout.plot.bottom()));

    painter.setPen(QPen(colors.color(QPalette::Text), 1));
    painter.drawLine(layout.plot.bottomLeft(), layout.plot.bottomRight());
    painter.drawLine(layout.plot.topLeft(), layout.plot.bottomLeft());
    // Over the axes: a value at the scale's low end stays in sight.
    if (m_data.kind == ChartData::Kind::line)
        paint_line(painter, layout);
    else
        paint_bars(painter, layout);

    // paint_line leaves the painter without a pen, and text drawn that way would not appear.
    painter.setPen(QPen(colors.color(QPalette::Text), 1));
    paint_texts(painter, layout);
}

void ChartView::paint_texts(QPainter& painter, const ChartLayout& layout) const
{
    const QFontMetricsF metrics(font());
    for (const ChartLabel& label : layout.value_labels)
        painter.drawText(label.rect, Qt::AlignRight | Qt::AlignVCenter, label.text);
    for (const ChartLabel& label : layout.axis_labels)
        painter.drawText(label.rect, Qt::AlignCenter, label.text);
    painter.drawText(
        layout.axis_title,
        Qt::AlignCenter,
        metrics.elidedText(m_data.axis_title, Qt::ElideRight, layout.axis_title.width()));

    const QRectF upright = layout.value_title;
    painter.save();
    // Moves the origin to the strip's lower left corner and turns it, so that x runs up the strip
    // and y to the right. The text's rectangle therefore swaps width and height, and the text is
    // shortened to the strip's height.
    painter.translate(upright.left(), upright.bottom());
    painter.rotate(-90);
    painter.drawText(QRectF(0, 0, upright.height(), upright.width()),
                     Qt::AlignCenter,
                     metrics.elidedText(m_data.value_title(), Qt::ElideRight, upright.height()));
    // Without this the title below would be turned as well.
    painter.restore();

    QFont bold = font();
    bold.setBold(true);
    // Set last, because the font stays on the painter and the other texts are measured with the
    // normal one.
    painter.setFont(bold);
    const QString title =
        has_values(m_data) ? m_data.title : m_data.title + QStringLiteral(" (keine Werte)");
    painter.drawText(layout.title,
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(bold).elidedText(title, Qt::ElideRight, layout.title.width()));
}

// Each run of values without a gap is a line of its own; a value between
// two gaps has no line and shows as a dot.
void ChartView::paint_line(QPainter& painter, const ChartLayout& layout) const
{
    const std::vector<std::optional<double>>& values = m_data.values;
    QPainterPath path;
    std::vector<QPointF> dots;
    for (size_t index = 0; index < values.size(); ++index) {
        if (!values[index])
            continue;
        const QPointF point(x_of(layout, index), y_of(layout, *values[index]));
        // The ends of the list count as gaps, and testing them first keeps the index in range. In
        // 20, gap, 21, gap, 22, 23 the first two values become dots and the last two a line.
        const bool after_gap = index == 0 || !values[index - 1];
        const bool before_gap = index + 1 == values.size() || !values[index + 1];
        if (after_gap)
            path.moveTo(point);
        else
            path.lineTo(point);
        if (after_gap && before_gap)
            dots.push_back(point);
    }
    QPen pen(series_color(), line_width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    // The background's brush is still set and would fill the area the path encloses.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.setPen(Qt::NoPen);
    painter.setBrush(series_color());
    for (const QPointF& dot : dots)
        painter.drawEllipse(dot, dot_radius, dot_radius);
}

// A day or month without a value gets no bar.
void ChartView::paint_bars(QPainter& painter, const ChartLayout& layout) const
{
    // Must divide the width as x_of does, or bars would not match their slots and labels.
    const double slot = layout.plot.width() / double(std::max<size_t>(m_data.values.size(), 1));
    const double width = std::max(1.0, slot * bar_share);
    // Bars start at zero, or at the nearest end of a scale without it: from 18 to 24 they rise
    // from 18, from -5 to -1 they hang from the top.
    const double base = y_of(layout, std::clamp(0.0, layout.scale.low, layout.scale.high));
    for (size_t index = 0; index < m_data.values.size(); ++index) {
        if (!m_data.values[index])
            continue;
        // May lie above or below the base; ordering the two gives the rectangle a positive height
        // for negative values too.
        const double y = y_of(layout, *m_data.values[index]);
        painter.fillRect(QRectF(QPointF(x_of(layout, index) - width / 2, std::min(y, base)),
                                QPointF(x_of(layout, index) + width / 2, std::max(y, base))),
                         series_color());
    }
}
