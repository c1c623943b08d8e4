/*
 * Chooses device menu entries in a simulated household as a user would and compares the requests
 * the simulator logged, the status line and the diagnostics in m_err with expected text. Apart
 * from the test of a submenu opened during a wait, each test is paired with a _data function whose
 * rows it runs one by one. Within a row the order is fixed: init prepares the fixture, start_demo
 * brings up the household, then faults are set on m_sim, and only then is an entry chosen.
 * Expected requests are written without the page path and with {sid} in place of the session id;
 * with_sid turns them into the form the log holds.
 */
#include "app/app_state.h"
#include "charts/chart_view.h"
#include "devices/colored_menu.h"
#include "devices/history_window.h"
#include "devices/value_slider.h"
#include "router_sim.h"
#include "shell/startup.h"
#include "support/demo_household.h"
#include "support/test_env.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

using routersim::Fault;
using routersim::Options;
using routersim::Simulator;
using namespace demo;

namespace {

// Finds the windows through the application rather than the main window, because a history window
// is a top-level widget of its own. Hidden ones are left out, so the tests count what the user
// sees, and the result is empty when no history is open.
QList<HistoryWindow*> history_windows()
{
    QList<HistoryWindow*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<HistoryWindow*>(widget); window && window->isVisible())
            windows << window;
    }
    return windows;
}

// Searches the window's whole widget tree, so charts inside nested layouts or tabs are found too.
// The names come back sorted to make the result independent of the order in which the charts were
// created; expected lists must therefore be alphabetical.
QStringList chart_names(const HistoryWindow& window)
{
    QStringList names;
    for (const ChartView* view : window.findChildren<ChartView*>())
        names << view->objectName();
    names.sort();
    return names;
}

// The submenu as the user opens it, then closes it.
void open_and_close(QMenu* menu)
{
    // popup returns at once, where exec would sit in its own event loop until something is chosen.
    // Showing the menu emits aboutToShow, which is the moment a submenu can fill itself, so
    // opening and closing is enough to provoke a request.
    menu->popup(QPoint(10, 10));
    menu->hide();
}

} // namespace

// The entries for power, energy, voltage, humidity, a thermostat's modes,
// lamp colours and the history, chosen in the demo household as the user
// chooses them.
class TestFeatureEntries : public DemoHouseholdFixture
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around every data row, not just around every test function, so
    // no row sees menus, faults or windows of the row before.
    void init();
    void cleanup();

    void readings_and_ends_data();
    void readings_and_ends();
    void timed_modes_end_at_the_chosen_time_data();
    void timed_modes_end_at_the_chosen_time();
    void colour_submenus_ask_once_data();
    void colour_submenus_ask_once();
    void colour_submenu_opened_while_waiting_asks_nothing();
    void unsupported_command_says_so_data();
    void unsupported_command_says_so();
    void history_opens_one_window_per_device_data();
    void history_opens_one_window_per_device();
};

void TestFeatureEntries::init()
{
    start_fresh();
}

void TestFeatureEntries::cleanup()
{
    // The loop runs over the list that history_windows built, so deleting a window does not
    // disturb the iteration. The windows have to go before finish, or the next row would count
    // them as its own.
    for (HistoryWindow* window : history_windows())
        delete window;
    finish();
}

