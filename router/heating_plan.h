#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A thermostat's or heating group's configuration as the router's REST
// interface (firmware 8.20 and later) describes it: the weekly plan, the
// holiday and summer periods, the temperature offset and the locks. The
// readers throw ReplyError for JSON that is not such a unit; the writers
// build the body of a PUT to /api/v0/smarthome/configuration/units/{UID}.

inline constexpr int minutes_per_day = 24 * 60;
inline constexpr int minutes_per_week = 7 * minutes_per_day;
// The router counts days of the year as in a leap year, 29 February always included.
inline constexpr int minutes_per_year = 366 * minutes_per_day;

enum class Preset
{
    comfort,
    reduced,
};

// From `minute` of the week on (0 = Monday 00:00) the preset's temperature holds.
struct SwitchTime
{
    int minute = 0;
    Preset preset = Preset::comfort;

    friend bool operator==(const SwitchTime&, const SwitchTime&) = default;
};

struct WeeklyPlan
{
    std::vector<SwitchTime> switch_times;
    double comfort_celsius = 21;
    double reduced_celsius = 16;

    friend bool operator==(const WeeklyPlan&, const WeeklyPlan&) = default;
};

// Minutes since 1 January 00:00. A holiday starts at a full hour; both kinds
// of period last to the end of their end's day, and a start after the end
// runs across the new year.
struct HolidayPeriod
{
    int start_minute = 0;
    int end_minute = 0;
    // Removed by the router once it is over.
    bool once = false;

    friend bool operator==(const HolidayPeriod&, const HolidayPeriod&) = default;
};

struct SummerPeriod
{
    bool enabled = false;
    int start_minute = 0; // a full day
    int end_minute = 0;

    friend bool operator==(const SummerPeriod&, const SummerPeriod&) = default;
};

struct Holidays
{
    std::vector<HolidayPeriod> periods;
    double celsius = 16;
    SummerPeriod summer;

    friend bool operator==(const Holidays&, const Holidays&) = default;
};

// Why a unit's configuration cannot be changed now; all false when it can.
struct UnitLocks
{
    // Operation through the router (its pages, apps, REST) is switched off at the unit.
    bool api = false;
    bool holiday_active = false;
    bool summer_active = false;
};

struct HeatingConfiguration
{
    QString uid;
    QString name;
    bool is_group = false;
    // "weekly" when the plan is in force; "disabled" means manual control.
    QString timer_mode;
    WeeklyPlan plan;
    Holidays holidays;
    // Only a thermostat's own sensor has one; groups and sensors in use elsewhere do not.
    std::optional<double> offset_celsius;
    // "internal" unless an external sensor corrects the thermostat.
    QString offset_sensor_mode;
    UnitLocks locks;
};

// A unit of a configuration reply (GET .../configuration/units/{UID}) or of
// the overview. Throws ReplyError for JSON that is not a unit with a
// thermostat interface, or whose fields have other types than described.
HeatingConfiguration read_heating_configuration(const QByteArray& json);
HeatingConfiguration heating_configuration_from(const QJsonObject& unit);

// The PUT bodies: each carries only what its window changes.
QByteArray weekly_plan_body(const WeeklyPlan& plan);
QByteArray holidays_body(const Holidays& holidays);
QByteArray offset_body(double celsius);

// What the router would refuse, one German sentence each; empty when the
// plan can be sent. Order, duplicates, alternating presets (a second
// comfort time before a reduced one would make periods overlap), at most
// four comfort and four reduced times a day, times on the quarter hour,
// temperatures 8-28 °C in half degrees.
QStringList plan_problems(const WeeklyPlan& plan);
// At most four holidays, on full hours, none overlapping another or the
// enabled summer period (across the new year too), temperatures as above.
QStringList holiday_problems(const Holidays& holidays);
// -10 to +10 °C in half degrees.
QStringList offset_problems(double celsius);

// The reasons the unit is read-only, one German sentence each; empty when
// it can be changed. `part` tells whether holiday and summer block it:
// they do for the plan and the offset, not for ending the holiday.
enum class ConfigurationPart
{
    plan,
    holidays,
    offset,
};
QStringList lock_reasons(const UnitLocks& locks, ConfigurationPart part);

// "Mo 06:00", the minute of the week as the window shows it.
QString week_minute_text(int minute);
// "24.12. 15:00", the minute of the year (leap year counted).
QString year_minute_text(int minute);
// "21,5 °C"
QString celsius_text(double celsius);
