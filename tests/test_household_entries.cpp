/*
 * Drives the application's menus against a router simulator and checks what the user would see and
 * what reaches the router. A test starts the demo household, or a changed copy of it, picks a menu
 * entry by its label, and then compares the recorded requests, the status text and the diagnostics
 * in m_err. The simulator's faults serve two ends: they refuse a command, or they answer it with a
 * prepared reply. They are set after the start where the menus must first be built from the normal
 * answers, and before it where start-up itself has to meet them.
 */
#include "devices/colored_menu.h"
#include "devices/live_refresh.h"
#include "devices/routine_menu.h"
#include "devices/value_slider.h"
#include "router_sim.h"
#include "shell/startup.h"
#include "support/demo_household.h"
#include "support/router_support.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

#include <cstring>

using routersim::Fault;
using routersim::Options;
using routersim::Simulator;

namespace {

// The routines' identifiers as the demo household has them. They go into the expected request
// targets, so they must match the demo letter for letter: this one is "Abends Licht an", the next
// "Frostschutz & Urlaub".
const QString abends = QStringLiteral("trg656785-3F8D8E59A");
const QString frostschutz = QStringLiteral("trg656785-3F8D8E59B");

// The demo household with `from` replaced by `to` in the entry of the device
// with that identifier, once.
std::string changed_in_device(std::string scenario,
                              const std::string& ain,
                              const std::string& from,
                              const std::string& to)
{
    // The search for `from` starts at the identifier, because the same element, such as
    // <lock>0</lock>, can stand in the entries of devices further up. `from` therefore has to come
    // after the identifier within the device's entry.
    const std::size_t device = scenario.find("identifier=\"" + ain + "\"");
    const std::size_t found = scenario.find(from, device);
    // An unknown identifier leaves `device` at npos, and a search that starts there finds nothing
    // either. Both cases end the run at once, so a changed demo cannot let a test go on with an
    // unlocked device.
    if (device == std::string::npos || found == std::string::npos)
        qFatal("no %s in the demo's %s", from.c_str(), ain.c_str());
    return scenario.replace(found, from.size(), to);
}

// The demo with the plug Kaffeemaschine locked in the router, Bad Heizung in
// holiday and Schlafzimmer Heizung in summer mode, and the buttons of
// Wohnzimmer Heizung locked.
std::string locked_household()
{
    // Each change looks its device up again by identifier, so the order of the four does not
    // matter, and a replacement of another length would not upset the later ones.
    std::string scenario = demo_scenario("8.x");
    scenario = changed_in_device(scenario, "11657 0240192", "<lock>0</lock>", "<lock>1</lock>");
    scenario = changed_in_device(scenario,
                                 "09995 0517495",
                                 "<holidayactive>0</holidayactive>",
                                 "<holidayactive>1</holidayactive>");
    scenario = changed_in_device(scenario,
                                 "13979 0878454",
                                 "<summeractive>0</summeractive>",
                                 "<summeractive>1</summeractive>");
    return changed_in_device(
        scenario, "09995 0523646", "<devicelock>0</devicelock>", "<devicelock>1</devicelock>");
}

// Puts a whole menu into one string, such as "[x] A | [ ] B", so that a single comparison covers
// the entries, their order and their check marks. The label comes from plain_label(), which gives
// "Frostschutz & Urlaub" where the action's own text has a doubled ampersand.
QString checked_entries(const QMenu* menu)
{
    QStringList entries;
    for (const QAction* action : menu->actions())
        entries << (action->isChecked() ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) +
                       plain_label(action);
    return entries.join(QStringLiteral(" | "));
}

QString getdeviceinfos(const QString& ain)
{
    // {sid} stays in the text until with_sid() is given the session's id. An identifier may hold
    // an encoded space, as in 05333%200077045-1: a single arg() inserts it unread, but a second
    // arg() chained behind it would take the %20 for a place marker.
    return QStringLiteral("getdeviceinfos&ain=%1&sid={sid}").arg(ain);
}

} // namespace