void TestFeatureEntries::readings_and_ends_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("entry");
    // An empty value here means that no fault is set: the simulator answers from the demo
    // household and reply is unused. Otherwise it names the command whose answer is replaced by
    // reply, still with status 200.
    QTest::addColumn<QString>("faulted");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("status");

    // The three helpers only fill in %1. The {sid} part is no placeholder for arg and passes
    // through unchanged until the comparison.
    const auto power = [](const QString& ain) {
        return QStringLiteral("getswitchpower&ain=%1&sid={sid}").arg(ain);
    };
    const auto energy = [](const QString& ain) {
        return QStringLiteral("getswitchenergy&ain=%1&sid={sid}").arg(ain);
    };
    const auto info = [](const QString& ain) {
        return QStringLiteral("getdeviceinfos&ain=%1&sid={sid}").arg(ain);
    };
    // Qt menus read a single ampersand in a text as the mark of a shortcut letter. A device name
    // containing one shows that the entry is still found and that the status line prints the name
    // as it is.
    const QString fernseher_name = QStringLiteral("Fernseher & Receiver");
    // The router reports milliwatts, so 2310 becomes 2310 / 1000 = 2.31 W. The line break after
    // the number belongs to the reply and must not spoil the parsing.
    QTest::newRow("200: power in watts") << "dect200menu"
                                         << "Kaffeemaschine"
                                         << "Leistung lesen"
                                         << "getswitchpower"
                                         << "2310\n"
                                         << power(kaffeemaschine) << "Kaffeemaschine hat 2.31 W";
    // Zero is a proper reading and gets a value line, in contrast to "inval" and to negative
    // numbers in the rows below.
    QTest::newRow("renamed 200: power of a plug switched off")
        << "dect200menu" << fernseher_name << "Leistung lesen" << QString() << QString()
        << power(fernseher) << "Fernseher & Receiver hat 0.0 W";
    // "inval" is the router's way of saying it has no value. The message then lacks the word
    // "gültigen", which is kept for numbers that were sent but make no sense.
    QTest::newRow("200: no power value")
        << "dect200menu"
        << "Kaffeemaschine"
        << "Leistung lesen"
        << "getswitchpower"
        << "inval\n"
        << power(kaffeemaschine)
        << QStringLiteral("Kaffeemaschine meldet keinen Wert für die Leistung.");
    QTest::newRow("200: negative power")
        << "dect200menu"
        << "Kaffeemaschine"
        << "Leistung lesen"
        << "getswitchpower"
        << "-2310\n"
        << power(kaffeemaschine)
        << QStringLiteral("Kaffeemaschine meldet keinen gültigen Wert für die Leistung.");
    // This is the largest signed 64-bit number. It can still be parsed, so the refusal has to come
    // from a check of the range and not from a failed conversion.
    QTest::newRow("200: power of 9.2e15 W")
        << "dect200menu"
        << "Kaffeemaschine"
        << "Leistung lesen"
        << "getswitchpower"
        << "9223372036854775807\n"
        << power(kaffeemaschine)
        << QStringLiteral("Kaffeemaschine meldet keinen gültigen Wert für die Leistung.");
    QTest::newRow("210: negative energy")
        << "dect210menu"
        << "Terrasse"
        << "Energie lesen"
        << "getswitchenergy"
        << "-3120\n"
        << energy(terrasse)
        << QStringLiteral("Terrasse meldet keinen gültigen Wert für die Energie.");
    QTest::newRow("200: energy in kWh") << "dect200menu"
                                        << "Kaffeemaschine"
                                        << "Energie lesen" << QString() << QString()
                                        << energy(kaffeemaschine) << "Kaffeemaschine hat 48.21 kWh";
    QTest::newRow("210: energy in kWh")
        << "dect210menu"
        << "Terrasse"
        << "Energie lesen" << QString() << QString() << energy(terrasse) << "Terrasse hat 3.12 kWh";
    QTest::newRow("210: no energy value")
        << "dect210menu"
        << "Terrasse"
        << "Energie lesen"
        << "getswitchenergy"
        << "inval\n"
        << energy(terrasse) << QStringLiteral("Terrasse meldet keinen Wert für die Energie.");
    // Voltage has no command of its own here: it is taken from the device's getdeviceinfos answer,
    // so the expected request differs from those for power and energy.
    QTest::newRow("200: voltage in volts") << "dect200menu"
                                           << "Kaffeemaschine"
                                           << "Spannung lesen" << QString() << QString()
                                           << info(kaffeemaschine) << "Kaffeemaschine hat 230.95 V";
    // The reply holds nothing but the path down to the voltage element. The text "inval" inside
    // otherwise well-formed XML must end in the same message as a plain "inval" reply.
    QTest::newRow("renamed 200: no voltage value")
        << "dect200menu" << fernseher_name << "Spannung lesen"
        << "getdeviceinfos"
        << "<device><powermeter><voltage>inval</voltage></powermeter></device>" << info(fernseher)
        << QStringLiteral("Fernseher & Receiver meldet keinen Wert für die Spannung.");
    QTest::newRow("440: humidity") << "dect440menu"
                                   << "Flur Taster"
                                   << "Luftfeuchtigkeit lesen" << QString() << QString()
                                   << info(taster) << "Flur Taster hat 47 % Luftfeuchtigkeit";
    QTest::newRow("440: no humidity value")
        << "dect440menu"
        << "Flur Taster"
        << "Luftfeuchtigkeit lesen"
        << "getdeviceinfos"
        << "<device><humidity><rel_humidity>inval</rel_humidity></humidity></device>"
        << info(taster)
        << QStringLiteral("Flur Taster meldet keinen Wert für die Luftfeuchtigkeit.");
    QTest::newRow("301: modes")
        << "dect301menu"
        << "Wohnzimmer Heizung"
        << "Modus lesen" << QString() << QString() << info(wohnzimmer)
        << "Wohnzimmer Heizung: Boost aus, Fenster offen aus, Sommer aus, Urlaub aus";
    // Noon plus 1800 seconds gives the end 12:30. The reply has no element for the open window,
    // and the status line then leaves that mode out instead of reporting it as off; the holiday is
    // on but has no end time to show.
    QTest::newRow("301: holiday and a boost with its end")
        << "dect301menu"
        << "Wohnzimmer Heizung"
        << "Modus lesen"
        << "getdeviceinfos"
        << "<device><hkr><boostactive>1</boostactive><boostactiveendtime>" +
               QString::number(noon.addSecs(1800).toSecsSinceEpoch()) +
               "</boostactiveendtime><summeractive>0</summeractive>"
               "<holidayactive>1</holidayactive></hkr></device>"
        << info(wohnzimmer) << "Wohnzimmer Heizung: Boost an bis 12:30, Sommer aus, Urlaub an";
    // With no mode to report, the line becomes a sentence of its own rather than a name followed
    // by an empty list.
    QTest::newRow("Comet: no modes") << "cometdectmenu"
                                     << "Kinderzimmer"
                                     << "Modus lesen" << QString() << QString()
                                     << info(kinderzimmer) << "Kinderzimmer meldet keine Modi.";
    // A group is asked under its own identifier with a single request, not member by member.
    QTest::newRow("heating group: modes")
        << "groupmenu"
        << "Heizungen Wohnung"
        << "Modus lesen" << QString() << QString() << info(heizungen)
        << "Heizungen Wohnung: Boost aus, Fenster offen aus, Sommer aus, Urlaub aus";
    // An end time of 0 is what ends a running mode; the same command with a later time starts it,
    // as the timed rows further down show.
    QTest::newRow("301: end boost") << "dect301menu"
                                    << "Wohnzimmer Heizung"
                                    << "Boost beenden" << QString() << QString()
                                    << "sethkrboost&ain=" + wohnzimmer + "&endtimestamp=0&sid={sid}"
                                    << "Wohnzimmer Heizung Boost beendet.";
    QTest::newRow("302: end open window")
        << "thermostatmenu"
        << "Schlafzimmer Heizung"
        << "Fenster offen beenden" << QString() << QString()
        << "sethkrwindowopen&ain=" + schlafzimmer + "&endtimestamp=0&sid={sid}"
        << "Schlafzimmer Heizung Fenster offen beendet.";
    QTest::newRow("heating group: end boost")
        << "groupmenu"
        << "Heizungen Wohnung"
        << "Boost beenden" << QString() << QString()
        << "sethkrboost&ain=" + heizungen + "&endtimestamp=0&sid={sid}"
        << "Heizungen Wohnung Boost beendet.";
}

