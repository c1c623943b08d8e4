/*
 * Builds the device submenus from the router's list and keeps them in step with newer lists. The
 * first read adds a cascade entry per device under its product or kind submenu; later snapshots
 * look that entry up by the identifier stored on it as a property, then recolour it, grey it out
 * or add a new one. The locks are kept on the entry too and are checked when an action is
 * triggered. Building, updating and clearing share the submenu pointers in AppState, so a deleted
 * kind submenu must be nulled there.
 */
#include "devices/device_menus.h"

#include "app/app_state.h"
#include "app/diagnostics.h"
#include "app/guard.h"
#include "app/router_io.h"
#include "app/work_area.h"
#include "devices/colored_menu.h"
#include "devices/device_operations.h"
#include "devices/heating_entries.h"
#include "devices/household_texts.h"
#include "devices/product_table.h"
#include "router/device_list.h"
#include "router/device_snapshot.h"

#include <QMenu>
#include <QPointer>
#include <QSet>

namespace {

// Kind submenus come after the product submenus in kind_table()'s order,
// each followed by a separator; a submenu made later may stand before one
// made earlier.
ColoredMenu* make_kind_menu(AppState& state, const DeviceRow& row)
{
    // "Übersicht" stays last.
    QAction* before = state.devicemenu->findChild<QAction*>(QStringLiteral("overview_action"),
                                                            Qt::FindDirectChildrenOnly);
    // Finds the nearest existing submenu of a later row. With submenus at positions 1 and 4, a new
    // one for position 2 goes before 4; a new one for position 5 finds none and goes before the
    // overview entry.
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
    // Inserted before the same action as the menu, so it lands between the two.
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

// A locked device, or a thermostat in holiday or summer mode, is not sent
// the change: the router would not take it, or the mode would undo it.
// The locks as the newest list reports them, kept on the device's cascade
// entry: the entries keep the record of the list they were built from.
constexpr char entry_locks_property[] = "kivaro_locks";

// The order of the four flags is the storage format: kept_locks reads them back by position.
void keep_locks(QAction* cascade, const DeviceLocks& locks)
{
    cascade->setProperty(
        entry_locks_property,
        QVariantList{locks.locked_in_router, locks.buttons_locked, locks.holiday, locks.summer});
}

DeviceLocks kept_locks(const QAction* cascade)
{
    const QVariantList kept = cascade->property(entry_locks_property).toList();
    // A cascade without the property yields an empty list, which gives default locks.
    if (kept.size() != 4)
        return {};
    return {kept[0].toBool(), kept[1].toBool(), kept[2].toBool(), kept[3].toBool()};
}

// Answers true when the change must not be sent; the reason has then already been shown and
// written out. Entries that change nothing pass, as does a device menu that has been deleted
// meanwhile.
bool refused_change(AppState& state, Change change, const DeviceRecord& device, const QMenu* menu)
{
    if (change == Change::none || !menu)
        return false;
    const std::optional<QString> refusal =
        change_refusal(device.name, kept_locks(menu->menuAction()), change == Change::heating);
    if (!refusal)
        return false;
    cleanscreen(state.work);
    set_status_text(state.work, *refusal);
    write_out(state,
              QStringLiteral("not sent to %1 (%2): %3").arg(device.name, device.ain, *refusal));
    return true;
}

// needs points to a member of the capabilities; a null one marks an entry that asks for none.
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
    submenu->menuAction()->setProperty(
        entry_command_property,
        QStringList{QString::fromUtf8(entry.command), QStringLiteral("getcolordefaults")});
    const ColorSubmenu which = entry.submenu;
    const QString what = QStringLiteral("%1 (%2)").arg(submenu->title(), device.name);
    // The submenu is also the context object, so the connection ends with it. The device record is
    // copied because the one passed in is a reference that may be gone by the time the menu opens.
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

// Adds without looking for an existing entry, so the caller must know the device has none yet:
// update_device_menus searches first, and devlist relies on menus that are still empty.
void add_device_entries(AppState& state, const DeviceRow& row, const ListedDevice& listed)
{
    const DeviceRecord& device = listed.record;
    ColoredMenu* row_submenu = menu_for_device(state, row);
    auto* device_menu = new QMenu(row_submenu);
    device_menu->setTearOffEnabled(false);
    device_menu->setSeparatorsCollapsible(false);
    QAction* cascade = add_plain_submenu(row_submenu, device.name, device_menu);
    // This property marks the action as a device entry; entry_of_device and device_entries go by
    // it.
    cascade->setProperty(entry_ain_property, device.ain);
    keep_locks(cascade, device.locks);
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
        if (entry.command)
            action->setProperty(entry_command_property,
                                QStringList{QString::fromUtf8(entry.command)});
        const DeviceOperation operation = entry.operation;
        const Change change = entry.change;
        const QString what = QStringLiteral("%1 (%2)").arg(action->text(), device.name);
        const QPointer<QMenu> menu = device_menu;
        // The row is held by reference and must outlive the action; the device is a copy from the
        // time of building. The locks are therefore read from the cascade through the menu, where
        // newer lists update them. The QPointer turns null if the menu is deleted first.
        connect_operation(action, state, what, [&state, operation, change, &row, device, menu] {
            if (!refused_change(state, change, device, menu))
                operation(state, row, device);
        });
    }
    add_heating_entries(state, device_menu, device);
    if (row.separator == Separator::end_of_device_menu)
        device_menu->addSeparator();
}

// A device the router no longer reaches offers nothing, and its last
// colour would tell a state nobody knows.
void show_unreachable(QAction* entry)
{
    // The disabled state doubles as the mark for unreachable, so a further refresh leaves label
    // and colour as they are.
    if (!entry->isEnabled())
        return;
    entry->setEnabled(false);
    entry->setText(menu_label(plain_label(entry) + unreachable_suffix));
    set_entry_background(entry, QColor());
}

void show_reachable(QAction* entry, const ListedDevice& listed)
{
    if (!entry->isEnabled()) {
        entry->setEnabled(true);
        entry->setText(menu_label(plain_label(entry)));
    }
    if (const std::optional<QColor> colour = state_colour(listed.state))
        set_entry_background(entry, *colour);
    keep_locks(entry, listed.record.locks);
}

QList<QAction*> device_entries(const AppState& state)
{
    QList<QAction*> entries;
    for (const auto* menus : {&state.product_menus, &state.kind_menus}) {
        for (const ColoredMenu* menu : *menus) {
            if (!menu)
                continue;
            for (QAction* action : menu->actions()) {
                if (action->property(entry_ain_property).isValid())
                    entries.append(action);
            }
        }
    }
    return entries;
}

} // namespace

