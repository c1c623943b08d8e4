#include "login_check.h"

#include <openssl/evp.h>

namespace routersim {
namespace {

constexpr char32_t replacement_character = 0xFFFD;

// Length of the sequence a UTF-8 lead byte starts, or 0 for a byte that
// cannot lead one.
int sequence_length(unsigned char lead)
{
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

// Decodes the code point at `pos` and moves `pos` past it.
char32_t next_code_point(const std::string& utf8, std::size_t& pos)
{
    const auto lead = static_cast<unsigned char>(utf8[pos]);
    const int length = sequence_length(lead);
    if (length == 0 || pos + length > utf8.size()) {
        ++pos;
        return replacement_character;
    }
    static constexpr unsigned char lead_bits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t code_point = lead & lead_bits[length];
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(utf8[pos + i]);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return replacement_character;
        }
        code_point = (code_point << 6) | (next & 0x3F);
    }
    pos += length;
    return code_point > 0x10FFFF ? replacement_character : code_point;
}

void append_unit(std::string& out, char32_t unit)
{
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>((unit >> 8) & 0xFF);
}

std::string md5_hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 0x0F];
    }
    return hex;
}

} // namespace

std::string utf16le(const std::string& utf8)
{
    std::string out;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t code_point = next_code_point(utf8, pos);
        if (code_point > 0xFFFF) {
            const char32_t offset = code_point - 0x10000;
            append_unit(out, 0xD800 + (offset >> 10));
            append_unit(out, 0xDC00 + (offset & 0x3FF));
        } else {
            append_unit(out, code_point);
        }
    }
    return out;
}

std::string expected_response(const std::string& challenge, const std::string& password)
{
    return challenge + "-" + md5_hex(utf16le(challenge + "-" + password));
}

} // namespace routersim
