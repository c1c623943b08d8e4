#pragma once

struct AppState;

// The steps of start-up that build the window, in the order they run.
void create_main_window(AppState& state);
void set_window_icon(AppState& state);
void create_menubar(AppState& state);
void create_templatemenu(AppState& state);
// After "Vorlage", hidden until the router lists its routines.
void create_routinemenu(AppState& state);
void create_support_button(AppState& state);
