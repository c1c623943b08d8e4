/*
 * Shows device readings and thermostat modes in the status line, starts and ends timed modes, and
 * opens the history window where charts are built in. The readouts clear the work area, ask the
 * router and then write the value or a message that there is none. A timed mode starts in two
 * steps: boost or window_open opens the value panel for a duration, then start_boost or
 * start_window_open turns the slider's minutes into an end time. Ending a mode needs no panel and
 * sends the same command without an end time.
 */
#include "app/app_state.h"
#include "app/router_io.h"
#include "app/work_area.h"
#include "devices/device_operations.h"
#ifdef KIVARO_HISTORY_CHARTS
#include "devices/history_window.h"
#endif
#include "devices/product_table.h"
#include "router/device_list.h"
#include "router/feature_readings.h"
#include "router/number_text.h"

#include <QMainWindow>
#include <QStringList>

namespace {

// Boost and open window last from 5 minutes to 2 hours; the router takes
// an end time at most 24 hours ahead.
constexpr SliderRange duration_range{5.0, 120.0, 5.0};
// Must lie within duration_range and on one of its steps: 30 is 5 plus five steps of 5.
constexpr double duration_start_minutes = 30.0;

const QString boost_command = QStringLiteral("sethkrboost");
const QString window_command = QStringLiteral("sethkrwindowopen");

// Both texts complete a German sentence, so what brings its own article and full stop, as in "die
// Leistung.", while unit follows the number after a space. A value of 0 is still a reading; only
// an empty optional counts as none.
void show_reading(AppState& state,
                  const DeviceRecord& device,
                  const std::optional<double>& value,
                  const QString& unit,
                  const QString& what)
{
    if (value)
        set_status_text(state.work,
                        device.name + QStringLiteral(" hat ") + number_text(*value) + u' ' + unit);
    else
        set_status_text(state.work,
                        device.name + QStringLiteral(" meldet keinen Wert für ") + what);
}

// Has the parameters that PanelSettings expects of a start value function. A duration has no
// current value on the device, so no request is made and the arguments stay unused.
double duration_start(RouterSession& /*session*/, const RouterIo& /*io*/, const QString& /*ain*/)
{
    return duration_start_minutes;
}

QString clock_text(const QDateTime& time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

// Needs a slider_var that is set, because it is dereferenced unchecked; the value panel has to be
// open first. Unlike end_timed_mode it does not clear the work area.
void start_timed_mode(AppState& state,
                      const DeviceRecord& device,
                      const QString& command,
                      const QString& mode_name)
{
    // The cast drops any fraction. 30.0 becomes 30 minutes, or 1800 seconds, so a start at 14:10
    // ends at 14:40.
    const qint64 minutes = qint64(*state.work.slider_var);
    const QDateTime ends = state.clock().addSecs(minutes * 60);
    // The command comes before the status text, so an exception from it leaves no message that the
    // mode is running.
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
    // An empty end time is what tells set_timed_mode to end the mode.
    set_timed_mode(state.router, router_io(state), command, device.name, device.ain, std::nullopt);
    set_status_text(state.work, device.name + u' ' + mode_name + QStringLiteral(" beendet."));
}

QString timed_mode_text(const QString& mode_name, const TimedMode& mode)
{
    if (!mode.active)
        return mode_name + QStringLiteral(" aus");
    // An active mode may come without an end time; it is then shown as on, with no clock time.
    if (!mode.ends)
        return mode_name + QStringLiteral(" an");
    return mode_name + QStringLiteral(" an bis ") + clock_text(*mode.ends);
}

QString flag_text(const QString& mode_name, bool active)
{
    return mode_name + (active ? QStringLiteral(" an") : QStringLiteral(" aus"));
}

// An empty optional means the thermostat did not report the mode, and it is left out; a reported
// but inactive mode is listed as "aus". Boost until 14:40 with summer off gives "Boost an bis
// 14:40" and "Sommer aus".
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
    return texts;
}

// Built on the first call and kept until the program ends, so the returned reference stays valid
// while a panel is open.
const PanelSettings& boost_panel()
{
    static const PanelSettings panel{QStringLiteral("Dauer in Minuten"),
                                     duration_start,
                                     start_boost,
                                     QStringLiteral("start_boost")};
    return panel;
}

const PanelSettings& window_panel()
{
    static const PanelSettings panel{QStringLiteral("Dauer in Minuten"),
                                     duration_start,
                                     start_window_open,
                                     QStringLiteral("start_window_open")};
    return panel;
}

} // namespace

void read_power(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    // Clearing comes before the request, so an old reading does not remain if the request throws.
    cleanscreen(state.work);
    const auto watts = read_switch_power(state.router, router_io(state), device.name, device.ain);
    show_reading(state, device, watts, QStringLiteral("W"), QStringLiteral("die Leistung."));
}

void read_energy(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    cleanscreen(state.work);
    const auto kwh = read_switch_energy(state.router, router_io(state), device.name, device.ain);
    show_reading(state, device, kwh, QStringLiteral("kWh"), QStringLiteral("die Energie."));
}

void read_voltage_entry(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    cleanscreen(state.work);
    const auto volts = read_voltage(state.router, router_io(state), device.name, device.ain);
    show_reading(state, device, volts, QStringLiteral("V"), QStringLiteral("die Spannung."));
}

void read_humidity_entry(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    cleanscreen(state.work);
    const auto percent = read_humidity(state.router, router_io(state), device.name, device.ain);
    // Has its own wording instead of show_reading, because the quantity is named after the unit
    // here.
    if (percent)
        set_status_text(state.work,
                        device.name + QStringLiteral(" hat ") + QString::number(*percent) +
                            QStringLiteral(" % Luftfeuchtigkeit"));
    else
        set_status_text(state.work,
                        device.name +
                            QStringLiteral(" meldet keinen Wert für die Luftfeuchtigkeit."));
}

void read_modes_entry(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    cleanscreen(state.work);
    const QStringList texts =
        mode_texts(read_modes(state.router, router_io(state), device.name, device.ain));
    // An empty list means that none of the four modes was reported, not that they are all off.
    if (texts.isEmpty())
        set_status_text(state.work, device.name + QStringLiteral(" meldet keine Modi."));
    else
        set_status_text(state.work,
                        device.name + QStringLiteral(": ") + texts.join(QStringLiteral(", ")));
}

// Sends nothing to the router yet; the command goes out when the panel runs start_boost.
void boost(AppState& state, const DeviceRow& row, const DeviceRecord& device)
{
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

void end_boost(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    end_timed_mode(state, device, boost_command, QStringLiteral("Boost"));
}

void end_window_open(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    end_timed_mode(state, device, window_command, QStringLiteral("Fenster offen"));
}

#ifdef KIVARO_HISTORY_CHARTS
void show_history(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    // The statistics are read in full before a window appears, so an exception here leaves an open
    // history window unchanged.
    const DeviceStats stats =
        read_device_stats(state.router, router_io(state), device.name, device.ain, state.clock());
    show_history_window(device.name, device.ain, stats, state.app);
}
#endif
