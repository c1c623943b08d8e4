#pragma once

#include "router/color_defaults.h"
#include "router/device_readings.h"
#include "router/device_stats.h"
#include "router/router_session.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The requests of what devices can do beyond switching. Each logs the reply
// as the readouts do; a 400 (firmware without the command) throws
// CommandNotSupported, another error status CommandRefused, a reply that is
// not the expected number or XML ReplyError. Nothing means the router has no
// value ("inval").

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
std::optional<int>
read_humidity(RouterSession& session, const RouterIo& io, const QString& name, const QString& ain);
ThermostatModes
read_modes(RouterSession& session, const RouterIo& io, const QString& name, const QString& ain);

// getbasicdevicestats, its newest values dated by `received` where the router
// gives no time.
DeviceStats read_device_stats(RouterSession& session,
                              const RouterIo& io,
                              const QString& name,
                              const QString& ain,
                              const QDateTime& received);

// getcolordefaults, asked with the lamp whose submenu is opened.
ColorDefaults read_color_defaults(RouterSession& session,
                                  const RouterIo& io,
                                  const QString& name,
                                  const QString& ain);

// Starts boost or open window (`command` sethkrboost or sethkrwindowopen)
// until `ends`, or ends it when `ends` is nothing (endtimestamp 0).
void set_timed_mode(RouterSession& session,
                    const RouterIo& io,
                    const QString& command,
                    const QString& name,
                    const QString& ain,
                    const std::optional<QDateTime>& ends);
