#include "fuzz/fuzz_support.h"
#include "router/template_list.h"
#include "router/xml_reply.h"

// The template list read as the template menu reads it, up to the menu.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    parse_or_reject([&] {
        const pugi::xml_document doc = parse_xml_bytes(input_bytes(data, size));
        for (pugi::xml_node element : doc.document_element().children("template")) {
            const TemplateRecord record = read_template_record(element);
            if (!element.child("name"))
                broken_promise("template record read without a name element", record.name);
        }
    });
    return 0;
}
