#include "fuzz/fuzz_support.h"
#include "router/session_login.h"

namespace {

constexpr int most_iterations = 1'000'000;

bool is_hex_of(const QString& text, const QByteArray& bytes)
{
    return QByteArray::fromHex(text.toLatin1()) == bytes && !bytes.isEmpty();
}

// What parse_pbkdf2_challenge promises about a challenge it accepts.
void check_accepted(const QString& challenge, const Pbkdf2Challenge& parsed)
{
    if (parsed.iterations1 < 1 || parsed.iterations2 < 1 ||
        parsed.iterations1 + parsed.iterations2 > most_iterations)
        broken_promise("iteration counts below 1 or above 10^6 together", challenge);
    if (!is_hex_of(parsed.salt2_text, parsed.salt2) || parsed.salt1.isEmpty())
        broken_promise("salt that is not the hex of its bytes", challenge);
    if (!challenge.endsWith(u'$' + parsed.salt2_text))
        broken_promise("salt2 text not the challenge's last part", challenge);
}

} // namespace

// The PBKDF2 challenge as the router's login page may send it. Only the
// parsing is fuzzed here; fuzz_login_reply builds the response.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString challenge = QString::fromUtf8(input_bytes(data, size));
    if (!is_pbkdf2_challenge(challenge))
        return 0;
    parse_or_reject([&] { check_accepted(challenge, parse_pbkdf2_challenge(challenge)); });
    return 0;
}
