#include "devices/product_table.h"

#include "app/app_state.h"
#include "devices/device_operations.h"
#include "devices/value_panel.h"

namespace {

const std::vector<DeviceMenuEntry> switch_entries = {
    {"An/Aus", givename},
    {"Temperatur-Sensor lesen", read_temperatur_sensor},
};

const std::vector<DeviceMenuEntry> thermostat_entries = {
    {"Temperatur-Sensor lesen", read_temperatur_sensor},
    {"Batterie lesen", read_battery},
    {"Ziel-Temperatur lesen", read_temperatur_heating},
    {"Ziel-Temperatur festlegen", slider},
    {"HeizungAus", heating_off},
};

// The plugs 200 and 210 differ only in their names.
ProductRow switch_row(const QString& label,
                      const char* object_name,
                      ColoredMenu* AppState::*menu,
                      const QString& new_name)
{
    return {.label = label,
            .object_name = object_name,
            .menu = menu,
            .products = {label, new_name},
            .hidden_by_bitmask = false,
            .coloured_by_state = true,
            .list_state_element = "switch",
            .entries = switch_entries,
            .separator = Separator::end_of_device_menu,
            .toggle = ToggleCommand{QStringLiteral("setswitchtoggle"), {}},
            .panel = std::nullopt};
}

PanelSettings thermostat_panel()
{
    return {{8.0, 28.0, 0.5, QStringLiteral("Temperatur in Celsius")},
            read_temperatur_heating_slider,
            set_temperatur_heating,
            QStringLiteral("set_temperatur_heating")};
}

std::vector<ProductRow> make_rows()
{
    std::vector<ProductRow> rows;
    rows.push_back(switch_row(QStringLiteral("FRITZ!DECT 200"),
                              "dect200menu",
                              &AppState::dect200menu,
                              QStringLiteral("FRITZ!Smart Energy 200")));
    rows.push_back(switch_row(QStringLiteral("FRITZ!DECT 210"),
                              "dect210menu",
                              &AppState::dect210menu,
                              QStringLiteral("FRITZ!Smart Energy 210")));
    rows.push_back(
        {.label = QStringLiteral("FRITZ!DECT 301"),
         .object_name = "dect301menu",
         .menu = &AppState::dect301menu,
         .products = {QStringLiteral("FRITZ!DECT 301"), QStringLiteral("FRITZ!Smart Thermo 301")},
         .hidden_by_bitmask = false,
         .coloured_by_state = false,
         .list_state_element = "",
         .entries = thermostat_entries,
         .separator = Separator::end_of_device_menu,
         .toggle = std::nullopt,
         .panel = thermostat_panel()});
    rows.push_back(
        {.label = QStringLiteral("FRITZ!DECT 440"),
         .object_name = "dect440menu",
         .menu = &AppState::dect440menu,
         .products = {QStringLiteral("FRITZ!DECT 440"), QStringLiteral("FRITZ!Smart Control 440")},
         .hidden_by_bitmask = false,
         .coloured_by_state = false,
         .list_state_element = "",
         .entries = {{"Temperatur-Sensor lesen", read_temperatur_sensor},
                     {"Batterie lesen", read_battery}},
         .separator = Separator::end_of_device_menu,
         .toggle = std::nullopt,
         .panel = std::nullopt});
    rows.push_back(
        {.label = QStringLiteral("FRITZ!DECT 500"),
         .object_name = "dect500menu",
         .menu = &AppState::dect500menu,
         .products = {QStringLiteral("FRITZ!DECT 500"), QStringLiteral("FRITZ!Smart Light 500")},
         .hidden_by_bitmask = true,
         .coloured_by_state = true,
         .list_state_element = "simpleonoff",
         .entries = {{"An/Aus", givename}, {"Helligkeit", slider}},
         .separator = Separator::after_cascade_entry,
         .toggle = ToggleCommand{QStringLiteral("setsimpleonoff"), {QStringLiteral("2")}},
         .panel = PanelSettings{{0.0, 100.0, 1.0, QStringLiteral("Helligkeit in %")},
                                read_levelpercentage,
                                brightness,
                                QStringLiteral("brightness")}});
    rows.push_back({.label = QStringLiteral("Comet DECT"),
                    .object_name = "cometdectmenu",
                    .menu = &AppState::cometdectmenu,
                    .products = {QStringLiteral("Comet DECT")},
                    .hidden_by_bitmask = true,
                    .coloured_by_state = false,
                    .list_state_element = "",
                    .entries = thermostat_entries,
                    .separator = Separator::none,
                    .toggle = std::nullopt,
                    .panel = thermostat_panel()});
    rows.push_back({.label = QStringLiteral("HAN-FUN"),
                    .object_name = "hanfunmenu",
                    .menu = &AppState::hanfunmenu,
                    .products = {QStringLiteral("HAN-FUN")},
                    .hidden_by_bitmask = true,
                    .coloured_by_state = false,
                    .list_state_element = "",
                    .entries = {{"Alarm Status lesen", hunfun_status}},
                    .separator = Separator::none,
                    .toggle = std::nullopt,
                    .panel = std::nullopt});
    return rows;
}

} // namespace

const std::vector<ProductRow>& product_table()
{
    static const std::vector<ProductRow> rows = make_rows();
    return rows;
}

// No name is accepted by two rows, so the order of the test does not matter.
const ProductRow* find_product(const QString& produ)
{
    for (const ProductRow& row : product_table()) {
        if (row.products.contains(produ))
            return &row;
    }
    return nullptr;
}
