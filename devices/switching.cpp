#include "app/app_state.h"
#include "app/diagnostics.h"
#include "app/main_window.h"
#include "devices/colored_menu.h"
#include "devices/device_menus.h"
#include "devices/device_operations.h"
#include "router/router_commands.h"

namespace {

struct Toggle
{
    QString command;
    QStringList values;
    ColoredMenu* menu = nullptr;
};

std::optional<Toggle> toggle_for(AppState& state, const QString& ain, const QString& produ)
{
    if (produ == u"FRITZ!DECT 500")
        return Toggle{
            QStringLiteral("setsimpleonoff"), {ain, QStringLiteral("2")}, state.dect500menu};
    if (produ == u"FRITZ!DECT 200")
        return Toggle{QStringLiteral("setswitchtoggle"), {ain}, state.dect200menu};
    if (produ == u"FRITZ!DECT 210")
        return Toggle{QStringLiteral("setswitchtoggle"), {ain}, state.dect210menu};
    return std::nullopt;
}

// The first entry from the top whose label is the device name.
QAction* entry_labelled(QMenu* menu, const QString& name)
{
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator() && plain_label(action) == name)
            return action;
    }
    return nullptr;
}

} // namespace

void givename(AppState& state, const QString& name, const QString& ain, const QString& produ)
{
    cleanscreen(state);
    const std::optional<Toggle> toggle = toggle_for(state, ain, produ);
    if (!toggle)
        return;
    const HttpReply reply = send_switchcmd(state, toggle->command, toggle->values);
    write_reply_diagnostics(state, reply, name, ain);

    const std::optional<QString> device_state =
        read_deviceinfos(state, ain, QStringLiteral("state"));
    const std::optional<QColor> colour = state_colour(device_state);
    if (!colour)
        return;
    const bool on = *colour == state_on_colour;
    set_status_text(
        state, name + (on ? QStringLiteral(" Eingeschaltet") : QStringLiteral(" Ausgeschaltet")));
    if (QAction* entry = entry_labelled(toggle->menu, name))
        set_entry_background(entry, *colour);
}
