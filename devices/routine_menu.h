#pragma once

struct AppState;
struct RoutineRecord;
class QAction;

// Fills the "Routine" menu with the router's routines, a check mark on each
// active one, and shows it; a router that does not answer the list (firmware
// before 7.39, an error status) leaves it hidden, with one diagnostic from
// the guard, and so does a list without routines. Called again, it fills the
// menu anew once the list has arrived.
void routinelist(AppState& state);

// Switches the routine of the entry on when it is off and off when it is on.
void giveroutine(AppState& state, QAction* entry, const RoutineRecord& routine);
