/*
 * Checks the arithmetic behind the charts and what ChartView makes of it. The table-driven tests
 * call the scale, tick and label functions with plain numbers. The others build a ChartData, give
 * a ChartView its size, and compare pixels, label rectangles or tooltip texts at positions worked
 * out from the view's own chart_layout(). That layout depends on size and font, so it is read
 * after both are set. The data builders let each series end at the fixed `noon`, which makes the
 * expected dates and times constants.
 */
#include "charts/chart_scale.h"
#include "charts/chart_view.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

namespace {

// "21.5,-,20": a gap where the router sends "-".
std::vector<std::optional<double>> values_of(const QString& text)
{
    std::vector<std::optional<double>> values;
    for (const QString& value : text.split(u',', Qt::SkipEmptyParts)) {
        // A gap takes a place of its own as an empty optional. Dropping it would move later values
        // to a wrong index and so to a wrong time.
        if (value == u"-")
            values.emplace_back();
        else
            values.emplace_back(value.toDouble());
    }
    return values;
}

// 7 January 2024, 12:00 on the local clock.
const QDateTime noon(QDate(2024, 1, 7), QTime(12, 0));

// Places the last value at noon and counts back from there: three values on a grid of 900 seconds
// lie at 11:30, 11:45 and 12:00. Gaps get a time too.
ChartData line_data(const QString& values, qint64 grid_seconds)
{
    ChartData data;
    data.title = QStringLiteral("Temperatur der letzten 24 Stunden");
    data.axis_title = QStringLiteral("Uhrzeit");
    data.quantity = QStringLiteral("Temperatur");
    data.unit = QStringLiteral("°C");
    data.color = QColor(0xd9, 0x48, 0x0f);
    data.values = values_of(values);
    const qsizetype count = qsizetype(data.values.size());
    for (qsizetype index = 0; index < count; ++index)
        data.times.push_back(noon.addSecs(-grid_seconds * (count - 1 - index)));
    return data;
}

// by_month changes only the axis title and the labels; the times are one day apart either way.
ChartData bar_data(const QString& values, bool by_month)
{
    ChartData data;
    data.kind = ChartData::Kind::bars;
    data.title = QStringLiteral("Energie");
    data.axis_title = by_month ? QStringLiteral("Monat") : QStringLiteral("Tag");
    data.quantity = QStringLiteral("Energie");
    data.unit = QStringLiteral("kWh");
    data.color = QColor(0x2f, 0x9e, 0x44);
    data.from_zero = true;
    data.values = values_of(values);
    const int count = int(data.values.size());
    data.labels = by_month ? month_labels(noon.date(), count) : day_labels(noon.date(), count);
    // Counts down so that the oldest comes first, in step with values and labels: three values
    // fall on 5, 6 and 7 January.
    for (int back = count - 1; back >= 0; --back)
        data.times.push_back(noon.addDays(-back));
    return data;
}

QString repeated(const QString& value, int count)
{
    QStringList values;
    for (int index = 0; index < count; ++index)
        values << value;
    return values.join(u',');
}

// All three channels must be within 39 of the wanted ones, which leaves room for blended edges.
// For a red of 217 that means 178 to 255.
bool close_to(QRgb pixel, const QColor& colour)
{
    return std::abs(qRed(pixel) - colour.red()) < 40 &&
           std::abs(qGreen(pixel) - colour.green()) < 40 &&
           std::abs(qBlue(pixel) - colour.blue()) < 40;
}

// Whether a pixel of the colour lies within `reach` pixels of the point.
bool colour_near(const QImage& image, QPointF point, const QColor& colour, int reach)
{
    // A reach of 0 looks at a single pixel, a reach of 3 at a square of 7 by 7.
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const QPoint at = point.toPoint() + QPoint(dx, dy);
            // Points outside the image count as not matching. A check that a colour is absent
            // therefore proves something only for a point inside the image.
            if (image.rect().contains(at) && close_to(image.pixel(at), colour))
                return true;
        }
    }
    return false;
}

