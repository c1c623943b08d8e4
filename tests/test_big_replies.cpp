/*
 * Feeds very large router replies to the application through a simulated router and measures the
 * longest time its window goes without a paint. A data row names a command, the reply body the
 * simulator gives for it, and a text the error output must contain afterwards. The tests arm that
 * reply, create a PaintGapMeter on the work area, run the action that makes the application ask,
 * and read the meter at once. Order matters: the reply must be set before the request, and the
 * window exposed before the meter starts.
 */
#include "app/app_state.h"
#include "app/guard.h"
#include "app/work_area.h"
#include "devices/history_window.h"
#include "router_sim.h"
#include "shell/startup.h"
#include "support/demo_household.h"
#include "support/test_env.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenu>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <string>

using routersim::Fault;
using routersim::Options;
using routersim::Simulator;

namespace {

// The longest the window may go without a paint, whatever the router sends.
constexpr qint64 longest_freeze_ms = 1000;

// The longest time the widget went without a paint while this lived: a timer
// asks for one every 10 ms, and a paint can only happen when the GUI thread
// runs its event loop.
class PaintGapMeter : public QObject
{
public:
    // Counting begins here, not at the first paint, so create the meter only when the widget is
    // already on screen and right before the action to be measured.
    explicit PaintGapMeter(QWidget* widget)
    {
        widget->installEventFilter(this);
        // The widget is also the context object of the connection, so Qt drops the connection when
        // the widget is destroyed and the lambda can't use a dead pointer.
        QObject::connect(&m_ticker, &QTimer::timeout, widget, [widget] { widget->update(); });
        m_ticker.start(10);
        m_clock.start();
    }

    // Closes the gap still open at the time of the call. With paints at 10 and 20 ms and a block
    // until 900 ms, the answer is 880; without note() here it would be 10, as no paint came to end
    // the freeze.
    qint64 longest_gap_ms()
    {
        note();
        return m_longest;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            note();
        // The base class returns false, so the paint event still reaches the widget after being
        // noted.
        return QObject::eventFilter(watched, event);
    }

private:
    void note()
    {
        const qint64 now = m_clock.elapsed();
        // m_last starts at 0, the moment m_clock starts, so the wait for the first paint counts as
        // a gap like the others.
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QTimer m_ticker;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// A statistics series of `count` values, every other one a gap when asked.
std::string stats_series(int grid, int count, bool with_gaps)
{
    std::string values;
    // Each entry takes at most five characters, four digits and a comma, so six per value avoids
    // growing the string while it is filled.
    values.reserve(size_t(count) * 6);
    for (int n = 0; n < count; ++n) {
        if (n > 0)
            values += ',';
        // Values run from 1000 to 9999 and start over at n = 9000, so each has four digits. With
        // gaps the series begins "1000,-,1002,-".
        values += with_gaps && n % 2 == 1 ? "-" : std::to_string(1000 + n % 9000);
    }
    return "<stats count=\"" + std::to_string(count) + "\" grid=\"" + std::to_string(grid) + "\">" +
           values + "</stats>";
}

std::string devicestats(const std::string& inside)
{
    return "<?xml version=\"1.0\"?><devicestats>" + inside + "</devicestats>";
}

// Named colours of one shade each.
std::string many_colours(int count)
{
    std::string body = "<?xml version=\"1.0\"?><colordefaults><hsdefaults>";
    for (int n = 0; n < count; ++n) {
        // Hues repeat after 360 entries, but the names F0, F1 and so on stay unique, so entries
        // can't be merged by name.
        body += "<hs><name>F" + std::to_string(n) + "</name><color sat_index=\"1\" hue=\"" +
                std::to_string(n % 360) + "\" sat=\"200\"/></hs>";
    }
    return body + "</hsdefaults><temperaturedefaults><temp value=\"2700\"/>"
                  "</temperaturedefaults></colordefaults>";
}

} // namespace

// QtTest calls a slot ending in _data first to fill the table, then runs the slot of the same name
// once per row, with init() and cleanup() around each row.
class TestBigReplies : public DemoHouseholdFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void window_paints_while_a_big_reply_arrives_data();
    void window_paints_while_a_big_reply_arrives();
    void window_paints_while_a_long_list_arrives_data();
    void window_paints_while_a_long_list_arrives();
};

void TestBigReplies::init()
{
    start_fresh();
}

void TestBigReplies::cleanup()
{
    // cleanup() also runs after a failed check has left the test early, so history windows opened
    // by one row don't stay for the next. The loop walks a list returned by value, which deleting
    // a widget doesn't change.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<HistoryWindow*>(widget))
            delete widget;
    }
    finish();
}

void TestBigReplies::window_paints_while_a_big_reply_arrives_data()
{
    QTest::addColumn<std::string>("command");
    QTest::addColumn<std::string>("body");
    QTest::addColumn<QString>("cut");

    const QString values_cut = QStringLiteral("values beyond");
    QTest::newRow("100,000 statistics values, every other a gap")
        << std::string("getbasicdevicestats")
        << devicestats("<power>" + stats_series(10, 100000, true) + "</power>") << values_cut;
    // Four times 25,000 gives the same 100,000 values as the row above, but spread over several
    // series, so a limit has to hold across them as well.
    QTest::newRow("100,000 statistics values in four series")
        << std::string("getbasicdevicestats")
        << devicestats("<temperature>" + stats_series(900, 25000, false) +
                       "</temperature><voltage>" + stats_series(10, 25000, false) +
                       "</voltage><power>" + stats_series(10, 25000, false) + "</power><energy>" +
                       stats_series(86400, 25000, false) + "</energy>")
        << values_cut;
    // 2,160,000 values of four digits and a comma make the 10.8 MB.
    QTest::newRow("statistics of 10.8 MB")
        << std::string("getbasicdevicestats")
        << devicestats("<power>" + stats_series(10, 2160000, false) + "</power>") << values_cut;
    QTest::newRow("100,000 colours") << std::string("getcolordefaults") << many_colours(100000)
                                     << QStringLiteral("colours beyond");
}

