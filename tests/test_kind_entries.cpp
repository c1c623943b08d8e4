/*
 * Chooses entries of device submenus against a simulated router and compares the requests it
 * received, the status line and the error output. A table function fills the rows for the test
 * whose name it shares, and each test body starts the demo household itself, since some rows need
 * their own simulator options. Expected requests hold {sid} as a placeholder, filled from the
 * session the state has after that start. Choosing an entry or clicking the button must have
 * finished its requests on return, because the comparisons follow without waiting.
 */
#include "app/app_state.h"
#include "devices/colored_menu.h"
#include "devices/value_slider.h"
#include "router_sim.h"
#include "shell/startup.h"
#include "support/demo_household.h"
#include "support/test_env.h"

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

// The entries of the submenus of devices no product row takes, chosen in
// the demo household as the user chooses them.
class TestKindEntries : public DemoHouseholdFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Qt Test pairs a slot ending in _data with the slot of the same name without it, and runs
    // that one once for each row. Renaming one of the two breaks the pair.
    void entries_send_their_commands_data();
    void entries_send_their_commands();
    void switching_colours_the_entry_data();
    void switching_colours_the_entry();
    void panels_send_their_values_data();
    void panels_send_their_values();
    void unreadable_reply_keeps_status_line_data();
    void unreadable_reply_keeps_status_line();
};

// Qt Test calls this before each row, not once per test function, so a row does not inherit the
// state of the one before it.
void TestKindEntries::init()
{
    start_fresh();
}

// Runs after each row, also when a check in the test body has failed and returned early.
void TestKindEntries::cleanup()
{
    finish();
}

// The requests column is the whole list the router may see for the entry: a second request, or the
// same parameters in another order, fails the row. The order differs between commands: sethkrtsoll
// has sid before param, setblind has target before sid.
void TestKindEntries::entries_send_their_commands_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("status");

    // arg() fills %1 and leaves {sid} as it stands, because the session does not exist yet when
    // the table is built.
    const auto info = [](const QString& ain) {
        return QStringLiteral("getdeviceinfos&ain=%1&sid={sid}").arg(ain);
    };
    const QString thermostat = QStringLiteral("Schlafzimmer Heizung");
    QTest::newRow("thermostat: temperature")
        << "thermostatmenu" << thermostat << "Temperatur-Sensor lesen"
        << QStringList{"gettemperature&ain=" + schlafzimmer + "&sid={sid}"}
        << "Schlafzimmer Heizung hat 19.0 Celsius";
    // Battery, alert, meter count and blind position are read with getdeviceinfos and picked out
    // of its reply, while the temperature and the target have commands of their own.
    QTest::newRow("thermostat: battery")
        << "thermostatmenu" << thermostat << "Batterie lesen" << QStringList{info(schlafzimmer)}
        << "Schlafzimmer Heizung hat 70 % Batterie";
    QTest::newRow("thermostat: target")
        << "thermostatmenu" << thermostat << "Ziel-Temperatur lesen"
        << QStringList{"gethkrtsoll&ain=" + schlafzimmer + "&sid={sid}"}
        << "Schlafzimmer Heizung hat 18.0 Celsius";
    // Goes out through sethkrtsoll, the command that also sets a target temperature; here its
    // param is 253, written without a decimal, unlike the 43.0 of a chosen target.
    QTest::newRow("thermostat: heating off")
        << "thermostatmenu" << thermostat << "HeizungAus"
        << QStringList{"sethkrtsoll&ain=" + schlafzimmer + "&sid={sid}&param=253"}
        << "Schlafzimmer Heizung wurde ausgeschaltet.";
    // The sensor has two identifiers in this table: the alert is asked of fenster_bad, the battery
    // in the next row of fenster_bad_device. Swapping them would ask the wrong one for the value.
    QTest::newRow("alarm sensor: the unit's alert")
        << "alarmmenu"
        << "Fenster Bad"
        << "Alarm Status lesen" << QStringList{info(fenster_bad)} << "Fenster Bad-Alarm-Status 1";
    QTest::newRow("alarm sensor: battery of its device")
        << "alarmmenu"
        << "Fenster Bad"
        << "Batterie lesen" << QStringList{info(fenster_bad_device)}
        << "Fenster Bad hat 100 % Batterie";
    QTest::newRow("meter reader: count in kWh")
        << "metermenu" << QStringLiteral("Stromzähler Keller")
        << QStringLiteral("Zählerstand lesen") << QStringList{info(zaehler)}
        << QStringLiteral("Stromzähler Keller hat 19025.0 kWh");
    QTest::newRow("meter reader: battery")
        << "metermenu" << QStringLiteral("Stromzähler Keller") << "Batterie lesen"
        << QStringList{info(zaehler)} << QStringLiteral("Stromzähler Keller hat 100 % Batterie");
    // The three blind rows share one command and differ in target: open, close or stop. The status
    // line takes its wording from the entry chosen, so each has its own text.
    QTest::newRow("blind: open") << "blindmenu"
                                 << "Rollladen Terrasse" << QStringLiteral("Öffnen")
                                 << QStringList{"setblind&ain=" + rollladen +
                                                "&target=open&sid={sid}"}
                                 << QStringLiteral("Rollladen Terrasse wird geöffnet.");
    QTest::newRow("blind: close") << "blindmenu"
                                  << "Rollladen Terrasse" << QStringLiteral("Schließen")
                                  << QStringList{"setblind&ain=" + rollladen +
                                                 "&target=close&sid={sid}"}
                                  << "Rollladen Terrasse wird geschlossen.";
    QTest::newRow("blind: stop") << "blindmenu"
                                 << "Rollladen Terrasse"
                                 << "Stopp"
                                 << QStringList{"setblind&ain=" + rollladen +
                                                "&target=stop&sid={sid}"}
                                 << "Rollladen Terrasse wurde angehalten.";
    // The percentage counts how far the blind is closed, so 0 % is a blind that is fully open. The
    // slider in panels_send_their_values_data uses the same direction.
    QTest::newRow("blind: position") << "blindmenu"
                                     << "Rollladen Terrasse"
                                     << "Position lesen" << QStringList{info(rollladen)}
                                     << "Rollladen Terrasse hat 0 % geschlossen";
    // A group is addressed by its own identifier in one request; its members get no requests of
    // their own.
    QTest::newRow("heating group: target")
        << "groupmenu"
        << "Heizungen Wohnung"
        << "Ziel-Temperatur lesen" << QStringList{"gethkrtsoll&ain=" + heizungen + "&sid={sid}"}
        << "Heizungen Wohnung hat 21.0 Celsius";
    QTest::newRow("heating group: heating off")
        << "groupmenu"
        << "Heizungen Wohnung"
        << "HeizungAus" << QStringList{"sethkrtsoll&ain=" + heizungen + "&sid={sid}&param=253"}
        << "Heizungen Wohnung wurde ausgeschaltet.";
}

