#pragma once

#include "app/config.h"
#include "app/message_boxes.h"
#include "router/router_http.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <iostream>
#include <memory>

class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class ColoredMenu;

inline const QString no_session_id = QStringLiteral("0000000000000000");

// The one application object; operations are free functions over it.
struct AppState
{
    Config config = default_config();
    std::ostream* out = &std::cout;
    std::ostream* err = &std::cerr;

    QMainWindow* app = nullptr;
    QMenuBar* menubar = nullptr;
    QMenu* filemenu = nullptr;
    QMenu* helpmenu = nullptr;
    QMenu* devicemenu = nullptr;
    ColoredMenu* dect200menu = nullptr;
    ColoredMenu* dect210menu = nullptr;
    ColoredMenu* dect301menu = nullptr;
    ColoredMenu* dect440menu = nullptr;
    ColoredMenu* dect500menu = nullptr;
    ColoredMenu* cometdectmenu = nullptr;
    ColoredMenu* hanfunmenu = nullptr;
    ColoredMenu* templatemenu = nullptr;
    QLabel* status_info_label = nullptr;
    QPushButton* amazon_button = nullptr;
    // Guarded: cleanscreen destroys the button while these still name it.
    QPointer<QPushButton> wbutton;
    QPointer<QLineEdit> e1;
    QPointer<QLineEdit> e2;
    std::shared_ptr<double> slider_var;

    QString username;
    QString fritz_pw;
    QString sid = no_session_id;

    // Empty for the user; tests answer the boxes here.
    BoxAnswerer answer_box;
    // Started when a new login was refused or did not cure a 403 (router_commands).
    QElapsedTimer renewal_refused;
    // The last note of the log on the error stream, so that a log that cannot
    // be used is reported once rather than after every line.
    QString log_note;
    RouterBudget router_budget;
};
