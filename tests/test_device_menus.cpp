/*
 * Runs the application's start-up against a simulated router and compares the device menu it
 * builds with expected lines of text. A menu test gives the Simulator a household as XML, may
 * replace single replies with a Fault, and calls start, which points the window's state at the
 * simulator and runs start-up. device_entries then flattens the menu into strings, state_requests
 * tells which devices were asked for their state, and m_err holds the diagnostics. Faults have to
 * be set before start, because the requests are made during start-up. The last two tests need no
 * router: they show a ColoredMenu and look at its pixels.
 */
#include "app/app_state.h"
#include "devices/colored_menu.h"
#include "devices/device_menus.h"
#include "devices/product_table.h"
#include "router/xml_reply.h"
#include "router_sim.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "support/test_env.h"
#include "support/window_fixture.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QtTest>

using routersim::Fault;
using routersim::Options;
using routersim::Simulator;

namespace {

// The long-standing entries first, in their places; what a device can do
// beyond them comes after.
const QString power_meter_entries =
    QStringLiteral(" | Leistung lesen | Energie lesen | Spannung lesen | Verlauf anzeigen");
// These constants are built from one another in the order they are written, so a piece has to
// stand above every string that uses it. Boost and open window form one piece because a thermostat
// gets both or neither; the next change is a piece of its own, since a thermostat can list it
// without the other two.
const QString timed_modes =
    QStringLiteral(" | Boost | Fenster offen | Boost beenden | Fenster offen beenden");
const QString next_change = QStringLiteral(" | Nächste Änderung lesen");
// A thermostat whose list shows boost, open window and its next change.
const QString mode_entries = timed_modes + " | Modus lesen" + next_change;
// What everything that switches gets last.
const QString on_off_entries = QStringLiteral(" | Einschalten | Ausschalten");
// Written to follow "product > label (COLOUR)" directly, hence the colon and blank at the start.
// The " | ---" at the end is a separator that closes the device's own submenu; the same kind of
// plug shown under "Steckdosen" has none.
const QString switch_entries = QStringLiteral(": An/Aus | Temperatur-Sensor lesen") +
                               power_meter_entries + on_off_entries + " | ---";
// Devices of lists written here name no functions: they get the entries
// every device of their row gets.
const QString bare_switch_entries =
    QStringLiteral(": An/Aus | Temperatur-Sensor lesen | Einschalten | Ausschalten | ---");
// Every thermostat variant below starts with these five entries. What comes after them depends on
// what the device list says about that thermostat.
const QString heating_head =
    QStringLiteral(": Temperatur-Sensor lesen | Batterie lesen | Ziel-Temperatur lesen | "
                   "Ziel-Temperatur festlegen | HeizungAus");
const QString thermostat_entries = heating_head + mode_entries + " | Verlauf anzeigen";
// Firmware 03.54 lists the next change, but neither boost nor open window.
const QString comet_entries = heating_head + " | Modus lesen" + next_change + " | Verlauf anzeigen";
// Firmware 03.50 lists neither.
const QString old_thermostat_entries = heating_head + " | Modus lesen | Verlauf anzeigen";
// One entry less than old_thermostat_entries: the thermostats written in this file list no
// temperature, so there is no Verlauf anzeigen, although Temperatur-Sensor lesen stays as part of
// the product's row.
const QString bare_thermostat_entries = heating_head + " | Modus lesen";
// The demo's router speaks REST: its thermostats get the heating windows.
const QString rest_entries =
    QStringLiteral(" | Heizplan | Urlaub und Sommer | Temperatur-Korrektur");
// Unlike a thermostat, a heating group gets no entry for temperature sensor, battery or history.
// The modes and the next change follow in the same order as for a thermostat.
const QString heating_group_entries =
    QStringLiteral(": Ziel-Temperatur lesen | Ziel-Temperatur festlegen | HeizungAus") +
    mode_entries;
const QString bare_heating_group_entries = QStringLiteral(
    ": Ziel-Temperatur lesen | Ziel-Temperatur festlegen | HeizungAus | Modus lesen");
const QString blind_entries =
    QStringLiteral(": Öffnen | Schließen | Stopp | Position festlegen | Position lesen");

QString colour_note(const QAction* action)
{
    // An entry without a colour gives an invalid QColor and so no note, which is what a device of
    // unknown state is expected to show. A colour other than the two named ones is written as its
    // hex name, such as " (#808080)", so that it appears in the failure message instead of passing
    // as no colour.
    const QColor colour = entry_background(action);
    if (!colour.isValid())
        return {};
    if (colour == QColor(Qt::green))
        return QStringLiteral(" (GREEN)");
    if (colour == QColor(Qt::red))
        return QStringLiteral(" (RED)");
    return QStringLiteral(" (") + colour.name() + u')';
}

// Every item of every product submenu, one line each:
// "product > label (COLOUR): entry | entry | ---", or "product > ---".
QStringList device_entries(const AppState& state)
{
    QStringList lines;
    for (QAction* product : state.devicemenu->actions()) {
        // Separators and plain entries of the device menu have no submenu and give no line here;
        // the tests that care about them compare action_texts of the whole menu.
        if (!product->menu())
            continue;
        for (QAction* item : product->menu()->actions()) {
            QString line = product->text() + QStringLiteral(" > ");
            // An item without a submenu still gets a line, "---" for a separator and its bare text
            // otherwise. A separator too many, or a device entry that has lost its submenu,
            // therefore shows up as a difference.
            if (item->isSeparator() || !item->menu()) {
                lines.append(line + (item->isSeparator() ? QStringLiteral("---") : item->text()));
                continue;
            }
            lines.append(line + item->text() + colour_note(item) + QStringLiteral(": ") +
                         action_texts(item->menu()->actions()).join(QStringLiteral(" | ")));
        }
    }
    return lines;
}

// The raw ain of every state request, in order.
QStringList state_requests(const Simulator& sim)
{
    QStringList ains;
    for (const std::string& target : sim.request_targets()) {
        const QString text = QString::fromStdString(target);
        // The "&" after the command is part of the match, so a longer command name with the same
        // beginning is not counted. The identifier is what stands between "&ain=" and the next
        // "&": "switchcmd=getdeviceinfos&ain=4711%201&x=y" gives "4711%201". It stays
        // percent-encoded, so the tests also check how the blank is sent.
        if (text.contains(QLatin1String("switchcmd=getdeviceinfos&")))
            ains.append(text.section(QStringLiteral("&ain="), 1).section(u'&', 0, 0));
    }
    return ains;
}

// Captures of firmware 8.01, beside the older replies.
const QString fritzos_8 = QStringLiteral("../router-replies-fritzos-8/");

QString escaped(const QString& text)
{
    // Replaces <, >, & and the double quote, which is enough for element text and for attributes
    // in double quotes. Without it a name such as "<b>Flur</b>" would become elements of the list.
    return text.toHtmlEscaped();
}

// A device as the router lists it; `inner` follows present and name.
QString device(const QString& ain,
               const QString& product,
               const QString& name,
               const QString& inner = QStringLiteral("<switch><state>1</state></switch>"),
               const QString& bitmask = QStringLiteral(" functionbitmask=\"35712\""))
{
    // One arg call fills all five places in a single pass, so a "%1" inside a name or an
    // identifier is not taken for a placeholder. `bitmask` is the whole attribute with its leading
    // blank, which is why an empty string leaves the attribute out altogether. `inner` goes in
    // unescaped, since it is XML itself.
    return QStringLiteral("<device identifier=\"%1\" id=\"16\"%2 fwversion=\"04.26\" "
                          "manufacturer=\"AVM\" productname=\"%3\"><present>1</present>"
                          "<name>%4</name>%5</device>\n")
        .arg(escaped(ain), bitmask, escaped(product), escaped(name), inner);
}

QString state_inner(const QString& state)
{
    // The text goes in as it is, so a caller can pass an empty state or one with line breaks
    // around the digit.
    return QStringLiteral("<switch><state>%1</state></switch>").arg(state);
}

std::string scenario(const QString& devices)
{
    // toStdString encodes as UTF-8, which an XML document without a declaration is taken to be;
    // the umlauts in the names depend on that.
    return (QStringLiteral("<scenario>\n<devicelist version=\"1\">\n") + devices +
            QStringLiteral("</devicelist>\n</scenario>\n"))
        .toStdString();
}

// A captured device list as the household of a simulator, so that its state
// requests are answered from the same devices.
std::string scenario_from_fixture(const QByteArray& list)
{
    QByteArray body = list;
    // An XML declaration may stand only at the very start of a document. Inside the scenario
    // element it would make the whole scenario unreadable, so everything up to and including "?>"
    // is cut off.
    if (body.startsWith("<?xml"))
        body = body.mid(body.indexOf("?>") + 2);
    return "<scenario>" + body.toStdString() + "</scenario>";
}

// The device list files of the three captured folders, relative to the
// router-replies folder; the one that is not well-formed is left out.
QStringList captured_device_lists()
{
    const QDir root(QStringLiteral(KIVARO_FIXTURES_DIR));
    QStringList lists;
    for (const char* folder :
         {"router-replies", "router-replies-fritzos-8", "router-replies-more-devices"}) {
        QDirIterator files(QStringLiteral(KIVARO_FIXTURES_ROOT "/") + QLatin1String(folder),
                           {QStringLiteral("*.xml")},
                           QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            // Files of the other two folders come out with a leading "../", the same form as
            // fritzos_8. That is what read_fixture takes, and it also names the test row.
            const QString relative = root.relativeFilePath(files.next());
            // failed_list_keeps_earlier_entries feeds this file deliberately and expects no
            // entries from it; here it would break parse_xml_bytes in entries_to_show.
            if (relative == u"temperature/device_temperature.xml")
                continue;
            // The folders also hold replies that are no device lists, so the content decides and
            // not the file name.
            if (read_fixture(relative).contains("<devicelist"))
                lists << relative;
        }
    }
    // QDirIterator promises no order; sorting gives the test rows the same order on every system.
    lists.sort();
    return lists;
}

// What a list entry is, told from its attributes and elements alone: a bare
// device entry carries bit 0 (and the Zigbee bit 19) and nothing else.
bool is_bare_entry(pugi::xml_node entry)
{
    bool ok = false;
    // The mask is read as a number and must have bit 0 and nothing but bits 0 and 19. So 1 and
    // 524289 (524288 + 1) are bare, 35712 is not, as its bit 0 is clear, and a missing or
    // unreadable mask is not bare either.
    const uint bits = attribute_text(entry, "functionbitmask").toUInt(&ok);
    return ok && (bits & 1u) && (bits & ~((1u << 19) | 1u)) == 0;
}

// Every present device and group with an identifier, bare device entries left out.
QStringList entries_to_show(const QByteArray& list)
{
    const pugi::xml_document doc = parse_xml_bytes(list);
    QStringList ains;
    // Looks at the direct children of the root alone, so devices nested inside another element do
    // not count. It works from the XML and calls nothing that builds the menu, which makes it an
    // independent answer to compare the menu with.
    for (pugi::xml_node entry : doc.document_element().children()) {
        const QString name = node_name(entry);
        if (name != u"device" && name != u"group")
            continue;
        const QString ain = attribute_text(entry, "identifier");
        // Comparing with a std::string compares the characters, not two pointers. The match is
        // exact: an absent element gives an empty text, and a 1 with blanks around it does not
        // count as present.
        if (entry.child_value("present") == std::string("1") && !ain.isEmpty() &&
            !is_bare_entry(entry))
            ains << ain;
    }
    ains.sort();
    return ains;
}

// The identifier of every device entry in every submenu of "Gerät".
QStringList shown_entries(const AppState& state)
{
    QStringList ains;
    for (QAction* submenu : state.devicemenu->actions()) {
        if (!submenu->menu())
            continue;
        for (QAction* item : submenu->menu()->actions()) {
            // Separators have no menu and are skipped. The identifier comes from a property of the
            // entry and not from its label, so two devices of the same name are told apart.
            if (item->menu())
                ains << item->property(entry_ain_property).toString();
        }
    }
    ains.sort();
    return ains;
}

QAction* entry_of(QMenu* menu, const QString& label)
{
    for (QAction* action : menu->actions()) {
        // The comparison is with the name as the device reports it, not with the text on display:
        // "Fernseher && Receiver" is found as "Fernseher & Receiver". Returns the first match, or
        // null when there is none.
        if (!action->isSeparator() && plain_label(action) == label)
            return action;
    }
    return nullptr;
}

} // namespace

