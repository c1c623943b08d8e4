#pragma once

#include "router/alarm_kinds.h"
#include "router/device_kinds.h"
#include "router/device_locks.h"
#include "router/products.h"
#include "router/router_session.h"

#include <QString>

#include <functional>
#include <optional>
#include <pugixml.hpp>

struct DeviceRecord
{
    QString name;
    QString present;
    QString ain;
    QString produ;
    QString functionbitmask;
    // Where "Batterie lesen" asks: for a unit shown by kind, the device entry
    // it belongs to; otherwise the device itself.
    QString battery_ain;
    DeviceFunctions capabilities;
    // Locks, holiday and summer as the list reported them.
    DeviceLocks locks;
    AlarmKind alarm_kind = AlarmKind::unknown;
};

// What one `device` or `group` element of the device list says. Throws
// ReplyError when it has no `name` or no `present` element.
DeviceRecord read_device_record(pugi::xml_node device);

// A device that gets an entry: present and either of a known product and not
// hidden, or of a kind.
struct ListedDevice
{
    DeviceRecord record;
    // The product that accepts the device by name; when there is none, the
    // device is shown by its kind.
    const Product* product = nullptr;
    DeviceKind kind = DeviceKind::none;
    // The switching state as the router reports it, for devices that switch;
    // nothing for the others or when the router tells none.
    std::optional<QString> state;
};

// More `device` and `group` elements than any router lists, its units and
// groups included; the ones after them are left out with one diagnostic line.
inline constexpr int most_device_list_entries = 1000;

// Reads the router's device list and hands each device that gets an entry
// to on_device, in the list's order: `device` elements of the seven
// products by name, then every other `device` and `group` element by its
// kind. Units come once, under the name of their device entry and with its
// battery; entries with an empty identifier and bare device entries do not. The state of a switch
// or lamp comes from a state request, else from the list itself; a router that does not answer one
// state request in time is not asked again this pass. An element that cannot be read throws
// ReplyError once the devices before it have been handed on; an error status throws ReplyError
// before the body is read. Returns the list as read.
pugi::xml_document read_device_list(RouterSession& session,
                                    const RouterIo& io,
                                    const std::function<void(const ListedDevice&)>& on_device);

// Each entry of a device list that gets an entry while it is present,
// absent ones included, in the list's order, with the switching state that
// the list itself carries: no request. Throws ReplyError for an element
// that cannot be read.
void for_each_list_entry(
    pugi::xml_node devicelist,
    const std::function<void(const ListedDevice&, pugi::xml_node element)>& on_entry);
