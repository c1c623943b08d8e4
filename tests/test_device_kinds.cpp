/*
 * Checks how the router's device lists become listed devices, using captured XML replies and small
 * handwritten ones. Some tests parse an entry and ask device_kind for its kind directly. Others
 * serve a whole list from a local simulator, log in and turn what read_device_list hands on into
 * one text line per device, which shows product or kind, name, battery and capabilities. A table
 * of expected counts covers the captured lists, and the last test walks the fixture folders to
 * keep that table complete.
 */
#include "router/device_kinds.h"
#include "router/device_list.h"
#include "router/errors.h"
#include "router/xml_reply.h"
#include "router_sim.h"
#include "support/router_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <sstream>

using routersim::Fault;
using routersim::Options;
using routersim::Simulator;

namespace {

// The last test searches these folders and their subfolders. Lists in a folder not named here
// could be missing from captured_lists() without a failure.
const QStringList fixture_folders = {
    QStringLiteral("router-replies"),
    QStringLiteral("router-replies-fritzos-8"),
    QStringLiteral("router-replies-more-devices"),
};

// Returns the bytes unchanged: without the Text flag line ends stay as captured, and decoding is
// left to the XML parser. A path that cannot be opened ends the whole test program.
QByteArray read_whole_fixture(const QString& relative)
{
    QFile file(QStringLiteral(KIVARO_FIXTURES_ROOT "/") + relative);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read fixture %s", qPrintable(file.fileName()));
    return file.readAll();
}

// Returned by value because the document owns the tree and a pugi::xml_node is only a handle into
// it. Callers keep the document for as long as they use its nodes.
pugi::xml_document load_fixture(const QString& relative)
{
    return parse_xml_bytes(read_whole_fixture(relative));
}

// Looks at the direct children of the root, where devices and groups stand side by side, and
// returns the first match. An empty ain is a usable key: the row "empty entry of 8.01" finds its
// entry that way.
pugi::xml_node entry_with_ain(const pugi::xml_document& list, const QString& ain)
{
    for (pugi::xml_node entry : list.document_element().children()) {
        if (attribute_text(entry, "identifier") == ain)
            return entry;
    }
    qFatal("no entry %s", qPrintable(ain));
}

// Kinds are compared as words so that a failed QCOMPARE prints both readably. The same words begin
// the lines in shown_devices_data() and have to change together with them.
QString kind_name(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::none:
        return QStringLiteral("none");
    case DeviceKind::thermostat:
        return QStringLiteral("thermostat");
    case DeviceKind::plug:
        return QStringLiteral("plug");
    case DeviceKind::lamp:
        return QStringLiteral("lamp");
    case DeviceKind::alarm_sensor:
        return QStringLiteral("alarm sensor");
    case DeviceKind::meter_reader:
        return QStringLiteral("meter reader");
    case DeviceKind::blind:
        return QStringLiteral("blind");
    case DeviceKind::button:
        return QStringLiteral("button");
    case DeviceKind::temperature_sensor:
        return QStringLiteral("temperature sensor");
    case DeviceKind::switch_group:
        return QStringLiteral("switch group");
    case DeviceKind::heating_group:
        return QStringLiteral("heating group");
    }
    // Reached by a value without a case above. A new kind needs its own case, since two unnamed
    // kinds would both read "?" and compare as equal.
    return QStringLiteral("?");
}

// Joins the names in a fixed order, on/off first and then as in the flags array, whatever the
// order in the XML. Expected lines such as "level, blind, alarm" depend on it. With nothing set
// the result is empty.
QString capability_names(const DeviceFunctions& can)
{
    QStringList names;
    if (can.on_off == OnOff::switch_toggle)
        names << QStringLiteral("switch");
    if (can.on_off == OnOff::simple_onoff)
        names << QStringLiteral("simpleonoff");
    const std::pair<bool, const char*> flags[] = {{can.light, "light"},
                                                  {can.level, "level"},
                                                  {can.blind, "blind"},
                                                  {can.alarm, "alarm"},
                                                  {can.thermostat, "thermostat"},
                                                  {can.energy_meter, "energy"},
                                                  {can.temperature, "temperature"},
                                                  {can.buttons, "buttons"}};
    for (const auto& [set, name] : flags) {
        if (set)
            names << QString::fromLatin1(name);
    }
    return names.join(QStringLiteral(", "));
}

