#pragma once

#include "reply.h"

#include <cstdint>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace routersim {

// The REST interface of firmware 8.20 and later, for the paths Kivaro uses:
// GET /api/v0/smarthome/overview, GET and PUT
// /api/v0/smarthome/configuration/units/{UID}. It works on the household's
// device list, so that what one interface sets the other shows: targets,
// comfort and reduced temperatures, offset and locks live in the list's
// <hkr> and <temperature>; the weekly plan, holidays and summer period live
// here and show in the list as <nextchange>, <holidayactive> and
// <summeractive>. The router's clock runs on UTC.
class RestApi
{
public:
    // `path` without query; `may_configure`: the user has the right for /configuration.
    Reply answer(const std::string& method,
                 const std::string& path,
                 const std::string& body,
                 bool may_configure,
                 pugi::xml_node devicelist,
                 std::int64_t now);

    // Brings <nextchange>, <holidayactive> and <summeractive> in line with
    // the plans at `now` (seconds since 1970).
    void update_device_list(pugi::xml_node devicelist, std::int64_t now);

    struct SwitchTime
    {
        int minute = 0; // of the week, Monday 00:00 = 0
        bool comfort = true;
    };
    struct Period
    {
        int start = 0; // minutes of the year, 29 February always counted
        int end = 0;
        bool once = false;
    };
    struct Plan
    {
        bool weekly = true;
        std::vector<SwitchTime> times;
        std::vector<Period> holidays;
        int holiday_half_degrees = 32;
        bool summer = false;
        Period summer_period;
    };

private:
    Plan& plan_of(const std::string& uid);
    Reply overview(pugi::xml_node devicelist, std::int64_t now);
    Reply get_unit(pugi::xml_node devicelist, const std::string& uid, std::int64_t now);
    Reply put_unit(pugi::xml_node devicelist, const std::string& uid, const std::string& body);

    std::map<std::string, Plan> m_plans;
};

} // namespace routersim
