#include "router/alarm_kinds.h"

#include "router/xml_reply.h"

namespace {

// Unit types of HAN-FUN detectors, as the router reports them.
enum UnitType
{
    door_contact_unit = 513,
    window_contact_unit = 514,
    motion_detector_unit = 515,
    smoke_detector_unit = 516,
    flood_detector_unit = 518,
};

} // namespace

AlarmKind alarm_kind(pugi::xml_node entry)
{
    bool ok = false;
    const int type = element_text(entry.child("etsiunitinfo").child("unittype"))
                         .value_or(QString())
                         .trimmed()
                         .toInt(&ok);
    if (!ok)
        return AlarmKind::unknown;
    switch (type) {
    case door_contact_unit:
    case window_contact_unit:
        return AlarmKind::door_window_contact;
    case motion_detector_unit:
        return AlarmKind::motion;
    case smoke_detector_unit:
        return AlarmKind::smoke;
    case flood_detector_unit:
        return AlarmKind::flood;
    default:
        return AlarmKind::unknown;
    }
}