void TestKindEntries::entries_send_their_commands()
{
    QFETCH(QString, menu);
    QFETCH(QString, device);
    QFETCH(QString, entry);
    QFETCH(QStringList, requests);
    QFETCH(QString, status);
    start_demo();

    // The byte array made by toLatin1() lives until the end of this statement, so the pointer
    // stays valid for the whole call but must not be kept beyond it.
    choose(menu.toLatin1().constData(), device, entry);

    // with_sid() needs the session of the running state, so the expected list can be completed
    // only after start_demo() has logged in.
    QCOMPARE(request_targets(*m_sim), with_sid(requests, m_state.router.sid));
    QCOMPARE(status_text(), status);
    QCOMPARE(m_err.str(), std::string());
}

// Each device is switched twice: once when it is ready at once, and once when it stays busy for
// 150 ms. The end must be the same in both, only the number of state reads differs.
void TestKindEntries::switching_colours_the_entry_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("toggle");
    QTest::addColumn<int>("busy_ms");
    QTest::addColumn<QColor>("before");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QColor>("after");

    const QColor green(Qt::green);
    const QColor red(Qt::red);
    // The lamp and the group are toggled by different commands, so both paths to the same
    // colouring are covered. The lamp starts red and ends green, the group goes the other way.
    const QString lamp_toggle = "setsimpleonoff&ain=" + leselampe + "&onoff=2&sid={sid}";
    const QString group_toggle = "setswitchtoggle&ain=" + steckdosen + "&sid={sid}";
    QTest::newRow("Zigbee lamp") << "lampmenu"
                                 << "Leselampe" << lamp_toggle << 0 << red
                                 << "Leselampe Eingeschaltet" << green;
    QTest::newRow("Zigbee lamp, busy a while")
        << "lampmenu"
        << "Leselampe" << lamp_toggle << 150 << red << "Leselampe Eingeschaltet" << green;
    QTest::newRow("switch group") << "groupmenu"
                                  << "Wohnzimmer Steckdosen" << group_toggle << 0 << green
                                  << "Wohnzimmer Steckdosen Ausgeschaltet" << red;
    QTest::newRow("switch group, busy a while")
        << "groupmenu"
        << "Wohnzimmer Steckdosen" << group_toggle << 150 << green
        << "Wohnzimmer Steckdosen Ausgeschaltet" << red;
}

