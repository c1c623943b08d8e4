#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace pugi {
class xml_node;
}
struct AppState;

inline const QColor state_on_colour = QColor(Qt::green);
inline const QColor state_off_colour = QColor(Qt::red);
// Property of a device's cascade entry: the identifier of its device (QString).
inline constexpr char entry_ain_property[] = "kivaro_ain";

struct DeviceRecord
{
    QString name;
    QString present;
    QString ain;
    QString produ;
    QString functionbitmask;
};

// What one `device` element of the device list says. Throws ReplyError when
// it has no `name` or no `present` element.
DeviceRecord read_device_record(pugi::xml_node device);

// "1" is on, "0" is off; any other state chooses no colour.
std::optional<QColor> state_colour(const std::optional<QString>& state);

// Fills the seven product submenus from the router's device list.
void devlist(AppState& state);
