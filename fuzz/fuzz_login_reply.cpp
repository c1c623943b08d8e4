#include "app/app_state.h"
#include "fuzz/fuzz_support.h"
#include "router/errors.h"
#include "router/session_login.h"
#include "router/xml_reply.h"

#include <QRegularExpression>

namespace {

// The login reads SID and Challenge directly below the root; a missing one
// ends the login.
QString root_child_text(const pugi::xml_document& doc, const char* name)
{
    const pugi::xml_node child = doc.document_element().child(name);
    if (!child)
        throw ReplyError(std::string("login reply has no ") + name);
    return element_text(child).value_or(QString());
}

// The answer the login sends back for a challenge, checked for its form.
void answer_challenge(const QString& challenge)
{
    static const QRegularExpression md5_answer(QStringLiteral("^-[0-9a-f]{32}$"));
    const QString response = get_md5_hash(challenge, QStringLiteral("Passwort"));
    if (!response.startsWith(challenge) ||
        !md5_answer.match(response.mid(challenge.size())).hasMatch())
        broken_promise("login answer is not challenge-md5", response);
    const QByteArray query = login_query(QStringLiteral("Username"), response);
    if (query.count('&') != 1)
        broken_promise("login query with more than two parameters", QString::fromLatin1(query));
}

} // namespace

// Both login replies: the first one with its SID and Challenge, the second
// one with the SID the router gives after the answer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    parse_or_reject([&] {
        const pugi::xml_document doc = parse_xml_bytes(input_bytes(data, size));
        if (root_child_text(doc, "SID") == no_session_id)
            answer_challenge(root_child_text(doc, "Challenge"));
    });
    return 0;
}
