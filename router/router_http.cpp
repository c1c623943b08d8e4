/*
 * Sends the GET requests with the session's timeouts and, during start-up, under one common
 * deadline. begin_startup_budget sets that deadline, each router_get passes it on, and
 * end_startup_budget resets the budget. Since it is a point in time and not a span per request,
 * slow requests use up the time of later ones.
 */
#include "router/router_http.h"

#include "router/errors.h"

namespace {

// Being noreturn, it lets router_get end its catch block without a return value.
[[noreturn]] void budget_spent(RouterBudget& budget)
{
    // Set before the throw, so the session still shows the spent budget after the exception is
    // caught.
    budget.spent = true;
    throw DeadlinePassed("start-up has spent its " + std::to_string(budget.seconds) +
                         " s for router requests; no further request is sent and the template "
                         "list is skipped");
}

} // namespace

HttpOptions router_http_options(const RouterSession& session)
{
    HttpOptions options;
    options.connect_timeout_seconds = session.connect_timeout_seconds;
    options.inactivity_timeout_seconds = session.inactivity_timeout_seconds;
    options.total_timeout_seconds = session.total_timeout_seconds;
    options.use_proxy = false;
    return options;
}

void begin_startup_budget(RouterSession& session)
{
    RouterBudget& budget = session.budget;
    budget.seconds = session.startup_budget_seconds;
    budget.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(budget.seconds);
    budget.spent = false;
}

void end_startup_budget(RouterSession& session)
{
    session.budget = RouterBudget();
}

HttpReply router_get(RouterSession& session, const RouterIo& io, const QString& url)
{
    RouterBudget& budget = session.budget;
    HttpOptions options = router_http_options(session);
    options.deadline = budget.deadline;
    try {
        return io.get(url, options);
    } catch (const DeadlinePassed&) {
        budget_spent(budget);
    }
}
