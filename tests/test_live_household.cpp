/*
 * Checks how the household view follows changes made elsewhere, on three levels. Two device lists
 * are compared for the notices they give, the refresh rules are driven with made-up times and no
 * waiting, and the window runs against a simulated router. The window tests go through start(),
 * which shortens the interval, shows the window and clears the request log, so their counts begin
 * after start-up. They change devices through the simulator's control page and then wait with a
 * time limit for a refresh to show it. Requests, status line, notices and diagnostics tell what
 * happened.
 */
#include "app/app_state.h"
#include "devices/colored_menu.h"
#include "devices/device_changes.h"
#include "devices/device_menus.h"
#include "devices/live_refresh.h"
#include "devices/refresh_rules.h"
#include "router/http_client.h"
#include "router_sim.h"
#include "shell/startup.h"
#include "support/test_env.h"
#include "support/window_fixture.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThreadPool>
#include <QtTest>

using routersim::Fault;
using routersim::Options;
using routersim::Simulator;

namespace {

// present and state are "0" or "1". The four values go in with one arg() call, which replaces the
// markers in a single pass, so a name or identifier containing a percent sign is not expanded
// again.
QString plug(const QString& name, const QString& ain, const QString& present, const QString& state)
{
    return QStringLiteral("<device identifier=\"%2\" functionbitmask=\"35712\" "
                          "productname=\"FRITZ!DECT 200\"><present>%3</present><name>%1</name>"
                          "<switch><state>%4</state></switch></device>")
        .arg(name, ain, present, state);
}

// The identifier is fixed, so a list should hold one such sensor at most;
// notice_once_and_not_for_what_was_so() addresses it by that identifier.
QString contact(const QString& name, const QString& alert)
{
    return QStringLiteral("<device identifier=\"15282 1-1\" functionbitmask=\"8208\" "
                          "productname=\"FRITZ!DECT 350\"><present>1</present><name>%1</name>"
                          "<alert><state>%2</state></alert></device>")
        .arg(name, alert);
}

// A thermostat by its product name; window, boost and battery low are 0 or 1.
QString thermostat(const QString& window, const QString& boost, const QString& battery_low)
{
    // The present element must keep exactly this spelling: a row of changes_data() turns the
    // thermostat unreachable by replacing that text, and a replacement that matches nothing would
    // leave it reachable.
    return QStringLiteral("<device identifier=\"09995 1\" functionbitmask=\"320\" "
                          "productname=\"FRITZ!DECT 301\"><present>1</present><name>Bad "
                          "Heizung</name><battery>70</battery><batterylow>%3</batterylow>"
                          "<temperature><celsius>215</celsius></temperature><hkr><tist>43</tist>"
                          "<tsoll>42</tsoll><windowopenactiv>%1</windowopenactiv>"
                          "<boostactive>%2</boostactive></hkr></device>")
        .arg(window, boost, battery_low);
}

// Wraps the devices in a list element and reads them with the program's own parser. An empty
// string gives a list without devices, which the rows for new and vanished devices use.
std::vector<DeviceSnapshot> snapshot(const QString& devices)
{
    return read_snapshot(
        QStringLiteral("<devicelist version=\"1\">%1</devicelist>").arg(devices).toUtf8());
}

// Keeps the order of the changes, so a comparison of the texts also checks the order in which
// notices are given.
QStringList notices(const std::vector<DeviceChange>& changes)
{
    QStringList texts;
    for (const DeviceChange& change : changes)
        texts << notice_text(change);
    return texts;
}

const QString kaffee_ain = QStringLiteral("11657 1");
const QString fernseher_ain = QStringLiteral("11657 2");
const QString neu_ain = QStringLiteral("11657 3");

// Kaffee starts switched on, Fernseher switched off, and Neu unreachable and so without a menu
// entry. The sensor has to stay last, because notice_once_and_not_for_what_was_so() finds it with
// devices().back().
std::string live_household(const QString& alert)
{
    return (QStringLiteral("<scenario><devicelist version=\"1\">") +
            plug(QStringLiteral("Kaffee"), kaffee_ain, "1", "1") +
            plug(QStringLiteral("Fernseher"), fernseher_ain, "1", "0") +
            plug(QStringLiteral("Neu"), neu_ain, "0", "0") + contact("Fenster Bad", alert) +
            QStringLiteral("</devicelist></scenario>"))
        .toStdString();
}

// Counts since the log was last cleared, which start() does at its end. Requests whose reply is
// held back or left out count as well.
int list_requests(const Simulator& sim)
{
    return int(request_targets(sim).filter(QStringLiteral("getdevicelistinfos")).size());
}

// Compares the label as plain_label() gives it and returns the first match, or null when there is
// none. Separators are passed over.
QAction* entry_named(QMenu* menu, const QString& label)
{
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator() && plain_label(action) == label)
            return action;
    }
    return nullptr;
}