QImage painted(ChartView& view)
{
    // grab() renders the widget without showing it. The tests use widget coordinates as pixel
    // positions in this image, which holds at a device pixel ratio of 1.
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Inverts the axis, since y grows downwards: on a scale from 0 to 2 the value 0 lies at the bottom
// edge, 2 at the top and 1 halfway. high must differ from low, or this divides by zero.
double y_of(const ChartLayout& layout, double value)
{
    return layout.plot.bottom() - layout.plot.height() * (value - layout.scale.low) /
                                      (layout.scale.high - layout.scale.low);
}

} // namespace

// Only the tooltip test shows its view on screen; the others paint into an image or just read the
// layout.
class TestCharts : public QObject
{
    Q_OBJECT

private slots:
    void value_scale_data();
    void value_scale();
    void time_ticks_data();
    void time_ticks();
    void fitting_labels_data();
    void fitting_labels();
    void day_and_month_labels_data();
    void day_and_month_labels();
    void numbers_are_german();
    void bars_where_values_are();
    void line_breaks_at_gaps();
    void colours_follow_the_palette_data();
    void colours_follow_the_palette();
    void labels_never_overlap_data();
    void labels_never_overlap();
    void tooltip_shows_the_value_under_the_mouse();
};

void TestCharts::value_scale_data()
{
    QTest::addColumn<QString>("values");
    QTest::addColumn<bool>("from_zero");
    QTest::addColumn<int>("max_steps");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("decimals");

    // Steps of 0.5 cut the range of 2 into four, within the limit of six; steps of 0.2 would need
    // ten.
    QTest::newRow("a day's temperatures")
        << "24,25.5,26,24.5" << false << 6 << 24.0 << 26.0 << 0.5 << 1;
    // The limit may be reached exactly: 19 to 21.5 in steps of 0.5 makes five steps.
    QTest::newRow("gaps left out") << "-,21.5,-,-,19,-" << false << 5 << 19.0 << 21.5 << 0.5 << 1;
    // A single value has no range of its own, so the scale is widened around it to 21 to 22.
    QTest::newRow("one value") << "21.5" << false << 5 << 21.0 << 22.0 << 0.2 << 1;
    QTest::newRow("all equal, off") << "0,0,0" << true << 5 << 0.0 << 1.0 << 0.2 << 1;
    // Without from_zero this would be a range of zero as well; with it the scale covers 0 to 12.5,
    // and the upper end goes up to the next multiple of the step, 15.
    QTest::newRow("all equal, on") << "12.5,12.5" << true << 4 << 0.0 << 15.0 << 5.0 << 0;
    // With nothing to go by, the scale still has a range, one unit around zero, so positions can
    // be computed.
    QTest::newRow("no values") << "-,-" << false << 5 << -0.5 << 0.5 << 0.5 << 1;
    // Both ends move outwards to multiples of the step: -7.5 to -8 and 1.5 to 2, which makes five
    // steps of 2.
    QTest::newRow("frost and thaw") << "-7.5,-2,1.5" << false << 5 << -8.0 << 2.0 << 2.0 << 0;
    QTest::newRow("frost only") << "-3.5,-1" << false << 4 << -4.0 << -1.0 << 1.0 << 0;
    QTest::newRow("small energy") << "0.001,0.339,0.143" << true << 5 << 0.0 << 0.4 << 0.1 << 1;
    QTest::newRow("kettle") << "0,1830" << true << 5 << 0.0 << 2000.0 << 500.0 << 0;
    QTest::newRow("room for one step") << "20,30" << false << 1 << 20.0 << 30.0 << 10.0 << 0;
    // A limit of 0, as in a chart too low for any label, gives the same result as a limit of 1.
    QTest::newRow("no room") << "20,30" << false << 0 << 20.0 << 30.0 << 10.0 << 0;
}