// The reply is read on a worker thread and cut to what a router sends, so the
// window keeps painting; the rest is one diagnostic line.
void TestBigReplies::window_paints_while_a_big_reply_arrives()
{
    QFETCH(std::string, command);
    QFETCH(std::string, body);
    QFETCH(QString, cut);
    start_demo();
    QVERIFY(QTest::qWaitForWindowExposed(m_state.app));
    // Set after start_demo(), so this reply is not yet in place while the demo household starts.
    m_sim->set_fault(command, Fault{200, body});
    QMenu* plug = device_menu(QStringLiteral("dect200menu"), QStringLiteral("Kaffeemaschine"));
    QMenu* lamp = device_menu(QStringLiteral("dect500menu"), QStringLiteral("Stehlampe Büro"));
    QVERIFY(plug && lamp);
    QAction* colours = entry_labelled(lamp, QStringLiteral("Farbe"));
    QVERIFY(colours && colours->menu());

    PaintGapMeter meter(client_area(m_state.work));
    if (command == "getcolordefaults") {
        // popup() returns without waiting for a choice, as exec() would, so the menu can be hidden
        // again on the next line.
        colours->menu()->popup(QPoint(10, 10));
        colours->menu()->hide();
    } else {
        trigger(entry_labelled(plug, QStringLiteral("Verlauf anzeigen")));
    }
    // Read before the checks below, so that their time doesn't count as part of the gap.
    const qint64 longest_gap = meter.longest_gap_ms();

    qInfo("%s: %lld bytes, longest time without a paint %lld ms",
          QTest::currentDataTag(),
          qlonglong(body.size()),
          longest_gap);
    QVERIFY2(longest_gap < longest_freeze_ms, qPrintable(QString::number(longest_gap)));
    // Dropping empty parts keeps the line break at the end of the output from counting as a second
    // line.
    const QStringList errors = text_of(m_err).split(u'\n', Qt::SkipEmptyParts);
    // A failed QCOMPARE leaves the test, so errors[0] below is reached only when there is exactly
    // one line.
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(cut), qPrintable(errors[0]));
    if (command == "getcolordefaults")
        QCOMPARE(colours->menu()->actions().size(), 12);
}

void TestBigReplies::window_paints_while_a_long_list_arrives_data()
{
    QTest::addColumn<std::string>("command");
    QTest::addColumn<std::string>("body");
    QTest::addColumn<QString>("cut");

    std::string devices = "<devicelist version=\"1\">";
    // Identifiers and names differ from entry to entry, so none is a duplicate. Of the 100,000
    // entries 1000 are kept, which gives the 99000 in the expected message.
    for (int n = 0; n < 100000; ++n)
        devices += "<device identifier=\"" + std::to_string(n) +
                   "\" productname=\"FRITZ!DECT 301\"><present>1</present><name>H" +
                   std::to_string(n) + "</name></device>";
    QTest::newRow("100,000 thermostats")
        << std::string("getdevicelistinfos") << devices + "</devicelist>"
        << QStringLiteral("device list: 99000 entries beyond 1000 left out");
    std::string templates = "<templatelist version=\"1\">";
    for (int n = 0; n < 100000; ++n)
        templates += "<template identifier=\"t" + std::to_string(n) + "\"><name>V" +
                     std::to_string(n) + "</name></template>";
    QTest::newRow("100,000 templates")
        << std::string("gettemplatelistinfos") << templates + "</templatelist>"
        << QStringLiteral("template list: 99000 templates beyond 1000 left out");
}

// Start-up reads the lists on the worker thread and builds no more menus than
// a router's lists fill; the window paints meanwhile.
void TestBigReplies::window_paints_while_a_long_list_arrives()
{
    QFETCH(std::string, command);
    QFETCH(std::string, body);
    QFETCH(QString, cut);
    m_sim = std::make_unique<Simulator>(Options{}, demo_scenario("8.x"));
    // Start-up is itself the measured action here, so the reply is armed before the simulator
    // starts and before anything connects to it.
    m_sim->set_fault(command, Fault{200, body});
    m_sim->start();
    use_test_router(m_state, m_sim->base_url(), m_out, m_err);
    show_main_window(m_state);
    // Waiting here keeps the time the window needs to appear out of the measurement.
    QVERIFY(QTest::qWaitForWindowExposed(m_state.app));

    PaintGapMeter meter(client_area(m_state.work));
    run_guarded(m_state, QStringLiteral("start-up"), [this] { connect_to_router(m_state); });
    const qint64 longest_gap = meter.longest_gap_ms();

    qInfo("%s: %lld bytes, longest time without a paint %lld ms",
          QTest::currentDataTag(),
          qlonglong(body.size()),
          longest_gap);
    QVERIFY2(longest_gap < longest_freeze_ms, qPrintable(QString::number(longest_gap)));
    // Unlike the test above, this one accepts further lines in the error output.
    QVERIFY2(text_of(m_err).contains(cut), qPrintable(text_of(m_err)));
}

QTEST_MAIN(TestBigReplies)
#include "test_big_replies.moc"
