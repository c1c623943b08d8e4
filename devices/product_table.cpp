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

ToggleCommand switch_toggle()
{
    return {QStringLiteral("setswitchtoggle"), {}};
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
    rows.push_back({QStringLiteral("FRITZ!DECT 200"),
                    "dect200menu",
                    &AppState::dect200menu,
                    {QStringLiteral("FRITZ!DECT 200"), QStringLiteral("FRITZ!Smart Energy 200")},
                    false,
                    true,
                    "switch",
                    switch_entries,
                    Separator::end_of_device_menu,
                    switch_toggle(),
                    std::nullopt});
    rows.push_back({QStringLiteral("FRITZ!DECT 210"),
                    "dect210menu",
                    &AppState::dect210menu,
                    {QStringLiteral("FRITZ!DECT 210"), QStringLiteral("FRITZ!Smart Energy 210")},
                    false,
                    true,
                    "switch",
                    switch_entries,
                    Separator::end_of_device_menu,
                    switch_toggle(),
                    std::nullopt});
    rows.push_back({QStringLiteral("FRITZ!DECT 301"),
                    "dect301menu",
                    &AppState::dect301menu,
                    {QStringLiteral("FRITZ!DECT 301"), QStringLiteral("FRITZ!Smart Thermo 301")},
                    false,
                    false,
                    "",
                    thermostat_entries,
                    Separator::end_of_device_menu,
                    std::nullopt,
                    thermostat_panel()});
    rows.push_back(
        {QStringLiteral("FRITZ!DECT 440"),
         "dect440menu",
         &AppState::dect440menu,
         {QStringLiteral("FRITZ!DECT 440"), QStringLiteral("FRITZ!Smart Control 440")},
         false,
         false,
         "",
         {{"Temperatur-Sensor lesen", read_temperatur_sensor}, {"Batterie lesen", read_battery}},
         Separator::end_of_device_menu,
         std::nullopt,
         std::nullopt});
    rows.push_back({QStringLiteral("FRITZ!DECT 500"),
                    "dect500menu",
                    &AppState::dect500menu,
                    {QStringLiteral("FRITZ!DECT 500"), QStringLiteral("FRITZ!Smart Light 500")},
                    true,
                    true,
                    "simpleonoff",
                    {{"An/Aus", givename}, {"Helligkeit", slider}},
                    Separator::after_cascade_entry,
                    ToggleCommand{QStringLiteral("setsimpleonoff"), {QStringLiteral("2")}},
                    PanelSettings{{0.0, 100.0, 1.0, QStringLiteral("Helligkeit in %")},
                                  read_levelpercentage,
                                  brightness,
                                  QStringLiteral("brightness")}});
    rows.push_back({QStringLiteral("Comet DECT"),
                    "cometdectmenu",
                    &AppState::cometdectmenu,
                    {QStringLiteral("Comet DECT")},
                    true,
                    false,
                    "",
                    thermostat_entries,
                    Separator::none,
                    std::nullopt,
                    thermostat_panel()});
    rows.push_back({QStringLiteral("HAN-FUN"),
                    "hanfunmenu",
                    &AppState::hanfunmenu,
                    {QStringLiteral("HAN-FUN")},
                    true,
                    false,
                    "",
                    {{"Alarm Status lesen", hunfun_status}},
                    Separator::none,
                    std::nullopt,
                    std::nullopt});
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