// The fixture supplies m_state, m_out and m_err. Each slot with a data function beside it runs
// once per row, and every run gets its own simulator, so no household carries over from one row to
// the next.
class TestDeviceMenus : public WindowFixture
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around every test function and every data row, not once for
    // the class, so each row begins with a freshly prepared state.
    void init();
    void cleanup();

    void demo_household();
    void product_rows_follow_their_keys();
    void captured_lists_data();
    void captured_lists();
    void every_entry_in_one_submenu_data();
    void every_entry_in_one_submenu();
    void entries_follow_functions_data();
    void entries_follow_functions();
    void list_encoding_follows_declaration_data();
    void list_encoding_follows_declaration();
    void which_devices_show_data();
    void which_devices_show();
    void unknown_state_gets_default_background_data();
    void unknown_state_gets_default_background();
    void mixed_old_and_new_names();
    void state_from_list_when_router_does_not_tell_data();
    void state_from_list_when_router_does_not_tell();
    void old_router_colours_from_the_list();
    void stalled_router_costs_one_time_out();
    void failed_list_keeps_earlier_entries_data();
    void failed_list_keeps_earlier_entries();
    void error_status_list_is_not_read_data();
    void error_status_list_is_not_read();
    void names_are_plain_text_data();
    void names_are_plain_text();

    void coloured_entry_is_painted();
    void highlighted_text_colour_applies();

private:
    // Takes a simulator that already has its household and faults. The caller owns it and has to
    // keep it alive as long as the test triggers entries or reads the requests.
    void start(Simulator& sim);
};

void TestDeviceMenus::init()
{
    start_fresh();
}

void TestDeviceMenus::cleanup()
{
    finish();
}

void TestDeviceMenus::start(Simulator& sim)
{
    sim.start();
    use_test_router(m_state, sim.base_url(), m_out, m_err);
    run_startup(m_state);
    // Without a session the menus would be empty for the wrong reason. A failing QVERIFY returns
    // from this helper alone; the calling test still runs on, so the first message in the log is
    // the one to read.
    QVERIFY(m_state.router.sid != no_session_id);
}

// Each row names its product by key: every product has exactly one row,
// labelled with the product's own first name, whatever order either list has.
void TestDeviceMenus::product_rows_follow_their_keys()
{
    // Equal sizes, together with a row found for each product below, rule out spare rows and
    // products without a row.
    QCOMPARE(product_table().size(), products().size());
    for (const Product& product : products()) {
        // Addresses are compared, not contents: the key has to lead back to the very object in
        // products(), not to a copy or to another product with the same names.
        QCOMPARE(&product_of(product.key), &product);
        const DeviceRow& row = product_row(product);
        QCOMPARE(row.product, &product);
        QCOMPARE(row.label, product.names.front());
        // menu_position is an index into product_table(), so the row stored at that place must
        // belong to the same product. Moving a row without its position fails here.
        QCOMPARE(product_table().at(row.menu_position).product, &product);
    }
}

