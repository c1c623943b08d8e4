#include "router/router_http.h"

#include "app/config.h"

HttpOptions router_http_options(const Config& config)
{
    HttpOptions options;
    options.connect_timeout_seconds = config.connect_timeout_seconds;
    options.inactivity_timeout_seconds = config.inactivity_timeout_seconds;
    options.total_timeout_seconds = config.total_timeout_seconds;
    options.use_proxy = false;
    return options;
}
