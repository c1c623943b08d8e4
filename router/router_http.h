#pragma once

#include "router/http_client.h"

#include <QString>

#include <chrono>
#include <optional>

struct AppState;
struct Config;

// Limits for every request to the router: no proxy, inactivity and total limits.
HttpOptions router_http_options(const Config& config);

// The time that all router requests of one start-up may take together; no
// limit outside start-up.
struct RouterBudget
{
    std::optional<std::chrono::steady_clock::time_point> deadline;
    int seconds = 0;
    // A request was refused or cut off because the time was spent.
    bool spent = false;
};

// Starts the budget of config.startup_budget_seconds from now; the start-up
// login calls it just before its first request.
void begin_startup_budget(AppState& state);
// Later requests (the user's commands) have only their own limits again.
void end_startup_budget(AppState& state);

// One GET to the router within its limits and what is left of the budget.
// Throws NetworkError; DeadlinePassed, saying that start-up's time is spent,
// when the budget refuses or cuts off the request.
HttpReply router_get(AppState& state, const QString& url);
