#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <pugixml.hpp>

// Readings of a plug's power meter, a sensor's humidity, a lamp's colour
// modes and a thermostat's modes, from the router's replies. Each returns a
// value in the unit the program shows; nothing means the router has no value
// ("inval", an empty element, or no such element). Each throws ReplyError for
// a reply that is neither a number nor XML where one is expected.

// getswitchpower answers milliwatts; in watts. An empty reply fails.
std::optional<double> parse_switch_power_watts(const QString& reply);
// getswitchenergy answers watt-hours; in kilowatt-hours.
std::optional<double> parse_switch_energy_kwh(const QString& reply);

// powermeter/voltage of a getdeviceinfos reply (millivolts), in volts.
std::optional<double> read_voltage_volts(const QByteArray& deviceinfos);
// humidity/rel_humidity of a getdeviceinfos reply, in percent.
std::optional<int> read_relative_humidity(const QByteArray& deviceinfos);

// Which of the ways to set a lamp's colour the router offers for it, from the
// supported_modes bits of its colorcontrol element (1: hue and saturation,
// 4: colour temperature). A lamp without colorcontrol offers neither.
struct ColorModes
{
    bool color = false;
    bool temperature = false;
};
ColorModes read_color_modes(const QByteArray& deviceinfos);
// The same from a colorcontrol element; a null node offers neither.
ColorModes read_color_control(pugi::xml_node control);

// A timed mode of a thermostat; `ends` is the time the router will end it,
// nothing when it is not active or the router gives no end time.
struct TimedMode
{
    bool active = false;
    std::optional<QDateTime> ends;
};

// The modes of a thermostat or heating group as getdeviceinfos reports them
// in its hkr element. A mode the firmware does not report is nothing.
struct ThermostatModes
{
    std::optional<TimedMode> boost;
    std::optional<TimedMode> window_open;
    std::optional<bool> summer;
    std::optional<bool> holiday;
};
// Throws ReplyError also for a reply without an hkr element.
ThermostatModes read_thermostat_modes(const QByteArray& deviceinfos);
