#include "devices/history_window.h"
#include "router/statistics.h"
#include "support/test_env.h"

#include <QAccessible>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QDateTimeAxis>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QValueAxis>

#include <memory>

namespace {

const QString kaffeemaschine = QStringLiteral("Kaffeemaschine");
const QString kaffeemaschine_ain = QStringLiteral("11657 0240192");
// Sunday, 7 January 2024, 12:00 UTC.
const QDateTime received = QDateTime::fromSecsSinceEpoch(1704628800);

DeviceStats fixture_stats(const QString& file)
{
    return parse_device_stats(
        read_fixture(QStringLiteral("../router-replies-more-devices/") + file), received);
}

DeviceStats temperature_stats(const char* values, int count)
{
    const QByteArray reply = "<devicestats><temperature><stats count=\"" +
                             QByteArray::number(count) + "\" grid=\"900\">" + values +
                             "</stats></temperature></devicestats>";
    return parse_device_stats(reply, received);
}

QChart* chart_of(const HistoryWindow& window, const char* name)
{
    auto* view = window.findChild<QChartView*>(QString::fromLatin1(name));
    return view ? view->chart() : nullptr;
}

QString axis_title(QChart* chart, Qt::Orientation orientation)
{
    const QList<QAbstractAxis*> axes = chart->axes(orientation);
    return axes.size() == 1 ? axes.front()->titleText()
                            : QStringLiteral("%1 axes").arg(axes.size());
}

QList<QLineSeries*> lines_of(QChart* chart)
{
    QList<QLineSeries*> lines;
    for (QAbstractSeries* series : chart->series()) {
        if (auto* line = qobject_cast<QLineSeries*>(series))
            lines << line;
    }
    return lines;
}

QBarSet* bars_of(QChart* chart)
{
    const QList<QAbstractSeries*> series = chart->series();
    auto* bars = series.size() == 1 ? qobject_cast<QBarSeries*>(series.front()) : nullptr;
    return bars && bars->count() == 1 ? bars->barSets().front() : nullptr;
}

QStringList categories_of(QChart* chart)
{
    const QList<QAbstractAxis*> axes = chart->axes(Qt::Horizontal);
    auto* categories = axes.size() == 1 ? qobject_cast<QBarCategoryAxis*>(axes.front()) : nullptr;
    return categories ? categories->categories() : QStringList();
}

std::unique_ptr<HistoryWindow> shown_window(const DeviceStats& stats)
{
    auto window = std::make_unique<HistoryWindow>(kaffeemaschine, kaffeemaschine_ain, stats);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    return window;
}

} // namespace

class TestHistoryWindow : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void plug_shows_four_charts();
    void line_charts_follow_the_series_data();
    void line_charts_follow_the_series();
    void energy_charts_by_day_and_month();
    void gaps_split_the_line();
    void bars_missing_where_no_value();
    void thermostat_shows_its_temperature_only();
    void device_without_statistics();
    void one_window_per_device();
    void is_a_window_for_assistive_technology();
    void saves_a_picture();
    void unwritable_picture_is_reported();
    void button_asks_where_to_save();
};

void TestHistoryWindow::cleanup()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<HistoryWindow*>(widget))
            delete widget;
    }
}

