#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

struct AppState;

// Stands in for the user at a box: gets the box fully built, before it would
// be shown, and returns the button chosen. Tests put one into AppState; with
// none the box runs modally over the main window.
using BoxAnswerer = std::function<QMessageBox::StandardButton(QMessageBox& box)>;

// A modal information box with its one button "OK".
void show_info(AppState& state, const QString& title, const QString& text);

// A modal question box with the buttons "Ja" and "Nein"; true for "Ja".
bool ask_yes_no(AppState& state, const QString& title, const QString& text);
