/*
 * Answers the readout entries of sensors: each handler clears the work area, asks the router for
 * one value and writes a sentence with the device's name into the status line. The clearing comes
 * before the request, so an earlier panel is gone even when the read then fails. The handlers
 * share one signature, though none of them needs the row.
 */
#include "app/app_state.h"
#include "app/router_io.h"
#include "app/work_area.h"
#include "devices/device_operations.h"
#include "devices/household_texts.h"
#include "devices/readout_text.h"
#include "router/button_presses.h"
#include "router/device_list.h"
#include "router/sensors.h"

void read_temperatur_sensor(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    cleanscreen(state.work);
    show_celsius(state.work,
                 device.name,
                 read_temperature(state.router, router_io(state), device.name, device.ain));
}

void read_battery(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    cleanscreen(state.work);
    // The request goes to battery_ain, not ain, while the sentence still names the device itself.
    // The text is inserted as received, so "85" reads "hat 85 % Batterie".
    read_each_element(
        state.router, router_io(state), device.battery_ain, "battery", [&](const QString& text) {
            set_status_text(state.work,
                            device.name + QStringLiteral(" hat ") + text +
                                QStringLiteral(" % Batterie"));
        });
}

void read_humidity_entry(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    cleanscreen(state.work);
    const auto percent = read_humidity(state.router, router_io(state), device.name, device.ain);
    // Tests whether there is a reading, not its value: a humidity of 0 is still shown as "0 %".
    if (percent)
        set_status_text(state.work,
                        device.name + QStringLiteral(" hat ") + QString::number(*percent) +
                            QStringLiteral(" % Luftfeuchtigkeit"));
    else
        set_status_text(state.work,
                        device.name +
                            QStringLiteral(" meldet keinen Wert für die Luftfeuchtigkeit."));
}

// Gives the same sentence as alert_status, but takes its text from the device's "state" elements
// through read_each_element.
void hunfun_status(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    cleanscreen(state.work);
    read_each_element(
        state.router, router_io(state), device.ain, "state", [&](const QString& text) {
            set_status_text(state.work, device.name + QStringLiteral("-Alarm-Status ") + text);
        });
}

// Shows the alarm state as the router words it; read_alarm_words tries a wording for the device's
// alarm kind first.
void alert_status(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    cleanscreen(state.work);
    const QString alert = read_alert_state(state.router, router_io(state), device.name, device.ain);
    set_status_text(state.work, device.name + QStringLiteral("-Alarm-Status ") + alert);
}

// The raw state where the kind has no words for it.
void read_alarm_words(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    cleanscreen(state.work);
    const QString alert = read_alert_state(state.router, router_io(state), device.name, device.ain);
    // When alarm_text returns nothing for this kind and state, the line is the same as in
    // alert_status.
    set_status_text(state.work,
                    alarm_text(device.name, device.alarm_kind, alert)
                        .value_or(device.name + QStringLiteral("-Alarm-Status ") + alert));
}

void read_button_presses_entry(AppState& state,
                               const DeviceRow& /*row*/,
                               const DeviceRecord& device)
{
    cleanscreen(state.work);
    const std::vector<ButtonPress> buttons =
        read_button_presses(state.router, router_io(state), device.name, device.ain);
    // The clock is read after the router has answered, so the time given to button_text is not
    // older than the request.
    set_status_text(state.work, button_text(device.name, buttons, state.clock()));
}
