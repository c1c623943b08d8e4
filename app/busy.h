#pragma once

struct AppState;

// Marks an operation as running while it lives. The outermost scope takes
// the waiting text back and, when a close came meanwhile, closes the window.
class BusyScope
{
public:
    explicit BusyScope(AppState& state);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

    // Inside another operation, as start-up's steps are.
    bool nested() const;

private:
    AppState& m_state;
};

bool is_busy(const AppState& state);

// "Exit": ends Kivaro now, or once the running operation has ended.
void end_kivaro(AppState& state);

// Holds back the window's close while an operation runs and closes it after.
void close_when_idle(AppState& state);