void TestCharts::value_scale()
{
    QFETCH(QString, values);
    QFETCH(bool, from_zero);
    QFETCH(int, max_steps);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, step);
    QFETCH(int, decimals);

    // The leading :: is needed because inside this member the plain name finds the test method,
    // not the function under test.
    const ValueScale scale = ::value_scale(values_of(values), from_zero, max_steps);
    // QCOMPARE allows doubles a tiny relative difference, which shrinks to nothing at zero, so an
    // expected 0.0 must be met exactly.
    QCOMPARE(scale.low, low);
    QCOMPARE(scale.high, high);
    QCOMPARE(scale.step, step);
    QCOMPARE(scale.decimals, decimals);
    // Ties the two tick helpers to the scale: 24 to 26 in steps of 0.5 has five ticks, both ends
    // included, and tick 4 must land on 26.
    QCOMPARE(tick_value(scale, tick_count(scale) - 1), high);
}

void TestCharts::time_ticks_data()
{
    QTest::addColumn<QDateTime>("newest");
    QTest::addColumn<int>("span"); // seconds from the oldest value
    QTest::addColumn<int>("max_ticks");
    QTest::addColumn<QTime>("first");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("count");

    // 96 values a quarter of an hour apart span only 95 steps, 23 hours 45 minutes, so before noon
    // the oldest is at 12:15 the day before. Likewise 360 values every 10 seconds begin at
    // 11:00:10.
    const int day = 95 * 900;
    const int hour = 359 * 10;
    // Ticks sit on round clock times: 15, 18, 21, 0, 3, 6, 9 and 12 o'clock use up the eight
    // labels allowed.
    QTest::newRow("day, 8 labels") << noon << day << 8 << QTime(15, 0) << 3 * 3600 << 8;
    // One label fewer rules out three-hour steps, so four-hour steps follow and give six ticks
    // from 16:00, not seven.
    QTest::newRow("day, 7 labels") << noon << day << 7 << QTime(16, 0) << 4 * 3600 << 6;
    QTest::newRow("day, 20 labels") << noon << day << 20 << QTime(14, 0) << 2 * 3600 << 12;
    QTest::newRow("day, 1 label") << noon << day << 1 << QTime(0, 0) << 24 * 3600 << 1;
    // 11:00 lies ten seconds before the oldest value, so the first tick is 11:10.
    QTest::newRow("hour, 7 labels") << noon << hour << 7 << QTime(11, 10) << 600 << 6;
    QTest::newRow("hour, 4 labels") << noon << hour << 4 << QTime(11, 15) << 900 << 4;
    QTest::newRow("hour, 2 labels") << noon << hour << 2 << QTime(11, 30) << 1800 << 2;
    // From 11:07:10 to 12:07 the ticks are the same as for noon, because they follow the clock and
    // not the newest value.
    QTest::newRow("newest off the hour")
        << noon.addSecs(7 * 60) << hour << 7 << QTime(11, 10) << 600 << 6;
}

void TestCharts::time_ticks()
{
    QFETCH(QDateTime, newest);
    QFETCH(int, span);
    QFETCH(int, max_ticks);
    QFETCH(QTime, first);
    QFETCH(int, step);
    QFETCH(int, count);

    const QDateTime oldest = newest.addSecs(-span);
    const std::vector<QDateTime> ticks = ::time_ticks(oldest, newest, max_ticks);
    // Every row expects at least one tick, and a mismatch ends the test here, so front() and
    // back() below never meet an empty list.
    QCOMPARE(int(ticks.size()), count);
    QCOMPARE(ticks.front().toLocalTime().time(), first);
    for (size_t index = 1; index < ticks.size(); ++index)
        QCOMPARE(ticks[index - 1].secsTo(ticks[index]), qint64(step));
    QVERIFY(ticks.front() >= oldest);
    // Both ends are inclusive: in the noon rows with several ticks the last one is the newest time
    // itself.
    QVERIFY(ticks.back() <= newest);
}