// Routines, a thermostat's next change, button presses, alarm states in
// words and locks, chosen in the demo household as the user chooses them.
class TestHouseholdEntries : public DemoHouseholdFixture
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each row of a table, not just once per test.
    // The tests therefore start their household themselves, and a switch made in one row is not
    // expected to show in the next.
    void init() { start_fresh(); }
    void cleanup() { finish(); }

    // Qt Test pairs the slots by name: x_data() fills the table, then x() runs once for each of
    // its rows. A renamed test needs its table renamed with it, or QFETCH finds no data.
    void routine_menu_follows_vorlage();
    void routine_switches_data();
    void routine_switches();
    void routine_refused_data();
    void routine_refused();
    void lists_follow_the_refresh();
    void open_menu_keeps_its_input();
    void no_routine_menu_data();
    void no_routine_menu();
    void next_change_data();
    void next_change();
    void last_button_press_data();
    void last_button_press();
    void alarm_in_words_data();
    void alarm_in_words();
    void locks_data();
    void locks();
    void lock_lifted_counts_after_the_refresh();
    void old_router_is_offered_no_timed_modes();
    void panel_names_its_device_data();
    void panel_names_its_device();
    void panel_closes_data();
    void panel_closes();
};

void TestHouseholdEntries::routine_menu_follows_vorlage()
{
    start_demo();
    // The order counts as well as the names: Routine has to come last, directly behind Vorlage.
    QCOMPARE(action_texts(m_state.menubar->actions()),
             QStringList({"Datei", "Info", QStringLiteral("Gerät"), "Vorlage", "Routine"}));
    QCOMPARE(checked_entries(m_state.routinemenu),
             QStringLiteral("[x] Abends Licht an | [ ] Frostschutz & Urlaub | [x] Morgens Kaffee"));
    // Qt reads a single ampersand in an action's text as the mark of a shortcut key and does not
    // show it. The name from the router must therefore be doubled on its way into the menu.
    QCOMPARE(m_state.routinemenu->actions().at(1)->text(), QStringLiteral("Frostschutz && Urlaub"));
}

// The request carries the state wanted, not a toggle: active=1 for a routine that is off, active=0
// for one that is on. The last column lists the whole menu, so a mark that changes on a
// neighbouring routine fails the row too.
void TestHouseholdEntries::routine_switches_data()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("entries");
    QTest::newRow("off to on") << QStringLiteral("Frostschutz & Urlaub")
                               << "settriggeractive&ain=" + frostschutz + "&active=1&sid={sid}"
                               << QStringLiteral("Routine Frostschutz & Urlaub eingeschaltet")
                               << QStringLiteral("[x] Abends Licht an | [x] Frostschutz & Urlaub | "
                                                 "[x] Morgens Kaffee");
    QTest::newRow("on to off") << "Abends Licht an"
                               << "settriggeractive&ain=" + abends + "&active=0&sid={sid}"
                               << "Routine Abends Licht an ausgeschaltet"
                               << QStringLiteral("[ ] Abends Licht an | [ ] Frostschutz & Urlaub | "
                                                 "[x] Morgens Kaffee");
}

// One request each; the check mark follows, and the router's list says the
// same when asked again.
void TestHouseholdEntries::routine_switches()
{
    QFETCH(QString, routine);
    QFETCH(QString, request);
    QFETCH(QString, status);
    QFETCH(QString, entries);
    start_demo();

    trigger(entry_labelled(m_state.routinemenu, routine));

    // The whole list of requests is compared, so a second request sent by the same click would
    // fail here. This has to come before routinelist() below, which asks the router again.
    QCOMPARE(request_targets(*m_sim), with_sid({request}, sid()));
    QCOMPARE(status_text(), status);
    QCOMPARE(checked_entries(m_state.routinemenu), entries);
    // The comparison above could be met by the menu's own mark alone. Reading the list anew
    // replaces it with the state the simulator holds, which shows that the switch arrived there.
    routinelist(m_state);
    QCOMPARE(checked_entries(m_state.routinemenu), entries);
    QCOMPARE(m_err.str(), std::string());
}

