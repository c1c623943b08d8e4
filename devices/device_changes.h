#pragma once

#include "router/device_snapshot.h"

#include <QString>

#include <vector>

// What the household is told of between two refreshes.
enum class ChangeKind
{
    alarm,
    window_open,
    battery_low,
    unreachable,
    reachable,
    boost_ended,
};

struct DeviceChange
{
    ChangeKind kind;
    QString ain;
    QString name;
};

// What became so between two reads of the device list, device by device in
// the newer list's order, then the devices that have left the list, which
// are unreachable now. A device new to the list brings no change: what it
// is, it was before anyone looked. Of a device that has become
// unreachable, nothing else counts: its values are the router's last ones.
std::vector<DeviceChange> device_changes(const std::vector<DeviceSnapshot>& before,
                                         const std::vector<DeviceSnapshot>& after);

// "Fenster Bad: Alarm".
QString notice_text(const DeviceChange& change);