// One request each, exactly as the router's interface spells it, and the
// value in the status line, or that the router has none.
void TestFeatureEntries::readings_and_ends()
{
    QFETCH(QString, menu);
    QFETCH(QString, device);
    QFETCH(QString, entry);
    QFETCH(QString, faulted);
    QFETCH(QString, reply);
    QFETCH(QString, request);
    QFETCH(QString, status);
    start_demo();
    // Set after start_demo so that requests made during start-up are never answered with the
    // fault. The first two fields are the status and the body of the answer.
    if (!faulted.isEmpty())
        m_sim->set_fault(faulted.toStdString(), Fault{200, reply.toStdString(), false, false});

    choose(menu, device, entry);

    // The whole log is compared, so a second request, for example a retry or a refresh of the
    // list, fails the row just as a wrongly spelled one does.
    QCOMPARE(request_targets(*m_sim), with_sid({request}, sid()));
    QCOMPARE(status_text(), status);
    // Applies to the rows without a usable value as well: they are reported to the user in the
    // status line and leave no diagnostic.
    QCOMPARE(m_err.str(), std::string());
}

void TestFeatureEntries::timed_modes_end_at_the_chosen_time_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("ain");
    QTest::addColumn<QString>("entry");
    // A double because the slider works with doubles; the values stay whole minutes within its
    // range of 5 to 120.
    QTest::addColumn<double>("minutes");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("mode");

    QTest::newRow("301 boost, 45 minutes")
        << "dect301menu"
        << "Wohnzimmer Heizung" << wohnzimmer << "Boost" << 45.0 << "sethkrboost"
        << "Wohnzimmer Heizung Boost bis 12:45"
        << "Boost an bis 12:45, Fenster offen aus";
    // The upper end of the slider: 12:00 plus 120 minutes is 14:00, so the end time also has to
    // carry over full hours.
    QTest::newRow("renamed 301 open window, the longest")
        << "dect301menu"
        << "Bad Heizung" << bad << "Fenster offen" << 120.0 << "sethkrwindowopen"
        << "Bad Heizung Fenster offen bis 14:00"
        << "Boost aus, Fenster offen an bis 14:00";
    QTest::newRow("302 boost, the shortest")
        << "thermostatmenu"
        << "Schlafzimmer Heizung" << schlafzimmer << "Boost" << 5.0 << "sethkrboost"
        << "Schlafzimmer Heizung Boost bis 12:05"
        << "Boost an bis 12:05, Fenster offen aus";
    // 30 is the value the slider already has, so setValue changes nothing here. The row proves
    // that the offered value is sent even when the user never moves the slider.
    QTest::newRow("heating group open window, as offered")
        << "groupmenu"
        << "Heizungen Wohnung" << heizungen << "Fenster offen" << 30.0 << "sethkrwindowopen"
        << "Heizungen Wohnung Fenster offen bis 12:30"
        << "Boost aus, Fenster offen an bis 12:30";
}