void TestDeviceMenus::demo_household()
{
    Simulator sim =
        Simulator::from_file(Options{}, scenario_path(QStringLiteral("demo.xml")).toStdString());
    start(sim);

    // device_menu_texts() stands for the part that is there whatever the household. The kinds
    // follow, each with a separator after it, and a kind without a device is missing: this
    // household yields neither "Steckdosen" nor "Taster". "Übersicht" closes the menu.
    QCOMPARE(action_texts(m_state.devicemenu->actions()),
             device_menu_texts() + QStringList({QStringLiteral("Heizkörperregler"),
                                                "---",
                                                "Lampen",
                                                "---",
                                                "Melder",
                                                "---",
                                                QStringLiteral("Stromzähler"),
                                                "---",
                                                QStringLiteral("Rollläden"),
                                                "---",
                                                "Gruppen",
                                                "---",
                                                QStringLiteral("Übersicht")}));
    // Lines come in menu order, products first and then kinds, not in the order of the list. A
    // lamp is followed by a separator in the submenu itself, hence the extra "> ---" lines. The
    // thermostat under "Heizkörperregler" has the same entries as a FRITZ!DECT 301 except for the
    // closing separator.
    QCOMPARE(
        device_entries(m_state),
        QStringList({
            "FRITZ!DECT 200 > Kaffeemaschine (GREEN)" + switch_entries,
            "FRITZ!DECT 200 > Fernseher && Receiver (RED)" + switch_entries,
            "FRITZ!DECT 210 > Terrasse (RED)" + switch_entries,
            "FRITZ!DECT 301 > Wohnzimmer Heizung" + thermostat_entries + rest_entries + " | ---",
            "FRITZ!DECT 301 > Bad Heizung" + thermostat_entries + rest_entries + " | ---",
            "FRITZ!DECT 440 > Flur Taster: Temperatur-Sensor lesen | Batterie lesen | "
            "Luftfeuchtigkeit lesen | Verlauf anzeigen | Letzten Tastendruck lesen | ---",
            QStringLiteral("FRITZ!DECT 500 > Stehlampe Büro (GREEN): An/Aus | Helligkeit | Farbe | "
                           "Farbtemperatur | Einschalten | Ausschalten"),
            "FRITZ!DECT 500 > ---",
            "Comet DECT > Kinderzimmer" + comet_entries + rest_entries,
            QStringLiteral("HAN-FUN > Fensterkontakt Küche: Alarm Status lesen | Zustand lesen"),
            QStringLiteral("Heizkörperregler > Schlafzimmer Heizung") + thermostat_entries +
                rest_entries,
            "Lampen > Leselampe (RED): An/Aus | Helligkeit | Farbe | Farbtemperatur | Einschalten "
            "| Ausschalten",
            "Lampen > ---",
            "Melder > Fenster Bad: Alarm Status lesen | Zustand lesen | Batterie lesen",
            QStringLiteral("Stromzähler > Stromzähler Keller: Zählerstand lesen | "
                           "Batterie lesen"),
            QStringLiteral("Rollläden > Rollladen Terrasse") + blind_entries,
            "Gruppen > Heizungen Wohnung" + heating_group_entries +
                " | Heizplan | Urlaub und Sommer",
            "Gruppen > Wohnzimmer Steckdosen (GREEN): An/Aus | Einschalten | Ausschalten",
        }));
    // Not for the thermostats, the sensors, the blind, the meter reader, the
    // heating group, the base devices (bit mask 1) or the absent pump.
    QCOMPARE(state_requests(sim),
             QStringList({"11657%200240192",
                          "11657%200240193",
                          "11657%200377061",
                          "13077%200016519-1",
                          "Z44E2F8FFFE4CCB0501",
                          "grp303E4F-3F7D9BE08"}));
    // findChildren searches at every depth, so the submenus of the single devices are covered as
    // well as the product menus.
    for (QMenu* menu : m_state.devicemenu->findChildren<QMenu*>())
        QVERIFY2(!menu->isTearOffEnabled(), qPrintable(menu->title()));
    // The text on display has "&&", because a single "&" would mark a shortcut letter; plain_label
    // gives the name back.
    QCOMPARE(plain_label(product_menu(m_state, "dect200menu")->actions().at(1)),
             QStringLiteral("Fernseher & Receiver"));
    QVERIFY(m_err.str().empty());
}

void TestDeviceMenus::captured_lists_data()
{
    // `entries` is the whole menu as device_entries writes it, `states` the identifiers asked for
    // their state, in order and still percent-encoded. An empty `states` is a claim too: it says
    // that no device of that list is asked.
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("states");

    // The plug and the switch group are asked for their state; the thermostat, the window contact
    // and the repeater are not. The repeater has no product and lands under "Sensoren" because of
    // its temperature.
    QTest::newRow("mixed list: repeater as sensor, switch group")
        << "base/device_list.xml"
        << QStringList(
               {"FRITZ!DECT 200 > Steckdose (GREEN)" + switch_entries,
                "Comet DECT > Badezimmer" + comet_entries,
                "HAN-FUN > Fenster: Alarm Status lesen | Zustand lesen",
                "Sensoren > FRITZ!DECT Rep 100 #1: Temperatur-Sensor lesen | Verlauf anzeigen",
                "Gruppen > Gruppe (GREEN): An/Aus | Einschalten | Ausschalten"})
        << QStringList({"08761%200000434", "65:3A:18-900"});
    QTest::newRow("removed device")
        << "base/device_list_removed_device.xml"
        << QStringList(
               {"FRITZ!DECT 200 > Steckdose (GREEN)" + switch_entries,
                "Comet DECT > Badezimmer" + comet_entries,
                "Sensoren > FRITZ!DECT Rep 100 #1: Temperatur-Sensor lesen | Verlauf anzeigen",
                "Gruppen > Gruppe (GREEN): An/Aus | Einschalten | Ausschalten"})
        << QStringList({"08761%200000434", "65:3A:18-900"});
    QTest::newRow("umlaut name, no encoding declared")
        << "base/device_with_umlaut_in_name.xml"
        << QStringList({QStringLiteral("FRITZ!DECT 200 > äöü (GREEN)") + switch_entries})
        << QStringList({"08761%200373130"});
    QTest::newRow("name with # and !")
        << "base/device_no_devicelock_element.xml"
        << QStringList({"FRITZ!DECT 200 > FRITZ!DECT 200 #1 (GREEN)" + switch_entries})
        << QStringList({"08761%200373130"});
    QTest::newRow("not present") << "base/device_not_present.xml" << QStringList() << QStringList();
    QTest::newRow("not present, busy")
        << "base/device_list_txbusy.xml" << QStringList() << QStringList();
    QTest::newRow("alarm unit") << "alarm/device_alert_on.xml"
                                << QStringList(
                                       {"HAN-FUN > Fenster: Alarm Status lesen | Zustand lesen"})
                                << QStringList();
    // One blind takes two entries in the list, a bare device entry and the unit that can be moved.
    // Showing both would put the same name into the menu twice.
    QTest::newRow("blind: device entry and unit of one name, shown once")
        << "blind/device_blind_rollotron1213.xml"
        << QStringList({QStringLiteral("Rollläden > Wohnzimmer") + blind_entries}) << QStringList();
    QTest::newRow("buttons' names not read")
        << "button/device_button_fritzdect440.xml"
        << QStringList({"FRITZ!DECT 440 > Taster Wohnzimmer: Temperatur-Sensor lesen | Batterie "
                        "lesen | Verlauf anzeigen | Letzten Tastendruck lesen | ---",
                        "FRITZ!DECT 440 > Taster Schlafzimmer: Temperatur-Sensor lesen | "
                        "Batterie lesen | Verlauf anzeigen | Letzten Tastendruck lesen | ---"})
        << QStringList();
    QTest::newRow("tab indentation, no declaration")
        << "button/device_button_fritzdect440_fw_05_10.xml"
        << QStringList({"FRITZ!DECT 440 > Taster Wohnzimmer: Temperatur-Sensor lesen | Batterie "
                        "lesen | Luftfeuchtigkeit lesen | Verlauf anzeigen | Letzten Tastendruck "
                        "lesen | ---"})
        << QStringList();
    QTest::newRow("thermostats and their group")
        << "groups/device_list_thermostat.xml"
        << QStringList({"FRITZ!DECT 301 > Wohnzimmer Couch" + thermostat_entries + " | ---",
                        "FRITZ!DECT 301 > Wohnzimmer Tisch" + thermostat_entries + " | ---",
                        "Gruppen > Wohnzimmer" + heating_group_entries})
        << QStringList();
    // The present text is compared without trimming, so this lamp counts as absent and gets
    // neither an entry nor a state request.
    QTest::newRow("lamp: present with blanks is not 1")
        << "lightbulb/device_FritzDECT500_34_12_16.xml" << QStringList() << QStringList();
    QTest::newRow("lamp reported as HAN-FUN: base unit hidden")
        << "lightbulb/device_Telekom_Magenta_NonColorBulb.xml"
        << QStringList({"HAN-FUN > Telekom White Dimmable Bulb: Alarm Status lesen"})
        << QStringList();
    QTest::newRow("same name twice, base unit hidden")
        << "switch/device_list.xml"
        << QStringList({"FRITZ!DECT 200 > Steckdose (GREEN)" + switch_entries,
                        "HAN-FUN > Telekom Steckdose: Alarm Status lesen"})
        << QStringList({"08761%200000434"});
    QTest::newRow("powermeter without values")
        << "powermeter/device_list_faulty.xml"
        << QStringList({"FRITZ!DECT 200 > Steckdose (GREEN)" + switch_entries})
        << QStringList({"08761%200000434"});
    // No product accepts this name, so the thermostat goes to the submenu of its kind. It gets the
    // same entries as a known one, without the separator at the end.
    QTest::newRow("FRITZ!DECT 302 by its functions")
        << "thermostat/device_hkr_fritzos_7_57.xml"
        << QStringList({QStringLiteral("Heizkörperregler > Wohnzimmer") + thermostat_entries})
        << QStringList();
    // The product is the same as in the first row, but this firmware lists no next change, so that
    // entry is missing. The list decides here, not the product.
    QTest::newRow("old thermostat firmware")
        << "thermostat/device_hkr_fw_03_50.xml"
        << QStringList({"Comet DECT > Comet DECT #2" + old_thermostat_entries}) << QStringList();
    // The three Comet DECT get boost and open window here, which the ones in the first row do not:
    // the same product gains entries when its list names more.
    QTest::newRow("8.01: renamed plugs, absent lamp, group, empty entry")
        << fritzos_8 + "device_list_fritzos_8_01_renamed.xml"
        << QStringList({"FRITZ!DECT 200 > 3D-Drucker (RED)" + switch_entries,
                        QStringLiteral("FRITZ!DECT 200 > Bewässerung (RED)") + switch_entries,
                        "Comet DECT > Wohnzimmer" + thermostat_entries,
                        QStringLiteral("Comet DECT > Küche") + thermostat_entries,
                        QStringLiteral("Comet DECT > Büro") + thermostat_entries,
                        QStringLiteral("Gruppen > WZ+Küche") + heating_group_entries})
        << QStringList({"11630%200053205", "08761%200255180"});
    // The product names are unknown, so lamp and sensors are sorted by their functions. The motion
    // sensor reports a temperature and gets the two entries that go with it; the window contact
    // does not. The lamp alone is asked for its state.
    QTest::newRow("8.01: vendor product names, window contact")
        << fritzos_8 + "device_list_fritzos_8_01_zigbee.xml"
        << QStringList(
               {"Lampen > Bunte Lampe Ikea (GREEN): An/Aus | Helligkeit | Farbe | "
                "Farbtemperatur | Einschalten | Ausschalten",
                "Lampen > ---",
                "Melder > Bewegungmelder: Alarm Status lesen | Zustand lesen | Batterie "
                "lesen | Temperatur-Sensor lesen | Verlauf anzeigen",
                "Melder > Fenster1Bad: Alarm Status lesen | Zustand lesen | Batterie lesen"})
        << QStringList({"Z44E2F8FFFE4CCB0501"});
    QTest::newRow("template list: nested devices not read")
        << "templates/template_list.xml" << QStringList() << QStringList();
}

