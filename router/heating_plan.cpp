/*
 * Translates a heating unit between the router's REST JSON and the structures for its plan,
 * holidays, offset and locks, and words what is wrong with an edited one. Reading runs through
 * typed field helpers that throw ReplyError on a wrong type; writing builds a compact body with
 * just the part being changed. The body builders check nothing, so the matching problems function
 * has to have returned an empty list before a body is sent. Switch times count minutes from Monday
 * 00:00, holiday and summer times minutes from 1 January.
 */
#include "router/heating_plan.h"

#include "router/errors.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr double lowest_celsius = 8;
constexpr double highest_celsius = 28;
// The router takes a thermostat's own offset (internalOffset) only within +-5 °C.
constexpr double largest_offset = 5;
constexpr int most_times_per_preset_and_day = 4;
constexpr qsizetype most_holidays = 4;

// Because this never returns, the field helpers can go straight on to their conversion after
// calling it.
[[noreturn]] void wrong_field(const QString& key, const char* expected)
{
    throw ReplyError("REST reply: field \"" + key.toStdString() + "\" is not " + expected);
}

// Present fields must have the described type; absent ones are left alone.
QJsonObject object_field(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    // An absent key reads as an empty object, so fields looked up inside it count as absent too.
    // An explicit null is not undefined and throws.
    if (value.isUndefined())
        return {};
    if (!value.isObject())
        wrong_field(key, "an object");
    return value.toObject();
}

QJsonArray array_field(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return {};
    if (!value.isArray())
        wrong_field(key, "a list");
    return value.toArray();
}

QString string_field(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return {};
    if (!value.isString())
        wrong_field(key, "a text");
    return value.toString();
}

bool bool_field(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return false;
    if (!value.isBool())
        wrong_field(key, "true or false");
    return value.toBool();
}

std::optional<double> number_field(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    // Null counts as absent here, unlike in the other field helpers. The result is optional so
    // that a reported 0 stays distinct from no value.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble())
        wrong_field(key, "a number");
    return value.toDouble();
}

// This field is required: an absent key is not a double and throws, where the other helpers return
// an empty or false value.
int whole_number_field(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    const double number = value.toDouble(0.5);
    // 480 passes and 480.5 fails the floor test. The range has to be tested before the cast below,
    // since converting a double that does not fit into an int is undefined.
    if (!value.isDouble() || std::floor(number) != number ||
        std::fabs(number) > std::numeric_limits<int>::max())
        wrong_field(key, "a whole number");
    return int(number);
}

// {"mode": "temperature", "celsius": 21.5}; the modes on, off and unknown carry no degrees.
std::optional<double> temperature_field(const QJsonObject& object, const QString& key)
{
    // If the object is absent, its mode reads as empty text and so gives nothing, just like the
    // modes without degrees. The callers then put in their own default.
    const QJsonObject temperature = object_field(object, key);
    if (string_field(temperature, QStringLiteral("mode")) != u"temperature")
        return std::nullopt;
    return number_field(temperature, QStringLiteral("celsius"));
}

Preset preset_from(const QString& text)
{
    if (text == u"comfort")
        return Preset::comfort;
    if (text == u"reduced")
        return Preset::reduced;
    // The empty text of an absent preset field ends here too, so each switch time that is read has
    // a known preset.
    throw ReplyError("REST reply: weekly plan entry with preset \"" + text.toStdString() +
                     "\" instead of comfort or reduced");
}

std::vector<SwitchTime> read_weekly(const QJsonArray& weekly)
{
    // Keeps the router's order and takes the minutes as they come; range, order and duplicates are
    // left to plan_problems.
    std::vector<SwitchTime> times;
    for (const QJsonValue& entry : weekly) {
        if (!entry.isObject())
            wrong_field(QStringLiteral("weekly"), "a list of objects");
        const QJsonObject item = entry.toObject();
        times.push_back({whole_number_field(item, QStringLiteral("time")),
                         preset_from(string_field(item, QStringLiteral("temperaturePreset")))});
    }
    return times;
}

