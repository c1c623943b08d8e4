/*
 * Checks the parsers that turn router XML into routines, firmware versions, offered functions,
 * locks, next temperature changes, button presses and alarm kinds. Most tests are table-driven: a
 * slot ending in _data adds rows of reply bytes and expected values, and the slot of the same name
 * runs once per row. Some parsers take the raw bytes, while the offers, locks and alarm kind tests
 * parse the XML here and hand over one device node picked by first_entry. The tables keep two
 * outcomes apart: information that is absent gives an empty or default result, while a malformed
 * reply throws ReplyError.
 */
#include "router/alarm_kinds.h"
#include "router/button_presses.h"
#include "router/device_locks.h"
#include "router/errors.h"
#include "router/next_change.h"
#include "router/offers.h"
#include "router/routines.h"
#include "router/xml_reply.h"
#include "support/router_support.h"

#include <QTest>

#include <optional>
#include <set>

// addColumn and QFETCH carry column values through Qt's metatype system, so these types are
// declared to it before their first use as columns. The macro specialises a Qt template and has to
// stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(Offers)
Q_DECLARE_METATYPE(DeviceLocks)
Q_DECLARE_METATYPE(AlarmKind)

namespace {

const QString more_devices = QStringLiteral("../router-replies-more-devices/");

// The first device or group element of a list, or the root of a fragment.
pugi::xml_node first_entry(const pugi::xml_document& doc)
{
    // Both shapes are accepted so that one column can mix recorded replies with a devicelist root
    // and short handwritten fragments whose root is the device itself.
    const pugi::xml_node root = doc.document_element();
    if (node_name(root) != u"devicelist")
        return root;
    for (pugi::xml_node child : root.children()) {
        // pugixml can also hold text or comments as children, so the node type is checked. The
        // element's name is not: whatever element comes first is taken.
        if (child.type() == pugi::node_element)
            return child;
    }
    // A list without elements gives a null node, which pugixml lets callers query without
    // crashing; lookups on it just find nothing.
    return {};
}

// The argument is pasted in unescaped, so it must be well-formed XML. With device as the root,
// first_entry returns the whole fragment.
QByteArray thermostat_with(const char* hkr)
{
    return QByteArray("<device functionbitmask=\"320\"><hkr>") + hkr + "</hkr></device>";
}

QByteArray lamp_with(const char* control)
{
    return QByteArray("<device functionbitmask=\"237572\">") + control + "</device>";
}

// Joins all three fields into one string, so a single list comparison checks names, identifiers,
// active flags and order together.
QString routine_line(const RoutineRecord& routine)
{
    return routine.name + u'|' + routine.ain + u'|' + (routine.active ? u'1' : u'0');
}

} // namespace

// What the router says of routines, locks, the next change, buttons and
// alarm sensors, and which entries that offers a device.
class TestDeviceStates : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds private slots by name and pairs routine_list_rejects_data with
    // routine_list_rejects, and so on. Renaming one of a pair without the other cuts the test off
    // from its rows, and QFETCH then has nothing to fetch.
    void routine_list();
    void routine_list_rejects_data();
    void routine_list_rejects();
    void firmware_versions_data();
    void firmware_versions();
    void offers_data();
    void offers();
    void locks_data();
    void locks();
    void next_change_data();
    void next_change();
    void next_change_rejects_data();
    void next_change_rejects();
    void button_presses();
    void alarm_kinds_data();
    void alarm_kinds();
};

// In document order; only "1" is active, a missing attribute is not, and
// the name's entity is decoded.
void TestDeviceStates::routine_list()
{
    QStringList lines;
    for (const RoutineRecord& routine :
         parse_routine_list(read_fixture(QStringLiteral("triggers/ours_trigger_list.xml"))))
        lines << routine_line(routine);
    QCOMPARE(lines,
             QStringList({QStringLiteral("Abends Licht an|trg656785-3F8D8E59A|1"),
                          QStringLiteral("Frostschutz & Urlaub|trg656785-3F8D8E59B|0"),
                          QStringLiteral("Morgens Kaffee|trg656785-3F8D8E59C|0")}));
    // A well-formed list without triggers is a valid answer and gives an empty result, unlike the
    // zero-byte body below, which must throw.
    QVERIFY(parse_routine_list("<triggerlist version=\"1\"/>").empty());
}

