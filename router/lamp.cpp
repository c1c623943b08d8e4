/*
 * Reads and sets a lamp's brightness, colour and colour temperature through router commands. The
 * setters turn their values into text and leave sending and checking to send_checked_command,
 * where the BadRequest argument chooses how a 400 is understood. The default colours are parsed
 * strictly: one bad value among those read throws ReplyError and discards the whole reply, while
 * surplus entries are only counted and then logged by read_color_defaults. Brightness and colour
 * modes are read leniently instead and fall back to 0 or to no mode.
 */
#include "router/lamp.h"

#include "router/errors.h"
#include "router/number_text.h"
#include "router/router_commands.h"
#include "router/xml_reply.h"

#include <algorithm>
#include <cmath>

namespace {

// Lamps take a new colour at once.
const QString no_fade = QStringLiteral("0");

// Both bounds are allowed values. The range is checked while the number is still 64 bits wide, so
// 4294967296 is refused instead of turning into 0 as an int.
int number_attribute(pugi::xml_node node, const char* name, int lowest, int highest)
{
    const std::optional<qint64> value = parse_reading(attribute_text(node, name));
    if (!value || *value < lowest || *value > highest)
        throw ReplyError(std::string("colour default: ") + name + " missing or out of range");
    return int(*value);
}

// Sorts by sat_index before cutting to most_shades, so the order in the XML does not decide which
// shades are kept. With sat_index 3, 1, 4, 2 the shades 1, 2 and 3 stay and `left_out` grows by
// one. Shades that are cut have been checked all the same, so a bad one still throws.
std::vector<ColorShade> shades_of(pugi::xml_node hs, qint64& left_out)
{
    std::vector<std::pair<int, ColorShade>> indexed;
    for (pugi::xml_node color : hs.children("color")) {
        ColorShade shade{number_attribute(color, "hue", 0, 359),
                         number_attribute(color, "sat", 0, 255),
                         std::nullopt};
        // A missing brightness is accepted, but one that is present must be in range.
        if (color.attribute("val"))
            shade.value = number_attribute(color, "val", 0, 255);
        indexed.emplace_back(number_attribute(color, "sat_index", 0, 255), shade);
    }
    // Stable, so shades with the same sat_index keep the order of the reply.
    std::stable_sort(indexed.begin(), indexed.end(), [](const auto& left, const auto& right) {
        return left.first < right.first;
    });
    std::vector<ColorShade> shades;
    for (const auto& entry : indexed) {
        if (qsizetype(shades.size()) < most_shades)
            shades.push_back(entry.second);
        else
            ++left_out;
    }
    return shades;
}

// `shades_left_out` is a running total over all colours, so it is added to and not reset here.
NamedColor named_color(pugi::xml_node hs, qint64& shades_left_out)
{
    // Some firmware puts the name on a line of its own.
    const QString name = element_text(hs.child("name")).value_or(QString()).trimmed();
    if (name.isEmpty())
        throw ReplyError("colour default without a name");
    NamedColor color{name, shades_of(hs, shades_left_out)};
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
    // Compared first, so that another XML reply is reported as such and not taken for an empty
    // list of colours.
    if (node_name(root) != u"colordefaults")
        throw ReplyError("reply is not the colour defaults: root element " +
                         node_name(root).toStdString());
    ColorDefaults defaults;
    // Colours past the limit are counted without being read: of 14, the last two give
    // colors_left_out = 2, and neither errors nor surplus shades in them matter. A missing
    // hsdefaults is a null node without children and leaves the list empty.
    for (pugi::xml_node hs : root.child("hsdefaults").children("hs")) {
        if (qsizetype(defaults.colors.size()) < most_colors)
            defaults.colors.push_back(named_color(hs, defaults.shades_left_out));
        else
            ++defaults.colors_left_out;
    }
    // As with the colours, a temperature past the limit is counted but not checked.
    for (pugi::xml_node temp : root.child("temperaturedefaults").children("temp")) {
        if (qsizetype(defaults.temperatures_kelvin.size()) < most_color_temperatures)
            defaults.temperatures_kelvin.push_back(
                number_attribute(temp, "value", lowest_kelvin, highest_kelvin));
        else
            ++defaults.temperatures_left_out;
    }
    return defaults;
}

double read_levelpercentage(RouterSession& session, const RouterIo& io, const QString& ain)
{
    const std::optional<QString> text =
        read_deviceinfos(session, io, ain, QStringLiteral("levelpercentage"));
    if (!text)
        return 0.0;
    bool ok = false;
    const double level = text->toDouble(&ok);
    return ok && std::isfinite(level) ? level : 0.0;
}

// `percent` goes out as the text it is, without a check here. `name` is not among the command's
// parameters, which are only the ain and the percentage.
void set_level_percentage(RouterSession& session,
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
                         BadRequest::refused);
}