// "kind: name (ain), battery ain; capabilities" for a device shown by kind,
// "product: name (ain)" for one a product row takes.
QString summary(const ListedDevice& listed)
{
    const DeviceRecord& device = listed.record;
    // A product wins over the kind, and its line leaves out battery and capabilities.
    // names.front() is the product's first name, which can differ from the one in the reply.
    if (listed.product)
        return QStringLiteral("%1: %2 (%3)")
            .arg(listed.product->names.front(), device.name, device.ain);
    return QStringLiteral("%1: %2 (%3), battery %4; %5")
        .arg(kind_name(listed.kind),
             device.name,
             device.ain,
             device.battery_ain,
             capability_names(device.capabilities));
}

// What the device list reading hands on for `list`, served by the simulator.
// State requests fail, so states come from the list and cost nothing here.
QStringList listed_summaries(const QByteArray& list)
{
    // Both replies are in place before the simulator starts, so the first request for the list
    // already gets them.
    Simulator sim(Options{}, "<scenario/>");
    sim.set_fault("getdevicelistinfos", Fault{200, list.toStdString(), false, false});
    sim.set_fault("getdeviceinfos", Fault{500, "", false, false});
    sim.start();
    RouterSession session;
    use_test_router(session, sim.base_url());
    std::ostringstream out;
    std::ostringstream err;
    const RouterIo io = capturing_io(out, err);
    log_in(session, io, sim);
    QStringList lines;
    read_device_list(
        session, io, [&lines](const ListedDevice& listed) { lines << summary(listed); });
    return lines;
}

// Builds a device that is present and named, so that rows differ only in bit mask and function
// elements. Both arguments go in as raw XML; empty attributes leave the bit mask out.
QString device_entry(const QString& attributes, const QString& inner)
{
    return QStringLiteral("<device identifier=\"1\" %1><present>1</present><name>D</name>%2"
                          "</device>")
        .arg(attributes, inner);
}

// A device list as captured, with how many of its entries carry a function
// (all but the empty entry and bare device entries) and how many of those
// the seven product rows take by name.
struct CapturedList
{
    const char* path;
    // Absent devices count as well: the renamed 8.01 list has 7, although shown_devices_data()
    // expects 6 lines, because its lamp is absent.
    int function_entries;
    // The rest can be recognised only by kind. For router-replies/base/device_list.xml that is 5 -
    // 3 = 2, the repeater and the switch group.
    int by_name;
};

