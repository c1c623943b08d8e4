/*
 * Keeps one constant table of product lines and finds an entry by the name a device reports.
 * products() builds the table on its first call and returns the same one afterwards; find_product
 * walks it and hands out a pointer into it. The table is never changed and lives until the program
 * exits, so callers may keep such pointers but must not delete them.
 */
#include "router/products.h"

namespace {

// The plugs 200 and 210 differ only in their names.
Product switch_product(const QString& name, const QString& new_name)
{
    // setswitchtoggle takes ain and sid only, so no value follows the identifier; one given here
    // would make command_url throw.
    return {.names = {name, new_name},
            .hidden_by_bitmask = false,
            .coloured_by_state = true,
            .list_state_element = "switch",
            .toggle = ToggleCommand{QStringLiteral("setswitchtoggle"), {}},
            .slider_range = std::nullopt};
}

std::vector<Product> make_products()
{
    std::vector<Product> list;
    list.push_back(
        switch_product(QStringLiteral("FRITZ!DECT 200"), QStringLiteral("FRITZ!Smart Energy 200")));
    list.push_back(
        switch_product(QStringLiteral("FRITZ!DECT 210"), QStringLiteral("FRITZ!Smart Energy 210")));
    list.push_back(
        {.names = {QStringLiteral("FRITZ!DECT 301"), QStringLiteral("FRITZ!Smart Thermo 301")},
         .hidden_by_bitmask = false,
         .coloured_by_state = false,
         .list_state_element = "",
         .toggle = std::nullopt,
         .slider_range = thermostat_range});
    list.push_back(
        {.names = {QStringLiteral("FRITZ!DECT 440"), QStringLiteral("FRITZ!Smart Control 440")},
         .hidden_by_bitmask = false,
         .coloured_by_state = false,
         .list_state_element = "",
         .toggle = std::nullopt,
         .slider_range = std::nullopt});
    // The "2" fills onoff, the one parameter setsimpleonoff has besides ain and sid.
    list.push_back(
        {.names = {QStringLiteral("FRITZ!DECT 500"), QStringLiteral("FRITZ!Smart Light 500")},
         .hidden_by_bitmask = true,
         .coloured_by_state = true,
         .list_state_element = "simpleonoff",
         .toggle = ToggleCommand{QStringLiteral("setsimpleonoff"), {QStringLiteral("2")}},
         .slider_range = percent_range});
    list.push_back({.names = {QStringLiteral("Comet DECT")},
                    .hidden_by_bitmask = true,
                    .coloured_by_state = false,
                    .list_state_element = "",
                    .toggle = std::nullopt,
                    .slider_range = thermostat_range});
    list.push_back({.names = {QStringLiteral("HAN-FUN")},
                    .hidden_by_bitmask = true,
                    .coloured_by_state = false,
                    .list_state_element = "",
                    .toggle = std::nullopt,
                    .slider_range = std::nullopt});
    return list;
}

} // namespace

const std::vector<Product>& products()
{
    static const std::vector<Product> list = make_products();
    return list;
}

// No name is accepted by two products, so the order of the test does not matter.
const Product* find_product(const QString& produ)
{
    // Names are compared whole and case-sensitively: "FRITZ!DECT 200" finds the first entry,
    // "FRITZ!DECT" finds none and gives null. A device that reports a further name is therefore
    // unknown until that name is added to its entry.
    for (const Product& product : products()) {
        if (product.names.contains(produ))
            return &product;
    }
    return nullptr;
}
