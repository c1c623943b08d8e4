#pragma once

#include <QByteArray>

#include <pugixml.hpp>

// What keeps a device from being changed, as its list entry or its
// information reports it.
struct DeviceLocks
{
    // `lock`: locked through the router's interface; the router takes no
    // change from outside.
    bool locked_in_router = false;
    // `devicelock`: only the buttons on the device are locked.
    bool buttons_locked = false;
    // A thermostat in holiday or summer mode follows that mode.
    bool holiday = false;
    bool summer = false;
};

// From the entry's switch and hkr elements; a value other than 1, an empty
// element or none at all counts as not set.
DeviceLocks read_device_locks(pugi::xml_node entry);
// The same from a getdeviceinfos reply; throws ReplyError when it is not XML.
DeviceLocks parse_device_locks(const QByteArray& deviceinfos);
