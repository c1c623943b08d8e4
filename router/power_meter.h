#pragma once

#include "router/router_session.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Power meters: a plug's power, energy and voltage, a meter reader's count.
// Each returns a value in the unit the program shows; nothing means the
// router has no value ("inval", an empty element, or no such element). A
// reply that is neither a number nor XML where one is expected throws
// ReplyError; the requests of a plug's meter log the reply as the readouts
// do, and a 400 (firmware without the command) throws CommandNotSupported,
// another error status CommandRefused.

// A meter's reading in the unit shown. No value: the router has none. A
// value outside what the meter can measure (a negative count, a plug drawing
// petawatts) is no reading of it: `measurable` is false then.
struct MeterReading
{
    std::optional<double> value;
    bool measurable = true;
};

// getswitchpower answers milliwatts; in watts, 0 to 4000 (a plug's 16 A at
// 250 V). An empty reply fails.
MeterReading parse_switch_power_watts(const QString& reply);
// getswitchenergy answers watt-hours; in kilowatt-hours, never negative.
MeterReading parse_switch_energy_kwh(const QString& reply);
// powermeter/voltage of a getdeviceinfos reply (millivolts), in volts, 0 to
// 300.
MeterReading read_voltage_volts(const QByteArray& deviceinfos);

MeterReading read_switch_power(RouterSession& session,
                               const RouterIo& io,
                               const QString& name,
                               const QString& ain);
MeterReading read_switch_energy(RouterSession& session,
                                const RouterIo& io,
                                const QString& name,
                                const QString& ain);
MeterReading
read_voltage(RouterSession& session, const RouterIo& io, const QString& name, const QString& ain);

// A meter reader's count in kWh, from powermeter/energy in its information
// (the router counts watt-hours), never negative. The value and the device go
// to the output.
MeterReading read_energy_kwh(RouterSession& session,
                             const RouterIo& io,
                             const QString& name,
                             const QString& ain);