// The two refusals are told apart: a 400 is reported as a function this router does not have,
// while after a 500 the status text reads "vorher" and says nothing about routines.
void TestHouseholdEntries::routine_refused_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shown");
    QTest::newRow("400") << 400 << QStringLiteral("Diese Fritz-Box unterstützt Routinen nicht.");
    QTest::newRow("500") << 500 << "vorher";
}

// A refused switch keeps the check mark where the router has it.
void TestHouseholdEntries::routine_refused()
{
    QFETCH(int, status);
    QFETCH(QString, shown);
    start_demo();
    // Set after start_demo(), so the menu is already built with its normal marks, and the refusal
    // meets the switch command alone.
    m_sim->set_fault("settriggeractive", Fault{status, "", false, false});

    trigger(entry_labelled(m_state.routinemenu, QStringLiteral("Frostschutz & Urlaub")));

    QCOMPARE(status_text(), shown);
    // Qt flips the mark of a checkable action by itself when it is triggered. After a refusal the
    // mark must be put back, or the menu would show Frostschutz & Urlaub as on while the router
    // has it off.
    QCOMPARE(checked_entries(m_state.routinemenu),
             QStringLiteral("[x] Abends Licht an | [ ] Frostschutz & Urlaub | [x] Morgens Kaffee"));
    // One line of diagnostics is expected in both rows, also for the 400 that the status text
    // already explains.
    QCOMPARE(line_count(m_err), 1);
}

// The refresh of the device list reads the templates and routines anew.
void TestHouseholdEntries::lists_follow_the_refresh()
{
    start_demo();
    // With status 200 the fault is no failure but a prepared answer. Both lists get new names that
    // the demo does not have, so the old menus cannot pass for refreshed ones.
    m_sim->set_fault("gettriggerlistinfos",
                     Fault{200,
                           "<triggerlist version=\"1\"><trigger identifier=\"trg9\" active=\"1\">"
                           "<name>Neu am Abend</name></trigger></triggerlist>",
                           false,
                           false});
    m_sim->set_fault("gettemplatelistinfos",
                     Fault{200,
                           "<templatelist version=\"1\"><template identifier=\"tmp9\">"
                           "<name>Neue Vorlage</name></template></templatelist>",
                           false,
                           false});
    live_refresh(m_state)->set_interval(1);

    // The refresh runs from the event loop, so the test has to keep that loop going: the macro
    // does so and compares again until the menu matches or 5000 ms are over.
    QTRY_COMPARE_WITH_TIMEOUT(
        checked_entries(m_state.routinemenu), QStringLiteral("[x] Neu am Abend"), 5000);
    // Compared once, without waiting: it relies on the templates being in place by the time the
    // routine menu has changed. If the refresh read the two lists in the other order, this line
    // would have to wait as well.
    QCOMPARE(action_texts(m_state.templatemenu->actions()), QStringList{"Neue Vorlage"});
    QCOMPARE(m_err.str(), std::string());
}

// Someone choosing in an open menu loses no key to a wait for the lists.
void TestHouseholdEntries::open_menu_keeps_its_input()
{
    start_demo();
    // popup() returns at once and leaves the menu open, where exec() would hold the test until the
    // menu closes. The check below makes sure that it really is open, since otherwise the test
    // would say nothing about open menus.
    m_state.templatemenu->popup(QPoint(10, 10));
    QVERIFY(QApplication::activePopupWidget());
    m_sim->clear_requests();
    live_refresh(m_state)->set_interval(1);
    // The device list's own request shows that a refresh has taken place in spite of the open
    // menu. Without this wait, the two checks for missing requests could pass simply because
    // nothing had run yet.
    QTRY_VERIFY_WITH_TIMEOUT(
        !request_targets(*m_sim).filter(QStringLiteral("getdevicelistinfos")).isEmpty(), 5000);
    // A request that must not come cannot be waited for. The extra 300 ms give the template and
    // routine lists time to be asked for, if they were going to be.
    QTest::qWait(300);
    QVERIFY(request_targets(*m_sim).filter(QStringLiteral("gettemplatelistinfos")).isEmpty());
    QVERIFY(request_targets(*m_sim).filter(QStringLiteral("gettriggerlistinfos")).isEmpty());
    m_state.templatemenu->hide();
}

