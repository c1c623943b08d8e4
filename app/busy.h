#pragma once

#include <QObject>

struct AppState;

// Drops what the user presses while it lives. A local event loop keeps the
// window system's input for later, and a busy GUI thread leaves it waiting;
// a click kept through a slow request would start its action long after the
// user gave up on it.
class InputDropper : public QObject
{
public:
    InputDropper();
    ~InputDropper() override;

    // Delivers the input kept meanwhile to this filter, which drops it, and
    // whatever else is pending (deferred calls, timers that are due).
    void drop_kept_input();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Marks an operation as running while it lives. The outermost scope first
// delivers what arrived meanwhile, while the operation still counts as
// running: kept input is dropped, and an entry that a timer, a deferred call
// or the accessibility interface triggered is refused rather than run after
// it. Then it takes the waiting text back and, when a close came meanwhile,
// closes the window.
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