// Looks in the menu of the plugs alone, by identifier and not by label, since the label changes
// when a device becomes unreachable. Returns null for a device that has no entry.
QAction* device_entry(const AppState& state, const QString& ain)
{
    return entry_of_device(product_menu(state, "dect200menu"), ain);
}

// The simulator's control page, as a script or a second client would call it.
void change_from_outside(const Simulator& sim, const char* what, const QString& ain)
{
    // Both values go in with one arg() call. The encoded identifier contains %20, as in 11657%201,
    // which a second call could take for a place marker.
    const QString url =
        QString::fromStdString(sim.base_url()) +
        QStringLiteral("/kivaro-sim/change?what=%1&ain=%2")
            .arg(QLatin1String(what), QString::fromLatin1(QUrl::toPercentEncoding(ain)));
    QCOMPARE(http_get(url, HttpOptions{}).status, 200L);
}

} // namespace

// The tests named changes and rules_ work without a simulator; the others call start() first. The
// fixture holds the state, the simulator and the two output streams that the slots share.
class TestLiveHousehold : public WindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void changes_data();
    void changes();
    void rules_hold_back_data();
    void rules_hold_back();
    void rules_timer_and_opening();
    void rules_back_off_with_one_line();

    void outside_switch_shows_then_einschalten_sends_on();
    void gone_greyed_out_and_back();
    void refresh_and_operation_never_overlap();
    void closing_cuts_off_a_refresh_left_unanswered();
    void failed_refresh_backs_off_with_one_diagnostic();
    void no_refresh_while_renewals_paused();
    void opening_refreshes_a_stale_list();
    void ended_session_is_renewed_once();
    void notice_once_and_not_for_what_was_so();
    void saved_login_applies_at_once_data();
    void saved_login_applies_at_once();
    void interval_and_tray_as_stored_data();
    void interval_and_tray_as_stored();

private:
    // The alert argument is the sensor's state at start-up; "1" starts with an alarm already
    // raised.
    void start(int refresh_seconds, const QString& alert = QStringLiteral("0"));
};

void TestLiveHousehold::init()
{
    start_fresh();
}

void TestLiveHousehold::cleanup()
{
    finish();
}

// Brings up simulator, program and window in the order they depend on each other: the router
// address must be set before run_startup() logs in, and the interval can be shortened only after
// start-up has taken the stored one. An interval of 0 turns the timer off.
void TestLiveHousehold::start(int refresh_seconds, const QString& alert)
{
    m_sim = std::make_unique<Simulator>(Options{}, live_household(alert));
    m_sim->start();
    use_test_router(m_state, m_sim->base_url(), m_out, m_err);
    run_startup(m_state);
    QVERIFY(m_state.router.sid != no_session_id);
    // Start-up took the stored interval, 30 s; tests cannot wait for that.
    QCOMPARE(live_refresh(m_state)->rules().interval_seconds(), 30);
    live_refresh(m_state)->set_interval(refresh_seconds);
    // The window has to be visible, because the rules hold back refreshes by timer while nobody
    // watches.
    show_window(m_state);
    // A marker text: a test that still finds it later knows that no refresh or failure has written
    // to the status line.
    set_status_text(m_state.work, QStringLiteral("vorher"));
    // Comes last, so that the list read by start-up itself is not counted.
    m_sim->clear_requests();
}

