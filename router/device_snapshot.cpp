/*
 * Turns a parsed device list into one snapshot for each entry that for_each_list_entry hands over,
 * converting the router's whole numbers to degrees and watts. read_entry passes one snapshot
 * through the thermostat and battery helpers, which leave its defaults where an element is
 * missing. The overload for bytes keeps the parsed document alive until the nodes have been read,
 * since they point into it.
 */
#include "router/device_snapshot.h"

#include "router/xml_reply.h"

namespace {

// The list's numbers are whole; anything else counts as no value.
std::optional<int> whole_number(pugi::xml_node element)
{
    const std::optional<QString> text = element_text(element);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const int value = text->trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

bool flag(pugi::xml_node element)
{
    // An optional equals 1 only when it holds 1, so a missing or unreadable number gives false.
    return whole_number(element) == 1;
}

// Thermostats report their target in half degrees; 253 is off, 254 fully on.
constexpr int target_off = 253;
constexpr int target_full = 254;

void read_thermostat(DeviceSnapshot& device, pugi::xml_node hkr)
{
    if (!hkr)
        return;
    if (const std::optional<int> tsoll = whole_number(hkr.child("tsoll"))) {
        device.heating_off = *tsoll == target_off;
        device.heating_full = *tsoll == target_full;
        // A tsoll of 43 becomes 21.5 degrees; 253 and 254 set just their flag, or they would show
        // as 126.5 and 127 degrees.
        if (!device.heating_off && !device.heating_full)
            device.target = *tsoll / 2.0;
    }
    device.window_open = flag(hkr.child("windowopenactiv"));
    device.boost = flag(hkr.child("boostactive"));
}

// Newer firmware reports the battery beside the device's functions, older
// inside hkr.
void read_battery(DeviceSnapshot& device, pugi::xml_node element)
{
    // The first holder with a readable percentage wins, while a low-battery flag in either one is
    // enough.
    for (pugi::xml_node holder : {element, element.child("hkr")}) {
        if (!device.battery_percent)
            device.battery_percent = whole_number(holder.child("battery"));
        device.battery_low = device.battery_low || flag(holder.child("batterylow"));
    }
}

DeviceSnapshot read_entry(const ListedDevice& listed, pugi::xml_node element)
{
    DeviceSnapshot device;
    device.listed = listed;
    device.reachable = listed.record.present == u"1";
    if (const std::optional<int> tenths =
            whole_number(element.child("temperature").child("celsius")))
        device.temperature = *tenths / 10.0;
    read_thermostat(device, element.child("hkr"));
    read_battery(device, element);
    if (const std::optional<int> milliwatts =
            whole_number(element.child("powermeter").child("power")))
        device.power = *milliwatts / 1000.0;
    device.alarm = flag(element.child("alert").child("state"));
    return device;
}

} // namespace

std::vector<DeviceSnapshot> read_snapshot(pugi::xml_node devicelist)
{
    std::vector<DeviceSnapshot> devices;
    for_each_list_entry(devicelist, [&devices](const ListedDevice& listed, pugi::xml_node element) {
        devices.push_back(read_entry(listed, element));
    });
    return devices;
}

std::vector<DeviceSnapshot> read_snapshot(const QByteArray& body)
{
    const pugi::xml_document doc = parse_xml_bytes(body);
    return read_snapshot(doc.document_element());
}
