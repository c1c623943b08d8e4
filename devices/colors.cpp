/*
 * Builds a lamp's colour and colour temperature entries from default values read from the router,
 * and sends the one chosen. Both fill functions go through color_defaults, which keeps the first
 * answer in the shared AppState, so that later submenus need no further request. An entry is bound
 * to its command and values when it is built; choosing it runs send_color, which sends them and
 * then writes the status line.
 */
#include "app/app_state.h"
#include "app/guard.h"
#include "app/router_io.h"
#include "app/work_area.h"
#include "devices/device_operations.h"
#include "router/device_list.h"
#include "router/feature_readings.h"
#include "router/router_commands.h"

#include <QMenu>

namespace {

// Lamps take a new colour at once.
const QString no_fade = QStringLiteral("0");

// The router's defaults are the same for every lamp: asked once, with the
// lamp whose submenu is opened first.
const ColorDefaults& color_defaults(AppState& state, const DeviceRecord& device)
{
    // If the read throws, nothing is assigned and the next call asks again.
    if (!state.color_defaults)
        state.color_defaults =
            read_color_defaults(state.router, router_io(state), device.name, device.ain);
    return *state.color_defaults;
}

void send_color(AppState& state,
                const DeviceRecord& device,
                const QString& command,
                const QStringList& values,
                const QString& shown)
{
    send_newer_command(state.router, router_io(state), command, values, device.name, device.ain);
    set_status_text(state.work,
                    device.name + QStringLiteral(" wurde auf ") + shown +
                        QStringLiteral(" gesetzt."));
}

void add_color_entry(AppState& state,
                     QMenu* menu,
                     const DeviceRecord& device,
                     const QString& label,
                     const QString& command,
                     const QStringList& values)
{
    QAction* action = menu->addAction(label);
    const QString what = QStringLiteral("%1 (%2)").arg(label, device.name);
    // The operation runs after this function has returned, so everything but state is captured by
    // copy; state must outlive the menu.
    connect_operation(action, state, what, [&state, device, label, command, values] {
        send_color(state, device, command, values, label);
    });
}

} // namespace

// Needs at least one shade in each colour, since front() is undefined on an empty list.
void fill_color_menu(AppState& state, const DeviceRecord& device, QMenu* menu)
{
    for (const NamedColor& color : color_defaults(state, device).colors) {
        // The most saturated shade is the colour its name means.
        const ColorShade& shade = color.shades.front();
        add_color_entry(
            state,
            menu,
            device,
            color.name,
            QStringLiteral("setcolor"),
            {device.ain, QString::number(shade.hue), QString::number(shade.saturation), no_fade});
    }
}

void fill_color_temperature_menu(AppState& state, const DeviceRecord& device, QMenu* menu)
{
    for (int kelvin : color_defaults(state, device).temperatures_kelvin) {
        // For 2700 the label is "2700 K" and the values are the identifier, "2700" and "0".
        add_color_entry(state,
                        menu,
                        device,
                        QString::number(kelvin) + QStringLiteral(" K"),
                        QStringLiteral("setcolortemperature"),
                        {device.ain, QString::number(kelvin), no_fade});
    }
}