void TestLiveHousehold::changes_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("expected");

    const QString on = plug("Kaffee", kaffee_ain, "1", "1");
    const QString off = plug("Kaffee", kaffee_ain, "1", "0");
    const QString gone = plug("Kaffee", kaffee_ain, "0", "1");
    QTest::newRow("nothing changed")
        << on + contact("Fenster Bad", "0") << on + contact("Fenster Bad", "0") << QStringList();
    // Switching is no reason for a notice, only for a new colour in the menus; the expected list
    // is therefore empty.
    QTest::newRow("switched: the menus show it") << on << off << QStringList();
    QTest::newRow("alarm raised") << contact("Fenster Bad", "0") << contact("Fenster Bad", "1")
                                  << QStringList{"Fenster Bad: Alarm"};
    QTest::newRow("alarm still raised")
        << contact("Fenster Bad", "1") << contact("Fenster Bad", "1") << QStringList();
    // Notices tell of an alarm beginning. Its end is silent, whereas for boost it is the other way
    // round: the end is told and the start is not.
    QTest::newRow("alarm over") << contact("Fenster Bad", "1") << contact("Fenster Bad", "0")
                                << QStringList();
    QTest::newRow("window opened") << thermostat("0", "0", "0") << thermostat("1", "0", "0")
                                   << QStringList{"Bad Heizung: Fenster offen"};
    QTest::newRow("battery low") << thermostat("0", "0", "0") << thermostat("0", "0", "1")
                                 << QStringList{"Bad Heizung: Batterie schwach"};
    QTest::newRow("boost ended") << thermostat("0", "1", "0") << thermostat("0", "0", "0")
                                 << QStringList{"Bad Heizung: Boost beendet"};
    QTest::newRow("boost started")
        << thermostat("0", "0", "0") << thermostat("0", "1", "0") << QStringList();
    QTest::newRow("unreachable") << on << gone << QStringList{"Kaffee: nicht erreichbar"};
    // The newer list also has the window open and the battery low, but for a device out of reach
    // only its absence is told.
    QTest::newRow("unreachable: its last values do not count")
        << thermostat("0", "0", "0")
        << thermostat("1", "0", "1").replace("<present>1</present>", "<present>0</present>")
        << QStringList{"Bad Heizung: nicht erreichbar"};
    QTest::newRow("reachable again") << gone << on << QStringList{"Kaffee: wieder erreichbar"};
    // A device missing from the newer list counts as unreachable. In the next row it was
    // unreachable already, so leaving the list changes nothing and gives no notice.
    QTest::newRow("left the list")
        << on + contact("Fenster Bad", "0") << contact("Fenster Bad", "0")
        << QStringList{"Kaffee: nicht erreichbar"};
    QTest::newRow("absent one left the list") << gone << QString() << QStringList();
    // A device seen for the first time has no earlier values to compare with, so its alarm, open
    // window and low battery are taken as given.
    QTest::newRow("new device: what it is was so before")
        << QString() << contact("Fenster Bad", "1") + thermostat("1", "0", "1") << QStringList();
    // The sensor comes first in the old list and last in the new one, and its notice comes last
    // too. Within one device the open window is told before the ended boost.
    QTest::newRow("several, in the newer list's order")
        << contact("Fenster Bad", "0") + thermostat("0", "1", "0")
        << thermostat("1", "0", "0") + contact("Fenster Bad", "1")
        << QStringList{
               "Bad Heizung: Fenster offen", "Bad Heizung: Boost beendet", "Fenster Bad: Alarm"};
    // Only the plug 11657 9 drops out, while 11657 1 stays. Matching by name would confuse the
    // two.
    QTest::newRow("same name, told apart by identifier")
        << on + plug("Kaffee", "11657 9", "1", "0") << on + plug("Kaffee", "11657 9", "0", "0")
        << QStringList{"Kaffee: nicht erreichbar"};
}

void TestLiveHousehold::changes()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QStringList, expected);
    QCOMPARE(notices(device_changes(snapshot(before), snapshot(after))), expected);
}

// Starts from conditions under which both causes may refresh and spoils one at a time, so a
// failing row points to the one rule that broke.
void TestLiveHousehold::rules_hold_back_data()
{
    QTest::addColumn<RefreshConditions>("conditions");
    QTest::addColumn<bool>("in_flight");
    QTest::addColumn<bool>("timer");
    QTest::addColumn<bool>("opening");

    const RefreshConditions ready{
        .logged_in = true, .operation_running = false, .renewals_paused = false, .watched = true};
    QTest::newRow("ready") << ready << false << true << true;
    RefreshConditions changed = ready;
    changed.operation_running = true;
    QTest::newRow("an operation waits for the router") << changed << false << false << false;
    changed = ready;
    changed.renewals_paused = true;
    QTest::newRow("renewals paused") << changed << false << false << false;
    changed = ready;
    changed.logged_in = false;
    QTest::newRow("not logged in (refused or blocked)") << changed << false << false << false;
    QTest::newRow("a refresh under way") << ready << true << false << false;
    // A hidden window stops the timer but not an opening, as the user is then about to look at the
    // list.
    changed = ready;
    changed.watched = false;
    QTest::newRow("window hidden: only an opening") << changed << false << false << true;
}

