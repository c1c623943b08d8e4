/*
 * Reads and sets a thermostat's temperature and its timed modes, boost and open window. A timed
 * mode starts in two stages: its menu handler opens a value panel for the minutes, and the panel's
 * button runs the matching start handler, which reads them from the work area's slider variable.
 * Ending a mode needs no panel and sends the same command without an end time. Results go to the
 * status line once the router call has returned.
 */
#include "app/app_state.h"
#include "app/diagnostics.h"
#include "app/router_io.h"
#include "app/work_area.h"
#include "devices/device_operations.h"
#include "devices/household_texts.h"
#include "devices/product_table.h"
#include "devices/readout_text.h"
#include "router/device_list.h"
#include "router/next_change.h"
#include "router/number_text.h"
#include "router/thermostat.h"

#include <QStringList>

namespace {

// Boost and open window last from 5 minutes to 2 hours; the router takes
// an end time at most 24 hours ahead.
constexpr SliderRange duration_range{5.0, 120.0, 5.0};
// Lies on a step of the range, (30 - 5) / 5 = 5 steps above the minimum, so the slider does not
// shift it.
constexpr double duration_start_minutes = 30.0;

// Used for starting and for ending the mode; the end time passed along tells which.
const QString boost_command = QStringLiteral("sethkrboost");
const QString window_command = QStringLiteral("sethkrwindowopen");

// Has the signature a panel expects of its start value. It ignores session and device, so opening
// a duration panel asks nothing of the router.
double duration_start(RouterSession& /*session*/, const RouterIo& /*io*/, const QString& /*ain*/)
{
    return duration_start_minutes;
}

// Shows no date: a mode started at 23:45 for 30 minutes reads "00:15", meaning the next day.
QString clock_text(const QDateTime& time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

// Needs an open panel, since slider_var is dereferenced without a check. The work area is not
// cleared here, so the panel stays and can be used again.
void start_timed_mode(AppState& state,
                      const DeviceRecord& device,
                      const QString& command,
                      const QString& mode_name)
{
    const qint64 minutes = qint64(*state.work.slider_var);
    // Counted from the press of the button, not from the opening of the panel: 45 minutes pressed
    // at 14:10 add 2700 seconds and end at 14:55.
    const QDateTime ends = state.clock().addSecs(minutes * 60);
    set_timed_mode(state.router, router_io(state), command, device.name, device.ain, ends);
    set_status_text(state.work,
                    device.name + u' ' + mode_name + QStringLiteral(" bis ") + clock_text(ends));
}

void end_timed_mode(AppState& state,
                    const DeviceRecord& device,
                    const QString& command,
                    const QString& mode_name)
{
    cleanscreen(state.work);
    // An empty end time stands for ending the mode.
    set_timed_mode(state.router, router_io(state), command, device.name, device.ain, std::nullopt);
    set_status_text(state.work, device.name + u' ' + mode_name + QStringLiteral(" beendet."));
}

// An inactive mode reads "aus" even if it carries an end time; an active one without an end time
// reads just "an".
QString timed_mode_text(const QString& mode_name, const TimedMode& mode)
{
    if (!mode.active)
        return mode_name + QStringLiteral(" aus");
    if (!mode.ends)
        return mode_name + QStringLiteral(" an");
    return mode_name + QStringLiteral(" an bis ") + clock_text(*mode.ends);
}

QString flag_text(const QString& mode_name, bool active)
{
    return mode_name + (active ? QStringLiteral(" an") : QStringLiteral(" aus"));
}

// A mode that is missing from the readout is left out, while one reported as off still appears, as
// in "Boost aus". The texts of the locks come last.
QStringList mode_texts(const ThermostatModes& modes)
{
    QStringList texts;
    if (modes.boost)
        texts << timed_mode_text(QStringLiteral("Boost"), *modes.boost);
    if (modes.window_open)
        texts << timed_mode_text(QStringLiteral("Fenster offen"), *modes.window_open);
    if (modes.summer)
        texts << flag_text(QStringLiteral("Sommer"), *modes.summer);
    if (modes.holiday)
        texts << flag_text(QStringLiteral("Urlaub"), *modes.holiday);
    return texts + lock_texts(modes.locks);
}

// Built on the first call and kept until the program ends, so the returned reference stays valid
// for callers.
const PanelSettings& boost_panel()
{
    static const PanelSettings panel{QStringLiteral("Dauer in Minuten"),
                                     duration_start,
                                     start_boost,
                                     QStringLiteral("start_boost"),
                                     QStringLiteral("Boost")};
    return panel;
}

// Differs from the boost panel in the action its button runs, that action's name and the title.
const PanelSettings& window_panel()
{
    static const PanelSettings panel{QStringLiteral("Dauer in Minuten"),
                                     duration_start,
                                     start_window_open,
                                     QStringLiteral("start_window_open"),
                                     QStringLiteral("Fenster offen")};
    return panel;
}

} // namespace

void read_temperatur_heating(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    cleanscreen(state.work);
    const RouterIo io = router_io(state);
    show_celsius(state.work,
                 device.name,
                 read_target_temperature(state.router, io, device.name, device.ain));
}

void set_temperatur_heating(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    const QString level = number_text(*state.work.slider_var);
    // The router takes half degrees: 21.5 becomes "43". Doubling starts from the text in level, so
    // the value sent and the value confirmed to the user agree.
    const QString param = number_text(level.toDouble() * 2.0);
    write_out(state, level);
    write_out(state, param);
    set_target_half_degrees(state.router, router_io(state), device.name, device.ain, param);
    set_status_text(state.work,
                    device.name + QStringLiteral(" wurde auf ") + level +
                        QStringLiteral(" Grad gesetzt."));
}

void heating_off(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    switch_heating_off(state.router, router_io(state), device.name, device.ain);
    set_status_text(state.work, device.name + QStringLiteral(" wurde ausgeschaltet."));
}

void read_modes_entry(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    cleanscreen(state.work);
    const QStringList texts =
        mode_texts(read_modes(state.router, router_io(state), device.name, device.ain));
    // Empty only when no mode was reported and lock_texts added nothing; modes that are all off
    // still give a list.
    if (texts.isEmpty())
        set_status_text(state.work, device.name + QStringLiteral(" meldet keine Modi."));
    else
        set_status_text(state.work,
                        device.name + QStringLiteral(": ") + texts.join(QStringLiteral(", ")));
}

void read_next_change_entry(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    cleanscreen(state.work);
    const std::optional<NextChange> change =
        read_next_change(state.router, router_io(state), device.name, device.ain);
    set_status_text(state.work, next_change_text(device.name, change, state.clock()));
}

void boost(AppState& state, const DeviceRow& row, const DeviceRecord& device)
{
    // The panel's button keeps a reference to row but a copy of device, so the row must outlive
    // the panel.
    open_value_panel(state, row, device, boost_panel(), duration_range);
}

void window_open(AppState& state, const DeviceRow& row, const DeviceRecord& device)
{
    open_value_panel(state, row, device, window_panel(), duration_range);
}

void start_boost(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    start_timed_mode(state, device, boost_command, QStringLiteral("Boost"));
}

void start_window_open(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    start_timed_mode(state, device, window_command, QStringLiteral("Fenster offen"));
}

// Reads no slider value, so it works without an open panel; an open one is closed by the clearing
// in end_timed_mode.
void end_boost(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    end_timed_mode(state, device, boost_command, QStringLiteral("Boost"));
}

void end_window_open(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    end_timed_mode(state, device, window_command, QStringLiteral("Fenster offen"));
}