// The panel offers 5 to 120 minutes from 30; "Ausführen" sends the clock's
// time plus the minutes, and the router then reports the mode until then.
void TestFeatureEntries::timed_modes_end_at_the_chosen_time()
{
    QFETCH(QString, menu);
    QFETCH(QString, device);
    QFETCH(QString, ain);
    QFETCH(QString, entry);
    QFETCH(double, minutes);
    QFETCH(QString, command);
    QFETCH(QString, status);
    QFETCH(QString, mode);
    start_demo();

    choose(menu, device, entry);
    // Choosing a timed entry only opens the panel. Nothing may reach the router before the action
    // button is pressed.
    QCOMPARE(request_targets(*m_sim), QStringList());
    ValueSlider* value_slider = shown_slider();
    QVERIFY(value_slider);
    QCOMPARE(value_slider->label(), QStringLiteral("Dauer in Minuten"));
    QCOMPARE(value_slider->minimum(), 5.0);
    QCOMPARE(value_slider->maximum(), 120.0);
    QCOMPARE(value_slider->value(), 30.0);
    value_slider->setValue(minutes);
    click_action_button();

    // The end is an absolute time in seconds, counted from the household's fixed clock and not
    // from the machine's. For 45 minutes it is noon + 2700.
    const qint64 ends = noon.toSecsSinceEpoch() + qint64(minutes) * 60;
    QCOMPARE(request_targets(*m_sim),
             with_sid({QStringLiteral("%1&ain=%2&endtimestamp=%3&sid={sid}")
                           .arg(command, ain, QString::number(ends))},
                      sid()));
    QCOMPARE(status_text(), status);

    // Reads the mode back from the simulator, which proves that the end time was understood and
    // not merely sent. Only the beginning is compared, since the line goes on with the summer and
    // holiday modes.
    choose(menu, device, QStringLiteral("Modus lesen"));
    QVERIFY2(status_text().startsWith(device + QStringLiteral(": ") + mode),
             qPrintable(status_text()));
    QCOMPARE(m_err.str(), std::string());
}