const DeviceRow& row_of(const ListedDevice& listed)
{
    return listed.product ? product_row(*listed.product) : kind_row(listed.kind);
}

QAction* entry_of_device(QMenu* menu, const QString& ain)
{
    if (!menu)
        return nullptr;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator() && action->property(entry_ain_property).toString() == ain)
            return action;
    }
    return nullptr;
}

void clear_device_menus(AppState& state)
{
    for (ColoredMenu* menu : state.product_menus)
        menu->clear();
    // Taken by reference to the pointer, so that nulling it below changes AppState: row_menu then
    // reports no submenu and the next device of that kind builds a new one.
    for (ColoredMenu*& menu : state.kind_menus) {
        if (!menu)
            continue;
        // Each kind submenu has its separator right after it.
        const QList<QAction*> entries = state.devicemenu->actions();
        // The separator is looked up while the submenu still exists, since its menu action gives
        // the position. An index of -1 means the action is not in the menu.
        const qsizetype at = entries.indexOf(menu->menuAction());
        if (at >= 0 && at + 1 < entries.size() && entries[at + 1]->isSeparator()) {
            state.devicemenu->removeAction(entries[at + 1]);
            delete entries[at + 1];
        }
        delete menu;
        menu = nullptr;
    }
}

void update_device_menus(AppState& state, const std::vector<DeviceSnapshot>& devices)
{
    QSet<QString> listed;
    for (const DeviceSnapshot& device : devices) {
        const QString& ain = device.listed.record.ain;
        listed.insert(ain);
        const DeviceRow& row = row_of(device.listed);
        QAction* entry = entry_of_device(row_menu(state, row), ain);
        // An unreachable device without an entry gets none until a later list shows it reachable.
        if (!entry) {
            if (device.reachable)
                add_device_entries(state, row, device.listed);
        } else if (device.reachable) {
            show_reachable(entry, device.listed);
        } else {
            show_unreachable(entry);
        }
    }
    for (QAction* entry : device_entries(state)) {
        if (!listed.contains(entry->property(entry_ain_property).toString()))
            show_unreachable(entry);
    }
}

std::optional<QColor> state_colour(const std::optional<QString>& state)
{
    // An empty optional equals neither string and falls through to no colour.
    if (state == QStringLiteral("1"))
        return state_on_colour;
    if (state == QStringLiteral("0"))
        return state_off_colour;
    return std::nullopt;
}

ColoredMenu* row_menu(const AppState& state, const DeviceRow& row)
{
    // menu_position counts separately for products and kinds, so the row's product decides which
    // list it indexes; at() throws on a position outside it.
    return row.product ? state.product_menus.at(row.menu_position)
                       : state.kind_menus.at(row.menu_position);
}

std::optional<std::vector<DeviceSnapshot>> devlist(AppState& state)
{
    if (state.router.sid == no_session_id)
        return std::nullopt;
    // Entries are added during the read through the callback; the returned document then gives the
    // snapshot, so menus and snapshot come from one read.
    const pugi::xml_document list =
        read_device_list(state.router, router_io(state), [&state](const ListedDevice& listed) {
            add_device_entries(state, row_of(listed), listed);
        });
    return read_snapshot(list.document_element());
}