void TestDeviceMenus::captured_lists()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, states);

    const QByteArray list = read_fixture(fixture);
    // The captured list is used twice: as the household, which answers the state requests, and as
    // the raw reply to the list request. Both must come from the same file, or the colours would
    // belong to other devices.
    Simulator sim(Options{}, scenario_from_fixture(list));
    // The list goes out byte for byte as captured.
    sim.set_fault("getdevicelistinfos", Fault{200, list.toStdString(), false, false});
    start(sim);

    QCOMPARE(device_entries(m_state), entries);
    QCOMPARE(state_requests(sim), states);
    QVERIFY(m_err.str().empty());
}

void TestDeviceMenus::every_entry_in_one_submenu_data()
{
    QTest::addColumn<QString>("fixture");
    // Rows come from the folders themselves, so a newly captured list is tested as soon as it lies
    // there, with no line to add here.
    for (const QString& fixture : captured_device_lists())
        QTest::newRow(qPrintable(fixture)) << fixture;
}

// Whatever a captured list holds, each present device or group with a
// function shows once, whether by product or by kind; bare device entries
// and the empty entry do not.
void TestDeviceMenus::every_entry_in_one_submenu()
{
    QFETCH(QString, fixture);
    const QByteArray list = read_fixture(fixture);
    Simulator sim(Options{}, scenario_from_fixture(list));
    sim.set_fault("getdevicelistinfos", Fault{200, list.toStdString(), false, false});
    start(sim);

    const QStringList shown = shown_entries(m_state);
    // A list with nothing to show passes when nothing is expected either; the count in the log
    // tells such rows from the others.
    qInfo("%s: %lld entries shown", qPrintable(fixture), qlonglong(shown.size()));
    // Both sides are sorted and keep duplicates, so an entry that is missing, one too many or
    // shown twice fails, while its place in the menu is not checked here.
    QCOMPARE(shown, entries_to_show(list));
    QVERIFY(m_err.str().empty());
}

void TestDeviceMenus::entries_follow_functions_data()
{
    QTest::addColumn<QString>("devices");
    QTest::addColumn<QStringList>("entries");

    const QString temperature = QStringLiteral("<temperature><celsius>215</celsius></temperature>");
    const QString onoff = QStringLiteral("<simpleonoff><state>0</state></simpleonoff>");
    const QString level = QStringLiteral("<levelcontrol><levelpercentage>40</levelpercentage>"
                                         "</levelcontrol>");
    const QString alert = QStringLiteral("<alert><state>0</state></alert>");
    const QString button = QStringLiteral("<button identifier=\"b-1\"><name>B</name></button>");
    // Builds a device whose product name nothing accepts, so its functions alone decide where it
    // goes. The name also serves as identifier, after "a ", so the names within one row have to
    // differ. fromUtf8 is needed for "Fühler".
    const auto unknown = [](const char* name, const QString& inner, const char* bits) {
        return device(QStringLiteral("a %1").arg(QString::fromUtf8(name)),
                      QStringLiteral("Unbekannt 1"),
                      QString::fromUtf8(name),
                      inner,
                      QStringLiteral(" functionbitmask=\"%1\"").arg(QLatin1String(bits)));
    };
    // 2944 is 2048 + 512 + 256 + 128, so both plugs share 512. The first also brings a temperature
    // element and gets the sensor and history entries; neither lists a power meter, so neither
    // gets the readings.
    QTest::newRow("plug with and without temperature sensor")
        << unknown("Dose", state_inner("1") + temperature, "2944") +
               unknown("Dose ohne", state_inner("0"), "512")
        << QStringList{"Steckdosen > Dose (GREEN): An/Aus | Temperatur-Sensor lesen | Verlauf "
                       "anzeigen | Einschalten | Ausschalten",
                       "Steckdosen > Dose ohne (RED): An/Aus | Einschalten | Ausschalten"};
    QTest::newRow("plug switched by simpleonoff")
        << unknown("Dose", onoff, "32768")
        << QStringList{"Steckdosen > Dose (RED): An/Aus | Einschalten | Ausschalten"};
    // Both masks add 4 to the 32768 of the row above, and that moves the device from "Steckdosen"
    // to "Lampen". 98308 contains 65536 as well and comes with a level element, which brings
    // Helligkeit. Neither lamp lists a colour, so Farbe and Farbtemperatur are missing.
    QTest::newRow("lamps with and without level")
        << unknown("Hell", onoff + level, "98308") + unknown("Nur an", onoff, "32772")
        << QStringList{"Lampen > Hell (RED): An/Aus | Helligkeit | Einschalten | Ausschalten",
                       "Lampen > ---",
                       "Lampen > Nur an (RED): An/Aus | Einschalten | Ausschalten",
                       "Lampen > ---"};
    // 8464 is 8208 + 256, and the temperature element comes with the 256. Batterie lesen is there
    // in both cases, although neither device lists a battery level.
    QTest::newRow("alarm sensors with and without temperature")
        << unknown("Bewegung", alert + temperature, "8464") + unknown("Kontakt", alert, "8208")
        << QStringList{
               "Melder > Bewegung: Alarm Status lesen | Batterie lesen | Temperatur-Sensor lesen | "
               "Verlauf anzeigen",
               "Melder > Kontakt: Alarm Status lesen | Batterie lesen"};
    QTest::newRow("buttons with and without temperature")
        << unknown("Taster", button + temperature, "288") + unknown("Knopf", button, "32")
        << QStringList{"Taster > Taster: Batterie lesen | Temperatur-Sensor lesen | Verlauf "
                       "anzeigen | Letzten Tastendruck lesen",
                       "Taster > Knopf: Batterie lesen | Letzten Tastendruck lesen"};
    // The list has sensor, plug, button; the menu has to show plug, button, sensor.
    QTest::newRow("kinds in their order, whatever the list's")
        << unknown("Fühler", temperature, "256") + unknown("Dose", state_inner("1"), "512") +
               unknown("Knopf", button, "32")
        << QStringList{
               "Steckdosen > Dose (GREEN): An/Aus | Einschalten | Ausschalten",
               "Taster > Knopf: Batterie lesen | Letzten Tastendruck lesen",
               QStringLiteral("Sensoren > Fühler: Temperatur-Sensor lesen | Verlauf anzeigen")};
    // The mask of the first row's plug, but without any element inside. The bits alone earn no
    // entry, so the menu stays without this device.
    QTest::newRow("bits without their elements")
        << unknown("Leer", QString(), "2944") << QStringList();
}

