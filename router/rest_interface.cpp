/*
 * Talks to the router's REST interface, with the session as the shared state. After a login,
 * detect_rest fetches the overview and stores in the session whether REST is spoken and which
 * thermostat units exist. rest_thermostat then answers from that stored list without a request,
 * and the uid it gives leads to the unit's configuration. Reads and writes of a configuration go
 * through rest_request, which renews an ended session and turns error statuses into exceptions.
 * The overview bypasses it and uses send_once directly, since a failure there only means that REST
 * is not available.
 */
#include "router/rest_interface.h"

#include "router/router_http.h"
#include "router/session_login.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

constexpr long status_forbidden = 403;

bool is_success(long status)
{
    return status >= 200 && status <= 299;
}

HttpRequest rest_http_request(const QByteArray& method, const QString& sid, const QByteArray& body)
{
    HttpRequest request;
    request.method = method;
    request.headers << "Authorization: AVM-SID " + sid.toLatin1() << "Accept: application/json";
    // The type is announced only along with a body, so a GET goes out without it.
    if (!body.isEmpty())
        request.headers << "Content-Type: application/json";
    request.body = body;
    return request;
}

HttpReply send_once(RouterSession& session,
                    const RouterIo& io,
                    const QByteArray& method,
                    const QString& path,
                    const QByteArray& body)
{
    // The deadline comes from the session's budget at each sending and replaces any that
    // router_http_options has set.
    HttpOptions options = router_http_options(session);
    options.deadline = session.budget.deadline;
    // The header takes session.sid as it is at this moment; rest_request relies on that when it
    // stores a new id and sends again.
    const HttpRequest request = rest_http_request(method, session.sid, body);
    const QString url = session.base_url + path;
    std::optional<HttpReply> reply;
    // On the program's worker thread, as every request.
    io.in_background([&] { reply = http_send(url, request, options); });
    // in_background must have finished the work before it returns: the function it runs refers to
    // locals of this call, and the reply is taken out here without a test.
    return std::move(*reply);
}

// "1002 interfaces.thermostatInterface.comfortTemperature" from the router's
// error list, for the diagnostic line.
QString error_codes(const QByteArray& body)
{
    // Qt's JSON accessors give empty objects and arrays for whatever is missing or of another
    // type, so a body that is no JSON ends as an empty text, not as a failure.
    const QJsonArray errors =
        QJsonDocument::fromJson(body).object().value(QStringLiteral("errors")).toArray();
    QStringList codes;
    for (const QJsonValue& error : errors) {
        const QJsonObject item = error.toObject();
        // Trimming drops the blank left over when an error names no field: code 1002 alone gives
        // "1002". An error without a numeric code shows 0.
        codes << (QString::number(item.value(QStringLiteral("code")).toInt()) + u' ' +
                  item.value(QStringLiteral("field")).toString())
                     .trimmed();
    }
    return codes.join(QStringLiteral(", "));
}

bool is_thermostat_unit(const QJsonObject& unit)
{
    return unit.value(QStringLiteral("interfaces"))
        .toObject()
        .value(QStringLiteral("thermostatInterface"))
        .isObject();
}

} // namespace

ConfigurationForbidden::ConfigurationForbidden(const QString& username)
    : CommandRefused("router refuses the configuration to user " + username.toStdString() +
                     " (status 403 with a fresh session)")
    , text(QStringLiteral("Der Fritz-Box-Benutzer %1 darf Heizpläne nicht ändern. Bitte einen "
                          "Benutzer mit dem Recht „Fritz-Box-Einstellungen“ eintragen.")
               .arg(username))
{}

std::optional<std::vector<RestUnit>> read_overview(const HttpReply& reply)
{
    if (!is_success(reply.status))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject overview = document.object();
    // All three lists must be there, though only units is read below, because together they tell
    // the overview from other JSON. Empty lists will do: a router without thermostats gives an
    // empty vector, which still counts as speaking REST, unlike nothing.
    for (const char* list : {"devices", "units", "groups"})
        if (!overview.value(QLatin1String(list)).isArray())
            return std::nullopt;
    std::vector<RestUnit> thermostats;
    for (const QJsonValue& value : overview.value(QStringLiteral("units")).toArray()) {
        const QJsonObject unit = value.toObject();
        const QString uid = unit.value(QStringLiteral("UID")).toString();
        // A unit without a UID is left out, as no configuration path could be built for it.
        if (!is_thermostat_unit(unit) || uid.isEmpty())
            continue;
        const QString ain = unit.value(QStringLiteral("ain")).toString();
        // The UID stands in for a missing ain, so a stored unit has no empty identifier and a
        // search for an empty text matches none.
        thermostats.push_back({uid,
                               ain.isEmpty() ? uid : ain,
                               unit.value(QStringLiteral("name")).toString(),
                               unit.value(QStringLiteral("isGroupUnit")).toBool()});
    }
    return thermostats;
}

