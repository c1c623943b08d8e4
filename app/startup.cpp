#include "app/startup.h"

#include "app/app_state.h"
#include "app/diagnostics.h"
#include "app/guard.h"
#include "app/main_window.h"
#include "app/message_boxes.h"
#include "app/router_io.h"
#include "app/version.h"
#include "app/work_area.h"
#include "devices/device_menus.h"
#include "devices/templates.h"
#include "router/errors.h"
#include "router/router_http.h"
#include "router/session_login.h"
#include "settings/settings_db.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QTranslator>

// Changing either name moves Qt's per-user folders, so data stored under the old names would no
// longer be found there.
void set_application_identity()
{
    QApplication::setApplicationName(QStringLiteral("Kivaro"));
    QApplication::setOrganizationName(QStringLiteral("Kivaro"));
    QApplication::setApplicationVersion(QString::fromLatin1(kivaro_version_text));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kivaro_app_id));
}

// Needs an existing application object, since applicationDirPath has no program path to work from
// before that.
QStringList qt_translation_folders()
{
    const QString program_folder = QCoreApplication::applicationDirPath();
    return {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
            program_folder,
            QDir(program_folder).filePath(QStringLiteral("translations"))};
}

QTranslator* install_german_translations(QApplication& application, const QStringList& folders)
{
    auto* translator = new QTranslator(&application);
    // The name is the outer loop, so qtbase_de in the last folder still wins over qt_de in the
    // first.
    for (const char* name : {"qtbase_de", "qt_de"}) {
        for (const QString& folder : folders) {
            if (translator->load(QString::fromLatin1(name), folder)) {
                QCoreApplication::installTranslator(translator);
                return translator;
            }
        }
    }
    // A translator that loaded nothing would otherwise stay a child of the application until exit.
    // An installed one is owned by the application, so the caller must not delete it.
    delete translator;
    return nullptr;
}

QString settings_damaged_text(const QString& damaged_copy)
{
    return QStringLiteral("Die Einstellungsdatei Kivaro.db war beschädigt und wurde neu angelegt. "
                          "Die alte Datei liegt jetzt hier:\n%1\n"
                          "Kivaro meldet sich deshalb nicht an der Fritz-Box an; bitte die "
                          "Login-Daten unter „Datei“ > „Login“ neu eingeben.")
        .arg(QDir::toNativeSeparators(damaged_copy));
}

void get_session_id(AppState& state)
{
    begin_startup_budget(state.router);
    try {
        state.router.sid = request_session_id(state.router, router_io(state));
    } catch (const KivaroError& error) {
        state.router.sid = no_session_id;
        write_err(state, QStringLiteral("router login failed: ") + QString::fromUtf8(error.what()));
        show_info(state, QStringLiteral("Info"), router_unreachable_text);
        return;
    }
    if (state.router.sid == no_session_id) {
        write_out(state, QStringLiteral("Error getting SID"));
        show_info(state, QStringLiteral("Info"), login_refused_text);
    }
}

namespace {

// Returns why the stored login is not sent this start, as the box says it;
// empty when it is sent.
QString read_stored_login(AppState& state)
{
    database_exist(state);
    const QString damaged_copy = database_ok(state);
    const bool password_read = database_login(state);
    if (!damaged_copy.isEmpty())
        return settings_damaged_text(damaged_copy);
    if (!password_read)
        return password_unreadable_text;
    return QString();
}

} // namespace

void run_startup(AppState& state)
{
    create_main_window(state);
    set_window_icon(state);
    QString no_login_reason = settings_unreadable_text;
    run_guarded(state, QStringLiteral("settings database"), [&state, &no_login_reason] {
        no_login_reason = read_stored_login(state);
    });
    // Without the user's own login (file unreadable or rebuilt, password
    // unreadable) the router would count a failed one and may block the next
    // tries, the user's browser included, so there is no login this run.
    if (no_login_reason.isEmpty()) {
        get_session_id(state);
    } else {
        state.router.username.clear();
        state.router.password.clear();
        show_info(state, QStringLiteral("Info"), no_login_reason);
    }
    create_menubar(state);
    run_guarded(state, QStringLiteral("device list"), [&state] { devlist(state); });
    create_templatemenu(state);
    run_guarded(state, QStringLiteral("template list"), [&state] { templatelist(state); });
    end_startup_budget(state.router);
    create_status_line(state.work);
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
