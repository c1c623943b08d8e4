#include "router/device_kinds.h"

#include "router/alarm_kinds.h"
#include "router/errors.h"
#include "router/lamp.h"
#include "router/xml_reply.h"

#include <cstdint>
#include <string_view>

namespace {

// Bits of `functionbitmask` as the router's interface document names them.
enum FunctionBit : std::uint32_t
{
    bit_hanfun_device = 1u << 0,
    bit_light = 1u << 2,
    bit_alarm_sensor = 1u << 4,
    bit_button = 1u << 5,
    bit_thermostat = 1u << 6,
    bit_energy_meter = 1u << 7,
    bit_temperature_sensor = 1u << 8,
    bit_switchable_plug = 1u << 9,
    bit_on_off = 1u << 15,
    bit_level = 1u << 16,
    bit_color = 1u << 17,
    bit_blind = 1u << 18,
    // Not named by the document; Zigbee device entries carry it beside bit 0.
    bit_zigbee_device = 1u << 19,
    bit_humidity = 1u << 20,
};

// A mask that is missing, negative or too large for 32 bits counts as 0, which makes every
// function test fail. A mask of 640 is 512 + 128, a switchable plug with an energy meter.
std::uint32_t function_bits(pugi::xml_node entry)
{
    bool ok = false;
    const std::uint32_t bits = attribute_text(entry, "functionbitmask").toUInt(&ok);
    return ok ? bits : 0;
}

// Only the presence of the element counts here, not whether it has content.
bool has(pugi::xml_node entry, std::uint32_t bits, FunctionBit bit, const char* element)
{
    return (bits & bit) != 0 && entry.child(element);
}

// A lamp whose modes are no number is still listed, without colour entries.
ColorModes color_modes(pugi::xml_node control)
{
    // Catching the error here keeps one odd lamp from ending the reading of the whole list.
    try {
        return read_color_control(control);
    } catch (const ReplyError&) {
        return {};
    }
}

OnOff read_on_off(pugi::xml_node entry, std::uint32_t bits)
{
    // The plug test comes first, so an entry with both elements and both bits is toggled through
    // its <switch>.
    if (has(entry, bits, bit_switchable_plug, "switch"))
        return OnOff::switch_toggle;
    if (has(entry, bits, bit_on_off, "simpleonoff"))
        return OnOff::simple_onoff;
    return OnOff::none;
}

DeviceKind group_kind(const DeviceFunctions& can)
{
    // Heating wins over switching when a group has both functions.
    if (can.thermostat)
        return DeviceKind::heating_group;
    if (can.on_off != OnOff::none)
        return DeviceKind::switch_group;
    return DeviceKind::none;
}

// A lamp and some plugs both switch with <simpleonoff>, and a blind has a
// level like a lamp: the order of these tests tells them apart.
DeviceKind single_device_kind(const DeviceFunctions& can)
{
    if (can.blind)
        return DeviceKind::blind;
    if (can.light)
        return DeviceKind::lamp;
    if (can.on_off != OnOff::none)
        return DeviceKind::plug;
    if (can.thermostat)
        return DeviceKind::thermostat;
    if (can.alarm)
        return DeviceKind::alarm_sensor;
    // A plug that also measures power has already returned as a plug, so only meters without a
    // switching function get this far.
    if (can.energy_meter)
        return DeviceKind::meter_reader;
    if (can.buttons)
        return DeviceKind::button;
    if (can.temperature)
        return DeviceKind::temperature_sensor;
    return DeviceKind::none;
}

// Some firmware puts the value on a line of its own.
QString unit_device_id(pugi::xml_node unit)
{
    const pugi::xml_node id = unit.child("etsiunitinfo").child("etsideviceid");
    return element_text(id).value_or(QString()).trimmed();
}

} // namespace

DeviceFunctions read_capabilities(pugi::xml_node entry)
{
    const std::uint32_t bits = function_bits(entry);
    DeviceFunctions can;
    can.on_off = read_on_off(entry, bits);
    can.light = has(entry, bits, bit_light, "simpleonoff");
    can.level = has(entry, bits, bit_level, "levelcontrol");
    can.blind = has(entry, bits, bit_blind, "blind");
    can.alarm = has(entry, bits, bit_alarm_sensor, "alert");
    can.thermostat = has(entry, bits, bit_thermostat, "hkr");
    can.energy_meter = has(entry, bits, bit_energy_meter, "powermeter");
    can.temperature = has(entry, bits, bit_temperature_sensor, "temperature");
    can.buttons = has(entry, bits, bit_button, "button");
    can.humidity = has(entry, bits, bit_humidity, "humidity");
    if (has(entry, bits, bit_color, "colorcontrol")) {
        const ColorModes modes = color_modes(entry.child("colorcontrol"));
        can.color = modes.color;
        can.color_temperature = modes.temperature;
    }
    can.statistics = can.energy_meter || can.thermostat || can.temperature;
    can.next_change = can.thermostat && entry.child("hkr").child("nextchange");
    can.alarm_in_words = can.alarm && alarm_kind(entry) != AlarmKind::unknown;
    return can;
}

DeviceKind device_kind(pugi::xml_node entry)
{
    const DeviceFunctions can = read_capabilities(entry);
    // Any element not named "group" is treated as a single device.
    if (std::string_view(entry.name()) == "group")
        return group_kind(can);
    return single_device_kind(can);
}

bool is_bare_device_entry(pugi::xml_node entry)
{
    // Bit 0 must be set and no bit besides 0 and 19 may be: 1 and 524289 pass, while 0 and 5 do
    // not.
    const std::uint32_t bits = function_bits(entry);
    return (bits & bit_hanfun_device) != 0 &&
           (bits & ~(bit_hanfun_device | bit_zigbee_device)) == 0;
}

// Identifiers of device entries are not unique in every list, so only a bare
// device entry is taken as the one a unit belongs to.
pugi::xml_node unit_device_entry(pugi::xml_node devicelist, pugi::xml_node unit)
{
    const QString device_id = unit_device_id(unit);
    // Entries that are no units leave here. An empty identifier must not go on to the search,
    // where it would match a device entry whose id is empty.
    if (device_id.isEmpty())
        return {};
    // The first match in document order wins.
    for (pugi::xml_node device : devicelist.children("device")) {
        if (is_bare_device_entry(device) && attribute_text(device, "id") == device_id)
            return device;
    }
    return {};
}

// Blinds and thermostats are left out, so the device list does not look up a switching state for
// them by kind.
bool kind_switches(DeviceKind kind)
{
    return kind == DeviceKind::plug || kind == DeviceKind::lamp || kind == DeviceKind::switch_group;
}

std::optional<ToggleCommand> on_off_toggle(OnOff on_off)
{
    // Each enumerator has its own case and there is no default, so a compiler can warn when a new
    // one is not handled.
    switch (on_off) {
    case OnOff::switch_toggle:
        return ToggleCommand{QStringLiteral("setswitchtoggle"), {}};
    case OnOff::simple_onoff:
        return ToggleCommand{QStringLiteral("setsimpleonoff"), {QStringLiteral("2")}};
    case OnOff::none:
        break;
    }
    return std::nullopt;
}

const char* on_off_state_element(OnOff on_off)
{
    // A lamp with the light bit but without bit_on_off arrives as OnOff::none. The fallback still
    // fits it, since a lamp is only recognised when it has <simpleonoff>.
    return on_off == OnOff::switch_toggle ? "switch" : "simpleonoff";
}
