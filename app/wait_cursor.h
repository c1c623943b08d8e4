#pragma once

#include "router/http_client.h"

// Shows the wait cursor while it lives. Requests block the window; with the
// cursor a slow router reads as busy rather than broken. Guards nest, and
// each restores only its own cursor, also when an exception leaves the scope.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    // Only the GUI thread of a GUI application has a cursor to set.
    bool m_shown = false;
};

// http_get with the wait cursor shown until the reply is in or the request failed.
HttpReply http_get_waiting(const QString& url, const HttpOptions& options);
