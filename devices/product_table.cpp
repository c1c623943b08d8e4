/*
 * Builds the two tables that say which menu entries a device gets: one row per product and one per
 * device kind. Shared entry lists are joined into longer ones at namespace scope, and the row
 * builders copy them into rows together with panel, slider range and separator. Each table is made
 * at the first call of its accessor and then stays unchanged, so references to rows remain valid.
 * That first call has to come after this file's globals are initialised, as the rows copy from
 * them. Lookups go through the finished tables and throw when no row fits.
 */
#include "devices/product_table.h"

#include "devices/device_operations.h"
#include "router/lamp.h"
#include "router/thermostat.h"

#include <stdexcept>

namespace {

// Newer entries come after a row's long-standing ones, so that those keep
// their places for users who know them.
constexpr ColorSubmenu no_submenu = ColorSubmenu::none;
// Shared by the entries that depend on this command, so a 400 answer to it concerns all of them
// together, whatever function each one needs.
constexpr const char* deviceinfos = "getdeviceinfos";

// Stands above the other lists because globals of one file are initialised from top to bottom: a
// list that joins this one has to be defined below it, or it would copy an unconstructed vector.
const std::vector<DeviceMenuEntry> history_entries = {{"Verlauf anzeigen",
                                                       show_history,
                                                       &DeviceFunctions::statistics,
                                                       no_submenu,
                                                       Change::none,
                                                       "getbasicdevicestats"}};

// Takes the first list by value, so a braced list can be extended in place, while the second is
// copied and shared lists stay as they are. The result keeps the order of the arguments, which is
// the order of the entries in the menu.
std::vector<DeviceMenuEntry> joined(std::vector<DeviceMenuEntry> first,
                                    const std::vector<DeviceMenuEntry>& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// The three readings need the energy meter, but the joined history entry keeps its own condition:
// a device with statistics and no meter is left with "Verlauf anzeigen" alone.
const std::vector<DeviceMenuEntry> power_meter_entries = joined({{"Leistung lesen",
                                                                  read_power,
                                                                  &DeviceFunctions::energy_meter,
                                                                  no_submenu,
                                                                  Change::none,
                                                                  "getswitchpower"},
                                                                 {"Energie lesen",
                                                                  read_energy,
                                                                  &DeviceFunctions::energy_meter,
                                                                  no_submenu,
                                                                  Change::none,
                                                                  "getswitchenergy"},
                                                                 {"Spannung lesen",
                                                                  read_voltage_entry,
                                                                  &DeviceFunctions::energy_meter,
                                                                  no_submenu,
                                                                  Change::none,
                                                                  deviceinfos}},
                                                                history_entries);

// Needs no function and names no command, so it is offered for each device of the rows that list
// it. Change::device makes it subject to the device lock.
const DeviceMenuEntry switch_over = {"An/Aus", givename, nullptr, no_submenu, Change::device};

// Starting and ending a mode carry the same needed function and the same command, so both appear
// and disappear together. The two reading entries have Change::none and thus stay usable while a
// thermostat is in holiday or summer mode.
const std::vector<DeviceMenuEntry> mode_entries = {
    {"Boost", boost, &DeviceFunctions::boost, no_submenu, Change::heating, "sethkrboost"},
    {"Fenster offen",
     window_open,
     &DeviceFunctions::window_open,
     no_submenu,
     Change::heating,
     "sethkrwindowopen"},
    {"Boost beenden",
     end_boost,
     &DeviceFunctions::boost,
     no_submenu,
     Change::heating,
     "sethkrboost"},
    {"Fenster offen beenden",
     end_window_open,
     &DeviceFunctions::window_open,
     no_submenu,
     Change::heating,
     "sethkrwindowopen"},
    {"Modus lesen", read_modes_entry, nullptr, no_submenu, Change::none, deviceinfos},
    {"Nächste Änderung lesen",
     read_next_change_entry,
     &DeviceFunctions::next_change,
     no_submenu,
     Change::none,
     deviceinfos},
};

// Already ends with the history entry. A row that joins this list must not join history_entries as
// well, or "Verlauf anzeigen" would stand in its menu twice.
const std::vector<DeviceMenuEntry> humidity_entries = joined({{"Luftfeuchtigkeit lesen",
                                                               read_humidity_entry,
                                                               &DeviceFunctions::humidity,
                                                               no_submenu,
                                                               Change::none,
                                                               deviceinfos}},
                                                             history_entries);

const DeviceMenuEntry button_presses = {"Letzten Tastendruck lesen",
                                        read_button_presses_entry,
                                        &DeviceFunctions::buttons,
                                        no_submenu,
                                        Change::none,
                                        deviceinfos};

// The fields left out take their defaults: no submenu, no change and no command, so a 400 answer
// does not withdraw this entry.
const DeviceMenuEntry alarm_in_words = {
    "Zustand lesen", read_alarm_words, &DeviceFunctions::alarm_in_words};

// These have no operation, because choosing them opens a submenu of colours. Code that runs
// entries has to look at the submenu field before it calls the operation, which is null here.
const std::vector<DeviceMenuEntry> color_entries = {
    {"Farbe", nullptr, &DeviceFunctions::color, ColorSubmenu::colors, Change::none, "setcolor"},
    {"Farbtemperatur",
     nullptr,
     &DeviceFunctions::color_temperature,
     ColorSubmenu::temperatures,
     Change::none,
     "setcolortemperature"},
};

// After a row's other entries, for everything that switches.
const std::vector<DeviceMenuEntry> on_off_entries = {
    {"Einschalten", switch_on, nullptr, no_submenu, Change::device},
    {"Ausschalten", switch_off, nullptr, no_submenu, Change::device}};

// Gives eight entries in this order: An/Aus, temperature, power, energy, voltage, history,
// Einschalten, Ausschalten. The temperature entry has no condition here, unlike the one of the
// plug kind row.
const std::vector<DeviceMenuEntry> switch_entries = joined(
    joined({switch_over, {"Temperatur-Sensor lesen", read_temperatur_sensor}}, power_meter_entries),
    on_off_entries);

// "Ziel-Temperatur festlegen" runs slider, so a row that uses this list also needs a panel and a
// slider range. The rows below get both, either directly or through their kind.
const std::vector<DeviceMenuEntry> heating_entries = {
    {"Temperatur-Sensor lesen", read_temperatur_sensor},
    {"Batterie lesen", read_battery},
    {"Ziel-Temperatur lesen", read_temperatur_heating},
    {"Ziel-Temperatur festlegen", slider, nullptr, no_submenu, Change::heating},
    {"HeizungAus", heating_off, nullptr, no_submenu, Change::heating},
};

// Five heating entries, six mode entries and the history make twelve, used alike by both
// thermostat products and the thermostat kind.
const std::vector<DeviceMenuEntry> thermostat_entries =
    joined(joined(heating_entries, mode_entries), history_entries);

// Fills what both sorts of row share and leaves product, kind, label and menu position at neutral
// values for the callers to set. The object name is kept as a bare pointer, so it must outlive the
// table, as string literals do.
DeviceRow row(const char* object_name,
              std::vector<DeviceMenuEntry> entries,
              Separator separator,
              std::optional<PanelSettings> panel = std::nullopt,
              std::optional<SliderRange> slider_range = std::nullopt)
{
    return {.product = nullptr,
            .kind = DeviceKind::none,
            .label = QString(),
            .object_name = object_name,
            .menu_position = 0,
            .entries = std::move(entries),
            .separator = separator,
            .panel = std::move(panel),
            .slider_range = slider_range};
}

// The submenu is labelled with the product's first name.
DeviceRow make_product_row(ProductKey key,
                           const char* object_name,
                           std::vector<DeviceMenuEntry> entries,
                           Separator separator,
                           std::optional<PanelSettings> panel = std::nullopt,
                           std::optional<SliderRange> slider_range = std::nullopt)
{
    DeviceRow made =
        row(object_name, std::move(entries), separator, std::move(panel), slider_range);
    // Stores the address, by which product_row later finds the row. The label is taken from the
    // first name, so a product needs at least one.
    made.product = &product_of(key);
    made.label = made.product->names.front();
    return made;
}

// Returns a fresh object at each call, since every row owns its panel. The range is not part of it
// and has to be given to the row separately.
PanelSettings thermostat_panel()
{
    return {QStringLiteral("Temperatur in Celsius"),
            read_target_temperature_start,
            set_temperatur_heating,
            QStringLiteral("set_temperatur_heating"),
            QStringLiteral("Ziel-Temperatur")};
}

PanelSettings brightness_panel()
{
    return {QStringLiteral("Helligkeit in %"),
            read_levelpercentage,
            brightness,
            QStringLiteral("brightness"),
            QStringLiteral("Helligkeit")};
}

std::vector<DeviceRow> make_product_rows()
{
    std::vector<DeviceRow> rows;
    rows.push_back(make_product_row(
        ProductKey::plug_200, "dect200menu", switch_entries, Separator::end_of_device_menu));
    rows.push_back(make_product_row(
        ProductKey::plug_210, "dect210menu", switch_entries, Separator::end_of_device_menu));
    rows.push_back(make_product_row(ProductKey::thermostat_301,
                                    "dect301menu",
                                    thermostat_entries,
                                    Separator::end_of_device_menu,
                                    thermostat_panel(),
                                    thermostat_range));
    // The history comes in with humidity_entries and therefore stands before the button entry,
    // which is wrapped in braces to make a list of one.
    rows.push_back(
        make_product_row(ProductKey::control_440,
                         "dect440menu",
                         joined(joined({{"Temperatur-Sensor lesen", read_temperatur_sensor},
                                        {"Batterie lesen", read_battery}},
                                       humidity_entries),
                                {button_presses}),
                         Separator::end_of_device_menu));
    // Brightness has no condition here because the row serves a single product. The kind row for
    // lamps asks for the level function instead, as its devices differ.
    rows.push_back(make_product_row(
        ProductKey::lamp_500,
        "dect500menu",
        joined(joined({switch_over, {"Helligkeit", slider, nullptr, no_submenu, Change::device}},
                      color_entries),
               on_off_entries),
        Separator::after_cascade_entry,
        brightness_panel(),
        percent_range));
    rows.push_back(make_product_row(ProductKey::comet_dect,
                                    "cometdectmenu",
                                    thermostat_entries,
                                    Separator::none,
                                    thermostat_panel(),
                                    thermostat_range));
    rows.push_back(make_product_row(ProductKey::hanfun,
                                    "hanfunmenu",
                                    {{"Alarm Status lesen", hunfun_status}, alarm_in_words},
                                    Separator::none));
    // Numbered only after all rows are in, so the order of the push_back calls alone decides: the
    // first plug gets 0, the last of the seven rows 6. A row inserted in between moves the later
    // ones along.
    for (std::size_t position = 0; position < rows.size(); ++position)
        rows[position].menu_position = position;
    return rows;
}

// The values the value panel takes for a kind: a lamp's brightness and a
// blind's position in percent, a thermostat's or heating group's target.
std::optional<SliderRange> kind_slider_range(DeviceKind kind)
{
    // A kind that gets a panel needs a case here too. Without one it falls to the default and its
    // row has a panel but no range.
    switch (kind) {
    case DeviceKind::lamp:
    case DeviceKind::blind:
        return percent_range;
    case DeviceKind::thermostat:
    case DeviceKind::heating_group:
        return thermostat_range;
    default:
        return std::nullopt;
    }
}

// A kind row's entries stand in its device submenus without a separator,
// except that each lamp is followed by one, as in the lamp product's submenu.
DeviceRow make_kind_row(DeviceKind kind,
                        const char* label,
                        const char* object_name,
                        std::vector<DeviceMenuEntry> entries,
                        std::optional<PanelSettings> panel = std::nullopt)
{
    // No range is passed on; it follows from the kind below. The label goes through fromUtf8
    // because names such as "Rollläden" hold characters beyond ASCII.
    DeviceRow made = row(object_name, std::move(entries), Separator::none, std::move(panel));
    made.kind = kind;
    made.label = QString::fromUtf8(label);
    made.slider_range = kind_slider_range(kind);
    if (kind == DeviceKind::lamp)
        made.separator = Separator::after_cascade_entry;
    return made;
}

// Entries of one kind go into one list here; an entry with `needs` shows only
// for the devices that have that function.
std::vector<DeviceRow> make_kind_rows()
{
    // A kind gathers devices with and without a sensor, hence the condition that the product rows'
    // entry of the same name does without.
    const DeviceMenuEntry temperature = {
        "Temperatur-Sensor lesen", read_temperatur_sensor, &DeviceFunctions::temperature};
    const DeviceMenuEntry battery = {"Batterie lesen", read_battery};
    const PanelSettings position_panel = {QStringLiteral("Position in % (100 = geschlossen)"),
                                          read_levelpercentage,
                                          set_blind_position,
                                          QStringLiteral("set_blind_position"),
                                          QStringLiteral("Position")};

    std::vector<DeviceRow> rows;
    rows.push_back(make_kind_row(DeviceKind::thermostat,
                                 "Heizkörperregler",
                                 "thermostatmenu",
                                 thermostat_entries,
                                 thermostat_panel()));
    rows.push_back(make_kind_row(
        DeviceKind::plug,
        "Steckdosen",
        "plugmenu",
        joined(joined({switch_over, temperature}, power_meter_entries), on_off_entries)));
    // The colour entries bring their own conditions, so a plain dimmable lamp gets An/Aus,
    // Helligkeit, Einschalten and Ausschalten, and one without a level loses Helligkeit too.
    rows.push_back(make_kind_row(
        DeviceKind::lamp,
        "Lampen",
        "lampmenu",
        joined(joined({switch_over,
                       {"Helligkeit", slider, &DeviceFunctions::level, no_submenu, Change::device}},
                      color_entries),
               on_off_entries),
        brightness_panel()));
    rows.push_back(make_kind_row(
        DeviceKind::alarm_sensor,
        "Melder",
        "alarmmenu",
        joined({{"Alarm Status lesen", alert_status}, alarm_in_words, battery, temperature},
               history_entries)));
    rows.push_back(make_kind_row(DeviceKind::meter_reader,
                                 "Stromzähler",
                                 "metermenu",
                                 {{"Zählerstand lesen", read_meter}, battery}));
    // Open, close and stop name one command and are withdrawn together after a 400. Setting the
    // position depends on another command, and reading it on none, so these two can remain.
    rows.push_back(make_kind_row(
        DeviceKind::blind,
        "Rollläden",
        "blindmenu",
        {{"Öffnen", open_blind, nullptr, no_submenu, Change::device, "setblind"},
         {"Schließen", close_blind, nullptr, no_submenu, Change::device, "setblind"},
         {"Stopp", stop_blind, nullptr, no_submenu, Change::device, "setblind"},
         {"Position festlegen", slider, nullptr, no_submenu, Change::device, "setlevelpercentage"},
         {"Position lesen", read_blind_position}},
        position_panel));
    rows.push_back(
        make_kind_row(DeviceKind::button,
                      "Taster",
                      "buttonmenu",
                      joined(joined({battery, temperature}, humidity_entries), {button_presses})));
    rows.push_back(make_kind_row(DeviceKind::temperature_sensor,
                                 "Sensoren",
                                 "sensormenu",
                                 joined({temperature}, history_entries)));
    // This row and the next must stay neighbours with the same label, because the numbering below
    // compares each row only with the one before it.
    rows.push_back(make_kind_row(
        DeviceKind::switch_group, "Gruppen", "groupmenu", joined({switch_over}, on_off_entries)));
    rows.push_back(make_kind_row(
        DeviceKind::heating_group,
        "Gruppen",
        "groupmenu",
        joined({{"Ziel-Temperatur lesen", read_temperatur_heating},
                {"Ziel-Temperatur festlegen", slider, nullptr, no_submenu, Change::heating},
                {"HeizungAus", heating_off, nullptr, no_submenu, Change::heating}},
               mode_entries),
        thermostat_panel()));
    // Rows of one label share their submenu.
    std::size_t menus = 0;
    // The number rises only where the label changes: thermostats get 0, plugs 1, and so on to the
    // sensors with 7. Both group rows get 8, so ten rows fill nine submenus.
    for (std::size_t position = 0; position < rows.size(); ++position) {
        if (position > 0 && rows[position].label != rows[position - 1].label)
            ++menus;
        rows[position].menu_position = menus;
    }
    return rows;
}

} // namespace

// The static local is built once, at the first call, and its initialisation is thread-safe.
// Callers may keep pointers to rows, since the vector never changes afterwards.
const std::vector<DeviceRow>& product_table()
{
    static const std::vector<DeviceRow> rows = make_product_rows();
    return rows;
}

const std::vector<DeviceRow>& kind_table()
{
    static const std::vector<DeviceRow> rows = make_kind_rows();
    return rows;
}

std::size_t kind_menu_count()
{
    // Positions never fall along the table, so the last row holds the highest: 8 + 1 = 9 submenus.
    return kind_table().back().menu_position + 1;
}

// Compares addresses, not contents: a copy of a Product finds no row and ends in the exception.
const DeviceRow& product_row(const Product& product)
{
    for (const DeviceRow& row : product_table()) {
        if (row.product == &product)
            return row;
    }
    throw std::logic_error("product without a row");
}

// Each kind has one row, so the first match is the only one. DeviceKind::none has no row and
// throws.
const DeviceRow& kind_row(DeviceKind kind)
{
    for (const DeviceRow& row : kind_table()) {
        if (row.kind == kind)
            return row;
    }
    throw std::logic_error("kind without a row");
}