const std::vector<CapturedList>& captured_lists()
{
    static const std::vector<CapturedList> lists = {
        {"router-replies-fritzos-8/device_list_fritzos_8_01_renamed.xml", 7, 6},
        {"router-replies-fritzos-8/device_list_fritzos_8_01_zigbee.xml", 4, 0},
        {"router-replies-more-devices/device_list_dect350.xml", 1, 0},
        {"router-replies-more-devices/device_list_fritzos_8_02_blind.xml", 6, 0},
        {"router-replies-more-devices/ours_device_list_energy250.xml", 1, 0},
        {"router-replies/alarm/device_alert_no_alertstate.xml", 1, 1},
        {"router-replies/alarm/device_alert_off.xml", 1, 1},
        {"router-replies/alarm/device_alert_on.xml", 1, 1},
        {"router-replies/alarm/device_magenta_smoke_alarm.xml", 1, 1},
        {"router-replies/base/device_list.xml", 5, 3},
        {"router-replies/base/device_list_no_txbusy.xml", 1, 1},
        {"router-replies/base/device_list_not_txbusy.xml", 1, 1},
        {"router-replies/base/device_list_removed_device.xml", 4, 2},
        {"router-replies/base/device_list_txbusy.xml", 1, 1},
        {"router-replies/base/device_no_devicelock_element.xml", 1, 1},
        {"router-replies/base/device_not_present.xml", 1, 1},
        {"router-replies/base/device_with_umlaut_in_name.xml", 1, 1},
        {"router-replies/blind/device_blind_rollotron1213.xml", 1, 0},
        {"router-replies/button/device_button_fritzdect440.xml", 2, 2},
        {"router-replies/button/device_button_fritzdect440_fw_05_10.xml", 1, 1},
        {"router-replies/groups/device_list_thermostat.xml", 3, 2},
        {"router-replies/groups/device_list_thermostat_without_tsoll.xml", 3, 2},
        {"router-replies/lightbulb/device_FritzDECT500_34_12_16.xml", 1, 1},
        {"router-replies/lightbulb/device_FritzDECT500_34_12_16_color_temp_mode.xml", 1, 1},
        {"router-replies/lightbulb/device_Telekom_Magenta_NonColorBulb.xml", 1, 1},
        {"router-replies/powermeter/device_list.xml", 1, 1},
        {"router-replies/powermeter/device_list_faulty.xml", 1, 1},
        {"router-replies/switch/device_list.xml", 2, 2},
        {"router-replies/thermostat/device_hkr_fritzos_7.xml", 1, 1},
        {"router-replies/thermostat/device_hkr_fritzos_7_57.xml", 1, 0},
        {"router-replies/thermostat/device_hkr_fw_03_50.xml", 1, 1},
        {"router-replies/thermostat/device_hkr_fw_03_54.xml", 1, 1},
        {"router-replies/thermostat/device_hkr_no_temp_values.xml", 1, 1},
        {"router-replies/thermostat/device_hkr_state_comfort.xml", 1, 1},
        {"router-replies/thermostat/device_hkr_state_eco.xml", 1, 1},
        {"router-replies/thermostat/device_hkr_state_manual.xml", 1, 1},
        {"router-replies/thermostat/device_hkr_state_off.xml", 1, 1},
        {"router-replies/thermostat/device_hkr_state_on.xml", 1, 1},
        {"router-replies/thermostat/device_list_battery_low.xml", 1, 1},
        {"router-replies/thermostat/device_list_battery_ok.xml", 1, 1},
    };
    return lists;
}

// Not well-formed on purpose (an attribute given twice).
const QString malformed_list = QStringLiteral("router-replies/temperature/device_temperature.xml");

} // namespace

// Qt Test fills a test's table by calling the slot of the same name with _data added, so the two
// names of a pair have to change together.
class TestDeviceKinds : public QObject
{
    Q_OBJECT

private slots:
    void kind_of_captured_entry_data();
    void kind_of_captured_entry();
    void kind_needs_bit_and_element_data();
    void kind_needs_bit_and_element();
    void shown_devices_data();
    void shown_devices();
    void unit_battery_data();
    void unit_battery();
    void entry_without_name_fails();
    void every_function_entry_gets_a_kind_data();
    void every_function_entry_gets_a_kind();
    void every_captured_list_is_counted();
};

