/*
 * Carries out the menu entries that read one value of a device and show it as a status text with
 * the device's name, and the one that switches the heating off. The reading operations clear the
 * work area first, then ask the router through router_io(state), and write the text last. An
 * exception from a reading therefore leaves the area cleared, without a new text, and passes on to
 * the caller. The row goes unused, as the device record holds what the requests need.
 */
#include "app/app_state.h"
#include "app/router_io.h"
#include "app/work_area.h"
#include "devices/device_operations.h"
#include "router/device_list.h"
#include "router/number_text.h"
#include "router/readings.h"

namespace {

// Common to the measured and the target temperature, so both appear in the same words; only the
// reading function tells them apart.
void show_celsius(WorkArea& work, const QString& name, double degrees)
{
    set_status_text(
        work, name + QStringLiteral(" hat ") + number_text(degrees) + QStringLiteral(" Celsius"));
}

} // namespace

void read_temperatur_sensor(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    cleanscreen(state.work);
    // The reading is an argument and so is finished before show_celsius() starts to write.
    show_celsius(state.work,
                 device.name,
                 read_temperature(state.router, router_io(state), device.name, device.ain));
}

void read_temperatur_heating(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    cleanscreen(state.work);
    const RouterIo io = router_io(state);
    show_celsius(state.work,
                 device.name,
                 read_target_temperature(state.router, io, device.name, device.ain));
}

void read_battery(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    cleanscreen(state.work);
    // The battery is asked for under battery_ain, not under the device's own ain as in the other
    // operations here. The text is set inside the callback, so nothing is written unless an
    // element is handed to it.
    read_each_element(
        state.router, router_io(state), device.battery_ain, "battery", [&](const QString& text) {
            set_status_text(state.work,
                            device.name + QStringLiteral(" hat ") + text +
                                QStringLiteral(" % Batterie"));
        });
}

void hunfun_status(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    cleanscreen(state.work);
    // Shows the text of the "state" element as it is handed over, whereas alert_status() shows
    // what read_alert_state() returns.
    read_each_element(
        state.router, router_io(state), device.ain, "state", [&](const QString& text) {
            set_status_text(state.work, device.name + QStringLiteral("-Alarm-Status ") + text);
        });
}

void heating_off(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    // Unlike the readings, this leaves the work area uncleared. The text follows the request, so
    // it is not written if the request throws.
    switch_heating_off(state.router, router_io(state), device.name, device.ain);
    set_status_text(state.work, device.name + QStringLiteral(" wurde ausgeschaltet."));
}

void alert_status(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    cleanscreen(state.work);
    const QString alert = read_alert_state(state.router, router_io(state), device.name, device.ain);
    set_status_text(state.work, device.name + QStringLiteral("-Alarm-Status ") + alert);
}

void read_meter(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    cleanscreen(state.work);
    const double kwh = read_energy_kwh(state.router, router_io(state), device.name, device.ain);
    set_status_text(state.work,
                    device.name + QStringLiteral(" hat ") + number_text(kwh) +
                        QStringLiteral(" kWh"));
}

void read_blind_position(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    cleanscreen(state.work);
    // The position is a whole number, so QString::number() is used; number_text() would add a
    // decimal place.
    const int percent =
        read_position_percent(state.router, router_io(state), device.name, device.ain);
    set_status_text(state.work,
                    device.name + QStringLiteral(" hat ") + QString::number(percent) +
                        QStringLiteral(" % geschlossen"));
}
