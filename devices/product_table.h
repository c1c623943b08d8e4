#pragma once

#include "devices/value_slider.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct AppState;
class ColoredMenu;

// Every entry operation takes the device's name, identifier and product name.
using DeviceOperation = void (*)(AppState&, const QString&, const QString&, const QString&);
// Reads the value the panel's slider starts at.
using StartValue = double (*)(AppState&, const QString&, const QString&, const QString&);

struct DeviceMenuEntry
{
    const char* label;
    DeviceOperation operation;
};

enum class Separator
{
    none,
    end_of_device_menu,
    after_cascade_entry,
};

// What "An/Aus" sends: the command, then the identifier, then these values.
struct ToggleCommand
{
    QString command;
    QStringList values_after_ain;
};

// What the value panel looks like and does for a product.
struct PanelSettings
{
    ValueSliderSettings slider;
    StartValue start_value;
    DeviceOperation action;
    QString action_name;
};

// One product submenu and everything the program knows about its products.
struct ProductRow
{
    QString label;
    const char* object_name;
    ColoredMenu* AppState::*menu;
    // Compared exactly; each device reports the name of its own firmware,
    // so one router can list the old and the new name side by side.
    QStringList products;
    bool hidden_by_bitmask;
    bool coloured_by_state;
    // The element of a device-list entry whose <state> holds the switching
    // state; empty for products that have none.
    const char* list_state_element;
    std::vector<DeviceMenuEntry> entries;
    Separator separator;
    std::optional<ToggleCommand> toggle;
    std::optional<PanelSettings> panel;
};

// In the order of the submenus under "Gerät".
const std::vector<ProductRow>& product_table();

// The row that accepts this product name; nothing for an unknown product.
const ProductRow* find_product(const QString& produ);