// These rows test the kind alone, before any product row is asked. Presence plays no part: the
// white Zigbee lamp is away and still gets its kind, while shown_devices_data() leaves it out.
void TestDeviceKinds::kind_of_captured_entry_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("ain");
    QTest::addColumn<DeviceKind>("kind");

    const QString zigbee =
        QStringLiteral("router-replies-fritzos-8/device_list_fritzos_8_01_zigbee.xml");
    QTest::newRow("302 of 7.57") << "router-replies/thermostat/device_hkr_fritzos_7_57.xml"
                                 << "12345 6789012" << DeviceKind::thermostat;
    // The same sensor has two entries in the list. The one ending in -1 carries the function and
    // gets the kind; the device entry gets none, so the sensor is not shown twice.
    QTest::newRow("350 unit") << "router-replies-more-devices/device_list_dect350.xml"
                              << "15282 0249257-1" << DeviceKind::alarm_sensor;
    QTest::newRow("350 device entry") << "router-replies-more-devices/device_list_dect350.xml"
                                      << "15282 0249257" << DeviceKind::none;
    // This sensor reports alarm and temperature, and alarm has to win. For the shutters with an
    // alert below, blind has to win over alarm.
    QTest::newRow("motion sensor with temperature")
        << zigbee << "Z001788010DF738E802" << DeviceKind::alarm_sensor;
    QTest::newRow("Zigbee colour lamp") << zigbee << "Z44E2F8FFFE4CCB0501" << DeviceKind::lamp;
    QTest::newRow("Zigbee lamp device entry") << zigbee << "Z44E2F8FFFE4CCB05" << DeviceKind::none;
    QTest::newRow("Zigbee white lamp, away") << zigbee << "Z8C65A3FFFEE21E0301" << DeviceKind::lamp;
    QTest::newRow("roller shutter with alert")
        << "router-replies-more-devices/device_list_fritzos_8_02_blind.xml"
        << "12345 6745874-1" << DeviceKind::blind;
    QTest::newRow("roller shutter of 7.x") << "router-replies/blind/device_blind_rollotron1213.xml"
                                           << "14276 1234567-1" << DeviceKind::blind;
    QTest::newRow("Energy 250") << "router-replies-more-devices/ours_device_list_energy250.xml"
                                << "15282 1234567-1" << DeviceKind::meter_reader;
    QTest::newRow("repeater") << "router-replies/base/device_list.xml"
                              << "08761 1048079" << DeviceKind::temperature_sensor;
    QTest::newRow("switch group") << "router-replies/base/device_list.xml"
                                  << "65:3A:18-900" << DeviceKind::switch_group;
    QTest::newRow("heating group") << "router-replies/groups/device_list_thermostat.xml"
                                   << "grp303E4F-3F7D9BE07" << DeviceKind::heating_group;
    QTest::newRow("heating group of 8.01")
        << "router-replies-fritzos-8/device_list_fritzos_8_01_renamed.xml"
        << "grp281618-3CEC92B08" << DeviceKind::heating_group;
    QTest::newRow("empty entry of 8.01")
        << "router-replies-fritzos-8/device_list_fritzos_8_01_renamed.xml"
        << "" << DeviceKind::none;
    // By function alone; the product rows take these by name first.
    QTest::newRow("plug with power meter") << "router-replies/powermeter/device_list.xml"
                                           << "08761 0000434" << DeviceKind::plug;
    QTest::newRow("plug unit with simpleonoff only") << "router-replies/switch/device_list.xml"
                                                     << "11324 0716524-1" << DeviceKind::plug;
    QTest::newRow("lamp unit reported as HAN-FUN")
        << "router-replies/lightbulb/device_Telekom_Magenta_NonColorBulb.xml"
        << "12701 0072784-1" << DeviceKind::lamp;
    QTest::newRow("440 buttons") << "router-replies/button/device_button_fritzdect440.xml"
                                 << "12345 0000001" << DeviceKind::button;
    QTest::newRow("smoke alarm") << "router-replies/alarm/device_magenta_smoke_alarm.xml"
                                 << "11324 0244498-1" << DeviceKind::alarm_sensor;
}

void TestDeviceKinds::kind_of_captured_entry()
{
    QFETCH(QString, fixture);
    QFETCH(QString, ain);
    QFETCH(DeviceKind, kind);
    const pugi::xml_document list = load_fixture(fixture);
    QCOMPARE(kind_name(device_kind(entry_with_ain(list, ain))), kind_name(kind));
}

