#pragma once

#include <QString>

inline const QString router_waiting_text = QStringLiteral("Warte auf die Fritz-Box ...");

// What runs now. One operation at a time: while one runs, the window may
// repaint, but nothing else starts, and a close waits for its end.
struct BusyState
{
    // Operations running, counting the nested steps of one (start-up's).
    int depth = 0;
    // The window was closed or "Exit" chosen while an operation ran.
    bool close_requested = false;
    // Shown once a wait has taken half a second; start-up shows the
    // router's address instead.
    QString waiting_text = router_waiting_text;
    // The status text that the waiting text replaced; it comes back when the
    // operation ends without a text of its own.
    QString replaced_text;
};