void TestFeatureEntries::colour_submenus_ask_once_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("submenu");
    // Number of actions the filled submenu must hold: 12 colours or 9 colour temperatures, the
    // same for both kinds of lamp.
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("status");

    QTest::newRow("500: colour") << "dect500menu" << QStringLiteral("Stehlampe Büro") << "Farbe"
                                 << 12 << "Rot"
                                 << "setcolor&ain=" + stehlampe +
                                        "&hue=358&saturation=180&duration=0&sid={sid}"
                                 << QStringLiteral("Stehlampe Büro wurde auf Rot gesetzt.");
    // The name with an umlaut appears only in the menu and the status line. The request carries
    // hue and saturation, so no colour name ever needs encoding for the URL.
    QTest::newRow("500: colour with an umlaut")
        << "dect500menu" << QStringLiteral("Stehlampe Büro") << "Farbe" << 12
        << QStringLiteral("Türkis")
        << "setcolor&ain=" + stehlampe + "&hue=160&saturation=145&duration=0&sid={sid}"
        << QStringLiteral("Stehlampe Büro wurde auf Türkis gesetzt.");
    QTest::newRow("500: colour temperature")
        << "dect500menu" << QStringLiteral("Stehlampe Büro") << "Farbtemperatur" << 9 << "3400 K"
        << "setcolortemperature&ain=" + stehlampe + "&temperature=3400&duration=0&sid={sid}"
        << QStringLiteral("Stehlampe Büro wurde auf 3400 K gesetzt.");
    QTest::newRow("Zigbee lamp: colour")
        << "lampmenu"
        << "Leselampe"
        << "Farbe" << 12 << "Blau"
        << "setcolor&ain=" + leselampe + "&hue=225&saturation=204&duration=0&sid={sid}"
        << "Leselampe wurde auf Blau gesetzt.";
    QTest::newRow("Zigbee lamp: colour temperature")
        << "lampmenu"
        << "Leselampe"
        << "Farbtemperatur" << 9 << "6500 K"
        << "setcolortemperature&ain=" + leselampe + "&temperature=6500&duration=0&sid={sid}"
        << "Leselampe wurde auf 6500 K gesetzt.";
}

// Start-up asks nothing; the first submenu opened asks the router's
// defaults, once for every lamp and both submenus however often they open.
void TestFeatureEntries::colour_submenus_ask_once()
{
    QFETCH(QString, menu);
    QFETCH(QString, device);
    QFETCH(QString, submenu);
    QFETCH(int, entries);
    QFETCH(QString, entry);
    QFETCH(QString, request);
    QFETCH(QString, status);
    start_demo();
    // Checked before the first submenu is opened; if start-up had already fetched the defaults,
    // the count of one request below would prove nothing about opening.
    QVERIFY(!m_state.color_defaults);

    const QStringList lamps[] = {{"dect500menu", QStringLiteral("Stehlampe Büro")},
                                 {"lampmenu", "Leselampe"}};
    QMenu* chosen = nullptr;
    // Two rounds over two lamps with two submenus each make eight openings, against which exactly
    // one request is expected. The second round catches a submenu that asks again on reopening.
    for (int round = 0; round < 2; ++round) {
        for (const QStringList& lamp : lamps) {
            for (const QString& title :
                 {QStringLiteral("Farbe"), QStringLiteral("Farbtemperatur")}) {
                QAction* cascade = entry_labelled(device_menu(lamp[0], lamp[1]), title);
                QVERIFY2(cascade && cascade->menu(), qPrintable(lamp[1] + u' ' + title));
                open_and_close(cascade->menu());
                // Both rounds assign this, so it ends up as the menu opened last and the entry is
                // triggered in the menu as it stands after all openings.
                if (lamp[0] == menu && lamp[1] == device && title == submenu)
                    chosen = cascade->menu();
            }
        }
    }
    // The check stops at "ain=" because it does not matter which lamp the defaults were asked for;
    // one answer serves both.
    const QStringList asked = request_targets(*m_sim);
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked[0].startsWith(command_page + QStringLiteral("getcolordefaults&ain=")),
             qPrintable(asked[0]));
    QVERIFY(chosen);
    QCOMPARE(chosen->actions().size(), entries);

    // Drops the request for the defaults, so that the next comparison sees only what choosing the
    // colour sends.
    m_sim->clear_requests();
    trigger(entry_labelled(chosen, entry));

    QCOMPARE(request_targets(*m_sim), with_sid({request}, sid()));
    QCOMPARE(status_text(), status);
    QCOMPARE(m_err.str(), std::string());
}

