#include "app/router_io.h"

#include "app/app_state.h"
#include "app/diagnostics.h"
#include "app/wait_cursor.h"

RouterIo router_io(AppState& state)
{
    return {http_get_waiting,
            [&state](const QString& line) { write_out(state, line); },
            [&state](const QString& line) { write_err(state, line); }};
}
