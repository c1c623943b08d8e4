#pragma once

#include "router/device_kinds.h"
#include "router/products.h"
#include "router/router_session.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

struct AppState;
struct DeviceRecord;
struct DeviceRow;

// The values a row's setting takes: from minimum to maximum in steps.
struct SliderRange
{
    double minimum;
    double maximum;
    double step;
};

// Target temperatures in degrees, as thermostats take them.
inline constexpr SliderRange thermostat_range{8.0, 28.0, 0.5};
// Brightness of a lamp, position of a blind.
inline constexpr SliderRange percent_range{0.0, 100.0, 1.0};

// Every entry operation is bound, when its entry is built, to the row and
// the device it serves.
using DeviceOperation = void (*)(AppState&, const DeviceRow&, const DeviceRecord&);
// Reads the value the panel's slider starts at.
using StartValue = double (*)(RouterSession&, const RouterIo&, const QString& ain);

// An entry that opens a submenu of the router's default colours instead of
// running an operation.
enum class ColorSubmenu
{
    none,
    colors,
    temperatures,
};

// What an entry changes on the device: nothing is sent for a device locked
// in the router, nor a change of the heating to a thermostat in holiday or
// summer mode.
enum class Change
{
    none,
    device,
    heating,
};

struct DeviceMenuEntry
{
    const char* label;
    DeviceOperation operation;
    // The function a device needs for the entry ("Temperatur-Sensor lesen"
    // needs a temperature sensor); null for an entry every device of the
    // row gets.
    bool DeviceFunctions::*needs = nullptr;
    ColorSubmenu submenu = ColorSubmenu::none;
    Change change = Change::none;
    // The newer command the entry stands for: once the router has answered it
    // with 400, the entry is offered no more. Null for the long-standing ones.
    const char* command = nullptr;
};

enum class Separator
{
    none,
    end_of_device_menu,
    after_cascade_entry,
};

// What the value panel looks like and does for a row; its range is the
// row's slider_range.
struct PanelSettings
{
    QString slider_label;
    StartValue start_value;
    DeviceOperation action;
    QString action_name;
    // What the panel sets, after the device's name in its heading:
    // "Heizung Bad: Ziel-Temperatur".
    QString title;
};

// One submenu of "Gerät" and how it shows its devices: a product row takes
// devices of its product by name, a kind row the devices no product accepts.
struct DeviceRow
{
    // The product the protocol knows; null for a kind row.
    const Product* product;
    // The kind of its devices; none for a product row.
    DeviceKind kind;
    QString label;
    const char* object_name;
    // Where the submenu stands in AppState::product_menus or, for a kind
    // row, AppState::kind_menus. The two group rows share one.
    std::size_t menu_position;
    std::vector<DeviceMenuEntry> entries;
    Separator separator;
    std::optional<PanelSettings> panel;
    std::optional<SliderRange> slider_range;
};

// In the order of the submenus under "Gerät"; each row names its product by
// its key.
const std::vector<DeviceRow>& product_table();

// The kind rows, in the order of their submenus after the product submenus.
const std::vector<DeviceRow>& kind_table();

// How many submenus the kind rows have (both group rows are in one).
std::size_t kind_menu_count();

// The row of a product of products(); every product has one.
const DeviceRow& product_row(const Product& product);

// The row of a kind other than none.
const DeviceRow& kind_row(DeviceKind kind);
