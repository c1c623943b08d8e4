#pragma once

#include "router/router_session.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <pugixml.hpp>
#include <vector>

// Lamps: brightness, colour, colour temperature and the router's default
// colours. The colour commands are newer ones: each logs the reply, and a
// 400 (firmware without the command) throws CommandNotSupported, another
// error status CommandRefused.

// A lamp's brightness in percent; 0 when the router does not give it as a number.
double read_levelpercentage(RouterSession& session, const RouterIo& io, const QString& ain);

// setlevelpercentage; logs the reply and throws CommandRefused when the
// router refuses.
void set_level_percentage(RouterSession& session,
                          const RouterIo& io,
                          const QString& name,
                          const QString& ain,
                          const QString& percent);

// Which of the ways to set a lamp's colour the router offers for it, from the
// supported_modes bits of its colorcontrol element (1: hue and saturation,
// 4: colour temperature). A lamp without colorcontrol offers neither.
struct ColorModes
{
    bool color = false;
    bool temperature = false;
};
ColorModes read_color_modes(const QByteArray& deviceinfos);
// The same from a colorcontrol element; a null node offers neither.
ColorModes read_color_control(pugi::xml_node control);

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
    // Left out beyond what a router sends (below).
    qint64 colors_left_out = 0;
    qint64 shades_left_out = 0;
    qint64 temperatures_left_out = 0;
};

// What a router sends: 12 named colours of three shades each, and nine or
// ten colour temperatures (by firmware).
inline constexpr qsizetype most_colors = 12;
inline constexpr qsizetype most_shades = 3;
inline constexpr qsizetype most_color_temperatures = 10;

// Colours, shades (the most saturated kept) and temperatures past the most a
// router sends are left out and counted. Throws ReplyError for a reply that
// is not XML, a colour without a name or shades, and a hue, saturation or
// temperature that is no number in range.
ColorDefaults parse_color_defaults(const QByteArray& reply);

// getcolordefaults, asked with the lamp whose submenu is opened, read through
// io.in_background; what was left out is one line on io.err.
ColorDefaults read_color_defaults(RouterSession& session,
                                  const RouterIo& io,
                                  const QString& name,
                                  const QString& ain);

// setcolor with a default colour's shade, setcolortemperature with one of
// its temperatures; the lamp takes either at once.
void set_color(RouterSession& session,
               const RouterIo& io,
               const QString& name,
               const QString& ain,
               const ColorShade& shade);
void set_color_temperature(RouterSession& session,
                           const RouterIo& io,
                           const QString& name,
                           const QString& ain,
                           int kelvin);
