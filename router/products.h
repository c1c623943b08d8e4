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

// The product lines the program knows by name. The rows of the device
// submenus name theirs by this key, so that neither list depends on the
// other's order.
enum class ProductKey
{
    plug_200,
    plug_210,
    thermostat_301,
    control_440,
    lamp_500,
    comet_dect,
    hanfun,
};

// What the protocol knows of one product line (one product submenu).
struct Product
{
    ProductKey key;
    // Compared exactly; each device reports the name of its own firmware,
    // so one router can list the old and the new name side by side.
    QStringList names;
    // Shown only when the device's function bit mask is not "1" (a base unit).
    bool hidden_by_bitmask;
    // The element of a device-list entry whose <state> holds the switching
    // state, which is read with the list; null for products that have none.
    const char* list_state_element;
    std::optional<ToggleCommand> toggle;
};

const std::vector<Product>& products();

// The product of that key; every key has one.
const Product& product_of(ProductKey key);

// The product that accepts this name; nothing for an unknown product.
const Product* find_product(const QString& produ);