void TestCharts::fitting_labels_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("spacing"); // between centres, the first at 10
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("right"); // the left edge is at 0
    QTest::addColumn<double>("gap");
    QTest::addColumn<QList<int>>("shown");

    QTest::newRow("all fit") << 5 << 20.0 << 10.0 << 100.0 << 0.0 << QList<int>{0, 1, 2, 3, 4};
    // The labels stand 10 apart edge to edge, less than the 12 asked for, so every second one is
    // dropped.
    QTest::newRow("gap kept") << 5 << 20.0 << 10.0 << 100.0 << 12.0 << QList<int>{0, 2, 4};
    // Selection counts back from the newest, 4, then 2. Label 0 would be next but reaches from -5
    // to 25 and is cut at the left edge.
    QTest::newRow("every second") << 5 << 20.0 << 30.0 << 200.0 << 0.0 << QList<int>{2, 4};
    // Label 4 would end at 105, beyond 100, and label 0 would start at -5. Counting then begins at
    // 3, the newest that is whole, and gives 1 and 3.
    QTest::newRow("cut at both edges") << 5 << 20.0 << 30.0 << 100.0 << 0.0 << QList<int>{1, 3};
    // Width 25 plus gap 4 needs 29, so three spacings of 10 are the least that will do. Counting
    // from 30 would also reach 0, but that label starts at -2.5.
    QTest::newRow("every third") << 31 << 10.0 << 25.0 << 400.0 << 4.0
                                 << QList<int>{3, 6, 9, 12, 15, 18, 21, 24, 27, 30};
    // Each label would fit alone, at 1 to 19 and 16 to 34, but they overlap, and the newest wins.
    QTest::newRow("the newest only") << 2 << 15.0 << 18.0 << 40.0 << 0.0 << QList<int>{1};
    QTest::newRow("too wide for the chart") << 1 << 20.0 << 50.0 << 40.0 << 0.0 << QList<int>{};
    QTest::newRow("none") << 0 << 20.0 << 10.0 << 100.0 << 0.0 << QList<int>{};
}

void TestCharts::fitting_labels()
{
    QFETCH(int, count);
    QFETCH(double, spacing);
    QFETCH(double, width);
    QFETCH(double, right);
    QFETCH(double, gap);
    QFETCH(QList<int>, shown);

    std::vector<LabelSpan> labels;
    for (int index = 0; index < count; ++index)
        labels.push_back({10 + index * spacing, width});
    const std::vector<int> fitting = ::fitting_labels(labels, 0, right, gap);
    QCOMPARE(QList<int>(fitting.begin(), fitting.end()), shown);
}

void TestCharts::day_and_month_labels_data()
{
    QTest::addColumn<bool>("by_month");
    QTest::addColumn<QDate>("newest");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("labels");

    QTest::newRow("February of 28 days")
        << false << QDate(2023, 3, 2) << 4 << "27.02. 28.02. 01.03. 02.03.";
    QTest::newRow("February of 29 days")
        << false << QDate(2024, 3, 1) << 3 << "28.02. 29.02. 01.03.";
    QTest::newRow("a month of 31 days")
        << false << QDate(2024, 2, 1) << 3 << "30.01. 31.01. 01.02.";
    QTest::newRow("days across New Year")
        << false << QDate(2024, 1, 2) << 4 << "30.12. 31.12. 01.01. 02.01.";
    QTest::newRow("months across New Year")
        << true << QDate(2024, 1, 15) << 3 << QStringLiteral("Nov. 23|Dez. 23|Jan. 24");
    // Going back a month from the 31st must give February, although it has no such day.
    QTest::newRow("from the 31st")
        << true << QDate(2024, 3, 31) << 2 << QStringLiteral("Feb. 24|März 24");
    QTest::newRow("a year") << true << QDate(2026, 3, 5) << 12
                            << QStringLiteral("Apr. 25|Mai 25|Juni 25|Juli 25|Aug. 25|Sept. 25|"
                                              "Okt. 25|Nov. 25|Dez. 25|Jan. 26|Feb. 26|März 26");
}

