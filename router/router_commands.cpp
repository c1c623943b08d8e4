#include "router/router_commands.h"

#include "router/errors.h"
#include "router/number_text.h"
#include "router/router_http.h"
#include "router/session_login.h"
#include "router/xml_reply.h"

#include <map>

namespace {

// Parameter keys after switchcmd, in the order the router expects them.
const std::map<QString, QStringList>& command_parameters()
{
    static const std::map<QString, QStringList> table = {
        {QStringLiteral("getdevicelistinfos"), {QStringLiteral("sid")}},
        {QStringLiteral("gettemplatelistinfos"), {QStringLiteral("sid")}},
        {QStringLiteral("getdeviceinfos"), {QStringLiteral("ain"), QStringLiteral("sid")}},
        {QStringLiteral("gethkrtsoll"), {QStringLiteral("ain"), QStringLiteral("sid")}},
        {QStringLiteral("gettemperature"), {QStringLiteral("ain"), QStringLiteral("sid")}},
        {QStringLiteral("setswitchtoggle"), {QStringLiteral("ain"), QStringLiteral("sid")}},
        {QStringLiteral("setswitchon"), {QStringLiteral("ain"), QStringLiteral("sid")}},
        {QStringLiteral("setswitchoff"), {QStringLiteral("ain"), QStringLiteral("sid")}},
        {QStringLiteral("setsimpleonoff"),
         {QStringLiteral("ain"), QStringLiteral("onoff"), QStringLiteral("sid")}},
        {QStringLiteral("setlevelpercentage"),
         {QStringLiteral("ain"), QStringLiteral("level"), QStringLiteral("sid")}},
        {QStringLiteral("sethkrtsoll"),
         {QStringLiteral("ain"), QStringLiteral("sid"), QStringLiteral("param")}},
        {QStringLiteral("applytemplate"), {QStringLiteral("ain"), QStringLiteral("sid")}},
        {QStringLiteral("setblind"),
         {QStringLiteral("ain"), QStringLiteral("target"), QStringLiteral("sid")}},
        {QStringLiteral("getswitchpower"), {QStringLiteral("ain"), QStringLiteral("sid")}},
        {QStringLiteral("getswitchenergy"), {QStringLiteral("ain"), QStringLiteral("sid")}},
        {QStringLiteral("getbasicdevicestats"), {QStringLiteral("ain"), QStringLiteral("sid")}},
        {QStringLiteral("getcolordefaults"), {QStringLiteral("ain"), QStringLiteral("sid")}},
        {QStringLiteral("setcolor"),
         {QStringLiteral("ain"),
          QStringLiteral("hue"),
          QStringLiteral("saturation"),
          QStringLiteral("duration"),
          QStringLiteral("sid")}},
        {QStringLiteral("setcolortemperature"),
         {QStringLiteral("ain"),
          QStringLiteral("temperature"),
          QStringLiteral("duration"),
          QStringLiteral("sid")}},
        {QStringLiteral("sethkrboost"),
         {QStringLiteral("ain"), QStringLiteral("endtimestamp"), QStringLiteral("sid")}},
        {QStringLiteral("sethkrwindowopen"),
         {QStringLiteral("ain"), QStringLiteral("endtimestamp"), QStringLiteral("sid")}},
        {QStringLiteral("gettriggerlistinfos"), {QStringLiteral("sid")}},
        {QStringLiteral("settriggeractive"),
         {QStringLiteral("ain"), QStringLiteral("active"), QStringLiteral("sid")}},
    };
    return table;
}

constexpr int status_bad_request = 400;
constexpr int status_forbidden = 403;

// A 403 that a new login does not cure refuses the user's rights, not the
// session; a new login for every command would only cost time. A refused
// new login counts at the router as a failed one, and enough of them block
// every login there, the user's browser included.
void pause_renewals(RouterSession& session, const RouterIo& io, const QString& why)
{
    // Starting again replaces the earlier start time, so the pause counts from the latest refusal.
    session.renewal_refused.start();
    router_err(io,
               QStringLiteral("router %1; no new login for %2 s")
                   .arg(why)
                   .arg(session.renewal_pause_seconds));
}

} // namespace