// Each device gets the entries of its kind that its functions allow, and the
// kind submenus stand in their order after the product submenus.
void TestDeviceMenus::entries_follow_functions()
{
    QFETCH(QString, devices);
    QFETCH(QStringList, entries);
    Simulator sim(Options{}, scenario(devices));
    start(sim);

    QCOMPARE(device_entries(m_state), entries);
    // The first 14 actions are the part of the menu that does not depend on kinds. An action added
    // to or taken from that part changes this number. Past the end mid gives an empty list, which
    // suits the row without entries.
    QStringList kind_menus = action_texts(m_state.devicemenu->actions()).mid(14);
    kind_menus.removeAll(QStringLiteral("---"));
    kind_menus.removeAll(QStringLiteral("Übersicht"));
    QStringList expected_menus;
    // The submenus expected are taken from the lines themselves: the text before " > ", each one
    // once, in order of first appearance. "Lampen > Hell", "Lampen > ---" and "Lampen > Nur an"
    // together give one "Lampen".
    for (const QString& line : entries) {
        const QString menu = line.section(QStringLiteral(" > "), 0, 0);
        if (!expected_menus.contains(menu))
            expected_menus << menu;
    }
    QCOMPARE(kind_menus, expected_menus);
    QVERIFY(m_err.str().empty());
}

void TestDeviceMenus::list_encoding_follows_declaration_data()
{
    QTest::addColumn<QByteArray>("list");
    // The bytes are ISO-8859-1, where ü and Ä take one byte each. The c is written as \x63 because
    // a hex escape runs on through every hex digit that follows: "\xfcche" would be read as one
    // far too large value.
    const QByteArray device = "<device identifier=\"1\" productname=\"FRITZ!DECT 301\">"
                              "<present>1</present><name>K\xfc\x63he \xc4</name></device>";
    QTest::newRow("ISO-8859-1 declared")
        << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><devicelist>" + device + "</devicelist>";
    // The same text converted: ü goes from the byte FC to the two bytes C3 BC. With no declaration
    // the reader has to take them as UTF-8.
    QTest::newRow("UTF-8 by default")
        << "<devicelist>" + QString::fromLatin1(device).toUtf8() + "</devicelist>";
}

// The reply names UTF-8 in its header; only the document's own declaration counts.
void TestDeviceMenus::list_encoding_follows_declaration()
{
    QFETCH(QByteArray, list);
    Simulator sim(Options{}, "<scenario/>");
    sim.set_fault("getdevicelistinfos", Fault{200, list.toStdString(), false, false});
    start(sim);

    QCOMPARE(device_entries(m_state),
             QStringList({QStringLiteral("FRITZ!DECT 301 > Küche Ä") + bare_thermostat_entries +
                          " | ---"}));
}

void TestDeviceMenus::which_devices_show_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("bitmask");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("state_read");

    const QString one = QStringLiteral(" functionbitmask=\"1\"");
    // With this mask the lamp, the Comet DECT and the HAN-FUN device are hidden, while the other
    // four products show all the same. The attribute is compared as text: "01" and "1 " are not
    // "1", and their devices show.
    QTest::newRow("lamp, mask 1") << "FRITZ!DECT 500" << one << false << false;
    QTest::newRow("lamp, mask 01") << "FRITZ!DECT 500"
                                   << " functionbitmask=\"01\"" << true << true;
    QTest::newRow("lamp, no mask") << "FRITZ!DECT 500"
                                   << "" << true << true;
    QTest::newRow("Comet DECT, mask 1") << "Comet DECT" << one << false << false;
    QTest::newRow("Comet DECT, mask 1 with blank") << "Comet DECT"
                                                   << " functionbitmask=\"1 \"" << true << false;
    QTest::newRow("HAN-FUN, mask 1") << "HAN-FUN" << one << false << false;
    QTest::newRow("switch 200, mask 1") << "FRITZ!DECT 200" << one << true << true;
    QTest::newRow("switch 210, mask 1") << "FRITZ!DECT 210" << one << true << true;
    QTest::newRow("thermostat 301, mask 1") << "FRITZ!DECT 301" << one << true << false;
    QTest::newRow("sensor 440, mask 1") << "FRITZ!DECT 440" << one << true << false;
    // These last three leave the mask out too, so neither the name nor the functions give them a
    // place. With a mask such a plug does show, by its kind, as mixed_old_and_new_names expects.
    QTest::newRow("product in lower case") << "fritz!dect 200"
                                           << "" << false << false;
    QTest::newRow("product with trailing blank") << "FRITZ!DECT 200 "
                                                 << "" << false << false;
    QTest::newRow("no product name") << ""
                                     << "" << false << false;
}

void TestDeviceMenus::which_devices_show()
{
    QFETCH(QString, product);
    QFETCH(QString, bitmask);
    QFETCH(bool, shown);
    QFETCH(bool, state_read);

    QString element = device(QStringLiteral("4711 1"),
                             product,
                             QStringLiteral("Gerät"),
                             QStringLiteral("<simpleonoff><state>1</state></simpleonoff>"),
                             bitmask);
    // device() writes productname="" for an empty name; the attribute is cut out here so that the
    // row tests a missing name and not an empty one.
    if (product.isEmpty())
        element.replace(QStringLiteral(" productname=\"\""), QString());
    Simulator sim(Options{}, scenario(element));
    start(sim);

    // A device line contains ": " between label and entries, a separator line does not. The filter
    // therefore counts devices, even where a lamp or its product adds a "---".
    QCOMPARE(device_entries(m_state).filter(QStringLiteral(": ")).size(), shown ? 1 : 0);
    QCOMPARE(state_requests(sim), state_read ? QStringList{"4711%201"} : QStringList());
}

void TestDeviceMenus::unknown_state_gets_default_background_data()
{
    QTest::addColumn<QString>("inner");
    QTest::newRow("empty") << state_inner(QString());
    // The state text is not trimmed either: this one contains a 1 but is not "1", so the entry
    // stays without a colour.
    QTest::newRow("blanks around 1") << state_inner(QStringLiteral("\n   1\n"));
    QTest::newRow("2") << state_inner(QStringLiteral("2"));
    QTest::newRow("no state element")
        << QStringLiteral("<powermeter><power>0</power></powermeter>");
}

