#pragma once

#include "firmware.h"
#include "query.h"
#include "reply.h"
#include "rest_api.h"
#include "routines.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace routersim {

// The devices and templates of a scenario with their current state, answering
// the commands of the smart-home page. Not thread-safe; the simulator locks.
class Household
{
public:
    // Throws std::runtime_error when the scenario is not usable.
    explicit Household(const std::string& scenario_xml);

    const std::optional<std::string>& user() const { return m_user; }
    const std::optional<std::string>& password() const { return m_password; }
    // The scenario's <scenario firmware="old|7.5x|8.x|8.2x">, when it names one.
    const std::optional<Firmware>& firmware() const { return m_firmware; }

    // What the devices do where firmware generations differ: before 7.24
    // there is no getdeviceinfos and no setblind; on 8.x a switched device
    // stays busy for `busy_time` and reports its old state meanwhile
    // (0 = never busy).
    void set_device_behaviour(Firmware firmware, std::chrono::milliseconds busy_time);

    // Runs one switchcmd; the caller has already checked the session.
    Reply run(const std::string& command, const Params& params);
    // Answers the REST interface on 8.2x and 404 before; the caller has
    // already checked the session.
    Reply rest(const std::string& method,
               const std::string& path,
               const std::string& body,
               bool may_configure);

    // A change the household makes without Kivaro: "on", "off", "alert",
    // "calm", "window" (a thermostat's open window), "battery-low", "gone",
    // "back", "boost-end". False when the device has nothing to change so.
    bool change_from_outside(const std::string& change, const std::string& ain);
    // The scenario's <kivaro-outside every="S"> changes, one every S seconds
    // from the household's start, round and round; those due by now happen.
    void take_due_outside_changes();

    // The state as the router reported it at the last command (the old one
    // while the device is busy).
    std::string device_state(const std::string& ain) const;
    std::string level_percentage(const std::string& ain) const;
    std::string tsoll(const std::string& ain) const;
    const std::vector<std::string>& applied_templates() const { return m_applied; }

    // Tests set the router's time (seconds since 1970), which boost and open
    // window end by and statistics are dated with; by default it is the
    // system's.
    using TimeSource = std::function<std::int64_t()>;
    void set_clock(TimeSource clock) { m_clock = std::move(clock); }

private:
    // What applying a template does to one device (our scenario extension
    // <kivaro-sets ain="..." state="1" tsoll="42" level="60"/>).
    struct Setting
    {
        std::string ain;
        std::optional<std::string> state;
        std::optional<int> tsoll;
        std::optional<int> level;
    };

    using Clock = std::chrono::steady_clock;

    // A switch command the device has not taken yet.
    struct PendingSwitch
    {
        std::string state;
        Clock::time_point due;
    };

    pugi::xml_node find_device(const std::string& ain) const;
    std::string commanded_state(const std::string& ain, pugi::xml_node state) const;
    void switch_device(const std::string& ain, const std::string& state);
    void settle_switches();
    void take_template_settings();
    void take_outside_changes(pugi::xml_node root);
    Setting read_setting(pugi::xml_node sets, const std::string& template_name) const;
    void apply(const Setting& setting);

    Reply getdevicelistinfos(const Params& params);
    Reply gettemplatelistinfos(const Params& params);
    Reply getdeviceinfos(const Params& params);
    Reply gettemperature(const Params& params);
    Reply gethkrtsoll(const Params& params);
    Reply sethkrtsoll(const Params& params);
    Reply setswitchtoggle(const Params& params);
    Reply setswitchon(const Params& params);
    Reply setswitchoff(const Params& params);
    Reply setswitchto(const Params& params, const std::string& state);
    Reply setsimpleonoff(const Params& params);
    Reply setlevelpercentage(const Params& params);
    Reply applytemplate(const Params& params);
    Reply setblind(const Params& params);
    Reply gettriggerlistinfos(const Params& params);
    Reply settriggeractive(const Params& params);

    // What devices can do beyond switching (device_features.cpp): power and
    // energy readings, statistics, lamp colours, boost and open window with
    // their end times. The statistics come from the scenario's
    // <scenario stats-seed="..."> (a fixed seed without it).
    std::int64_t now() const;
    std::uint64_t stats_seed() const;
    // Ends boost and open-window modes whose time has come.
    void end_due_modes();
    Reply sethkrboost(const Params& params);
    Reply sethkrwindowopen(const Params& params);
    Reply setcolor(const Params& params);
    Reply setcolortemperature(const Params& params);
    Reply getcolordefaults(const Params& params);
    Reply getswitchpower(const Params& params);
    Reply getswitchenergy(const Params& params);
    Reply getbasicdevicestats(const Params& params);

    pugi::xml_document m_document;
    pugi::xml_node m_devicelist;
    pugi::xml_node m_templatelist;
    pugi::xml_node m_triggerlist;
    Routines m_routines;
    RelativeTimes m_relative_times;
    std::optional<std::string> m_user;
    std::optional<std::string> m_password;
    std::optional<Firmware> m_firmware;
    Firmware m_device_firmware = Firmware::v7_5x;
    std::chrono::milliseconds m_busy_time{0};
    std::map<std::string, PendingSwitch> m_pending;
    std::map<std::string, std::vector<Setting>> m_template_settings;
    std::vector<std::string> m_applied;
    TimeSource m_clock;
    struct OutsideChange
    {
        std::string change;
        std::string ain;
    };
    std::vector<OutsideChange> m_outside;
    std::chrono::seconds m_outside_every{0};
    Clock::time_point m_started = Clock::now();
    std::size_t m_outside_done = 0;
    RestApi m_rest;
};

} // namespace routersim
