/*
 * Qt Test cases that drive the history window of a smart-home device from router replies, through
 * parsing and charts to the saved picture and CSV file. Small helpers turn a reply, from a fixture
 * or built in place, into statistics dated at one fixed time, open a window on them and look up
 * its charts by object name. The tests then compare the chart data with hand-worked values. Some
 * tests own their window through a smart pointer, while others let the window delete itself on
 * closing, so the two kinds must not be mixed. cleanup() removes the windows a test leaves open
 * before the next one starts.
 */
#include "charts/chart_view.h"
#include "devices/history_window.h"
#include "router/statistics.h"
#include "support/test_env.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QString kaffeemaschine = QStringLiteral("Kaffeemaschine");
// The window has to hand this back unchanged from ain(), blank included, as one_window_per_device
// checks.
const QString kaffeemaschine_ain = QStringLiteral("11657 0240192");
// Sunday, 7 January 2024, 12:00 UTC.
const QDateTime received = QDateTime::fromSecsSinceEpoch(1704628800);

// Parses a recorded reply as if it had arrived at `received`, so the expected times and labels do
// not depend on the day the tests run.
DeviceStats fixture_stats(const QString& file)
{
    return parse_device_stats(
        read_fixture(QStringLiteral("../router-replies-more-devices/") + file), received);
}

// Builds a reply with a single temperature series, newest value first, in tenths of a degree:
// "215,-,-,200" means 21.5, two gaps and 20.0. `count` is written into the reply as given and not
// derived from `values`, so callers keep the two in step.
DeviceStats temperature_stats(const char* values, int count)
{
    const QByteArray reply = "<devicestats><temperature><stats count=\"" +
                             QByteArray::number(count) + "\" grid=\"900\">" + values +
                             "</stats></temperature></devicestats>";
    return parse_device_stats(reply, received);
}

// Returns null when the window has no chart of that name, so callers verify the pointer before
// using it or know that the chart exists. It points into the view: fetch it again after
// show_stats(), which can replace the charts.
const ChartData* chart_of(const HistoryWindow& window, const char* name)
{
    auto* view = window.findChild<ChartView*>(QString::fromLatin1(name));
    return view ? &view->data() : nullptr;
}

// Names come in the order in which findChildren() meets the views, so comparing the whole list
// also catches a surplus chart.
QStringList chart_names(const HistoryWindow& window)
{
    QStringList names;
    for (const ChartView* view : window.findChildren<ChartView*>())
        names << view->objectName();
    return names;
}

// Reads the line in which save_picture() and save_csv() report success or failure. The label has
// to exist, since the pointer is used unchecked.
QString status_of(const HistoryWindow& window)
{
    return window.findChild<QLabel*>(QStringLiteral("history_status"))->text();
}

// Opens a window that the returned pointer owns. Tests that check deletion on closing create
// theirs with new or through show_history_window() instead.
std::unique_ptr<HistoryWindow> shown_window(const DeviceStats& stats)
{
    auto window = std::make_unique<HistoryWindow>(kaffeemaschine, kaffeemaschine_ain, stats);
    // Without this, closing the window would delete it while the unique_ptr still holds it, and it
    // would be deleted a second time at the end of the test.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    return window;
}

// Answers the next file dialog with `name` in `folder`, once it shows the
// expected title and proposed name; cancels it otherwise.
class FileAnswer : public QObject
{
public:
    FileAnswer(QString title, QString proposed, QString folder, QString name)
        : m_title(std::move(title))
        , m_proposed(std::move(proposed))
        , m_folder(std::move(folder))
        , m_name(std::move(name))
    {
        // A connection to a member function pointer needs no slot declaration, so the class does
        // without Q_OBJECT.
        connect(&m_timer, &QTimer::timeout, this, &FileAnswer::answer);
        // The click that opens the dialog does not return until the dialog is closed. The timer
        // keeps firing in the dialog's own event loop, which is how the answer gets in.
        m_timer.start(20);
    }
    // Stays false if no file dialog appeared or if its title or proposed name was wrong, so one
    // check after the click covers all of these.
    bool answered() const { return m_answered; }

private:
    // Runs every 20 ms until a file dialog is the active modal widget, then handles that one
    // dialog and stops. A mismatch still closes the dialog, by rejecting it, so the waiting click
    // returns and the test fails instead of hanging.
    void answer()
    {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the dialog is closed, so that one object never answers a second dialog.
        m_timer.stop();
        // This is the object name of the input field in Qt's own file dialog. A native dialog has
        // no such child; the pointer would be null and the dialog would count as not matching.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        m_answered = dialog->windowTitle() == m_title && name && name->text() == m_proposed;
        if (m_answered) {
            // The bare name entered next is resolved against this directory, which keeps the saved
            // file inside the test's temporary folder.
            dialog->setDirectory(m_folder);
            name->setText(m_name);
        }
        // QFileDialog makes accept() and reject() protected; QDialog has them public.
        if (m_answered)
            static_cast<QDialog*>(dialog)->accept();
        else
            static_cast<QDialog*>(dialog)->reject();
    }