void TestDeviceStates::routine_list_rejects_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("not XML") << QByteArray("Bad Request");
    QTest::newRow("empty") << QByteArray();
    // The name is mandatory, whereas a missing active attribute is tolerated and reads as not
    // active.
    QTest::newRow("trigger without name")
        << QByteArray("<triggerlist><trigger identifier=\"trg1\" active=\"1\"/></triggerlist>");
}

void TestDeviceStates::routine_list_rejects()
{
    QFETCH(QByteArray, body);
    // Passes only for ReplyError or a type derived from it; any other exception, or none, fails
    // the row.
    QVERIFY_THROWS_EXCEPTION(ReplyError, parse_routine_list(body));
}

void TestDeviceStates::firmware_versions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("major");
    // A major of -1 marks rows where no version may come back; the minor is then not looked at.
    QTest::addColumn<int>("minor");
    QTest::newRow("short") << "7.21" << 7 << 21;
    // The last two parts count: 113.07.57 gives 7 and 57, with the model number and the leading
    // zero dropped.
    QTest::newRow("model in front") << "113.07.57" << 7 << 57;
    QTest::newRow("eight") << "8.01" << 8 << 1;
    // Empty text gives no version instead of an error. The offers rows with an empty firmware
    // column depend on this.
    QTest::newRow("none") << "" << -1 << -1;
    QTest::newRow("one part") << "7" << -1 << -1;
    QTest::newRow("a word") << "7.x" << -1 << -1;
}

void TestDeviceStates::firmware_versions()
{
    QFETCH(QString, text);
    QFETCH(int, major);
    QFETCH(int, minor);
    const std::optional<FirmwareVersion> version = parse_firmware_version(text);
    if (major < 0) {
        QVERIFY(!version);
        return;
    }
    // QVERIFY returns from the slot when it fails, so the lines below never dereference an empty
    // optional.
    QVERIFY(version);
    QCOMPARE(version->major, major);
    QCOMPARE(version->minor, minor);
}

void TestDeviceStates::offers_data()
{
    QTest::addColumn<QByteArray>("fragment");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QStringList>("refused");
    // Offers is filled by position, in the order boost, open window, colours, colour temperature.
    // All four are flags, so swapping members of the struct would still compile but change what
    // the rows expect.
    QTest::addColumn<Offers>("expected");

    // Both values are 0 on purpose: the presence of a field makes the offer, not its current
    // state.
    const QByteArray both =
        thermostat_with("<windowopenactiv>0</windowopenactiv><boostactive>0</boostactive>");
    const QStringList none;
    QTest::newRow("302 with both fields")
        << read_fixture(QStringLiteral("thermostat/device_hkr_fritzos_7_57.xml")) << "7.57" << none
        << Offers{true, true, false, false};
    QTest::newRow("FRITZ!OS 7 thermostat: open window only")
        << read_fixture(QStringLiteral("thermostat/device_hkr_fritzos_7.xml")) << "" << none
        << Offers{false, true, false, false};
    QTest::newRow("Comet on 03.50: neither")
        << read_fixture(QStringLiteral("thermostat/device_hkr_fw_03_50.xml")) << "7.57" << none
        << Offers{};
    // This row and the next pin the version limit from both sides with the same fields: 7.12 is
    // too old, 7.20 is just enough.
    QTest::newRow("fields, but a router before 7.20") << both << "7.12" << none << Offers{};
    QTest::newRow("fields on 7.20") << both << "7.20" << none << Offers{true, true, false, false};
    // An unknown version does not count as an old one; the fields alone then decide.
    QTest::newRow("fields, a list naming no version")
        << both << "" << none << Offers{true, true, false, false};
    // A refused command removes just its own offer: boost goes, open window stays.
    QTest::newRow("boost answered 400 before")
        << both << "8.01" << QStringList{"sethkrboost"} << Offers{false, true, false, false};
    QTest::newRow("empty fields count as there")
        << thermostat_with("<windowopenactiv/><boostactive/>") << "7.57" << none
        << Offers{true, true, false, false};
    QTest::newRow("500: its bare device entry has no colorcontrol")
        << read_fixture(QStringLiteral("lightbulb/device_FritzDECT500_34_12_16.xml")) << "7.21"
        << none << Offers{false, false, false, false};
    // supported_modes acts as a sum of flags. 5 is 4 + 1 and gives both functions, while the next
    // row's 4 alone gives colour temperature only.
    QTest::newRow("lamp unit with both modes")
        << lamp_with("<colorcontrol supported_modes=\"5\" current_mode=\"1\"/>") << "7.57" << none
        << Offers{false, false, true, true};
    QTest::newRow("lamp with colour temperature only")
        << lamp_with("<colorcontrol supported_modes=\"4\"/>") << "7.57" << none
        << Offers{false, false, false, true};
    // current_mode by itself proves nothing about what the lamp supports, so neither function is
    // offered.
    QTest::newRow("lamp without supported_modes")
        << lamp_with("<colorcontrol current_mode=\"1\"/>") << "7.57" << none << Offers{};
    // An unreadable mode value leads to no offer rather than ReplyError, so one odd attribute does
    // not fail the whole device.
    QTest::newRow("lamp whose modes are no number")
        << lamp_with("<colorcontrol supported_modes=\"viele\"/>") << "7.57" << none << Offers{};
    QTest::newRow("lamp: colours answered 400 before")
        << lamp_with("<colorcontrol supported_modes=\"5\"/>") << "7.57" << QStringList{"setcolor"}
        << Offers{false, false, false, true};
    // Refused defaults take away both lamp functions, whereas a refused setcolor in the row above
    // leaves colour temperature in place.
    QTest::newRow("lamp: defaults answered 400 before")
        << lamp_with("<colorcontrol supported_modes=\"5\"/>") << "7.57"
        << QStringList{"getcolordefaults"} << Offers{};
    QTest::newRow("a plug") << read_fixture(QStringLiteral("powermeter/device_list.xml")) << "7.57"
                            << none << Offers{};
}

