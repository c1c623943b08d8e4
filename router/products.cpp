/*
 * Holds the one table of product lines and the two ways to look into it. The program's own rows
 * ask by key, where a miss is a programming error and throws; names reported by devices go through
 * find_product, where a miss is ordinary and gives null. Both search the same list, which is built
 * on first use and not changed afterwards.
 */
#include "router/products.h"

#include <stdexcept>

namespace {

// The plugs 200 and 210 differ only in their names.
Product switch_product(ProductKey key, const QString& name, const QString& new_name)
{
    // The initialisers must stay in the order of Product's fields, as C++ requires. The empty list
    // in the toggle means that nothing follows the identifier.
    return {.key = key,
            .names = {name, new_name},
            .hidden_by_bitmask = false,
            .list_state_element = "switch",
            .toggle = ToggleCommand{QStringLiteral("setswitchtoggle"), {}}};
}

std::vector<Product> make_products()
{
    // Each ProductKey needs a row here: product_of throws for a key left out, and for a key listed
    // twice it would find only the first row.
    std::vector<Product> list;
    list.push_back(switch_product(ProductKey::plug_200,
                                  QStringLiteral("FRITZ!DECT 200"),
                                  QStringLiteral("FRITZ!Smart Energy 200")));
    list.push_back(switch_product(ProductKey::plug_210,
                                  QStringLiteral("FRITZ!DECT 210"),
                                  QStringLiteral("FRITZ!Smart Energy 210")));
    list.push_back(
        {.key = ProductKey::thermostat_301,
         .names = {QStringLiteral("FRITZ!DECT 301"), QStringLiteral("FRITZ!Smart Thermo 301")},
         .hidden_by_bitmask = false,
         .list_state_element = nullptr,
         .toggle = std::nullopt});
    list.push_back(
        {.key = ProductKey::control_440,
         .names = {QStringLiteral("FRITZ!DECT 440"), QStringLiteral("FRITZ!Smart Control 440")},
         .hidden_by_bitmask = false,
         .list_state_element = nullptr,
         .toggle = std::nullopt});
    // Unlike the plugs, the lamp's toggle carries a value: setsimpleonoff is sent with the
    // identifier and then 2.
    list.push_back(
        {.key = ProductKey::lamp_500,
         .names = {QStringLiteral("FRITZ!DECT 500"), QStringLiteral("FRITZ!Smart Light 500")},
         .hidden_by_bitmask = true,
         .list_state_element = "simpleonoff",
         .toggle = ToggleCommand{QStringLiteral("setsimpleonoff"), {QStringLiteral("2")}}});
    list.push_back({.key = ProductKey::comet_dect,
                    .names = {QStringLiteral("Comet DECT")},
                    .hidden_by_bitmask = true,
                    .list_state_element = nullptr,
                    .toggle = std::nullopt});
    list.push_back({.key = ProductKey::hanfun,
                    .names = {QStringLiteral("HAN-FUN")},
                    .hidden_by_bitmask = true,
                    .list_state_element = nullptr,
                    .toggle = std::nullopt});
    return list;
}

} // namespace

const std::vector<Product>& products()
{
    // The language runs this initialisation once, even if several threads arrive together. As the
    // vector is constant from then on, the references and pointers handed out below stay valid
    // while the program runs.
    static const std::vector<Product> list = make_products();
    return list;
}

const Product& product_of(ProductKey key)
{
    for (const Product& product : products()) {
        if (product.key == key)
            return product;
    }
    // Reached when a key was added to the enum without a row in make_products, which the compiler
    // does not notice.
    throw std::logic_error("product key without a product");
}

// No name is accepted by two products, so the order of the test does not matter.
const Product* find_product(const QString& produ)
{
    for (const Product& product : products()) {
        // The whole name must match, case included, so "Comet Dect" finds nothing.
        if (product.names.contains(produ))
            return &product;
    }
    return nullptr;
}