    QTimer m_timer;
    QString m_title;
    QString m_proposed;
    QString m_folder;
    QString m_name;
    bool m_answered = false;
};

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data fills
// the table for the slot of the same name without that ending, which then runs once per row;
// cleanup() is called after each of these runs, also after a failed one.
class TestHistoryWindow : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void plug_shows_four_charts();
    void line_charts_follow_the_series_data();
    void line_charts_follow_the_series();
    void energy_charts_by_day_and_month();
    void gaps_stay_gaps();
    void thermostat_shows_its_temperature_only();
    void device_without_statistics();
    void one_window_per_device();
    void is_a_window_for_assistive_technology();
    void fits_the_screen();
    void closes_on_its_keys_data();
    void closes_on_its_keys();
    void saves_a_picture();
    void csv_reads_back_data();
    void csv_reads_back();
    void unwritable_file_is_reported_data();
    void unwritable_file_is_reported();
    void buttons_ask_where_to_save_data();
    void buttons_ask_where_to_save();
};

// Deletes the history windows still open after a test, such as those from show_history_window(). A
// leftover would otherwise be found again by the next request for the same device. Windows held by
// a unique_ptr are already gone here, because the test's locals are destroyed first.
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
    // The window must stand on its own and must not block the rest of the program, hence the two
    // further checks for modality.
    QVERIFY(window->isWindow());
    QVERIFY(!window->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    QStringList charts;
    for (const ChartView* view : window->findChildren<ChartView*>())
        charts << view->objectName() + QStringLiteral(": ") + view->data().title;
    // Compares names and titles in one list, so a missing, additional or reordered chart fails as
    // well.
    QCOMPARE(charts,
             QStringList({"temperature_chart: Temperatur der letzten 24 Stunden",
                          "power_chart: Leistung der letzten Stunde",
                          "energy_days_chart: Energie pro Tag im letzten Monat",
                          "energy_months_chart: Energie pro Monat im letzten Jahr"}));
}

void TestHistoryWindow::line_charts_follow_the_series_data()
{
    // Columns are fetched by name in the test, so a name changed here has to change in its QFETCH
    // too. `grid` is the distance between two points in seconds.
    QTest::addColumn<QByteArray>("chart");
    QTest::addColumn<QString>("value_title");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("grid");
    QTest::addColumn<double>("newest");
    QTest::addColumn<QString>("time_format"); // of the tooltip

    QTest::newRow("temperature") << QByteArray("temperature_chart")
                                 << QStringLiteral("Temperatur in °C") << 96 << 900 << 25.5
                                 << "dd.MM. HH:mm: ";
    // Points 10 seconds apart would look alike without seconds in the tooltip, so this row expects
    // a longer time format than the temperature row.
    QTest::newRow("power") << QByteArray("power_chart") << QStringLiteral("Leistung in W") << 360
                           << 10 << 0.0 << "dd.MM. HH:mm:ss: ";
}

