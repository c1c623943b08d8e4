#pragma once

#include <QColor>
#include <QString>

#include <optional>

struct AppState;

// Property of a device's cascade entry: the identifier of its device (QString).
inline constexpr char entry_ain_property[] = "kivaro_ain";

// "1" is on (state_on_colour), "0" is off (state_off_colour); any other
// state chooses no colour.
std::optional<QColor> state_colour(const std::optional<QString>& state);

// Fills the product submenus from the router's device list.
void devlist(AppState& state);
