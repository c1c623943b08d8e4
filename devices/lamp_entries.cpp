/*
 * Fills a lamp's colour and colour temperature submenus and sends the chosen value, or the
 * slider's brightness, to the router. Both fill functions read one cached set of defaults from the
 * AppState and give add_color_entry a callback that does the sending. The status text is set after
 * the send returns, so a send that throws leaves the old text standing.
 */
#include "app/app_state.h"
#include "app/guard.h"
#include "app/router_io.h"
#include "app/work_area.h"
#include "devices/device_operations.h"
#include "router/device_list.h"
#include "router/lamp.h"
#include "router/number_text.h"

#include <QMenu>

#include <functional>

namespace {

// The router's defaults are the same for every lamp: asked once, with the
// lamp whose submenu is opened first.
const ColorDefaults& color_defaults(AppState& state, const DeviceRecord& device)
{
    // The cache is assigned once the read has returned; a read that throws leaves it empty, and
    // the next submenu opened asks again.
    if (!state.color_defaults)
        state.color_defaults =
            read_color_defaults(state.router, router_io(state), device.name, device.ain);
    return *state.color_defaults;
}

// `send` sets the lamp to what the entry is labelled with.
void add_color_entry(AppState& state,
                     QMenu* menu,
                     const DeviceRecord& device,
                     const QString& label,
                     const std::function<void(RouterSession&, const RouterIo&)>& send)
{
    QAction* action = menu->addAction(label);
    const QString what = QStringLiteral("%1 (%2)").arg(label, device.name);
    // The entry fires after this function has returned, so device, label and send are copied into
    // the lambda; state is held by reference and must outlive the entry.
    connect_operation(action, state, what, [&state, device, label, send] {
        send(state.router, router_io(state));
        set_status_text(state.work,
                        device.name + QStringLiteral(" wurde auf ") + label +
                            QStringLiteral(" gesetzt."));
    });
}

} // namespace

void brightness(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    const QString level = number_text(*state.work.slider_var);
    set_level_percentage(state.router, router_io(state), device.name, device.ain, level);
    set_status_text(state.work,
                    device.name + QStringLiteral(" wurde auf ") + level +
                        QStringLiteral(" gesetzt."));
}

void fill_color_menu(AppState& state, const DeviceRecord& device, QMenu* menu)
{
    // Each colour needs at least one shade, as front() of an empty list is undefined.
    for (const NamedColor& color : color_defaults(state, device).colors) {
        // The most saturated shade is the colour its name means.
        const ColorShade shade = color.shades.front();
        add_color_entry(state,
                        menu,
                        device,
                        color.name,
                        [device, shade](RouterSession& session, const RouterIo& io) {
                            set_color(session, io, device.name, device.ain, shade);
                        });
    }
}

void fill_color_temperature_menu(AppState& state, const DeviceRecord& device, QMenu* menu)
{
    for (int kelvin : color_defaults(state, device).temperatures_kelvin) {
        // A temperature of 2700 is labelled "2700 K"; the callback sends the number, not the
        // label.
        add_color_entry(state,
                        menu,
                        device,
                        QString::number(kelvin) + QStringLiteral(" K"),
                        [device, kelvin](RouterSession& session, const RouterIo& io) {
                            set_color_temperature(session, io, device.name, device.ain, kelvin);
                        });
    }
}