void TestCharts::day_and_month_labels()
{
    QFETCH(bool, by_month);
    QFETCH(QDate, newest);
    QFETCH(int, count);
    QFETCH(QString, labels);

    const QStringList made = by_month ? month_labels(newest, count) : day_labels(newest, count);
    // Month labels contain a space themselves, as in "Nov. 23", so they are joined with a bar to
    // keep the borders between them visible.
    QCOMPARE(made.join(by_month ? u'|' : u' '), labels);
}

void TestCharts::numbers_are_german()
{
    // Without a second argument the number keeps just the decimals it needs; with one it has
    // exactly that many. Thousands get no separator in either case.
    QCOMPARE(german_number(21.5), QStringLiteral("21,5"));
    QCOMPARE(german_number(0.339), QStringLiteral("0,339"));
    QCOMPARE(german_number(1830), QStringLiteral("1830"));
    QCOMPARE(german_number(-7.5, 1), QStringLiteral("-7,5"));
    QCOMPARE(german_number(2000, 0), QStringLiteral("2000"));
    // A tick at zero from a scale below it reads "0", never "-0".
    const ValueScale frost{-0.3, 0.3, 0.1, 1};
    // Tick 3 is -0.3 plus three times 0.1, which in binary floating point need not come out as
    // exactly zero.
    QCOMPARE(german_number(tick_value(frost, 3), 1), QStringLiteral("0,0"));
}

void TestCharts::bars_where_values_are()
{
    ChartView view(bar_data(QStringLiteral("2,-,1"), false));
    view.resize(400, 300);
    const QImage image = painted(view);
    const ChartLayout layout = view.chart_layout();
    QCOMPARE(layout.scale.low, 0.0);
    QCOMPARE(layout.scale.high, 2.0);
    const QColor bar = view.series_color();
    const QRectF plot = layout.plot;
    // Three values share the plot in equal slots, with each bar in the middle of its slot; hence
    // the 0.5 in `at`.
    const double slot = plot.width() / 3;
    const auto at = [&](int index, double value) {
        return QPointF(plot.left() + (index + 0.5) * slot, y_of(layout, value));
    };
    // Looks just below the top and just above the foot of the bar of 2, to show that it is filled
    // over its whole height.
    QVERIFY(colour_near(image, at(0, 1.9), bar, 0));
    QVERIFY(colour_near(image, at(0, 0.1), bar, 0));
    QVERIFY(!colour_near(image, at(1, 0.1), bar, 3));
    QVERIFY(!colour_near(image, at(1, 1), bar, 3));
    QVERIFY(colour_near(image, at(2, 0.9), bar, 0));
    // The last bar ends at 1, so 1.2 must show background. Together with the check at 0.9 this
    // pins down the bar's height.
    QVERIFY(!colour_near(image, at(2, 1.2), bar, 3));
    // Between two bars the background shows.
    QVERIFY(!colour_near(image, QPointF(plot.left() + slot, y_of(layout, 0.5)), bar, 3));
    // Anywhere above its slot, the tooltip tells the day's value.
    QCOMPARE(view.value_text_at(at(0, 0.1)), QStringLiteral("05.01.: 2 kWh"));
    // A gap still belongs to its day: the tooltip names the date and says there is no value.
    QCOMPARE(view.value_text_at(at(1, 1.9)), QStringLiteral("06.01.: kein Wert"));
    QCOMPARE(view.value_text_at(at(2, 1.5)), QStringLiteral("07.01.: 1 kWh"));
}

