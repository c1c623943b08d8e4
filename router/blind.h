#pragma once

#include "router/router_session.h"

#include <QString>

// Blinds: open, close, stop and their position in percent, where routers
// count 100 as closed. The commands are newer ones: each logs the reply, and
// a 400 (firmware that does not know blinds) throws CommandNotSupported,
// another error status CommandRefused.

// What setblind takes.
enum class BlindTarget
{
    open,
    close,
    stop,
};
void set_blind(RouterSession& session,
               const RouterIo& io,
               const QString& name,
               const QString& ain,
               BlindTarget target);

// setlevelpercentage, as a lamp takes its brightness.
void set_blind_level(RouterSession& session,
                     const RouterIo& io,
                     const QString& name,
                     const QString& ain,
                     const QString& percent);

// From levelcontrol/levelpercentage in the blind's information. The value
// and the device go to the output; a reply without it throws ReplyError.
int read_position_percent(RouterSession& session,
                          const RouterIo& io,
                          const QString& name,
                          const QString& ain);
