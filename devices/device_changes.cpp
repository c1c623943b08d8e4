/*
 * Compares two snapshots of the device list and words the differences as household notices. Both
 * lists are indexed by identifier, devices found in both are compared field by field, and those
 * missing from the newer list are reported as unreachable. The indexes hold pointers into the
 * caller's vectors, so those vectors must stay unchanged while the comparison runs.
 */
#include "devices/device_changes.h"

#include <QHash>

namespace {

using Snapshots = std::vector<DeviceSnapshot>;

QHash<QString, const DeviceSnapshot*> by_identifier(const Snapshots& devices)
{
    QHash<QString, const DeviceSnapshot*> found;
    for (const DeviceSnapshot& device : devices) {
        // The first device with an identifier wins; comparing addresses with this entry later
        // tells a repeated one apart.
        if (!found.contains(device.listed.record.ain))
            found.insert(device.listed.record.ain, &device);
    }
    return found;
}

void compare(const DeviceSnapshot& before,
             const DeviceSnapshot& after,
             std::vector<DeviceChange>& changes)
{
    const auto add = [&changes, &after](ChangeKind kind) {
        changes.push_back({kind, after.listed.record.ain, after.listed.record.name});
    };
    if (before.reachable && !after.reachable) {
        add(ChangeKind::unreachable);
        return;
    }
    // A device that is back may bring further changes: with alarm false before and true now, it
    // adds reachable and then alarm.
    if (!before.reachable && after.reachable)
        add(ChangeKind::reachable);
    if (!before.alarm && after.alarm)
        add(ChangeKind::alarm);
    if (!before.window_open && after.window_open)
        add(ChangeKind::window_open);
    if (!before.battery_low && after.battery_low)
        add(ChangeKind::battery_low);
    if (before.boost && !after.boost)
        add(ChangeKind::boost_ended);
}

} // namespace

std::vector<DeviceChange> device_changes(const Snapshots& before, const Snapshots& after)
{
    std::vector<DeviceChange> changes;
    const QHash<QString, const DeviceSnapshot*> earlier = by_identifier(before);
    const QHash<QString, const DeviceSnapshot*> later = by_identifier(after);
    for (const DeviceSnapshot& device : after) {
        const DeviceSnapshot* old = earlier.value(device.listed.record.ain);
        // A null old means the device is new. The address test skips a repeated identifier, which
        // would otherwise report the same change twice.
        if (old && later.value(device.listed.record.ain) == &device)
            compare(*old, device, changes);
    }
    for (const DeviceSnapshot& device : before) {
        const QString& ain = device.listed.record.ain;
        // A device that was unreachable before it left brings no second notice.
        if (device.reachable && !later.contains(ain) && earlier.value(ain) == &device)
            changes.push_back({ChangeKind::unreachable, ain, device.listed.record.name});
    }
    return changes;
}

QString notice_text(const DeviceChange& change)
{
    switch (change.kind) {
    case ChangeKind::alarm:
        return change.name + QStringLiteral(": Alarm");
    case ChangeKind::window_open:
        return change.name + QStringLiteral(": Fenster offen");
    case ChangeKind::battery_low:
        return change.name + QStringLiteral(": Batterie schwach");
    case ChangeKind::unreachable:
        return change.name + QStringLiteral(": nicht erreichbar");
    case ChangeKind::reachable:
        return change.name + QStringLiteral(": wieder erreichbar");
    case ChangeKind::boost_ended:
        return change.name + QStringLiteral(": Boost beendet");
    }
    return change.name;
}