void TestHistoryWindow::line_charts_follow_the_series()
{
    QFETCH(QByteArray, chart);
    QFETCH(QString, value_title);
    QFETCH(int, points);
    QFETCH(int, grid);
    QFETCH(double, newest);
    QFETCH(QString, time_format);
    const auto window = shown_window(fixture_stats(QStringLiteral("devicestats_plug.xml")));
    const ChartData* shown = chart_of(*window, chart.constData());
    QVERIFY(shown);

    QCOMPARE(shown->kind, ChartData::Kind::line);
    QCOMPARE(shown->axis_title, QStringLiteral("Uhrzeit"));
    QCOMPARE(shown->value_title(), value_title);
    QCOMPARE(int(shown->values.size()), points);
    QCOMPARE(int(shown->times.size()), points);
    // Oldest on the left, newest at the time of the reply, where the axis ends.
    QCOMPARE(shown->times.front(), received.addSecs(-qint64(grid) * (points - 1)));
    QCOMPARE(shown->times.back(), received);
    QCOMPARE(shown->values.back(), std::optional<double>(newest));
    auto* view = window->findChild<ChartView*>(QString::fromLatin1(chart));
    const ChartLayout layout = view->chart_layout();
    // The right edge of the plot is where the axis ends, so the tooltip there must describe the
    // newest point. The time is expected in local time, which keeps the test independent of the
    // machine's time zone.
    QCOMPARE(view->value_text_at(QPointF(layout.plot.right(), layout.plot.center().y())),
             received.toLocalTime().toString(time_format) + german_number(newest) + u' ' +
                 shown->unit);
}

// Checks that the energy series, sent newest first in Wh, become bars in kWh with the oldest on
// the left.
void TestHistoryWindow::energy_charts_by_day_and_month()
{
    const auto window = shown_window(fixture_stats(QStringLiteral("devicestats_plug.xml")));

    const ChartData* days = chart_of(*window, "energy_days_chart");
    QVERIFY(days);
    QCOMPARE(days->kind, ChartData::Kind::bars);
    QCOMPARE(days->axis_title, QStringLiteral("Tag"));
    QCOMPARE(days->value_title(), QStringLiteral("Energie in kWh"));
    QCOMPARE(days->labels.size(), 31);
    // 31 bars including today: 30 days before 7 January is 8 December.
    QCOMPARE(days->labels.front(), QStringLiteral("08.12."));
    QCOMPARE(days->labels.back(), QStringLiteral("07.01."));
    QCOMPARE(int(days->values.size()), 31);
    // The router's sixth value, 339 Wh, was five days ago.
    QCOMPARE(days->values[25], std::optional<double>(0.339));
    QCOMPARE(days->values[24], std::optional<double>(0.001));

    const ChartData* months = chart_of(*window, "energy_months_chart");
    QVERIFY(months);
    QCOMPARE(months->axis_title, QStringLiteral("Monat"));
    QCOMPARE(months->labels.size(), 12);
    QCOMPARE(months->labels.front(), QStringLiteral("Feb. 23"));
    QCOMPARE(months->labels.back(), QStringLiteral("Jan. 24"));
    // Index 11 is the current month and index 0 is eleven months earlier, February 2023.
    QCOMPARE(months->values[11], std::optional<double>(0.34));
    QCOMPARE(months->values[0], std::optional<double>(2.205));
}

// A gap must reach the chart as an empty optional. As a 0 it would look like a measured value, and
// if it were dropped the later points would move to wrong times.
void TestHistoryWindow::gaps_stay_gaps()
{
    // Newest first: 21.5, two gaps, 20.0.
    const auto window = shown_window(temperature_stats("215,-,-,200", 4));
    const ChartData* temperature = chart_of(*window, "temperature_chart");
    QVERIFY(temperature);
    const std::vector<std::optional<double>> expected = {20.0, {}, {}, 21.5};
    QVERIFY(temperature->values == expected);

    const QByteArray reply =
        "<devicestats><energy><stats count=\"3\" grid=\"86400\">120,-,80</stats>"
        "</energy></devicestats>";
    // From here on the window shows the energy reply alone, and `temperature` must not be used any
    // more because its chart is gone.
    window->show_stats(parse_device_stats(reply, received));
    const ChartData* days = chart_of(*window, "energy_days_chart");
    QVERIFY(days);
    // 80 Wh, the oldest value, comes first as 0.08 kWh, and 120 Wh comes last as 0.12 kWh.
    const std::vector<std::optional<double>> bars = {0.08, {}, 0.12};
    QVERIFY(days->values == bars);
    QCOMPARE(chart_names(*window), QStringList{"energy_days_chart"});
}

// A reply with fewer series gives fewer charts, with no empty placeholders for power or energy.
void TestHistoryWindow::thermostat_shows_its_temperature_only()
{
    const auto window = shown_window(fixture_stats(QStringLiteral("devicestats_thermostat.xml")));
    QCOMPARE(chart_names(*window), QStringList({"temperature_chart"}));
    QCOMPARE(chart_of(*window, "temperature_chart")->values.size(), size_t(96));
}

