#include "app/app_state.h"
#include "app/router_io.h"
#include "app/wait_cursor.h"
#include "app/work_area.h"
#include "devices/colored_menu.h"
#include "devices/device_menus.h"
#include "devices/device_operations.h"
#include "devices/live_refresh.h"
#include "devices/product_table.h"
#include "router/device_list.h"
#include "router/switch.h"

namespace {

std::optional<QString> settled_state(AppState& state, const QString& ain)
{
    // The pauses between the reads are waiting for the router too.
    const WaitCursor waiting;
    return read_state_when_settled(state.router, router_io(state), ain);
}

// A product's devices all switch alike; a device shown by kind switches as
// its on/off function takes it.
std::optional<ToggleCommand> toggle_of(const DeviceRow& row, const DeviceRecord& device)
{
    return row.product ? row.product->toggle : on_off_toggle(device.capabilities.on_off);
}

// "Einschalten" and "Ausschalten" say what the user wants; a toggle of a
// state the user saw some time ago might do the opposite.
std::optional<ToggleCommand>
explicit_command(const DeviceRow& row, const DeviceRecord& device, bool on)
{
    const std::optional<ToggleCommand> toggle = toggle_of(row, device);
    if (!toggle)
        return std::nullopt;
    if (toggle->command == u"setsimpleonoff")
        return ToggleCommand{toggle->command, {on ? QStringLiteral("1") : QStringLiteral("0")}};
    return ToggleCommand{on ? QStringLiteral("setswitchon") : QStringLiteral("setswitchoff"), {}};
}

void switch_by(AppState& state,
               const DeviceRow& row,
               const DeviceRecord& device,
               const std::optional<ToggleCommand>& command)
{
    cleanscreen(state.work);
    if (!command)
        return;
    send_toggle(state.router, router_io(state), *command, device.name, device.ain);

    const std::optional<QColor> colour = state_colour(settled_state(state, device.ain));
    if (!colour)
        return;
    const bool on = *colour == state_on_colour;
    set_status_text(state.work,
                    device.name +
                        (on ? QStringLiteral(" Eingeschaltet") : QStringLiteral(" Ausgeschaltet")));
    if (QAction* entry = entry_of_device(row_menu(state, row), device.ain))
        set_entry_background(entry, *colour);
    if (LiveRefresh* refresh = live_refresh(state))
        refresh->note_state(device.ain, on ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace

void givename(AppState& state, const DeviceRow& row, const DeviceRecord& device)
{
    switch_by(state, row, device, toggle_of(row, device));
}

void switch_on(AppState& state, const DeviceRow& row, const DeviceRecord& device)
{
    switch_by(state, row, device, explicit_command(row, device, true));
}

void switch_off(AppState& state, const DeviceRow& row, const DeviceRecord& device)
{
    switch_by(state, row, device, explicit_command(row, device, false));
}