void TestHistoryWindow::plug_shows_four_charts()
{
    const auto window = shown_window(fixture_stats(QStringLiteral("devicestats_plug.xml")));
    QCOMPARE(window->windowTitle(), QStringLiteral("Kaffeemaschine – Verlauf"));
    QVERIFY(window->isWindow());
    QVERIFY(!window->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    QStringList charts;
    for (QChartView* view : window->findChildren<QChartView*>())
        charts << view->objectName() + QStringLiteral(": ") + view->chart()->title();
    QCOMPARE(charts,
             QStringList({"temperature_chart: Temperatur der letzten 24 Stunden",
                          "power_chart: Leistung der letzten Stunde",
                          "energy_days_chart: Energie pro Tag im letzten Monat",
                          "energy_months_chart: Energie pro Monat im letzten Jahr"}));
}

void TestHistoryWindow::line_charts_follow_the_series_data()
{
    QTest::addColumn<QByteArray>("chart");
    QTest::addColumn<QString>("value_title");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("grid");
    QTest::addColumn<double>("newest");
    QTest::addColumn<int>("tick"); // seconds between the time axis' ticks

    QTest::newRow("temperature") << QByteArray("temperature_chart")
                                 << QStringLiteral("Temperatur in °C") << 96 << 900 << 25.5
                                 << 3 * 3600;
    QTest::newRow("power") << QByteArray("power_chart") << QStringLiteral("Leistung in W") << 360
                           << 10 << 0.0 << 600;
}

void TestHistoryWindow::line_charts_follow_the_series()
{
    QFETCH(QByteArray, chart);
    QFETCH(QString, value_title);
    QFETCH(int, points);
    QFETCH(int, grid);
    QFETCH(double, newest);
    QFETCH(int, tick);
    const auto window = shown_window(fixture_stats(QStringLiteral("devicestats_plug.xml")));
    QChart* shown = chart_of(*window, chart.constData());
    QVERIFY(shown);

    QCOMPARE(axis_title(shown, Qt::Horizontal), QStringLiteral("Uhrzeit"));
    QCOMPARE(axis_title(shown, Qt::Vertical), value_title);
    const QList<QLineSeries*> lines = lines_of(shown);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.front()->count(), points);
    // Oldest on the left, newest at the time of the reply.
    const qint64 oldest = received.addSecs(-qint64(grid) * (points - 1)).toMSecsSinceEpoch();
    QCOMPARE(lines.front()->at(0).x(), double(oldest));
    QCOMPARE(lines.front()->at(points - 1).x(), double(received.toMSecsSinceEpoch()));
    QCOMPARE(lines.front()->at(points - 1).y(), newest);

    auto* time = qobject_cast<QDateTimeAxis*>(shown->axes(Qt::Horizontal).front());
    QVERIFY(time);
    // From the tick before the oldest value to the tick after the newest, on
    // whole hours or tens of minutes of the local clock.
    const qint64 tick_ms = qint64(tick) * 1000;
    QVERIFY(time->min().toMSecsSinceEpoch() <= oldest);
    QVERIFY(time->min().toMSecsSinceEpoch() > oldest - tick_ms);
    QVERIFY(time->max() >= received);
    QVERIFY(time->max().toMSecsSinceEpoch() < received.toMSecsSinceEpoch() + tick_ms);
    QCOMPARE(time->min().time().minute() % 10, 0);
    QCOMPARE(time->min().time().second(), 0);
    QCOMPARE(qint64(time->tickCount() - 1) * tick_ms,
             time->max().toMSecsSinceEpoch() - time->min().toMSecsSinceEpoch());
    auto* values = qobject_cast<QValueAxis*>(shown->axes(Qt::Vertical).front());
    QVERIFY(values->min() <= newest && newest <= values->max());
}

void TestHistoryWindow::energy_charts_by_day_and_month()
{
    const auto window = shown_window(fixture_stats(QStringLiteral("devicestats_plug.xml")));

    QChart* days = chart_of(*window, "energy_days_chart");
    QVERIFY(days);
    QCOMPARE(axis_title(days, Qt::Horizontal), QStringLiteral("Tag"));
    QCOMPARE(axis_title(days, Qt::Vertical), QStringLiteral("Energie in kWh"));
    const QStringList day_labels = categories_of(days);
    QCOMPARE(day_labels.size(), 31);
    QCOMPARE(day_labels.front(), QStringLiteral("08.12."));
    QCOMPARE(day_labels.back(), QStringLiteral("07.01."));
    QBarSet* day_bars = bars_of(days);
    QVERIFY(day_bars);
    QCOMPARE(day_bars->count(), 31);
    // The router's sixth value, 339 Wh, was five days ago.
    QCOMPARE(day_bars->at(25), 0.339);
    QCOMPARE(day_bars->at(24), 0.001);

    QChart* months = chart_of(*window, "energy_months_chart");
    QVERIFY(months);
    QCOMPARE(axis_title(months, Qt::Horizontal), QStringLiteral("Monat"));
    QCOMPARE(axis_title(months, Qt::Vertical), QStringLiteral("Energie in kWh"));
    const QStringList month_labels = categories_of(months);
    QCOMPARE(month_labels.size(), 12);
    QCOMPARE(month_labels.front(), QLocale(QLocale::German).toString(QDate(2023, 2, 1), "MMM yy"));
    QCOMPARE(month_labels.back(), QLocale(QLocale::German).toString(QDate(2024, 1, 1), "MMM yy"));
    QBarSet* month_bars = bars_of(months);
    QVERIFY(month_bars);
    QCOMPARE(month_bars->count(), 12);
    QCOMPARE(month_bars->at(11), 0.34);
    QCOMPARE(month_bars->at(0), 2.205);
}

