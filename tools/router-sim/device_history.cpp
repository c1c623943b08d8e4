/*
 * Calculates a device's statistics from its identifier, a seed and the time, so the same question
 * gets the same answer and no history has to be stored. The seed and identifier become a key, and
 * each random-looking number is a hash of that key, a channel and a time slot. The series run from
 * the newest value to the oldest and are anchored to the readings in the device list where there
 * are any. Live power comes from the same function as the power series, so for the same second the
 * two agree.
 */
#include "device_history.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

namespace routersim {
namespace {

constexpr std::int64_t ten_seconds = 10;
constexpr std::int64_t quarter_hour = 900;
constexpr std::int64_t day = 86400;
// The router's month grid: 31 days, though its values are calendar months.
constexpr std::int64_t month_grid = 2678400;
// The counts fit their grids: 96 quarter hours make a day, and 360 steps of ten seconds make an
// hour.
constexpr int day_series = 96;
constexpr int hour_series = 360;
constexpr int days_of_month = 31;
constexpr int months_of_year = 12;
constexpr double pi = 3.14159265358979323846;

// What the generator draws for; each gets numbers of its own.
enum class Channel : std::uint64_t
{
    // The numbers go into the hash. A channel inserted in the middle renumbers those after it and
    // so changes their curves for every seed; one added at the end changes nothing.
    temperature_swing = 1,
    temperature_noise,
    gap,
    gap_start,
    gap_length,
    humidity_swing,
    humidity_noise,
    peak,
    peak_start,
    peak_length,
    peak_height,
    peak_jitter,
    standby_jitter,
    voltage,
    energy_scale,
    energy_day,
};

using Values = std::vector<std::optional<std::int64_t>>;

// The finaliser of SplitMix64: every input bit reaches every output bit.
std::uint64_t mixed(std::uint64_t value)
{
    // The steps below turn 0 into 0, so without this addition a zero input would come out as zero.
    // Overflow simply wraps, as the type is unsigned.
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

// A number from 0 up to 1 that depends on nothing but its inputs, the same
// on every platform (unlike the standard distributions).
double noise(std::uint64_t key, Channel channel, std::int64_t slot)
{
    // Slot and channel are mixed one after the other. A plain XOR of the two would give channel 1
    // in slot 2 and channel 2 in slot 1 the same number, 3.
    const std::uint64_t bits =
        mixed(key ^ mixed(std::uint64_t(channel) ^ mixed(std::uint64_t(slot))));
    // The upper 53 bits fit a double exactly. The largest result is (2^53 - 1) / 2^53, so 1 is
    // never reached and the scaled draws below stay under their upper ends.
    return double(bits >> 11) / double(std::uint64_t(1) << 53);
}

std::uint64_t device_key(pugi::xml_node device, std::uint64_t seed)
{
    std::uint64_t key = mixed(seed);
    // The cast matters for bytes above 127: char is signed on some platforms, and sign extension
    // would give another key there.
    for (const char* character = device.attribute("identifier").value(); *character; ++character)
        key = mixed(key ^ std::uint8_t(*character));
    return key;
}

// A number element's value; nothing when it is empty or missing.
std::optional<std::int64_t> reading(pugi::xml_node element)
{
    const std::string text = element.text().get();
    // Keeps an empty element apart from a real 0; as_llong() would give 0 for both.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        return std::nullopt;
    return element.text().as_llong();
}

bool present(pugi::xml_node device)
{
    return reading(device.child("present")).value_or(0) == 1;
}

// A meter without a switch always measures.
bool switched_on(pugi::xml_node device)
{
    const pugi::xml_node state = device.child("switch").child("state");
    // A missing state counts as on, but a state element that is there and empty counts as off.
    return !state || reading(state).value_or(0) == 1;
}

// -1 at four in the morning, 1 at four in the afternoon (UTC).
double daily_shape(std::int64_t time)
{
    const double hours = double(time % day) / 3600.0;
    return -std::cos(2 * pi * (hours - 4) / 24);
}

// Index 0 is now and each further value lies one grid step back: for now = 86400 and a grid of 900
// the times are 86400, 85500, 84600 and so on.
Values series(int count, std::int64_t grid, std::int64_t now, const auto& value_at)
{
    Values values;
    for (int index = 0; index < count; ++index)
        values.push_back(value_at(now - index * grid));
    return values;
}

// Devices lose their radio link now and then: on half of the days, for half
// an hour to an hour and a quarter at a time of that day.
bool in_gap(std::uint64_t key, std::int64_t time)
{
    constexpr std::int64_t slots_per_day = day / quarter_hour;
    const std::int64_t this_day = time / day;
    if (noise(key, Channel::gap, this_day) >= 0.5)
        return false;
    const std::int64_t slot = (time % day) / quarter_hour;
    // A day has 96 slots. The start is from 0 to 89 and the length from 2 to 5 slots, so a gap
    // ends by slot 94 at the latest and never runs into the next day, which this function would
    // not notice.
    const auto start = std::int64_t(noise(key, Channel::gap_start, this_day) * (slots_per_day - 6));
    const auto length = std::int64_t(2 + noise(key, Channel::gap_length, this_day) * 4);
    return slot >= start && slot < start + length;
}

// Tenths of a degree in half-degree steps, ending at the current reading.
Values temperature_values(std::uint64_t key, std::int64_t current, std::int64_t now)
{
    const double swing = 10 + 15 * noise(key, Channel::temperature_swing, 0);
    Values values = series(day_series, quarter_hour, now, [&](std::int64_t time) {
        const double jitter =
            (noise(key, Channel::temperature_noise, time / quarter_hour) - 0.5) * 4;
        // Subtracting the shape at `now` makes the curve meet the current reading at the present.
        // With 215 now at 16:00 (shape 1) and a swing of 20, 10:00 (shape 0) gives 215 + 20 * (0 -
        // 1) = 195, or 19.5 degrees before jitter.
        const double tenths =
            double(current) + swing * (daily_shape(time) - daily_shape(now)) + jitter;
        if (in_gap(key, time))
            return std::optional<std::int64_t>();
        // Rounds to whole multiples of 5 tenths: 196 / 5 = 39.2 becomes 39, which gives 195.
        return std::optional<std::int64_t>(std::llround(tenths / 5) * 5);
    });
    // The newest value must be the reading itself. This comes after the series is built, to
    // replace what jitter, rounding or a gap made of it.
    values.front() = current;
    return values;
}

// Percent; the air is driest when it is warmest.
Values humidity_values(std::uint64_t key, std::int64_t current, std::int64_t now)
{
    const double swing = 3 + 5 * noise(key, Channel::humidity_swing, 0);
    Values values = series(day_series, quarter_hour, now, [&](std::int64_t time) {
        const double jitter = (noise(key, Channel::humidity_noise, time / quarter_hour) - 0.5) * 2;
        // The minus sign turns the temperature's curve upside down. The swing is 3 to 8 percent,
        // so readings near either end need the clamp below.
        const double percent =
            double(current) - swing * (daily_shape(time) - daily_shape(now)) + jitter;
        return std::optional<std::int64_t>(std::clamp<std::int64_t>(std::llround(percent), 0, 100));
    });
    values.front() = current;
    return values;
}

// Hundredths of a watt: the device's standby power, and in most ten-minute
// windows one use of half a minute to a minute and a half.
std::int64_t power_at(std::uint64_t key, std::int64_t standby, std::int64_t time)
{
    constexpr std::int64_t window = 600;
    const std::int64_t this_window = time / window;
    const std::int64_t step = (time % window) / ten_seconds;
    if (noise(key, Channel::peak, this_window) < 0.6) {
        // A window has 60 steps. The start is at most 49 and the length at most 9, so a use always
        // ends in its own window and the previous one need not be looked at. Draws of 0.5 give
        // start 25 and length 6, the seconds from 250 to 309.
        const auto start = std::int64_t(noise(key, Channel::peak_start, this_window) * 50);
        const auto length = std::int64_t(3 + noise(key, Channel::peak_length, this_window) * 7);
        if (step >= start && step < start + length) {
            // Slot 0 is fixed, so a device draws about the same power in every use, somewhere from
            // 50 to 1500 watts; only the jitter of five percent either way changes.
            const double watts = 50 + 1450 * noise(key, Channel::peak_height, 0);
            const double jitter = 0.95 + 0.1 * noise(key, Channel::peak_jitter, time / ten_seconds);
            return std::llround(watts * 100 * jitter);
        }
    }
    const double jitter = 0.97 + 0.06 * noise(key, Channel::standby_jitter, time / ten_seconds);
    return std::llround(double(standby) * jitter);
}

std::int64_t standby_hundredths(pugi::xml_node device)
{
    // The element holds milliwatts: 2500 becomes 250 hundredths, or 2.5 watts. A missing or empty
    // reading counts as no standby power.
    return reading(device.child("powermeter").child("power")).value_or(0) / 10;
}

// Millivolts, changing every two minutes; now it is what the meter reads.
Values voltage_values(std::uint64_t key, std::int64_t current, std::int64_t now)
{
    constexpr std::int64_t block = 120;
    return series(hour_series, ten_seconds, now, [&](std::int64_t time) {
        // Blocks follow the clock and not `now`, so between 1 and 12 of the newest values equal
        // the reading. At 30 seconds into a block these are the four at 30, 20, 10 and 0.
        if (time / block == now / block)
            return std::optional<std::int64_t>(current);
        const double offset = (noise(key, Channel::voltage, time / block) - 0.5) * 2500;
        return std::optional<std::int64_t>(current + std::llround(offset));
    });
}

// Watt-hours of one whole day; a third more at weekends.
double day_energy(std::uint64_t key, std::int64_t day_number)
{
    // The mean is fixed for each device, from 150 to 1150 watt-hours. The daily draw then scales
    // it by 0.6 to 1.4.
    const double mean = 150 + 1000 * noise(key, Channel::energy_scale, 0);
    // 1 January 1970 was a Thursday: 0 is Monday.
    const std::int64_t weekday = (day_number + 3) % 7;
    const double weekend = weekday >= 5 ? 1.3 : 1.0;
    return mean * weekend * (0.6 + 0.8 * noise(key, Channel::energy_day, day_number));
}

// Today counts as far as it has gone.
double energy_of_day(std::uint64_t key, std::int64_t day_number, std::int64_t now)
{
    const double whole = day_energy(key, day_number);
    // At noon half of the day's energy is counted. Both energy series use this function, so today
    // grows alike in the two.
    return day_number == now / day ? whole * double(now % day) / day : whole;
}

Values day_energy_values(std::uint64_t key, std::int64_t now)
{
    Values values;
    for (int index = 0; index < days_of_month; ++index)
        values.push_back(std::llround(energy_of_day(key, now / day - index, now)));
    return values;
}

// Calendar months, this one so far.
Values month_energy_values(std::uint64_t key, std::int64_t now)
{
    using namespace std::chrono;
    const sys_days today{days{now / day}};
    const year_month_day date{today};
    const year_month this_month = date.year() / date.month();
    Values values;
    for (int index = 0; index < months_of_year; ++index) {
        // Subtracting months from a year_month crosses the year by itself: January less one is
        // December of the year before.
        const year_month month = this_month - months{index};
        const sys_days first{month / 1};
        // A past month ends the day before the first of the next one, which takes care of its
        // length and of leap years. The current month stops at today, because energy_of_day()
        // would count later days in full.
        const sys_days last = index == 0 ? today : sys_days{(month + months{1}) / 1} - days{1};
        double energy = 0;
        for (sys_days current = first; current <= last; current += days{1})
            energy += energy_of_day(key, current.time_since_epoch().count(), now);
        // Rounded once, after adding up, so a month can differ slightly from the sum of its
        // rounded days.
        values.push_back(std::llround(energy));
    }
    return values;
}

// Values without content, which add_stats() writes as dashes. The series keeps its full count.
Values nothing(int count)
{
    return Values(std::size_t(count));
}

void add_stats(pugi::xml_node kind, std::int64_t grid, const Values& values)
{
    std::string text;
    for (const std::optional<std::int64_t>& value : values) {
        if (!text.empty())
            text += ',';
        // A gap becomes a dash that keeps its place, as in "215,-,210"; leaving it out would shift
        // all older values in time.
        text += value ? std::to_string(*value) : "-";
    }
    pugi::xml_node stats = kind.append_child("stats");
    stats.append_attribute("count") = values.size();
    stats.append_attribute("grid") = static_cast<long long>(grid);
    stats.text().set(text.c_str());
}

void add_power_meter(pugi::xml_node root,
                     pugi::xml_node device,
                     std::uint64_t key,
                     std::int64_t now)
{
    const pugi::xml_node meter = device.child("powermeter");
    const bool away = !present(device);
    // In millivolts, so a meter without a voltage reading is taken to be at 230 volts.
    const std::int64_t volts = reading(meter.child("voltage")).value_or(230000);
    add_stats(root.append_child("voltage"),
              ten_seconds,
              away ? nothing(hour_series) : voltage_values(key, volts, now));
    const bool on = switched_on(device);
    const std::int64_t standby = standby_hundredths(device);
    add_stats(root.append_child("power"),
              ten_seconds,
              away ? nothing(hour_series)
                   : series(hour_series, ten_seconds, now, [&](std::int64_t time) {
                         // A device that is switched off has measured zeros, not dashes. The
                         // voltage and energy series do not depend on the switch.
                         return std::optional<std::int64_t>(on ? power_at(key, standby, time) : 0);
                     }));
    pugi::xml_node energy = root.append_child("energy");
    add_stats(energy, month_grid, away ? nothing(months_of_year) : month_energy_values(key, now));
    add_stats(energy, day, away ? nothing(days_of_month) : day_energy_values(key, now));
}

} // namespace

std::string device_history_xml(pugi::xml_node device, std::uint64_t seed, std::int64_t now)
{
    const std::uint64_t key = device_key(device, seed);
    const bool away = !present(device);
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("devicestats");
    // The element decides whether there is a series at all, its content only whether there are
    // numbers in it: an empty <celsius> still gives 96 dashes.
    if (const pugi::xml_node celsius = device.child("temperature").child("celsius")) {
        const std::optional<std::int64_t> current = reading(celsius);
        add_stats(root.append_child("temperature"),
                  quarter_hour,
                  away || !current ? nothing(day_series) : temperature_values(key, *current, now));
    }
    if (const pugi::xml_node humidity = device.child("humidity").child("rel_humidity")) {
        const std::optional<std::int64_t> current = reading(humidity);
        add_stats(root.append_child("humidity"),
                  quarter_hour,
                  away || !current ? nothing(day_series) : humidity_values(key, *current, now));
    }
    if (device.child("powermeter"))
        add_power_meter(root, device, key, now);
    std::ostringstream out;
    root.print(out, "", pugi::format_raw);
    return out.str();
}

std::optional<std::int64_t>
power_milliwatts(pugi::xml_node device, std::uint64_t seed, std::int64_t now)
{
    // Checked before the switch, so a device that is both away and off gives no value instead of
    // 0.
    if (!present(device))
        return std::nullopt;
    if (!switched_on(device))
        return 0;
    // From hundredths of a watt to milliwatts: 250 becomes 2500.
    return power_at(device_key(device, seed), standby_hundredths(device), now) * 10;
}

} // namespace routersim