Holidays read_holidays(const QJsonObject& thermostat)
{
    Holidays holidays;
    const QJsonObject periods = object_field(thermostat, QStringLiteral("holidayPeriods"));
    holidays.celsius = temperature_field(periods, QStringLiteral("temperature")).value_or(16);
    for (const QJsonValue& entry : array_field(periods, QStringLiteral("periods"))) {
        if (!entry.isObject())
            wrong_field(QStringLiteral("periods"), "a list of objects");
        const QJsonObject period = entry.toObject();
        // Both times must be present, whereas an absent deleteAfterEndActive reads as false.
        holidays.periods.push_back({whole_number_field(period, QStringLiteral("startTime")),
                                    whole_number_field(period, QStringLiteral("endTime")),
                                    bool_field(period, QStringLiteral("deleteAfterEndActive"))});
    }
    const QJsonObject summer = object_field(thermostat, QStringLiteral("summerPeriod"));
    holidays.summer.enabled = bool_field(summer, QStringLiteral("enabled"));
    // The days are required fields, so reading them for a disabled period would throw when the
    // router leaves them out. They keep the defaults of SummerPeriod instead.
    if (holidays.summer.enabled) {
        holidays.summer.start_minute = whole_number_field(summer, QStringLiteral("startTime"));
        holidays.summer.end_minute = whole_number_field(summer, QStringLiteral("endTime"));
    }
    return holidays;
}

// The configuration names a lock "...Enabled", the overview "isLocked...".
bool locked_api(const QJsonObject& thermostat)
{
    return bool_field(thermostat, QStringLiteral("lockedDeviceApiEnabled")) ||
           bool_field(thermostat, QStringLiteral("isLockedDeviceApi"));
}

QJsonObject temperature_json(double celsius)
{
    return {{QStringLiteral("mode"), QStringLiteral("temperature")},
            {QStringLiteral("celsius"), celsius}};
}

