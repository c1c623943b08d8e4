/*
 * Runs the menu entries that read a metering device: each clears the work area, asks the router
 * for one value by the device's ain and hands the result to show_reading, which words it. The row
 * stays unnamed because the row's settings play no part here.
 */
#include "app/app_state.h"
#include "app/router_io.h"
#include "app/work_area.h"
#include "devices/device_operations.h"
#include "devices/readout_text.h"
#include "router/device_list.h"
#include "router/number_text.h"
#include "router/power_meter.h"

void read_power(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    cleanscreen(state.work);
    const auto watts = read_switch_power(state.router, router_io(state), device.name, device.ain);
    // The last argument carries its own article and full stop, since show_reading appends it
    // unchanged when there is no usable value: "... meldet keinen Wert für die Leistung."
    show_reading(
        state.work, device.name, watts, QStringLiteral("W"), QStringLiteral("die Leistung."));
}

void read_energy(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    cleanscreen(state.work);
    const auto kwh = read_switch_energy(state.router, router_io(state), device.name, device.ain);
    show_reading(
        state.work, device.name, kwh, QStringLiteral("kWh"), QStringLiteral("die Energie."));
}

void read_voltage_entry(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    cleanscreen(state.work);
    const auto volts = read_voltage(state.router, router_io(state), device.name, device.ain);
    show_reading(
        state.work, device.name, volts, QStringLiteral("V"), QStringLiteral("die Spannung."));
}

void read_meter(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    cleanscreen(state.work);
    const MeterReading kwh =
        read_energy_kwh(state.router, router_io(state), device.name, device.ain);
    show_reading(
        state.work, device.name, kwh, QStringLiteral("kWh"), QStringLiteral("den Zählerstand."));
}
