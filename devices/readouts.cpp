#include "app/app_state.h"
#include "app/diagnostics.h"
#include "app/main_window.h"
#include "devices/device_operations.h"
#include "devices/number_text.h"
#include "router/errors.h"
#include "router/router_commands.h"
#include "router/xml_reply.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int heating_off_value = 253;

int read_integer_command(AppState& state,
                         const QString& command,
                         const QString& name,
                         const QString& ain)
{
    const HttpReply reply = send_switchcmd(state, command, {ain});
    write_reply_diagnostics(state, reply, name, ain);
    return parse_integer_reply(reply_text(reply));
}

// Every element of that name, in document order; each one's text replaces
// the status line, so the last one stays.
void show_each_element(AppState& state,
                       const QString& ain,
                       const char* element_name,
                       const std::function<QString(const QString&)>& status_text)
{
    const HttpReply reply = send_switchcmd(state, QStringLiteral("getdeviceinfos"), {ain});
    const pugi::xml_document doc = parse_xml_text(reply_text(reply));
    std::vector<pugi::xml_node> found;
    doc.find_node([&found, element_name](pugi::xml_node node) {
        if (node.type() == pugi::node_element && std::strcmp(node.name(), element_name) == 0)
            found.push_back(node);
        return false;
    });
    for (pugi::xml_node element : found) {
        const std::optional<QString> text = element_text(element);
        if (!text)
            throw ReplyError(std::string("element ") + element_name + " without text");
        write_out(state, *text);
        set_status_text(state, status_text(*text));
    }
}

} // namespace

void read_temperatur_sensor(AppState& state,
                            const QString& name,
                            const QString& ain,
                            const QString& /*produ*/)
{
    cleanscreen(state);
    const int tenths = read_integer_command(state, QStringLiteral("gettemperature"), name, ain);
    set_status_text(state,
                    name + QStringLiteral(" hat ") + number_text(tenths / 10.0) +
                        QStringLiteral(" Celsius"));
}

void read_temperatur_heating(AppState& state,
                             const QString& name,
                             const QString& ain,
                             const QString& /*produ*/)
{
    cleanscreen(state);
    int half_degrees = read_integer_command(state, QStringLiteral("gethkrtsoll"), name, ain);
    if (half_degrees == heating_off_value)
        half_degrees = 0;
    set_status_text(state,
                    name + QStringLiteral(" hat ") + number_text(half_degrees / 2.0) +
                        QStringLiteral(" Celsius"));
}

void read_battery(AppState& state,
                  const QString& name,
                  const QString& ain,
                  const QString& /*produ*/)
{
    cleanscreen(state);
    show_each_element(state, ain, "battery", [&name](const QString& text) {
        return name + QStringLiteral(" hat ") + text + QStringLiteral(" % Batterie");
    });
}

void hunfun_status(AppState& state,
                   const QString& name,
                   const QString& ain,
                   const QString& /*produ*/)
{
    cleanscreen(state);
    show_each_element(state, ain, "state", [&name](const QString& text) {
        return name + QStringLiteral("-Alarm-Status ") + text;
    });
}

void heating_off(AppState& state, const QString& name, const QString& ain, const QString& /*produ*/)
{
    send_change_command(
        state, QStringLiteral("sethkrtsoll"), {ain, QString::number(heating_off_value)}, name, ain);
    set_status_text(state, name + QStringLiteral(" wurde ausgeschaltet."));
}