QByteArray thermostat_body(const QJsonObject& thermostat, const QJsonObject& rest = {})
{
    // `rest` holds what belongs beside the interfaces at the top level, such as the timer. An
    // "interfaces" key in it would be replaced by the insert.
    QJsonObject body = rest;
    body.insert(QStringLiteral("interfaces"),
                QJsonObject{{QStringLiteral("thermostatInterface"), thermostat}});
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

bool in_half_degrees(double celsius, double lowest, double highest)
{
    // Doubling makes half degrees whole: 21.5 gives 43 and passes, 21.3 gives 42.6 and fails.
    // Halves are exact in binary, so comparing with == is reliable here. Both limits are allowed
    // values.
    return celsius >= lowest && celsius <= highest && std::floor(celsius * 2) == celsius * 2;
}

const std::array<QString, 7>& day_names()
{
    // Monday comes first, so that a minute of the week divided by minutes_per_day is the index.
    static const std::array<QString, 7> names = {
        QStringLiteral("Montag"),
        QStringLiteral("Dienstag"),
        QStringLiteral("Mittwoch"),
        QStringLiteral("Donnerstag"),
        QStringLiteral("Freitag"),
        QStringLiteral("Samstag"),
        QStringLiteral("Sonntag"),
    };
    return names;
}

QString preset_times_name(Preset preset)
{
    return preset == Preset::comfort ? QStringLiteral("Komfortzeiten")
                                     : QStringLiteral("Absenkzeiten");
}

void check_times_on_their_own(const std::vector<SwitchTime>& times, QStringList& problems)
{
    for (const SwitchTime& time : times) {
        // A time outside the week is shown as its bare number because it has no weekday to name.
        // The else keeps it from also being reported for its quarter hour.
        if (time.minute < 0 || time.minute >= minutes_per_week)
            problems
                << QStringLiteral("Die Schaltzeit %1 liegt außerhalb der Woche.").arg(time.minute);
        else if (time.minute % 15 != 0)
            problems << QStringLiteral("Die Schaltzeit %1 liegt nicht auf einer Viertelstunde.")
                            .arg(week_minute_text(time.minute));
    }
}

void check_sequence(const std::vector<SwitchTime>& times, QStringList& problems)
{
    // Starting at 1 gives every time a predecessor and skips lists with fewer than two times. Each
    // pair yields one message at most, the first that applies, so a duplicate is not reported as
    // an overlap as well.
    for (std::size_t i = 1; i < times.size(); ++i) {
        const SwitchTime& before = times[i - 1];
        const SwitchTime& time = times[i];
        if (time.minute == before.minute)
            problems << QStringLiteral("Die Schaltzeit %1 kommt doppelt vor.")
                            .arg(week_minute_text(time.minute));
        else if (time.minute < before.minute)
            problems << QStringLiteral("Die Schaltzeiten sind nicht aufsteigend geordnet: "
                                       "%1 steht nach %2.")
                            .arg(week_minute_text(time.minute), week_minute_text(before.minute));
        else if (time.preset == before.preset)
            problems << QStringLiteral("%1 und %2 überschneiden sich: auf eine Komfortzeit "
                                       "folgt eine Absenkzeit und umgekehrt.")
                            .arg(preset_times_name(time.preset),
                                 week_minute_text(before.minute) + u'/' +
                                     week_minute_text(time.minute));
    }
}

void check_counts(const std::vector<SwitchTime>& times, QStringList& problems)
{
    // One switch time never changes anything during the week, so it is accepted only as comfort
    // from minute 0.
    if (times.size() == 1) {
        if (times.front() != SwitchTime{0, Preset::comfort})
            problems << QStringLiteral(
                "Eine einzelne Schaltzeit muss Komfort ab Mo 00:00 sein (immer Komfort).");
        // Without this return a valid single time would fail the rule of the even count below.
        return;
    }
    // With an even count, times that alternate also alternate from the last one of the week back
    // to the first.
    if (times.size() % 2 != 0)
        problems << QStringLiteral("Die Zahl der Schaltzeiten muss gerade sein: jede "
                                   "Komfortzeit endet mit einer Absenkzeit.");
    // Indexed by day and then by the numeric value of the preset, so comfort and reduced have to
    // keep the values 0 and 1.
    std::array<std::array<int, 2>, 7> per_day{};
    // Times outside the week were reported earlier but are still in the list. Without this test,
    // minute 11000 would count in day 7, past the end of the array.
    for (const SwitchTime& time : times)
        if (time.minute >= 0 && time.minute < minutes_per_week)
            ++per_day[std::size_t(time.minute / minutes_per_day)][std::size_t(time.preset)];
    // The presets are counted separately, so a day may hold four comfort and four reduced times.
    for (std::size_t day = 0; day < per_day.size(); ++day)
        for (Preset preset : {Preset::comfort, Preset::reduced})
            if (per_day[day][std::size_t(preset)] > most_times_per_preset_and_day)
                problems << QStringLiteral("Am %1 sind mehr als vier %2.")
                                .arg(day_names()[day], preset_times_name(preset));
}

// The stretches of the year a period covers: to the end of its end's day,
// in two pieces across the new year.
using Stretch = std::pair<int, int>;
std::vector<Stretch> stretches(int start, int end)
{
    // Rounds up to the midnight after the end: 1500, which is 01:00 on the second day, gives 2880.
    // An end of exactly 1440 gives 2880 too, as that midnight already belongs to the second day.
    const int until = (end / minutes_per_day + 1) * minutes_per_day;
    if (start <= end)
        return {{start, until}};
    // A start after the end means the period crosses the new year: 500000 to 1500 becomes 500000
    // to minutes_per_year and 0 to 2880.
    return {{start, minutes_per_year}, {0, until}};
}

bool overlap(const std::vector<Stretch>& a, const std::vector<Stretch>& b)
{
    // The second number of a stretch is exclusive, so one that ends at 2880 and one that starts at
    // 2880 only touch. Every combination is tried because either period may consist of two pieces.
    for (const Stretch& one : a)
        for (const Stretch& other : b)
            if (one.first < other.second && other.first < one.second)
                return true;
    return false;
}

QString holiday_text(const HolidayPeriod& period)
{
    // The end shows its date alone, cut off at the space that year_minute_text puts before the
    // time: 1500 to 2900 reads "02.01. 01:00 bis 03.01.".
    return year_minute_text(period.start_minute) + QStringLiteral(" bis ") +
           year_minute_text(period.end_minute).section(u' ', 0, 0);
}

bool in_year(int minute, int step)
{
    // `step` is the grid the minute must lie on: with 60, 1500 passes and 1530 fails; with
    // minutes_per_day only midnights pass.
    return minute >= 0 && minute < minutes_per_year && minute % step == 0;
}

} // namespace

