#pragma once

#include "router/router_session.h"

#include <QByteArray>
#include <QString>

#include <vector>

// A routine of the router (its interface calls them triggers): what the
// "Routine" menu lists and switches.
struct RoutineRecord
{
    QString name;
    QString ain;
    bool active = false;
};

// The `trigger` children of the list's root, in document order; `active`
// is "1" for a routine that is on. Throws ReplyError for a body that is not
// XML or a trigger without a `name` element.
std::vector<RoutineRecord> parse_routine_list(const QByteArray& body);

// gettriggerlistinfos. Routers before 7.39 answer it with 400, and any
// error status throws ReplyError before the body is read.
std::vector<RoutineRecord> read_routine_list(RouterSession& session, const RouterIo& io);

// settriggeractive with active 1 or 0; the reply and the routine go to the
// output. A 400 throws CommandNotSupported, another error status
// CommandRefused.
void set_routine_active(RouterSession& session,
                        const RouterIo& io,
                        const RoutineRecord& routine,
                        bool active);