// The accessibility interface can open a submenu while another operation
// waits; filling it then would send a second request into that wait.
void TestFeatureEntries::colour_submenu_opened_while_waiting_asks_nothing()
{
    start_demo();
    // The entries are looked up before anything is running, and the log is emptied afterwards, so
    // only requests from the held operation onwards are examined.
    QMenu* lamp = device_menu("dect500menu", QStringLiteral("Stehlampe Büro"));
    QAction* on_off = entry_labelled(lamp, QStringLiteral("An/Aus"));
    QAction* colours = entry_labelled(lamp, QStringLiteral("Farbe"));
    QVERIFY(on_off && colours && colours->menu());
    m_sim->clear_requests();

    // Holds the simulator's reply to setsimpleonoff, which keeps the on/off operation waiting. The
    // callback opens the submenu during that wait and must release the gate itself, since the
    // operation can go on only with that reply. All this has to be in place before on_off is
    // triggered.
    ReplyGate gate(*m_sim, {"setsimpleonoff"});
    look_while_held(gate, [&](const std::string&) {
        open_and_close(colours->menu());
        gate.release();
    });
    trigger(on_off);

    // Searches for the one forbidden request instead of comparing the list, as the on/off
    // operation sends requests of its own.
    for (const QString& target : request_targets(*m_sim))
        QVERIFY2(!target.contains(QStringLiteral("getcolordefaults")), qPrintable(target));
    // The refused opening leaves the submenu without any entry, so there is no colour to choose
    // whose values were never fetched.
    QVERIFY(colours->menu()->isEmpty());
    // The comparison covers all of m_err: exactly one line, naming the submenu and the lamp so
    // that the refusal can be traced to an entry.
    QCOMPARE(text_of(m_err),
             QStringLiteral("Farbe (Stehlampe Büro) not started: another operation is still "
                            "running\n"));
}

