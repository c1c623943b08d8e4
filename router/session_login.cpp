/*
 * Obtains a session id by challenge and response. request_session_id fetches the login page,
 * read_login_reply takes the id, challenge and block time from it, login_response computes the
 * answer by the method the challenge's prefix names, and a second GET sends it once a short block
 * has been waited out. Iteration counts, salts and session ids are matched against patterns before
 * use. Buffers that held the password or the first derived key are wiped as soon as the next value
 * has been computed from them.
 */
#include "router/session_login.h"

#include "router/errors.h"
#include "router/router_http.h"
#include "router/secret_wipe.h"
#include "router/xml_reply.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QStringList>

#include <chrono>
#include <openssl/evp.h>
#include <string>

namespace {

// A router that asks for more is broken or hostile: routers use some ten
// thousand rounds, and a million already take a second on the GUI thread.
constexpr int most_pbkdf2_iterations = 1'000'000;
// The output length of SHA-256, so PBKDF2 computes a single block and the response carries 64 hex
// digits.
constexpr int pbkdf2_key_bytes = 32;

QString login_url(const RouterSession& session)
{
    return session.base_url + QStringLiteral("/login_sid.lua");
}

[[noreturn]] void malformed_challenge(const std::string& what)
{
    throw ReplyError("login reply has a malformed PBKDF2 challenge: " + what);
}

int iteration_count(const QString& text, const char* which)
{
    // Seven digits are enough for the limit and cannot overflow toInt. Text that does not match
    // counts as 0, which the range check below refuses.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,7}$"));
    const int count = digits.match(text).hasMatch() ? text.toInt() : 0;
    if (count < 1 || count > most_pbkdf2_iterations)
        malformed_challenge(std::string(which) + " iteration count is not a number from 1 to " +
                            std::to_string(most_pbkdf2_iterations));
    return count;
}

QByteArray salt_bytes(const QString& text, const char* which)
{
    // fromHex skips characters that are not hex digits instead of failing, so the text is checked
    // first: "5a1" is refused for its odd digit.
    static const QRegularExpression hex_pairs(QStringLiteral("^(?:[0-9A-Fa-f]{2})+$"));
    if (!hex_pairs.match(text).hasMatch())
        malformed_challenge(std::string(which) + " salt is not a non-empty run of hex digit pairs");
    return QByteArray::fromHex(text.toLatin1());
}

// The secret is raw bytes with an explicit length, because the second round passes a derived key
// that may contain zero bytes.
QByteArray pbkdf2_sha256(const QByteArray& secret, const QByteArray& salt, int iterations)
{
    QByteArray key(pbkdf2_key_bytes, Qt::Uninitialized);
    const int done = PKCS5_PBKDF2_HMAC(secret.constData(),
                                       int(secret.size()),
                                       reinterpret_cast<const unsigned char*>(salt.constData()),
                                       int(salt.size()),
                                       iterations,
                                       EVP_sha256(),
                                       int(key.size()),
                                       reinterpret_cast<unsigned char*>(key.data()));
    if (done != 1)
        throw KivaroError("PBKDF2 for the login response failed");
    return key;
}

// Routers that have seen failed logins refuse every response for a while,
// and one sent meanwhile makes the block longer: wait a short block out,
// give up on a long one. False when no response may be sent.
bool wait_out_login_block(const RouterSession& session, const RouterIo& io, qint64 seconds)
{
    // A block exactly as long as the limit is still waited out; only a longer one gives up.
    if (seconds > session.longest_login_block_wait_seconds) {
        router_err(
            io,
            QStringLiteral("router blocks logins for %1 s; no login response sent").arg(seconds));
        return false;
    }
    if (seconds > 0)
        io.pause(std::chrono::seconds(seconds));
    return true;
}

} // namespace

QString get_md5_hash(const QString& challenge, const QString& password)
{
    // Sized once, so that no longer-lived copy is left behind by growing.
    QString joined;
    joined.reserve(challenge.size() + 1 + password.size());
    // The temporary holds only the challenge and the dash; the password is appended straight into
    // the reserved buffer, which is wiped below.
    joined += challenge + u'-';
    joined += password;
    QStringEncoder to_utf16le(QStringConverter::Utf16LE);
    QByteArray utf16le = to_utf16le.encode(joined);
    wipe_secret(joined);
    const QByteArray digest = QCryptographicHash::hash(utf16le, QCryptographicHash::Md5).toHex();
    wipe_secret(utf16le);
    return challenge + u'-' + QString::fromLatin1(digest);
}

bool is_pbkdf2_challenge(const QString& challenge)
{
    return challenge.startsWith(QLatin1String("2$"));
}