// Separates a failure from an empty household. A router that is too old and a 500 each give one
// line of diagnostics, whereas a well-formed list without routines is a proper answer and gives
// none. The Routine menu is missing in all three rows.
void TestHouseholdEntries::no_routine_menu_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("diagnostics");
    QTest::newRow("router before 7.39") << "old" << Fault{} << 1;
    QTest::newRow("error status") << "8.x" << Fault{500, "<triggerlist/>", false, false} << 1;
    QTest::newRow("no routines") << "8.x"
                                 << Fault{200, "<triggerlist version=\"1\"/>", false, false} << 0;
}

// No menu, and at most one diagnostic; the rest of start-up goes on.
void TestHouseholdEntries::no_routine_menu()
{
    QFETCH(QString, firmware);
    QFETCH(Fault, fault);
    QFETCH(int, diagnostics);
    // Built by hand instead of with start_demo(), because start-up itself reads the routine list:
    // the fault has to be in place before run_startup(). The array from toLatin1() lives only to
    // the end of this statement, so its pointer must not be kept in a variable.
    m_sim = std::make_unique<Simulator>(Options{}, demo_scenario(firmware.toLatin1().constData()));
    // A fault with status 200 and no body counts as "none" and is not set. The row with the empty
    // list still gets through, as its body is not empty.
    if (fault.status != 200 || !fault.body.empty())
        m_sim->set_fault("gettriggerlistinfos", fault);
    m_sim->start();
    use_test_router(m_state, m_sim->base_url(), m_out, m_err);
    run_startup(m_state);

    QCOMPARE(action_texts(m_state.menubar->actions()),
             QStringList({"Datei", "Info", QStringLiteral("Gerät"), "Vorlage"}));
    // Templates in their menu show that start-up did not stop at the routine list.
    QVERIFY(!m_state.templatemenu->actions().isEmpty());
    QCOMPARE(line_count(m_err), diagnostics);
    // With no diagnostics expected the text is empty and could not begin with this prefix, so the
    // check is left out for that row.
    if (diagnostics > 0)
        QVERIFY2(text_of(m_err).startsWith(QStringLiteral("routine list failed: ")),
                 qPrintable(text_of(m_err)));
}

// The wording follows the day of the change: later today gives the time alone, as in "ab 22:00",
// and the next day adds "morgen". The rows also take the entry through four different menus, the
// group's among them, where the request carries the group's own identifier.
void TestHouseholdEntries::next_change_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("status");
    QTest::newRow("301 tonight") << "dect301menu"
                                 << "Wohnzimmer Heizung" << getdeviceinfos(demo::wohnzimmer)
                                 << QStringLiteral("Wohnzimmer Heizung: ab 22:00 17,0 °C");
    // A thermostat without a plan is a normal answer: it gets a sentence of its own, and
    // next_change() still expects no diagnostics.
    QTest::newRow("301 without a plan") << "dect301menu"
                                        << "Bad Heizung" << getdeviceinfos(demo::bad)
                                        << QStringLiteral("Bad Heizung: keine geplante Änderung");
    QTest::newRow("Comet tomorrow") << "cometdectmenu"
                                    << "Kinderzimmer" << getdeviceinfos(demo::kinderzimmer)
                                    << QStringLiteral("Kinderzimmer: ab morgen 06:30 16,0 °C");
    QTest::newRow("302 by its functions")
        << "thermostatmenu"
        << "Schlafzimmer Heizung" << getdeviceinfos(demo::schlafzimmer)
        << QStringLiteral("Schlafzimmer Heizung: ab 13:30 20,0 °C");
    QTest::newRow("heating group") << "groupmenu"
                                   << "Heizungen Wohnung" << getdeviceinfos(demo::heizungen)
                                   << QStringLiteral("Heizungen Wohnung: ab 22:00 17,0 °C");
}

