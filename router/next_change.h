#pragma once

#include "router/router_session.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The next change of a thermostat's plan: from `at` on it heats to
// `half_degrees` (the router counts half degrees; 253 is off, 254 on).
struct NextChange
{
    QDateTime at;
    int half_degrees = 0;
};

// hkr/nextchange of a getdeviceinfos reply: endperiod (seconds since 1970)
// and tchange. Nothing when the plan has no change: no nextchange element,
// an end of 0 or none, or tchange 255 or none. Throws ReplyError for a reply
// that is not XML, has no hkr element, or holds a value that is no number or
// out of range.
std::optional<NextChange> parse_next_change(const QByteArray& deviceinfos);

// Asks getdeviceinfos for it; the reply and the device go to the output. A
// 400 throws CommandNotSupported, another error status CommandRefused.
std::optional<NextChange> read_next_change(RouterSession& session,
                                           const RouterIo& io,
                                           const QString& name,
                                           const QString& ain);
