#pragma once

struct AppState;

// "Datei", "Login": shows the stored login in the work area for editing.
void inputlogin(AppState& state);

// The form's "Speichern": stores the login as typed. It takes effect at the
// next start, so the running session and AppState's login stay as they are.
void inputloginsave(AppState& state);
