#pragma once

#include "router/products.h"
#include "router/router_session.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

struct AppState;
struct DeviceRecord;
struct ProductRow;

// Every entry operation is bound, when its entry is built, to the product
// row and the device it serves.
using DeviceOperation = void (*)(AppState&, const ProductRow&, const DeviceRecord&);
// Reads the value the panel's slider starts at.
using StartValue = double (*)(RouterSession&, const RouterIo&, const QString& ain);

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

// What the value panel looks like and does for a product; its range is the
// product's slider_range.
struct PanelSettings
{
    QString slider_label;
    StartValue start_value;
    DeviceOperation action;
    QString action_name;
};

// One product submenu: the product the protocol knows and how the window
// shows its devices.
struct ProductRow
{
    const Product* product;
    QString label;
    const char* object_name;
    // Where the submenu stands in AppState::product_menus.
    std::size_t menu_position;
    std::vector<DeviceMenuEntry> entries;
    Separator separator;
    std::optional<PanelSettings> panel;
};

// In the order of the submenus under "Gerät", which is that of products().
const std::vector<ProductRow>& product_table();

// The row of a product of products().
const ProductRow& product_row(const Product& product);
