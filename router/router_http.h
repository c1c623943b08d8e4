#pragma once

#include "router/http_client.h"

struct Config;

// Limits for every request to the router: no proxy, inactivity and total limits.
HttpOptions router_http_options(const Config& config);