void TestLiveHousehold::rules_hold_back()
{
    QFETCH(RefreshConditions, conditions);
    QFETCH(bool, in_flight);
    QFETCH(bool, timer);
    QFETCH(bool, opening);

    RefreshRules rules;
    // The list dates from 0 and is 60 s old when asked about, past both the 30 s interval and the
    // 10 s limit for an opening. Whatever is refused is thus refused because of the conditions or
    // the refresh under way.
    rules.succeeded(0);
    if (in_flight)
        rules.started(30'000);
    const qint64 later = 60'000;
    QCOMPARE(rules.may_start(RefreshCause::timer, later, conditions), timer);
    QCOMPARE(rules.may_start(RefreshCause::opening, later, conditions), opening);
}

// Times are passed in as milliseconds, so the limits are tested to the millisecond. The timer may
// start exactly when the interval is over, 1'000 + 30'000 = 31'000.
void TestLiveHousehold::rules_timer_and_opening()
{
    const RefreshConditions ready{
        .logged_in = true, .operation_running = false, .renewals_paused = false, .watched = true};
    RefreshRules rules;
    rules.succeeded(1'000);
    QCOMPARE(rules.next_check(1'000, ready), std::optional<qint64>(30'000));
    QVERIFY(!rules.may_start(RefreshCause::timer, 30'999, ready));
    QVERIFY(rules.may_start(RefreshCause::timer, 31'000, ready));
    // For an opening the list must be older than 10 s: at 11'000 it is exactly 10 s old and still
    // good enough, at 11'001 it is not.
    QVERIFY(!rules.may_start(RefreshCause::opening, 11'000, ready));
    QVERIFY(rules.may_start(RefreshCause::opening, 11'001, ready));

    RefreshConditions busy = ready;
    busy.operation_running = true;
    // The refresh is due but held back, so the next look comes after the short retry time and not
    // after a whole interval.
    QCOMPARE(rules.next_check(31'000, busy), std::optional<qint64>(blocked_retry_ms));

    rules.started(31'000);
    // While a refresh is under way there is no next check; its end decides when the next one is.
    QCOMPARE(rules.next_check(31'000, ready), std::nullopt);
    rules.succeeded(31'050);
    // The interval counts from the start of a refresh, not from its end: 31'000 + 30'000 - 31'050
    // = 29'950. Counting from the end would let the refreshes drift by the time each reply takes.
    QCOMPARE(rules.next_check(31'050, ready), std::optional<qint64>(29'950));

    // Interval 0 leaves no check to plan and refuses the timer however old the list is, but an
    // opening still refreshes.
    rules.set_interval(0);
    QCOMPARE(rules.next_check(100'000, ready), std::nullopt);
    QVERIFY(!rules.may_start(RefreshCause::timer, 100'000, ready));
    QVERIFY(rules.may_start(RefreshCause::opening, 100'000, ready));
}

void TestLiveHousehold::rules_back_off_with_one_line()
{
    const RefreshConditions ready{
        .logged_in = true, .operation_running = false, .renewals_paused = false, .watched = true};
    RefreshRules rules;
    rules.succeeded(0);
    qint64 now = 30'000;
    QStringList lines;
    QList<qint64> waits;
    // Each round tries, fails and moves the time on to the end of the wait, where the next try
    // must be allowed again.
    for (int attempt = 0; attempt < 6; ++attempt) {
        QVERIFY(rules.may_start(RefreshCause::timer, now, ready));
        rules.started(now);
        // failed() hands out a line for the first failure of a series and nothing for those after
        // it, so a router that stays away does not fill the error output.
        if (const std::optional<QString> line = rules.failed(QStringLiteral("status 503")))
            lines << *line;
        waits << rules.delay_ms();
        // The wait after a failure holds for an opening too, up to its last millisecond; otherwise
        // every opening would ask a router that is in trouble.
        QVERIFY(!rules.may_start(RefreshCause::opening, now + rules.delay_ms() - 1, ready));
        now += rules.delay_ms();
    }
    // The wait doubles from the 30 s interval, 60, 120, 240, and stops at 300 s, where doubling
    // again would give 480.
    QCOMPARE(waits, QList<qint64>({60'000, 120'000, 240'000, 300'000, 300'000, 300'000}));
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines[0].contains(QStringLiteral("status 503")));

    rules.started(now);
    // The first success after failures gives one line and resets the wait to the interval. The
    // success after that has nothing to tell.
    QCOMPARE(rules.succeeded(now + 10), std::optional<QString>("device list refresh works again"));
    QCOMPARE(rules.delay_ms(), 30'000);
    rules.started(now + 30'010);
    QCOMPARE(rules.succeeded(now + 30'020), std::nullopt);
}

// The entry is looked up once and used across refreshes, so a refresh has to update the existing
// action and must not replace it.
void TestLiveHousehold::outside_switch_shows_then_einschalten_sends_on()
{
    start(1);
    QAction* entry = device_entry(m_state, fernseher_ain);
    QVERIFY(entry);
    QCOMPARE(entry_background(entry), state_off_colour);

    change_from_outside(*m_sim, "on", fernseher_ain);
    // 2.5 s leaves room for two refreshes at the interval of 1 s, in case the first one was
    // already under way when the plug was switched.
    QTRY_COMPARE_WITH_TIMEOUT(entry_background(entry), state_on_colour, 2500);
    QCOMPARE(m_state.work.status_info_label->text(), QStringLiteral("vorher"));

    m_sim->clear_requests();
    // The plug is on already. "Einschalten" must send setswitchon, which leaves it on; a toggle
    // would switch it off.
    trigger(entry_named(entry->menu(), QStringLiteral("Einschalten")));
    const QString ain = QStringLiteral("11657%202");
    // Narrowed to commands that set something, because refreshes by the timer and state reads may
    // lie between them.
    const QStringList sent = request_targets(*m_sim).filter(QStringLiteral("switchcmd=set"));
    QCOMPARE(sent,
             QStringList{command_page + "setswitchon&ain=" + ain + "&sid=" + m_state.router.sid});
    QCOMPARE(m_sim->device_state(fernseher_ain.toStdString()), "1");
    QCOMPARE(m_state.work.status_info_label->text(), QStringLiteral("Fernseher Eingeschaltet"));

    trigger(entry_named(entry->menu(), QStringLiteral("Ausschalten")));
    QCOMPARE(m_sim->device_state(fernseher_ain.toStdString()), "0");
    QCOMPARE(entry_background(entry), state_off_colour);
    QVERIFY2(m_err.str().empty(), m_err.str().c_str());
}

void TestLiveHousehold::gone_greyed_out_and_back()
{
    start(1);
    QAction* entry = device_entry(m_state, kaffee_ain);
    QVERIFY(entry);
    // Neu is unreachable at start-up and has no entry yet; it gets one when a later list reports
    // it present.
    QVERIFY(!device_entry(m_state, neu_ain));

    change_from_outside(*m_sim, "gone", kaffee_ain);
    change_from_outside(*m_sim, "back", neu_ain);
    QTRY_VERIFY_WITH_TIMEOUT(!entry->isEnabled(), 2500);
    QCOMPARE(entry->text(), QStringLiteral("Kaffee (nicht erreichbar)"));
    // An unreachable device has no colour at all, since its last known state may no longer be
    // true.
    QVERIFY(!entry_background(entry).isValid());
    QAction* added = device_entry(m_state, neu_ain);
    QVERIFY(added);
    QCOMPARE(entry_background(added), state_off_colour);
    QVERIFY(entry_named(added->menu(), QStringLiteral("Einschalten")));
    // Without a tray, notices go to the status line, the last one showing.
    QVERIFY(text_of(m_out).contains(QStringLiteral("notice: Kaffee: nicht erreichbar\n")));
    QVERIFY(text_of(m_out).contains(QStringLiteral("notice: Neu: wieder erreichbar\n")));

    change_from_outside(*m_sim, "back", kaffee_ain);
    QTRY_VERIFY_WITH_TIMEOUT(entry->isEnabled(), 2500);
    QCOMPARE(entry->text(), QStringLiteral("Kaffee"));
    // The colour comes back from the new list: the plug was on before it vanished and the
    // simulator still reports it on.
    QCOMPARE(entry_background(entry), state_on_colour);
    QCOMPARE(m_state.work.status_info_label->text(), QStringLiteral("Kaffee: wieder erreichbar"));
}

// An operation chosen while a refresh waits for the router sends its
// command only once the list has arrived.
void TestLiveHousehold::refresh_and_operation_never_overlap()
{
    start(1);
    // Holds back the reply to the list, which keeps a refresh under way for as long as the test
    // needs it.
    ReplyGate gate(*m_sim, {"getdevicelistinfos"});
    QTRY_VERIFY_WITH_TIMEOUT(!gate.held().empty(), 2500);

    QStringList sent_while_held;
    // Has to be set before the entry is triggered: the operation waits for the refresh, and the
    // refresh ends only when this timer opens the gate. The requests are noted first, to show that
    // 300 ms of waiting sent no command. With the gate as context the timer cannot fire after the
    // gate is gone.
    QTimer::singleShot(300, &gate, [&] {
        sent_while_held = request_targets(*m_sim);
        gate.release();
    });
    trigger(entry_named(device_entry(m_state, kaffee_ain)->menu(), QStringLiteral("An/Aus")));

    QCOMPARE(sent_while_held.filter(QStringLiteral("setswitchtoggle")), QStringList());
    const QStringList sent = request_targets(*m_sim);
    const auto list_at = sent.indexOf(QRegularExpression(QStringLiteral(".*getdevicelistinfos.*")));
    const auto toggle_at = sent.indexOf(QRegularExpression(QStringLiteral(".*setswitchtoggle.*")));
    QVERIFY(list_at >= 0);
    QVERIFY(toggle_at > list_at);
    QCOMPARE(m_state.work.status_info_label->text(), QStringLiteral("Kaffee Ausgeschaltet"));
}

// Closing Kivaro while a refresh waits for a router that has stopped
// answering ends the request at once: the program's exit has nothing left to
// wait for, however long the refresh would have waited.
void TestLiveHousehold::closing_cuts_off_a_refresh_left_unanswered()
{
    start(1);
    // Ten times the 2 s allowed below, so the test can pass only if closing ends the request and
    // not because the request timed out.
    m_state.router.inactivity_timeout_seconds = 20;
    m_sim->set_fault("getdevicelistinfos", Fault{200, "", true, false});
    // The request must have reached the router before the window closes; otherwise there would be
    // nothing to cut off.
    QTRY_COMPARE_WITH_TIMEOUT(list_requests(*m_sim), 1, 2500);

    QElapsedTimer clock;
    clock.start();
    delete m_state.app;
    // Cleared so that nothing reaches the deleted window through the state.
    m_state.app = nullptr;
    // What the application waits for as it ends.
    const bool done = QThreadPool::globalInstance()->waitForDone(2000);
    qInfo("the exit waited %lld ms for the refresh", clock.elapsed());
    QVERIFY(done);
}

void TestLiveHousehold::failed_refresh_backs_off_with_one_diagnostic()
{
    start(1);
    m_sim->set_fault("getdevicelistinfos", Fault{503, "busy"});
    // Tries at 1 s and 3 s (twice the interval after the first failure).
    QTest::qWait(3500);
    // The first failure doubles the wait to 2 s and the second to 4 s, so the third try is due at
    // about 7 s, well after the 3.5 s waited here.
    QCOMPARE(list_requests(*m_sim), 2);
    QStringList lines = text_of(m_err).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(QStringLiteral("device list refresh failed: router answered "
                                              "getdevicelistinfos with status 503")),
             qPrintable(lines[0]));
    QCOMPARE(m_state.work.status_info_label->text(), QStringLiteral("vorher"));

    m_sim->clear_faults();
    // Getting well does not shorten a wait that has begun: the third try still comes at its
    // planned time, which the 5 s allow for.
    QTRY_COMPARE_WITH_TIMEOUT(list_requests(*m_sim), 3, 5000);
    QTRY_VERIFY(text_of(m_err).contains(QStringLiteral("device list refresh works again")));
    lines = text_of(m_err).split(u'\n', Qt::SkipEmptyParts);
    // One line for the series of failures and one for the recovery, however many tries lay
    // between.
    QCOMPARE(lines.size(), 2);
}

void TestLiveHousehold::no_refresh_while_renewals_paused()
{
    start(1);
    m_state.router.renewal_refused.start();
    // Long enough for two refreshes at the interval of 1 s, so a count of 0 means they were held
    // back.
    QTest::qWait(2500);
    QCOMPARE(list_requests(*m_sim), 0);
    trigger(m_state.app->findChild<QAction*>(QStringLiteral("overview_action")));
    QTest::qWait(100);
    QCOMPARE(list_requests(*m_sim), 0);
}

// Interval 0: only opening "Gerät" reads the list, and only one older than 10 s.
void TestLiveHousehold::opening_refreshes_a_stale_list()
{
    start(0);
    // The list was read at start-up moments ago and is still fresh, so this opening must not ask
    // for it.
    m_state.devicemenu->popup(QPoint(0, 0));
    m_state.devicemenu->hide();
    QTest::qWait(200);
    QCOMPARE(list_requests(*m_sim), 0);

    // Together with the 200 ms above this puts the age of the list past the limit, not just on it.
    // The count stays 0 meanwhile because time alone triggers nothing at interval 0.
    QTest::qWait(int(stale_after_ms));
    QCOMPARE(list_requests(*m_sim), 0);
    m_state.devicemenu->popup(QPoint(0, 0));
    QTRY_COMPARE(list_requests(*m_sim), 1);
    m_state.devicemenu->hide();
    // The list has just been renewed, so opening the menu a second time finds it fresh and sends
    // nothing.
    m_state.devicemenu->popup(QPoint(0, 0));
    m_state.devicemenu->hide();
    QTest::qWait(200);
    QCOMPARE(list_requests(*m_sim), 1);
}

// A refresh that finds the session ended logs in again, as a command does,
// and reads the list with the new session.
void TestLiveHousehold::ended_session_is_renewed_once()
{
    start(1);
    const QString old_sid = m_state.router.sid;
    m_sim->expire_sessions();
    // Gives the next list something to show: once the entry changes colour, a list read with the
    // new session has arrived and been applied.
    change_from_outside(*m_sim, "on", fernseher_ain);
    QTRY_COMPARE_WITH_TIMEOUT(
        entry_background(device_entry(m_state, fernseher_ain)), state_on_colour, 3000);
    QVERIFY(m_state.router.sid != old_sid && m_state.router.sid != no_session_id);
    const QStringList sent = request_targets(*m_sim);
    // Exactly one login answer was sent, so the expired session led to a single renewal and not to
    // one for each request.
    QCOMPARE(sent.filter(QStringLiteral("response=")).size(), 1);
    QVERIFY2(m_err.str().empty(), m_err.str().c_str());
}

void TestLiveHousehold::notice_once_and_not_for_what_was_so()
{
    start(1, QStringLiteral("1"));
    // Already so at start-up: never told.
    QTRY_VERIFY_WITH_TIMEOUT(list_requests(*m_sim) >= 2, 3000);
    QVERIFY(!text_of(m_out).contains(QStringLiteral("notice:")));
    QCOMPARE(m_state.work.status_info_label->text(), QStringLiteral("vorher"));

    change_from_outside(*m_sim, "calm", QStringLiteral("15282 1-1"));
    // Told only when a list has seen the sensor calm.
    QTRY_VERIFY_WITH_TIMEOUT(!live_refresh(m_state)->devices().back().alarm, 2500);
    change_from_outside(*m_sim, "alert", QStringLiteral("15282 1-1"));
    QTRY_COMPARE_WITH_TIMEOUT(
        m_state.work.status_info_label->text(), QStringLiteral("Fenster Bad: Alarm"), 2500);
    // Leaves time for at least one more list with the alarm still raised, which must not be told
    // again.
    QTest::qWait(1500);
    QCOMPARE(text_of(m_out).count(QStringLiteral("notice: Fenster Bad: Alarm")), 1);
    QVERIFY(list_requests(*m_sim) >= 2);
}

// A null address leaves the simulator's address in the form. The last row names an address where
// no one listens, so the simulator must receive no login at all.
void TestLiveHousehold::saved_login_applies_at_once_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("logged_in");

    QTest::newRow("the router's login")
        << "Passwort" << QString() << "Gespeichert. Angemeldet." << true;
    QTest::newRow("refused") << "falsch" << QString() << "Gespeichert. Anmeldung abgelehnt."
                             << false;
    QTest::newRow("nobody at the address")
        << "Passwort"
        << "http://127.0.0.1:1"
        << "Gespeichert. Fritz-Box unter http://127.0.0.1:1 nicht erreichbar." << false;
}

// "Speichern" logs in with the new login at once and fills the menus anew;
// a refused login is sent once and never again by itself.
void TestLiveHousehold::saved_login_applies_at_once()
{
    QFETCH(QString, password);
    QFETCH(QString, address);
    QFETCH(QString, status);
    QFETCH(bool, logged_in);

    start(1);
    trigger(m_state.app->findChild<QAction*>(QStringLiteral("login_action")));
    m_state.work.e2->setText(password);
    if (!address.isNull())
        m_state.work.e3->setText(address);
    // Cleared just before saving, so that the counts below belong to the new login alone.
    m_sim->clear_requests();
    QTest::mouseClick(m_state.work.wbutton, Qt::LeftButton);

    QCOMPARE(m_state.work.status_info_label->text(), status);
    QCOMPARE(m_state.router.sid != no_session_id, logged_in);
    // After a failed login the menus are empty: entries of the old session must not stay behind as
    // if they could still be used.
    QCOMPARE(bool(device_entry(m_state, kaffee_ain)), logged_in);
    QCOMPARE(list_requests(*m_sim), logged_in ? 1 : 0);
    // The new session asks all a start asks: REST, templates and routines.
    const QStringList targets = request_targets(*m_sim);
    for (const char* asked :
         {"/api/v0/smarthome/overview", "gettemplatelistinfos", "gettriggerlistinfos"})
        QCOMPARE(!targets.filter(QLatin1String(asked)).isEmpty(), logged_in);
    const auto responses = [this] {
        return request_targets(*m_sim).filter(QStringLiteral("response=")).size();
    };
    QCOMPARE(responses(), address.isNull() ? 1 : 0);
    // More than the 1 s interval set by start(), so a login repeated by a refresh would show up in
    // the count.
    QTest::qWait(1500);
    QCOMPARE(responses(), address.isNull() ? 1 : 0);
    // The form stored the default interval; logged out, nothing is read.
    QCOMPARE(list_requests(*m_sim), logged_in ? 1 : 0);
}

// "x" in the database stands for the default: 30 s is stored as "x", and so is a tray box left
// unchecked. An interval of 5 s is raised to 10 and stored that way.
void TestLiveHousehold::interval_and_tray_as_stored_data()
{
    QTest::addColumn<int>("typed");
    QTest::addColumn<bool>("tray");
    QTest::addColumn<QString>("data4");
    QTest::addColumn<QString>("data5");
    QTest::addColumn<int>("shown_next");

    QTest::newRow("the default") << 30 << false << "x"
                                 << "x" << 30;
    QTest::newRow("only on opening, in the tray") << 0 << true << "0"
                                                  << "1" << 0;
    QTest::newRow("a minute") << 60 << false << "60"
                              << "x" << 60;
    QTest::newRow("too often") << 5 << false << "10"
                               << "x" << 10;
}

void TestLiveHousehold::interval_and_tray_as_stored()
{
    QFETCH(int, typed);
    QFETCH(bool, tray);
    QFETCH(QString, data4);
    QFETCH(QString, data5);
    QFETCH(int, shown_next);

    start(1);
    QAction* login = m_state.app->findChild<QAction*>(QStringLiteral("login_action"));
    trigger(login);
    // The form shows the stored interval and not the 1 s of start(), which changed the running
    // rules without writing to the database.
    QCOMPARE(m_state.work.refresh_entry->value(), 30);
    QVERIFY(!m_state.work.tray_check->isChecked());
    m_state.work.refresh_entry->setValue(typed);
    m_state.work.tray_check->setChecked(tray);
    QTest::mouseClick(m_state.work.wbutton, Qt::LeftButton);
    QCOMPARE(live_refresh(m_state)->rules().interval_seconds(), shown_next);
    QCOMPARE(m_state.keep_running_in_tray, tray);
    {
        // A connection of its own name, so that looking into the database does not replace the
        // default connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "peek");
        db.setDatabaseName(QStringLiteral("Kivaro.db"));
        QVERIFY(db.open());
        QSqlQuery query(QStringLiteral("SELECT data4, data5 FROM tabel1 WHERE ID = 1"), db);
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), data4);
        QCOMPARE(query.value(1).toString(), data5);
    }
    // Possible only after the block above has ended: db and query must be gone before the
    // connection they use is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));

    // Lets pending events and deferred deletions run before the form is opened again.
    QTest::qWait(0);
    trigger(login);
    QCOMPARE(m_state.work.refresh_entry->value(), shown_next);
    QCOMPARE(m_state.work.tray_check->isChecked(), tray);

    // The next start refreshes at the stored interval.
    renew_state();
    // Does by hand what start() does in part: start() would bring up another simulator, insist on
    // 30 s and overwrite the interval that is to be checked.
    use_test_router(m_state, m_sim->base_url(), m_out, m_err);
    run_startup(m_state);
    QCOMPARE(live_refresh(m_state)->rules().interval_seconds(), shown_next);
    QCOMPARE(m_state.keep_running_in_tray, tray);
}

QTEST_MAIN(TestLiveHousehold)
#include "test_live_household.moc"
