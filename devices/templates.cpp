#include "devices/templates.h"

#include "app/app_state.h"
#include "app/diagnostics.h"
#include "app/guard.h"
#include "app/main_window.h"
#include "devices/colored_menu.h"
#include "router/errors.h"
#include "router/router_commands.h"
#include "router/xml_reply.h"

TemplateRecord read_template_record(pugi::xml_node element)
{
    const pugi::xml_node name_element = element.child("name");
    if (!name_element)
        throw ReplyError("template element without name");
    return TemplateRecord{element_text(name_element).value_or(QString()),
                          attribute_text(element, "identifier")};
}

void templatelist(AppState& state)
{
    if (state.sid == no_session_id || state.router_budget.spent)
        return;
    const QString command = QStringLiteral("gettemplatelistinfos");
    const HttpReply reply = send_switchcmd(state, command);
    require_list_reply(reply, command);
    const pugi::xml_document doc = parse_xml_bytes(reply.body);
    for (pugi::xml_node element : doc.document_element().children("template")) {
        const TemplateRecord record = read_template_record(element);
        QAction* action = add_plain_action(state.templatemenu, record.name);
        set_entry_highlighted_text(action, QColor(Qt::black));
        connect_operation(action, state, QStringLiteral("Vorlage"), [&state, record] {
            givenametemplate(state, record.name, record.ain);
        });
    }
}

void givenametemplate(AppState& state, const QString& name, const QString& ain)
{
    send_change_command(state, QStringLiteral("applytemplate"), {ain}, name, ain);
    set_status_text(state, name + QStringLiteral(" ausgeführt"));
}