void TestHouseholdEntries::next_change()
{
    QFETCH(QString, menu);
    QFETCH(QString, device);
    QFETCH(QString, request);
    QFETCH(QString, status);
    start_demo();

    choose(menu, device, QStringLiteral("Nächste Änderung lesen"));

    QCOMPARE(request_targets(*m_sim), with_sid({request}, sid()));
    QCOMPARE(status_text(), status);
    QCOMPARE(m_err.str(), std::string());
}

void TestHouseholdEntries::last_button_press_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("status");
    // An empty reply leaves the demo's own answer in place. The row calls 06.01.2024 yesterday, so
    // the household's day is 7 January 2024 whatever the real date is: a press on that day shows
    // the time alone, an earlier one the date too.
    QTest::newRow("two buttons, one of them yesterday")
        << QString()
        << QStringLiteral("Flur Taster: oben rechts zuletzt um 10:02 gedrückt, oben "
                          "links zuletzt am 06.01.2024 um 11:00 gedrückt");
    // A button that is there but has an empty time stamp counts as not pressed. That is a readout
    // like the others, not an error.
    QTest::newRow("never pressed")
        << "<device><button id=\"5000\"><name>Flur Taster: Oben rechts</name>"
           "<lastpressedtimestamp></lastpressedtimestamp></button></device>"
        << QStringLiteral("Flur Taster: noch nie gedrückt");
}

void TestHouseholdEntries::last_button_press()
{
    QFETCH(QString, reply);
    QFETCH(QString, status);
    start_demo();
    if (!reply.isEmpty())
        m_sim->set_fault("getdeviceinfos", Fault{200, reply.toStdString(), false, false});

    // A single request has to bring all the buttons of the device, even though the sentence names
    // two of them.
    choose(QStringLiteral("dect440menu"),
           QStringLiteral("Flur Taster"),
           QStringLiteral("Letzten Tastendruck lesen"));

    QCOMPARE(request_targets(*m_sim), with_sid({getdeviceinfos(demo::taster)}, sid()));
    QCOMPARE(status_text(), status);
    QCOMPARE(m_err.str(), std::string());
}

// The identifier has a column of its own because it must appear as it does in the request, with
// the space encoded: 05333%200077045-1. An empty reply again means the demo's own answer.
void TestHouseholdEntries::alarm_in_words_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("ain");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("status");
    QTest::newRow("350 open") << "alarmmenu"
                              << "Fenster Bad" << demo::fenster_bad << QString()
                              << "Fenster Bad: offen";
    QTest::newRow("HAN-FUN contact closed")
        << "hanfunmenu" << QStringLiteral("Fensterkontakt Küche")
        << QStringLiteral("05333%200077045-1") << QString()
        << QStringLiteral("Fensterkontakt Küche: geschlossen");
    // State 2 has no words for a window contact. The text then falls back to the plain form with
    // the router's number in it, so the user still learns the state.
    QTest::newRow("a state without words stays as the router says it")
        << "alarmmenu"
        << "Fenster Bad" << demo::fenster_bad << "<device><alert><state>2</state></alert></device>"
        << "Fenster Bad-Alarm-Status 2";
}