// A green switch before and a red one after: neither colour carries over.
void TestDeviceMenus::unknown_state_gets_default_background()
{
    QFETCH(QString, inner);
    // A plug that lists its power meter gets its readings.
    const QString unclear_entries =
        inner.contains(QStringLiteral("powermeter")) ? switch_entries : bare_switch_entries;

    // The unclear plug stands between a green and a red switch, and the unclear lamp just before
    // the red one. A colour left over from the device handled before, or set too early for the
    // next, would appear in one of the lines below.
    Simulator sim(Options{},
                  scenario(device("1", "FRITZ!DECT 200", "Vorher") +
                           device("2", "FRITZ!DECT 200", "Unklar", inner) +
                           device("3", "FRITZ!DECT 500", "Lampe", inner, QString()) +
                           device("4", "FRITZ!DECT 210", "Nachher", state_inner("0"))));
    start(sim);

    QCOMPARE(device_entries(m_state),
             QStringList({"FRITZ!DECT 200 > Vorher (GREEN)" + bare_switch_entries,
                          "FRITZ!DECT 200 > Unklar" + unclear_entries,
                          "FRITZ!DECT 210 > Nachher (RED)" + bare_switch_entries,
                          "FRITZ!DECT 500 > Lampe: An/Aus | Helligkeit | Einschalten | Ausschalten",
                          "FRITZ!DECT 500 > ---"}));
    // Requests go out in list order, lamp 3 before plug 4, although the menu puts the FRITZ!DECT
    // 210 above the lamp. An unclear state does not stop the later requests.
    QCOMPARE(state_requests(sim), QStringList({"1", "2", "3", "4"}));
    QVERIFY(m_err.str().empty());
}

// Each device reports the name of its own firmware, so old and new names
// stand side by side; the submenus keep their labels. A name that differs in
// any character is no product's: such a plug is shown by its functions, and
// a thermostat without the thermostat bit not at all.
void TestDeviceMenus::mixed_old_and_new_names()
{
    // The inner elements matter for the devices that no product accepts: those are placed by mask
    // and elements together. The lamps are written with an empty bitmask, except 7-0, whose mask
    // of 1 marks a bare entry that has to stay hidden.
    const QString lamp_inner = QStringLiteral("<simpleonoff><state>0</state></simpleonoff>");
    const QString thermostat_inner = QStringLiteral("<hkr><tsoll>42</tsoll></hkr>");
    Simulator sim(
        Options{},
        scenario(device("1", "FRITZ!DECT 200", "Alt") +
                 device("2", "FRITZ!Smart Energy 200", "Neu", state_inner("0")) +
                 device("3", "FRITZ!Smart Energy 210", "Garten") +
                 device("4", "FRITZ!Smart Thermo 301", "Bad", thermostat_inner) +
                 device("5", "FRITZ!DECT 301", "Flur", thermostat_inner) +
                 device("6", "FRITZ!Smart Control 440", "Taster", QString()) +
                 device("7", "FRITZ!Smart Light 500", "Lampe", lamp_inner, QString()) +
                 device("7-0",
                        "FRITZ!Smart Light 500",
                        "Lampe",
                        lamp_inner,
                        QStringLiteral(" functionbitmask=\"1\"")) +
                 device("8", "FRITZ!DECT 500", "Alte Lampe", lamp_inner, QString()) +
                 device("9", "FRITZ!DECT 302", "Unbekannt", thermostat_inner) +
                 device("10", "FRITZ!Smart Thermo 302", "Neu unbekannt", thermostat_inner) +
                 device("11", "FRITZ!Smart Energy 200 ", "Mit Leerzeichen") +
                 device("12", "fritz!smart energy 200", "Klein")));
    start(sim);

    QCOMPARE(action_texts(m_state.devicemenu->actions()),
             device_menu_texts() + QStringList({"Steckdosen", "---", QStringLiteral("Übersicht")}));
    // The last two plugs lack Temperatur-Sensor lesen. A product's row gives that entry to each of
    // its devices, while a plug placed by kind gets it with a temperature element, and these list
    // none.
    QCOMPARE(
        device_entries(m_state),
        QStringList(
            {"FRITZ!DECT 200 > Alt (GREEN)" + bare_switch_entries,
             "FRITZ!DECT 200 > Neu (RED)" + bare_switch_entries,
             "FRITZ!DECT 210 > Garten (GREEN)" + bare_switch_entries,
             "FRITZ!DECT 301 > Bad" + bare_thermostat_entries + " | ---",
             "FRITZ!DECT 301 > Flur" + bare_thermostat_entries + " | ---",
             "FRITZ!DECT 440 > Taster: Temperatur-Sensor lesen | Batterie lesen | ---",
             "FRITZ!DECT 500 > Lampe (RED): An/Aus | Helligkeit | Einschalten | Ausschalten",
             "FRITZ!DECT 500 > ---",
             "FRITZ!DECT 500 > Alte Lampe (RED): An/Aus | Helligkeit | Einschalten | Ausschalten",
             "FRITZ!DECT 500 > ---",
             "Steckdosen > Mit Leerzeichen (GREEN): An/Aus | Einschalten | Ausschalten",
             "Steckdosen > Klein (GREEN): An/Aus | Einschalten | Ausschalten"}));
    // Missing are the thermostats 4 and 5, the button 6, the bare entry 7-0, and 9 and 10, which
    // are not shown at all. The plugs 11 and 12 are asked although they have no product.
    QCOMPARE(state_requests(sim), QStringList({"1", "2", "3", "7", "8", "11", "12"}));
    QVERIFY(m_err.str().empty());
}

void TestDeviceMenus::state_from_list_when_router_does_not_tell_data()
{
    // Three of the four devices are asked for their state, as the thermostat is not: hence 3
    // requests. `errors` counts the lines on m_err. A 400 or 500 is silent whatever its body, and
    // so is a well-formed reply without a state; a reply that claims success but is not XML gives
    // one line per device.
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("errors");

    // Routers before 7.24 know no state request.
    QTest::newRow("400") << Fault{400, "", false, false} << 3 << 0;
    QTest::newRow("HTML error page")
        << Fault{500, "<html><body>Fehler<br></body></html>", false, false} << 3 << 0;
    QTest::newRow("no state") << Fault{200, "<device><name>Kaffee</name></device>", false, false}
                              << 3 << 0;
    QTest::newRow("not XML") << Fault{200, "<html><body>Fehler<br></body></html>", false, false}
                             << 3 << 3;
    // A broken transfer is not tried again for the later devices.
    QTest::newRow("cut off") << Fault{200, "", false, true} << 1 << 1;
}

void TestDeviceMenus::state_from_list_when_router_does_not_tell()
{
    QFETCH(Fault, fault);
    QFETCH(int, requests);
    QFETCH(int, errors);

    const QString lamp_inner = QStringLiteral("<simpleonoff><state>1</state></simpleonoff>");
    Simulator sim(Options{},
                  scenario(device("1", "FRITZ!DECT 200", "Kaffee") +
                           device("2", "FRITZ!Smart Energy 200", "Toaster", state_inner("0")) +
                           device("3", "FRITZ!DECT 301", "Heizung", QString()) +
                           device("4", "FRITZ!Smart Light 500", "Lampe", lamp_inner, QString())));
    // The list itself is answered normally, so all states expected below come from it: Kaffee and
    // the lamp on, Toaster off.
    sim.set_fault("getdeviceinfos", fault);
    start(sim);

    QCOMPARE(device_entries(m_state),
             QStringList(
                 {"FRITZ!DECT 200 > Kaffee (GREEN)" + bare_switch_entries,
                  "FRITZ!DECT 200 > Toaster (RED)" + bare_switch_entries,
                  "FRITZ!DECT 301 > Heizung" + bare_thermostat_entries + " | ---",
                  "FRITZ!DECT 500 > Lampe (GREEN): An/Aus | Helligkeit | Einschalten | Ausschalten",
                  "FRITZ!DECT 500 > ---"}));
    // A refused request is repeated for each later device, while a broken transfer ends the asking
    // after the first one. The colours are the same in both cases.
    QCOMPARE(state_requests(sim).size(), requests);
    // Each diagnostic ends with a line break; without SkipEmptyParts the empty piece after the
    // last one would count as a line.
    const QStringList lines = text_of(m_err).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), errors);
    if (errors > 0) {
        // The first line must name the device that was asked first. The session id must not appear
        // in it, because diagnostics may be copied elsewhere and the id stands for a logged-in
        // session.
        QVERIFY2(lines[0].contains(QLatin1String("Kaffee")), qPrintable(lines[0]));
        QVERIFY(!lines[0].contains(m_state.router.sid));
    }
}

