/*
 * Converts numbers to text and router replies to integers, both without regard to the locale. A
 * reply must be an integer as a whole, apart from surrounding white space; otherwise ReplyError is
 * thrown.
 */
#include "devices/number_text.h"

#include "router/errors.h"

#include <charconv>
#include <string>

QString number_text(double value)
{
    char buffer[64];
    // Without a precision, to_chars writes the shortest digits that give the same value back: 21.5
    // becomes "21.5", while 21 becomes "21" and gets its ".0" below.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    if (text.find('.') == std::string::npos)
        text += ".0";
    return QString::fromStdString(text);
}

int parse_integer_reply(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QByteArray digits = trimmed.toLatin1();
    const char* first = digits.constData();
    const char* last = first + digits.size();
    // from_chars accepts no plus sign, so one is skipped: "+5" reads as 5. In "+-5" the plus
    // stays, which makes the parse fail instead of yielding -5.
    if (first != last && *first == '+' && (last - first == 1 || first[1] != '-'))
        ++first;
    int value = 0;
    const auto result = std::from_chars(first, last, value);
    // "12abc" stops before the end, a number too large for int sets ec, and a lone "+" leaves
    // nothing to read; each of them throws.
    if (trimmed.isEmpty() || result.ec != std::errc() || result.ptr != last || first == last)
        throw ReplyError("reply is not an integer: '" + text.left(40).toStdString() + "'");
    return value;
}