// Boost and open window only with their fields and a router that takes the
// commands, colours only with supported_modes, nothing answered 400 before.
void TestDeviceStates::offers()
{
    QFETCH(QByteArray, fragment);
    QFETCH(QString, firmware);
    QFETCH(QStringList, refused);
    QFETCH(Offers, expected);
    // The document needs a name of its own because pugixml nodes are mere handles into it; a node
    // from a temporary document would dangle.
    const pugi::xml_document doc = parse_xml_bytes(fragment);
    const std::set<QString> refused_set(refused.begin(), refused.end());

    const Offers offered =
        offered_functions(first_entry(doc), parse_firmware_version(firmware), refused_set);

    // Compared flag by flag, so a failure names the one that differs. A new member of Offers goes
    // unchecked until it gets a line here.
    QCOMPARE(offered.boost, expected.boost);
    QCOMPARE(offered.window_open, expected.window_open);
    QCOMPARE(offered.color, expected.color);
    QCOMPARE(offered.color_temperature, expected.color_temperature);
}

void TestDeviceStates::locks_data()
{
    QTest::addColumn<QByteArray>("fragment");
    // Filled by position too: locked in the router, buttons locked, holiday, summer.
    QTest::addColumn<DeviceLocks>("expected");
    QTest::newRow("thermostat locked both ways, in summer mode")
        << read_fixture(QStringLiteral("thermostat/device_hkr_fritzos_7.xml"))
        << DeviceLocks{true, true, false, true};
    QTest::newRow("302: nothing set")
        << read_fixture(QStringLiteral("thermostat/device_hkr_fritzos_7_57.xml")) << DeviceLocks{};
    // The lock element maps to the first flag and devicelock to the second; the next row swaps the
    // values to prove the two are not mixed up.
    QTest::newRow("switch locked in the router")
        << QByteArray("<device><switch><state>1</state><lock>1</lock><devicelock>0</devicelock>"
                      "</switch></device>")
        << DeviceLocks{true, false, false, false};
    QTest::newRow("switch with its buttons locked")
        << QByteArray("<device><switch><lock>0</lock><devicelock>1</devicelock></switch></device>")
        << DeviceLocks{false, true, false, false};
    // Present but empty elements read as not locked, and a missing devicelock in the next row does
    // the same without affecting lock.
    QTest::newRow("empty lock elements")
        << read_fixture(QStringLiteral("base/device_not_present.xml")) << DeviceLocks{};
    QTest::newRow("locked switch without a devicelock element")
        << read_fixture(QStringLiteral("base/device_no_devicelock_element.xml"))
        << DeviceLocks{true, false, false, false};
    // Whitespace around the value is ignored, so a 1 between line breaks and a tab still counts as
    // set.
    QTest::newRow("holiday, value on its own line")
        << thermostat_with("<holidayactive>\n\t1\n</holidayactive>")
        << DeviceLocks{false, false, true, false};
    QTest::newRow("a lock outside switch and hkr does not count")
        << QByteArray("<device><lock>1</lock><blind><lock>1</lock></blind></device>")
        << DeviceLocks{};
}