// Separates two cases that both have nothing to draw: a reply without any series gets a text in
// place of charts, while a series made up of gaps gets its chart.
void TestHistoryWindow::device_without_statistics()
{
    const auto window = shown_window(parse_device_stats("<devicestats/>", received));
    QVERIFY(chart_names(*window).isEmpty());
    auto* none = window->findChild<QLabel*>(QStringLiteral("no_history_label"));
    QVERIFY(none);
    QCOMPARE(none->text(), QStringLiteral("Der Router hat für dieses Gerät keinen Verlauf."));

    // A series without any value yet still gets its chart.
    window->show_stats(temperature_stats("-,-", 2));
    QCOMPARE(chart_names(*window), QStringList{"temperature_chart"});
    // No events are processed between show_stats() and this check, so the label has to be out of
    // the window at once. One merely scheduled with deleteLater() would still be found.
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
    // Qt keeps and owns the interface it returns, so the test must not delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Window);
    QCOMPARE(accessible->text(QAccessible::Name), window->windowTitle());
    QVERIFY(accessible->parent());
    // The main window was passed to show_history_window(), yet the accessible parent has to be the
    // application itself.
    QCOMPARE(accessible->parent()->role(), QAccessible::Application);
}

// Follows a device's window through its life: opened, reused with new statistics, joined by the
// window of a second device, closed and opened anew.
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
    // The second request returns the same window, and the two points checked next show that it
    // took over the new statistics instead of keeping the old single one.
    QCOMPARE(again, first);
    QCOMPARE(chart_of(*first, "temperature_chart")->values.size(), size_t(2));

    HistoryWindow* other = show_history_window(QStringLiteral("Terrasse"),
                                               QStringLiteral("11657 0377061"),
                                               temperature_stats("128", 1),
                                               &main_window);
    QVERIFY(other != first);
    QCOMPARE(other->windowTitle(), QStringLiteral("Terrasse – Verlauf"));

    // A closed window goes away; the next request opens a new one.
    QPointer<HistoryWindow> closed = first;
    first->close();
    // The deletion happens once events are processed after close(), so the check is repeated while
    // the event loop runs. `first` dangles afterwards; the QPointer turns null by itself.
    QTRY_VERIFY(closed.isNull());
    HistoryWindow* reopened = show_history_window(
        kaffeemaschine, kaffeemaschine_ain, temperature_stats("200", 1), &main_window);
    QVERIFY(reopened->isVisible());
    // Compared by device and not by address, since a new window may be allocated where the deleted
    // one was.
    QCOMPARE(reopened->ain(), kaffeemaschine_ain);
}

// Run on a screen of 1024x768 pixels, at scale 1 and, in a second run of
// this test alone, at scale 2 (tests/CMakeLists.txt).
void TestHistoryWindow::fits_the_screen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Qt gives the geometry in device-independent pixels. At scale 2 the screen measures 512x384
    // of them, and multiplying by the ratio gives 1024x768 again. The window therefore has a
    // quarter of the area to fit into in that run.
    QCOMPARE(screen->geometry().size() * screen->devicePixelRatio(), QSize(1024, 768));
    QWidget main_window;
    main_window.show();
    HistoryWindow* window =
        show_history_window(kaffeemaschine,
                            kaffeemaschine_ain,
                            fixture_stats(QStringLiteral("devicestats_plug.xml")),
                            &main_window);
    // Waits until the window is really on the screen, because the frame added by the window system
    // counts in frameGeometry() below.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QRect available = screen->availableGeometry();
    QVERIFY2(available.contains(window->frameGeometry()),
             qPrintable(QStringLiteral("%1x%2 at %3,%4")
                            .arg(window->frameGeometry().width())
                            .arg(window->frameGeometry().height())
                            .arg(window->frameGeometry().x())
                            .arg(window->frameGeometry().y())));
    for (const char* name : {"save_picture_button", "save_csv_button"}) {
        auto* button = window->findChild<QPushButton*>(QString::fromLatin1(name));
        QVERIFY(button->isVisible());
        // isVisible() also holds for a button beyond the screen edge, so its rectangle is mapped
        // to screen coordinates and compared with the available area.
        const QRect on_screen(button->mapToGlobal(QPoint(0, 0)), button->size());
        QVERIFY2(available.contains(on_screen), name);
    }
    // The charts keep a size they can be read at, and the window can be
    // made larger and smaller.
    for (const ChartView* view : window->findChildren<ChartView*>())
        QVERIFY(view->width() >= view->minimumSizeHint().width());
    // Equal minimum and maximum sizes would mean a window of fixed size.
    QVERIFY(window->minimumSize() != window->maximumSize());
}

