#include "shell/main_window.h"

#include "app/app_state.h"
#include "app/busy.h"
#include "app/guard.h"
#include "app/work_area.h"
#include "devices/colored_menu.h"
#include "devices/product_table.h"
#include "maker/maker_links.h"
#include "settings/login_form.h"

#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>

namespace {

QMenu* add_menu(AppState& state, const QString& title, const char* object_name)
{
    auto* menu = new QMenu(title, state.menubar);
    menu->setObjectName(QLatin1String(object_name));
    menu->setTearOffEnabled(false);
    state.menubar->addMenu(menu);
    return menu;
}

// Flat, so that the yellow is exactly "#f5e45b" rather than a style's
// gradient, with black text that the palette cannot turn white.
constexpr char support_button_style[] = "QPushButton { color: black; background-color: #f5e45b;"
                                        " border: 2px solid #8c7f1f; border-radius: 3px;"
                                        " padding: 4px 6px; }"
                                        "QPushButton:focus { border-color: black; }"
                                        "QPushButton:pressed { background-color: #ddcb45; }";

QAction* add_entry(QMenu* menu, const QString& text, const char* object_name)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(QLatin1String(object_name));
    return action;
}

} // namespace

void create_main_window(AppState& state)
{
    state.app = new QMainWindow;
    state.app->setObjectName(QStringLiteral("app"));
    state.app->setWindowTitle(QStringLiteral("Kivaro"));
    state.app->setAttribute(Qt::WA_DeleteOnClose, false);
    // Fixed in size, the window has nothing to maximise.
    state.app->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    close_when_idle(state);

    state.app->setCentralWidget(create_client_area(state.work, state.app));
    // The window follows the fixed client area plus the menu bar: never resizable.
    state.app->layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void set_window_icon(AppState& state)
{
#ifdef Q_OS_WIN
    state.app->setWindowIcon(QIcon(QStringLiteral(":/kivaro/kivaro-icon.ico")));
#else
    state.app->setWindowIcon(QIcon(QStringLiteral(":/kivaro/kivaro-64.png")));
#endif
}

void create_menubar(AppState& state)
{
    state.menubar = new QMenuBar(state.app);
    state.menubar->setObjectName(QStringLiteral("menubar"));
    state.app->setMenuBar(state.menubar);

    state.filemenu = add_menu(state, QStringLiteral("&Datei"), "filemenu");
    QAction* login = add_entry(state.filemenu, QStringLiteral("&Login"), "login_action");
    connect_operation(login, state, QStringLiteral("login form"), [&state] { inputlogin(state); });
    QAction* exit = add_entry(state.filemenu, QStringLiteral("E&xit"), "exit_action");
    QObject::connect(exit, &QAction::triggered, exit, [&state] { end_kivaro(state); });

    state.helpmenu = add_menu(state, QStringLiteral("&Info"), "helpmenu");
    QAction* update = add_entry(state.helpmenu, QStringLiteral("&Update"), "update_action");
    connect_operation(
        update, state, QStringLiteral("update check"), [&state] { update_check(state); });
    QAction* version = add_entry(state.helpmenu, QStringLiteral("&Version"), "version_action");
    connect_operation(version, state, QStringLiteral("version"), [&state] { info_version(state); });
    QAction* homepage = add_entry(state.helpmenu, QStringLiteral("&Homepage"), "homepage_action");
    connect_operation(
        homepage, state, QStringLiteral("homepage"), [&state] { info_homepage(state); });

    state.devicemenu = add_menu(state, QStringLiteral("&Gerät"), "devicemenu");
    // Qt hides a menu's last separator unless told otherwise.
    state.devicemenu->setSeparatorsCollapsible(false);
    for (const DeviceRow& row : product_table()) {
        auto* submenu = new ColoredMenu(row.label, state.devicemenu);
        submenu->setObjectName(QLatin1String(row.object_name));
        submenu->setTearOffEnabled(false);
        submenu->setSeparatorsCollapsible(false);
        state.devicemenu->addMenu(submenu);
        state.devicemenu->addSeparator();
        state.product_menus.push_back(submenu);
    }
    state.kind_menus.assign(kind_menu_count(), nullptr);
}

void create_templatemenu(AppState& state)
{
    state.templatemenu = new ColoredMenu(QStringLiteral("&Vorlage"), state.menubar);
    state.templatemenu->setObjectName(QStringLiteral("templatemenu"));
    state.templatemenu->setTearOffEnabled(false);
    state.menubar->addMenu(state.templatemenu);
}

void create_routinemenu(AppState& state)
{
    state.routinemenu = new ColoredMenu(QStringLiteral("&Routine"), state.menubar);
    state.routinemenu->setObjectName(QStringLiteral("routinemenu"));
    state.routinemenu->setTearOffEnabled(false);
    state.menubar->addMenu(state.routinemenu);
    state.routinemenu->menuAction()->setVisible(false);
}

void create_support_button(AppState& state)
{
    auto* button = new QPushButton(QStringLiteral("Unterstützen durch Amazoneinkauf"),
                                   client_area(state.work));
    button->setObjectName(QStringLiteral("amazon_button"));
    button->setStyleSheet(QString::fromLatin1(support_button_style));
    // Focus by Tab or a click only; the end of another action must not leave
    // it there, where a Return meant for the window would open the shop.
    button->setFocusPolicy(Qt::StrongFocus);
    button->setFixedWidth(width_in_chars(button, 35));
    place_centre(button, 0.5, 0.85);
    connect_operation(button, state, QStringLiteral("support"), [&state] { amazon(state); });
    state.amazon_button = button;
    // Else the window would hand its first focus to the only widget that
    // takes it, this button.
    client_area(state.work)->setFocus(Qt::OtherFocusReason);
}
