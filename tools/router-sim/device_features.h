#pragma once

#include "firmware.h"
#include "query.h"
#include "reply.h"

#include <cstdint>
#include <functional>
#include <pugixml.hpp>
#include <string>

namespace routersim {

// The commands for what devices can do beyond switching, on the household's
// device list: power and energy readings, statistics, lamp colours, boost and
// open window with their end times. The statistics come from the scenario's
// <scenario stats-seed="..."> (a fixed seed without it).
class DeviceFeatures
{
public:
    using Clock = std::function<std::int64_t()>; // seconds since 1970

    // Tests set the router's time; by default it is the system's.
    void set_clock(Clock clock) { m_clock = std::move(clock); }

    // Ends boost and open-window modes whose time has come, then answers
    // `command` when it is one of these; false for every other command.
    bool run(const std::string& command,
             const Params& params,
             pugi::xml_node devicelist,
             Firmware firmware,
             Reply& reply);

private:
    std::int64_t now() const;

    Clock m_clock;
};

} // namespace routersim
