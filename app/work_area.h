#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QSpinBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

inline constexpr int window_width = 375;
inline constexpr int window_height = 200;

// The area below the menu bar, where the login form, the value panel and the
// status line show, and what it shows.
struct WorkArea
{
    QWidget* client = nullptr;
    QLabel* status_info_label = nullptr;
    // Guarded: cleanscreen destroys the button and the entries while these
    // still name them.
    QPointer<QPushButton> wbutton;
    QPointer<QLineEdit> e1;
    QPointer<QLineEdit> e2;
    QPointer<QLineEdit> e3;
    // The login form's refresh interval and "Im Infobereich weiterlaufen".
    QPointer<QSpinBox> refresh_entry;
    QPointer<QCheckBox> tray_check;
    // What the value panel's slider shows; its "Ausführen" sends it.
    std::shared_ptr<double> slider_var;
    // The value panel while it is shown: a menu entry that starts another
    // operation closes it.
    QPointer<QWidget> panel;
    // Gets a status text that is longer than the line.
    std::function<void(const QString& text)> log_cut_text;
};

// The client area, window_width by window_height, with its grid: a child of
// `window`, for the window to take as its central widget.
QWidget* create_client_area(WorkArea& work, QWidget* window);
void create_status_line(WorkArea& work);

// The area below the menu bar: parent of every widget the window shows.
QWidget* client_area(const WorkArea& work);
// The work area's grid, packed into the client area's top-left corner.
QGridLayout* work_grid(const WorkArea& work);

// Takes every widget of the grid off the screen; when there was one, the
// action button goes too.
void cleanscreen(WorkArea& work);

void set_status_text(WorkArea& work, const QString& text);

// Width of `chars` average characters of the widget's font.
int width_in_chars(const QWidget* widget, int chars);
// Moves the widget so that its centre sits at these fractions of the client area.
void place_centre(QWidget* widget, double relative_x, double relative_y);
// Return or Enter in one of the fields, or on the button, presses the button,
// as the default button of a dialog would be.
void press_on_return(QAbstractButton* button, const QList<QWidget*>& fields);
