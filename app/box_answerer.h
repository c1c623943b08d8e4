#pragma once

#include <QMessageBox>

#include <functional>

// Stands in for the user at a box: gets the box fully built, before it would
// be shown, and returns the button chosen. Tests put one into AppState; with
// none the box runs modally over the main window.
using BoxAnswerer = std::function<QMessageBox::StandardButton(QMessageBox& box)>;
