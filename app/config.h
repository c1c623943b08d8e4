#pragma once

#include "app/version.h"

#include <QString>

// The program's constants. The shipped program always uses default_config();
// tests hand start-up another Config with loopback endpoints.
struct Config
{
    double version = kivaro_version;
    QString router_base_url;
    QString update_feed_url;
    QString download_page_url;
    QString homepage_url;
    QString shop_url;
    QString password_placeholder;
    // Extra CA bundle for the update feed, used by tests with a throw-away CA.
    QString feed_ca_file;
    // A request fails when nothing has arrived for this long, or when it
    // has taken the total time.
    int inactivity_timeout_seconds = 20;
    int total_timeout_seconds = 120;
    int connect_timeout_seconds = 10;
    // All router requests of one start-up together, counted from the first
    // login request; then the window comes up with what has arrived.
    int startup_budget_seconds = 120;
    // How often and how long "An/Aus" asks again while the device is busy.
    int busy_retry_interval_ms = 200;
    int busy_retry_limit = 10;
    // A router that blocks logins for longer gets no response: the wait
    // would hold up start-up, and a response sent meanwhile extends the block.
    int longest_login_block_wait_seconds = 10;
    // After a new login that did not cure a 403, commands get no new login
    // for this long.
    int renewal_pause_seconds = 60;
};

Config default_config();
