#pragma once

#include <string>

namespace routersim {

// UTF-8 text as UTF-16LE bytes, no byte-order mark; a malformed UTF-8
// sequence becomes U+FFFD.
std::string utf16le(const std::string& utf8);

// The response a client must send for this challenge and password:
// challenge, "-", lower-hex MD5 of UTF-16LE(challenge "-" password).
std::string expected_response(const std::string& challenge, const std::string& password);

} // namespace routersim
