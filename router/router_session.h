#pragma once

#include "router/http_client.h"

#include <QElapsedTimer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <thread>
#include <vector>

inline const QString no_session_id = QStringLiteral("0000000000000000");

// The time that all router requests of one start-up may take together; no
// limit outside start-up.
struct RouterBudget
{
    std::optional<std::chrono::steady_clock::time_point> deadline;
    int seconds = 0;
    // A request was refused or cut off because the time was spent.
    bool spent = false;
};

// A thermostat or heating group as the router's REST interface names it.
struct RestUnit
{
    QString uid;
    QString ain;
    QString name;
    bool is_group = false;
};

// What the protocol knows of one router and the program's login there.
struct RouterSession
{
    // Scheme and host of the router's web interface.
    QString base_url;
    // A request fails when nothing has arrived for this long, or when it
    // has taken the total time.
    int connect_timeout_seconds = 10;
    int inactivity_timeout_seconds = 20;
    int total_timeout_seconds = 120;
    // All router requests of one start-up together, counted from the first
    // login request; then the window comes up with what has arrived.
    int startup_budget_seconds = 120;
    // A router that blocks logins for longer gets no response: the wait
    // would hold up start-up, and a response sent meanwhile extends the block.
    int longest_login_block_wait_seconds = 10;
    // After a new login that did not cure a 403, commands get no new login
    // for this long.
    int renewal_pause_seconds = 60;
    // How often and how long a switched device's state is asked again while
    // the device is busy.
    int busy_retry_interval_ms = 200;
    int busy_retry_limit = 10;

    QString username;
    QString password;
    QString sid = no_session_id;

    // Commands the router answered with 400 in this run (firmware without
    // them): their entries are offered no more.
    std::set<QString> unsupported_commands;

    // Started when a new login was refused or did not cure a 403 (router_commands).
    QElapsedTimer renewal_refused;
    // Asked once after the login: routers from firmware 8.20 on also speak
    // REST, for heating plans; the rest of the program uses only the
    // command page.
    bool speaks_rest = false;
    std::vector<RestUnit> rest_thermostats;
    // A fresh session was refused the configuration: the user lacks the
    // right, and no further login can change that.
    bool configuration_refused = false;
    RouterBudget budget;
};

// What the protocol gets from the program: the function that performs one
// GET, where its lines for standard output and standard error go, and how
// it waits between requests. The lines arrive with any session identifier
// already masked.
struct RouterIo
{
    std::function<HttpReply(const QString& url, const HttpOptions& options)> get;
    std::function<void(const QString& line)> out;
    std::function<void(const QString& line)> err;
    std::function<void(std::chrono::milliseconds duration)> pause =
        [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
    // Runs `job` to its end, rethrowing what it throws. The program runs it on
    // a worker thread, so that reading a long reply keeps the window painting.
    std::function<void(const std::function<void()>& job)> in_background =
        [](const std::function<void()>& job) { job(); };
};

// The value of every "sid=" parameter and "AVM-SID" header in the text
// replaced by "****".
QString mask_session_id(QString text);

// Hand a line to the program's output or error sink, masked.
void router_out(const RouterIo& io, const QString& line);
void router_err(const RouterIo& io, const QString& line);