void TestHouseholdEntries::alarm_in_words()
{
    QFETCH(QString, menu);
    QFETCH(QString, device);
    QFETCH(QString, ain);
    QFETCH(QString, reply);
    QFETCH(QString, status);
    start_demo();
    if (!reply.isEmpty())
        m_sim->set_fault("getdeviceinfos", Fault{200, reply.toStdString(), false, false});

    choose(menu, device, QStringLiteral("Zustand lesen"));

    QCOMPARE(request_targets(*m_sim), with_sid({getdeviceinfos(ain)}, sid()));
    QCOMPARE(status_text(), status);
    QCOMPARE(m_err.str(), std::string());
}

// The rows come in two sorts. Changes that a lock or a mode forbids expect an empty list of
// requests and a reason in the status text; readings, and changes under a mere lock of the
// buttons, expect their usual request.
void TestHouseholdEntries::locks_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("status");
    const QStringList nothing;
    QTest::newRow("switch locked in the router")
        << "dect200menu"
        << "Kaffeemaschine"
        << "An/Aus" << nothing << "Kaffeemaschine ist in der Fritz-Box gesperrt.";
    QTest::newRow("reading a locked switch goes on")
        << "dect200menu"
        << "Kaffeemaschine"
        << "Temperatur-Sensor lesen"
        << QStringList{"gettemperature&ain=" + demo::kaffeemaschine + "&sid={sid}"}
        << "Kaffeemaschine hat 21.5 Celsius";
    QTest::newRow("holiday: no target")
        << "dect301menu"
        << "Bad Heizung"
        << "Ziel-Temperatur festlegen" << nothing << "Bad Heizung ist im Urlaubsmodus.";
    QTest::newRow("holiday: no heating off")
        << "dect301menu"
        << "Bad Heizung"
        << "HeizungAus" << nothing << "Bad Heizung ist im Urlaubsmodus.";
    QTest::newRow("summer: no boost")
        << "thermostatmenu"
        << "Schlafzimmer Heizung"
        << "Boost" << nothing << "Schlafzimmer Heizung ist im Sommermodus.";
    // The buttons' lock concerns the keys on the device, not commands sent through the router, so
    // the request goes out. The value 253 in place of a temperature stands for off.
    QTest::newRow("buttons locked: Kivaro still switches off")
        << "dect301menu"
        << "Wohnzimmer Heizung"
        << "HeizungAus"
        << QStringList{"sethkrtsoll&ain=" + demo::wohnzimmer + "&sid={sid}&param=253"}
        << "Wohnzimmer Heizung wurde ausgeschaltet.";
    // The buttons' lock forbids nothing here, so the readout of the modes is where the user learns
    // of it. The next row shows that the sentence ends without it when the buttons are free.
    QTest::newRow("modes name the buttons' lock")
        << "dect301menu"
        << "Wohnzimmer Heizung"
        << "Modus lesen" << QStringList{getdeviceinfos(demo::wohnzimmer)}
        << QStringLiteral("Wohnzimmer Heizung: Boost aus, Fenster offen aus, Sommer aus, Urlaub "
                          "aus, Tasten am Gerät gesperrt");
    QTest::newRow("modes name holiday") << "dect301menu"
                                        << "Bad Heizung"
                                        << "Modus lesen" << QStringList{getdeviceinfos(demo::bad)}
                                        << "Bad Heizung: Boost aus, Fenster offen aus, Sommer "
                                           "aus, Urlaub an";
}

// A change that the router would refuse, or that the thermostat's mode
// would undo, sends nothing and says why; readings go on.
void TestHouseholdEntries::locks()
{
    QFETCH(QString, menu);
    QFETCH(QString, device);
    QFETCH(QString, entry);
    QFETCH(QStringList, requests);
    QFETCH(QString, status);
    start_household(locked_household());

    choose(menu, device, entry);

    QCOMPARE(request_targets(*m_sim), with_sid(requests, sid()));
    QCOMPARE(status_text(), status);
    // On a free thermostat "Ziel-Temperatur festlegen" and "Boost" open a panel with a slider. The
    // refusal has to come before that, or the user could set a value that is then not sent.
    QVERIFY(!shown_slider());
    QCOMPARE(m_err.str(), std::string());
}

