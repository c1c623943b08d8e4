#include "app/router_io.h"

#include "app/app_state.h"
#include "app/diagnostics.h"
#include "app/router_wait.h"

RouterIo router_io(AppState& state)
{
    return {[&state](const QString& url, const HttpOptions& options) {
                return http_get_waiting(state, url, options);
            },
            [&state](const QString& line) { write_out(state, line); },
            [&state](const QString& line) { write_err(state, line); },
            [&state](std::chrono::milliseconds duration) { pause_waiting(state, duration); },
            [&state](const std::function<void()>& job) { run_waiting(state, job); }};
}
