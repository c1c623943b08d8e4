#include "router/session_login.h"

#include "app/app_state.h"
#include "app/diagnostics.h"
#include "app/message_boxes.h"
#include "app/wait_cursor.h"
#include "router/errors.h"
#include "router/router_http.h"
#include "router/xml_reply.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QStringList>

#include <chrono>
#include <openssl/evp.h>
#include <string>
#include <thread>

namespace {

// A router that asks for more is broken or hostile: ten million rounds
// already take seconds on the GUI thread.
constexpr int most_pbkdf2_iterations = 10'000'000;
constexpr int pbkdf2_key_bytes = 32;

QString login_url(const AppState& state)
{
    return state.config.router_base_url + QStringLiteral("/login_sid.lua");
}

pugi::xml_node root_child(const pugi::xml_document& doc, const char* name, const char* step)
{
    const pugi::xml_node child = doc.document_element().child(name);
    if (!child)
        throw ReplyError(std::string("login reply (") + step + ") has no " + name + " element");
    return child;
}

QString child_text(const pugi::xml_document& doc, const char* name, const char* step)
{
    return element_text(root_child(doc, name, step)).value_or(QString());
}

[[noreturn]] void malformed_challenge(const std::string& what)
{
    throw ReplyError("login reply has a malformed PBKDF2 challenge: " + what);
}

int iteration_count(const QString& text, const char* which)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,8}$"));
    const int count = digits.match(text).hasMatch() ? text.toInt() : 0;
    if (count < 1 || count > most_pbkdf2_iterations)
        malformed_challenge(std::string(which) + " iteration count is not a number from 1 to " +
                            std::to_string(most_pbkdf2_iterations));
    return count;
}

QByteArray salt_bytes(const QString& text, const char* which)
{
    static const QRegularExpression hex_pairs(QStringLiteral("^(?:[0-9A-Fa-f]{2})+$"));
    if (!hex_pairs.match(text).hasMatch())
        malformed_challenge(std::string(which) + " salt is not a non-empty run of hex digit pairs");
    return QByteArray::fromHex(text.toLatin1());
}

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
bool wait_out_login_block(AppState& state, const pugi::xml_document& reply)
{
    const pugi::xml_node block_time = reply.document_element().child("BlockTime");
    const qint64 seconds = login_block_seconds(element_text(block_time).value_or(QString()));
    if (seconds > state.config.longest_login_block_wait_seconds) {
        write_err(
            state,
            QStringLiteral("router blocks logins for %1 s; no login response sent").arg(seconds));
        return false;
    }
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return true;
}

} // namespace

QString get_md5_hash(const QString& challenge, const QString& password)
{
    const QString joined = challenge + u'-' + password;
    QStringEncoder to_utf16le(QStringConverter::Utf16LE);
    const QByteArray utf16le = to_utf16le.encode(joined);
    const QByteArray digest = QCryptographicHash::hash(utf16le, QCryptographicHash::Md5).toHex();
    return challenge + u'-' + QString::fromLatin1(digest);
}

bool is_pbkdf2_challenge(const QString& challenge)
{
    return challenge.startsWith(QLatin1String("2$"));
}

Pbkdf2Challenge parse_pbkdf2_challenge(const QString& challenge)
{
    const QStringList parts = challenge.split(u'$');
    if (parts.size() != 5 || parts[0] != u"2")
        malformed_challenge("it needs exactly five parts, \"2\" first, got " +
                            std::to_string(parts.size()));
    Pbkdf2Challenge parsed;
    parsed.iterations1 = iteration_count(parts[1], "first");
    parsed.salt1 = salt_bytes(parts[2], "first");
    parsed.iterations2 = iteration_count(parts[3], "second");
    parsed.salt2 = salt_bytes(parts[4], "second");
    parsed.salt2_text = parts[4];
    return parsed;
}

QString get_pbkdf2_hash(const QString& challenge, const QString& password)
{
    const Pbkdf2Challenge parsed = parse_pbkdf2_challenge(challenge);
    const QByteArray first = pbkdf2_sha256(password.toUtf8(), parsed.salt1, parsed.iterations1);
    const QByteArray second = pbkdf2_sha256(first, parsed.salt2, parsed.iterations2);
    return parsed.salt2_text + u'$' + QString::fromLatin1(second.toHex());
}

QString login_response(const QString& challenge, const QString& password)
{
    if (is_pbkdf2_challenge(challenge))
        return get_pbkdf2_hash(challenge, password);
    return get_md5_hash(challenge, password);
}

qint64 login_block_seconds(const QString& text)
{
    bool ok = false;
    const qint64 seconds = text.trimmed().toLongLong(&ok);
    return ok && seconds > 0 ? seconds : 0;
}

QByteArray form_encode(const QString& value)
{
    QByteArray encoded = value.toUtf8().toPercentEncoding(" ");
    encoded.replace(' ', '+');
    return encoded;
}

QByteArray login_query(const QString& username, const QString& response)
{
    return "username=" + form_encode(username) + "&response=" + form_encode(response);
}

QString request_session_id(AppState& state)
{
    const HttpOptions options = router_http_options(state.config);
    // Routers that do not know the parameter ignore it and send an MD5 challenge.
    const QString offer_url = login_url(state) + QStringLiteral("?version=2");
    const pugi::xml_document first = parse_xml_bytes(http_get_waiting(offer_url, options).body);
    const QString sid = child_text(first, "SID", "challenge");
    if (sid != no_session_id)
        return sid;

    const QString challenge = child_text(first, "Challenge", "challenge");
    const QString response = login_response(challenge, state.fritz_pw);
    if (!wait_out_login_block(state, first))
        return no_session_id;
    // The router tells the methods apart by the response's form.
    const QString url =
        login_url(state) + u'?' + QString::fromLatin1(login_query(state.username, response));
    const pugi::xml_document second = parse_xml_bytes(http_get_waiting(url, options).body);
    return child_text(second, "SID", "response");
}

void get_session_id(AppState& state)
{
    try {
        state.sid = request_session_id(state);
    } catch (const KivaroError& error) {
        state.sid = no_session_id;
        write_err(state, QStringLiteral("router login failed: ") + QString::fromUtf8(error.what()));
        show_info(state, QStringLiteral("Info"), router_unreachable_text);
        return;
    }
    if (state.sid == no_session_id) {
        write_out(state, QStringLiteral("Error getting SID"));
        show_info(state, QStringLiteral("Info"), login_refused_text);
    }
}
