/*
 * Reads sensor values by sending a command through the shared router helpers and adding only the
 * unit, range check or element name here. Temperature has a command of its own, while humidity,
 * alarm state and the element walk take their values from the device information XML.
 */
#include "router/sensors.h"

#include "router/errors.h"
#include "router/router_commands.h"
#include "router/xml_reply.h"

#include <cstring>
#include <vector>

double read_temperature(RouterSession& session,
                        const RouterIo& io,
                        const QString& name,
                        const QString& ain)
{
    // The floating-point divisor keeps the tenth: a reply of 215 gives 21.5.
    return read_integer_command(session, io, QStringLiteral("gettemperature"), name, ain) / 10.0;
}

std::optional<int> read_relative_humidity(const QByteArray& deviceinfos)
{
    const pugi::xml_document doc = parse_xml_bytes(deviceinfos);
    // On a null pugixml node child() gives a null node again, so a missing humidity element
    // reaches element_reading just as a missing rel_humidity does.
    const std::optional<qint64> value =
        element_reading(first_element_named(doc, "humidity").child("rel_humidity"));
    if (!value)
        return std::nullopt;
    if (*value < 0 || *value > 100)
        throw ReplyError("humidity out of range: " + std::to_string(*value));
    return int(*value);
}

std::optional<int>
read_humidity(RouterSession& session, const RouterIo& io, const QString& name, const QString& ain)
{
    return read_relative_humidity(read_newer_deviceinfos(session, io, name, ain));
}

QString read_alert_state(RouterSession& session,
                         const RouterIo& io,
                         const QString& name,
                         const QString& ain)
{
    return read_device_value(session, io, name, ain, "alert", "state").trimmed();
}

void read_each_element(RouterSession& session,
                       const RouterIo& io,
                       const QString& ain,
                       const char* element_name,
                       const std::function<void(const QString&)>& on_text)
{
    const HttpReply reply = send_switchcmd(session, io, QStringLiteral("getdeviceinfos"), {ain});
    const pugi::xml_document doc = parse_xml_text(reply_text(reply));
    // These are handles into doc, which has to outlive them.
    std::vector<pugi::xml_node> found;
    doc.find_node([&found, element_name](pugi::xml_node node) {
        if (node.type() == pugi::node_element && std::strcmp(node.name(), element_name) == 0)
            found.push_back(node);
        // False tells find_node to go on, so it walks the whole tree and collects each match
        // instead of stopping at the first.
        return false;
    });
    for (pugi::xml_node element : found) {
        const std::optional<QString> text = element_text(element);
        if (!text)
            throw ReplyError(std::string("element ") + element_name + " without text");
        router_out(io, *text);
        on_text(*text);
    }
}