// As in switching: the toggle, then the state read until the device is no
// longer busy, then the status line and the entry's colour.
void TestKindEntries::switching_colours_the_entry()
{
    QFETCH(QString, menu);
    QFETCH(QString, device);
    QFETCH(QString, toggle);
    QFETCH(int, busy_ms);
    QFETCH(QColor, before);
    QFETCH(QString, status);
    QFETCH(QColor, after);
    start_demo("8.x", Options{.txbusy_ms = busy_ms});
    // Much shorter than the busy time of 150 ms, so that those rows need several reads, and the
    // test stays quick.
    m_state.router.busy_retry_interval_ms = 30;
    // Checks the colour before the switch; without it an entry that had the final colour from the
    // start would pass.
    QCOMPARE(entry_background(device_entry(menu, device)), before);

    choose(menu, device, QStringLiteral("An/Aus"));

    const QStringList sent = request_targets(*m_sim);
    // The toggle has to come first: a state read sent before it would report the old state.
    QCOMPARE(sent.first(), with_sid({toggle}, m_state.router.sid).first());
    const qsizetype reads = sent.filter(QStringLiteral("switchcmd=getdeviceinfos")).size();
    // Reads plus one toggle must account for the whole list. With no busy time that is 1 + 1 = 2
    // requests; any further command breaks the sum.
    QCOMPARE(sent.size(), reads + 1);
    // A ready device must be read exactly once, a busy one more than once. The exact number of
    // repeats depends on timing and is therefore left open.
    QVERIFY2(busy_ms == 0 ? reads == 1 : reads > 1, qPrintable(QString::number(reads)));
    QCOMPARE(status_text(), status);
    QCOMPARE(entry_background(device_entry(menu, device)), after);
    QCOMPARE(m_err.str(), std::string());
}

// minimum, maximum and start describe the slider as the panel opens, moved_to is the value set
// before the click. Numbers in the expected request keep one decimal, as in level=40.0.
void TestKindEntries::panels_send_their_values_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("moved_to");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("status");

    QTest::newRow("blind position")
        << "blindmenu"
        << "Rollladen Terrasse"
        << "Position festlegen"
        << "Position in % (100 = geschlossen)" << 0.0 << 100.0 << 0.0 << 40.0
        << "setlevelpercentage&ain=" + rollladen + "&level=40.0&sid={sid}"
        << "Rollladen Terrasse wurde auf 40.0 % gesetzt.";
    // The level goes out as the slider shows it, 75.0 for 75. The status text has no percent sign
    // here, unlike that of the blind, and is compared literally.
    QTest::newRow("Zigbee lamp brightness")
        << "lampmenu"
        << "Leselampe"
        << "Helligkeit"
        << "Helligkeit in %" << 0.0 << 100.0 << 50.0 << 75.0
        << "setlevelpercentage&ain=" + leselampe + "&level=75.0&sid={sid}"
        << "Leselampe wurde auf 75.0 gesetzt.";
    // The request carries twice the temperature: 21.5 on the slider becomes param=43.0, while the
    // status line keeps 21.5. In the group row below, 19.0 becomes 38.0.
    QTest::newRow("302 target") << "thermostatmenu"
                                << "Schlafzimmer Heizung"
                                << "Ziel-Temperatur festlegen"
                                << "Temperatur in Celsius" << 8.0 << 28.0 << 18.0 << 21.5
                                << "sethkrtsoll&ain=" + schlafzimmer + "&sid={sid}&param=43.0"
                                << "Schlafzimmer Heizung wurde auf 21.5 Grad gesetzt.";
    QTest::newRow("heating group target")
        << "groupmenu"
        << "Heizungen Wohnung"
        << "Ziel-Temperatur festlegen"
        << "Temperatur in Celsius" << 8.0 << 28.0 << 21.0 << 19.0
        << "sethkrtsoll&ain=" + heizungen + "&sid={sid}&param=38.0"
        << "Heizungen Wohnung wurde auf 19.0 Grad gesetzt.";
}

