/*
 * Decides which optional commands a device is offered, from the fields in its list entry, the
 * router's firmware and the commands already refused.
 */
#include "router/offers.h"

#include "router/errors.h"
#include "router/lamp.h"

#include <QStringList>

namespace {

constexpr FirmwareVersion timed_modes_since{7, 20};

bool firmware_takes_timed_modes(const std::optional<FirmwareVersion>& firmware)
{
    // Versions compare by major, then minor: 7.20 and 8.0 pass, 7.19 does not.
    return !firmware || *firmware >= timed_modes_since;
}

ColorModes color_modes(pugi::xml_node entry)
{
    try {
        return read_color_control(entry.child("colorcontrol"));
    } catch (const ReplyError&) {
        // A malformed colorcontrol costs the device only its colour entries; boost and open window
        // are still judged.
        return {};
    }
}

} // namespace

std::optional<FirmwareVersion> parse_firmware_version(const QString& text)
{
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.size() < 2)
        return std::nullopt;
    bool major_ok = false;
    bool minor_ok = false;
    // Only the last two parts count, so 113.07.57 and 7.57 both give 7 and 57.
    const FirmwareVersion version{parts[parts.size() - 2].toInt(&major_ok),
                                  parts.back().toInt(&minor_ok)};
    if (!major_ok || !minor_ok || version.major < 0 || version.minor < 0)
        return std::nullopt;
    return version;
}

Offers offered_functions(pugi::xml_node entry,
                         const std::optional<FirmwareVersion>& router_firmware,
                         const std::set<QString>& refused)
{
    const pugi::xml_node hkr = entry.child("hkr");
    const bool timed_modes = firmware_takes_timed_modes(router_firmware);
    const ColorModes modes = color_modes(entry);
    // Both colour entries hang on this command too, so its refusal withdraws them together.
    const bool defaults = !refused.contains(color_defaults_command);
    // The values fill Offers by position, so their order must follow the struct's fields.
    return Offers{
        timed_modes && hkr.child("boostactive") && !refused.contains(boost_command),
        timed_modes && hkr.child("windowopenactiv") && !refused.contains(window_open_command),
        defaults && modes.color && !refused.contains(color_command),
        defaults && modes.temperature && !refused.contains(color_temperature_command),
    };
}
