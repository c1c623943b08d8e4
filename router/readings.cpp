/*
 * Reads single values of one device from the router and converts them to the units the program
 * shows. Commands that answer with a bare integer go through read_integer_command; values inside
 * the XML of getdeviceinfos are picked out by element name. Scaling comes last, in the public
 * functions. Nothing is cached here: each call sends its own request, and the reply's status is
 * not examined before the text is parsed.
 */
#include "router/readings.h"

#include "router/errors.h"
#include "router/number_text.h"
#include "router/router_commands.h"
#include "router/xml_reply.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// What gethkrtsoll reports, and sethkrtsoll takes, for "heating off".
constexpr int heating_off_value = 253;
// Where the value panel starts for a thermostat that is off: its lowest target.
constexpr double lowest_target_degrees = 8.0;

// The router counts targets in half degrees.
double target_degrees(int half_degrees, double when_off)
{
    // The off value must be caught before the division, or it would read as 126.5 degrees.
    // Dividing by 2.0 keeps the half: 43 becomes 21.5.
    return half_degrees == heating_off_value ? when_off : half_degrees / 2.0;
}

int read_integer_command(RouterSession& session,
                         const RouterIo& io,
                         const QString& command,
                         const QString& name,
                         const QString& ain)
{
    // The reply is logged before it is parsed, so a text that parse_integer_reply rejects is
    // already in the output when ReplyError is thrown.
    const HttpReply reply = send_switchcmd(session, io, command, {ain});
    write_reply_diagnostics(io, reply, name, ain);
    return parse_integer_reply(reply_text(reply));
}

// The text of `child` inside the first `parent` element of the device's
// information, e.g. alert/state.
QString read_device_value(RouterSession& session,
                          const RouterIo& io,
                          const QString& name,
                          const QString& ain,
                          const char* parent,
                          const char* child)
{
    const HttpReply reply = send_switchcmd(session, io, QStringLiteral("getdeviceinfos"), {ain});
    const pugi::xml_document doc = parse_xml_text(reply_text(reply));
    // In pugixml the child of an empty node is again an empty node, so a missing parent needs no
    // test of its own here.
    const std::optional<QString> text = element_text(first_element_named(doc, parent).child(child));
    // White space alone counts as missing. The text is returned untrimmed, though:
    // parse_integer_reply tolerates the space, and read_alert_state trims for itself.
    if (!text || text->trimmed().isEmpty())
        throw ReplyError(std::string("device information without ") + parent + '/' + child);
    router_out(io, *text);
    router_out(io, name + u' ' + ain);
    return *text;
}

int read_integer_value(RouterSession& session,
                       const RouterIo& io,
                       const QString& name,
                       const QString& ain,
                       const char* parent,
                       const char* child)
{
    return parse_integer_reply(read_device_value(session, io, name, ain, parent, child));
}

} // namespace

double read_temperature(RouterSession& session,
                        const RouterIo& io,
                        const QString& name,
                        const QString& ain)
{
    // The divisor is a double to keep the tenths: 215 gives 21.5, where integer division would
    // give 21.
    return read_integer_command(session, io, QStringLiteral("gettemperature"), name, ain) / 10.0;
}

double read_target_temperature(RouterSession& session,
                               const RouterIo& io,
                               const QString& name,
                               const QString& ain)
{
    return target_degrees(
        read_integer_command(session, io, QStringLiteral("gethkrtsoll"), name, ain), 0.0);
}

double read_target_temperature_start(RouterSession& session, const RouterIo& io, const QString& ain)
{
    const HttpReply reply = send_switchcmd(session, io, QStringLiteral("gethkrtsoll"), {ain});
    // Unlike read_target_temperature, this writes no reply lines, and 253 becomes 8.0 instead of
    // 0, so that the start value lies inside thermostat_range.
    return target_degrees(parse_integer_reply(reply_text(reply)), lowest_target_degrees);
}

void switch_heating_off(RouterSession& session,
                        const RouterIo& io,
                        const QString& name,
                        const QString& ain)
{
    // The values leave out sid, which command_url puts between the two: ain, sid, then param=253.
    send_change_command(session,
                        io,
                        QStringLiteral("sethkrtsoll"),
                        {ain, QString::number(heating_off_value)},
                        name,
                        ain);
}

double read_levelpercentage(RouterSession& session, const RouterIo& io, const QString& ain)
{
    const std::optional<QString> text =
        read_deviceinfos(session, io, ain, QStringLiteral("levelpercentage"));
    if (!text)
        return 0.0;
    bool ok = false;
    const double level = text->toDouble(&ok);
    return ok && std::isfinite(level) ? level : 0.0;
}

void read_each_element(RouterSession& session,
                       const RouterIo& io,
                       const QString& ain,
                       const char* element_name,
                       const std::function<void(const QString&)>& on_text)
{
    const HttpReply reply = send_switchcmd(session, io, QStringLiteral("getdeviceinfos"), {ain});
    const pugi::xml_document doc = parse_xml_text(reply_text(reply));
    std::vector<pugi::xml_node> found;
    // The predicate returns false for every node, which makes find_node walk the whole tree
    // instead of stopping at the first match. The matches are collected in document order.
    doc.find_node([&found, element_name](pugi::xml_node node) {
        if (node.type() == pugi::node_element && std::strcmp(node.name(), element_name) == 0)
            found.push_back(node);
        return false;
    });
    // With no match the loop does not run: on_text is not called and nothing is thrown. The nodes
    // point into doc, which has to outlive this loop.
    for (pugi::xml_node element : found) {
        const std::optional<QString> text = element_text(element);
        if (!text)
            throw ReplyError(std::string("element ") + element_name + " without text");
        router_out(io, *text);
        on_text(*text);
    }
}

QString read_alert_state(RouterSession& session,
                         const RouterIo& io,
                         const QString& name,
                         const QString& ain)
{
    return read_device_value(session, io, name, ain, "alert", "state").trimmed();
}

double
read_energy_kwh(RouterSession& session, const RouterIo& io, const QString& name, const QString& ain)
{
    // The count is parsed as an int, so the largest reading is 2147483647 Wh; a larger one throws
    // ReplyError. 1234567 gives 1234.567.
    return read_integer_value(session, io, name, ain, "powermeter", "energy") / 1000.0;
}

int read_position_percent(RouterSession& session,
                          const RouterIo& io,
                          const QString& name,
                          const QString& ain)
{
    return read_integer_value(session, io, name, ain, "levelcontrol", "levelpercentage");
}
