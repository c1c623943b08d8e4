#include "router/power_meter.h"

#include "router/errors.h"
#include "router/number_text.h"
#include "router/router_commands.h"
#include "router/xml_reply.h"

namespace {

constexpr qint64 milli_per_unit = 1000;

// A command's reply is a number or "inval"; an empty body is a broken reply.
std::optional<qint64> command_reading(const QString& reply)
{
    if (reply.trimmed().isEmpty())
        throw ReplyError("reply is empty where a reading was expected");
    return parse_reading(reply);
}

std::optional<double> thousandths(std::optional<qint64> value)
{
    if (!value)
        return std::nullopt;
    return double(*value) / milli_per_unit;
}

QString meter_reply(RouterSession& session,
                    const RouterIo& io,
                    const QString& command,
                    const QString& name,
                    const QString& ain)
{
    return reply_text(
        send_checked_command(session, io, command, {ain}, name, ain, BadRequest::not_supported));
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

std::optional<double> read_switch_power(RouterSession& session,
                                        const RouterIo& io,
                                        const QString& name,
                                        const QString& ain)
{
    return parse_switch_power_watts(
        meter_reply(session, io, QStringLiteral("getswitchpower"), name, ain));
}

std::optional<double> read_switch_energy(RouterSession& session,
                                         const RouterIo& io,
                                         const QString& name,
                                         const QString& ain)
{
    return parse_switch_energy_kwh(
        meter_reply(session, io, QStringLiteral("getswitchenergy"), name, ain));
}

std::optional<double>
read_voltage(RouterSession& session, const RouterIo& io, const QString& name, const QString& ain)
{
    return read_voltage_volts(read_newer_deviceinfos(session, io, name, ain));
}

double
read_energy_kwh(RouterSession& session, const RouterIo& io, const QString& name, const QString& ain)
{
    const QString count = read_device_value(session, io, name, ain, "powermeter", "energy");
    return parse_integer_reply(count) / 1000.0;
}
