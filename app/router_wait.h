#pragma once

#include "router/http_client.h"

#include <chrono>
#include <functional>
#include <stdexcept>

struct AppState;

// The window was closed while Kivaro waited: the operation ends with the
// request, and Kivaro after it.
struct WindowClosed : std::runtime_error
{
    WindowClosed();
};

// Whether a wait that takes long says so in the status line: a wait for the
// router does; a request elsewhere (the update feed) leaves the status line
// as it is, since the router's waiting text would be wrong there.
enum class WaitingText
{
    shown,
    none,
};

// One GET carried out by a local event loop of the GUI thread that takes no
// user input: the window repaints, menus close and the wait cursor shows,
// but nothing can be started. After half a second the
// status line says so, unless `text` is none. A failure of the request is
// rethrown here.
HttpReply http_get_waiting(AppState& state,
                           const QString& url,
                           const HttpOptions& options,
                           WaitingText text = WaitingText::shown);

// Any other work that takes its time (reading a long reply), run on a
// worker thread and waited for the same way. What it throws is rethrown here.
void run_waiting(AppState& state,
                 const std::function<void()>& job,
                 WaitingText text = WaitingText::shown);

// A pause between router requests, waited the same way.
void pause_waiting(AppState& state, std::chrono::milliseconds duration);

inline constexpr std::chrono::milliseconds waiting_text_delay{500};
