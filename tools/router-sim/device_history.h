#pragma once

#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string>

namespace routersim {

// The statistics a device has collected, as getbasicdevicestats sends them:
// temperature and humidity every 15 minutes for a day, voltage and power
// every 10 seconds for an hour, energy per day for a month and per month for
// a year, each newest first. Generated from the seed and the device's
// identifier, so each device has a history of its own that is the same on
// every run and moves on with the clock: a daily temperature curve ending at
// the current reading, the standby power with usage peaks, more energy at
// weekends. A device away reports no values ("-").
std::string device_history_xml(pugi::xml_node device, std::uint64_t seed, std::int64_t now);

// What the device draws at `now`, in milliwatts, matching its statistics: 0
// while switched off, nothing while it is away.
std::optional<std::int64_t>
power_milliwatts(pugi::xml_node device, std::uint64_t seed, std::int64_t now);

} // namespace routersim