Pbkdf2Challenge parse_pbkdf2_challenge(const QString& challenge)
{
    const QStringList parts = challenge.split(u'$');
    // split keeps empty parts, so "2$1000$$2000$ab" passes here with five and is refused by
    // salt_bytes for its empty first salt.
    if (parts.size() != 5 || parts[0] != u"2")
        malformed_challenge("it needs exactly five parts, \"2\" first, got " +
                            std::to_string(parts.size()));
    Pbkdf2Challenge parsed;
    parsed.iterations1 = iteration_count(parts[1], "first");
    parsed.salt1 = salt_bytes(parts[2], "first");
    parsed.iterations2 = iteration_count(parts[3], "second");
    // Each count may be within the limit while the sum is not: 600000 and 500000 pass one by one
    // and are refused together. The int sum cannot overflow, as neither exceeds a million.
    if (parsed.iterations1 + parsed.iterations2 > most_pbkdf2_iterations)
        malformed_challenge("its iteration counts add up to more than " +
                            std::to_string(most_pbkdf2_iterations));
    parsed.salt2 = salt_bytes(parts[4], "second");
    parsed.salt2_text = parts[4];
    return parsed;
}

QString get_pbkdf2_hash(const QString& challenge, const QString& password)
{
    const Pbkdf2Challenge parsed = parse_pbkdf2_challenge(challenge);
    QByteArray utf8 = password.toUtf8();
    QByteArray first = pbkdf2_sha256(utf8, parsed.salt1, parsed.iterations1);
    wipe_secret(utf8);
    // The first round stands in for the password: the second needs no more.
    const QByteArray second = pbkdf2_sha256(first, parsed.salt2, parsed.iterations2);
    wipe_secret(first);
    return parsed.salt2_text + u'$' + QString::fromLatin1(second.toHex());
}

QString login_response(const QString& challenge, const QString& password)
{
    // A malformed "2$" challenge throws from here; it does not fall back to MD5.
    if (is_pbkdf2_challenge(challenge))
        return get_pbkdf2_hash(challenge, password);
    return get_md5_hash(challenge, password);
}

qint64 login_block_seconds(const QString& text)
{
    bool ok = false;
    // ok is false for text that is empty, not a whole number or too large for qint64, and the sign
    // is checked as well: " 12 " gives 12, "-5" gives 0.
    const qint64 seconds = text.trimmed().toLongLong(&ok);
    return ok && seconds > 0 ? seconds : 0;
}

bool is_session_id(const QString& text)
{
    // Anchored as a whole: "$" alone would let a final line end through.
    static const QRegularExpression sixteen_hex(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Fa-f]{16}")));
    return sixteen_hex.match(text).hasMatch();
}

LoginReply read_login_reply(const QByteArray& body)
{
    const pugi::xml_document doc = parse_xml_bytes(body);
    const pugi::xml_node root = doc.document_element();
    const pugi::xml_node sid = root.child("SID");
    if (!sid)
        throw ReplyError("login reply has no SID element");
    LoginReply reply;
    const QString sid_text = element_text(sid).value_or(QString());
    // Whatever is not a session id becomes the one value no_session_id, so a single comparison
    // tells callers that there is no session.
    reply.sid = is_session_id(sid_text) ? sid_text : no_session_id;
    const pugi::xml_node challenge = root.child("Challenge");
    // An empty Challenge element still sets the optional; only a missing one leaves it unset.
    if (challenge)
        reply.challenge = element_text(challenge).value_or(QString());
    reply.block_seconds =
        login_block_seconds(element_text(root.child("BlockTime")).value_or(QString()));
    return reply;
}

QByteArray form_encode(const QString& value)
{
    // The space is exempted here so that the next line can turn it into "+". A plus sign in the
    // value is already %2B by then: "a + b" becomes "a+%2B+b".
    QByteArray encoded = value.toUtf8().toPercentEncoding(" ");
    encoded.replace(' ', '+');
    return encoded;
}

QByteArray login_query(const QString& username, const QString& response)
{
    return "version=2&username=" + form_encode(username) + "&response=" + form_encode(response);
}

QString request_session_id(RouterSession& session, const RouterIo& io)
{
    // Routers that do not know the parameter ignore it and send an MD5 challenge.
    const QString offer_url = login_url(session) + QStringLiteral("?version=2");
    const LoginReply first = read_login_reply(router_get(session, io, offer_url).body);
    if (first.sid != no_session_id)
        return first.sid;
    if (!first.challenge)
        throw ReplyError("login reply has no Challenge element");

    // Computed before the wait, so a malformed challenge throws without pausing first.
    const QString response = login_response(*first.challenge, session.password);
    if (!wait_out_login_block(session, io, first.block_seconds))
        return no_session_id;
    // The router tells the methods apart by the response's form.
    const QString url =
        login_url(session) + u'?' + QString::fromLatin1(login_query(session.username, response));
    return read_login_reply(router_get(session, io, url).body).sid;
}