void TestHistoryWindow::closes_on_its_keys_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("Escape") << QKeySequence(Qt::Key_Escape);
    QTest::newRow("Ctrl+W") << QKeySequence(Qt::CTRL | Qt::Key_W);
}

void TestHistoryWindow::closes_on_its_keys()
{
    QFETCH(QKeySequence, keys);
    // Nothing here owns the window, because closing it is expected to delete it. If the keys do
    // not work, cleanup() deletes it.
    auto* window =
        new HistoryWindow(kaffeemaschine, kaffeemaschine_ain, temperature_stats("200", 1));
    QPointer<HistoryWindow> open = window;
    window->show();
    window->activateWindow();
    // Keyboard shortcuts take effect in the active window, so the keys are sent once it is active.
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keySequence(window, keys);
    QTRY_VERIFY(open.isNull());
}

void TestHistoryWindow::saves_a_picture()
{
    const auto window = shown_window(fixture_stats(QStringLiteral("devicestats_plug.xml")));
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("verlauf.png"));
    QVERIFY(window->save_picture(path));
    QCOMPARE(status_of(*window), QStringLiteral("Gespeichert: ") + QDir::toNativeSeparators(path));

    QImage picture;
    QVERIFY(picture.load(path, "PNG"));
    // The widget around the charts is what the picture shows, so its size is the measure for the
    // picture: same width, and higher by the title line.
    const QWidget* charts = window->findChild<ChartView*>()->parentWidget();
    QCOMPARE(picture.width(), charts->width());
    QVERIFY(picture.height() > charts->height());
    // Drawn charts, not one plain colour, under a title line with text.
    QSet<QRgb> colours;
    // Every seventh pixel in each direction is enough to tell drawn charts from an empty area and
    // keeps the loop short.
    for (int y = 0; y < picture.height(); y += 7) {
        for (int x = 0; x < picture.width(); x += 7)
            colours.insert(picture.pixel(x, y));
    }
    QVERIFY(colours.size() > 10);
    // The rows by which the picture exceeds the charts are the title line at the top. An empty
    // strip would give a single colour; text adds its own colour and the blended shades at the
    // edges of the letters.
    const int title_height = picture.height() - charts->height();
    QSet<QRgb> title_colours;
    for (int y = 0; y < title_height; ++y) {
        for (int x = 0; x < picture.width() / 2; ++x)
            title_colours.insert(picture.pixel(x, y));
    }
    QVERIFY(title_colours.size() > 2);
    QCOMPARE(window->picture_title(),
             QStringLiteral("Kaffeemaschine – Verlauf, Stand ") +
                 received.toLocalTime().toString(QStringLiteral("dd.MM.yyyy, HH:mm")) +
                 QStringLiteral(" Uhr"));
}

void TestHistoryWindow::csv_reads_back_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("plug") << read_fixture(
        QStringLiteral("../router-replies-more-devices/devicestats_plug.xml"));
    // Has a negative value, gaps inside a series and a gap as the newest value. The temperature
    // rows should read 1.2, empty, empty and -3.5, oldest first.
    QTest::newRow("gaps and humidity")
        << QByteArray("<devicestats><temperature><stats count=\"4\" grid=\"900\">-35,-,-,12"
                      "</stats></temperature><humidity><stats count=\"3\" grid=\"900\">"
                      "45,-,47</stats></humidity><energy><stats count=\"2\" grid=\"2678400\">"
                      "-,1250</stats></energy></devicestats>");
}

