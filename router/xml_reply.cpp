#include "router/xml_reply.h"

#include "router/errors.h"

#include <cstring>
#include <set>
#include <string>

namespace {

constexpr unsigned int parse_options = pugi::parse_default | pugi::parse_ws_pcdata;

bool is_blank(const char* text)
{
    for (; *text; ++text) {
        if (!std::strchr(" \t\r\n", *text))
            return false;
    }
    return true;
}

// pugixml is lenient where XML is strict; these are the cases that matter for
// replies: stray text or several elements at top level, repeated attributes.
void check_well_formed(pugi::xml_document& doc)
{
    int elements = 0;
    for (pugi::xml_node node : doc.children()) {
        if (node.type() == pugi::node_element)
            ++elements;
        else if (node.type() == pugi::node_pcdata && !is_blank(node.value()))
            throw ReplyError("reply is not XML: text outside the root element");
    }
    if (elements != 1)
        throw ReplyError("reply is not XML: expected one root element");

    struct Walker : pugi::xml_tree_walker
    {
        bool for_each(pugi::xml_node& node) override
        {
            std::set<std::string> names;
            for (pugi::xml_attribute attribute : node.attributes()) {
                if (!names.insert(attribute.name()).second) {
                    repeated = attribute.name();
                    return false;
                }
            }
            return true;
        }
        std::string repeated;
    } walker;
    doc.traverse(walker);
    if (!walker.repeated.empty())
        throw ReplyError("reply is not XML: attribute '" + walker.repeated + "' repeated");
}

pugi::xml_document parse_buffer(const void* data, size_t size, pugi::xml_encoding encoding)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result result = doc.load_buffer(data, size, parse_options, encoding);
    if (!result)
        throw ReplyError(std::string("reply is not XML: ") + result.description() + " at byte " +
                         std::to_string(result.offset));
    check_well_formed(doc);
    return doc;
}

} // namespace

pugi::xml_document parse_xml_bytes(const QByteArray& bytes)
{
    return parse_buffer(bytes.constData(), size_t(bytes.size()), pugi::encoding_auto);
}

pugi::xml_document parse_xml_text(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return parse_buffer(utf8.constData(), size_t(utf8.size()), pugi::encoding_utf8);
}

QString node_name(pugi::xml_node node)
{
    return QString::fromUtf8(node.name());
}

QString attribute_text(pugi::xml_node node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

std::optional<QString> element_text(pugi::xml_node element)
{
    QString text;
    bool found = false;
    for (pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_element)
            break;
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            text += QString::fromUtf8(child.value());
            found = true;
        }
    }
    if (!found || text.isEmpty())
        return std::nullopt;
    return text;
}

pugi::xml_node first_element_named(const pugi::xml_document& doc, const char* name)
{
    return doc.find_node([name](pugi::xml_node node) {
        return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
    });
}
