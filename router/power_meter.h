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

// getswitchpower answers milliwatts; in watts. An empty reply fails.
std::optional<double> parse_switch_power_watts(const QString& reply);
// getswitchenergy answers watt-hours; in kilowatt-hours.
std::optional<double> parse_switch_energy_kwh(const QString& reply);
// powermeter/voltage of a getdeviceinfos reply (millivolts), in volts.
std::optional<double> read_voltage_volts(const QByteArray& deviceinfos);

std::optional<double> read_switch_power(RouterSession& session,
                                        const RouterIo& io,
                                        const QString& name,
                                        const QString& ain);
std::optional<double> read_switch_energy(RouterSession& session,
                                         const RouterIo& io,
                                         const QString& name,
                                         const QString& ain);
std::optional<double>
read_voltage(RouterSession& session, const RouterIo& io, const QString& name, const QString& ain);

// A meter reader's count in kWh, from powermeter/energy in its information
// (the router counts watt-hours). The value and the device go to the output.
double read_energy_kwh(RouterSession& session,
                       const RouterIo& io,
                       const QString& name,
                       const QString& ain);
