#include "fuzz/fuzz_support.h"
#include "router/device_kinds.h"
#include "router/device_list.h"
#include "router/xml_reply.h"

// The device list read as the device menus read it, up to the menus: each
// device and group, its kind and, for a unit, its device entry.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    parse_or_reject([&] {
        const pugi::xml_document doc = parse_xml_bytes(input_bytes(data, size));
        const pugi::xml_node devicelist = doc.document_element();
        for (pugi::xml_node element : devicelist.children()) {
            if (node_name(element) != u"device" && node_name(element) != u"group")
                continue;
            read_device_record(element);
            device_kind(element);
            unit_device_entry(devicelist, element);
        }
    });
    return 0;
}
