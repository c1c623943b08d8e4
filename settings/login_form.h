#pragma once

struct AppState;

// "Datei", "Login": shows the stored login in the work area for editing.
void inputlogin(AppState& state);

// The form's "Speichern": stores the login as typed, with the refresh
// interval and whether Kivaro runs on in the tray, and applies it at once
// through the state's apply_saved_login.
void inputloginsave(AppState& state);