// A function counts when both its bit in functionbitmask and its element are there; several rows
// take away one or the other. Where more than one function is complete, the rows fix which of them
// decides.
void TestDeviceKinds::kind_needs_bit_and_element_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<DeviceKind>("kind");

    const QString onoff = QStringLiteral("<simpleonoff><state>1</state></simpleonoff>");
    const QString level = QStringLiteral("<levelcontrol><levelpercentage>40</levelpercentage>"
                                         "</levelcontrol>");
    const QString temperature = QStringLiteral("<temperature><celsius>215</celsius></temperature>");
    QTest::newRow("switch without its bit")
        << device_entry("functionbitmask=\"256\"", "<switch><state>1</state></switch>")
        << DeviceKind::none;
    QTest::newRow("plug bit without switch")
        << device_entry("functionbitmask=\"512\"", "") << DeviceKind::none;
    QTest::newRow("unnamed bits only")
        << device_entry("functionbitmask=\"528394\"", "") << DeviceKind::none;
    // A switch element is present and the digits are those of the plug bit, so reading the mask
    // leniently would turn this entry into a plug.
    QTest::newRow("bit mask not a number")
        << device_entry("functionbitmask=\"x512\"", "<switch><state>1</state></switch>")
        << DeviceKind::none;
    QTest::newRow("no bit mask") << device_entry("", onoff) << DeviceKind::none;
    // 360452 is 262144 + 65536 + 32768 + 4. Blind, on/off and level elements are all present, so
    // the entry could pass for a lamp too; blind has to be decided first.
    QTest::newRow("blind before lamp")
        << device_entry("functionbitmask=\"360452\"",
                        "<blind><mode>auto</mode></blind>" + onoff + level)
        << DeviceKind::blind;
    // 33284 is 32768 + 512 + 4, and both switch and simpleonoff are present. The added 4 is what
    // makes this a lamp, while 32768 alone gives a plug in the row "plug by simpleonoff".
    QTest::newRow("lamp before plug")
        << device_entry("functionbitmask=\"33284\"", "<switch><state>0</state></switch>" + onoff)
        << DeviceKind::lamp;
    QTest::newRow("light bit without on/off is no lamp")
        << device_entry("functionbitmask=\"65540\"", level) << DeviceKind::none;
    QTest::newRow("plug by simpleonoff")
        << device_entry("functionbitmask=\"32768\"", onoff) << DeviceKind::plug;
    // 1048832 is 1048576 + 256. Humidity does not stand in the way of the temperature, which
    // decides the kind.
    QTest::newRow("temperature and humidity")
        << device_entry("functionbitmask=\"1048832\"",
                        temperature + "<humidity><rel_humidity>47</rel_humidity></humidity>")
        << DeviceKind::temperature_sensor;
    // Here temperature is a child of colorcontrol and holds no celsius. A search through all
    // descendants would take the colour setting for a sensor.
    QTest::newRow("colour temperature is no sensor")
        << device_entry("functionbitmask=\"256\"",
                        "<colorcontrol><temperature>2800</temperature></colorcontrol>")
        << DeviceKind::none;
    QTest::newRow("group without function")
        << QStringLiteral("<group identifier=\"g\" functionbitmask=\"4096\"><present>1</present>"
                          "<name>G</name><groupinfo><members>1,2</members></groupinfo></group>")
        << DeviceKind::none;
    // The same bit and element make a device a plug, as in "plug by simpleonoff". The element name
    // group changes the result to a switch group.
    QTest::newRow("group switched by simpleonoff")
        << QStringLiteral("<group identifier=\"g\" functionbitmask=\"32768\"><present>1</present>"
                          "<name>G</name>") +
               onoff + "</group>"
        << DeviceKind::switch_group;
}

void TestDeviceKinds::kind_needs_bit_and_element()
{
    QFETCH(QString, entry);
    QFETCH(DeviceKind, kind);
    const pugi::xml_document doc = parse_xml_text(entry);
    QCOMPARE(kind_name(device_kind(doc.document_element())), kind_name(kind));
}

