/*
 * Turns the raw counts of power meters into the units shown. A plug's power and energy come as the
 * whole body of a command's reply, while voltage and a meter reader's count are picked out of the
 * device information. Both ways end in thousandths, which scales the number and judges it against
 * the range for that quantity. The parse functions and read_voltage_volts work on a reply alone,
 * and the functions that take a session fetch one first.
 */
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
    // parse_reading takes an empty text as an absent value, so the empty body has to be caught
    // before it gets there.
    if (reply.trimmed().isEmpty())
        throw ReplyError("reply is empty where a reading was expected");
    return parse_reading(reply);
}

// What a meter can measure, in the unit shown. A count has no upper end
// within reach of a household: a petawatt-hour stands for it.
struct Range
{
    double lowest;
    double highest;
};

constexpr Range plug_power_watts{0, 4000};
constexpr Range count_kwh{0, 1e12};
constexpr Range mains_volts{0, 300};

// A value out of range is still returned, only marked: 4000000 mW gives 4000.0 and is measurable,
// 4000001 gives 4000.001 and is not.
MeterReading thousandths(std::optional<qint64> value, Range range)
{
    // With no value there is nothing to judge, so measurable keeps its default of true.
    if (!value)
        return {};
    // The cast comes before the division to keep the fraction: 230500 mV becomes 230.5, where
    // whole numbers would give 230.
    const double shown = double(*value) / milli_per_unit;
    return {shown, shown >= range.lowest && shown <= range.highest};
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

MeterReading parse_switch_power_watts(const QString& reply)
{
    return thousandths(command_reading(reply), plug_power_watts);
}

MeterReading parse_switch_energy_kwh(const QString& reply)
{
    return thousandths(command_reading(reply), count_kwh);
}

MeterReading read_voltage_volts(const QByteArray& deviceinfos)
{
    const pugi::xml_document doc = parse_xml_bytes(deviceinfos);
    return thousandths(element_reading(first_element_named(doc, "powermeter").child("voltage")),
                       mains_volts);
}

MeterReading read_switch_power(RouterSession& session,
                               const RouterIo& io,
                               const QString& name,
                               const QString& ain)
{
    return parse_switch_power_watts(
        meter_reply(session, io, QStringLiteral("getswitchpower"), name, ain));
}

MeterReading read_switch_energy(RouterSession& session,
                                const RouterIo& io,
                                const QString& name,
                                const QString& ain)
{
    return parse_switch_energy_kwh(
        meter_reply(session, io, QStringLiteral("getswitchenergy"), name, ain));
}

MeterReading
read_voltage(RouterSession& session, const RouterIo& io, const QString& name, const QString& ain)
{
    return read_voltage_volts(read_newer_deviceinfos(session, io, name, ain));
}

MeterReading
read_energy_kwh(RouterSession& session, const RouterIo& io, const QString& name, const QString& ain)
{
    const QString count = read_device_value(session, io, name, ain, "powermeter", "energy");
    return thousandths(parse_integer_reply(count), count_kwh);
}
