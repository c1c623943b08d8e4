#include "fuzz/fuzz_support.h"
#include "router/http_client.h"
#include "router/router_commands.h"

namespace {

const QByteArray content_type_header = "Content-Type: ";

// An input that starts with a "Content-Type: " line brings its own header, so
// that the charset decoding is fuzzed as well; any other is sent as UTF-8 XML.
HttpReply reply_of(const QByteArray& input)
{
    HttpReply reply;
    reply.status = 200;
    reply.content_type = QStringLiteral("text/xml; charset=utf-8");
    reply.body = input;
    const qsizetype line_end = input.indexOf('\n');
    if (input.startsWith(content_type_header) && line_end >= 0) {
        reply.content_type = QString::fromLatin1(
            input.mid(content_type_header.size(), line_end - content_type_header.size()));
        reply.body = input.mid(line_end + 1);
    }
    return reply;
}

} // namespace

// Device information as the switching, the state colours and the value panel
// read it: the first element of a name, for each name they ask for.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = reply_text(reply_of(input_bytes(data, size)));
    parse_or_reject([&] { first_element_text(text, QStringLiteral("state")); });
    parse_or_reject([&] {
        const std::optional<QString> level =
            first_element_text(text, QStringLiteral("levelpercentage"));
        if (level && level->isEmpty())
            broken_promise("element text present but empty", text.left(80));
    });
    return 0;
}