void TestDeviceKinds::shown_devices_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("shown");

    // The lamp unit Z44E2F8FFFE4CCB0501 keeps its own identifier but takes name and battery from
    // the device entry Z44E2F8FFFE4CCB05, which gets no line itself. With the white lamp away,
    // three lines remain of the four entries that captured_lists() counts.
    QTest::newRow("Zigbee: units once, named and charged by their device; away lamp left out")
        << "router-replies-fritzos-8/device_list_fritzos_8_01_zigbee.xml"
        << QStringList{"alarm sensor: Bewegungmelder (Z001788010DF738E802), battery "
                       "Z001788010DF738E8; alarm, temperature",
                       "lamp: Bunte Lampe Ikea (Z44E2F8FFFE4CCB0501), battery Z44E2F8FFFE4CCB05; "
                       "simpleonoff, light, level",
                       "alarm sensor: Fenster1Bad (15282 0249257-1), battery 15282 0249257; "
                       "alarm"};
    QTest::newRow("350: the unit under its device's name")
        << "router-replies-more-devices/device_list_dect350.xml"
        << QStringList{"alarm sensor: Fenster1Bad (15282 0249257-1), battery 15282 0249257; "
                       "alarm"};
    QTest::newRow("8.01: empty entry skipped, known products left to their rows")
        << "router-replies-fritzos-8/device_list_fritzos_8_01_renamed.xml"
        << QStringList{"FRITZ!DECT 200: 3D-Drucker (11630 0053205)",
                       QStringLiteral("FRITZ!DECT 200: Bewässerung (08761 0255180)"),
                       "Comet DECT: Wohnzimmer (11959 0285464)",
                       QStringLiteral("Comet DECT: Küche (11959 0241784)"),
                       QStringLiteral("Comet DECT: Büro (11959 0286152)"),
                       QStringLiteral("heating group: WZ+Küche (grp281618-3CEC92B08), battery "
                                      "grp281618-3CEC92B08; thermostat")};
    QTest::newRow("8.02 shutters, two product names")
        << "router-replies-more-devices/device_list_fritzos_8_02_blind.xml"
        << QStringList{
               "blind: TERRASSE-OST (12345 6745874-1), battery 12345 6745874; level, blind, alarm",
               "blind: FENSTER-NORD (12345 6733221-1), battery 12345 6733221; level, blind, alarm",
               "blind: FENSTER-OST (12345 6733265-1), battery 12345 6733265; level, blind, alarm",
               QStringLiteral("blind: FENSTER-SÜD (12345 6733272-1), battery 12345 6733272; "
                              "level, blind, alarm"),
               "blind: KUECHE (12345 6733261-1), battery 12345 6733261; level, blind, alarm",
               "blind: OBEN (12345 6772443-1), battery 12345 6772443; level, blind, alarm"};
    // The expected battery is the unit's own identifier, -1 included. For the 350 above it is that
    // of the device entry.
    QTest::newRow("meter reader with its own battery")
        << "router-replies-more-devices/ours_device_list_energy250.xml"
        << QStringList{"meter reader: FRITZ!Smart Energy 250 (15282 1234567-1), battery 15282 "
                       "1234567-1; energy"};
    QTest::newRow("302 thermostat")
        << "router-replies/thermostat/device_hkr_fritzos_7_57.xml"
        << QStringList{"thermostat: Wohnzimmer (12345 6789012), battery 12345 6789012; "
                       "thermostat, temperature"};
    QTest::newRow("repeater and switch group beside known products, in list order")
        << "router-replies/base/device_list.xml"
        << QStringList{"FRITZ!DECT 200: Steckdose (08761 0000434)",
                       "temperature sensor: FRITZ!DECT Rep 100 #1 (08761 1048079), battery 08761 "
                       "1048079; temperature",
                       "Comet DECT: Badezimmer (11959 0171328)",
                       "HAN-FUN: Fenster (05333 0077045-1)",
                       "switch group: Gruppe (65:3A:18-900), battery 65:3A:18-900; switch"};
    // By function this unit is a plug, as kind_of_captured_entry_data() expects, yet its line
    // starts with HAN-FUN because the product goes first.
    QTest::newRow("HAN-FUN plug unit stays in its product row, its device entry hidden")
        << "router-replies/switch/device_list.xml"
        << QStringList{"FRITZ!DECT 200: Steckdose (08761 0000434)",
                       "HAN-FUN: Telekom Steckdose (11324 0716524-1)"};
    QTest::newRow("not present") << "router-replies/base/device_not_present.xml" << QStringList();
    // The text of present is not trimmed before it is judged. The number in etsideviceid is
    // treated differently, as unit_battery_data() shows.
    QTest::newRow("present with blanks around it is not present")
        << "router-replies/lightbulb/device_FritzDECT500_34_12_16.xml" << QStringList();
}

