/*
 * Reads a device's lock flags from its XML entry; a whole reply body is parsed first and its root
 * element then takes the same path.
 */
#include "router/device_locks.h"

#include "router/xml_reply.h"

namespace {

bool is_set(pugi::xml_node element)
{
    return element_text(element).value_or(QString()).trimmed() == u"1";
}

bool either_set(pugi::xml_node entry, const char* name)
{
    // child() of a null node is null again, so an entry needs only one of the two elements.
    return is_set(entry.child("switch").child(name)) || is_set(entry.child("hkr").child(name));
}

} // namespace

DeviceLocks read_device_locks(pugi::xml_node entry)
{
    const pugi::xml_node hkr = entry.child("hkr");
    return DeviceLocks{either_set(entry, "lock"),
                       either_set(entry, "devicelock"),
                       is_set(hkr.child("holidayactive")),
                       is_set(hkr.child("summeractive"))};
}

DeviceLocks parse_device_locks(const QByteArray& deviceinfos)
{
    const pugi::xml_document doc = parse_xml_bytes(deviceinfos);
    return read_device_locks(doc.document_element());
}