// What a spreadsheet reads from the file is what the charts show: every
// value of every series, with its time and unit, a gap as an empty cell.
void TestHistoryWindow::csv_reads_back()
{
    QFETCH(QByteArray, reply);
    const DeviceStats stats = parse_device_stats(reply, received);
    const auto window = shown_window(stats);
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("verlauf.csv"));
    QVERIFY(window->save_csv(path));
    QCOMPARE(status_of(*window), QStringLiteral("Gespeichert: ") + QDir::toNativeSeparators(path));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding and show
    // characters such as ° correctly. Its three bytes are cut off before the text is split.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    // The last row ends with a line break too, so splitting leaves one empty string at the end.
    // Anything else there means a row was cut short.
    QCOMPARE(lines.takeLast(), QString());
    QCOMPARE(lines.takeFirst(), QStringLiteral("Verlauf;Zeit;Wert;Einheit"));

    const QLocale german(QLocale::German, QLocale::Germany);
    int row = 0;
    // The expected rows come from the same charts the window shows, one series after the other.
    // `row` runs on across the series while `index` starts again at 0 for each.
    for (const auto& [name, chart] : history_charts(stats)) {
        for (size_t index = 0; index < chart.values.size(); ++index, ++row) {
            // Ends the test with a failure, and not with an access past the end of the list, when
            // the file has too few rows.
            QVERIFY(row < lines.size());
            const QStringList cells = lines[row].split(u';');
            QCOMPARE(cells.size(), 4);
            QCOMPARE(cells[0], chart.title);
            // Reading the text back must give the exact time, so the format has to keep the year
            // and, for the power series, the seconds.
            QCOMPARE(QDateTime::fromString(cells[1], chart.time_format), chart.times[index]);
            QCOMPARE(cells[3], chart.unit);
            if (!chart.values[index]) {
                QCOMPARE(cells[2], QString());
                continue;
            }
            bool number = false;
            QCOMPARE(german.toDouble(cells[2], &number), *chart.values[index]);
            QVERIFY(number);
        }
    }
    // The loop above finds missing rows; this finds surplus ones.
    QCOMPARE(row, lines.size());
}

void TestHistoryWindow::unwritable_file_is_reported_data()
{
    QTest::addColumn<bool>("picture");
    QTest::addColumn<QString>("says");
    QTest::newRow("picture") << true << QStringLiteral("Das Bild wurde nicht gespeichert: ");
    QTest::newRow("CSV") << false << QStringLiteral("Die CSV-Datei wurde nicht gespeichert: ");
}

void TestHistoryWindow::unwritable_file_is_reported()
{
    QFETCH(bool, picture);
    QFETCH(QString, says);
    const auto window = shown_window(temperature_stats("200", 1));
    const QTemporaryDir dir;
    // The folder "fehlt" is never created, so the file cannot be opened for writing, whatever the
    // rights of the user running the test.
    const QString path = dir.filePath(QStringLiteral("fehlt/verlauf"));
    QVERIFY(!(picture ? window->save_picture(path) : window->save_csv(path)));
    QVERIFY(!QFile::exists(path));
    QVERIFY2(status_of(*window).startsWith(says), qPrintable(status_of(*window)));
    // Something has to follow the fixed beginning of the message, namely the reason for the
    // failure.
    QVERIFY(status_of(*window).size() > says.size());
}

void TestHistoryWindow::buttons_ask_where_to_save_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("suffix");

    QTest::newRow("picture") << "save_picture_button"
                             << "Als Bild speichern"
                             << "Verlauf als Bild speichern"
                             << "Kaffeemaschine Verlauf.png"
                             << ".png";
    QTest::newRow("CSV") << "save_csv_button"
                         << "Als CSV speichern"
                         << "Verlauf als CSV speichern"
                         << "Kaffeemaschine Verlauf.csv"
                         << ".csv";
}

void TestHistoryWindow::buttons_ask_where_to_save()
{
    QFETCH(QString, button);
    QFETCH(QString, label);
    QFETCH(QString, title);
    QFETCH(QString, proposed);
    QFETCH(QString, suffix);
    const auto window = shown_window(temperature_stats("200,210", 2));
    const QTemporaryDir dir;
    // Without the suffix: the window adds it.
    const FileAnswer answer(title, proposed, dir.path(), QStringLiteral("kaffee"));
    auto* save = window->findChild<QPushButton*>(button);
    QVERIFY(save);
    QCOMPARE(save->text(), label);
    save->click();
    QVERIFY(answer.answered());
    // "kaffee" was entered, so the picture has to be found as kaffee.png and the table as
    // kaffee.csv.
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("kaffee") + suffix)));
}

// Supplies main() with a QApplication, which widgets need. The .moc file is included below because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestHistoryWindow)
#include "test_history_window.moc"
