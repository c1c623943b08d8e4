#pragma once

#include <QString>

#include <functional>

class QApplication;
struct AppState;

// Name and organisation (they name the per-user data folder), version and the
// desktop entry that window managers match the window with.
void set_application_identity();

// Qt's own German texts for standard buttons ("Ja", "Nein", "OK").
void install_german_translations(QApplication& application);

// Start-up up to the event loop, in its fixed order. A step that fails is
// reported and start-up goes on, so the window always comes up.
void run_startup(AppState& state);

// run_startup, show the window, run the event loop.
int run_kivaro(AppState& state);
