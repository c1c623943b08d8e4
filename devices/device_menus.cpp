#include "devices/device_menus.h"

#include "app/app_state.h"
#include "app/guard.h"
#include "app/router_io.h"
#include "devices/colored_menu.h"
#include "devices/product_table.h"
#include "router/device_list.h"

namespace {

void add_device_entries(AppState& state, const ListedDevice& listed)
{
    const ProductRow& row = product_row(*listed.product);
    const DeviceRecord& device = listed.record;
    ColoredMenu* product_menu = state.product_menus.at(row.menu_position);
    auto* device_menu = new QMenu(product_menu);
    device_menu->setTearOffEnabled(false);
    device_menu->setSeparatorsCollapsible(false);
    QAction* cascade = add_plain_submenu(product_menu, device.name, device_menu);
    cascade->setProperty(entry_ain_property, device.ain);
    if (const std::optional<QColor> colour = state_colour(listed.state))
        set_entry_background(cascade, *colour);
    if (row.separator == Separator::after_cascade_entry)
        product_menu->addSeparator();

    for (const DeviceMenuEntry& entry : row.entries) {
        QAction* action = device_menu->addAction(QString::fromUtf8(entry.label));
        const DeviceOperation operation = entry.operation;
        const QString what = QStringLiteral("%1 (%2)").arg(action->text(), device.name);
        connect_operation(action, state, what, [&state, operation, &row, device] {
            operation(state, row, device);
        });
    }
    if (row.separator == Separator::end_of_device_menu)
        device_menu->addSeparator();
}

} // namespace

std::optional<QColor> state_colour(const std::optional<QString>& state)
{
    if (state == QStringLiteral("1"))
        return state_on_colour;
    if (state == QStringLiteral("0"))
        return state_off_colour;
    return std::nullopt;
}

void devlist(AppState& state)
{
    if (state.router.sid == no_session_id)
        return;
    read_device_list(state.router, router_io(state), [&state](const ListedDevice& listed) {
        add_device_entries(state, listed);
    });
}
