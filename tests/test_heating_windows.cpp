/*
 * Drives the windows for heating plan, holidays and temperature offset through the real menus
 * against a simulated router, then reads the stored result back from that router. A test first
 * calls start(), which builds the simulator, logs in and empties the request record; choose() then
 * opens a window through the device's menu, and shown_window() finds it. Results are checked on
 * two routes: the unit's configuration and the command page's device list. The simulator's clock
 * stands still, so expected next changes and active holidays are fixed numbers. Windows left open
 * are deleted after each test, before the fixture's finish().
 */
#include "app/app_state.h"
#include "devices/heating_windows.h"
#include "devices/week_chart.h"
#include "router/rest_interface.h"
#include "router/router_commands.h"
#include "router_sim.h"
#include "shell/startup.h"
#include "support/router_support.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <pugixml.hpp>

using routersim::Options;
using routersim::Simulator;

namespace {

// The identifier selects the unit in router reads, while the name below selects it in menus and
// appears in window titles and messages.
const QString living_room = QStringLiteral("09995 0523646");
const QString living_room_name = QStringLiteral("Wohnzimmer Heizung");
const QString heating_group_name = QStringLiteral("Heizungen Wohnung");
// Monday, 06:30 at the router.
const QDateTime monday_morning(QDate(2027, 1, 4), QTime(6, 30), Qt::UTC);

// Expected in the main window's status label when the router refuses the configuration; no window
// opens in that case.
const QString rights_text =
    QStringLiteral("Der Fritz-Box-Benutzer Username darf Heizpläne nicht ändern. Bitte einen "
                   "Benutzer mit dem Recht „Fritz-Box-Einstellungen“ eintragen.");

// Finds an open window by type, or null. Asking for ConfigurationWindow matches whichever of the
// heating windows is open, since they derive from it; asking for a derived type picks one out when
// several are open. Hidden windows don't count.
template <typename Window> Window* shown_window()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// A missing label yields a text with its name instead of a null access, so the caller's QCOMPARE
// fails and shows which label was not found.
QString label_text(const QWidget* window, const char* name)
{
    const auto* label = window->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("(no label %1)").arg(QLatin1String(name));
}

// Clicks the button as a user would, so a disabled one counts as a failure. By default a failed
// QVERIFY returns from this helper only; the calling test runs on with the failure recorded.
void click_save(QWidget* window)
{
    auto* save = window->findChild<QPushButton*>(QStringLiteral("save_button"));
    QVERIFY(save && save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
}

// For the pictures in docs/: set KIVARO_SCREENSHOT_DIR and run under a real
// display (xvfb-run with QT_QPA_PLATFORM=xcb).
void keep_picture(QWidget* window, const char* file)
{
    const QString folder = qEnvironmentVariable("KIVARO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    // Gives pending layout and paint events time to run before the window is grabbed.
    QTest::qWait(200);
    // The folder must exist already: saving does not create it, and a failed save fails the test.
    QVERIFY(window->grab().save(QDir(folder).filePath(QLatin1String(file))));
}

// Minutes count through the week from Monday 00:00, so comfort(1560) is Tuesday 02:00: 1440 for
// Monday plus 120.
SwitchTime comfort(int minute)
{
    return {minute, Preset::comfort};
}
SwitchTime reduced(int minute)
{
    return {minute, Preset::reduced};
}

// The plan the simulator starts with: comfort from 6:00 to 22:00 every day.
std::vector<SwitchTime> daily_plan()
{
    // Gives 14 times in ascending order, the comfort start of a day at index 2 * day and its end
    // right after. Tuesday, for example, is at 2 and 3 with minutes 1800 and 2760. Tests that edit
    // the list by index rely on this.
    std::vector<SwitchTime> times;
    for (int day = 0; day < 7; ++day)
        times.insert(times.end(),
                     {comfort(day * minutes_per_day + 360), reduced(day * minutes_per_day + 1320)});
    return times;
}

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each one and around
// each data row. A slot ending in _data supplies the rows for the test of the same name. The
// private helpers below need start() to have run, as they work on the logged-in state and the
// running simulator.
class TestHeatingWindows : public WindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void entries_only_where_rest_data();
    void entries_only_where_rest();
    void plan_edited_by_keyboard_is_saved();
    void plan_edited_by_mouse();
    void holidays_are_checked_then_saved();
    void offset_is_saved();
    void missing_right_says_so_once();
    void locked_unit_is_read_only_data();
    void locked_unit_is_read_only();

private:
    // With an empty `from` the demo scenario is used unchanged.
    void start(const char* firmware = "8.2x",
               Options options = {},
               const QByteArray& from = {},
               const QByteArray& to = {});
    QMenu* device_menu(const QString& menu, const QString& device) const;
    void choose(const QString& menu, const QString& device, const QString& entry);
    QString list_value(const char* path);
    HeatingConfiguration configuration();
};

void TestHeatingWindows::init()
{
    start_fresh();
}

void TestHeatingWindows::cleanup()
{
    // topLevelWidgets() returns a list of its own, so deleting windows inside the loop does not
    // disturb the iteration. A window left over would be found by shown_window() in the next test.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<ConfigurationWindow*>(widget))
            delete widget;
    finish();
}

// The demo household on that profile, with `from` replaced by `to` once.
void TestHeatingWindows::start(const char* firmware,
                               Options options,
                               const QByteArray& from,
                               const QByteArray& to)
{
    // The text has to be patched before the simulator is built, because the simulator receives it
    // in its constructor. Only the first occurrence of `from` is replaced, so `from` must be
    // specific enough to hit the intended device first.
    QByteArray scenario = QByteArray::fromStdString(demo_scenario(firmware));
    if (!from.isEmpty())
        scenario.replace(scenario.indexOf(from), from.size(), to);
    m_sim = std::make_unique<Simulator>(options, scenario.toStdString());
    // Set before the simulator starts, so that no answer depends on the real time. The lambda
    // returns the same second at each call.
    m_sim->set_clock([] { return monday_morning.toSecsSinceEpoch(); });
    m_sim->start();
    use_test_router(m_state, m_sim->base_url(), m_out, m_err);
    run_startup(m_state);
    // Startup must have ended with a session; without one, later failures would say nothing about
    // the windows.
    QVERIFY(m_state.router.sid != no_session_id);
    m_state.app->show();
    // Drops the startup traffic, so that a test's request counts begin with its own actions.
    m_sim->clear_requests();
}

// Looks in two steps: the menu by object name, then the device's entry by its label. Returns the
// submenu behind that entry, or null when the device has none.
QMenu* TestHeatingWindows::device_menu(const QString& menu, const QString& device) const
{
    QAction* cascade = entry_labelled(m_state.devicemenu->findChild<QMenu*>(menu), device);
    return cascade ? cascade->menu() : nullptr;
}

void TestHeatingWindows::choose(const QString& menu, const QString& device, const QString& entry)
{
    QMenu* cascade = device_menu(menu, device);
    // The message names menu and device, as the failure would otherwise point only to this shared
    // helper.
    QVERIFY2(cascade, qPrintable(menu + u' ' + device));
    trigger(entry_labelled(cascade, entry));
}

// A value of the living room's entry in the command page's device list.
QString TestHeatingWindows::list_value(const char* path)
{
    // Streams of its own keep this read's output apart from m_out and m_err, which tests search
    // for messages.
    std::ostringstream out;
    std::ostringstream err;
    const pugi::xml_document list =
        read_list(m_state.router, capturing_io(out, err), QStringLiteral("getdevicelistinfos"));
    const pugi::xml_node unit = list.document_element().find_child_by_attribute(
        "identifier", living_room.toUtf8().constData());
    // The path is relative to the unit, with slashes between elements. pugixml reads missing nodes
    // as empty, so an unknown unit or path gives an empty string and not a crash.
    return QString::fromUtf8(unit.first_element_by_path(path).text().get());
}

// Reads from the router, not from the window, so a comparison with it proves that a save arrived
// there.
HeatingConfiguration TestHeatingWindows::configuration()
{
    std::ostringstream out;
    std::ostringstream err;
    return read_unit_configuration(m_state.router, capturing_io(out, err), living_room);
}

void TestHeatingWindows::entries_only_where_rest_data()
{
    // The column type must match the value exactly. A bare literal is stored as QString, which is
    // why the firmware values are wrapped in QByteArray and the menu names are not.
    QTest::addColumn<QByteArray>("firmware");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("last_entries");
    const QStringList thermostat = {QStringLiteral("Heizplan"),
                                    QStringLiteral("Urlaub und Sommer"),
                                    QStringLiteral("Temperatur-Korrektur"),
                                    QStringLiteral("---")};
    QTest::newRow("8.2x thermostat")
        << QByteArray("8.2x") << "dect301menu" << living_room_name << thermostat;
    // The entry in front of the plan is listed too: it fixes where the new entries begin and, with
    // the list reaching the menu's end, shows that no offset entry follows.
    QTest::newRow("8.2x heating group, no offset")
        << QByteArray("8.2x") << "groupmenu" << heating_group_name
        << QStringList{QStringLiteral("Nächste Änderung lesen"),
                       QStringLiteral("Heizplan"),
                       QStringLiteral("Urlaub und Sommer")};
    // With an empty list the comparison of last entries holds trivially; this row is decided by
    // the check that the plan and holiday entries are absent.
    QTest::newRow("8.x thermostat")
        << QByteArray("8.x") << "dect301menu" << living_room_name << QStringList();
}

void TestHeatingWindows::entries_only_where_rest()
{
    QFETCH(QByteArray, firmware);
    QFETCH(QString, menu);
    QFETCH(QString, device);
    QFETCH(QStringList, last_entries);
    start(firmware.constData());
    QMenu* entries = device_menu(menu, device);
    QVERIFY(entries);
    const QStringList texts = action_texts(entries->actions());
    // Compares just the tail of the menu, as long as the expected list, so other entries further
    // up may change freely.
    QCOMPARE(texts.mid(texts.size() - last_entries.size()), last_entries);
    // Checks both directions: the entries must be there on 8.2x and must be missing on the other
    // profile.
    for (const char* entry : {"Heizplan", "Urlaub und Sommer"})
        QCOMPARE(texts.contains(QLatin1String(entry)), firmware == "8.2x");
}

void TestHeatingWindows::plan_edited_by_keyboard_is_saved()
{
    start();
    choose(QStringLiteral("dect301menu"), living_room_name, QStringLiteral("Heizplan"));
    auto* window = shown_window<HeatingPlanWindow>();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Wohnzimmer Heizung – Heizplan"));
    auto* chart = window->findChild<WeekChart*>();
    QVERIFY(chart->switch_times() == daily_plan());
    QCOMPARE(label_text(window, "chosen_label"),
             QStringLiteral("Schaltzeit Mo 06:00: ab hier Komfort"));

    // Monday's comfort from 7:00 to 23:00; two comfort hours early on
    // Tuesday instead of its day period.
    chart->setFocus();
    // Each press moves the chosen time by 15 minutes, so four take it from minute 360 to 420.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(chart, Qt::Key_Right);
    // Chooses the next switch time, Monday's 22:00; Shift with Right then moves it by a whole
    // hour, from 1320 to 1380.
    QTest::keyClick(chart, Qt::Key_Down);
    QTest::keyClick(chart, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(label_text(window, "chosen_label"),
             QStringLiteral("Schaltzeit Mo 23:00: ab hier Absenkung"));
    QTest::keyClick(chart, Qt::Key_Insert); // Tuesday 00:00 to 01:00
    // On a comfort time, Insert goes an hour past its period: 02:00 to 03:00.
    QTest::keyClick(chart, Qt::Key_Insert);
    // The second inserted period starts at 1560 and is chosen now. Down goes to its end at 1620,
    // then to Tuesday's 06:00 at 1800.
    QTest::keyClick(chart, Qt::Key_Down);
    QTest::keyClick(chart, Qt::Key_Down);
    // Deleting a comfort time takes its end with it, so both 1800 and 2760 disappear.
    QTest::keyClick(chart, Qt::Key_Delete); // Tuesday's 06:00 period
    std::vector<SwitchTime> expected = daily_plan();
    // The first four entries are the day periods of Monday and Tuesday. The six that replace them
    // end at 1620, before Wednesday's first time at 3240, so the list stays sorted.
    expected.erase(expected.begin(), expected.begin() + 4);
    expected.insert(
        expected.begin(),
        {comfort(420), reduced(1380), comfort(1440), reduced(1500), comfort(1560), reduced(1620)});
    QVERIFY(chart->switch_times() == expected);

    auto* comfort_box = window->findChild<QDoubleSpinBox*>(QStringLiteral("comfort_box"));
    // Selected first so that typing replaces the old value. The comma is the decimal sign of the
    // German display.
    comfort_box->selectAll();
    QTest::keyClicks(comfort_box, QStringLiteral("22,5"));
    QCOMPARE(comfort_box->value(), 22.5);
    keep_picture(window, "heating-plan.png");
    click_save(window);
    QCOMPARE(label_text(window, "status_label"),
             QStringLiteral("Heizplan für Wohnzimmer Heizung gespeichert."));
    QCOMPARE(m_state.work.status_info_label->text(), label_text(window, "status_label"));
    QCOMPARE(label_text(window, "problems_label"), QString());

    // A fresh read, so the window's own state cannot make this pass.
    const HeatingConfiguration saved = configuration();
    QVERIFY(saved.plan.switch_times == expected);
    QCOMPARE(saved.plan.comfort_celsius, 22.5);
    // The command page's list shows Monday's comfort at 7:00 as next change.
    QCOMPARE(list_value("hkr/nextchange/endperiod"),
             QString::number(monday_morning.toSecsSinceEpoch() + 1800));
    // The list gives temperatures in half degrees: 22.5 °C becomes 45.
    QCOMPARE(list_value("hkr/nextchange/tchange"), QStringLiteral("45"));
    QCOMPARE(list_value("hkr/komfort"), QStringLiteral("45"));

    // The entry raises the open window instead of asking again.
    m_sim->clear_requests();
    choose(QStringLiteral("dect301menu"), living_room_name, QStringLiteral("Heizplan"));
    QCOMPARE(request_targets(*m_sim), QStringList());
}

void TestHeatingWindows::plan_edited_by_mouse()
{
    start();
    choose(QStringLiteral("dect301menu"), living_room_name, QStringLiteral("Heizplan"));
    auto* window = shown_window<HeatingPlanWindow>();
    QVERIFY(window);
    auto* chart = window->findChild<WeekChart*>();
    // point_of() turns a minute into a position on the chart, so the window must be on screen with
    // its layout done before the mouse is used.
    QVERIFY(QTest::qWaitForWindowExposed(window));

    // Monday's 06:00 dragged to 08:00.
    QTest::mousePress(chart, Qt::LeftButton, {}, chart->point_of(360));
    QTest::mouseMove(chart, chart->point_of(480));
    QTest::mouseRelease(chart, Qt::LeftButton, {}, chart->point_of(480));
    // A comfort hour on Wednesday at 23:00.
    QTest::mouseDClick(chart, Qt::LeftButton, {}, chart->point_of(2 * minutes_per_day + 1380));
    // Thursday's period removed by a right click on its end.
    QTest::mouseClick(chart, Qt::RightButton, {}, chart->point_of(3 * minutes_per_day + 1320));

    std::vector<SwitchTime> expected = daily_plan();
    expected[0] = comfort(480);
    // Indexes 6 and 7 are Thursday's pair. The new Wednesday hour goes into the same place: it
    // starts at 4260, after Wednesday's 22:00 at 4200, and ends at 4320, which is Thursday 00:00.
    expected.erase(expected.begin() + 6, expected.begin() + 8);
    expected.insert(expected.begin() + 6,
                    {comfort(2 * minutes_per_day + 1380), reduced(3 * minutes_per_day)});
    QVERIFY(chart->switch_times() == expected);
    // A double click inside comfort has no room for another comfort hour.
    QTest::mouseDClick(chart, Qt::LeftButton, {}, chart->point_of(minutes_per_day + 600));
    QCOMPARE(label_text(window, "status_label"),
             QStringLiteral("Ab Di 10:00 ist kein Platz für eine Komfortstunde."));
    QVERIFY(chart->switch_times() == expected);
}

void TestHeatingWindows::holidays_are_checked_then_saved()
{
    start();
    choose(QStringLiteral("dect301menu"), living_room_name, QStringLiteral("Urlaub und Sommer"));
    auto* window = shown_window<HolidayWindow>();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Wohnzimmer Heizung – Urlaub und Sommer"));
    auto* add = window->findChild<QPushButton*>(QStringLiteral("add_holiday_button"));
    QTest::mouseClick(add, Qt::LeftButton);
    QTest::mouseClick(add, Qt::LeftButton);
    // Looked up after both clicks, because the rows' edit fields exist only once they have been
    // added. Equal indexes in the two lists belong to the same holiday.
    const auto starts = window->findChildren<QDateTimeEdit*>(QStringLiteral("holiday_start_edit"));
    const auto ends = window->findChildren<QDateEdit*>(QStringLiteral("holiday_end_edit"));
    QCOMPARE(starts.size(), 2);
    // Over the new year, and a second one that begins on its last day.
    starts[0]->setDateTime(QDateTime(QDate(2024, 12, 28), QTime(15, 0)));
    ends[0]->setDate(QDate(2024, 1, 4));
    starts[1]->setDateTime(QDateTime(QDate(2024, 1, 4), QTime(18, 0)));
    ends[1]->setDate(QDate(2024, 1, 6));
    m_sim->clear_requests();
    click_save(window);
    QCOMPARE(label_text(window, "problems_label"),
             QStringLiteral("Die Urlaubszeiten 28.12. 15:00 bis 04.01. und 04.01. 18:00 bis "
                            "06.01. überschneiden sich."));
    QCOMPARE(label_text(window, "status_label"), QStringLiteral("Nicht gespeichert."));
    // The overlap is found before anything is sent, so a rejected entry causes no request at all.
    QCOMPARE(request_targets(*m_sim), QStringList());

    // Moving the second holiday to February removes the overlap; the first one stays as entered.
    starts[1]->setDateTime(QDateTime(QDate(2024, 2, 10), QTime(8, 0)));
    ends[1]->setDate(QDate(2024, 2, 17));
    window->findChild<QCheckBox*>(QStringLiteral("summer_box"))->setChecked(true);
    click_save(window);
    keep_picture(window, "holidays.png");
    QCOMPARE(label_text(window, "problems_label"), QString());
    QCOMPARE(label_text(window, "status_label"),
             QStringLiteral("Urlaub und Sommer für Wohnzimmer Heizung gespeichert."));
    const HeatingConfiguration saved = configuration();
    QCOMPARE(saved.holidays.periods.size(), std::size_t(2));
    // Minutes count from 1 January in a leap year: 28 December is its day 363, so 362 full days
    // lie before it, plus 15 hours. The end is smaller than the start, 4320 against 522180, which
    // marks a holiday running over the new year.
    QCOMPARE(saved.holidays.periods[0].start_minute, 362 * minutes_per_day + 15 * 60);
    // Stored as 00:00 of the last day, though that day still belongs to the holiday: the list
    // below reports it active at 06:30 on 4 January.
    QCOMPARE(saved.holidays.periods[0].end_minute, 3 * minutes_per_day);
    QVERIFY(saved.holidays.summer.enabled);
    // Monday 4 January is inside the first holiday.
    QCOMPARE(list_value("hkr/holidayactive"), QStringLiteral("1"));
    // Enabled is not the same as active: the summer period is switched on, but the clock stands in
    // January.
    QCOMPARE(list_value("hkr/summeractive"), QStringLiteral("0"));

    // While the holiday lasts, the offset cannot be changed.
    choose(QStringLiteral("dect301menu"), living_room_name, QStringLiteral("Temperatur-Korrektur"));
    auto* offset = shown_window<OffsetWindow>();
    QVERIFY(offset);
    QCOMPARE(label_text(offset, "lock_label"),
             QStringLiteral("Nur lesbar: Die Urlaubsschaltung ist aktiv."));
    QVERIFY(!offset->findChild<QPushButton*>(QStringLiteral("save_button"))->isEnabled());
}

void TestHeatingWindows::offset_is_saved()
{
    start();
    // The list gives the offset in tenths of a degree, so -10 is the -1.0 shown in the box.
    QCOMPARE(list_value("temperature/offset"), QStringLiteral("-10"));
    choose(QStringLiteral("dect301menu"), living_room_name, QStringLiteral("Temperatur-Korrektur"));
    auto* window = shown_window<OffsetWindow>();
    QVERIFY(window);
    auto* box = window->findChild<QDoubleSpinBox*>(QStringLiteral("offset_box"));
    QCOMPARE(box->value(), -1.0);
    box->setFocus();
    // One step is half a degree, from -1.0 to -1.5, which the list returns as -15 after saving.
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->text(), QStringLiteral("-1,5 °C"));
    click_save(window);
    keep_picture(window, "offset.png");
    QCOMPARE(label_text(window, "status_label"),
             QStringLiteral("Temperatur-Korrektur für Wohnzimmer Heizung gespeichert."));
    QCOMPARE(list_value("temperature/offset"), QStringLiteral("-15"));
}

void TestHeatingWindows::missing_right_says_so_once()
{
    Options options;
    // Login still works for this user; only access to the configuration is refused.
    options.may_configure = false;
    start("8.2x", options);
    choose(QStringLiteral("dect301menu"), living_room_name, QStringLiteral("Heizplan"));
    QCOMPARE(m_state.work.status_info_label->text(), rights_text);
    QVERIFY(!shown_window<ConfigurationWindow>());
    QCOMPARE(request_targets(*m_sim).size(), 4); // the request, a new login, the request again
    m_sim->clear_requests();
    // Cleared so that the next comparison cannot pass on the text left by the first attempt.
    set_status_text(m_state.work, QString());
    choose(QStringLiteral("dect301menu"), living_room_name, QStringLiteral("Urlaub und Sommer"));
    QCOMPARE(m_state.work.status_info_label->text(), rights_text);
    // The second refusal costs a single request: neither the login nor the repeat happens again.
    QCOMPARE(request_targets(*m_sim).size(), 1);
    QVERIFY(text_of(m_err).contains(QStringLiteral("status 403 with a fresh session")));
    // The session went in a header; no line shows it.
    QVERIFY(!text_of(m_err).contains(m_state.router.sid));
    QVERIFY(!text_of(m_out).contains(m_state.router.sid));
}

void TestHeatingWindows::locked_unit_is_read_only_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("reason");
    const QString api = QStringLiteral("Nur lesbar: Die Bedienung über die Fritz-Box und Apps ist "
                                       "für dieses Gerät gesperrt.");
    // The living room's is the first thermostat of the demo with these.
    const QByteArray open = "<komfort>42</komfort>\n            <lock>0</lock>";
    const QByteArray locked = "<komfort>42</komfort>\n            <lock>1</lock>";
    QTest::newRow("API lock, plan") << open << locked << "Heizplan" << api;
    QTest::newRow("API lock, holidays") << open << locked << "Urlaub und Sommer" << api;
}

void TestHeatingWindows::locked_unit_is_read_only()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, entry);
    QFETCH(QString, reason);
    start("8.2x", {}, from, to);
    choose(QStringLiteral("dect301menu"), living_room_name, entry);
    // The rows open different windows, so the lookup uses their common base type.
    auto* window = shown_window<ConfigurationWindow>();
    QVERIFY(window);
    QCOMPARE(label_text(window, "lock_label"), reason);
    QVERIFY(!window->findChild<QPushButton*>(QStringLiteral("save_button"))->isEnabled());
    // Only the plan window has a chart; the holiday row skips this block.
    if (auto* chart = window->findChild<WeekChart*>()) {
        const std::vector<SwitchTime> before = chart->switch_times();
        chart->setFocus();
        // On an unlocked unit these keys would move the chosen time and then delete its period.
        // Here both must leave the list as it was.
        QTest::keyClick(chart, Qt::Key_Right);
        QTest::keyClick(chart, Qt::Key_Delete);
        QVERIFY(chart->switch_times() == before);
    }
    m_sim->clear_requests();
    // Called directly because the disabled button takes no click. It shows that save() itself
    // sends nothing for a locked unit, whatever the state of the button.
    window->save();
    QCOMPARE(request_targets(*m_sim), QStringList());
}

// Supplies main() with a QApplication. The moc output is included after it because a Q_OBJECT
// class defined in a .cpp file needs its generated code in the same translation unit.
QTEST_MAIN(TestHeatingWindows)
#include "test_heating_windows.moc"