// A router before 7.24 refuses every state request.
void TestDeviceMenus::old_router_colours_from_the_list()
{
    const QString lamp_inner = QStringLiteral("<simpleonoff><state>0</state></simpleonoff>");
    Simulator sim(Options{.firmware = routersim::Firmware::old},
                  scenario(device("1", "FRITZ!DECT 200", "Kaffee") +
                           device("2", "FRITZ!DECT 210", "Terrasse", state_inner("0")) +
                           device("3", "FRITZ!DECT 500", "Lampe", lamp_inner, QString())));
    start(sim);

    QCOMPARE(device_entries(m_state),
             QStringList(
                 {"FRITZ!DECT 200 > Kaffee (GREEN)" + bare_switch_entries,
                  "FRITZ!DECT 210 > Terrasse (RED)" + bare_switch_entries,
                  "FRITZ!DECT 500 > Lampe (RED): An/Aus | Helligkeit | Einschalten | Ausschalten",
                  "FRITZ!DECT 500 > ---"}));
    // Being refused by the first device does not stop the asking: all three are tried, and each
    // takes its colour from the list.
    QCOMPARE(state_requests(sim), QStringList({"1", "2", "3"}));
    // Such a router has no routines either; it says so once.
    QCOMPARE(text_of(m_err),
             QStringLiteral("routine list failed: router answered gettriggerlistinfos with status "
                            "400 instead of the list\n"));
}

// A router that holds every state request costs one time-out, not one per device.
void TestDeviceMenus::stalled_router_costs_one_time_out()
{
    QString devices;
    for (int i = 1; i <= 4; ++i)
        devices += device(QString::number(i), "FRITZ!DECT 200", QStringLiteral("Dose %1").arg(i));
    Simulator sim(Options{}, scenario(devices));
    // The third field of a Fault holds the reply back, so that the request runs into the time-out.
    // The fourth, set in the "cut off" row, breaks the transfer.
    sim.set_fault("getdeviceinfos", Fault{200, "", true, false});
    sim.start();
    use_test_router(m_state, sim.base_url(), m_out, m_err);
    // This is why the test does not use start(): the time-out has to be set after use_test_router
    // has prepared the session and before run_startup makes the first request.
    m_state.router.inactivity_timeout_seconds = 1;

    QElapsedTimer timer;
    timer.start();
    run_startup(m_state);
    const qint64 elapsed = timer.elapsed();

    // After the first time-out no other device is asked. All four entries are green nevertheless,
    // from the state 1 that device() writes into the list.
    QCOMPARE(state_requests(sim), QStringList({"1"}));
    QCOMPARE(device_entries(m_state).filter(QStringLiteral("(GREEN)")).size(), 4);
    // One time-out of 1 second plus the rest of start-up fits into 3500 ms; four of them would
    // take at least 4000 ms.
    QVERIFY2(elapsed < 3500, qPrintable(QString::number(elapsed)));
    QCOMPARE(line_count(m_err), 1);
}

void TestDeviceMenus::failed_list_keeps_earlier_entries_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("states");

    const QString first = device("1", "FRITZ!DECT 200", "Erste");
    const QString last = device("3", "FRITZ!DECT 200", "Letzte");
    // Writes the list as raw bytes and not as a scenario, so that it may be incomplete or cut off,
    // which the simulator's own household must not be.
    const auto list = [](const QString& devices) {
        return (QStringLiteral("<devicelist version=\"1\">") + devices +
                QStringLiteral("</devicelist>"))
            .toUtf8();
    };
    const QStringList kept{"FRITZ!DECT 200 > Erste (GREEN)" + bare_switch_entries};

    // Here the document as a whole cannot be parsed, so there is no entry, in contrast to the rows
    // below with one unreadable device.
    QTest::newRow("repeated attribute")
        << read_fixture("temperature/device_temperature.xml") << QStringList() << QStringList();
    // The faulty device stands between two good ones. The first is kept and asked for its state;
    // the last is not reached, so "Letzte" must not appear.
    QTest::newRow("device without name")
        << list(first +
                QStringLiteral("<device identifier=\"2\" productname=\"FRITZ!DECT 200\">"
                               "<present>1</present></device>") +
                last)
        << kept << QStringList({"1"});
    QTest::newRow("device without present")
        << list(first +
                QStringLiteral("<device identifier=\"2\" productname=\"FRITZ!DECT 200\">"
                               "<name>Ohne</name></device>") +
                last)
        << kept << QStringList({"1"});
    // An absent device gets no entry, yet it has to be complete: a missing name ends the reading
    // here as well.
    QTest::newRow("absent device without name")
        << list(first + QStringLiteral("<device><present>0</present></device>") + last) << kept
        << QStringList({"1"});
    // The closing tag of the list takes 13 of the 20 bytes, the other 7 come off the last device,
    // which ends in "</d". Although "Erste" is complete, it is not shown: the document is parsed
    // before any device is handed on.
    QTest::newRow("cut off in the middle")
        << list(first + last).chopped(20) << QStringList() << QStringList();
    QTest::newRow("HTML page") << QByteArray("<html><body>Fehler<br></body></html>")
                               << QStringList() << QStringList();
}

// Start-up goes on after the list fails: the template list is still read.
void TestDeviceMenus::failed_list_keeps_earlier_entries()
{
    QFETCH(QByteArray, list);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, states);

    // The household behind the faulty list is intact, so the state request for device 1 gets a
    // proper answer and the only diagnostic is the one about the list.
    Simulator sim(
        Options{},
        scenario(device("1", "FRITZ!DECT 200", "Erste") + device("3", "FRITZ!DECT 200", "Letzte")));
    sim.set_fault("getdevicelistinfos", Fault{200, list.toStdString(), false, false});
    start(sim);

    QCOMPARE(device_entries(m_state), entries);
    QCOMPARE(state_requests(sim), states);
    const QString errors = text_of(m_err);
    // One line per failure, however many devices are lost with it.
    QCOMPARE(errors.count(u'\n'), 1);
    QVERIFY2(errors.startsWith(QLatin1String("device list failed: ")), qPrintable(errors));
    QVERIFY(request_targets(sim).filter(QStringLiteral("gettemplatelistinfos")).size() == 1);
    // Non-null pointers show that the rest of the window was still built.
    QVERIFY(m_state.work.status_info_label);
    QVERIFY(m_state.amazon_button);
}

void TestDeviceMenus::error_status_list_is_not_read_data()
{
    QTest::addColumn<Fault>("fault");
    // The body is a valid list with a device in it. If it were read in spite of the status 500,
    // "Fehlerseite" would appear among the entries.
    const std::string list = "<devicelist version=\"1\">" +
                             device("1", "FRITZ!DECT 200", "Fehlerseite").toStdString() +
                             "</devicelist>";
    QTest::newRow("500 with a device list") << Fault{500, list, false, false};
    QTest::newRow("503 empty") << Fault{503, "", false, false};
    QTest::newRow("404 HTML") << Fault{404, "<html><body>Not found</body></html>", false, false};
}

// An error status ends the reading before the body is parsed, and the
// diagnostic names it; start-up goes on with the template list.
void TestDeviceMenus::error_status_list_is_not_read()
{
    QFETCH(Fault, fault);
    Simulator sim(Options{}, scenario(device("1", "FRITZ!DECT 200", "Erste")));
    sim.set_fault("getdevicelistinfos", fault);
    start(sim);

    QCOMPARE(device_entries(m_state), QStringList());
    QCOMPARE(state_requests(sim), QStringList());
    const QString errors = text_of(m_err);
    QCOMPARE(errors.count(u'\n'), 1);
    QVERIFY2(errors.startsWith(QStringLiteral("device list failed: router answered "
                                              "getdevicelistinfos with status %1")
                                   .arg(fault.status)),
             qPrintable(errors));
    QVERIFY(request_targets(sim).filter(QStringLiteral("gettemplatelistinfos")).size() == 1);
}

