#include "router/routines.h"

#include "router/errors.h"
#include "router/router_commands.h"
#include "router/xml_reply.h"

std::vector<RoutineRecord> parse_routine_list(const QByteArray& body)
{
    const pugi::xml_document doc = parse_xml_bytes(body);
    std::vector<RoutineRecord> routines;
    for (pugi::xml_node trigger : doc.document_element().children("trigger")) {
        const pugi::xml_node name = trigger.child("name");
        if (!name)
            throw ReplyError("trigger element without name");
        routines.push_back({element_text(name).value_or(QString()),
                            attribute_text(trigger, "identifier"),
                            attribute_text(trigger, "active") == u"1"});
    }
    return routines;
}

std::vector<RoutineRecord> read_routine_list(RouterSession& session, const RouterIo& io)
{
    const QString command = QStringLiteral("gettriggerlistinfos");
    const HttpReply reply = send_switchcmd(session, io, command);
    require_list_reply(reply, command);
    return parse_routine_list(reply.body);
}

void set_routine_active(RouterSession& session,
                        const RouterIo& io,
                        const RoutineRecord& routine,
                        bool active)
{
    send_checked_command(session,
                         io,
                         QStringLiteral("settriggeractive"),
                         {routine.ain, active ? QStringLiteral("1") : QStringLiteral("0")},
                         routine.name,
                         routine.ain,
                         BadRequest::not_supported);
}
