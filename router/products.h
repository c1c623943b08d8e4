#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What "An/Aus" sends: the command, then the identifier, then these values.
struct ToggleCommand
{
    QString command;
    QStringList values_after_ain;
};

// The values a product's setting takes: from minimum to maximum in steps.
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

// What the protocol knows of one product line (one product submenu).
struct Product
{
    // Compared exactly; each device reports the name of its own firmware,
    // so one router can list the old and the new name side by side.
    QStringList names;
    // Shown only when the device's function bit mask is not "1" (a base unit).
    bool hidden_by_bitmask;
    bool coloured_by_state;
    // The element of a device-list entry whose <state> holds the switching
    // state; empty for products that have none.
    const char* list_state_element;
    std::optional<ToggleCommand> toggle;
    std::optional<SliderRange> slider_range;
};

// In the order of the product submenus under "Gerät".
const std::vector<Product>& products();

// The product that accepts this name; nothing for an unknown product.
const Product* find_product(const QString& produ);