void TestHistoryWindow::gaps_split_the_line()
{
    // Newest first: 21.5, two gaps, 20.0, 21.0, a gap, 19.0.
    const auto window = shown_window(temperature_stats("215,-,-,200,210,-,190", 7));
    const QList<QLineSeries*> lines = lines_of(chart_of(*window, "temperature_chart"));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0]->count(), 1);
    QCOMPARE(lines[0]->at(0),
             QPointF(double(received.addSecs(-6 * 900).toMSecsSinceEpoch()), 19.0));
    QCOMPARE(lines[1]->count(), 2);
    QCOMPARE(lines[1]->at(0).y(), 21.0);
    QCOMPARE(lines[1]->at(1),
             QPointF(double(received.addSecs(-3 * 900).toMSecsSinceEpoch()), 20.0));
    QCOMPARE(lines[2]->count(), 1);
    QCOMPARE(lines[2]->at(0), QPointF(double(received.toMSecsSinceEpoch()), 21.5));
    // A value between gaps shows as a point; the lines share one colour.
    QVERIFY(lines[0]->pointsVisible());
    QVERIFY(!lines[1]->pointsVisible());
    QCOMPARE(lines[0]->pen().color(), lines[1]->pen().color());
}

void TestHistoryWindow::bars_missing_where_no_value()
{
    const QByteArray reply =
        "<devicestats><energy><stats count=\"3\" grid=\"86400\">120,-,80</stats>"
        "</energy></devicestats>";
    const auto window = shown_window(parse_device_stats(reply, received));
    QBarSet* bars = bars_of(chart_of(*window, "energy_days_chart"));
    QVERIFY(bars);
    QCOMPARE(bars->count(), 3);
    QCOMPARE(bars->at(0), 0.08);
    QCOMPARE(bars->at(1), 0.0);
    QCOMPARE(bars->at(2), 0.12);
    QCOMPARE(chart_of(*window, "energy_months_chart"), nullptr);
}

void TestHistoryWindow::thermostat_shows_its_temperature_only()
{
    const auto window = shown_window(fixture_stats(QStringLiteral("devicestats_thermostat.xml")));
    QStringList charts;
    for (QChartView* view : window->findChildren<QChartView*>())
        charts << view->objectName();
    QCOMPARE(charts, QStringList({"temperature_chart"}));
    QCOMPARE(lines_of(chart_of(*window, "temperature_chart")).front()->count(), 96);
}

void TestHistoryWindow::device_without_statistics()
{
    const auto window = shown_window(parse_device_stats("<devicestats/>", received));
    QVERIFY(window->findChildren<QChartView*>().isEmpty());
    auto* none = window->findChild<QLabel*>(QStringLiteral("no_history_label"));
    QVERIFY(none);
    QCOMPARE(none->text(), QStringLiteral("Der Router hat für dieses Gerät keinen Verlauf."));

    // A series without any value yet still gets its chart, marked as empty.
    window->show_stats(temperature_stats("-,-", 2));
    QChart* chart = chart_of(*window, "temperature_chart");
    QVERIFY(chart);
    QCOMPARE(chart->title(), QStringLiteral("Temperatur der letzten 24 Stunden (keine Werte)"));
    QVERIFY(lines_of(chart).isEmpty());
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("no_history_label")), nullptr);
}

