#pragma once

#include "charts/chart_data.h"
#include "charts/chart_scale.h"

#include <QRectF>
#include <QWidget>

// A text on the chart and where it goes.
struct ChartLabel
{
    QString text;
    QRectF rect;
};

// Where everything of a chart goes at one size and font.
struct ChartLayout
{
    QRectF title;
    QRectF value_title; // upright along the left edge
    QRectF axis_title;
    QRectF plot;
    ValueScale scale;
    std::vector<ChartLabel> value_labels;
    std::vector<ChartLabel> axis_labels;
    std::vector<double> grid_x; // the time ticks of a line
};

// One chart drawn with QPainter in the widget's palette: axes with titles
// and German labels, a line with gaps or bars, the value under the mouse as
// its tooltip and the newest value as its accessible description. A line's
// time axis runs from its oldest to its newest value.
class ChartView : public QWidget
{
    Q_OBJECT

public:
    explicit ChartView(ChartData data, QWidget* parent = nullptr);

    const ChartData& data() const { return m_data; }
    ChartLayout chart_layout() const;
    // The colour of the line or the bars in the current palette.
    QColor series_color() const;
    // The tooltip at a point: the time or day and the value there; empty
    // where the point shows no value's place.
    QString value_text_at(const QPointF& point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void
    place_value_labels(ChartLayout& layout, const std::vector<QString>& texts, double widest) const;
    void place_axis_labels(ChartLayout& layout, double top, double widest) const;
    int index_at(const ChartLayout& layout, const QPointF& point) const;
    QString value_text(size_t index) const;
    double x_at_time(const ChartLayout& layout, const QDateTime& time) const;
    double x_of(const ChartLayout& layout, size_t index) const;
    double y_of(const ChartLayout& layout, double value) const;
    void paint_line(QPainter& painter, const ChartLayout& layout) const;
    void paint_bars(QPainter& painter, const ChartLayout& layout) const;
    void paint_texts(QPainter& painter, const ChartLayout& layout) const;

    ChartData m_data;
};
