#include "router/device_list.h"

#include "router/errors.h"
#include "router/router_commands.h"
#include "router/xml_reply.h"

#include <chrono>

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
std::optional<QString> list_state(const Product& product, pugi::xml_node element)
{
    return element_text(element.child(product.list_state_element).child("state"));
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
    read(const Product& product, const DeviceRecord& device, pugi::xml_node element);

private:
    RouterSession& m_session;
    const RouterIo& m_io;
    bool m_ask_router = true;
};

std::optional<QString>
StateReader::read(const Product& product, const DeviceRecord& device, pugi::xml_node element)
{
    if (!m_ask_router)
        return list_state(product, element);
    try {
        const HttpReply reply =
            send_switchcmd(m_session, m_io, QStringLiteral("getdeviceinfos"), {device.ain});
        if (!is_success(reply.status))
            return list_state(product, element);
        const std::optional<QString> reported =
            first_element_text(reply_text(reply), QStringLiteral("state"));
        return reported ? reported : list_state(product, element);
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
    return list_state(product, element);
}

// What the router reports of a switched device.
struct SwitchedState
{
    std::optional<QString> state;
    bool busy = false;
};

SwitchedState read_switched_state(RouterSession& session, const RouterIo& io, const QString& ain)
{
    const HttpReply reply = send_switchcmd(session, io, QStringLiteral("getdeviceinfos"), {ain});
    const QString xml = reply_text(reply);
    return {first_element_text(xml, QStringLiteral("state")),
            first_element_text(xml, QStringLiteral("txbusy")) == u"1"};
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

void read_device_list(RouterSession& session,
                      const RouterIo& io,
                      const std::function<void(const ListedDevice&)>& on_device)
{
    const pugi::xml_document doc = read_list(session, io, QStringLiteral("getdevicelistinfos"));
    StateReader states(session, io);
    for (pugi::xml_node element : doc.document_element().children("device")) {
        ListedDevice listed;
        listed.record = read_device_record(element);
        if (listed.record.present != u"1")
            continue;
        listed.product = find_product(listed.record.produ);
        if (!listed.product)
            continue;
        if (listed.product->hidden_by_bitmask && listed.record.functionbitmask == u"1")
            continue;
        if (listed.product->coloured_by_state)
            listed.state = states.read(*listed.product, listed.record, element);
        on_device(listed);
    }
}

std::optional<QString>
read_state_when_settled(RouterSession& session, const RouterIo& io, const QString& ain)
{
    SwitchedState reported = read_switched_state(session, io, ain);
    for (int retry = 0; reported.busy && retry < session.busy_retry_limit; ++retry) {
        io.pause(std::chrono::milliseconds(session.busy_retry_interval_ms));
        reported = read_switched_state(session, io, ain);
    }
    return reported.state;
}