void TestDeviceStates::locks()
{
    QFETCH(QByteArray, fragment);
    QFETCH(DeviceLocks, expected);
    const pugi::xml_document doc = parse_xml_bytes(fragment);
    const DeviceLocks locks = read_device_locks(first_entry(doc));
    QCOMPARE(locks.locked_in_router, expected.locked_in_router);
    QCOMPARE(locks.buttons_locked, expected.buttons_locked);
    QCOMPARE(locks.holiday, expected.holiday);
    QCOMPARE(locks.summer, expected.summer);
}

void TestDeviceStates::next_change_data()
{
    QTest::addColumn<QByteArray>("reply");
    // Seconds since the epoch, with -1 for rows that expect no change; half_degrees is then a
    // filler that is not compared.
    QTest::addColumn<qint64>("at");
    QTest::addColumn<int>("half_degrees");
    // Temperatures are in half degrees: 42 is 21 °C, and the 44 in the next row is 22 °C.
    QTest::newRow("Comet 03.54") << read_fixture(
                                        QStringLiteral("thermostat/device_hkr_fw_03_54.xml"))
                                 << qint64(1508342400) << 42;
    QTest::newRow("302") << read_fixture(QStringLiteral("thermostat/device_hkr_fritzos_7_57.xml"))
                         << qint64(1704650400) << 44;
    // 253 is passed through unchanged as the marker for off. Code that halves half_degrees has to
    // handle it first, or it would show 126.5 °C.
    QTest::newRow("to off")
        << thermostat_with("<nextchange><endperiod>1704650400</endperiod><tchange>253</tchange>"
                           "</nextchange>")
        << qint64(1704650400) << 253;
    QTest::newRow("not present: end 0, change 255")
        << read_fixture(QStringLiteral("base/device_not_present.xml")) << qint64(-1) << 0;
    // A change of 255 is enough to mean none, even beside a valid end time.
    QTest::newRow("no change, end given")
        << thermostat_with("<nextchange><endperiod>1704650400</endperiod><tchange>255</tchange>"
                           "</nextchange>")
        << qint64(-1) << 0;
    QTest::newRow("old firmware: no nextchange")
        << read_fixture(QStringLiteral("thermostat/device_hkr_fw_03_50.xml")) << qint64(-1) << 0;
    // Empty elements mean no change, in contrast to the word as end time in the rejects table,
    // which throws.
    QTest::newRow("empty values") << thermostat_with(
                                         "<nextchange><endperiod/><tchange/></nextchange>")
                                  << qint64(-1) << 0;
}

void TestDeviceStates::next_change()
{
    QFETCH(QByteArray, reply);
    QFETCH(qint64, at);
    QFETCH(int, half_degrees);
    const std::optional<NextChange> change = parse_next_change(reply);
    if (at < 0) {
        QVERIFY(!change);
        return;
    }
    QVERIFY(change);
    // Comparing epoch seconds keeps the check independent of the time zone of the machine or of
    // the returned QDateTime.
    QCOMPARE(change->at.toSecsSinceEpoch(), at);
    QCOMPARE(change->half_degrees, half_degrees);
}

void TestDeviceStates::next_change_rejects_data()
{
    QTest::addColumn<QByteArray>("reply");
    // A device that is no thermostat is an error here, while a thermostat lacking nextchange
    // simply has no change.
    QTest::newRow("not a thermostat") << read_fixture(QStringLiteral("powermeter/device_list.xml"));
    QTest::newRow("not XML") << QByteArray("inval");
    // This is the largest signed 64-bit number, so it still parses as one. QDateTime counts in
    // milliseconds, and multiplying by 1000 would overflow, so the range must be checked before
    // converting.
    QTest::newRow("end past what a date holds")
        << thermostat_with("<nextchange><endperiod>9223372036854775807</endperiod><tchange>42"
                           "</tchange></nextchange>");
    // 9999 is a proper number but no valid change, so parsing it successfully is not enough to
    // accept it.
    QTest::newRow("change out of range")
        << thermostat_with("<nextchange><endperiod>1704650400</endperiod><tchange>9999</tchange>"
                           "</nextchange>");
    QTest::newRow("end is a word") << thermostat_with(
        "<nextchange><endperiod>bald</endperiod><tchange>42</tchange></nextchange>");
}

