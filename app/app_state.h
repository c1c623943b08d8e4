#pragma once

#include "app/box_answerer.h"
#include "app/busy_state.h"
#include "app/config.h"
#include "app/work_area.h"
#include "router/lamp.h"
#include "router/router_session.h"

#include <QDateTime>
#include <QPushButton>
#include <QString>

#include <functional>
#include <iostream>
#include <optional>
#include <vector>

class QMainWindow;
class QMenu;
class QMenuBar;
class ColoredMenu;
class QSystemTrayIcon;

// The one application object; operations are free functions over it.
struct AppState
{
    Config config = default_config();
    RouterSession router = default_router_session();
    std::ostream* out = &std::cout;
    std::ostream* err = &std::cerr;

    QMainWindow* app = nullptr;
    QMenuBar* menubar = nullptr;
    QMenu* filemenu = nullptr;
    QMenu* helpmenu = nullptr;
    QMenu* devicemenu = nullptr;
    // The product submenus under "Gerät", in the order of product_table().
    std::vector<ColoredMenu*> product_menus;
    // The submenus after them, one per kind menu of kind_table(); null until
    // the device list shows a device of that kind.
    std::vector<ColoredMenu*> kind_menus;
    ColoredMenu* templatemenu = nullptr;
    // Hidden until the router answers its list of routines.
    ColoredMenu* routinemenu = nullptr;
    QPushButton* amazon_button = nullptr;
    WorkArea work;
    BusyState busy;

    // The time that boost and open window count from; tests set it.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    // The router's default colours, asked when a colour submenu is first opened.
    std::optional<ColorDefaults> color_defaults;

    // How often the device list is read again while the window is shown, in
    // seconds; 0 only when "Gerät" or the overview opens. Stored with the login.
    int refresh_seconds = 30;
    // Closing the window leaves Kivaro running in the tray. Stored with the login.
    bool keep_running_in_tray = false;
    // Kivaro's icon in the desktop's tray; null where there is none.
    QSystemTrayIcon* tray = nullptr;
    // After "Speichern": logs in with the login just stored and fills the
    // menus anew; returns how that went, for the status line. Empty where
    // nothing can apply it before the next start.
    std::function<QString()> apply_saved_login;
    // Called before each request (and each other job waited for) of an
    // operation, so that none overlaps a refresh of the device list under way.
    std::function<void()> before_router_request;

    // Empty for the user; tests answer the boxes here.
    BoxAnswerer answer_box;
    // The last note of the log on the error stream, so that a log that cannot
    // be used is reported once rather than after every line.
    QString log_note;
};
