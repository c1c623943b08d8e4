#pragma once

#include <QString>
#include <QStringList>

#include <pugixml.hpp>
#include <vector>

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
struct DeviceCapabilities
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
};

DeviceCapabilities read_capabilities(pugi::xml_node entry);

// The one kind of a <device> or <group> element. Devices are tested as blind,
// lamp, plug, thermostat, alarm sensor, meter reader, button, temperature
// sensor, in that order, so that an alarm sensor that also measures
// temperature is an alarm sensor; groups are heating or switch groups. The
// product name plays no part: the product rows come first (kind_devices).
DeviceKind device_kind(pugi::xml_node entry);

// The device entry of a HAN-FUN or Zigbee device (bit mask 1, or 1 with
// bit 19): its unit carries the functions, the entry only its battery.
bool is_bare_device_entry(pugi::xml_node entry);

// A device to show in the submenu of its kind.
struct KindDevice
{
    DeviceKind kind = DeviceKind::none;
    QString name;
    QString ain;
    QString produ;
    // Where `getdeviceinfos` reads the battery: the device entry that a
    // unit's etsiunitinfo/etsideviceid names, otherwise the entry itself.
    QString battery_ain;
    DeviceCapabilities capabilities;
};

// The present devices and groups of the device list (its root element) that
// get a kind, in list order. Entries whose product name is one of
// `known_products` are left to the product rows, entries with an empty
// identifier and bare device entries are skipped. Throws ReplyError for an
// entry without `name` or `present`, like the product rows' reading.
std::vector<KindDevice> kind_devices(pugi::xml_node devicelist, const QStringList& known_products);
