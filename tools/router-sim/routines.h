#pragma once

#include "firmware.h"
#include "query.h"
#include "reply.h"

#include <cstdint>
#include <pugixml.hpp>
#include <utility>
#include <vector>

namespace routersim {

// The routines of the scenario's <triggerlist> (the router's interface calls
// them triggers): gettriggerlistinfos and settriggeractive, which routers
// know from 7.39 on; the old firmware profile answers both with 400.
class Routines
{
public:
    Routines() = default;
    explicit Routines(pugi::xml_node triggerlist)
        : m_triggerlist(triggerlist)
    {}

    Reply list(Firmware firmware) const;
    // active 0 or 1 for a routine of the list; 400 for anything else.
    Reply set_active(const Params& params, Firmware firmware);

private:
    pugi::xml_node m_triggerlist;
};

// Times in the scenario that count from the router's clock, so that a next
// change or a button press reads the same at every start: our scenario
// extension kivaro-seconds-from-now="N" on an element (endperiod,
// lastpressedtimestamp) makes its text the clock's time plus N seconds. The
// attribute leaves the served document here.
class RelativeTimes
{
public:
    RelativeTimes() = default;
    explicit RelativeTimes(pugi::xml_node root);

    void update(std::int64_t now);

private:
    std::vector<std::pair<pugi::xml_node, std::int64_t>> m_times;
};

} // namespace routersim
