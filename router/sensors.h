#pragma once

#include "router/router_session.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// Sensors: temperature, humidity, alarm state and battery, as the
// thermostats, plugs, buttons and alarm sensors report them. A reply that is
// not the expected number or XML throws ReplyError.

// gettemperature in degrees Celsius (the router counts tenths). The reply's
// text, status and the device go to the output first.
double read_temperature(RouterSession& session,
                        const RouterIo& io,
                        const QString& name,
                        const QString& ain);

// humidity/rel_humidity of a getdeviceinfos reply, in percent; nothing when
// the router has no value.
std::optional<int> read_relative_humidity(const QByteArray& deviceinfos);
// The same, asked as the newer readings are: a 400 throws CommandNotSupported.
std::optional<int>
read_humidity(RouterSession& session, const RouterIo& io, const QString& name, const QString& ain);

// The alarm state of an alarm sensor: the text of alert/state in its
// information ("0" no alarm, "1" alarm). The value and the device go to the
// output; a reply without it throws ReplyError.
QString read_alert_state(RouterSession& session,
                         const RouterIo& io,
                         const QString& name,
                         const QString& ain);

// Every element of that name in the device's information, in document
// order (battery, a HAN-FUN unit's state): each text goes to the output, then
// to on_text. An element without text throws ReplyError once those before
// it have been handed on.
void read_each_element(RouterSession& session,
                       const RouterIo& io,
                       const QString& ain,
                       const char* element_name,
                       const std::function<void(const QString&)>& on_text);