void TestDeviceStates::next_change_rejects()
{
    QFETCH(QByteArray, reply);
    QVERIFY_THROWS_EXCEPTION(ReplyError, parse_next_change(reply));
}

// Each button of the first device by its own name; an empty time is never.
void TestDeviceStates::button_presses()
{
    const std::vector<ButtonPress> buttons =
        parse_button_presses(read_fixture(QStringLiteral("button/device_button_fritzdect440.xml")));
    // The size comes first because QCOMPARE leaves the slot on failure, which keeps the indexing
    // below within bounds.
    QCOMPARE(buttons.size(), std::size_t(4));
    QCOMPARE(buttons[0].name, QStringLiteral("Taster Wohnzimmer: Oben rechts"));
    QCOMPARE(buttons[0].last_pressed, QDateTime::fromSecsSinceEpoch(1608557681));
    QCOMPARE(buttons[1].last_pressed, QDateTime::fromSecsSinceEpoch(1608557682));
    QCOMPARE(buttons[2].name, QStringLiteral("Taster Wohnzimmer: Unten links"));
    QVERIFY(!buttons[2].last_pressed);
    QVERIFY(!buttons[3].last_pressed);

    const std::vector<ButtonPress> zero = parse_button_presses(
        "<device><button><lastpressedtimestamp>0</lastpressedtimestamp></button></device>");
    // A stamp of 0 also means never pressed, not a press in 1970, and a button without a name is
    // kept with an empty one.
    QCOMPARE(zero.size(), std::size_t(1));
    QCOMPARE(zero[0].name, QString());
    QVERIFY(!zero[0].last_pressed);
    // A word and a number too large for a date both throw; neither may pass as never pressed. The
    // macro returns on failure, so a failing first value hides the second.
    for (const char* time : {"x", "9223372036854775807"})
        QVERIFY_THROWS_EXCEPTION(
            ReplyError,
            parse_button_presses(QByteArray("<device><button><lastpressedtimestamp>") + time +
                                 "</lastpressedtimestamp></button></device>"));
}

void TestDeviceStates::alarm_kinds_data()
{
    QTest::addColumn<QByteArray>("fragment");
    QTest::addColumn<AlarmKind>("kind");
    QTest::newRow("HAN-FUN window contact")
        << read_fixture(QStringLiteral("alarm/device_alert_on.xml"))
        << AlarmKind::door_window_contact;
    QTest::newRow("smoke alarm of another maker")
        << read_fixture(QStringLiteral("alarm/device_magenta_smoke_alarm.xml")) << AlarmKind::smoke;
    QTest::newRow("door contact")
        << QByteArray("<device><etsiunitinfo><unittype>513</unittype></etsiunitinfo></device>")
        << AlarmKind::door_window_contact;
    // The unit type tolerates surrounding whitespace, just as the holiday value does in the locks
    // table.
    QTest::newRow("motion, value on its own line")
        << QByteArray("<device><etsiunitinfo><unittype>\n\t515\n</unittype></etsiunitinfo>"
                      "</device>")
        << AlarmKind::motion;
    QTest::newRow("flood")
        << QByteArray("<device><etsiunitinfo><unittype>518</unittype></etsiunitinfo></device>")
        << AlarmKind::flood;
    // A unit type without a kind of its own gives unknown, not an error. A device with no unit
    // info gives the same, so callers cannot tell the two apart by the result.
    QTest::newRow("a simple detector")
        << QByteArray("<device><etsiunitinfo><unittype>512</unittype></etsiunitinfo></device>")
        << AlarmKind::unknown;
    QTest::newRow("no unit info") << read_fixture(
                                         QStringLiteral("blind/device_blind_rollotron1213.xml"))
                                  << AlarmKind::unknown;
}

void TestDeviceStates::alarm_kinds()
{
    QFETCH(QByteArray, fragment);
    QFETCH(AlarmKind, kind);
    const pugi::xml_document doc = parse_xml_bytes(fragment);
    // The kind is read from the single device node, so further entries in a fixture have no
    // influence.
    QCOMPARE(alarm_kind(first_entry(doc)), kind);
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc include has to follow
// the class, since Q_OBJECT is used in a source file and its generated code needs the full
// definition.
QTEST_GUILESS_MAIN(TestDeviceStates)
#include "test_device_states.moc"
