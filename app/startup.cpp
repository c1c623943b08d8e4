#include "app/startup.h"

#include "app/app_state.h"
#include "app/diagnostics.h"
#include "app/guard.h"
#include "app/main_window.h"
#include "app/message_boxes.h"
#include "devices/device_menus.h"
#include "devices/templates.h"
#include "router/session_login.h"
#include "settings/settings_db.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QTranslator>

void install_german_translations(QApplication& application)
{
    auto* translator = new QTranslator(&application);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (translator->load(QStringLiteral("qtbase_de"), folder) ||
        translator->load(QStringLiteral("qtbase_de"), QCoreApplication::applicationDirPath()))
        QCoreApplication::installTranslator(translator);
}

namespace {

void read_stored_login(AppState& state)
{
    database_exist(state);
    database_ok(state);
    database_login(state);
}

void show_settings_unreadable(AppState& state)
{
    show_info(state, QStringLiteral("Info"), settings_unreadable_text);
}

} // namespace

void run_startup(AppState& state)
{
    create_main_window(state);
    set_window_icon(state);
    bool login_read = false;
    run_guarded(state, QStringLiteral("settings database"), [&state, &login_read] {
        read_stored_login(state);
        login_read = true;
    });
    // Without the stored login the router would count a failed one (and may
    // block the next tries), so there is no login this run.
    if (login_read) {
        get_session_id(state);
    } else {
        state.username.clear();
        state.fritz_pw.clear();
        show_settings_unreadable(state);
    }
    create_menubar(state);
    run_guarded(state, QStringLiteral("device list"), [&state] { devlist(state); });
    create_templatemenu(state);
    run_guarded(state, QStringLiteral("template list"), [&state] { templatelist(state); });
    create_status_line(state);
    create_support_button(state);
}

int run_kivaro(AppState& state)
{
    run_startup(state);
    state.app->show();
    const int result = QApplication::exec();
    delete state.app;
    state.app = nullptr;
    return result;
}
