#pragma once

#include "router/router_session.h"

#include <QString>

#include <functional>

namespace pugi {
class xml_node;
}

struct TemplateRecord
{
    QString name;
    QString ain;
};

// What one `template` element of the template list says. Throws ReplyError
// when it has no `name` element.
TemplateRecord read_template_record(pugi::xml_node element);

// More templates than a router keeps; the ones after them are left out with
// one diagnostic line.
inline constexpr int most_templates = 1000;

// Reads the router's template list and hands each template to on_template,
// in the list's order. An element that cannot be read throws ReplyError once
// the templates before it have been handed on; an error status throws
// ReplyError before the body is read.
void read_template_list(RouterSession& session,
                        const RouterIo& io,
                        const std::function<void(const TemplateRecord&)>& on_template);