HeatingConfiguration heating_configuration_from(const QJsonObject& unit)
{
    const QJsonObject interfaces = object_field(unit, QStringLiteral("interfaces"));
    // Must come before object_field, which would turn an absent interface into an empty object and
    // let the unit pass as a thermostat with default temperatures.
    if (!interfaces.value(QStringLiteral("thermostatInterface")).isObject())
        throw ReplyError("REST reply: unit without a thermostat interface");
    const QJsonObject thermostat = object_field(interfaces, QStringLiteral("thermostatInterface"));
    const QJsonObject timer = object_field(unit, QStringLiteral("timer"));
    HeatingConfiguration configuration;
    configuration.uid = string_field(unit, QStringLiteral("UID"));
    // An absent UID reads as empty text, so this test covers both cases.
    if (configuration.uid.isEmpty())
        throw ReplyError("REST reply: unit without a UID");
    configuration.name = string_field(unit, QStringLiteral("name"));
    configuration.is_group = bool_field(unit, QStringLiteral("isGroupUnit"));
    configuration.timer_mode = string_field(timer, QStringLiteral("timerMode"));
    configuration.plan.switch_times = read_weekly(array_field(timer, QStringLiteral("weekly")));
    configuration.plan.comfort_celsius =
        temperature_field(thermostat, QStringLiteral("comfortTemperature")).value_or(21);
    configuration.plan.reduced_celsius =
        temperature_field(thermostat, QStringLiteral("reducedTemperature")).value_or(16);
    configuration.holidays = read_holidays(thermostat);
    const QJsonObject offset = object_field(thermostat, QStringLiteral("temperatureOffset"));
    configuration.offset_sensor_mode = string_field(offset, QStringLiteral("sensorMode"));
    // Takes no default: an empty value says that the router gave no offset, which differs from an
    // offset of 0.
    configuration.offset_celsius = number_field(offset, QStringLiteral("internalOffset"));
    configuration.locks.api = locked_api(thermostat);
    configuration.locks.holiday_active = bool_field(thermostat, QStringLiteral("isHolidayActive"));
    configuration.locks.summer_active =
        bool_field(thermostat, QStringLiteral("isSummertimeActive"));
    return configuration;
}

HeatingConfiguration read_heating_configuration(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Tested before the object check, because a failed parse also leaves a document that is no
    // object and the position of the error would be lost.
    if (error.error != QJsonParseError::NoError)
        throw ReplyError("REST reply is not JSON: " + error.errorString().toStdString() +
                         " at offset " + std::to_string(error.offset));
    // A list at the top level is valid JSON as well, so it passes the test above.
    if (!document.isObject())
        throw ReplyError("REST reply is not a JSON object");
    return heating_configuration_from(document.object());
}

QByteArray weekly_plan_body(const WeeklyPlan& plan)
{
    QJsonArray weekly;
    for (const SwitchTime& time : plan.switch_times)
        weekly.append(QJsonObject{{QStringLiteral("time"), time.minute},
                                  {QStringLiteral("temperaturePreset"),
                                   time.preset == Preset::comfort ? QStringLiteral("comfort")
                                                                  : QStringLiteral("reduced")}});
    // Sending a plan switches the timer to weekly, whatever timer_mode was read before. The list
    // is sent whole, not as changes.
    const QJsonObject timer{{QStringLiteral("timerMode"), QStringLiteral("weekly")},
                            {QStringLiteral("weekly"), weekly}};
    // The temperatures go inside the thermostat interface and the timer beside it, the same places
    // heating_configuration_from reads them from.
    return thermostat_body(
        {{QStringLiteral("comfortTemperature"), temperature_json(plan.comfort_celsius)},
         {QStringLiteral("reducedTemperature"), temperature_json(plan.reduced_celsius)}},
        {{QStringLiteral("timer"), timer}});
}

