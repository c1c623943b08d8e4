#pragma once

#include "router/products.h"

#include <optional>
#include <pugixml.hpp>

// What a device is, for devices that no product row accepts by name: each
// kind has its own submenu of "Gerät".
enum class DeviceKind
{
    none,
    thermostat,
    plug,
    lamp,
    alarm_sensor,
    meter_reader,
    blind,
    button,
    temperature_sensor,
    switch_group,
    heating_group,
};

// How a device is switched on and off: by `setswitchtoggle` when it has a
// <switch>, by `setsimpleonoff` with 2 when it has only <simpleonoff>.
enum class OnOff
{
    none,
    switch_toggle,
    simple_onoff,
};

// The functions of one list entry. Each counts only when the entry has both
// its bit in `functionbitmask` and its child element: lists carry bits that
// the interface document does not name, and elements that stay empty.
struct DeviceFunctions
{
    OnOff on_off = OnOff::none;
    bool light = false;
    bool level = false;
    bool blind = false;
    bool alarm = false;
    bool thermostat = false;
    bool energy_meter = false;
    bool temperature = false;
    bool buttons = false;
    bool humidity = false;
    // A lamp's colorcontrol, by its supported_modes: hue and saturation,
    // colour temperature.
    bool color = false;
    bool color_temperature = false;
    // The router keeps statistics of a power meter, a thermostat and a
    // temperature sensor.
    bool statistics = false;
    // A thermostat's boost and open window, where its fields are listed and
    // the router takes the commands (offered_functions).
    bool boost = false;
    bool window_open = false;
    // A thermostat whose plan reports its next change.
    bool next_change = false;
    // An alarm sensor whose kind gives its state in words.
    bool alarm_in_words = false;
};

DeviceFunctions read_capabilities(pugi::xml_node entry);

// The one kind of a <device> or <group> element. Devices are tested as blind,
// lamp, plug, thermostat, alarm sensor, meter reader, button, temperature
// sensor, in that order, so that an alarm sensor that also measures
// temperature is an alarm sensor; groups are heating or switch groups. The
// product name plays no part: the product rows come first.
DeviceKind device_kind(pugi::xml_node entry);

// The device entry of a HAN-FUN or Zigbee device (bit mask 1, or 1 with
// bit 19): its unit carries the functions, the entry only its battery.
bool is_bare_device_entry(pugi::xml_node entry);

// The bare device entry of `devicelist` whose `id` the unit's
// etsiunitinfo/etsideviceid names; a null node for an entry that is no unit
// or whose device is not listed.
pugi::xml_node unit_device_entry(pugi::xml_node devicelist, pugi::xml_node unit);

// Kinds whose switching state is read with the list, as the plugs' is.
bool kind_switches(DeviceKind kind);

// The command that switches a device shown by kind over; nothing for one
// without an on/off function.
std::optional<ToggleCommand> on_off_toggle(OnOff on_off);

// The element of a list entry whose <state> holds its switching state.
const char* on_off_state_element(OnOff on_off);
