#pragma once

#include "router/device_list.h"

#include <QByteArray>

#include <optional>
#include <vector>

// What one refresh of the device list tells of a device, read from the list
// alone. Values the list does not carry for the device are nothing.
struct DeviceSnapshot
{
    ListedDevice listed;
    bool reachable = false;
    // Degrees Celsius, as the router corrects it by the set offset.
    std::optional<double> temperature;
    // A thermostat's target in degrees; nothing when it is off or fully on.
    std::optional<double> target;
    bool heating_off = false;
    bool heating_full = false;
    std::optional<int> battery_percent;
    bool battery_low = false;
    // Watts.
    std::optional<double> power;
    bool alarm = false;
    bool window_open = false;
    bool boost = false;
};

// Every entry of the device list that gets an entry while present, absent
// ones included, in the list's order.
std::vector<DeviceSnapshot> read_snapshot(pugi::xml_node devicelist);

// The same from the reply body. Throws ReplyError when it is not XML.
std::vector<DeviceSnapshot> read_snapshot(const QByteArray& body);
