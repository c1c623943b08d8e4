#include "router/session_login.h"

#include "app/app_state.h"
#include "app/diagnostics.h"
#include "app/wait_cursor.h"
#include "router/errors.h"
#include "router/router_http.h"
#include "router/xml_reply.h"

#include <QCryptographicHash>
#include <QMainWindow>
#include <QMessageBox>

namespace {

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

} // namespace

QString get_md5_hash(const QString& challenge, const QString& password)
{
    const QString joined = challenge + u'-' + password;
    QByteArray utf16le;
    utf16le.reserve(joined.size() * 2);
    for (const QChar unit : joined) {
        utf16le.append(char(unit.unicode() & 0xff));
        utf16le.append(char(unit.unicode() >> 8));
    }
    const QByteArray digest = QCryptographicHash::hash(utf16le, QCryptographicHash::Md5).toHex();
    return challenge + u'-' + QString::fromLatin1(digest);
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
    const pugi::xml_document first =
        parse_xml_bytes(http_get_waiting(login_url(state), options).body);
    const QString sid = child_text(first, "SID", "challenge");
    if (sid != no_session_id)
        return sid;

    const QString challenge = child_text(first, "Challenge", "challenge");
    const QString response = get_md5_hash(challenge, state.fritz_pw);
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
        QMessageBox::information(state.app, QStringLiteral("Info"), router_unreachable_text);
        return;
    }
    if (state.sid == no_session_id) {
        write_out(state, QStringLiteral("Error getting SID"));
        QMessageBox::information(state.app, QStringLiteral("Info"), login_refused_text);
    }
}
