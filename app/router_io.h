#pragma once

#include "router/router_session.h"

struct AppState;

// The program's side of the router protocol: GETs and pauses waited out
// with the window painting (http_get_waiting), lines through the
// diagnostics of `state`, which must outlive the result.
RouterIo router_io(AppState& state);
