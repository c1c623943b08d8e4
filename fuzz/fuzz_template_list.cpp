#include "fuzz/fuzz_support.h"
#include "router/errors.h"
#include "router/xml_reply.h"

// The template list read as the template menu reads it. That reading sits
// inside the code that fills the menu, so its steps are repeated here with
// the same functions.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    parse_or_reject([&] {
        const pugi::xml_document doc = parse_xml_bytes(input_bytes(data, size));
        for (pugi::xml_node element : doc.document_element().children("template")) {
            const pugi::xml_node name_element = element.child("name");
            if (!name_element)
                throw ReplyError("template element without name");
            const std::optional<QString> name = element_text(name_element);
            if (name && name->isEmpty())
                broken_promise("template name present but empty",
                               attribute_text(element, "identifier"));
        }
    });
    return 0;
}