// A 403 that a new login does not cure refuses the user's rights, not the
// session; a new login for every command would only cost time. A refused
// new login counts at the router as a failed one, and enough of them block
// every login there, the user's browser included.
bool renewals_paused(const RouterSession& session)
{
    // Widened before multiplying, since a 32-bit int would overflow from 2147484 seconds on.
    const qint64 pause_ms = qint64(session.renewal_pause_seconds) * 1000;
    // The timer is invalid until pause_renewals first starts it, which means that no pause is
    // running.
    return session.renewal_refused.isValid() && !session.renewal_refused.hasExpired(pause_ms);
}

// The argument of toPercentEncoding lists what stays as it is besides letters, digits and "-._~".
// "a&b c" becomes "a%26b%20c", and "ä" becomes "%C3%A4".
QByteArray escape_query_value(const QString& value)
{
    // Sub-delimiters and the characters a query allows, minus & = + which
    // would split or change parameters.
    return value.toUtf8().toPercentEncoding("!$'()*,;:@/?");
}

QString command_url(const QString& base_url,
                    const QString& command,
                    const QStringList& values,
                    const QString& sid)
{
    // Both checks run before anything is sent, so a mistake in the calling code shows up as
    // KivaroError and not as a router reply.
    const auto found = command_parameters().find(command);
    if (found == command_parameters().end())
        throw KivaroError("unknown router command " + command.toStdString());
    const QStringList& keys = found->second;
    // sid is passed separately and not counted among the values: setcolor has five keys and needs
    // four values.
    if (values.size() != keys.size() - 1)
        throw KivaroError("wrong number of values for router command " + command.toStdString());

    QByteArray url = base_url.toUtf8() +
                     "/webservices/homeautoswitch.lua?switchcmd=" + escape_query_value(command);
    // Advances only for keys other than sid, so values keep their order wherever sid stands. For
    // sethkrtsoll with {ain, 43}, the first value goes to ain, then sid is inserted, and 43 goes
    // to param.
    qsizetype next_value = 0;
    for (const QString& key : keys) {
        const QString& value = key == u"sid" ? sid : values[next_value++];
        url += '&' + key.toLatin1() + '=' + escape_query_value(value);
    }
    return QString::fromUtf8(url);
}

HttpReply send_switchcmd(RouterSession& session,
                         const RouterIo& io,
                         const QString& command,
                         const QStringList& values)
{
    HttpReply reply =
        router_get(session, io, command_url(session.base_url, command, values, session.sid));
    // During a pause a 403 goes back to the caller like any other status, and no login is tried.
    // Callers must therefore still check for it.
    if (reply.status != status_forbidden || renewals_paused(session))
        return reply;

    // Routers end idle sessions; one new login, then the same command once more.
    const QString renewed = request_session_id(session, io);
    // The pause starts before the throw; without it the next command answered with 403 would try
    // another login at once.
    if (renewed == no_session_id) {
        pause_renewals(
            session,
            io,
            QStringLiteral("answered %1 with status 403 and refused a new login").arg(command));
        throw CommandRefused("router answered " + command.toStdString() +
                             " with status 403 and refused a new login");
    }
    // Stored first, because the URL is built anew from session.sid and later commands need the new
    // id as well. Resending the old URL would repeat the expired one.
    session.sid = renewed;
    HttpReply resent =
        router_get(session, io, command_url(session.base_url, command, values, session.sid));
    // The login worked but the command is still refused, so the new id stays in the session and
    // only further logins are paused. The 403 is returned, not thrown.
    if (resent.status == status_forbidden)
        pause_renewals(
            session,
            io,
            QStringLiteral("refuses %1 also after a new login (status 403)").arg(command));
    return resent;
}

