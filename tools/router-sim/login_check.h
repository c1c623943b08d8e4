#pragma once

#include <optional>
#include <string>

namespace routersim {

// UTF-8 text as UTF-16LE bytes, no byte-order mark; a malformed UTF-8
// sequence becomes U+FFFD.
std::string utf16le(const std::string& utf8);

// The response a client must send for this challenge and password:
// challenge, "-", lower-hex MD5 of UTF-16LE(challenge "-" password).
std::string expected_response(const std::string& challenge, const std::string& password);

// The response to a challenge "2$<iter1>$<salt1>$<iter2>$<salt2>" (salts in
// hex): salt2, "$", lower-hex PBKDF2-HMAC-SHA256 over the result of
// PBKDF2-HMAC-SHA256(password as UTF-8, salt1, iter1) with salt2 and iter2.
// Nothing when the challenge does not have that form.
std::optional<std::string> expected_pbkdf2_response(const std::string& challenge,
                                                    const std::string& password);

} // namespace routersim