ColorModes read_color_control(pugi::xml_node control)
{
    constexpr int hue_saturation_bit = 1;
    constexpr int temperature_bit = 4;
    // Each bit is tested by itself: 5 is 1 + 4 and offers both ways, 4 only the temperature.
    // Without a readable number the value is 0, which offers neither.
    const qint64 modes = parse_reading(attribute_text(control, "supported_modes")).value_or(0);
    return ColorModes{(modes & hue_saturation_bit) != 0, (modes & temperature_bit) != 0};
}

ColorModes read_color_modes(const QByteArray& deviceinfos)
{
    // `doc` owns the nodes, so it must live until read_color_control has returned; the result
    // holds only plain values.
    const pugi::xml_document doc = parse_xml_bytes(deviceinfos);
    return read_color_control(first_element_named(doc, "colorcontrol"));
}

ColorDefaults read_color_defaults(RouterSession& session,
                                  const RouterIo& io,
                                  const QString& name,
                                  const QString& ain)
{
    const HttpReply reply = send_checked_command(session,
                                                 io,
                                                 QStringLiteral("getcolordefaults"),
                                                 {ain},
                                                 name,
                                                 ain,
                                                 BadRequest::not_supported);
    ColorDefaults defaults;
    // The function works on references to locals, and the counters are read right after it, so
    // in_background must not return before the function has finished.
    io.in_background([&defaults, &reply] { defaults = parse_color_defaults(reply.body); });
    // The surplus is only logged; the shortened lists are still returned as a valid result.
    if (defaults.colors_left_out > 0 || defaults.shades_left_out > 0 ||
        defaults.temperatures_left_out > 0)
        router_err(io,
                   QStringLiteral("getcolordefaults for %1: %2 colours beyond %3, %4 shades beyond "
                                  "%5 a colour and %6 colour temperatures beyond %7 left out")
                       .arg(name)
                       .arg(defaults.colors_left_out)
                       .arg(most_colors)
                       .arg(defaults.shades_left_out)
                       .arg(most_shades)
                       .arg(defaults.temperatures_left_out)
                       .arg(most_color_temperatures));
    return defaults;
}

// Sends only hue and saturation: shade.value, the brightness belonging to the shade, is not passed
// on.
void set_color(RouterSession& session,
               const RouterIo& io,
               const QString& name,
               const QString& ain,
               const ColorShade& shade)
{
    send_checked_command(
        session,
        io,
        QStringLiteral("setcolor"),
        {ain, QString::number(shade.hue), QString::number(shade.saturation), no_fade},
        name,
        ain,
        BadRequest::not_supported);
}

// `kelvin` is sent without a range check; values from ColorDefaults have passed the one in
// parse_color_defaults.
void set_color_temperature(
    RouterSession& session, const RouterIo& io, const QString& name, const QString& ain, int kelvin)
{
    send_checked_command(session,
                         io,
                         QStringLiteral("setcolortemperature"),
                         {ain, QString::number(kelvin), no_fade},
                         name,
                         ain,
                         BadRequest::not_supported);
}
