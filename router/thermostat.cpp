/*
 * Reads and sets a thermostat's target temperature and its modes. Targets travel as whole numbers
 * of half degrees, with one reserved value for "off" that target_degrees and switch_heating_off
 * share. Modes come from the hkr element of the device information, where a missing flag is kept
 * apart from one that is off. The setters go through send_checked_command and differ in how they
 * have a bad request reported.
 */
#include "router/thermostat.h"

#include "router/errors.h"
#include "router/number_text.h"
#include "router/router_commands.h"
#include "router/xml_reply.h"

namespace {

// What gethkrtsoll reports, and sethkrtsoll takes, for "heating off".
constexpr int heating_off_value = 253;
// Where the value panel starts for a thermostat that is off: its lowest target.
constexpr double lowest_target_degrees = 8.0;

// The reserved value has to be caught before halving, or "off" would show as 126.5 degrees.
// Callers choose what stands for it; other values are halved, so 43 gives 21.5.
double target_degrees(int half_degrees, double when_off)
{
    return half_degrees == heating_off_value ? when_off : half_degrees / 2.0;
}

std::optional<bool> flag(pugi::xml_node hkr, const char* name)
{
    const std::optional<qint64> value = element_reading(hkr.child(name));
    if (!value)
        return std::nullopt;
    // Another number is refused instead of being taken as on, so an unexpected reply does not pass
    // for an active mode.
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
    // An end time is kept only for an active mode and only when positive. An active mode without
    // one stays active with ends unset.
    if (*active && end && *end > 0)
        mode.ends = QDateTime::fromSecsSinceEpoch(*end);
    return mode;
}

} // namespace

double read_target_temperature(RouterSession& session,
                               const RouterIo& io,
                               const QString& name,
                               const QString& ain)
{
    // Off is returned as 0.0 here, whereas read_target_temperature_start returns the lowest
    // target, so the two differ for the same thermostat.
    return target_degrees(
        read_integer_command(session, io, QStringLiteral("gethkrtsoll"), name, ain), 0.0);
}

double read_target_temperature_start(RouterSession& session, const RouterIo& io, const QString& ain)
{
    const HttpReply reply = send_switchcmd(session, io, QStringLiteral("gethkrtsoll"), {ain});
    return target_degrees(parse_integer_reply(reply_text(reply)), lowest_target_degrees);
}

void set_target_half_degrees(RouterSession& session,
                             const RouterIo& io,
                             const QString& name,
                             const QString& ain,
                             const QString& half_degrees)
{
    // A bad request counts as a refusal of this value, unlike in set_timed_mode, where it means
    // that the router does not support the command.
    send_checked_command(session,
                         io,
                         QStringLiteral("sethkrtsoll"),
                         {ain, half_degrees},
                         name,
                         ain,
                         BadRequest::refused);
}

void switch_heating_off(RouterSession& session,
                        const RouterIo& io,
                        const QString& name,
                        const QString& ain)
{
    // Off is sent as a target like any other, so it gets the same checks and error handling.
    set_target_half_degrees(session, io, name, ain, QString::number(heating_off_value));
}

ThermostatModes read_thermostat_modes(const QByteArray& deviceinfos)
{
    const pugi::xml_document doc = parse_xml_bytes(deviceinfos);
    // Only the first hkr element in the document is used, so the reply should describe a single
    // device.
    const pugi::xml_node hkr = first_element_named(doc, "hkr");
    if (!hkr)
        throw ReplyError("device information has no thermostat (hkr) element");
    // The router spells the window's flag without the final e.
    return ThermostatModes{timed_mode(hkr, "boostactive", "boostactiveendtime"),
                           timed_mode(hkr, "windowopenactiv", "windowopenactiveendtime"),
                           flag(hkr, "summeractive"),
                           flag(hkr, "holidayactive"),
                           read_device_locks(hkr.parent())};
}

ThermostatModes
read_modes(RouterSession& session, const RouterIo& io, const QString& name, const QString& ain)
{
    return read_thermostat_modes(read_newer_deviceinfos(session, io, name, ain));
}

void set_timed_mode(RouterSession& session,
                    const RouterIo& io,
                    const QString& command,
                    const QString& name,
                    const QString& ain,
                    const std::optional<QDateTime>& ends)
{
    // Without an end time the command carries 0, the value routers also report while a mode is
    // off. Otherwise it is seconds since 1970 in UTC, whatever time zone the QDateTime uses.
    const qint64 endtimestamp = ends ? ends->toSecsSinceEpoch() : 0;
    send_checked_command(session,
                         io,
                         command,
                         {ain, QString::number(endtimestamp)},
                         name,
                         ain,
                         BadRequest::not_supported);
}
