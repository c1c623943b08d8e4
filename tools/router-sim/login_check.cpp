/*
 * Works out the login responses the simulator accepts, as plain strings to compare with what a
 * client sent. The MD5 path turns the text into UTF-16LE and hashes it; the PBKDF2 path splits the
 * challenge, checks each part and derives two keys, the first being the secret of the second. The
 * functions share no state. Bad UTF-8 is replaced and still hashed, while a bad PBKDF2 challenge
 * gives no response.
 */
#include "login_check.h"

#include <algorithm>
#include <cctype>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <vector>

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
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII characters.
    // Continuation bytes, 0x80 to 0xBF, fall through to 0 as well.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    // Leads from 0xF5 up would always exceed 0x10FFFF. 0xF4 still can, so next_code_point() checks
    // the decoded value too.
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
    // This also covers a sequence cut short by the end of the text. Moving on by one byte
    // guarantees progress, so utf16le() cannot loop forever.
    if (length == 0 || pos + length > utf8.size()) {
        ++pos;
        return replacement_character;
    }
    // Indexed by sequence length: the payload bits of the lead byte. For E2 82 AC the lead gives
    // 2, the next byte 0x82 and the last 0x20AC.
    static constexpr unsigned char lead_bits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t code_point = lead & lead_bits[length];
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(utf8[pos + i]);
        if ((next & 0xC0) != 0x80) {
            // Only the lead is skipped, so the byte that broke the sequence is decoded afresh: C3
            // 41 gives U+FFFD and then "A".
            ++pos;
            return replacement_character;
        }
        code_point = (code_point << 6) | (next & 0x3F);
    }
    pos += length;
    return code_point > 0x10FFFF ? replacement_character : code_point;
}

// Low byte first. The unit must fit in 16 bits, as higher bits are dropped.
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

// The '$'-separated parts of a text, empty ones included.
std::vector<std::string> split_at_dollar(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t begin = 0;
    for (std::size_t end = text.find('$'); end != std::string::npos; end = text.find('$', begin)) {
        parts.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    parts.push_back(text.substr(begin));
    return parts;
}

std::optional<int> iteration_count(const std::string& text)
{
    // Eight digits are at most 99999999, which fits an int, so std::stoi cannot throw here. Signs
    // and spaces are refused, and so is a count of zero below.
    if (text.empty() || text.size() > 8 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return std::nullopt;
    }
    const int count = std::stoi(text);
    return count > 0 ? std::optional<int>(count) : std::nullopt;
}

std::optional<std::vector<unsigned char>> hex_bytes(const std::string& hex)
{
    std::vector<unsigned char> bytes(hex.size() / 2);
    std::size_t length = 0;
    // An odd number of digits or a character that is not hex makes the conversion fail.
    if (hex.empty() ||
        OPENSSL_hexstr2buf_ex(bytes.data(), bytes.size(), &length, hex.c_str(), '\0') != 1) {
        return std::nullopt;
    }
    bytes.resize(length);
    return bytes;
}

std::vector<unsigned char> pbkdf2_sha256(const void* secret,
                                         std::size_t secret_size,
                                         const std::vector<unsigned char>& salt,
                                         int iterations)
{
    // 32 bytes are exactly one SHA-256 output.
    std::vector<unsigned char> key(32);
    PKCS5_PBKDF2_HMAC(static_cast<const char*>(secret),
                      static_cast<int>(secret_size),
                      salt.data(),
                      static_cast<int>(salt.size()),
                      iterations,
                      EVP_sha256(),
                      static_cast<int>(key.size()),
                      key.data());
    return key;
}

std::string lower_hex(const std::vector<unsigned char>& bytes)
{
    // OpenSSL also writes a terminating NUL, hence the extra byte that the resize removes. Its
    // digits are upper case, so they are lowered afterwards.
    std::string hex(bytes.size() * 2 + 1, '\0');
    std::size_t length = 0;
    OPENSSL_buf2hexstr_ex(hex.data(), hex.size(), &length, bytes.data(), bytes.size(), '\0');
    hex.resize(bytes.size() * 2);
    std::transform(hex.begin(), hex.end(), hex.begin(), [](unsigned char c) {
        return static_cast<char>(std::tolower(c));
    });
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
            // Beyond 16 bits a surrogate pair is needed. U+1F600 has offset 0xF600, which gives
            // 0xD83D and 0xDC00 + 0x200 = 0xDE00.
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

std::optional<std::string> expected_pbkdf2_response(const std::string& challenge,
                                                    const std::string& password)
{
    const std::vector<std::string> parts = split_at_dollar(challenge);
    if (parts.size() != 5 || parts[0] != "2") {
        return std::nullopt;
    }
    const std::optional<int> iterations1 = iteration_count(parts[1]);
    const std::optional<int> iterations2 = iteration_count(parts[3]);
    const auto salt1 = hex_bytes(parts[2]);
    const auto salt2 = hex_bytes(parts[4]);
    if (!iterations1 || !iterations2 || !salt1 || !salt2) {
        return std::nullopt;
    }
    const std::vector<unsigned char> first =
        pbkdf2_sha256(password.data(), password.size(), *salt1, *iterations1);
    // The salt goes back as the challenge spelled it, letter case included; only the key is forced
    // to lower case.
    return parts[4] + "$" +
           lower_hex(pbkdf2_sha256(first.data(), first.size(), *salt2, *iterations2));
}

} // namespace routersim
