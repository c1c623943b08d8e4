#pragma once

#include "router/router_session.h"

#include <QString>

#include <functional>

// The number readings of the readouts and the value panel. Each sends its
// request with the session; a reply that is not the expected number or XML
// throws ReplyError.

// gettemperature in degrees Celsius (the router counts tenths). The reply's
// text, status and the device go to the output first.
double read_temperature(RouterSession& session,
                        const RouterIo& io,
                        const QString& name,
                        const QString& ain);

// gethkrtsoll in degrees Celsius (the router counts halves); 0 when the
// heating is off. The reply's text, status and the device go to the output first.
double read_target_temperature(RouterSession& session,
                               const RouterIo& io,
                               const QString& name,
                               const QString& ain);

// The thermostat's target as the value panel starts at: off counts as 8.0,
// the panel's lowest value.
double
read_target_temperature_start(RouterSession& session, const RouterIo& io, const QString& ain);

// Turns the thermostat's heating off and logs the reply; throws
// CommandRefused when the router refuses.
void switch_heating_off(RouterSession& session,
                        const RouterIo& io,
                        const QString& name,
                        const QString& ain);

// A lamp's brightness in percent; 0 when the router does not give it as a number.
double read_levelpercentage(RouterSession& session, const RouterIo& io, const QString& ain);

// Every element of that name in the device's information, in document
// order: each text goes to the output, then to on_text. An element without
// text throws ReplyError once those before it have been handed on.
void read_each_element(RouterSession& session,
                       const RouterIo& io,
                       const QString& ain,
                       const char* element_name,
                       const std::function<void(const QString&)>& on_text);

// The alarm state of an alarm sensor: the text of alert/state in its
// information ("0" no alarm, "1" alarm). The value and the device go to the
// output; a reply without it throws ReplyError.
QString read_alert_state(RouterSession& session,
                         const RouterIo& io,
                         const QString& name,
                         const QString& ain);

// A meter reader's count in kWh, from powermeter/energy in its information
// (the router counts watt-hours). The value and the device go to the output.
double read_energy_kwh(RouterSession& session,
                       const RouterIo& io,
                       const QString& name,
                       const QString& ain);

// A blind's position in percent, from levelcontrol/levelpercentage in its
// information; routers count 100 as closed. The value and the device go to
// the output.
int read_position_percent(RouterSession& session,
                          const RouterIo& io,
                          const QString& name,
                          const QString& ain);
