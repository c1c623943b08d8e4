#pragma once

#include <optional>
#include <string>

namespace routersim {

// How the simulated router behaves where router firmware generations differ.
// old: before 7.24 (MD5 login only, no getdeviceinfos, no setblind); v7_5x:
// product names of 7.5x, both login methods; v8x: renamed products as 8.x
// lists them, the PBKDF2 challenge, a PBKDF2 response taken only with
// version=2, and a device that stays busy after a switch command; v8_2x: as
// 8.x, and the REST interface under /api/v0 besides the command page.
enum class Firmware
{
    old,
    v7_5x,
    v8x,
    v8_2x,
};

// The generations from 8.x on behave alike on the command page.
inline bool is_8x(Firmware firmware)
{
    return firmware == Firmware::v8x || firmware == Firmware::v8_2x;
}

// "old", "7.5x", "8.x" or "8.2x"; nothing for any other text.
inline std::optional<Firmware> firmware_from_text(const std::string& text)
{
    if (text == "old") {
        return Firmware::old;
    }
    if (text == "7.5x") {
        return Firmware::v7_5x;
    }
    if (text == "8.x") {
        return Firmware::v8x;
    }
    if (text == "8.2x") {
        return Firmware::v8_2x;
    }
    return std::nullopt;
}

} // namespace routersim