void TestDeviceKinds::shown_devices()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, shown);
    QCOMPARE(listed_summaries(read_whole_fixture(fixture)), shown);
}

// A unit refers to its device by a number in etsideviceid, which is matched with the id attribute
// of other entries, not with their identifier. Without a match the unit keeps its own name and
// counts as its own battery.
void TestDeviceKinds::unit_battery_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("shown");

    const QString unit = QStringLiteral(
        "<device identifier=\"u-1\" id=\"2000\" functionbitmask=\"8208\"><present>1</present>"
        "<name>Kontakt</name><etsiunitinfo><etsideviceid>%1</etsideviceid></etsiunitinfo>"
        "<alert><state>0</state></alert></device>");
    // A device entry without a function; the battery element does not count as one. Its name
    // differs from the unit's "Kontakt", so the expected line shows which of the two was taken.
    const auto bare = [](const char* ain, const char* id, const char* bits) {
        return QStringLiteral("<device identifier=\"%1\" id=\"%2\" functionbitmask=\"%3\">"
                              "<present>1</present><name>Gerät %1</name><battery>90</battery>"
                              "</device>")
            .arg(QLatin1String(ain), QLatin1String(id), QLatin1String(bits));
    };
    // Has the same id 26 as the device d and comes first in its row, but carries a temperature
    // function. A search that stopped at the first equal id would give battery r instead of d.
    const QString repeater =
        QStringLiteral("<device identifier=\"r\" id=\"26\" functionbitmask=\"256\"><present>1"
                       "</present><name>R</name><temperature><celsius>1</celsius></temperature>"
                       "</device>");
    const QString own = QStringLiteral("Kontakt (u-1), battery u-1");
    QTest::newRow("device before its unit") << bare("d", "26", "1") + unit.arg(QStringLiteral("26"))
                                            << QStringLiteral("Gerät d (u-1), battery d");
    QTest::newRow("device after its unit")
        << unit.arg(QStringLiteral("26")) + bare("d", "26", "524289")
        << QStringLiteral("Gerät d (u-1), battery d");
    QTest::newRow("device id on a line of its own")
        << bare("d", "26", "1") + unit.arg(QStringLiteral("\n\t\t\t26\n\t\t"))
        << QStringLiteral("Gerät d (u-1), battery d");
    QTest::newRow("same id on a device with functions first")
        << repeater + bare("d", "26", "1") + unit.arg(QStringLiteral("26"))
        << QStringLiteral("Gerät d (u-1), battery d");
    // Name and battery are taken over separately: an empty device name leaves "Kontakt" in place,
    // while the battery still comes from d.
    QTest::newRow("device entry with an empty name")
        << QStringLiteral("<device identifier=\"d\" id=\"26\" functionbitmask=\"1\"><present>1"
                          "</present><name/></device>") +
               unit.arg(QStringLiteral("26"))
        << QStringLiteral("Kontakt (u-1), battery d");
    QTest::newRow("no device of that id")
        << bare("d", "27", "1") + unit.arg(QStringLiteral("26")) << own;
    QTest::newRow("empty device id") << bare("d", "26", "1") + unit.arg(QString()) << own;
}

void TestDeviceKinds::unit_battery()
{
    QFETCH(QString, list);
    QFETCH(QString, shown);
    // The rows hold bare entries, so the root element is added here. The filter is a plain
    // substring, brackets included, and drops the line of the repeater.
    const QStringList lines =
        listed_summaries(("<devicelist>" + list + "</devicelist>").toUtf8()).filter("(u-1)");
    // Checks that the unit is shown exactly once, and guards the access to lines[0].
    QCOMPARE(lines.size(), 1);
    // Cuts off the kind up to the first colon and the capabilities from the semicolon on: "kind:
    // Gerät d (u-1), battery d; capabilities" leaves "Gerät d (u-1), battery d".
    QCOMPARE(lines[0].section(u':', 1).section(u';', 0, 0).trimmed(), shown);
}