void TestKindEntries::panels_send_their_values()
{
    QFETCH(QString, menu);
    QFETCH(QString, device);
    QFETCH(QString, entry);
    QFETCH(QString, label);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, start);
    QFETCH(double, moved_to);
    QFETCH(QString, sent);
    QFETCH(QString, status);
    this->start_demo();

    choose(menu.toLatin1().constData(), device, entry);
    // Checked before use, since an entry that opened no panel leaves no slider to look at.
    ValueSlider* value_slider = shown_slider();
    QVERIFY(value_slider);
    QCOMPARE(value_slider->label(), label);
    QCOMPARE(value_slider->minimum(), minimum);
    QCOMPARE(value_slider->maximum(), maximum);
    QCOMPARE(value_slider->value(), start);

    value_slider->setValue(moved_to);
    // Drops what start-up, opening the panel and moving the slider may have asked, so that the
    // comparison below sees just the request caused by the button.
    m_sim->clear_requests();
    auto* button = client_area(m_state.work)->findChild<QPushButton*>("action_button");
    QVERIFY(button);
    button->click();

    QCOMPARE(request_targets(*m_sim), with_sid({sent}, m_state.router.sid));
    QCOMPARE(status_text(), status);
    QCOMPARE(m_err.str(), std::string());
}

// Each reply arrives with status 200 and is broken in its content alone. A missing element and one
// holding nothing but a blank must give the same diagnostic, while text where a number belongs
// gives another.
void TestKindEntries::unreadable_reply_keeps_status_line_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("diagnostic");

    QTest::newRow("alert missing")
        << "alarmmenu"
        << "Fenster Bad"
        << "Alarm Status lesen" << QByteArray("<device><name>Fenster Bad</name></device>")
        << "without alert/state";
    QTest::newRow("alert empty") << "alarmmenu"
                                 << "Fenster Bad"
                                 << "Alarm Status lesen"
                                 << QByteArray("<device><alert><state> </state></alert></device>")
                                 << "without alert/state";
    QTest::newRow("energy empty") << "metermenu" << QStringLiteral("Stromzähler Keller")
                                  << QStringLiteral("Zählerstand lesen")
                                  << QByteArray(
                                         "<device><powermeter><energy/></powermeter></device>")
                                  << "without powermeter/energy";
    QTest::newRow("position not a number")
        << "blindmenu"
        << "Rollladen Terrasse"
        << "Position lesen"
        << QByteArray("<device><levelcontrol><levelpercentage>inval</levelpercentage>"
                      "</levelcontrol></device>")
        << "not an integer";
    // The br element is never closed, so the closing body tag does not match and an XML parser has
    // to reject the page.
    QTest::newRow("not XML") << "blindmenu"
                             << "Rollladen Terrasse"
                             << "Position lesen"
                             << QByteArray("<html><body>Fehler<br></body></html>") << "not XML";
}

// A readout whose value is missing or unreadable ends with one diagnostic;
// the status line keeps its text.
void TestKindEntries::unreadable_reply_keeps_status_line()
{
    QFETCH(QString, menu);
    QFETCH(QString, device);
    QFETCH(QString, entry);
    QFETCH(QByteArray, reply);
    QFETCH(QString, diagnostic);
    start_demo();
    // Set after the start, so that a getdeviceinfos sent while the household starts still gets its
    // proper reply.
    m_sim->set_fault("getdeviceinfos", Fault{200, reply.toStdString(), false, false});

    choose(menu.toLatin1().constData(), device, entry);

    // The text that stood there before the entry was chosen; an error must neither clear nor
    // replace it.
    QCOMPARE(status_text(), QStringLiteral("vorher"));
    // Empty parts are skipped because the newline ending the last diagnostic would otherwise count
    // as one more line.
    const QStringList errors = text_of(m_err).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(diagnostic), qPrintable(errors[0]));
}

// Menus and sliders are widgets, so the main function has to create a QApplication. The moc file
// is included below because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestKindEntries)
#include "test_kind_entries.moc"
