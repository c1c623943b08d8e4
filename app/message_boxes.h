#pragma once

#include <QString>

struct AppState;

// A modal information box with its one button "OK".
void show_info(AppState& state, const QString& title, const QString& text);

// A modal question box with the buttons "Ja" and "Nein"; true for "Ja".
bool ask_yes_no(AppState& state, const QString& title, const QString& text);
