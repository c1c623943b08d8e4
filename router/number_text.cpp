#include "router/number_text.h"

#include "router/errors.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

QString number_text(double value)
{
    // Shortest round-trip digits, never an exponent; the longest text, that
    // of the negative smallest denormal, has 327 characters.
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(
        buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    std::string text(buffer.data(), result.ptr);
    if (std::isfinite(value) && text.find('.') == std::string::npos)
        text += ".0";
    return QString::fromStdString(text);
}

namespace {

// A decimal whole number of type T with an optional sign and ASCII white
// space around it; throws ReplyError for anything else.
template <typename T> T parse_whole_number(const QString& text)
{
    // QByteArray trims only ASCII white space; anything else outside ASCII
    // stays and makes the text no number.
    const QByteArray number = text.toLatin1().trimmed();
    const char* first = number.constData();
    const char* last = first + number.size();
    // from_chars takes a minus sign but no plus sign; "+-5" stays an error.
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    T value = 0;
    const auto result = std::from_chars(first, last, value);
    if (first == last || result.ec != std::errc() || result.ptr != last)
        throw ReplyError("reply is not an integer: '" + text.left(40).simplified().toStdString() +
                         "'");
    return value;
}

} // namespace

int parse_integer_reply(const QString& text)
{
    return parse_whole_number<int>(text);
}

std::optional<qint64> parse_reading(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == u"inval")
        return std::nullopt;
    return parse_whole_number<qint64>(text);
}