void TestFeatureEntries::unsupported_command_says_so_data()
{
    QTest::addColumn<QString>("firmware");
    // Left empty in the rows for "old", where the firmware profile itself answers 400. The rows
    // for "8.x" name a command there, because that profile would otherwise accept it.
    QTest::addColumn<QString>("faulted");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("shown");

    const QString no_boost = QStringLiteral("Diese Fritz-Box unterstützt Boost nicht.");
    const QString no_window =
        QStringLiteral("Diese Fritz-Box unterstützt den Fenster-offen-Modus nicht.");
    const QString no_blind =
        QStringLiteral("Diese Fritz-Box unterstützt das Steuern von Rollläden nicht.");
    const QString no_level = QStringLiteral(
        "Diese Fritz-Box unterstützt das Einstellen von Helligkeit und Position nicht.");
    const QString blind = QStringLiteral("Rollladen Terrasse");
    QTest::newRow("boost on old firmware") << "old" << QString() << 400 << "dect301menu"
                                           << "Wohnzimmer Heizung"
                                           << "Boost" << no_boost;
    // The wording depends on the function and not on the device: the group here and the thermostat
    // ending the mode below share one message.
    QTest::newRow("open window on old firmware") << "old" << QString() << 400 << "groupmenu"
                                                 << "Heizungen Wohnung"
                                                 << "Fenster offen" << no_window;
    QTest::newRow("ending open window on old firmware")
        << "old" << QString() << 400 << "thermostatmenu"
        << "Schlafzimmer Heizung"
        << "Fenster offen beenden" << no_window;
    QTest::newRow("power answered 400")
        << "8.x"
        << "getswitchpower" << 400 << "dect200menu"
        << "Kaffeemaschine"
        << "Leistung lesen"
        << QStringLiteral("Diese Fritz-Box unterstützt das Lesen der Leistung nicht.");
    QTest::newRow("energy answered 400")
        << "8.x"
        << "getswitchenergy" << 400 << "dect210menu"
        << "Terrasse"
        << "Energie lesen"
        << QStringLiteral("Diese Fritz-Box unterstützt das Lesen der Energie nicht.");
    QTest::newRow("history answered 400")
        << "8.x"
        << "getbasicdevicestats" << 400 << "dect200menu"
        << "Kaffeemaschine"
        << "Verlauf anzeigen" << QStringLiteral("Diese Fritz-Box unterstützt den Verlauf nicht.");
    QTest::newRow("blind: open on old firmware") << "old" << QString() << 400 << "blindmenu"
                                                 << blind << QStringLiteral("Öffnen") << no_blind;
    QTest::newRow("blind: close on old firmware")
        << "old" << QString() << 400 << "blindmenu" << blind << QStringLiteral("Schließen")
        << no_blind;
    QTest::newRow("blind: stop answered 400")
        << "8.x"
        << "setblind" << 400 << "blindmenu" << blind << "Stopp" << no_blind;
    // The position is set through a panel, and its command also serves brightness. The message
    // therefore names both, while opening, closing and stopping have the text about blinds.
    QTest::newRow("blind: position answered 400")
        << "8.x"
        << "setlevelpercentage" << 400 << "blindmenu" << blind << "Position festlegen" << no_level;
    // Only a 400 says the command is unknown; other refusals keep the line.
    QTest::newRow("blind: open answered 500")
        << "8.x"
        << "setblind" << 500 << "blindmenu" << blind << QStringLiteral("Öffnen") << "vorher";
    // "vorher" stands for a status line that was not touched. A 500 may be a passing failure, so
    // it must neither claim that the function is unsupported nor remove the entry.
    QTest::newRow("blind: position answered 500")
        << "8.x"
        << "setlevelpercentage" << 500 << "blindmenu" << blind << "Position festlegen"
        << "vorher";
}

// A 400 says the firmware lacks the function, with one diagnostic, and its
// entries go; a panel stays for another value, and no window opens for a
// history the router did not send.
void TestFeatureEntries::unsupported_command_says_so()
{
    QFETCH(QString, firmware);
    QFETCH(QString, faulted);
    QFETCH(int, status);
    QFETCH(QString, menu);
    QFETCH(QString, device);
    QFETCH(QString, entry);
    QFETCH(QString, shown);
    // The bytes behind constData live only until the end of this statement, which is long enough
    // for the call but rules out keeping the pointer in a variable.
    start_demo(firmware.toLatin1().constData());
    if (!faulted.isEmpty())
        m_sim->set_fault(faulted.toStdString(), Fault{status, "", false, false});

    choose(menu, device, entry);
    // Tells the two kinds of entry apart: timed modes and the blind's position open a panel and
    // send on the button, the others have already sent their request at this point.
    const bool panel = shown_slider() != nullptr;
    if (panel) {
        // Resets the line so that the comparison shows the effect of the request alone and not of
        // opening the panel. The rows with 500 expect to find exactly this text again.
        set_status_text(m_state.work, QStringLiteral("vorher"));
        click_action_button();
    }

    QCOMPARE(status_text(), shown);
    // The diagnostic ends with a line break, which would leave an empty last part in the list;
    // skipping it makes one message count as one.
    const QStringList errors = text_of(m_err).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(QStringLiteral("with status %1").arg(status)),
             qPrintable(errors[0]));
    // A panel that was open must still be open, and an entry without a panel must not have brought
    // one up.
    QCOMPARE(bool(shown_slider()), panel);
    QCOMPARE(history_windows().size(), 0);
    // What the router does not know is offered by no device for the rest of the run.
    QCOMPARE(action_texts(device_menu(menu, device)->actions()).contains(entry), status != 400);
    // Looks through all submenus below the device menu and not just the chosen device's, because a
    // 400 concerns the router as a whole. After a 500 nothing has been withdrawn, so the search
    // would be wrong there.
    if (status == 400) {
        for (const QMenu* submenu : m_state.devicemenu->findChildren<QMenu*>())
            QVERIFY(!action_texts(submenu->actions()).contains(entry));
    }
}

