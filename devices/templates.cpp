#include "devices/templates.h"

#include "app/app_state.h"
#include "app/diagnostics.h"
#include "app/guard.h"
#include "app/main_window.h"
#include "devices/colored_menu.h"
#include "router/errors.h"
#include "router/router_commands.h"
#include "router/xml_reply.h"

void templatelist(AppState& state)
{
    if (state.sid == no_session_id)
        return;
    const HttpReply reply = send_switchcmd(state, QStringLiteral("gettemplatelistinfos"));
    const pugi::xml_document doc = parse_xml_bytes(reply.body);
    for (pugi::xml_node element : doc.document_element().children("template")) {
        const pugi::xml_node name_element = element.child("name");
        if (!name_element)
            throw ReplyError("template element without name");
        const QString name = element_text(name_element).value_or(QString());
        const QString ain = attribute_text(element, "identifier");
        QAction* action = add_plain_action(state.templatemenu, name);
        set_entry_highlighted_text(action, QColor(Qt::black));
        connect_operation(action, state, QStringLiteral("Vorlage"), [&state, name, ain] {
            givenametemplate(state, name, ain);
        });
    }
}

void givenametemplate(AppState& state, const QString& name, const QString& ain)
{
    send_change_command(state, QStringLiteral("applytemplate"), {ain}, name, ain);
    set_status_text(state, name + QStringLiteral(" ausgeführt"));
}
