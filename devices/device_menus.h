#pragma once

#include <QColor>
#include <QString>

#include <optional>

struct AppState;
struct DeviceRow;
class ColoredMenu;

// Property of a device's cascade entry: the identifier of its device (QString).
inline constexpr char entry_ain_property[] = "kivaro_ain";

// "1" is on (state_on_colour), "0" is off (state_off_colour); any other
// state chooses no colour.
std::optional<QColor> state_colour(const std::optional<QString>& state);

// The submenu of "Gerät" that holds the row's devices; null for a kind row
// that has none.
ColoredMenu* row_menu(const AppState& state, const DeviceRow& row);

// Fills the product submenus from the router's device list, and makes a
// kind submenu for each kind the list shows.
void devlist(AppState& state);
