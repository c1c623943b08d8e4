#pragma once

#include "router/router_session.h"

struct AppState;

// The program's side of the router protocol: GETs through the HTTP client
// with the wait cursor shown, lines through the diagnostics of `state`,
// which must outlive the result.
RouterIo router_io(AppState& state);
