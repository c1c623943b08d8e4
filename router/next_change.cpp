/*
 * Reads a thermostat's coming plan change: read_next_change sends the command and hands the
 * reply's body to parse_next_change, which needs no session and keeps an absent change (nothing)
 * apart from a broken reply (ReplyError).
 */
#include "router/next_change.h"

#include "router/errors.h"
#include "router/number_text.h"
#include "router/router_commands.h"
#include "router/xml_reply.h"

namespace {

// The router's tchange when the plan has nothing further.
constexpr qint64 no_change = 255;

// Where element_text gives nothing, an empty text stands in, which parse_reading takes as no value
// instead of an error.
std::optional<qint64> reading(pugi::xml_node element)
{
    return parse_reading(element_text(element).value_or(QString()));
}

} // namespace

std::optional<NextChange> parse_next_change(const QByteArray& deviceinfos)
{
    const pugi::xml_document doc = parse_xml_bytes(deviceinfos);
    const pugi::xml_node hkr = first_element_named(doc, "hkr");
    if (!hkr)
        throw ReplyError("device information has no thermostat (hkr) element");
    const pugi::xml_node next = hkr.child("nextchange");
    const std::optional<qint64> end = reading(next.child("endperiod"));
    const std::optional<qint64> target = reading(next.child("tchange"));
    // Absence is settled before the range check, so 255 never reaches it and the targets that pass
    // there are 0 to 254; 256 or -1 with a valid end throws.
    if (!end || *end <= 0 || !target || *target == no_change)
        return std::nullopt;
    const QDateTime at = QDateTime::fromSecsSinceEpoch(*end);
    if (!at.isValid() || *target < 0 || *target > no_change)
        throw ReplyError("next change out of range: " + std::to_string(*end) + ", " +
                         std::to_string(*target));
    return NextChange{at, int(*target)};
}

std::optional<NextChange> read_next_change(RouterSession& session,
                                           const RouterIo& io,
                                           const QString& name,
                                           const QString& ain)
{
    const HttpReply reply = send_checked_command(
        session, io, QStringLiteral("getdeviceinfos"), {ain}, name, ain, BadRequest::not_supported);
    return parse_next_change(reply.body);
}
