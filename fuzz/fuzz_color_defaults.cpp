/*
 * Feeds the input to parse_color_defaults and checks the limits of what it accepts; a KivaroError
 * counts as a rejection and skips the checks.
 */
#include "fuzz/fuzz_support.h"
#include "router/lamp.h"

// The colour defaults read as the colour submenus read them, up to the menus.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    parse_or_reject([&] {
        const ColorDefaults defaults = parse_color_defaults(input_bytes(data, size));
        for (const NamedColor& color : defaults.colors) {
            if (color.name.isEmpty() || color.shades.empty())
                broken_promise("colour read without a name or shades", color.name);
            for (const ColorShade& shade : color.shades) {
                // Both ends are allowed: hue 359 passes, while 360 is a finding.
                if (shade.hue < 0 || shade.hue > 359 || shade.saturation < 0 ||
                    shade.saturation > 255)
                    broken_promise("colour shade read out of range", color.name);
            }
        }
        // Bounds are inclusive here as well, so 1000 and 10000 pass; an empty list is accepted.
        for (const int kelvin : defaults.temperatures_kelvin) {
            if (kelvin < 1000 || kelvin > 10000)
                broken_promise("colour temperature read out of range", QString::number(kelvin));
        }
    });
    return 0;
}
