#include "router/device_list.h"

#include "router/errors.h"
#include "router/offers.h"
#include "router/router_commands.h"
#include "router/xml_reply.h"

#include <string_view>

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
std::optional<QString> list_state(const char* state_element, pugi::xml_node element)
{
    return element_text(element.child(state_element).child("state"));
}

bool is_list_entry(pugi::xml_node node)
{
    const std::string_view name = node.name();
    return node.type() == pugi::node_element && (name == "device" || name == "group");
}

// Reads each switch's and lamp's state during one pass over the list. A
// router that does not answer one state request in time is not asked again,
// so a stalled router costs one time-out, not one per device.
class StateReader
{
public:
    StateReader(RouterSession& session, const RouterIo& io)
        : m_session(session)
        , m_io(io)
    {}

    std::optional<QString>
    read(const char* state_element, const DeviceRecord& device, pugi::xml_node element);

private:
    RouterSession& m_session;
    const RouterIo& m_io;
    bool m_ask_router = true;
};

std::optional<QString>
StateReader::read(const char* state_element, const DeviceRecord& device, pugi::xml_node element)
{
    if (!m_ask_router)
        return list_state(state_element, element);
    try {
        const HttpReply reply =
            send_switchcmd(m_session, m_io, QStringLiteral("getdeviceinfos"), {device.ain});
        if (!is_success(reply.status))
            return list_state(state_element, element);
        const std::optional<QString> reported =
            first_element_text(reply_text(reply), QStringLiteral("state"));
        return reported ? reported : list_state(state_element, element);
    } catch (const NetworkError& error) {
        m_ask_router = false;
        router_err(
            m_io,
            QStringLiteral("state of %1 (%2) and later devices taken from the device list: %3")
                .arg(device.name, device.ain, QString::fromUtf8(error.what())));
    } catch (const KivaroError& error) {
        router_err(m_io,
                   QStringLiteral("state of %1 (%2) taken from the device list: %3")
                       .arg(device.name, device.ain, QString::fromUtf8(error.what())));
    }
    return list_state(state_element, element);
}

bool shown_by_product(const ListedDevice& listed)
{
    return !(listed.product->hidden_by_bitmask && listed.record.functionbitmask == u"1");
}

// A unit is labelled with its device entry's name: that is the name the user
// gives the device in the router's web interface, while a unit may keep a
// default such as "FRITZ!DECT #11".
void take_device_entry(DeviceRecord& record, pugi::xml_node device_entry)
{
    record.battery_ain = attribute_text(device_entry, "identifier");
    const QString name = element_text(device_entry.child("name")).value_or(QString());
    if (!name.isEmpty())
        record.name = name;
}

bool shown_by_kind(ListedDevice& listed, pugi::xml_node devicelist, pugi::xml_node element)
{
    if (listed.record.ain.isEmpty())
        return false;
    listed.kind = device_kind(element);
    if (listed.kind == DeviceKind::none)
        return false;
    if (const pugi::xml_node device_entry = unit_device_entry(devicelist, element))
        take_device_entry(listed.record, device_entry);
    return true;
}

// Accepted by a product or of a kind, whether present or not; the seven
// products are known by the names of their device entries only.
bool is_accepted(ListedDevice& listed, pugi::xml_node devicelist, pugi::xml_node element)
{
    if (node_name(element) == u"device")
        listed.product = find_product(listed.record.produ);
    return listed.product ? shown_by_product(listed) : shown_by_kind(listed, devicelist, element);
}

// Where the list holds the state of a device whose switching state is read;
// null for the others.
const char* switching_state_element(const ListedDevice& listed)
{
    if (listed.product)
        return listed.product->list_state_element;
    return kind_switches(listed.kind) ? on_off_state_element(listed.record.capabilities.on_off)
                                      : nullptr;
}

// Boost, open window and colours only where the router takes them.
void take_offers(DeviceFunctions& can, const Offers& offers)
{
    can.boost = can.thermostat && offers.boost;
    can.window_open = can.thermostat && offers.window_open;
    can.color = can.color && offers.color;
    can.color_temperature = can.color_temperature && offers.color_temperature;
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
    record.battery_ain = record.ain;
    record.capabilities = read_capabilities(device);
    record.locks = read_device_locks(device);
    record.alarm_kind = alarm_kind(device);
    return record;
}

pugi::xml_document read_device_list(RouterSession& session,
                                    const RouterIo& io,
                                    const std::function<void(const ListedDevice&)>& on_device)
{
    pugi::xml_document doc = read_list(session, io, QStringLiteral("getdevicelistinfos"));
    const pugi::xml_node devicelist = doc.document_element();
    const std::optional<FirmwareVersion> firmware =
        parse_firmware_version(attribute_text(devicelist, "fwversion"));
    StateReader states(session, io);
    int entries = 0;
    for (pugi::xml_node element : devicelist.children()) {
        if (!is_list_entry(element))
            continue;
        if (++entries > most_device_list_entries)
            continue;
        ListedDevice listed;
        listed.record = read_device_record(element);
        take_offers(listed.record.capabilities,
                    offered_functions(element, firmware, session.unsupported_commands));
        if (listed.record.present != u"1" || !is_accepted(listed, devicelist, element))
            continue;
        if (const char* state_element = switching_state_element(listed))
            listed.state = states.read(state_element, listed.record, element);
        on_device(listed);
    }
    if (entries > most_device_list_entries)
        router_err(io,
                   QStringLiteral("device list: %1 entries beyond %2 left out")
                       .arg(entries - most_device_list_entries)
                       .arg(most_device_list_entries));
    return doc;
}

void for_each_list_entry(
    pugi::xml_node devicelist,
    const std::function<void(const ListedDevice&, pugi::xml_node element)>& on_entry)
{
    int entries = 0;
    for (pugi::xml_node element : devicelist.children()) {
        if (!is_list_entry(element) || ++entries > most_device_list_entries)
            continue;
        ListedDevice listed;
        listed.record = read_device_record(element);
        if (!is_accepted(listed, devicelist, element))
            continue;
        if (const char* state_element = switching_state_element(listed))
            listed.state = list_state(state_element, element);
        on_entry(listed, element);
    }
}
