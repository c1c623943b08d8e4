#pragma once

#include <pugixml.hpp>

// What an alarm sensor watches, from the unit type its entry reports
// (etsiunitinfo/unittype); unknown for any other type or none.
enum class AlarmKind
{
    unknown,
    door_window_contact,
    motion,
    smoke,
    flood,
};

AlarmKind alarm_kind(pugi::xml_node entry);
