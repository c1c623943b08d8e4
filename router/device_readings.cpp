/*
 * Turns router replies into optional values in the units the program shows. Plain text or an
 * element's text goes through parse_reading, which yields nothing for blank text or "inval" and
 * throws for anything else that is no whole number; the result is then scaled, range-checked or
 * read as a flag. No state is kept between calls: each read_ function on a byte array parses its
 * own document and uses the nodes while that document lives.
 */
#include "router/device_readings.h"

#include "router/errors.h"
#include "router/number_text.h"
#include "router/xml_reply.h"

namespace {

// Serves milliwatts, millivolts and watt-hours alike.
constexpr qint64 milli_per_unit = 1000;

std::optional<qint64> element_reading(pugi::xml_node element)
{
    // A child looked up on a null pugixml node is null too, so callers can chain lookups and have
    // the gap caught here.
    if (!element)
        return std::nullopt;
    return parse_reading(element_text(element).value_or(QString()));
}

// A command's reply is a number or "inval"; an empty body is a broken reply.
std::optional<qint64> command_reading(const QString& reply)
{
    // Without this check an empty body would pass as "no value", because parse_reading treats
    // blank text like "inval".
    if (reply.trimmed().isEmpty())
        throw ReplyError("reply is empty where a reading was expected");
    return parse_reading(reply);
}

std::optional<double> thousandths(std::optional<qint64> value)
{
    if (!value)
        return std::nullopt;
    // The cast comes before the division, so 1234 becomes 1.234 and not 1.
    return double(*value) / milli_per_unit;
}

std::optional<bool> flag(pugi::xml_node hkr, const char* name)
{
    const std::optional<qint64> value = element_reading(hkr.child(name));
    if (!value)
        return std::nullopt;
    // A number such as 2 is rejected instead of counting as on.
    if (*value != 0 && *value != 1)
        throw ReplyError(std::string("thermostat mode ") + name + " is neither 0 nor 1");
    return *value == 1;
}

// Routers report an end time of 0 while the mode is off.
std::optional<TimedMode>
timed_mode(pugi::xml_node hkr, const char* active_name, const char* end_name)
{
    const std::optional<bool> active = flag(hkr, active_name);
    if (!active)
        return std::nullopt;
    TimedMode mode{*active, std::nullopt};
    const std::optional<qint64> end = element_reading(hkr.child(end_name));
    // An active mode with end time 0 stays active without an end; a time left beside an inactive
    // flag is ignored.
    if (*active && end && *end > 0)
        mode.ends = QDateTime::fromSecsSinceEpoch(*end);
    return mode;
}

} // namespace

std::optional<double> parse_switch_power_watts(const QString& reply)
{
    return thousandths(command_reading(reply));
}

std::optional<double> parse_switch_energy_kwh(const QString& reply)
{
    return thousandths(command_reading(reply));
}

std::optional<double> read_voltage_volts(const QByteArray& deviceinfos)
{
    const pugi::xml_document doc = parse_xml_bytes(deviceinfos);
    return thousandths(element_reading(first_element_named(doc, "powermeter").child("voltage")));
}

std::optional<int> read_relative_humidity(const QByteArray& deviceinfos)
{
    const pugi::xml_document doc = parse_xml_bytes(deviceinfos);
    const std::optional<qint64> value =
        element_reading(first_element_named(doc, "humidity").child("rel_humidity"));
    if (!value)
        return std::nullopt;
    // The check runs on the 64-bit value, so the cast to int below cannot lose anything.
    if (*value < 0 || *value > 100)
        throw ReplyError("humidity out of range: " + std::to_string(*value));
    return int(*value);
}

ColorModes read_color_control(pugi::xml_node control)
{
    constexpr int hue_saturation_bit = 1;
    constexpr int temperature_bit = 4;
    // No value counts as no bits set. A value of 5 has both bits and offers both ways; 4 offers
    // only the temperature.
    const qint64 modes = parse_reading(attribute_text(control, "supported_modes")).value_or(0);
    return ColorModes{(modes & hue_saturation_bit) != 0, (modes & temperature_bit) != 0};
}

ColorModes read_color_modes(const QByteArray& deviceinfos)
{
    const pugi::xml_document doc = parse_xml_bytes(deviceinfos);
    return read_color_control(first_element_named(doc, "colorcontrol"));
}

ThermostatModes read_thermostat_modes(const QByteArray& deviceinfos)
{
    const pugi::xml_document doc = parse_xml_bytes(deviceinfos);
    const pugi::xml_node hkr = first_element_named(doc, "hkr");
    // Otherwise a null node would give four empty modes, the same result as a thermostat whose
    // firmware reports none.
    if (!hkr)
        throw ReplyError("device information has no thermostat (hkr) element");
    // The router spells the window's flag without the final e.
    return ThermostatModes{timed_mode(hkr, "boostactive", "boostactiveendtime"),
                           timed_mode(hkr, "windowopenactiv", "windowopenactiveendtime"),
                           flag(hkr, "summeractive"),
                           flag(hkr, "holidayactive")};
}