// Screen readers list it as a window of the program beside the main window,
// not as a part inside it.
void TestHistoryWindow::is_a_window_for_assistive_technology()
{
    QWidget main_window;
    main_window.show();
    HistoryWindow* window = show_history_window(
        kaffeemaschine, kaffeemaschine_ain, temperature_stats("200", 1), &main_window);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Window);
    QCOMPARE(accessible->text(QAccessible::Name), window->windowTitle());
    QVERIFY(accessible->parent());
    QCOMPARE(accessible->parent()->role(), QAccessible::Application);
}

void TestHistoryWindow::one_window_per_device()
{
    QWidget main_window;
    main_window.show();
    HistoryWindow* first = show_history_window(
        kaffeemaschine, kaffeemaschine_ain, temperature_stats("200", 1), &main_window);
    QVERIFY(first->isVisible());
    QVERIFY(first->isWindow());
    QVERIFY(main_window.isEnabled());

    HistoryWindow* again = show_history_window(
        kaffeemaschine, kaffeemaschine_ain, temperature_stats("215,210", 2), &main_window);
    QCOMPARE(again, first);
    QCOMPARE(lines_of(chart_of(*first, "temperature_chart")).front()->count(), 2);

    HistoryWindow* other = show_history_window(QStringLiteral("Terrasse"),
                                               QStringLiteral("11657 0377061"),
                                               temperature_stats("128", 1),
                                               &main_window);
    QVERIFY(other != first);
    QCOMPARE(other->windowTitle(), QStringLiteral("Terrasse – Verlauf"));

    // A closed window goes away; the next request opens a new one.
    QPointer<HistoryWindow> closed = first;
    first->close();
    QTRY_VERIFY(closed.isNull());
    HistoryWindow* reopened = show_history_window(
        kaffeemaschine, kaffeemaschine_ain, temperature_stats("200", 1), &main_window);
    QVERIFY(reopened->isVisible());
    QCOMPARE(reopened->ain(), kaffeemaschine_ain);
}

void TestHistoryWindow::saves_a_picture()
{
    const auto window = shown_window(fixture_stats(QStringLiteral("devicestats_plug.xml")));
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("verlauf.png"));
    QVERIFY(window->save_picture(path));

    QImage picture;
    QVERIFY(picture.load(path, "PNG"));
    QVERIFY(picture.width() >= 960);
    QVERIFY(picture.height() >= 600);
    // Drawn charts, not one plain colour.
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 7) {
        for (int x = 0; x < picture.width(); x += 7)
            colours.insert(picture.pixel(x, y));
    }
    QVERIFY(colours.size() > 10);
    QVERIFY(window->findChild<QLabel*>(QStringLiteral("history_status"))
                ->text()
                .contains(u"gespeichert"));
}

void TestHistoryWindow::unwritable_picture_is_reported()
{
    const auto window = shown_window(temperature_stats("200", 1));
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fehlt/verlauf.png"));
    QVERIFY(!window->save_picture(path));
    QVERIFY(!QFile::exists(path));
    QVERIFY(window->findChild<QLabel*>(QStringLiteral("history_status"))
                ->text()
                .startsWith(QStringLiteral("Das Bild wurde nicht gespeichert: ")));
}

void TestHistoryWindow::button_asks_where_to_save()
{
    const auto window = shown_window(temperature_stats("200,210", 2));
    const QTemporaryDir dir;
    // Without the suffix: the window adds it.
    const QString chosen = dir.filePath(QStringLiteral("kaffee"));
    bool answered = false;
    QTimer answer;
    connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answer.stop();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Verlauf als Bild speichern"));
        if (name && name->text() == u"Kaffeemaschine Verlauf.png") {
            dialog->setDirectory(dir.path());
            name->setText(QStringLiteral("kaffee"));
            answered = true;
        }
        // QFileDialog makes accept() and reject() protected; QDialog has them public.
        if (answered)
            static_cast<QDialog*>(dialog)->accept();
        else
            static_cast<QDialog*>(dialog)->reject();
    });
    answer.start(20);
    auto* button = window->findChild<QPushButton*>(QStringLiteral("save_picture_button"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Als Bild speichern"));
    button->click();
    QVERIFY(answered);
    QVERIFY(QFile::exists(chosen + QStringLiteral(".png")));
}

QTEST_MAIN(TestHistoryWindow)
#include "test_history_window.moc"
