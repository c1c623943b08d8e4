#include "devices/product_table.h"

#include "devices/device_operations.h"
#include "router/readings.h"

#include <stdexcept>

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

// The submenu is labelled with the product's first name.
ProductRow row(const char* object_name,
               std::vector<DeviceMenuEntry> entries,
               Separator separator,
               std::optional<PanelSettings> panel = std::nullopt)
{
    return {.product = nullptr,
            .label = QString(),
            .object_name = object_name,
            .menu_position = 0,
            .entries = std::move(entries),
            .separator = separator,
            .panel = std::move(panel)};
}

PanelSettings thermostat_panel()
{
    return {QStringLiteral("Temperatur in Celsius"),
            read_target_temperature_start,
            set_temperatur_heating,
            QStringLiteral("set_temperatur_heating")};
}

// In the order of products().
std::vector<ProductRow> make_rows()
{
    std::vector<ProductRow> rows;
    rows.push_back(row("dect200menu", switch_entries, Separator::end_of_device_menu));
    rows.push_back(row("dect210menu", switch_entries, Separator::end_of_device_menu));
    rows.push_back(
        row("dect301menu", thermostat_entries, Separator::end_of_device_menu, thermostat_panel()));
    rows.push_back(
        row("dect440menu",
            {{"Temperatur-Sensor lesen", read_temperatur_sensor}, {"Batterie lesen", read_battery}},
            Separator::end_of_device_menu));
    rows.push_back(row("dect500menu",
                       {{"An/Aus", givename}, {"Helligkeit", slider}},
                       Separator::after_cascade_entry,
                       PanelSettings{QStringLiteral("Helligkeit in %"),
                                     read_levelpercentage,
                                     brightness,
                                     QStringLiteral("brightness")}));
    rows.push_back(row("cometdectmenu", thermostat_entries, Separator::none, thermostat_panel()));
    rows.push_back(row("hanfunmenu", {{"Alarm Status lesen", hunfun_status}}, Separator::none));
    for (std::size_t position = 0; position < rows.size(); ++position) {
        const Product& product = products().at(position);
        rows[position].product = &product;
        rows[position].label = product.names.front();
        rows[position].menu_position = position;
    }
    return rows;
}

} // namespace

const std::vector<ProductRow>& product_table()
{
    static const std::vector<ProductRow> rows = make_rows();
    return rows;
}

const ProductRow& product_row(const Product& product)
{
    for (const ProductRow& row : product_table()) {
        if (row.product == &product)
            return row;
    }
    throw std::logic_error("product without a row");
}
