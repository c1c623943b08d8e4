#pragma once

#include <QList>
#include <QString>

class QAbstractButton;
class QGridLayout;
class QWidget;
struct AppState;

inline constexpr int window_width = 375;
inline constexpr int window_height = 200;

// The steps of start-up that build the window, in the order they run.
void create_main_window(AppState& state);
void set_window_icon(AppState& state);
void create_menubar(AppState& state);
void create_templatemenu(AppState& state);
void create_status_line(AppState& state);
void create_support_button(AppState& state);

// The area below the menu bar: parent of every widget the window shows.
QWidget* client_area(const AppState& state);
// The work area: the client area's grid, packed into its top-left corner.
QGridLayout* work_area(const AppState& state);

// Takes every widget of the work area off the screen; when there was one,
// the action button goes too.
void cleanscreen(AppState& state);

void set_status_text(AppState& state, const QString& text);

// Width of `chars` average characters of the widget's font.
int width_in_chars(const QWidget* widget, int chars);
// Moves the widget so that its centre sits at these fractions of the client area.
void place_centre(QWidget* widget, double relative_x, double relative_y);
// Return or Enter in one of the fields, or on the button, presses the button,
// as the default button of a dialog would be.
void press_on_return(QAbstractButton* button, const QList<QWidget*>& fields);