void require_success(const HttpReply& reply, const QString& command)
{
    // Anything outside 200 to 299 counts as refused, a redirect such as 302 included.
    if (reply.status < 200 || reply.status > 299)
        throw CommandRefused("router answered " + command.toStdString() + " with status " +
                             std::to_string(reply.status));
}

void require_list_reply(const HttpReply& reply, const QString& command)
{
    // The same range as in require_success, but a ReplyError: a list that could not be read is not
    // a refused change.
    if (reply.status < 200 || reply.status > 299)
        throw ReplyError("router answered " + command.toStdString() + " with status " +
                         std::to_string(reply.status) + " instead of the list");
}

pugi::xml_document read_list(RouterSession& session, const RouterIo& io, const QString& command)
{
    const HttpReply reply = send_switchcmd(session, io, command);
    require_list_reply(reply, command);
    pugi::xml_document doc;
    io.in_background([&doc, &reply] { doc = parse_xml_bytes(reply.body); });
    return doc;
}

void write_reply_diagnostics(const RouterIo& io,
                             const HttpReply& reply,
                             const QString& name,
                             const QString& ain)
{
    router_out(io, reply_text(reply).trimmed());
    router_out(io, QString::number(reply.status));
    router_out(io, name + u' ' + ain);
}

HttpReply send_checked_command(RouterSession& session,
                               const RouterIo& io,
                               const QString& command,
                               const QStringList& values,
                               const QString& name,
                               const QString& ain,
                               BadRequest bad_request)
{
    const HttpReply reply = send_switchcmd(session, io, command, values);
    write_reply_diagnostics(io, reply, name, ain);
    if (bad_request == BadRequest::not_supported && reply.status == status_bad_request) {
        session.unsupported_commands.insert(command);
        throw CommandNotSupported(command);
    }
    require_success(reply, command);
    return reply;
}

std::optional<QString> first_element_text(const QString& xml, const QString& name)
{
    const pugi::xml_document doc = parse_xml_text(xml);
    const QByteArray wanted = name.toUtf8();
    const pugi::xml_node element = first_element_named(doc, wanted.constData());
    // Only a missing element is settled here; whether a present one has text is decided by
    // element_text. The caller gets an empty optional in either case.
    if (!element)
        return std::nullopt;
    return element_text(element);
}

std::optional<QString> read_deviceinfos(RouterSession& session,
                                        const RouterIo& io,
                                        const QString& ain,
                                        const QString& positi)
{
    // The status is not examined: an error page that is not XML ends in ReplyError, while one that
    // is XML is searched like any reply.
    const HttpReply reply = send_switchcmd(session, io, QStringLiteral("getdeviceinfos"), {ain});
    return first_element_text(reply_text(reply), positi);
}

int read_integer_command(RouterSession& session,
                         const RouterIo& io,
                         const QString& command,
                         const QString& name,
                         const QString& ain)
{
    const HttpReply reply = send_switchcmd(session, io, command, {ain});
    write_reply_diagnostics(io, reply, name, ain);
    return parse_integer_reply(reply_text(reply));
}

QString read_device_value(RouterSession& session,
                          const RouterIo& io,
                          const QString& name,
                          const QString& ain,
                          const char* parent,
                          const char* child)
{
    const HttpReply reply = send_switchcmd(session, io, QStringLiteral("getdeviceinfos"), {ain});
    const pugi::xml_document doc = parse_xml_text(reply_text(reply));
    const std::optional<QString> text = element_text(first_element_named(doc, parent).child(child));
    if (!text || text->trimmed().isEmpty())
        throw ReplyError(std::string("device information without ") + parent + '/' + child);
    router_out(io, *text);
    router_out(io, name + u' ' + ain);
    return *text;
}

QByteArray read_newer_deviceinfos(RouterSession& session,
                                  const RouterIo& io,
                                  const QString& name,
                                  const QString& ain)
{
    return send_checked_command(session,
                                io,
                                QStringLiteral("getdeviceinfos"),
                                {ain},
                                name,
                                ain,
                                BadRequest::not_supported)
        .body;
}
