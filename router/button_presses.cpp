#include "router/button_presses.h"

#include "router/errors.h"
#include "router/number_text.h"
#include "router/router_commands.h"
#include "router/xml_reply.h"

namespace {

QDateTime checked_time(qint64 seconds)
{
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds);
    if (!time.isValid())
        throw ReplyError("button press time out of range: " + std::to_string(seconds));
    return time;
}

} // namespace

std::vector<ButtonPress> parse_button_presses(const QByteArray& deviceinfos)
{
    const pugi::xml_document doc = parse_xml_bytes(deviceinfos);
    std::vector<ButtonPress> buttons;
    for (pugi::xml_node button : first_element_named(doc, "device").children("button")) {
        ButtonPress press{element_text(button.child("name")).value_or(QString()).trimmed(),
                          std::nullopt};
        const std::optional<qint64> pressed =
            parse_reading(element_text(button.child("lastpressedtimestamp")).value_or(QString()));
        if (pressed && *pressed > 0)
            press.last_pressed = checked_time(*pressed);
        buttons.push_back(press);
    }
    return buttons;
}

std::vector<ButtonPress> read_button_presses(RouterSession& session,
                                             const RouterIo& io,
                                             const QString& name,
                                             const QString& ain)
{
    const HttpReply reply = send_checked_command(
        session, io, QStringLiteral("getdeviceinfos"), {ain}, name, ain, BadRequest::not_supported);
    return parse_button_presses(reply.body);
}