// The entries were built from the locked list; the refresh brings the lift.
void TestHouseholdEntries::lock_lifted_counts_after_the_refresh()
{
    start_household(locked_household());
    // This variable has the same name as the namespace used further down. demo::kaffeemaschine
    // still works, because a name in front of :: is looked up among namespaces and types only, not
    // variables.
    const std::string demo = demo_scenario("8.x");
    const std::size_t begin = demo.find("<devicelist version");
    // find() gives the start of the closing tag, so its length is added to take the tag itself
    // along. The prepared reply must be the complete list element, cut out of the larger scenario.
    const std::size_t end = demo.find("</devicelist>") + std::strlen("</devicelist>");
    m_sim->set_fault("getdevicelistinfos",
                     Fault{200, demo.substr(begin, end - begin), false, false});
    // The spy has to exist before the interval is shortened, or a refresh that came first would go
    // uncounted. wait() returns false after 5000 ms without the signal.
    QSignalSpy refreshed(live_refresh(m_state), &LiveRefresh::refreshed);
    live_refresh(m_state)->set_interval(1);
    QVERIFY(refreshed.wait(5000));
    m_sim->clear_requests();

    choose(
        QStringLiteral("dect200menu"), QStringLiteral("Kaffeemaschine"), QStringLiteral("An/Aus"));

    // Looks for the one request instead of comparing the whole list: the short interval still
    // runs, so requests of further refreshes may stand beside it. with_sid() is given one entry
    // here, and front() takes it out again.
    QVERIFY(request_targets(*m_sim).contains(
        with_sid({"setswitchtoggle&ain=" + demo::kaffeemaschine + "&sid={sid}"}, sid()).front()));
    QCOMPARE(status_text(), QStringLiteral("Kaffeemaschine Ausgeschaltet"));
}

// A list from a router before 7.20 carries the fields, but the router would
// refuse the commands: the entries are not offered at all.
void TestHouseholdEntries::old_router_is_offered_no_timed_modes()
{
    std::string scenario = demo_scenario("8.x");
    // Only the version changes; the fields of the timed modes stay in the list, so they cannot be
    // what decides. Should the demo no longer hold this exact tag, find() gives npos and replace()
    // throws, instead of testing 8.01 unnoticed.
    const std::string version = "<devicelist version=\"1\" fwversion=\"8.01\">";
    scenario.replace(
        scenario.find(version), version.size(), "<devicelist version=\"1\" fwversion=\"7.12\">");
    start_household(scenario);

    // findChildren() goes down through all levels, so nested submenus are covered too. On a
    // failure the message gives the title of the submenu concerned.
    for (const QMenu* submenu : m_state.devicemenu->findChildren<QMenu*>()) {
        const QStringList entries = action_texts(submenu->actions());
        QVERIFY2(!entries.contains(QStringLiteral("Boost")), qPrintable(submenu->title()));
        QVERIFY2(!entries.contains(QStringLiteral("Fenster offen")), qPrintable(submenu->title()));
    }
    // The loop above would also pass with no submenus at all. This makes sure that a thermostat's
    // menu was built and still offers its reading.
    QVERIFY(
        entry_labelled(device_menu(QStringLiteral("dect301menu"), QStringLiteral("Bad Heizung")),
                       QStringLiteral("Modus lesen")));
}

