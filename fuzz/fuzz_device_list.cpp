#include "fuzz/fuzz_support.h"
#include "router/device_list.h"
#include "router/xml_reply.h"

// The device list read as the device menus read it, up to the menus.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    parse_or_reject([&] {
        const pugi::xml_document doc = parse_xml_bytes(input_bytes(data, size));
        for (pugi::xml_node element : doc.document_element().children("device"))
            read_device_record(element);
    });
    return 0;
}
