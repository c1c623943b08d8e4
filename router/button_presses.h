#pragma once

#include "router/router_session.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// One button of a device and when it was last pressed; nothing when the
// router has never seen it pressed.
struct ButtonPress
{
    QString name;
    std::optional<QDateTime> last_pressed;
};

// The `button` children of the first device of a getdeviceinfos reply (or a
// device list), in document
// order, with their lastpressedtimestamp (seconds since 1970; empty or 0
// is never). A button without a name has an empty one. Throws ReplyError for
// a reply that is not XML or a time that is no number or out of range.
std::vector<ButtonPress> parse_button_presses(const QByteArray& deviceinfos);

// Asks getdeviceinfos for them; the reply and the device go to the output.
std::vector<ButtonPress> read_button_presses(RouterSession& session,
                                             const RouterIo& io,
                                             const QString& name,
                                             const QString& ain);