QByteArray holidays_body(const Holidays& holidays)
{
    QJsonArray periods;
    for (const HolidayPeriod& period : holidays.periods)
        periods.append(QJsonObject{{QStringLiteral("startTime"), period.start_minute},
                                   {QStringLiteral("endTime"), period.end_minute},
                                   {QStringLiteral("deleteAfterEndActive"), period.once}});
    // Disabling the summer period deletes its days at the router.
    QJsonObject summer{{QStringLiteral("enabled"), holidays.summer.enabled}};
    // Mirrors read_holidays: the days of a disabled period may be mere defaults and are not sent.
    if (holidays.summer.enabled) {
        summer.insert(QStringLiteral("startTime"), holidays.summer.start_minute);
        summer.insert(QStringLiteral("endTime"), holidays.summer.end_minute);
    }
    return thermostat_body(
        {{QStringLiteral("holidayPeriods"),
          QJsonObject{{QStringLiteral("temperature"), temperature_json(holidays.celsius)},
                      {QStringLiteral("periods"), periods}}},
         {QStringLiteral("summerPeriod"), summer}});
}

QByteArray offset_body(double celsius)
{
    // The sensor mode is set to internal together with the value, so another mode read earlier is
    // not kept.
    return thermostat_body({{QStringLiteral("temperatureOffset"),
                             QJsonObject{{QStringLiteral("sensorMode"), QStringLiteral("internal")},
                                         {QStringLiteral("internalOffset"), celsius}}}});
}

QStringList plan_problems(const WeeklyPlan& plan)
{
    QStringList problems;
    const std::vector<SwitchTime>& times = plan.switch_times;
    // An empty plan needs its own message, since the three checks below accept it: there is
    // nothing to compare and 0 is even. All problems are collected, so one call shows everything
    // that is wrong.
    if (times.empty())
        problems << QStringLiteral("Der Heizplan braucht mindestens eine Schaltzeit.");
    check_times_on_their_own(times, problems);
    check_sequence(times, problems);
    check_counts(times, problems);
    if (!in_half_degrees(plan.comfort_celsius, lowest_celsius, highest_celsius))
        problems << QStringLiteral(
            "Die Komforttemperatur muss zwischen 8 und 28 °C liegen, in halben Grad.");
    if (!in_half_degrees(plan.reduced_celsius, lowest_celsius, highest_celsius))
        problems << QStringLiteral(
            "Die Absenktemperatur muss zwischen 8 und 28 °C liegen, in halben Grad.");
    return problems;
}

QStringList holiday_problems(const Holidays& holidays)
{
    QStringList problems;
    const std::vector<HolidayPeriod>& periods = holidays.periods;
    if (qsizetype(periods.size()) > most_holidays)
        problems << QStringLiteral("Höchstens vier Urlaubszeiten sind möglich.");
    // Overlaps are looked for only when every period lies on its grid within the year, because
    // stretches() relies on minutes inside the year. The other messages appear regardless.
    bool all_in_year = true;
    for (const HolidayPeriod& period : periods) {
        if (!in_year(period.start_minute, 60) || !in_year(period.end_minute, 60)) {
            problems << QStringLiteral("Die Urlaubszeit %1 beginnt oder endet nicht zu einer "
                                       "vollen Stunde des Jahres.")
                            .arg(holiday_text(period));
            all_in_year = false;
        }
    }
    const SummerPeriod& summer = holidays.summer;
    // The days of a disabled summer period are ignored here and in the overlap test, as they need
    // not hold anything meaningful.
    if (summer.enabled && (!in_year(summer.start_minute, minutes_per_day) ||
                           !in_year(summer.end_minute, minutes_per_day))) {
        problems << QStringLiteral("Die Sommerzeit muss aus ganzen Tagen des Jahres bestehen.");
        all_in_year = false;
    }
    if (all_in_year) {
        for (std::size_t i = 0; i < periods.size(); ++i) {
            const auto one = stretches(periods[i].start_minute, periods[i].end_minute);
            // Starting after i reports each pair once and never compares a period with itself.
            for (std::size_t j = i + 1; j < periods.size(); ++j)
                if (overlap(one, stretches(periods[j].start_minute, periods[j].end_minute)))
                    problems << QStringLiteral("Die Urlaubszeiten %1 und %2 überschneiden sich.")
                                    .arg(holiday_text(periods[i]), holiday_text(periods[j]));
            if (summer.enabled && overlap(one, stretches(summer.start_minute, summer.end_minute)))
                problems << QStringLiteral("Die Urlaubszeit %1 überschneidet sich mit der "
                                           "Sommerzeit.")
                                .arg(holiday_text(periods[i]));
        }
    }
    if (!in_half_degrees(holidays.celsius, lowest_celsius, highest_celsius))
        problems << QStringLiteral(
            "Die Urlaubstemperatur muss zwischen 8 und 28 °C liegen, in halben Grad.");
    return problems;
}

