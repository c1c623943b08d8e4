#include "devices/device_menus.h"

#include "app/app_state.h"
#include "app/diagnostics.h"
#include "app/guard.h"
#include "devices/colored_menu.h"
#include "devices/device_operations.h"
#include "devices/value_panel.h"
#include "router/errors.h"
#include "router/router_commands.h"
#include "router/xml_reply.h"

#include <vector>

namespace {

using DeviceOperation = void (*)(AppState&, const QString&, const QString&, const QString&);

struct Entry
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

struct ProductRow
{
    const char* product;
    ColoredMenu* AppState::*menu;
    bool hidden_by_bitmask;
    bool coloured_by_state;
    std::vector<Entry> entries;
    Separator separator;
};

const std::vector<Entry> switch_entries = {
    {"An/Aus", givename},
    {"Temperatur-Sensor lesen", read_temperatur_sensor},
};

const std::vector<Entry> thermostat_entries = {
    {"Temperatur-Sensor lesen", read_temperatur_sensor},
    {"Batterie lesen", read_battery},
    {"Ziel-Temperatur lesen", read_temperatur_heating},
    {"Ziel-Temperatur festlegen", slider},
    {"HeizungAus", heating_off},
};

// In the order the product names are tested.
const std::vector<ProductRow>& product_table()
{
    static const std::vector<ProductRow> rows = {
        {"FRITZ!DECT 200",
         &AppState::dect200menu,
         false,
         true,
         switch_entries,
         Separator::end_of_device_menu},
        {"FRITZ!DECT 210",
         &AppState::dect210menu,
         false,
         true,
         switch_entries,
         Separator::end_of_device_menu},
        {"FRITZ!DECT 301",
         &AppState::dect301menu,
         false,
         false,
         thermostat_entries,
         Separator::end_of_device_menu},
        {"Comet DECT", &AppState::cometdectmenu, true, false, thermostat_entries, Separator::none},
        {"HAN-FUN",
         &AppState::hanfunmenu,
         true,
         false,
         {{"Alarm Status lesen", hunfun_status}},
         Separator::none},
        {"FRITZ!DECT 440",
         &AppState::dect440menu,
         false,
         false,
         {{"Temperatur-Sensor lesen", read_temperatur_sensor}, {"Batterie lesen", read_battery}},
         Separator::end_of_device_menu},
        {"FRITZ!DECT 500",
         &AppState::dect500menu,
         true,
         true,
         {{"An/Aus", givename}, {"Helligkeit", slider}},
         Separator::after_cascade_entry},
    };
    return rows;
}

const ProductRow* find_product(const QString& produ)
{
    for (const ProductRow& row : product_table()) {
        if (produ == QString::fromUtf8(row.product))
            return &row;
    }
    return nullptr;
}

QString child_element_text(pugi::xml_node device, const char* name)
{
    const pugi::xml_node child = device.child(name);
    if (!child)
        throw ReplyError(std::string("device element without ") + name);
    return element_text(child).value_or(QString());
}

// A state request that fails colours nothing but hides no device: old
// routers refuse it with 400, and one slow reply must not empty the menus.
std::optional<QColor> read_state_colour(AppState& state, const DeviceRecord& device)
{
    try {
        return state_colour(read_deviceinfos(state, device.ain, QStringLiteral("state")));
    } catch (const KivaroError& error) {
        write_err(state,
                  QStringLiteral("state of %1 (%2) unknown: %3")
                      .arg(device.name, device.ain, QString::fromUtf8(error.what())));
        return std::nullopt;
    }
}

void add_device_entries(AppState& state, const ProductRow& row, const DeviceRecord& device)
{
    std::optional<QColor> colour;
    if (row.coloured_by_state)
        colour = read_state_colour(state, device);

    ColoredMenu* product_menu = state.*row.menu;
    auto* device_menu = new QMenu(product_menu);
    device_menu->setTearOffEnabled(false);
    device_menu->setSeparatorsCollapsible(false);
    QAction* cascade = add_plain_submenu(product_menu, device.name, device_menu);
    if (colour)
        set_entry_background(cascade, *colour);
    if (row.separator == Separator::after_cascade_entry)
        product_menu->addSeparator();

    for (const Entry& entry : row.entries) {
        QAction* action = device_menu->addAction(QString::fromUtf8(entry.label));
        const DeviceOperation operation = entry.operation;
        const QString what = QStringLiteral("%1 (%2)").arg(action->text(), device.name);
        connect_operation(action, state, what, [&state, operation, device] {
            operation(state, device.name, device.ain, device.produ);
        });
    }
    if (row.separator == Separator::end_of_device_menu)
        device_menu->addSeparator();
}

} // namespace

DeviceRecord read_device_record(pugi::xml_node device)
{
    DeviceRecord record;
    record.name = child_element_text(device, "name");
    record.present = child_element_text(device, "present");
    record.ain = attribute_text(device, "identifier");
    record.produ = attribute_text(device, "productname");
    record.functionbitmask = attribute_text(device, "functionbitmask");
    return record;
}

std::optional<QColor> state_colour(const std::optional<QString>& state)
{
    if (state == QStringLiteral("1"))
        return state_on_colour;
    if (state == QStringLiteral("0"))
        return state_off_colour;
    return std::nullopt;
}

void devlist(AppState& state)
{
    if (state.sid == no_session_id)
        return;
    const HttpReply reply = send_switchcmd(state, QStringLiteral("getdevicelistinfos"));
    const pugi::xml_document doc = parse_xml_bytes(reply.body);
    for (pugi::xml_node element : doc.document_element().children("device")) {
        const DeviceRecord device = read_device_record(element);
        if (device.present != u"1")
            continue;
        const ProductRow* row = find_product(device.produ);
        if (!row)
            continue;
        if (row->hidden_by_bitmask && device.functionbitmask == u"1")
            continue;
        add_device_entries(state, *row, device);
    }
}
