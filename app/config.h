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
    // A request fails when nothing has arrived for this long.
    int inactivity_timeout_seconds = 20;
    int connect_timeout_seconds = 10;
};

Config default_config();