void TestCharts::line_breaks_at_gaps()
{
    // 20.4 twice, a gap, 21.6 twice, a gap, 21.0 alone, a gap.
    ChartView view(line_data(QStringLiteral("20.4,20.4,-,-,21.6,21.6,-,21,-"), 900));
    view.resize(500, 300);
    const QImage image = painted(view);
    const ChartLayout layout = view.chart_layout();
    const QColor line = view.series_color();
    // Nine places make eight intervals. On a line chart the first and last place lie on the plot's
    // edges, not in the middle of slots as with bars.
    const double step = layout.plot.width() / 8;
    const auto at = [&](double index, double value) {
        return QPointF(layout.plot.left() + index * step, y_of(layout, value));
    };
    QVERIFY(colour_near(image, at(0.5, 20.4), line, 1));
    QVERIFY(colour_near(image, at(4.5, 21.6), line, 1));
    // Nothing across the gap, neither flat nor rising.
    for (const double value : {20.4, 21.0, 21.6})
        QVERIFY(!colour_near(image, at(2.5, value), line, 3));
    // The value between two gaps is a dot, with no line to its sides.
    QVERIFY(colour_near(image, at(7, 21.0), line, 1));
    // The points are 0.6 of a step before and after the dot's neighbours' far side, clear of the
    // dot itself but where a joining line would run.
    QVERIFY(!colour_near(image, at(6.4, 21.0), line, 2));
    QVERIFY(!colour_near(image, at(7.6, 21.0), line, 2));
    // The time axis ends at the newest place, the last one.
    QCOMPARE(view.value_text_at(at(8, 21.0)), QStringLiteral("07.01. 12:00: kein Wert"));
}

void TestCharts::colours_follow_the_palette_data()
{
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QColor>("text");
    QTest::newRow("light") << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("dark") << QColor(0x20, 0x22, 0x25) << QColor(0xee, 0xee, 0xee);
}

void TestCharts::colours_follow_the_palette()
{
    QFETCH(QColor, base);
    QFETCH(QColor, text);
    ChartView view(bar_data(QStringLiteral("2,1"), true));
    QPalette palette = view.palette();
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    view.setPalette(palette);
    view.resize(400, 300);
    const QImage image = painted(view);
    const ChartLayout layout = view.chart_layout();

    // The card's background beside the title, and the title in the text colour.
    QCOMPARE(QColor(image.pixel(view.width() - 10, int(layout.title.center().y()))), base);
    bool text_seen = false;
    // Letters leave gaps, so any one pixel may show the background; a single match along 80 pixels
    // of the title's middle row is enough.
    for (int x = int(layout.title.left()); x < int(layout.title.left()) + 80 && !text_seen; ++x)
        text_seen = close_to(image.pixel(x, int(layout.title.center().y())), text);
    QVERIFY(text_seen);
    // Bars stand out from the background in both.
    const QColor bar = view.series_color();
    // White has a lightness of 255, so the bar must stay below 195. The dark base is at about 34,
    // so there the bar must be above 94.
    QVERIFY(std::abs(bar.lightness() - base.lightness()) > 60);
    QVERIFY(colour_near(
        image, QPointF(layout.plot.left() + layout.plot.width() / 4, y_of(layout, 1.0)), bar, 0));
}

void TestCharts::labels_never_overlap_data()
{
    QTest::addColumn<QString>("chart");
    QTest::addColumn<int>("point_size");
    QTest::addColumn<QSize>("size");

    for (const char* chart : {"day", "hour", "days", "months"}) {
        for (const int point_size : {8, 12, 20, 36}) {
            // Four charts, four font sizes and two view sizes make 32 rows. The width alone tells
            // the two sizes apart in a row's name.
            for (const QSize size : {QSize(300, 200), QSize(640, 360)})
                QTest::addRow("%s, %d pt, %d px", chart, point_size, size.width())
                    << QString::fromLatin1(chart) << point_size << size;
        }
    }
}