void TestFeatureEntries::history_opens_one_window_per_device_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("ain");
    // Sorted by name, as chart_names returns them. Plugs have power and energy charts, the
    // thermostat only temperature, and the button device humidity as well.
    QTest::addColumn<QStringList>("charts");

    const QStringList plug_charts = {
        "energy_days_chart", "energy_months_chart", "power_chart", "temperature_chart"};
    QTest::newRow("200") << "dect200menu"
                         << "Kaffeemaschine" << kaffeemaschine << plug_charts;
    QTest::newRow("210") << "dect210menu"
                         << "Terrasse" << terrasse << plug_charts;
    QTest::newRow("301") << "dect301menu"
                         << "Wohnzimmer Heizung" << wohnzimmer << QStringList{"temperature_chart"};
    QTest::newRow("440") << "dect440menu"
                         << "Flur Taster" << taster
                         << QStringList{"humidity_chart", "temperature_chart"};
}

// Each choice asks the statistics anew; the device's window is reused, and
// the main window stays usable beside it.
void TestFeatureEntries::history_opens_one_window_per_device()
{
    QFETCH(QString, menu);
    QFETCH(QString, device);
    QFETCH(QString, ain);
    QFETCH(QStringList, charts);
    start_demo();

    const QString stats_request = "getbasicdevicestats&ain=" + ain + "&sid={sid}";
    // Chosen twice on purpose: the two requests show that the statistics are fetched again, the
    // single window below that the first one is reused.
    choose(menu, device, QStringLiteral("Verlauf anzeigen"));
    choose(menu, device, QStringLiteral("Verlauf anzeigen"));

    QCOMPARE(request_targets(*m_sim), with_sid({stats_request, stats_request}, sid()));
    QList<HistoryWindow*> windows = history_windows();
    QCOMPARE(windows.size(), 1);
    HistoryWindow* window = windows.front();
    QCOMPARE(window->windowTitle(), device + QStringLiteral(" – Verlauf"));
    // These checks belong together: the window is a real top-level window but not modal, the main
    // window stays enabled, and no other modal widget is active that would block it.
    QCOMPARE(window->windowModality(), Qt::NonModal);
    QVERIFY(window->isWindow());
    QCOMPARE(chart_names(*window), charts);
    QVERIFY(m_state.app->isEnabled());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    // Another device gets a window of its own, the first one stays.
    const bool other_is_plug = device != u"Kaffeemaschine";
    // The second device has to differ from the row's own. It is the plug Kaffeemaschine, except in
    // the row that tests this plug, where the thermostat takes its place.
    choose(other_is_plug ? QStringLiteral("dect200menu") : QStringLiteral("dect301menu"),
           other_is_plug ? QStringLiteral("Kaffeemaschine") : QStringLiteral("Wohnzimmer Heizung"),
           QStringLiteral("Verlauf anzeigen"));
    windows = history_windows();
    QCOMPARE(windows.size(), 2);
    QVERIFY(windows.contains(window));
    // Showing a history leaves the status line alone, even after three of them.
    QCOMPARE(status_text(), QStringLiteral("vorher"));
    QCOMPARE(m_err.str(), std::string());
}

// The widgets need the QApplication this macro creates. The moc file is included below because the
// class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestFeatureEntries)
#include "test_feature_entries.moc"