// A group with a complete function but no name element has to end the reading in an error instead
// of appearing without a name.
void TestDeviceKinds::entry_without_name_fails()
{
    Simulator sim(Options{}, "<scenario/>");
    sim.set_fault("getdevicelistinfos",
                  Fault{200,
                        "<devicelist><group identifier=\"g\" functionbitmask=\"512\">"
                        "<present>1</present><switch><state>1</state></switch></group>"
                        "</devicelist>",
                        false,
                        false});
    sim.start();
    RouterSession session;
    use_test_router(session, sim.base_url());
    std::ostringstream out;
    std::ostringstream err;
    const RouterIo io = capturing_io(out, err);
    log_in(session, io, sim);
    // Only the reading stands inside the macro, so a ReplyError from the login cannot count as
    // success. QFAIL leaves just the lambda but records the failure, so handing on the group fails
    // the test even if an error follows.
    QVERIFY_THROWS_EXCEPTION(ReplyError, read_device_list(session, io, [](const ListedDevice&) {
                                 QFAIL("a group without a name was handed on");
                             }));
}

void TestDeviceKinds::every_function_entry_gets_a_kind_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("function_entries");
    QTest::addColumn<int>("by_name");
    for (const CapturedList& list : captured_lists()) {
        QTest::newRow(list.path) << QString::fromLatin1(list.path) << list.function_entries
                                 << list.by_name;
    }
}

// Every entry that carries a function gets a kind of its own, whether or not
// a product row takes it by name first.
void TestDeviceKinds::every_function_entry_gets_a_kind()
{
    QFETCH(QString, fixture);
    QFETCH(int, function_entries);
    QFETCH(int, by_name);
    const pugi::xml_document list = load_fixture(fixture);
    int functions = 0;
    int named = 0;
    for (pugi::xml_node entry : list.document_element().children()) {
        // Passes over the entries that function_entries leaves out, so the two counts can be
        // compared below.
        if (attribute_text(entry, "identifier").isEmpty() || is_bare_device_entry(entry))
            continue;
        ++functions;
        QVERIFY2(device_kind(entry) != DeviceKind::none,
                 qPrintable(attribute_text(entry, "identifier")));
        if (find_product(attribute_text(entry, "productname")))
            ++named;
    }
    qInfo("%s: %d entries with a function, %d by product name, %d by kind",
          qPrintable(fixture),
          functions,
          named,
          functions - named);
    // The loop alone would still pass if an entry were skipped as bare by mistake or a product
    // name no longer matched; the two counts catch that.
    QCOMPARE(functions, function_entries);
    QCOMPARE(named, by_name);
}

// The table above names every device list of the three folders.
void TestDeviceKinds::every_captured_list_is_counted()
{
    QStringList found;
    for (const QString& folder : fixture_folders) {
        const QDir root(QStringLiteral(KIVARO_FIXTURES_ROOT));
        QDirIterator files(root.filePath(folder),
                           {QStringLiteral("*.xml")},
                           QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString relative = root.relativeFilePath(files.next());
            // This file has to keep failing to parse. It is handled before the root element is
            // asked for, where the exception would escape the test, and it needs no row in
            // captured_lists() because it never gets into found.
            if (relative == malformed_list) {
                QVERIFY_THROWS_EXCEPTION(ReplyError, load_fixture(relative));
                continue;
            }
            // Files with another root element are passed over. The temporary document lives until
            // the end of the condition, long enough for its node to be read.
            if (node_name(load_fixture(relative).document_element()) == u"devicelist")
                found << relative;
        }
    }
    QStringList counted;
    for (const CapturedList& list : captured_lists())
        counted << QString::fromLatin1(list.path);
    // QDirIterator promises no order, so both sides are sorted. A captured list without a row and
    // a row without a file both make them differ.
    found.sort();
    counted.sort();
    QCOMPARE(found, counted);
}

// Runs under a QCoreApplication, so no display is needed. The moc output follows the class because
// the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestDeviceKinds)
#include "test_device_kinds.moc"
