#pragma once

#include <map>
#include <string>
#include <string_view>

namespace routersim {

using Params = std::map<std::string, std::string>;

// Decodes %XX escapes; an escape that is not two hex digits stays as it is.
std::string percent_decode(std::string_view text, bool plus_is_space);

// Splits "a=1&b=2" into its parameters; a key given twice keeps its first value.
Params parse_query(std::string_view query, bool plus_is_space);

// The part of a request target after the first '?', or "".
std::string_view query_of(std::string_view target);

std::string param(const Params& params, const std::string& key);

} // namespace routersim
