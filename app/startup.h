#pragma once

#include <QString>

#include <functional>

class QApplication;
struct AppState;

// Qt's own German texts for standard buttons ("Ja", "Nein", "OK").
void install_german_translations(QApplication& application);

// Start-up up to the event loop, in its fixed order. A step that fails is
// reported and start-up goes on, so the window always comes up.
void run_startup(AppState& state);

// Shown at start-up when "Kivaro.db" cannot be read; the router login is
// skipped then.
inline const QString settings_unreadable_text =
    QStringLiteral("Die Einstellungsdatei Kivaro.db konnte nicht gelesen werden. Kivaro meldet "
                   "sich deshalb nicht an der Fritz-Box an; bitte Kivaro neu starten, sobald die "
                   "Datei wieder frei ist.");

// run_startup, show the window, run the event loop.
int run_kivaro(AppState& state);
