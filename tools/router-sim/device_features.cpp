/*
 * Answers the commands for thermostat modes, lamp colours, power, energy and statistics by reading
 * and changing the device list in place. The Household methods at the end hand their state, which
 * is the list, the seed and the time, to free functions that depend on their arguments alone.
 * Commands that write check all parameters before the first change, so a refused one leaves the
 * list as it was. Lookups are chained without checks in between, because pugixml gives an empty
 * node for any child of an empty node; one test at the end covers an unknown device and a missing
 * element alike.
 */
#include "device_history.h"
#include "household.h"

#include <ctime>
#include <optional>

namespace routersim {
namespace {

constexpr std::uint64_t default_seed = 19;
// The router takes end times up to a day ahead.
constexpr std::int64_t longest_mode = 86400;
// Each mode is a bit in supported_modes and also the value written to current_mode. A lamp with
// supported_modes 5 takes both commands, since 5 & 1 and 5 & 4 are not 0; one with 4 takes only
// colour temperatures.
constexpr int hue_saturation_mode = 1;
constexpr int temperature_mode = 4;

// The flag and the end time of a thermostat mode in <hkr>; the router spells
// the window's flag without the final e.
struct TimedMode
{
    // Both are names of child elements of <hkr>: the first holds 0 or 1, the second seconds since
    // 1970, with 0 for no end time.
    const char* active;
    const char* end;
};
constexpr TimedMode boost{"boostactive", "boostactiveendtime"};
constexpr TimedMode window_open{"windowopenactiv", "windowopenactiveendtime"};

// The default colours of the router's lamps: hue, then saturation and
// brightness of the three shades.
struct DefaultColor
{
    // Sent as the `enum` attribute of the name. Each pair in `shades` is saturation, then
    // brightness, so the first shade of Rot goes out as hue 358, sat 180, val 230.
    int enumeration;
    const char* name;
    int hue;
    int shades[3][2];
};
// The order counts: hue_index is the position in this table from 1, so a row put in between
// renumbers those after it. The names are UTF-8 bytes. A hex escape takes in every hex digit that
// follows, so a letter from a to f right after one would need a split literal.
constexpr DefaultColor default_colors[] = {
    {5569, "Rot", 358, {{180, 230}, {112, 237}, {54, 245}}},
    {5570, "Orange", 35, {{214, 255}, {140, 255}, {72, 255}}},
    {5571, "Gelb", 52, {{153, 252}, {102, 252}, {51, 255}}},
    {5572, "Grasgr\xC3\xBCn", 92, {{123, 248}, {79, 250}, {38, 252}}},
    {5573, "Gr\xC3\xBCn", 120, {{160, 220}, {82, 232}, {38, 242}}},
    {5574, "T\xC3\xBCrkis", 160, {{145, 235}, {84, 242}, {41, 248}}},
    {5575, "Cyan", 195, {{179, 255}, {118, 255}, {59, 255}}},
    {5576, "Himmelblau", 212, {{169, 252}, {110, 252}, {56, 255}}},
    {5577, "Blau", 225, {{204, 255}, {135, 255}, {67, 255}}},
    {5578, "Violett", 266, {{169, 250}, {110, 250}, {54, 252}}},
    {5579, "Magenta", 296, {{140, 250}, {92, 252}, {46, 255}}},
    {5580, "Pink", 335, {{180, 255}, {107, 248}, {51, 250}}},
};
constexpr int default_temperatures[] = {2700, 3000, 3400, 3800, 4200, 4700, 5300, 5900, 6500};
// The range setcolortemperature accepts, both ends included.
constexpr int lowest_kelvin = 2700;
constexpr int highest_kelvin = 6500;

// Digits only, from `lowest` to `highest`.
std::optional<std::int64_t>
number_param(const std::string& text, std::int64_t lowest, std::int64_t highest)
{
    // The limit of twelve digits keeps std::stoll from throwing on overflow, and the digit check
    // rules out signs, spaces and empty text. "007" is read as 7, while "+5" and "-1" are refused.
    if (text.empty() || text.size() > 12 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const std::int64_t value = std::stoll(text);
    if (value < lowest || value > highest)
        return std::nullopt;
    return value;
}

std::string trimmed_text(pugi::xml_node element)
{
    const std::string text = element.text().get();
    const std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return "";
    // For " 12 " the text begins at 1 and its last character is at 2, so 2 + 1 - 1 = 2 characters
    // are kept.
    return text.substr(begin, text.find_last_not_of(" \t\r\n") + 1 - begin);
}

// A missing element is skipped, so a lamp without the unmapped values still takes a colour.
void set_text(pugi::xml_node element, const std::string& value)
{
    if (element)
        element.text().set(value.c_str());
}

// Unlike set_text(), this creates what is missing.
void set_attribute(pugi::xml_node element, const char* name, const std::string& value)
{
    pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute)
        attribute = element.append_attribute(name);
    attribute.set_value(value.c_str());
}

pugi::xml_node device_of(pugi::xml_node devicelist, const Params& params)
{
    return devicelist.find_child_by_attribute("identifier", param(params, "ain").c_str());
}

// A mode ends in the very second of its end time. An active mode whose end time is 0 has no end
// and stays on until something else clears it.
void end_modes_due(pugi::xml_node devicelist, std::int64_t now)
{
    for (pugi::xml_node device : devicelist.children()) {
        const pugi::xml_node hkr = device.child("hkr");
        for (const TimedMode& mode : {boost, window_open}) {
            const std::int64_t end = hkr.child(mode.end).text().as_llong();
            if (hkr.child(mode.active).text().as_int() == 1 && end > 0 && end <= now) {
                set_text(hkr.child(mode.active), "0");
                set_text(hkr.child(mode.end), "0");
            }
        }
    }
}

// An end time of 0 ends the mode; others start it until then.
Reply set_timed_mode(const TimedMode& mode,
                     const Params& params,
                     pugi::xml_node devicelist,
                     std::int64_t now)
{
    const pugi::xml_node hkr = device_of(devicelist, params).child("hkr");
    const pugi::xml_node active = hkr.child(mode.active);
    const pugi::xml_node end = hkr.child(mode.end);
    // With now at 1000000, 0 and the times from 1000001 to 1086400 are accepted; 1000000 itself is
    // refused by the check below as already over.
    const std::optional<std::int64_t> ends =
        number_param(param(params, "endtimestamp"), 0, now + longest_mode);
    if (!active || !end || !ends || (*ends != 0 && *ends <= now))
        return bad_request();
    set_text(active, *ends == 0 ? "0" : "1");
    set_text(end, std::to_string(*ends));
    return text_reply(std::to_string(*ends));
}

// Gives an empty node for an unknown device, for one without <colorcontrol> and for a lamp that
// lacks the mode, because a missing attribute reads as 0. Callers need just one test.
pugi::xml_node color_control(pugi::xml_node devicelist, const Params& params, int mode)
{
    const pugi::xml_node control = device_of(devicelist, params).child("colorcontrol");
    if ((control.attribute("supported_modes").as_int() & mode) == 0)
        return pugi::xml_node();
    return control;
}

// The parameter is required, as empty text is no number, but the value is used for nothing else:
// colours change at once. The limit is one hour.
bool duration_valid(const Params& params)
{
    // Tenths of a second.
    constexpr std::int64_t longest_duration = 36000;
    return number_param(param(params, "duration"), 0, longest_duration).has_value();
}

Reply answer_setcolor(const Params& params, pugi::xml_node devicelist)
{
    const pugi::xml_node control = color_control(devicelist, params, hue_saturation_mode);
    const std::optional<std::int64_t> hue = number_param(param(params, "hue"), 0, 359);
    const std::optional<std::int64_t> saturation =
        number_param(param(params, "saturation"), 0, 255);
    if (!control || !hue || !saturation || !duration_valid(params))
        return bad_request();
    set_attribute(control, "current_mode", std::to_string(hue_saturation_mode));
    // The simulator makes no difference between the mapped and the unmapped value and writes the
    // same number to both.
    for (const char* name : {"hue", "unmapped_hue"})
        set_text(control.child(name), std::to_string(*hue));
    for (const char* name : {"saturation", "unmapped_saturation"})
        set_text(control.child(name), std::to_string(*saturation));
    // A lamp is in one mode at a time, so the value of the other mode is emptied.
    // answer_setcolortemperature() does the reverse.
    set_text(control.child("temperature"), "");
    return Reply{};
}

Reply answer_setcolortemperature(const Params& params, pugi::xml_node devicelist)
{
    const pugi::xml_node control = color_control(devicelist, params, temperature_mode);
    const std::optional<std::int64_t> kelvin =
        number_param(param(params, "temperature"), lowest_kelvin, highest_kelvin);
    if (!control || !kelvin || !duration_valid(params))
        return bad_request();
    set_attribute(control, "current_mode", std::to_string(temperature_mode));
    for (const char* name : {"hue", "saturation", "unmapped_hue", "unmapped_saturation"})
        set_text(control.child(name), "");
    set_text(control.child("temperature"), std::to_string(*kelvin));
    return Reply{};
}

// Built afresh from the tables above; neither the device nor the lamp's abilities play a part.
Reply answer_getcolordefaults()
{
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("colordefaults");
    pugi::xml_node hsdefaults = root.append_child("hsdefaults");
    int hue_index = 0;
    for (const DefaultColor& color : default_colors) {
        pugi::xml_node hs = hsdefaults.append_child("hs");
        hs.append_attribute("hue_index") = ++hue_index;
        pugi::xml_node name = hs.append_child("name");
        name.append_attribute("enum") = color.enumeration;
        name.text().set(color.name);
        int sat_index = 0;
        for (const auto& shade : color.shades) {
            pugi::xml_node entry = hs.append_child("color");
            entry.append_attribute("sat_index") = ++sat_index;
            entry.append_attribute("hue") = color.hue;
            entry.append_attribute("sat") = shade[0];
            entry.append_attribute("val") = shade[1];
        }
    }
    pugi::xml_node temperatures = root.append_child("temperaturedefaults");
    for (int kelvin : default_temperatures)
        temperatures.append_child("temp").append_attribute("value") = kelvin;
    return xml_reply(serialised(root));
}

Reply answer_getswitchpower(const Params& params,
                            pugi::xml_node devicelist,
                            std::uint64_t seed,
                            std::int64_t now)
{
    const pugi::xml_node device = device_of(devicelist, params);
    if (!device.child("powermeter"))
        return bad_request();
    const std::optional<std::int64_t> milliwatts = power_milliwatts(device, seed, now);
    // No reading means the device is away and gives "inval". A device that is switched off has a
    // reading, and it is "0".
    return text_reply(milliwatts ? std::to_string(*milliwatts) : "inval");
}

// Passes on the scenario's own text without surrounding whitespace; an empty element gives
// "inval", a missing meter a bad request.
Reply answer_getswitchenergy(const Params& params, pugi::xml_node devicelist)
{
    const pugi::xml_node meter = device_of(devicelist, params).child("powermeter");
    if (!meter)
        return bad_request();
    const std::string energy = trimmed_text(meter.child("energy"));
    return text_reply(energy.empty() ? "inval" : energy);
}

Reply answer_getbasicdevicestats(const Params& params,
                                 pugi::xml_node devicelist,
                                 std::uint64_t seed,
                                 std::int64_t now)
{
    const pugi::xml_node device = device_of(devicelist, params);
    // Any known device gets statistics; unlike the power command, this one asks for no meter.
    if (!device)
        return bad_request();
    return xml_reply(device_history_xml(device, seed, now));
}

} // namespace

std::int64_t Household::now() const
{
    // An empty std::function tests as false, and then the system time counts.
    return m_clock ? m_clock() : std::int64_t(std::time(nullptr));
}

// The parent of the device list is the <scenario> element. The default applies when the attribute
// is absent.
std::uint64_t Household::stats_seed() const
{
    return m_devicelist.parent().attribute("stats-seed").as_ullong(default_seed);
}

// run() and rest() call this before they answer, so a mode past its end is not reported as active.
void Household::end_due_modes()
{
    end_modes_due(m_devicelist, now());
}

// Routers before 7.24 know neither boost nor open window.
Reply Household::sethkrboost(const Params& params)
{
    if (m_device_firmware == Firmware::old)
        return bad_request();
    return set_timed_mode(boost, params, m_devicelist, now());
}

Reply Household::sethkrwindowopen(const Params& params)
{
    // The firmware is checked first, so an old router refuses even a well-formed command.
    if (m_device_firmware == Firmware::old)
        return bad_request();
    return set_timed_mode(window_open, params, m_devicelist, now());
}

Reply Household::setcolor(const Params& params)
{
    return answer_setcolor(params, m_devicelist);
}

Reply Household::setcolortemperature(const Params& params)
{
    return answer_setcolortemperature(params, m_devicelist);
}

Reply Household::getcolordefaults(const Params& /*params*/)
{
    return answer_getcolordefaults();
}

Reply Household::getswitchpower(const Params& params)
{
    return answer_getswitchpower(params, m_devicelist, stats_seed(), now());
}

Reply Household::getswitchenergy(const Params& params)
{
    return answer_getswitchenergy(params, m_devicelist);
}

Reply Household::getbasicdevicestats(const Params& params)
{
    return answer_getbasicdevicestats(params, m_devicelist, stats_seed(), now());
}

} // namespace routersim