// The heading names the device first and then the quantity, not the entry's full label:
// "Ziel-Temperatur festlegen" becomes "Ziel-Temperatur", while "Boost" stays as it is.
void TestHouseholdEntries::panel_names_its_device_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("heading");
    QTest::newRow("target") << "dect301menu"
                            << "Bad Heizung"
                            << "Ziel-Temperatur festlegen"
                            << "Bad Heizung: Ziel-Temperatur";
    QTest::newRow("brightness") << "dect500menu" << QStringLiteral("Stehlampe Büro") << "Helligkeit"
                                << QStringLiteral("Stehlampe Büro: Helligkeit");
    QTest::newRow("boost") << "thermostatmenu"
                           << "Schlafzimmer Heizung"
                           << "Boost"
                           << "Schlafzimmer Heizung: Boost";
    QTest::newRow("position") << "blindmenu"
                              << "Rollladen Terrasse"
                              << "Position festlegen"
                              << "Rollladen Terrasse: Position";
}

void TestHouseholdEntries::panel_names_its_device()
{
    QFETCH(QString, menu);
    QFETCH(QString, device);
    QFETCH(QString, entry);
    QFETCH(QString, heading);
    start_demo();

    choose(menu, device, entry);

    QVERIFY(shown_slider());
    const auto* label = client_area(m_state.work)->findChild<QLabel*>("panel_heading");
    QVERIFY(label);
    QCOMPARE(label->text(), heading);
    QVERIFY(label->isVisible());
    // geometry() counts from the parent's corner, so this comparison needs the label and the
    // slider to have the same parent.
    QVERIFY(!label->geometry().intersects(shown_slider()->geometry()));
    // right() is the last column inside the label, left + width - 1. A label that starts at 0 and
    // is exactly window_width wide therefore still fits.
    QVERIFY(label->geometry().right() < window_width);
}

// The first column is either one of the two words that panel_closes() looks for, or the label of
// an entry for another thermostat. The requests show what closing may send: nothing for Escape,
// otherwise just the new command, with no value for Bad Heizung.
void TestHouseholdEntries::panel_closes_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("status");
    QTest::newRow("Escape") << "Escape" << QStringList() << QString();
    QTest::newRow("heating off of another thermostat")
        << "HeizungAus"
        << QStringList{"sethkrtsoll&ain=" + demo::wohnzimmer + "&sid={sid}&param=253"}
        << "Wohnzimmer Heizung wurde ausgeschaltet.";
    QTest::newRow("a routine") << "Routine"
                               << QStringList{"settriggeractive&ain=" + abends +
                                              "&active=0&sid={sid}"}
                               << "Routine Abends Licht an ausgeschaltet";
}

// A panel left open would set its device while the user means another.
void TestHouseholdEntries::panel_closes()
{
    QFETCH(QString, how);
    QFETCH(QStringList, requests);
    QFETCH(QString, status);
    start_demo();
    choose(QStringLiteral("dect301menu"),
           QStringLiteral("Bad Heizung"),
           QStringLiteral("Ziel-Temperatur festlegen"));
    QVERIFY(shown_slider());
    // Whatever opening the panel may have sent is dropped here, so the comparison at the end sees
    // the closing step alone.
    m_sim->clear_requests();

    if (how == u"Escape")
        QTest::keyClick(shown_slider(), Qt::Key_Escape);
    else if (how == u"Routine")
        trigger(entry_labelled(m_state.routinemenu, QStringLiteral("Abends Licht an")));
    else
        choose(QStringLiteral("dect301menu"), QStringLiteral("Wohnzimmer Heizung"), how);
    // Widgets given to deleteLater() live on until their delete event is handled, which does not
    // happen by itself while the test function is running. Without this call, findChild() below
    // could still find parts of the closed panel.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY(!shown_slider());
    QVERIFY(!client_area(m_state.work)->findChild<QPushButton*>("action_button"));
    QVERIFY(!client_area(m_state.work)->findChild<QLabel*>("panel_heading"));
    QCOMPARE(request_targets(*m_sim), with_sid(requests, sid()));
    QCOMPARE(status_text(), status);
}

// The tests open menus and panels, so they need the full QApplication that this macro creates. The
// class is declared in a .cpp file, which is why the generated .moc has to be included after it.
QTEST_MAIN(TestHouseholdEntries)
#include "test_household_entries.moc"
