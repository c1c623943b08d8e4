#pragma once

#include "router/device_locks.h"
#include "router/router_session.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// Thermostats and heating groups: the target temperature, heating off, and
// the modes (boost, open window, summer, holiday). The router counts targets
// in half degrees. A reply that is not the expected number or XML throws
// ReplyError; the mode requests are newer commands, for which a 400 throws
// CommandNotSupported and another error status CommandRefused.

// gethkrtsoll in degrees Celsius; 0 when the heating is off. The reply's
// text, status and the device go to the output first.
double read_target_temperature(RouterSession& session,
                               const RouterIo& io,
                               const QString& name,
                               const QString& ain);

// The thermostat's target as the value panel starts at: off counts as 8.0,
// the panel's lowest value.
double
read_target_temperature_start(RouterSession& session, const RouterIo& io, const QString& ain);

// sethkrtsoll with the target in half degrees, as the value panel gives it;
// logs the reply and throws CommandRefused when the router refuses.
void set_target_half_degrees(RouterSession& session,
                             const RouterIo& io,
                             const QString& name,
                             const QString& ain,
                             const QString& half_degrees);

// Turns the thermostat's heating off and logs the reply; throws
// CommandRefused when the router refuses.
void switch_heating_off(RouterSession& session,
                        const RouterIo& io,
                        const QString& name,
                        const QString& ain);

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
    DeviceLocks locks;
};
// Throws ReplyError also for a reply without an hkr element.
ThermostatModes read_thermostat_modes(const QByteArray& deviceinfos);
ThermostatModes
read_modes(RouterSession& session, const RouterIo& io, const QString& name, const QString& ain);

// Starts boost or open window (`command` sethkrboost or sethkrwindowopen)
// until `ends`, or ends it when `ends` is nothing (endtimestamp 0).
void set_timed_mode(RouterSession& session,
                    const RouterIo& io,
                    const QString& command,
                    const QString& name,
                    const QString& ain,
                    const std::optional<QDateTime>& ends);
