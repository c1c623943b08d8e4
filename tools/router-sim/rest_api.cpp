/*
 * Answers a router's smart-home REST requests from an XML device list and from heating plans kept
 * per unit identifier. RestApi::answer is the way in: it brings the list in line with the plans,
 * then serves the overview, one unit's configuration or a change to it. The free functions turn
 * list elements into JSON and check the JSON of a PUT; a failed check comes back as a Refusal,
 * which becomes the error reply. A PUT edits a copy of the plan and stores it only after its
 * checks have passed. No lock is taken here, so calls on one object must not overlap.
 */
#include "rest_api.h"

#include "groups.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <array>
#include <bitset>
#include <cctype>
#include <chrono>
#include <cmath>
#include <optional>

namespace routersim {
namespace {

constexpr const char* overview_path = "/api/v0/smarthome/overview";
// What follows this prefix in the path is taken whole as the unit's UID.
constexpr const char* units_prefix = "/api/v0/smarthome/configuration/units/";
constexpr int day_minutes = 1440;
constexpr int week_minutes = 7 * day_minutes;
// One slot for each day of a leap year, so that day numbers 0 to 365 fit whatever the year.
constexpr int year_days = 366;

// A failure as the router reports it: a status and one coded error.
struct Refusal
{
    int status;
    // Sent in the JSON body, while the status goes out as the HTTP status.
    int code;
    // Names the JSON member that was refused; refusal_reply leaves it out when empty.
    std::string field;
};

Reply json_reply(int status, const QJsonObject& object)
{
    return Reply{status,
                 QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString(),
                 "application/json"};
}

// Refusal{404, 3002, ""} becomes status 404 with the body {"errors":[{"code":3002}]}. The list
// holds one error, because the checks stop at the first failure.
Reply refusal_reply(const Refusal& refusal)
{
    QJsonObject error{{"code", refusal.code}};
    if (!refusal.field.empty()) {
        error.insert("field", QString::fromStdString(refusal.field));
    }
    return json_reply(refusal.status, QJsonObject{{"errors", QJsonArray{error}}});
}

// Trims blanks at both ends, so that an indented value in the XML still equals "1" or parses as a
// number. A missing element gives "", since pugixml's null nodes can be read like empty ones.
std::string text_of(pugi::xml_node element)
{
    std::string text = element.text().get();
    // std::isspace is undefined for negative values, which a plain char can hold in UTF-8 text;
    // hence unsigned char.
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
    text.erase(std::find_if_not(text.rbegin(), text.rend(), blank).base(), text.end());
    return text;
}

// Empty, non-numeric and overflowing text all give 0, so callers cannot tell a missing value from
// a real zero. Digits followed by other characters still count: "12x" gives 12.
long long number_of(pugi::xml_node element)
{
    try {
        return std::stoll(text_of(element));
    } catch (const std::exception&) {
        return 0;
    }
}

// Writes only to elements the list already has. A device without, say, <holidayactive> does not
// gain one through an update.
void set_text(pugi::xml_node element, const std::string& value)
{
    if (element) {
        element.text().set(value.c_str());
    }
}

QString name_of(pugi::xml_node unit)
{
    return QString::fromStdString(unit.child_value("name"));
}

bool is_group(pugi::xml_node unit)
{
    // The string_view makes == compare characters; two plain char pointers would be compared by
    // address.
    return std::string_view(unit.name()) == "group";
}

// The list's half degrees: 16..56 are 8..28 °C, 253 off, 254 on.
QJsonObject temperature_json(long long half_degrees)
{
    if (half_degrees >= 16 && half_degrees <= 56) {
        // 41 in the list becomes 20.5.
        return {{"mode", "temperature"}, {"celsius", double(half_degrees) / 2}};
    }
    if (half_degrees == 253) {
        return {{"mode", "off"}};
    }
    if (half_degrees == 254) {
        return {{"mode", "on"}};
    }
    // Reached by 255, which update_device_list writes when no change is due, and by the 0 that
    // number_of gives for an empty element.
    return {{"mode", "unknown"}};
}

// The way back from temperature_json, for real temperatures only: the modes "on" and "off" give
// nullopt, like a missing object. 20.5 gives 41; 20.3 would be 40.6 half degrees and is refused
// rather than rounded.
std::optional<int> half_degrees_of(const QJsonValue& value)
{
    const QJsonObject temperature = value.toObject();
    const double celsius = temperature.value("celsius").toDouble(-1);
    if (temperature.value("mode").toString() != "temperature" || celsius < 8 || celsius > 28 ||
        std::floor(celsius * 2) != celsius * 2) {
        return std::nullopt;
    }
    return int(celsius * 2);
}

// Tells whether a JSON value is a whole number within the bounds and a multiple of step. With step
// 15, 375 passes and 370 does not. A string such as "375" fails, since only JSON numbers are
// taken.
bool whole(const QJsonValue& value, int lowest, int highest, int step)
{
    const double number = value.toDouble(-1.5);
    // The range is tested before the cast, because converting a double that does not fit an int is
    // undefined.
    return value.isDouble() && std::floor(number) == number && number >= lowest &&
           number <= highest && int(number) % step == 0;
}

int minute_of_week(std::int64_t now)
{
    // Day 0 gives (0 + 3) % 7 = 3, a Thursday when Monday is 0, which matches SwitchTime::minute.
    const std::int64_t days = now / 86400;
    // 1 January 1970 was a Thursday.
    return int((days + 3) % 7) * day_minutes + int(now % 86400) / 60;
}

// The router counts the days of every year as in a leap year.
int minute_of_year(std::int64_t now)
{
    using namespace std::chrono;
    const sys_days day{days{now / 86400}};
    const year_month_day date{day};
    int day_of_year = int((day - sys_days{date.year() / January / 1}).count());
    // Day 59, counted from 0, is 29 February in a leap year and 1 March otherwise. Moving it up by
    // one makes 1 March day 60 in every year, so stored periods keep their dates.
    if (!date.year().is_leap() && day_of_year >= 59) {
        ++day_of_year;
    }
    return day_of_year * day_minutes + int(now % 86400) / 60;
}

// The days a period touches; it lasts to the end of its end's day.
std::bitset<year_days> days_of(const RestApi::Period& period)
{
    std::bitset<year_days> days;
    const int first = period.start / day_minutes;
    const int last = period.end / day_minutes;
    // Steps past the year's end back to day 0, so a period from day 360 to day 5 marks 360 to 365
    // and 0 to 5. The loop ends only because both days are below year_days, which the limits given
    // to check_period ensure.
    for (int day = first;; day = (day + 1) % year_days) {
        days.set(std::size_t(day));
        if (day == last) {
            break;
        }
    }
    return days;
}

bool covers(const RestApi::Period& period, int minute)
{
    // The first minute after the end's day: an end of 1500, which is 01:00 on day 1, gives 2880,
    // so all of day 1 is covered.
    const int until = (period.end / day_minutes + 1) * day_minutes;
    if (period.start <= period.end) {
        return minute >= period.start && minute < until;
    }
    // A period that runs over New Year covers the tail of one year and the head of the next, hence
    // "or" instead of "and".
    return minute >= period.start || minute < until;
}

// Fills times entry by entry and stops at the first bad one, so times must come in empty and is of
// no use after a refusal. Anything but an array reads as an empty one and is refused at the end.
std::optional<Refusal> check_weekly(const QJsonValue& value,
                                    std::vector<RestApi::SwitchTime>& times)
{
    const QJsonArray weekly = value.toArray();
    // Switches per day, comfort ones in slot 0 and reduced ones in slot 1.
    std::array<std::array<int, 2>, 7> per_day{};
    for (const QJsonValue& entry : weekly) {
        const QJsonObject item = entry.toObject();
        const QString preset = item.value("temperaturePreset").toString();
        if (!whole(item.value("time"), 0, week_minutes - 1, 15)) {
            return Refusal{400, 1002, "timer.weekly.time"};
        }
        if (preset != "comfort" && preset != "reduced") {
            return Refusal{400, 1000, "timer.weekly.temperaturePreset"};
        }
        const RestApi::SwitchTime time{item.value("time").toInt(), preset == "comfort"};
        // Times must rise strictly and presets must alternate. update_device_list relies on the
        // order when it takes the first later entry as the next change.
        if (!times.empty() &&
            (time.minute <= times.back().minute || time.comfort == times.back().comfort)) {
            return Refusal{400, 1000, "timer.weekly"};
        }
        // Four switches of each preset fit into a day; the fifth of one kind is refused. The day
        // index stays below 7 because the time was checked against week_minutes.
        if (++per_day[std::size_t(time.minute / day_minutes)][time.comfort ? 0 : 1] > 4) {
            return Refusal{400, 2002, "timer.weekly"};
        }
        times.push_back(time);
    }
    // The week repeats, so the last entry must differ from the first as well; with alternating
    // presets an even count ensures that. The one odd plan allowed is a single comfort entry at
    // Monday 00:00, meaning comfort all week.
    const bool always_comfort = times.size() == 1 && times[0].minute == 0 && times[0].comfort;
    if (times.empty() || (times.size() % 2 != 0 && !always_comfort)) {
        return Refusal{400, 1000, "timer.weekly"};
    }
    return std::nullopt;
}

// Sets start and end only when both are valid, and leaves once alone. A start after the end is
// accepted: the period then runs over New Year.
std::optional<Refusal> check_period(const QJsonObject& item,
                                    int step,
                                    int highest,
                                    const std::string& field,
                                    RestApi::Period& period)
{
    if (!whole(item.value("startTime"), 0, highest, step) ||
        !whole(item.value("endTime"), 0, highest, step)) {
        return Refusal{400, 1002, field};
    }
    period.start = item.value("startTime").toInt();
    period.end = item.value("endTime").toInt();
    return std::nullopt;
}

// Takes over the parts the request names and keeps the others as they are in plan. A refusal can
// leave plan half changed, so callers pass a copy and drop it on failure.
std::optional<Refusal> check_holidays(const QJsonObject& thermostat, RestApi::Plan& plan)
{
    if (thermostat.contains("holidayPeriods")) {
        const QJsonObject holidays = thermostat.value("holidayPeriods").toObject();
        const QJsonArray periods = holidays.value("periods").toArray();
        if (periods.size() > 4) {
            return Refusal{400, 2002, "holidayPeriods.periods"};
        }
        // The request's list replaces the stored one as a whole; holidayPeriods without periods
        // therefore removes them all.
        plan.holidays.clear();
        for (const QJsonValue& entry : periods) {
            RestApi::Period period;
            // The highest start or end, 526980, is 365 * 1440 + 23 * 60: 23:00 on the last day.
            // The step of 60 allows full hours only.
            if (auto refused =
                    check_period(entry.toObject(), 60, 526980, "holidayPeriods.periods", period)) {
                return refused;
            }
            period.once = entry.toObject().value("deleteAfterEndActive").toBool();
            plan.holidays.push_back(period);
        }
        if (holidays.contains("temperature")) {
            const std::optional<int> half = half_degrees_of(holidays.value("temperature"));
            if (!half) {
                return Refusal{400, 1002, "holidayPeriods.temperature"};
            }
            plan.holiday_half_degrees = *half;
        }
    }
    if (thermostat.contains("summerPeriod")) {
        const QJsonObject summer = thermostat.value("summerPeriod").toObject();
        plan.summer = summer.value("enabled").toBool();
        // Times are read only when summer is switched on; when it is switched off, the old ones
        // stay in the plan unused.
        if (plan.summer) {
            if (auto refused =
                    check_period(summer, day_minutes, 525600, "summerPeriod", plan.summer_period)) {
                return refused;
            }
        }
    }
    // Compared on the merged plan, so a new holiday is also held against a summer period stored
    // earlier, and the other way round.
    std::bitset<year_days> taken =
        plan.summer ? days_of(plan.summer_period) : std::bitset<year_days>();
    for (const RestApi::Period& period : plan.holidays) {
        const std::bitset<year_days> days = days_of(period);
        // Whole days count: a holiday ending at 10:00 and another starting at 20:00 on the same
        // day are refused.
        if ((taken & days).any()) {
            return Refusal{400, 2007, "holidayPeriods.periods"};
        }
        taken |= days;
    }
    return std::nullopt;
}

QJsonObject plan_timer(const RestApi::Plan& plan)
{
    QJsonArray weekly;
    for (const RestApi::SwitchTime& time : plan.times) {
        weekly.append(QJsonObject{{"time", time.minute},
                                  {"temperaturePreset", time.comfort ? "comfort" : "reduced"}});
    }
    // The times are listed even when the timer is disabled, since the plan keeps them.
    return {{"timerMode", plan.weekly ? "weekly" : "disabled"}, {"weekly", weekly}};
}

QJsonObject holiday_periods(const RestApi::Plan& plan)
{
    QJsonArray periods;
    for (const RestApi::Period& period : plan.holidays) {
        periods.append(QJsonObject{{"startTime", period.start},
                                   {"endTime", period.end},
                                   {"deleteAfterEndActive", period.once}});
    }
    return {{"temperature", temperature_json(plan.holiday_half_degrees)}, {"periods", periods}};
}

QJsonObject summer_period(const RestApi::Plan& plan)
{
    // The stored times are left out while summer is off, as they have no effect then.
    if (!plan.summer) {
        return {{"enabled", false}};
    }
    return {{"enabled", true},
            {"startTime", plan.summer_period.start},
            {"endTime", plan.summer_period.end}};
}

// Reads a pair of list elements, a "1" or "0" flag and its end time; an end time that is missing
// or empty is shown as 0.
QJsonObject special_mode(pugi::xml_node hkr, const char* active, const char* end)
{
    return {{"enabled", text_of(hkr.child(active)) == "1"},
            {"endTime", double(number_of(hkr.child(end)))}};
}

// What the overview and the configuration both show of a thermostat.
QJsonObject thermostat_state(pugi::xml_node hkr)
{
    // Without <nextchange> this is a null node, and its children read as empty: changeTime 0 and a
    // temperature of mode "unknown".
    const pugi::xml_node next = hkr.child("nextchange");
    return {
        {"state", "valid"},
        {"setPointTemperature", temperature_json(number_of(hkr.child("tsoll")))},
        {"comfortTemperature", temperature_json(number_of(hkr.child("komfort")))},
        {"reducedTemperature", temperature_json(number_of(hkr.child("absenk")))},
        {"isHolidayActive", text_of(hkr.child("holidayactive")) == "1"},
        {"isSummertimeActive", text_of(hkr.child("summeractive")) == "1"},
        {"nextChange",
         QJsonObject{{"changeTime", double(number_of(next.child("endperiod")))},
                     {"temperatureChange", temperature_json(number_of(next.child("tchange")))}}},
        {"boost", special_mode(hkr, "boostactive", "boostactiveendtime")},
        {"windowOpenMode", special_mode(hkr, "windowopenactiv", "windowopenactiveendtime")},
    };
}

// The members that overview and get_unit both show of a unit. A device and its only unit share one
// identifier, so UID, ain, parentUid and deviceUid are all the same text.
QJsonObject unit_base(pugi::xml_node unit)
{
    const QString uid = QString::fromStdString(unit.attribute("identifier").value());
    QJsonObject base{{"UID", uid},
                     {"ain", uid},
                     {"name", name_of(unit)},
                     {"icons", QJsonArray()},
                     {"isConnected", is_group(unit) || text_of(unit.child("present")) == "1"},
                     {"isGroupUnit", is_group(unit)},
                     {"parentUid", uid}};
    if (!is_group(unit)) {
        base.insert("deviceUid", uid);
        base.insert("groupUid", "");
    }
    const bool thermostat = bool(unit.child("hkr"));
    base.insert("unitType",
                thermostat ? (is_group(unit) ? "thermostatGroup" : "avmThermostat")
                           : (is_group(unit) ? "otherGroup" : "generic"));
    return base;
}

QJsonObject temperature_interface(pugi::xml_node unit)
{
    // The list holds tenths of a degree: 215 is shown as 21.5.
    return {{"state", "valid"},
            {"celsius", double(number_of(unit.child("temperature").child("celsius"))) / 10}};
}

// Writes the comfort and reduced temperatures the request contains. A missing one and an invalid
// one both give nullopt and are skipped, so put_unit has to refuse invalid ones beforehand.
void apply_to_list(pugi::xml_node hkr_target, const QJsonObject& thermostat)
{
    if (const auto comfort = half_degrees_of(thermostat.value("comfortTemperature"))) {
        set_text(hkr_target.child("komfort"), std::to_string(*comfort));
    }
    if (const auto reduced = half_degrees_of(thermostat.value("reducedTemperature"))) {
        set_text(hkr_target.child("absenk"), std::to_string(*reduced));
    }
}

} // namespace

Reply RestApi::answer(const std::string& method,
                      const std::string& path,
                      const std::string& body,
                      bool may_configure,
                      pugi::xml_node devicelist,
                      std::int64_t now)
{
    // Time has passed since the last request, so next change and active flags are worked out anew
    // before anything is read from the list.
    update_device_list(devicelist, now);
    // Comes before the check of may_configure: the overview is open to users without that right.
    // Any other method on this path ends in the 404 below.
    if (path == overview_path && method == "GET") {
        return overview(devicelist, now);
    }
    if (!path.starts_with(units_prefix)) {
        return refusal_reply({404, 3002, ""});
    }
    if (!may_configure) {
        return refusal_reply({403, 3001, ""});
    }
    const std::string uid = path.substr(std::string_view(units_prefix).size());
    if (method == "GET") {
        return get_unit(devicelist, uid, now);
    }
    if (method == "PUT") {
        Reply reply = put_unit(devicelist, uid, body);
        // Once more, so that a new plan or temperature shows in the list at once and not only
        // after the next request.
        update_device_list(devicelist, now);
        return reply;
    }
    return refusal_reply({405, 3002, ""});
}

// Gives the unit's plan and creates the default one on first use, so this is not a pure lookup.
// The reference stays valid when other units are added, as std::map does not move its entries.
RestApi::Plan& RestApi::plan_of(const std::string& uid)
{
    const auto [entry, added] = m_plans.try_emplace(uid);
    if (added) {
        // Until someone sets one: comfort from 06:00 to 22:00 every day.
        for (int day = 0; day < 7; ++day) {
            // Monday gets 360 and 1320, Tuesday 1800 and 2760: rising and alternating, as
            // check_weekly demands of a sent plan.
            entry->second.times.push_back({day * day_minutes + 6 * 60, true});
            entry->second.times.push_back({day * day_minutes + 22 * 60, false});
        }
    }
    return entry->second;
}

// Derives each thermostat's holiday flag, summer flag and next change from its plan and the time.
// Units without <hkr> are passed over, and the set temperature <tsoll> is not touched.
void RestApi::update_device_list(pugi::xml_node devicelist, std::int64_t now)
{
    const int week_minute = minute_of_week(now);
    const int year_minute = minute_of_year(now);
    for (pugi::xml_node unit : devicelist.children()) {
        const pugi::xml_node hkr = unit.child("hkr");
        if (!hkr) {
            continue;
        }
        const Plan& plan = plan_of(unit.attribute("identifier").value());
        const bool holiday = std::any_of(plan.holidays.begin(),
                                         plan.holidays.end(),
                                         [&](const Period& p) { return covers(p, year_minute); });
        set_text(hkr.child("holidayactive"), holiday ? "1" : "0");
        set_text(hkr.child("summeractive"),
                 plan.summer && covers(plan.summer_period, year_minute) ? "1" : "0");
        const pugi::xml_node next = hkr.child("nextchange");
        // A plan with a single entry is comfort all week, so like a disabled timer it has no next
        // change.
        if (!plan.weekly || plan.times.size() < 2) {
            set_text(next.child("endperiod"), "0");
            set_text(next.child("tchange"), "255");
            continue;
        }
        // Strictly later: at 06:00 sharp the 06:00 switch counts as done and the 22:00 one comes
        // next.
        const auto later =
            std::find_if(plan.times.begin(), plan.times.end(), [&](const SwitchTime& t) {
                return t.minute > week_minute;
            });
        // After the week's last switch the first one of the next week is due.
        const SwitchTime& change = later == plan.times.end() ? plan.times.front() : *later;
        // Adding a week before the remainder keeps the result positive. On Sunday 23:00, minute
        // 10020, a first switch at 360 gives 360 - 10020 + 10080 = 420 minutes, which is Monday
        // 06:00.
        const int minutes = (change.minute - week_minute + week_minutes) % week_minutes;
        // week_minute has dropped the seconds, so now has to drop them too; otherwise the change
        // would be shown some seconds late.
        set_text(next.child("endperiod"), std::to_string(now - now % 60 + minutes * 60LL));
        // Copied from the list's current temperatures, so a changed comfort temperature reaches
        // tchange with the next update.
        set_text(next.child("tchange"), text_of(hkr.child(change.comfort ? "komfort" : "absenk")));
    }
}

Reply RestApi::overview(pugi::xml_node devicelist, std::int64_t)
{
    QJsonArray devices;
    QJsonArray units;
    QJsonArray groups;
    // One pass fills all three arrays: each entry becomes a unit, and besides that either a group
    // or a device.
    for (pugi::xml_node unit : devicelist.children()) {
        const QJsonObject base = unit_base(unit);
        const QString uid = base.value("UID").toString();
        QJsonObject interfaces;
        if (const pugi::xml_node hkr = unit.child("hkr")) {
            QJsonObject thermostat = thermostat_state(hkr);
            thermostat.insert("isLockedDeviceApi", text_of(hkr.child("lock")) == "1");
            thermostat.insert("isLockedDeviceLocal", text_of(hkr.child("devicelock")) == "1");
            interfaces.insert("thermostatInterface", thermostat);
        }
        if (unit.child("temperature")) {
            interfaces.insert("temperatureInterface", temperature_interface(unit));
        }
        QJsonObject unit_json = base;
        unit_json.insert("interfaces", interfaces);
        units.append(unit_json);
        if (is_group(unit)) {
            QJsonArray members;
            for (pugi::xml_node member : group_members(devicelist, unit)) {
                members.append(QString::fromStdString(member.attribute("identifier").value()));
            }
            groups.append(QJsonObject{{"UID", uid},
                                      {"ain", uid},
                                      {"name", name_of(unit)},
                                      {"groupCategory", unit.child("hkr") ? "thermostat" : "other"},
                                      {"icons", QJsonArray()},
                                      {"unitUid", uid},
                                      {"memberUnitUids", members}});
            // A group has no device entry.
            continue;
        }
        devices.append(QJsonObject{
            {"UID", uid},
            {"ain", uid},
            {"name", name_of(unit)},
            {"productName", unit.attribute("productname").value()},
            {"manufacturer", unit.attribute("manufacturer").value()},
            {"firmwareVersion", unit.attribute("fwversion").value()},
            {"productCategory", unit.child("hkr") ? "thermostat" : "other"},
            {"isZigbeeDevice", false},
            {"isConnected", text_of(unit.child("present")) == "1"},
            {"isDeviceSubscribedLocally", false},
            {"batteryState", unit.child("battery") ? "known" : "unknown"},
            {"icons", QJsonArray()},
            {"unitUids", QJsonArray{uid}},
        });
    }
    return json_reply(200,
                      QJsonObject{{"devices", devices},
                                  {"units", units},
                                  {"groups", groups},
                                  {"triggers", QJsonArray()},
                                  {"templates", QJsonArray()},
                                  {"globals", QJsonObject()}});
}

Reply RestApi::get_unit(pugi::xml_node devicelist, const std::string& uid, std::int64_t)
{
    const pugi::xml_node unit = devicelist.find_child_by_attribute("identifier", uid.c_str());
    if (!unit) {
        return refusal_reply({404, 2001, "UID"});
    }
    QJsonObject configuration = unit_base(unit);
    QJsonObject interfaces;
    if (const pugi::xml_node hkr = unit.child("hkr")) {
        // Refers to the stored plan, which nothing changes while the reply is built.
        const Plan& plan = plan_of(uid);
        QJsonObject thermostat = thermostat_state(hkr);
        thermostat.insert("lockedDeviceApiEnabled", text_of(hkr.child("lock")) == "1");
        thermostat.insert("lockedDeviceLocalEnabled", text_of(hkr.child("devicelock")) == "1");
        thermostat.insert("holidayPeriods", holiday_periods(plan));
        thermostat.insert("summerPeriod", summer_period(plan));
        thermostat.insert("adaptiveHeatingModeEnabled", true);
        thermostat.insert("thermostatState", "noError");
        // The offset belongs to a device's own sensor, so groups show none. The list holds it in
        // tenths: -15 is shown as -1.5.
        if (!is_group(unit)) {
            thermostat.insert(
                "temperatureOffset",
                QJsonObject{{"sensorMode", "internal"},
                            {"internalOffset",
                             double(number_of(unit.child("temperature").child("offset"))) / 10},
                            {"externalAvailableSensors", QJsonArray()},
                            {"externalSensorUid", ""}});
        }
        interfaces.insert("thermostatInterface", thermostat);
        configuration.insert("timer", plan_timer(plan));
    }
    if (unit.child("temperature")) {
        interfaces.insert("temperatureInterface", temperature_interface(unit));
    }
    configuration.insert("interfaces", interfaces);
    return json_reply(200, configuration);
}

// Checks the whole request first and writes only afterwards, so a refused PUT leaves targets,
// plans and offset as they were. New checks belong above the writing loop.
Reply RestApi::put_unit(pugi::xml_node devicelist, const std::string& uid, const std::string& body)
{
    const pugi::xml_node unit = devicelist.find_child_by_attribute("identifier", uid.c_str());
    // Allowed before the test of unit: the child of a null node is a null node.
    const pugi::xml_node hkr = unit.child("hkr");
    if (!unit) {
        return refusal_reply({404, 2001, "UID"});
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(body), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return refusal_reply({400, 3003, ""});
    }
    if (!hkr) {
        return refusal_reply({400, 3005, "interfaces"});
    }
    // A locked thermostat refuses every change, whatever the request contains.
    if (text_of(hkr.child("lock")) == "1") {
        return refusal_reply({400, 3000, "lockedDeviceApiEnabled"});
    }
    const QJsonObject request = document.object();
    const QJsonObject thermostat =
        request.value("interfaces").toObject().value("thermostatInterface").toObject();
    // A copy on purpose: the stored plan must survive a refusal further down.
    Plan plan = plan_of(uid);
    if (request.contains("timer")) {
        const QJsonObject timer = request.value("timer").toObject();
        const QString mode = timer.value("timerMode").toString();
        if (mode != "weekly" && mode != "disabled") {
            return refusal_reply({400, 1000, "timer.timerMode"});
        }
        plan.weekly = mode == "weekly";
        // Without a weekly list only the mode changes and the stored times stay, so a timer that
        // was disabled can be enabled again with its old plan.
        if (timer.contains("weekly")) {
            plan.times.clear();
            if (auto refused = check_weekly(timer.value("weekly"), plan.times)) {
                return refusal_reply(*refused);
            }
        }
    }
    for (const char* key : {"comfortTemperature", "reducedTemperature"}) {
        // Only a key that is present can be wrong. It is refused here because apply_to_list would
        // skip it silently.
        if (thermostat.contains(key) && !half_degrees_of(thermostat.value(key))) {
            return refusal_reply({400, 1002, key});
        }
    }
    if (auto refused = check_holidays(thermostat, plan)) {
        return refusal_reply(*refused);
    }
    const QJsonObject offset = thermostat.value("temperatureOffset").toObject();
    // Doubling turns the allowed -5 to 5 degrees in half steps into whole numbers from -10 to 10:
    // 1.5 gives 3 and passes, 1.3 gives 2.6 and does not. Groups take no offset.
    if (offset.contains("internalOffset") &&
        (is_group(unit) || !whole(offset.value("internalOffset").toDouble() * 2, -10, 10, 1))) {
        return refusal_reply({400, 1002, "temperatureOffset.internalOffset"});
    }
    std::vector<pugi::xml_node> targets = group_members(devicelist, unit);
    // The group itself is written as well, so that it and its members show the same values.
    targets.push_back(unit);
    for (pugi::xml_node target : targets) {
        if (target.child("hkr")) {
            apply_to_list(target.child("hkr"), thermostat);
            // Replaces the target's whole plan, holidays and summer period included, even if the
            // request named only the timer.
            m_plans[target.attribute("identifier").value()] = plan;
        }
    }
    if (offset.contains("internalOffset")) {
        // An offset of 1.5 is stored as 15, the tenths that get_unit divides again.
        const long tenths = std::lround(offset.value("internalOffset").toDouble() * 10);
        set_text(unit.child("temperature").child("offset"), std::to_string(tenths));
    }
    return Reply{200, "", "application/json"};
}

} // namespace routersim
