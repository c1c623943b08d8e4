/*
 * Fetches the template list as one document and passes its templates on one at a time, up to a
 * fixed cap.
 */
#include "router/template_list.h"

#include "router/errors.h"
#include "router/router_commands.h"
#include "router/xml_reply.h"

TemplateRecord read_template_record(pugi::xml_node element)
{
    const pugi::xml_node name_element = element.child("name");
    if (!name_element)
        throw ReplyError("template element without name");
    // An element with an empty name is accepted and gives an empty string; only a missing one
    // throws.
    return TemplateRecord{element_text(name_element).value_or(QString()),
                          attribute_text(element, "identifier")};
}

void read_template_list(RouterSession& session,
                        const RouterIo& io,
                        const std::function<void(const TemplateRecord&)>& on_template)
{
    const pugi::xml_document doc = read_list(session, io, QStringLiteral("gettemplatelistinfos"));
    int templates = 0;
    for (pugi::xml_node element : doc.document_element().children("template")) {
        // Templates past the cap are counted but not read, so a nameless one there does not throw.
        // With 1003 templates, 1000 are handed on and 3 reported.
        if (++templates <= most_templates)
            on_template(read_template_record(element));
    }
    if (templates > most_templates)
        router_err(io,
                   QStringLiteral("template list: %1 templates beyond %2 left out")
                       .arg(templates - most_templates)
                       .arg(most_templates));
}
