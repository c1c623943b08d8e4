#pragma once

#include <QString>

#include <optional>
#include <pugixml.hpp>
#include <set>

// The commands behind entries that not every router or device takes.
inline const QString boost_command = QStringLiteral("sethkrboost");
inline const QString window_open_command = QStringLiteral("sethkrwindowopen");
inline const QString color_command = QStringLiteral("setcolor");
inline const QString color_temperature_command = QStringLiteral("setcolortemperature");
inline const QString color_defaults_command = QStringLiteral("getcolordefaults");

// A router firmware as the device list's root names it: "7.57", or with the
// model in front, "113.07.57".
struct FirmwareVersion
{
    int major = 0;
    int minor = 0;

    auto operator<=>(const FirmwareVersion&) const = default;
};

// Nothing for an empty text or one that is not such a version.
std::optional<FirmwareVersion> parse_firmware_version(const QString& text);

// Which of these entries a device gets. Boost and open window need their
// fields in the entry's hkr (boostactive, windowopenactiv) and a router
// whose firmware takes the commands (7.20 on; a list that names no version
// is taken at its word); the colour entries need the matching bit of the
// lamp's colorcontrol supported_modes. A command in `refused` (answered 400
// in this run) is offered to no device.
struct Offers
{
    bool boost = false;
    bool window_open = false;
    bool color = false;
    bool color_temperature = false;

    bool operator==(const Offers&) const = default;
};

Offers offered_functions(pugi::xml_node entry,
                         const std::optional<FirmwareVersion>& router_firmware,
                         const std::set<QString>& refused);