void detect_rest(RouterSession& session, const RouterIo& io)
{
    // Reset before anything can return or throw, so that units from an earlier login do not
    // outlive a failed detection.
    session.speaks_rest = false;
    session.rest_thermostats.clear();
    if (session.sid == no_session_id)
        return;
    // Sent without the 403 handling of rest_request: a refusal here neither starts a new login nor
    // throws, it just leaves speaks_rest false.
    const HttpReply reply = send_once(session, io, "GET", rest_overview_path, {});
    std::optional<std::vector<RestUnit>> thermostats = read_overview(reply);
    if (!thermostats)
        return;
    session.speaks_rest = true;
    session.rest_thermostats = std::move(*thermostats);
}

std::optional<RestUnit> rest_thermostat(const RouterSession& session, const QString& ain)
{
    if (!session.speaks_rest)
        return std::nullopt;
    // Either identifier matches. The caller gets a copy, which stays usable after a later
    // detect_rest clears the list.
    for (const RestUnit& unit : session.rest_thermostats)
        if (unit.ain == ain || unit.uid == ain)
            return unit;
    return std::nullopt;
}

QString configuration_path(const QString& uid)
{
    // The encoding keeps the UID within one path segment, as a slash is encoded too: "a b/1"
    // becomes "a%20b%2F1". The result is pure ASCII, so fromLatin1 loses nothing.
    return QStringLiteral("/api/v0/smarthome/configuration/units/") +
           QString::fromLatin1(QUrl::toPercentEncoding(uid));
}

HttpReply rest_request(RouterSession& session,
                       const RouterIo& io,
                       const QByteArray& method,
                       const QString& path,
                       const QByteArray& body)
{
    HttpReply reply = send_once(session, io, method, path, body);
    // A 403 can mean an ended session or a missing right, and only a new login tells them apart.
    // Once configuration_refused is set, this block is skipped and a 403 goes straight to the
    // throw below.
    if (reply.status == status_forbidden && !session.configuration_refused) {
        // Routers end idle sessions; one new login, then the request once more.
        const QString renewed = request_session_id(session, io);
        // Thrown before the assignment, so the session keeps its old id when the login fails.
        if (renewed == no_session_id)
            throw CommandRefused("router answered " + path.toStdString() +
                                 " with status 403 and refused a new login");
        // Must come before the second sending, which reads the id from the session; later requests
        // use the new one as well.
        session.sid = renewed;
        reply = send_once(session, io, method, path, body);
        // Only a second 403 sets the flag. A 403 followed by 400 leaves it false and ends in the
        // general error below, so a later 403 may log in again.
        session.configuration_refused = reply.status == status_forbidden;
    }
    if (reply.status == status_forbidden)
        throw ConfigurationForbidden(session.username);
    if (!is_success(reply.status)) {
        const QString codes = error_codes(reply.body);
        throw CommandRefused("router answered " + method.toStdString() + ' ' + path.toStdString() +
                             " with status " + std::to_string(reply.status) +
                             (codes.isEmpty() ? "" : " (" + codes.toStdString() + ')'));
    }
    return reply;
}

HeatingConfiguration
read_unit_configuration(RouterSession& session, const RouterIo& io, const QString& uid)
{
    const HttpReply reply = rest_request(session, io, "GET", configuration_path(uid));
    return read_heating_configuration(reply.body);
}

void write_unit_configuration(RouterSession& session,
                              const RouterIo& io,
                              const QString& uid,
                              const QByteArray& body)
{
    // The reply can be dropped, because rest_request returns only for a status from 200 to 299 and
    // throws otherwise.
    rest_request(session, io, "PUT", configuration_path(uid), body);
}
