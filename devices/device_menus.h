#pragma once

#include "router/device_snapshot.h"

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

struct AppState;
struct DeviceRow;
class ColoredMenu;
class QAction;
class QMenu;

// Property of a device's cascade entry: the identifier of its device (QString).
inline constexpr char entry_ain_property[] = "kivaro_ain";

// "1" is on (state_on_colour), "0" is off (state_off_colour); any other
// state chooses no colour.
std::optional<QColor> state_colour(const std::optional<QString>& state);

// The submenu of "Gerät" that holds the row's devices; null for a kind row
// that has none.
ColoredMenu* row_menu(const AppState& state, const DeviceRow& row);

// Fills the product submenus from the router's device list, and makes a
// kind submenu for each kind the list shows. Returns what the list said,
// nothing without a session.
std::optional<std::vector<DeviceSnapshot>> devlist(AppState& state);

// Behind the label of a device the router no longer reaches.
inline const QString unreachable_suffix = QStringLiteral(" (nicht erreichbar)");

// The submenu row that shows the device.
const DeviceRow& row_of(const ListedDevice& listed);

// The device's cascade entry in `menu`: same-named devices each have their
// own, told apart by identifier. Null when there is none.
QAction* entry_of_device(QMenu* menu, const QString& ain);

// Empties the product submenus and takes the kind submenus away, for a new login.
void clear_device_menus(AppState& state);

// The menus as a newer device list has it: entries recoloured, a device
// that appeared added to its submenu, one the router no longer reaches (or
// no longer lists) greyed out, offering nothing, until it is back.
void update_device_menus(AppState& state, const std::vector<DeviceSnapshot>& devices);
