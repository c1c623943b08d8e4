#pragma once

#include <QString>

#include <functional>

class QAction;
class QAbstractButton;
struct AppState;

// The line that says the router does not know a command (older firmware),
// naming the function behind it: "Diese Fritz-Box unterstützt Boost nicht."
QString not_supported_text(const QString& command);

// Property of a menu entry: the router commands it stands for (QStringList).
// When the router answers one of them with 400, the entry is hidden.
inline constexpr char entry_command_property[] = "kivaro_command";

// Runs one operation to its end. A failure ends it with one diagnostic line;
// no exception ever reaches the event loop. A command the router does not
// know also says so in the status line. Inside another operation (the steps
// of start-up), a closed window ends the outer one as well.
void run_guarded(AppState& state, const QString& what, const std::function<void()>& operation);

// run_guarded, unless another operation runs: then one diagnostic line and
// nothing else. Only timers, deferred calls and the accessibility interface
// reach an entry while an operation waits; none of them may start a second.
void start_operation(AppState& state, const QString& what, const std::function<void()>& operation);

// Connects a menu entry or button to an operation through run_guarded; while
// another operation runs, it does not start.
void connect_operation(QAction* action,
                       AppState& state,
                       const QString& what,
                       std::function<void()> operation);
void connect_operation(QAbstractButton* button,
                       AppState& state,
                       const QString& what,
                       std::function<void()> operation);