// Every label shown stands clear of the others and whole inside the chart.
void TestCharts::labels_never_overlap()
{
    QFETCH(QString, chart);
    QFETCH(int, point_size);
    QFETCH(QSize, size);
    // The four shapes are a day at 96 quarter hours, an hour at 360 values ten seconds apart, 31
    // days and 12 months.
    const ChartData data = chart == u"day"    ? line_data(repeated(QStringLiteral("-3.5"), 96), 900)
                           : chart == u"hour" ? line_data(repeated(QStringLiteral("1830"), 360), 10)
                           : chart == u"days"
                               ? bar_data(repeated(QStringLiteral("0.339"), 31), false)
                               : bar_data(repeated(QStringLiteral("40.17"), 12), true);
    ChartView view(data);
    QFont font = view.font();
    font.setPointSize(point_size);
    view.setFont(font);
    view.resize(size);
    const ChartLayout layout = view.chart_layout();
    // Measures with the same font the view was given; another one would make the width check below
    // meaningless.
    const QFontMetricsF metrics(font);

    // Both axes go into one list, so that labels of the time axis are also held against those of
    // the value axis.
    std::vector<ChartLabel> labels = layout.axis_labels;
    labels.insert(labels.end(), layout.value_labels.begin(), layout.value_labels.end());
    for (size_t index = 0; index < labels.size(); ++index) {
        const ChartLabel& label = labels[index];
        QVERIFY2(QRectF(view.rect()).contains(label.rect), qPrintable(label.text));
        // Without this, rectangles narrower than their text would pass the overlap check while the
        // text itself ran together. The 0.01 allows for rounding.
        QVERIFY(label.rect.width() >= metrics.horizontalAdvance(label.text) - 0.01);
        // Looks only at earlier labels, so each pair is checked once. Rectangles that merely touch
        // don't count as intersecting.
        for (size_t other = 0; other < index; ++other) {
            QVERIFY2(!labels[other].rect.intersects(label.rect),
                     qPrintable(labels[other].text + QStringLiteral(" and ") + label.text));
        }
    }
    // A chart of usual size and font shows several of each.
    if (point_size <= 12 && size.width() >= 640) {
        // A layout that dropped every label would pass the loop above; these minimums rule that
        // out where there is room.
        QVERIFY(layout.axis_labels.size() >= 4);
        QVERIFY(layout.value_labels.size() >= 3);
    }
}

void TestCharts::tooltip_shows_the_value_under_the_mouse()
{
    ChartView view(line_data(QStringLiteral("24.5,-,25"), 900));
    view.resize(500, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const ChartLayout layout = view.chart_layout();
    const double middle = layout.plot.center().y();

    // Two pixels inside the left edge is nearest to the first of the three places, 11:30.
    const QPoint oldest(int(layout.plot.left()) + 2, int(middle));
    QHelpEvent help(QEvent::ToolTip, oldest, view.mapToGlobal(oldest));
    // sendEvent() delivers at once, so the tooltip's text can be read on the next line without
    // waiting for the mouse to rest.
    QApplication::sendEvent(&view, &help);
    QCOMPARE(QToolTip::text(), QStringLiteral("07.01. 11:30: 24,5 °C"));

    QCOMPARE(view.value_text_at(layout.plot.center()), QStringLiteral("07.01. 11:45: kein Wert"));
    QCOMPARE(view.value_text_at(QPointF(layout.plot.right() - 2, middle)),
             QStringLiteral("07.01. 12:00: 25 °C"));
    // Outside the plot, above it here and left of it below, the answer is an empty string,
    // distinct from the "kein Wert" given for a gap.
    QCOMPARE(view.value_text_at(QPointF(layout.plot.center().x(), layout.plot.top() - 5)),
             QString());
    QCOMPARE(view.value_text_at(QPointF(2, middle)), QString());
    QCOMPARE(view.accessibleDescription(), QStringLiteral("Neuester Wert: 07.01. 12:00: 25 °C"));
    // The newest value is the newest one present: the gap at 12:00 is passed over and 11:45
    // reported. Only a series without any value reads "Keine Werte".
    QCOMPARE(ChartView(line_data(QStringLiteral("21,-"), 900)).accessibleDescription(),
             QStringLiteral("Neuester Wert: 07.01. 11:45: 21 °C"));
    QCOMPARE(ChartView(line_data(QStringLiteral("-,-"), 900)).accessibleDescription(),
             QStringLiteral("Keine Werte"));
}

QTEST_MAIN(TestCharts)
#include "test_charts.moc"
