#include "devices/device_menus.h"

#include "app/app_state.h"
#include "app/guard.h"
#include "app/router_io.h"
#include "devices/colored_menu.h"
#include "devices/device_operations.h"
#include "devices/product_table.h"
#include "router/device_list.h"

#include <QMenu>

namespace {

// Kind submenus come after the product submenus in kind_table()'s order,
// each followed by a separator; a submenu made later may stand before one
// made earlier.
ColoredMenu* make_kind_menu(AppState& state, const DeviceRow& row)
{
    QAction* before = nullptr;
    for (std::size_t later = row.menu_position + 1; later < state.kind_menus.size(); ++later) {
        if (state.kind_menus[later]) {
            before = state.kind_menus[later]->menuAction();
            break;
        }
    }
    auto* menu = new ColoredMenu(row.label, state.devicemenu);
    menu->setObjectName(QLatin1String(row.object_name));
    menu->setTearOffEnabled(false);
    menu->setSeparatorsCollapsible(false);
    state.devicemenu->insertMenu(before, menu);
    state.devicemenu->insertSeparator(before);
    state.kind_menus[row.menu_position] = menu;
    return menu;
}

ColoredMenu* menu_for_device(AppState& state, const DeviceRow& row)
{
    if (ColoredMenu* menu = row_menu(state, row))
        return menu;
    return make_kind_menu(state, row);
}

bool device_gets(const DeviceMenuEntry& entry, const DeviceRecord& device)
{
    return !entry.needs || device.capabilities.*entry.needs;
}

// Filled when first opened, so that start-up asks nothing more; a failed
// request leaves it empty, to be asked again at the next opening.
void add_color_submenu(AppState& state,
                       QMenu* device_menu,
                       const DeviceMenuEntry& entry,
                       const DeviceRecord& device)
{
    auto* submenu = device_menu->addMenu(QString::fromUtf8(entry.label));
    submenu->setTearOffEnabled(false);
    const ColorSubmenu which = entry.submenu;
    const QString what = QStringLiteral("%1 (%2)").arg(submenu->title(), device.name);
    QObject::connect(submenu, &QMenu::aboutToShow, submenu, [&state, which, device, submenu, what] {
        if (!submenu->isEmpty())
            return;
        start_operation(state, what, [&] {
            if (which == ColorSubmenu::colors)
                fill_color_menu(state, device, submenu);
            else
                fill_color_temperature_menu(state, device, submenu);
        });
    });
}

void add_device_entries(AppState& state, const DeviceRow& row, const ListedDevice& listed)
{
    const DeviceRecord& device = listed.record;
    ColoredMenu* row_submenu = menu_for_device(state, row);
    auto* device_menu = new QMenu(row_submenu);
    device_menu->setTearOffEnabled(false);
    device_menu->setSeparatorsCollapsible(false);
    QAction* cascade = add_plain_submenu(row_submenu, device.name, device_menu);
    cascade->setProperty(entry_ain_property, device.ain);
    if (const std::optional<QColor> colour = state_colour(listed.state))
        set_entry_background(cascade, *colour);
    if (row.separator == Separator::after_cascade_entry)
        row_submenu->addSeparator();

    for (const DeviceMenuEntry& entry : row.entries) {
        if (!device_gets(entry, device))
            continue;
        if (entry.submenu != ColorSubmenu::none) {
            add_color_submenu(state, device_menu, entry, device);
            continue;
        }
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

const DeviceRow& row_of(const ListedDevice& listed)
{
    return listed.product ? product_row(*listed.product) : kind_row(listed.kind);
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

ColoredMenu* row_menu(const AppState& state, const DeviceRow& row)
{
    return row.product ? state.product_menus.at(row.menu_position)
                       : state.kind_menus.at(row.menu_position);
}

void devlist(AppState& state)
{
    if (state.router.sid == no_session_id)
        return;
    read_device_list(state.router, router_io(state), [&state](const ListedDevice& listed) {
        add_device_entries(state, row_of(listed), listed);
    });
}
