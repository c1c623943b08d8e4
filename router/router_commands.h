#pragma once

#include "router/http_client.h"
#include "router/router_session.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <pugixml.hpp>

// A query value as it goes into the command URL: every character that a
// query does not allow becomes %XX of its UTF-8 bytes (upper-case hex), and
// so do "&", "=", "+", "#" and "%", so that no value can add a parameter.
QByteArray escape_query_value(const QString& value);

// The command URL: base, page, switchcmd, then the command's parameters in
// its fixed order with sid where the router expects it. `values` are the
// parameters other than sid, in that order. Throws KivaroError for an
// unknown command or a wrong number of values.
QString command_url(const QString& base_url,
                    const QString& command,
                    const QStringList& values,
                    const QString& sid);

// Sends one command with this run's session. When the router answers 403
// (session expired), logs in once more and sends the command once more; the
// second reply is returned whatever it is. When that is a 403 again, or the
// router refuses the new login, 403s get no new login for
// session.renewal_pause_seconds (one diagnostic). The status is returned
// for the caller, not examined. Throws NetworkError; CommandRefused when the
// router refuses the new login, ReplyError when its login reply is not XML.
HttpReply send_switchcmd(RouterSession& session,
                         const RouterIo& io,
                         const QString& command,
                         const QStringList& values = {});

// A new login was refused, or did not cure a 403, less than
// session.renewal_pause_seconds ago.
bool renewals_paused(const RouterSession& session);

// Ends an operation whose router answer is an error status.
void require_success(const HttpReply& reply, const QString& command);

// Ends the reading of a list whose reply has an error status, before its
// body is parsed: such a body is the router's error page, not a list.
void require_list_reply(const HttpReply& reply, const QString& command);

// Sends a list command (getdevicelistinfos, gettemplatelistinfos) and parses
// its reply. Throws ReplyError for an error status, before the body is read,
// and for a body that is not XML.
pugi::xml_document read_list(RouterSession& session, const RouterIo& io, const QString& command);

// The reply's text, its status, and the device or template, a line each.
void write_reply_diagnostics(const RouterIo& io,
                             const HttpReply& reply,
                             const QString& name,
                             const QString& ain);

// What a 400 means: routers on older firmware answer it to commands they do
// not know (setblind, getswitchpower, sethkrboost, ...).
enum class BadRequest
{
    refused,
    not_supported,
};

// Sends a command and logs the reply; a refused command (an error status)
// throws CommandRefused, so that it ends the operation before it reports
// success; with BadRequest::not_supported a 400 throws CommandNotSupported
// instead. Returns the reply, for the readings among the commands.
HttpReply send_checked_command(RouterSession& session,
                               const RouterIo& io,
                               const QString& command,
                               const QStringList& values,
                               const QString& name,
                               const QString& ain,
                               BadRequest bad_request);

// The text of the first element of that name in the device's information
// (document order, root included), up to its first child; nothing when there
// is no such element or it has no text. Throws ReplyError for a reply that is
// not XML.
std::optional<QString> read_deviceinfos(RouterSession& session,
                                        const RouterIo& io,
                                        const QString& ain,
                                        const QString& positi);
std::optional<QString> first_element_text(const QString& xml, const QString& name);

// Readings the device functions share. A number command (gettemperature,
// gethkrtsoll): the reply's text, status and the device go to the output,
// and a reply that is not an integer throws ReplyError.
int read_integer_command(RouterSession& session,
                         const RouterIo& io,
                         const QString& command,
                         const QString& name,
                         const QString& ain);

// The text of `child` inside the first `parent` element of the device's
// information, e.g. alert/state; the text and the device go to the output.
// Throws ReplyError when there is none or it is blank.
QString read_device_value(RouterSession& session,
                          const RouterIo& io,
                          const QString& name,
                          const QString& ain,
                          const char* parent,
                          const char* child);

// getdeviceinfos as the newer readings ask it: logged, and a 400 throws
// CommandNotSupported.
QByteArray read_newer_deviceinfos(RouterSession& session,
                                  const RouterIo& io,
                                  const QString& name,
                                  const QString& ain);
