#include "router/blind.h"

#include "router/number_text.h"
#include "router/router_commands.h"

namespace {

QString target_value(BlindTarget target)
{
    switch (target) {
    case BlindTarget::open:
        return QStringLiteral("open");
    case BlindTarget::close:
        return QStringLiteral("close");
    case BlindTarget::stop:
        break;
    }
    return QStringLiteral("stop");
}

} // namespace

void set_blind(RouterSession& session,
               const RouterIo& io,
               const QString& name,
               const QString& ain,
               BlindTarget target)
{
    send_checked_command(session,
                         io,
                         QStringLiteral("setblind"),
                         {ain, target_value(target)},
                         name,
                         ain,
                         BadRequest::not_supported);
}

void set_blind_level(RouterSession& session,
                     const RouterIo& io,
                     const QString& name,
                     const QString& ain,
                     const QString& percent)
{
    send_checked_command(session,
                         io,
                         QStringLiteral("setlevelpercentage"),
                         {ain, percent},
                         name,
                         ain,
                         BadRequest::not_supported);
}

int read_position_percent(RouterSession& session,
                          const RouterIo& io,
                          const QString& name,
                          const QString& ain)
{
    return parse_integer_reply(
        read_device_value(session, io, name, ain, "levelcontrol", "levelpercentage"));
}
