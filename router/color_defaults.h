#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// One shade of a default colour, as setcolor takes it: hue 0 to 359 degrees,
// saturation 0 to 255. `value` is the brightness the router shows it with,
// which not every firmware reports.
struct ColorShade
{
    int hue = 0;
    int saturation = 0;
    std::optional<int> value;
};

// A default colour by its German name, its shades from the most saturated on.
struct NamedColor
{
    QString name;
    std::vector<ColorShade> shades;
};

// The reply of getcolordefaults: the named colours in the router's order and
// the colour temperatures in kelvin, as setcolortemperature takes them.
struct ColorDefaults
{
    std::vector<NamedColor> colors;
    std::vector<int> temperatures_kelvin;
};

// Throws ReplyError for a reply that is not XML, a colour without a name or
// shades, and a hue, saturation or temperature that is no number in range.
ColorDefaults parse_color_defaults(const QByteArray& reply);
