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
    QPushButton* amazon_button = nullptr;
    WorkArea work;
    BusyState busy;

    // The time that boost and open window count from; tests set it.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    // The router's default colours, asked when a colour submenu is first opened.
    std::optional<ColorDefaults> color_defaults;

    // Empty for the user; tests answer the boxes here.
    BoxAnswerer answer_box;
    // The last note of the log on the error stream, so that a log that cannot
    // be used is reported once rather than after every line.
    QString log_note;
};
