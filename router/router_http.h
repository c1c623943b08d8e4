#pragma once

#include "router/http_client.h"
#include "router/router_session.h"

#include <QString>

// Limits for every request to the router: no proxy, inactivity and total limits.
HttpOptions router_http_options(const RouterSession& session);

// Starts the budget of session.startup_budget_seconds from now; the start-up
// login calls it just before its first request.
void begin_startup_budget(RouterSession& session);
// Later requests (the user's commands) have only their own limits again.
void end_startup_budget(RouterSession& session);

// One GET to the router within its limits and what is left of the budget.
// Throws NetworkError; DeadlinePassed, saying that start-up's time is spent,
// when the budget refuses or cuts off the request.
HttpReply router_get(RouterSession& session, const RouterIo& io, const QString& url);
