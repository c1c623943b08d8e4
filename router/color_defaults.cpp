/*
 * Reads the router's colour defaults into named colours with sorted shades and a list of colour
 * temperatures. Each number passes through one range check, and any failure throws, so a caller
 * gets a complete result or none.
 */
#include "router/color_defaults.h"

#include "router/errors.h"
#include "router/number_text.h"
#include "router/xml_reply.h"

#include <algorithm>

namespace {

// Both limits are inclusive. The range is tested on the 64-bit value, so a huge number cannot wrap
// into range when it is narrowed to int.
int number_attribute(pugi::xml_node node, const char* name, int lowest, int highest)
{
    const std::optional<qint64> value = parse_reading(attribute_text(node, name));
    if (!value || *value < lowest || *value > highest)
        throw ReplyError(std::string("colour default: ") + name + " missing or out of range");
    return int(*value);
}

// The sort index is kept beside each shade only until the order is settled, then dropped.
std::vector<ColorShade> shades_of(pugi::xml_node hs)
{
    std::vector<std::pair<int, ColorShade>> indexed;
    for (pugi::xml_node color : hs.children("color")) {
        ColorShade shade{number_attribute(color, "hue", 0, 359),
                         number_attribute(color, "sat", 0, 255),
                         std::nullopt};
        // Brightness may be absent, but one that is present must be in range or the whole reply is
        // rejected.
        if (color.attribute("val"))
            shade.value = number_attribute(color, "val", 0, 255);
        indexed.emplace_back(number_attribute(color, "sat_index", 0, 255), shade);
    }
    // Shades with the same index keep their document order. The comparison looks at the index
    // alone, as ColorShade defines no ordering.
    std::stable_sort(indexed.begin(), indexed.end(), [](const auto& left, const auto& right) {
        return left.first < right.first;
    });
    std::vector<ColorShade> shades;
    for (const auto& entry : indexed)
        shades.push_back(entry.second);
    return shades;
}

NamedColor named_color(pugi::xml_node hs)
{
    // Some firmware puts the name on a line of its own.
    const QString name = element_text(hs.child("name")).value_or(QString()).trimmed();
    // A missing name element, an empty one and one of white space alone all end up here.
    if (name.isEmpty())
        throw ReplyError("colour default without a name");
    NamedColor color{name, shades_of(hs)};
    if (color.shades.empty())
        throw ReplyError("colour default " + name.toStdString() + " has no shades");
    return color;
}

} // namespace

ColorDefaults parse_color_defaults(const QByteArray& reply)
{
    constexpr int lowest_kelvin = 1000;
    constexpr int highest_kelvin = 10000;
    const pugi::xml_document doc = parse_xml_bytes(reply);
    const pugi::xml_node root = doc.document_element();
    // Another XML document would otherwise pass as empty defaults, because looking up children of
    // a missing pugixml node finds nothing instead of failing.
    if (node_name(root) != u"colordefaults")
        throw ReplyError("reply is not the colour defaults: root element " +
                         node_name(root).toStdString());
    ColorDefaults defaults;
    // For the same reason a reply without hsdefaults or temperaturedefaults is accepted and leaves
    // that list empty.
    for (pugi::xml_node hs : root.child("hsdefaults").children("hs"))
        defaults.colors.push_back(named_color(hs));
    for (pugi::xml_node temp : root.child("temperaturedefaults").children("temp"))
        defaults.temperatures_kelvin.push_back(
            number_attribute(temp, "value", lowest_kelvin, highest_kelvin));
    return defaults;
}
