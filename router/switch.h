#pragma once

#include "router/products.h"
#include "router/router_session.h"

#include <QString>

#include <optional>

// Switching a plug, lamp or group on and off, and its state afterwards.

// Sends the toggle with the device's identifier and logs the reply; the
// status is not examined: the state read afterwards tells what happened.
void send_toggle(RouterSession& session,
                 const RouterIo& io,
                 const ToggleCommand& toggle,
                 const QString& name,
                 const QString& ain);

// The state the router reports of a device just switched: right after a
// command it may still report the old state while the device is busy taking
// it, so it is asked again until it is not, within session's busy retry limit.
std::optional<QString>
read_state_when_settled(RouterSession& session, const RouterIo& io, const QString& ain);