QStringList offset_problems(double celsius)
{
    // The same grid works below zero: -2.5 doubles to -5 and passes.
    if (in_half_degrees(celsius, -largest_offset, largest_offset))
        return {};
    return {QStringLiteral(
        "Die Temperatur-Korrektur muss zwischen -5 und +5 °C liegen, in halben Grad.")};
}

QStringList lock_reasons(const UnitLocks& locks, ConfigurationPart part)
{
    QStringList reasons;
    if (locks.api)
        reasons << QStringLiteral("Nur lesbar: Die Bedienung über die Fritz-Box und Apps ist "
                                  "für dieses Gerät gesperrt.");
    // The api lock applies to every part. A running holiday or summer mode blocks the other parts
    // only, so the periods that cause it can still be changed. An empty list means nothing stands
    // in the way.
    if (part == ConfigurationPart::holidays)
        return reasons;
    if (locks.holiday_active)
        reasons << QStringLiteral("Nur lesbar: Die Urlaubsschaltung ist aktiv.");
    if (locks.summer_active)
        reasons << QStringLiteral("Nur lesbar: Die Sommerschaltung ist aktiv.");
    return reasons;
}

QString week_minute_text(int minute)
{
    static const std::array<QString, 7> short_days = {
        QStringLiteral("Mo"),
        QStringLiteral("Di"),
        QStringLiteral("Mi"),
        QStringLiteral("Do"),
        QStringLiteral("Fr"),
        QStringLiteral("Sa"),
        QStringLiteral("So"),
    };
    // check_sequence may pass a time outside the week, and the clamp keeps the index within the
    // names. Minute 1530 is day 1 with 90 minutes left, "Di 01:30"; the end of the week, 10080,
    // reads "So 24:00".
    const int day = std::clamp(minute / minutes_per_day, 0, 6);
    const int in_day = minute - day * minutes_per_day;
    return QStringLiteral("%1 %2:%3")
        .arg(short_days[std::size_t(day)])
        .arg(in_day / 60, 2, 10, QLatin1Char('0'))
        .arg(in_day % 60, 2, 10, QLatin1Char('0'));
}

QString year_minute_text(int minute)
{
    // Minutes are dated by the calendar of a leap year, whatever the current year is: day 59 is
    // 29.02. and day 60 is 01.03.
    const QDate day = QDate(2024, 1, 1).addDays(minute / minutes_per_day);
    const int in_day = minute % minutes_per_day;
    return QStringLiteral("%1 %2:%3")
        .arg(day.toString(QStringLiteral("dd.MM.")))
        .arg(in_day / 60, 2, 10, QLatin1Char('0'))
        .arg(in_day % 60, 2, 10, QLatin1Char('0'));
}

QString celsius_text(double celsius)
{
    // Whole degrees lose their decimal place: 21 reads "21 °C" and 21.5 reads "21,5 °C".
    QString number = QString::number(celsius, 'f', std::floor(celsius) == celsius ? 0 : 1);
    return number.replace(u'.', u',') + QStringLiteral(" °C");
}
