#include "fuzz/fuzz_support.h"
#include "router/router_session.h"
#include "router/session_login.h"

#include <QRegularExpression>

namespace {

// What read_login_reply promises about a reply it accepts.
void check_reply(const LoginReply& reply)
{
    if (reply.sid != no_session_id && !is_session_id(reply.sid))
        broken_promise("session id that is not sixteen hex digits", reply.sid);
    if (reply.block_seconds < 0)
        broken_promise("negative block time", QString::number(reply.block_seconds));
}

// The response's form: salt2, "$" and 64 hex digits for PBKDF2; the
// challenge, "-" and 32 hex digits for MD5.
void check_response(const QString& challenge, const QString& response)
{
    static const QRegularExpression pbkdf2_digest(QStringLiteral("^\\$[0-9a-f]{64}$"));
    static const QRegularExpression md5_digest(QStringLiteral("^-[0-9a-f]{32}$"));
    const bool pbkdf2 = is_pbkdf2_challenge(challenge);
    const QString lead = pbkdf2 ? parse_pbkdf2_challenge(challenge).salt2_text : challenge;
    const QRegularExpression& digest = pbkdf2 ? pbkdf2_digest : md5_digest;
    if (!response.startsWith(lead) || !digest.match(response.mid(lead.size())).hasMatch())
        broken_promise("login response of the wrong form", response);
}

// The answer the login sends back for a challenge, by either method.
void answer_challenge(const QString& challenge)
{
    const QString response = login_response(challenge, QStringLiteral("Passwort"));
    check_response(challenge, response);
    const QByteArray query = login_query(QStringLiteral("Username"), response);
    if (!query.startsWith("version=2&") || query.count('&') != 2)
        broken_promise("login query with other parameters than version, username and response",
                       QString::fromLatin1(query));
}

} // namespace

// Both login replies: the first one with its SID, Challenge and BlockTime,
// the second one with the SID the router gives after the answer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    parse_or_reject([&] {
        const LoginReply reply = read_login_reply(input_bytes(data, size));
        check_reply(reply);
        if (reply.sid == no_session_id && reply.challenge)
            answer_challenge(*reply.challenge);
    });
    return 0;
}
