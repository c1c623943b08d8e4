/*
 * Sends a toggle command and afterwards polls the device information until the device no longer
 * reports itself busy. The two steps are separate calls: the toggle's reply is only logged, and
 * the resulting state comes from the polling.
 */
#include "router/switch.h"

#include "router/router_commands.h"

#include <chrono>

namespace {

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
    // Both values come from the same reply, so the state belongs to that busy flag. Without a
    // txbusy element the device counts as not busy.
    return {first_element_text(xml, QStringLiteral("state")),
            first_element_text(xml, QStringLiteral("txbusy")) == u"1"};
}

} // namespace

void send_toggle(RouterSession& session,
                 const RouterIo& io,
                 const ToggleCommand& toggle,
                 const QString& name,
                 const QString& ain)
{
    const HttpReply reply =
        send_switchcmd(session, io, toggle.command, QStringList{ain} + toggle.values_after_ain);
    write_reply_diagnostics(io, reply, name, ain);
}

std::optional<QString>
read_state_when_settled(RouterSession& session, const RouterIo& io, const QString& ain)
{
    SwitchedState reported = read_switched_state(session, io, ain);
    // A limit of 3 allows up to four requests with three pauses between them. If the device is
    // still busy then, the last reported state is returned.
    for (int retry = 0; reported.busy && retry < session.busy_retry_limit; ++retry) {
        io.pause(std::chrono::milliseconds(session.busy_retry_interval_ms));
        reported = read_switched_state(session, io, ain);
    }
    return reported.state;
}
