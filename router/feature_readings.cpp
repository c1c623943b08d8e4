/*
 * Joins the sending of a command to the parsing of its reply, one function per reading. Every
 * request goes through send_newer_command with the device's identifier as first argument; the
 * reply then goes to the matching parser, as decoded text for plain numbers and as raw bytes for
 * XML. Nothing is stored here, and exceptions from sending or parsing pass straight to the caller.
 */
#include "router/feature_readings.h"

#include "router/http_client.h"
#include "router/router_commands.h"

namespace {

// The identifier is handed on twice: as the command's only argument, and again next to the
// device's name.
HttpReply request(RouterSession& session,
                  const RouterIo& io,
                  const QString& command,
                  const QString& name,
                  const QString& ain)
{
    return send_newer_command(session, io, command, {ain}, name, ain);
}

// Shared by the voltage, humidity and mode readings. Each call sends a command of its own, so
// reading two of them for one device asks twice.
QByteArray
deviceinfos(RouterSession& session, const RouterIo& io, const QString& name, const QString& ain)
{
    return request(session, io, QStringLiteral("getdeviceinfos"), name, ain).body;
}

} // namespace

std::optional<double> read_switch_power(RouterSession& session,
                                        const RouterIo& io,
                                        const QString& name,
                                        const QString& ain)
{
    const HttpReply reply = request(session, io, QStringLiteral("getswitchpower"), name, ain);
    // The reply is a bare number, so it is decoded by its charset first. A reply of 1500
    // milliwatts comes back as 1.5.
    return parse_switch_power_watts(reply_text(reply));
}

std::optional<double> read_switch_energy(RouterSession& session,
                                         const RouterIo& io,
                                         const QString& name,
                                         const QString& ain)
{
    const HttpReply reply = request(session, io, QStringLiteral("getswitchenergy"), name, ain);
    // Same path as the power reading, but from watt-hours: 1500 becomes 1.5 kilowatt-hours.
    return parse_switch_energy_kwh(reply_text(reply));
}

std::optional<double>
read_voltage(RouterSession& session, const RouterIo& io, const QString& name, const QString& ain)
{
    return read_voltage_volts(deviceinfos(session, io, name, ain));
}

std::optional<int>
read_humidity(RouterSession& session, const RouterIo& io, const QString& name, const QString& ain)
{
    return read_relative_humidity(deviceinfos(session, io, name, ain));
}

ThermostatModes
read_modes(RouterSession& session, const RouterIo& io, const QString& name, const QString& ain)
{
    // Stricter than voltage and humidity: a reply without a thermostat element throws instead of
    // giving nothing.
    return read_thermostat_modes(deviceinfos(session, io, name, ain));
}

DeviceStats read_device_stats(RouterSession& session,
                              const RouterIo& io,
                              const QString& name,
                              const QString& ain,
                              const QDateTime& received)
{
    const HttpReply reply = request(session, io, QStringLiteral("getbasicdevicestats"), name, ain);
    // The caller's time is used only for series that carry no datatime of their own.
    return parse_device_stats(reply.body, received);
}

ColorDefaults read_color_defaults(RouterSession& session,
                                  const RouterIo& io,
                                  const QString& name,
                                  const QString& ain)
{
    const HttpReply reply = request(session, io, QStringLiteral("getcolordefaults"), name, ain);
    return parse_color_defaults(reply.body);
}

void set_timed_mode(RouterSession& session,
                    const RouterIo& io,
                    const QString& command,
                    const QString& name,
                    const QString& ain,
                    const std::optional<QDateTime>& ends)
{
    // The router gets an absolute time in seconds since the epoch, not a duration, so callers must
    // add the wanted length to the current time themselves.
    const qint64 endtimestamp = ends ? ends->toSecsSinceEpoch() : 0;
    // The order of the arguments matters: identifier first, then the end time. The reply is not
    // looked at, so a caller learns of a failure only by exception.
    send_newer_command(session, io, command, {ain, QString::number(endtimestamp)}, name, ain);
}
