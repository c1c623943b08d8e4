#include "devices/device_menus.h"

#include "app/app_state.h"
#include "app/diagnostics.h"
#include "app/guard.h"
#include "devices/colored_menu.h"
#include "devices/product_table.h"
#include "router/errors.h"
#include "router/router_commands.h"
#include "router/xml_reply.h"

namespace {

QString child_element_text(pugi::xml_node device, const char* name)
{
    const pugi::xml_node child = device.child(name);
    if (!child)
        throw ReplyError(std::string("device element without ") + name);
    return element_text(child).value_or(QString());
}

bool is_success(long status)
{
    return status >= 200 && status < 300;
}

// The state as the device list itself carries it: routers before 7.24 have
// no state request, and a busy router may not answer it in time.
std::optional<QString> list_state(const ProductRow& row, pugi::xml_node element)
{
    return element_text(element.child(row.list_state_element).child("state"));
}

// Reads each switch's and lamp's state during one filling pass. A router
// that does not answer one state request in time is not asked again, so a
// stalled router costs one time-out, not one per device.
class StateReader
{
public:
    explicit StateReader(AppState& state)
        : m_state(state)
    {}

    std::optional<QString>
    read(const ProductRow& row, const DeviceRecord& device, pugi::xml_node element);

private:
    AppState& m_state;
    bool m_ask_router = true;
};

std::optional<QString>
StateReader::read(const ProductRow& row, const DeviceRecord& device, pugi::xml_node element)
{
    if (!m_ask_router)
        return list_state(row, element);
    try {
        const HttpReply reply =
            send_switchcmd(m_state, QStringLiteral("getdeviceinfos"), {device.ain});
        if (!is_success(reply.status))
            return list_state(row, element);
        const std::optional<QString> reported =
            first_element_text(reply_text(reply), QStringLiteral("state"));
        return reported ? reported : list_state(row, element);
    } catch (const NetworkError& error) {
        m_ask_router = false;
        write_err(
            m_state,
            QStringLiteral("state of %1 (%2) and later devices taken from the device list: %3")
                .arg(device.name, device.ain, QString::fromUtf8(error.what())));
    } catch (const KivaroError& error) {
        write_err(m_state,
                  QStringLiteral("state of %1 (%2) taken from the device list: %3")
                      .arg(device.name, device.ain, QString::fromUtf8(error.what())));
    }
    return list_state(row, element);
}

void add_device_entries(AppState& state,
                        const ProductRow& row,
                        const DeviceRecord& device,
                        std::optional<QColor> colour)
{
    ColoredMenu* product_menu = state.*row.menu;
    auto* device_menu = new QMenu(product_menu);
    device_menu->setTearOffEnabled(false);
    device_menu->setSeparatorsCollapsible(false);
    QAction* cascade = add_plain_submenu(product_menu, device.name, device_menu);
    cascade->setProperty(entry_ain_property, device.ain);
    if (colour)
        set_entry_background(cascade, *colour);
    if (row.separator == Separator::after_cascade_entry)
        product_menu->addSeparator();

    for (const DeviceMenuEntry& entry : row.entries) {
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
    const QString command = QStringLiteral("getdevicelistinfos");
    const HttpReply reply = send_switchcmd(state, command);
    require_list_reply(reply, command);
    const pugi::xml_document doc = parse_xml_bytes(reply.body);
    StateReader states(state);
    for (pugi::xml_node element : doc.document_element().children("device")) {
        const DeviceRecord device = read_device_record(element);
        if (device.present != u"1")
            continue;
        const ProductRow* row = find_product(device.produ);
        if (!row)
            continue;
        if (row->hidden_by_bitmask && device.functionbitmask == u"1")
            continue;
        std::optional<QColor> colour;
        if (row->coloured_by_state)
            colour = state_colour(states.read(*row, device, element));
        add_device_entries(state, *row, device, colour);
    }
}
