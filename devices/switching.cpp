#include "app/app_state.h"
#include "app/diagnostics.h"
#include "app/main_window.h"
#include "app/wait_cursor.h"
#include "devices/colored_menu.h"
#include "devices/device_menus.h"
#include "devices/device_operations.h"
#include "devices/product_table.h"
#include "router/router_commands.h"

#include <chrono>
#include <thread>

namespace {

// What the router reports of a switched device.
struct SwitchedState
{
    std::optional<QString> state;
    bool busy = false;
};

SwitchedState read_switched_state(AppState& state, const QString& ain)
{
    const HttpReply reply = send_switchcmd(state, QStringLiteral("getdeviceinfos"), {ain});
    const QString xml = reply_text(reply);
    return {first_element_text(xml, QStringLiteral("state")),
            first_element_text(xml, QStringLiteral("txbusy")) == u"1"};
}

// Right after a command the router may still report the old state while
// the device is busy taking it; ask again until it is not, within a limit.
std::optional<QString> read_state_when_settled(AppState& state, const QString& ain)
{
    // The pauses between the reads are waiting for the router too.
    const WaitCursor waiting;
    SwitchedState reported = read_switched_state(state, ain);
    for (int retry = 0; reported.busy && retry < state.config.busy_retry_limit; ++retry) {
        std::this_thread::sleep_for(std::chrono::milliseconds(state.config.busy_retry_interval_ms));
        reported = read_switched_state(state, ain);
    }
    return reported.state;
}

// Same-named devices each have their own entry; the identifier tells them apart.
QAction* entry_of_device(QMenu* menu, const QString& ain)
{
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator() && action->property(entry_ain_property).toString() == ain)
            return action;
    }
    return nullptr;
}

} // namespace

void givename(AppState& state, const QString& name, const QString& ain, const QString& produ)
{
    cleanscreen(state);
    const ProductRow* row = find_product(produ);
    if (!row || !row->toggle)
        return;
    const HttpReply reply = send_switchcmd(
        state, row->toggle->command, QStringList{ain} + row->toggle->values_after_ain);
    write_reply_diagnostics(state, reply, name, ain);

    const std::optional<QColor> colour = state_colour(read_state_when_settled(state, ain));
    if (!colour)
        return;
    const bool on = *colour == state_on_colour;
    set_status_text(
        state, name + (on ? QStringLiteral(" Eingeschaltet") : QStringLiteral(" Ausgeschaltet")));
    if (QAction* entry = entry_of_device(state.*row->menu, ain))
        set_entry_background(entry, *colour);
}
