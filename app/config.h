#pragma once

#include "app/version.h"
#include "router/router_session.h"

#include <QString>

// The program's constants. The shipped program always uses default_config()
// and default_router_session(); tests hand start-up others with loopback
// endpoints.
struct Config
{
    double version = kivaro_version;
    QString update_feed_url;
    QString download_page_url;
    QString homepage_url;
    QString shop_url;
    // The router's compiled-in address, for a login that stores none. The
    // address in use is the session's.
    QString default_router_address;
    QString password_placeholder;
    // Extra CA bundle for the update feed, used by tests with a throw-away CA.
    QString feed_ca_file;
    // Limits of the update feed's request; the router's own are in RouterSession.
    int inactivity_timeout_seconds = 20;
    int connect_timeout_seconds = 10;
};

Config default_config();
// The router at its compiled-in address, with no login yet.
RouterSession default_router_session();
