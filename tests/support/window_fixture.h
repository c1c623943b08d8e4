#pragma once

#include "app/app_state.h"
#include "box_answers.h"
#include "devices/product_table.h"
#include "router_sim.h"
#include "test_env.h"

#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QStringList>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

class QAction;
class ColoredMenu;

// The main window as start-up builds it: menus, status line and support
// button, not shown yet.
void build_window(AppState& state);

// Shows the window and waits until it is on the screen.
void show_window(AppState& state);

// The label of each action as the user reads it, "---" for a separator;
// hidden actions are not read.
QStringList action_texts(const QList<QAction*>& actions);
// What "Gerät" always lists: the seven product submenus, each followed by a separator.
QStringList device_menu_texts();

// The entry of `menu` that the user reads as `label`; none when there is none.
QAction* entry_labelled(QMenu* menu, const QString& label);

// Chooses an entry as the user does: it has to be there and enabled.
void trigger(QAction* action);

// The product submenu of that object name ("dect200menu").
ColoredMenu* product_menu(const AppState& state, const char* object_name);

// Runs an entry operation bound as a device's entry is: to the row of its
// product. A product no row accepts gets no entries, so nothing runs.
void run_entry(DeviceOperation operation,
               AppState& state,
               const QString& name,
               const QString& ain,
               const QString& produ);

// Stands in for what the value panel leaves in the work area: a widget in
// its grid and the action button over the status line.
struct PanelStandIn
{
    QPointer<QLabel> label;
    QPointer<QPushButton> button;
};

PanelStandIn show_panel_stand_in(AppState& state);

// Calls `look` on the GUI thread, from the event loop that waits for the
// reply, each time the gate has begun to hold a request; `look` lets it go
// with gate.release(). Stops with the gate.
void look_while_held(ReplyGate& gate, std::function<void(const std::string& target)> look);

// What each test function of the program starts from: a fresh work
// directory and a fresh state whose output goes to m_out and m_err and
// whose boxes m_boxes answers.
class WindowFixture : public QObject
{
    Q_OBJECT

protected:
    void start_fresh();
    // Deletes the window and starts over with a fresh state, in the same
    // work directory; the output streams keep what they hold.
    void renew_state();
    // As start_fresh, with m_sim serving `scenario`, the window shown and the
    // state logged in.
    void start_logged_in(const std::string& scenario);
    // Deletes the window, stops the simulator and gives up the work
    // directory; fails when a box came unexpected or an answer went unused.
    void finish();

    std::unique_ptr<ScopedWorkDir> m_dir;
    std::unique_ptr<routersim::Simulator> m_sim;
    AppState m_state;
    std::ostringstream m_out;
    std::ostringstream m_err;
    BoxAnswers m_boxes;
};
