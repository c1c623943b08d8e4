#pragma once

#include <QString>

namespace pugi {
class xml_node;
}
struct AppState;

struct TemplateRecord
{
    QString name;
    QString ain;
};

// What one `template` element of the template list says. Throws ReplyError
// when it has no `name` element.
TemplateRecord read_template_record(pugi::xml_node element);

// Fills "Vorlage" from the router's template list; skipped once start-up
// has spent its time for router requests, which has been reported then.
void templatelist(AppState& state);

// Applies one template on the router.
void givenametemplate(AppState& state, const QString& name, const QString& ain);
