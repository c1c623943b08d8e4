/*
 * Takes a request target apart: query_of() drops the path, and parse_query() splits the rest at
 * '&' and '='. Keys and values are decoded only after the split, so an escaped "%26" in a value
 * does not end it. The caller decides whether '+' means a space.
 */
#include "query.h"

namespace routersim {
namespace {

int hex_value(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

std::string percent_decode(std::string_view text, bool plus_is_space)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' && plus_is_space) {
            // Both digits must lie inside the text: "%41" gives 4 * 16 + 1 = 65, "A", while a
            // trailing "%4" is copied unchanged.
            decoded += ' ';
        } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
                   hex_value(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            decoded += c;
        }
    }
    return decoded;
}

Params parse_query(std::string_view query, bool plus_is_space)
{
    Params params;
    while (!query.empty()) {
        const std::size_t end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        const std::size_t equals = pair.find('=');
        // emplace() leaves an existing key alone. A part without '=' becomes a key with an empty
        // value.
        params.emplace(percent_decode(pair.substr(0, equals), plus_is_space),
                       equals == std::string_view::npos
                           ? std::string()
                           : percent_decode(pair.substr(equals + 1), plus_is_space));
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    }
    return params;
}

std::string_view query_of(std::string_view target)
{
    const std::size_t mark = target.find('?');
    return mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
}

// A missing key and an empty value look the same here; use contains() to tell them apart.
std::string param(const Params& params, const std::string& key)
{
    const auto found = params.find(key);
    return found == params.end() ? std::string() : found->second;
}

} // namespace routersim
