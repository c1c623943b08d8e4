#pragma once

#include "router/products.h"
#include "router/router_session.h"

#include <QString>

#include <functional>
#include <optional>

namespace pugi {
class xml_node;
}

struct DeviceRecord
{
    QString name;
    QString present;
    QString ain;
    QString produ;
    QString functionbitmask;
};

// What one `device` element of the device list says. Throws ReplyError when
// it has no `name` or no `present` element.
DeviceRecord read_device_record(pugi::xml_node device);

// A device that gets an entry: present, of a known product, not hidden.
struct ListedDevice
{
    DeviceRecord record;
    const Product* product = nullptr;
    // The switching state as the router reports it, for products coloured by
    // state; nothing for the others or when the router tells none.
    std::optional<QString> state;
};

// Reads the router's device list and hands each device that gets an entry
// to on_device, in the list's order. The state of a switch or lamp comes from
// a state request, else from the list itself; a router that does not answer
// one state request in time is not asked again this pass. An element that
// cannot be read throws ReplyError once the devices before it have been handed
// on; an error status throws ReplyError before the body is read.
void read_device_list(RouterSession& session,
                      const RouterIo& io,
                      const std::function<void(const ListedDevice&)>& on_device);

// The state the router reports of a device just switched: right after a
// command it may still report the old state while the device is busy taking
// it, so it is asked again until it is not, within session's busy retry limit.
std::optional<QString>
read_state_when_settled(RouterSession& session, const RouterIo& io, const QString& ain);
