#include "router/router_http.h"

#include "app/app_state.h"
#include "app/config.h"
#include "app/wait_cursor.h"
#include "router/errors.h"

namespace {

[[noreturn]] void budget_spent(RouterBudget& budget)
{
    budget.spent = true;
    throw DeadlinePassed("start-up has spent its " + std::to_string(budget.seconds) +
                         " s for router requests; no further request is sent and the template "
                         "list is skipped");
}

} // namespace

HttpOptions router_http_options(const Config& config)
{
    HttpOptions options;
    options.connect_timeout_seconds = config.connect_timeout_seconds;
    options.inactivity_timeout_seconds = config.inactivity_timeout_seconds;
    options.total_timeout_seconds = config.total_timeout_seconds;
    options.use_proxy = false;
    return options;
}

void begin_startup_budget(AppState& state)
{
    RouterBudget& budget = state.router_budget;
    budget.seconds = state.config.startup_budget_seconds;
    budget.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(budget.seconds);
    budget.spent = false;
}

void end_startup_budget(AppState& state)
{
    state.router_budget = RouterBudget();
}

HttpReply router_get(AppState& state, const QString& url)
{
    RouterBudget& budget = state.router_budget;
    HttpOptions options = router_http_options(state.config);
    options.deadline = budget.deadline;
    try {
        return http_get_waiting(url, options);
    } catch (const DeadlinePassed&) {
        budget_spent(budget);
    }
}
