#pragma once

#include "app/box_answerer.h"
#include "app/busy_state.h"
#include "app/config.h"
#include "app/work_area.h"
#include "router/router_session.h"

#include <QPushButton>
#include <QString>

#include <iostream>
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
    ColoredMenu* templatemenu = nullptr;
    QPushButton* amazon_button = nullptr;
    WorkArea work;
    BusyState busy;

    // Empty for the user; tests answer the boxes here.
    BoxAnswerer answer_box;
    // The last note of the log on the error stream, so that a log that cannot
    // be used is reported once rather than after every line.
    QString log_note;
};
