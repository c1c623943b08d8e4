#include "fuzz/fuzz_support.h"
#include "router/number_text.h"

#include <cmath>
#include <cstring>

namespace {

// The text must read back as the same value and always carry a digit after
// the point, since the router takes it as it is.
void check_number_text(double value)
{
    if (!std::isfinite(value))
        return;
    const QString text = number_text(value);
    bool ok = false;
    const double read_back = text.toDouble(&ok);
    const qsizetype point = text.indexOf(u'.');
    if (!ok || read_back != value || point < 0 || point + 1 >= text.size() ||
        !text[point + 1].isDigit())
        broken_promise("number text does not read back", text);
}

} // namespace

// Integer replies (temperatures, target temperatures, battery levels) and the
// number texts made from them and from slider values.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = input_bytes(data, size);
    for (const QString& text : {QString::fromUtf8(input), QString::fromLatin1(input)}) {
        parse_or_reject([&] {
            const int value = parse_integer_reply(text);
            check_number_text(value / 10.0);
            check_number_text(value / 2.0);
        });
    }
    if (size >= sizeof(double)) {
        double value = 0.0;
        std::memcpy(&value, data, sizeof value);
        check_number_text(value);
    }
    return 0;
}