void TestDeviceMenus::names_are_plain_text_data()
{
    // `name` is what the router sends, `label` the text of the menu entry. They differ in
    // ampersands and control characters alone.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::newRow("ampersand") << "Licht &Flur"
                               << "Licht &&Flur";
    // Each ampersand is doubled on its own, whether or not it has a neighbour: two become four,
    // the last one becomes two.
    QTest::newRow("two ampersands") << "A && B&"
                                    << "A &&&& B&&";
    QTest::newRow("markup") << "<b>Flur</b>"
                            << "<b>Flur</b>";
    // Both characters take two UTF-16 units each. Replacing or dropping single units while control
    // characters are removed would break them.
    QTest::newRow("above U+FFFF") << QStringLiteral("Lampe 😀𝄞") << QStringLiteral("Lampe 😀𝄞");
    QTest::newRow("umlauts") << QStringLiteral("Küche Äöüß") << QStringLiteral("Küche Äöüß");
    QTest::newRow("very long") << QString(300, u'W') << QString(300, u'W');
    // A tab would open a shortcut column; every control character shows as a space.
    QTest::newRow("tab") << "Licht\tFlur"
                         << "Licht Flur";
    QTest::newRow("line break and C1 control")
        << QStringLiteral("A\nB\u0085C") << QStringLiteral("A B C");
    QTest::newRow("tab and ampersand") << "\t&Flur"
                                       << " &&Flur";
}

// The label shows the name as it is, without a mnemonic; switching finds the
// entry by the name and reports it literally, cut at the window's edge.
void TestDeviceMenus::names_are_plain_text()
{
    QFETCH(QString, name);
    QFETCH(QString, label);

    Simulator sim(
        Options{},
        scenario(device("0", "FRITZ!DECT 200", "Davor") + device("1", "FRITZ!DECT 200", name)));
    start(sim);

    // Looked up by the name as sent, even in the rows where the text on display has a space in
    // place of a tab.
    QAction* entry = entry_of(product_menu(m_state, "dect200menu"), name);
    QVERIFY(entry);
    QCOMPARE(entry->text(), label);
    QCOMPARE(entry->menu()->title(), label);
    // Empty means that no letter acts as a shortcut. With a single "&" before it, the F of "Flur"
    // would be one.
    QVERIFY(QKeySequence::mnemonic(entry->text()).isEmpty());
    QCOMPARE(entry_background(entry), QColor(Qt::green));

    // The window is shown first because the status label gets its real geometry from the layout,
    // and the check of its right edge depends on that.
    m_state.app->show();
    // The plug starts with state 1, so An/Aus switches it off: the message says "Ausgeschaltet"
    // and the entry turns from green to red.
    trigger(entry_of(entry->menu(), QStringLiteral("An/Aus")));

    QLabel* status = m_state.work.status_info_label;
    // The message carries the name untouched, control characters and single ampersands included.
    // Plain text format keeps "<b>Flur</b>" from being shown as bold "Flur".
    QCOMPARE(status->text(), name + QStringLiteral(" Ausgeschaltet"));
    QCOMPARE(status->textFormat(), Qt::PlainText);
    QVERIFY(!status->wordWrap());
    // right() is the last pixel column that belongs to the label, so it has to be smaller than the
    // width. The row with 300 letters W is the one that tests this; without word wrap its text has
    // to be cut.
    QVERIFY(status->geometry().right() < window_width);
    QCOMPARE(entry_background(entry), QColor(Qt::red));
    // "Davor" was not switched and keeps its green, so the new colour went to the entry that was
    // triggered and not to the first one of the menu.
    QCOMPARE(entry_background(product_menu(m_state, "dect200menu")->actions().at(0)),
             QColor(Qt::green));
}

void TestDeviceMenus::coloured_entry_is_painted()
{
    ColoredMenu menu;
    QAction* plain = menu.addAction(QStringLiteral("Ohne Farbe"));
    QAction* green = menu.addAction(QStringLiteral("Grün"));
    menu.addSeparator();
    QAction* red = menu.addAction(QStringLiteral("Rot"));
    set_entry_background(green, Qt::green);
    set_entry_background(red, Qt::red);
    // popup returns at once, unlike exec, so the test can go on while the menu is open. Waiting
    // for the exposed window makes sure that the entries are laid out before their geometry is
    // used.
    menu.popup(QPoint(10, 10));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));

    const QImage shot = menu.grab().toImage();
    // Takes the pixel near the right end of the row, at half its height. The labels are short and
    // start at the left, so this spot shows the background and no letter.
    const auto pixel_at_end = [&](QAction* action) {
        const QRect rect = menu.actionGeometry(action);
        return QColor(shot.pixel(rect.right() - 3, rect.center().y()));
    };
    QCOMPARE(pixel_at_end(green), QColor(Qt::green));
    const int green_row = menu.actionGeometry(green).center().y();
    // The outermost columns of the menu stay free of the colour: the background fills the entry's
    // own rectangle and does not run over the menu's edge.
    QVERIFY(QColor(shot.pixel(menu.width() - 1, green_row)) != QColor(Qt::green));
    QVERIFY(QColor(shot.pixel(0, green_row)) != QColor(Qt::green));
    QCOMPARE(pixel_at_end(red), QColor(Qt::red));
    // An entry without a colour of its own must not take over the colour of the rows around it.
    QVERIFY(pixel_at_end(plain) != QColor(Qt::green));
    QVERIFY(pixel_at_end(plain) != QColor(Qt::red));

    // A later change shows without reopening the menu.
    set_entry_background(green, Qt::red);
    // A new picture is taken, since the earlier one was grabbed before the change.
    QCOMPARE(QColor(menu.grab().toImage().pixel(menu.actionGeometry(green).right() - 3,
                                                menu.actionGeometry(green).center().y())),
             QColor(Qt::red));
    menu.close();
}

// The highlighted entry draws its text in the colour its action names.
void TestDeviceMenus::highlighted_text_colour_applies()
{
    ColoredMenu menu;
    // The row of W gives strokes with many pixels in the full text colour; thin letters would
    // consist mostly of blended edges.
    QAction* entry = menu.addAction(QStringLiteral("Urlaub WWWWWWWW"));
    menu.addAction(QStringLiteral("Alles aus"));
    menu.popup(QPoint(10, 10));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    menu.setActiveAction(entry);

    // Counts the pixels close to a colour inside the entry, 3 pixels in from each side to leave
    // out its border. The differences of the three channels are added up and must stay below 60:
    // for black, (19, 19, 19) counts with 57, and (20, 20, 20) with 60 does not.
    const auto text_pixels = [&](const QColor& wanted) {
        const QImage shot = menu.grab().toImage();
        const QRect rect = menu.actionGeometry(entry).adjusted(3, 3, -3, -3);
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor seen(shot.pixel(x, y));
                if (qAbs(seen.red() - wanted.red()) + qAbs(seen.green() - wanted.green()) +
                        qAbs(seen.blue() - wanted.blue()) <
                    60)
                    ++count;
            }
        }
        return count;
    };
    // Taken from the palette, because the usual colour depends on the style. The checks need it to
    // differ clearly from black, or the count of 0 below could not hold.
    const QColor usual = menu.palette().color(QPalette::HighlightedText);
    QVERIFY(text_pixels(usual) > 20);
    QCOMPARE(text_pixels(Qt::black), 0);

    set_entry_highlighted_text(entry, Qt::black);
    menu.update();
    // Both counts have to change sides: black text appears and the usual colour is gone, so the
    // text is drawn once in the new colour and not over the old.
    QVERIFY(text_pixels(Qt::black) > 20);
    QCOMPARE(text_pixels(usual), 0);
    menu.close();
}

// Menus and the main window are widgets and need a QApplication, which this main creates.
QTEST_MAIN(TestDeviceMenus)
#include "test_device_menus.moc"
