#pragma once

#include <QString>

#include <functional>

struct AppState;

// What the tray icon's menu does.
struct TrayActions
{
    std::function<void()> show_window;
    std::function<void()> overview;
    std::function<void()> quit;
};

// Kivaro's icon in the desktop's tray, with "Kivaro anzeigen", "Übersicht"
// and "Beenden". Nothing where the desktop has no tray; returns whether the
// icon is there.
bool create_tray(AppState& state, const TrayActions& actions);

enum class NoticePlace
{
    tray,
    status_line,
    log,
};

// Tells the household what has changed: through the tray's notification
// where there is a tray, else in the status line of a shown window. Each
// notice also goes to standard output and the log.
NoticePlace tell_household(AppState& state, const QString& text);
