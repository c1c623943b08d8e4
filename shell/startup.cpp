/*
 * Brings the program up in two parts: it builds the window, then connects to the router as one
 * guarded operation. The second part reads the stored login, asks the router for a session and
 * fills the menus. Both parts work on AppState: router.sid holds no_session_id until a login
 * succeeds, and the status line carries the outcome. Saving a login later goes through
 * log_in_with_stored_login, which ends in the same read_household as start-up. The window part has
 * to come first, since connecting writes to the status line and the menus.
 */
#include "shell/startup.h"

#include "app/app_state.h"
#include "app/busy.h"
#include "app/diagnostics.h"
#include "app/guard.h"
#include "app/message_boxes.h"
#include "app/notices.h"
#include "app/router_io.h"
#include "app/version.h"
#include "app/work_area.h"
#include "devices/colored_menu.h"
#include "devices/device_menus.h"
#include "devices/live_refresh.h"
#include "devices/overview_window.h"
#include "devices/routine_menu.h"
#include "devices/templates.h"
#include "router/errors.h"
#include "router/rest_interface.h"
#include "router/router_http.h"
#include "router/session_login.h"
#include "settings/settings_db.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QTimer>
#include <QTranslator>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif
#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif

void set_application_identity()
{
    // Has to run before the per-user data folder is first asked for, since Qt builds that path
    // from both names; its AppDataLocation then ends in Kivaro/Kivaro.
    QApplication::setApplicationName(QStringLiteral("Kivaro"));
    QApplication::setOrganizationName(QStringLiteral("Kivaro"));
    QApplication::setApplicationVersion(QString::fromLatin1(kivaro_version_text));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kivaro_app_id));
}

QStringList qt_translation_folders()
{
    // applicationDirPath needs the application object, so this list can be built only once
    // QApplication exists.
    const QString program_folder = QCoreApplication::applicationDirPath();
    return {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
            program_folder,
            QDir(program_folder).filePath(QStringLiteral("translations"))};
}

QTranslator* install_german_translations(QApplication& application, const QStringList& folders)
{
    auto* translator = new QTranslator(&application);
    // The name is the outer loop: qtbase_de in the last folder is taken before qt_de in the first.
    for (const char* name : {"qtbase_de", "qt_de"}) {
        for (const QString& folder : folders) {
            if (translator->load(QString::fromLatin1(name), folder)) {
                QCoreApplication::installTranslator(translator);
                return translator;
            }
        }
    }
    // The application owns the translator as its parent, so without this delete an unloaded one
    // would stay until the program ends.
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

QString connecting_text(const QString& address)
{
    return QStringLiteral("Verbindung zur Fritz-Box %1 ...").arg(address);
}

QString router_unreachable_hint(const QString& address)
{
    return QStringLiteral("Fritz-Box unter %1 nicht erreichbar").arg(address);
}

QString router_unreachable_text(const QString& address)
{
    return QStringLiteral("Die Fritz-Box unter %1 ist nicht erreichbar oder hat nicht wie erwartet "
                          "geantwortet. Die Gerätemenüs bleiben leer; bitte Verbindung und "
                          "Fritz-Box-Adresse unter „Datei“ > „Login“ prüfen und Kivaro neu "
                          "starten.")
        .arg(address);
}

QString certificate_unchecked_text(const QString& address)
{
    return QStringLiteral("Das Zertifikat der Fritz-Box unter %1 konnte nicht geprüft werden. "
                          "Eine Fritz-Box mit eigenem Zertifikat bitte mit http:// ansprechen: "
                          "Fritz-Box-Adresse unter „Datei“ > „Login“ ändern und Kivaro neu "
                          "starten. Die Gerätemenüs bleiben leer.")
        .arg(address);
}

namespace {

void login_failed(AppState& state, const KivaroError& error, const QString& box_text)
{
    // request_session_id threw, so its result was never assigned and sid still holds its earlier
    // value; the reset makes the session count as not logged in.
    state.router.sid = no_session_id;
    write_err(state,
              QStringLiteral("router login failed at %1: %2")
                  .arg(state.router.base_url, QString::fromUtf8(error.what())));
    // A router that answers, but not as one, may be the wrong address: the
    // login form is where that is put right.
    const bool unreachable = dynamic_cast<const NetworkError*>(&error) != nullptr;
    set_status_text(state.work,
                    unreachable ? router_unreachable_hint(state.router.base_url)
                                : not_logged_in_text);
    show_info(state, QStringLiteral("Info"), box_text);
}

} // namespace

void get_session_id(AppState& state)
{
    // The budget stays open when this function returns, after a handled failure too;
    // connect_to_router ends it once the lists are read, so login and lists draw on the same
    // budget.
    begin_startup_budget(state.router);
    try {
        state.router.sid = request_session_id(state.router, router_io(state));
    } catch (const CertificateError& error) {
        // Caught ahead of KivaroError, its base class: in the other order the general handler
        // would take this error too, and the box would not mention the certificate.
        login_failed(state, error, certificate_unchecked_text(state.router.base_url));
        return;
    } catch (const KivaroError& error) {
        login_failed(state, error, router_unreachable_text(state.router.base_url));
        return;
    }
    // A refused login is not an exception: request_session_id returns no_session_id, and the box
    // then asks for the login data instead of blaming the connection.
    if (state.router.sid == no_session_id) {
        write_out(state, QStringLiteral("Error getting SID"));
        set_status_text(state.work, not_logged_in_text);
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
    const LoginRead login = database_login(state);
    // Taken over before the first return, so the session has the stored address even when the
    // login is not sent.
    state.router.base_url = login.router_address;
    // Checked first because a rebuilt file holds a seed login: the two checks below could pass it
    // as a usable one.
    if (!damaged_copy.isEmpty())
        return settings_damaged_text(damaged_copy);
    if (!login.login_row_found)
        return login_missing_text;
    if (!login.password_read)
        return password_unreadable_text;
    return QString();
}

// What a new session reads: whether the router speaks REST, the devices
// (the refresh goes on from this list), the templates and the routines.
void read_household(AppState& state)
{
    // Each read has a guard of its own, so that one that fails does not keep the later ones from
    // running.
    run_guarded(state, QStringLiteral("REST interface"), [&state] {
        detect_rest(state.router, router_io(state));
    });
    // Tells a failed read from a household without devices: an empty list is still handed to the
    // live refresh, while after a failure nothing is.
    std::optional<std::vector<DeviceSnapshot>> first_list;
    run_guarded(state, QStringLiteral("device list"), [&state, &first_list] {
        first_list = devlist(state);
    });
    if (first_list)
        live_refresh(state)->take_first_list(std::move(*first_list));
    run_guarded(state, QStringLiteral("template list"), [&state] { templatelist(state); });
    run_guarded(state, QStringLiteral("routine list"), [&state] { routinelist(state); });
}

// Runs through state.apply_saved_login and returns the outcome as a sentence instead of showing a
// box. What belongs to the earlier session is dropped before the attempt, so a failure leaves
// empty menus and not the devices of another router.
QString log_in_with_stored_login(AppState& state)
{
    const LoginRead login = database_login(state);
    state.router.base_url = login.router_address;
    state.router.sid = no_session_id;
    clear_device_menus(state);
    state.templatemenu->clear();
    // The routines of the earlier login's router are not this one's.
    state.routinemenu->clear();
    // Clearing alone would leave an empty menu's title in the menu bar.
    state.routinemenu->menuAction()->setVisible(false);
    LiveRefresh* refresh = live_refresh(state);
    // The list kept from the earlier login must not be carried on; read_household hands over a new
    // one after a successful login.
    refresh->forget_list();
    refresh->set_interval(state.refresh_seconds);
    if (!login.password_read)
        return QStringLiteral("Nicht angemeldet: das Passwort ist nicht lesbar.");
    try {
        // Once per save: a refused login counts towards the router's block.
        state.router.sid = request_session_id(state.router, router_io(state));
    } catch (const NetworkError& error) {
        // An exception that is not a NetworkError passes on to the caller of apply_saved_login,
        // with the menus already cleared and sid at no_session_id.
        write_err(state,
                  QStringLiteral("router login failed at %1: %2")
                      .arg(state.router.base_url, QString::fromUtf8(error.what())));
        return router_unreachable_hint(state.router.base_url) + u'.';
    }
    if (state.router.sid == no_session_id) {
        write_out(state, QStringLiteral("Error getting SID"));
        return QStringLiteral("Anmeldung abgelehnt.");
    }
    // Another user may have the right to change heating plans.
    state.router.configuration_refused = false;
    read_household(state);
    return QStringLiteral("Angemeldet.");
}

// One operation, so that nothing else starts before the menus are filled.
void connect_as_operation(AppState& state)
{
    run_guarded(state, QStringLiteral("start-up"), [&state] { connect_to_router(state); });
}

} // namespace

void show_main_window(AppState& state)
{
    create_main_window(state);
    set_window_icon(state);
    create_menubar(state);
    create_templatemenu(state);
    create_routinemenu(state);
    create_status_line(state.work);
    log_cut_status_texts(state);
    create_support_button(state);
    start_live_refresh(state);
    // Only stored here and run later. It holds state by reference, as the tray actions below do,
    // so state has to outlive the window and the tray.
    state.apply_saved_login = [&state] { return log_in_with_stored_login(state); };
    add_overview_entry(state);
    create_tray(state,
                {[&state] {
                     // showNormal brings back a hidden or minimised window, raise puts it above
                     // the others, and activateWindow asks for the keyboard focus.
                     state.app->showNormal();
                     state.app->raise();
                     state.app->activateWindow();
                 },
                 [&state] { open_overview(state); },
                 [&state] { end_kivaro(state); }});
    state.app->show();
}

void connect_to_router(AppState& state)
{
    // Preset for the case that read_stored_login throws: the assignment in the guard is then
    // skipped and this text remains. Only an empty reason leads to a login.
    QString no_login_reason = settings_unreadable_text;
    run_guarded(state, QStringLiteral("settings database"), [&state, &no_login_reason] {
        no_login_reason = read_stored_login(state);
    });
    // The interval is stored with the login.
    live_refresh(state)->set_interval(state.refresh_seconds);
    // Without the user's own login (file unreadable or rebuilt, password
    // unreadable) the router would count a failed one and may block the next
    // tries, the user's browser included, so there is no login this run.
    if (!no_login_reason.isEmpty()) {
        // Empties whatever credentials the session already holds, so that a seed login does not
        // linger there.
        state.router.username.clear();
        state.router.password.clear();
        set_status_text(state.work, not_logged_in_text);
        show_info(state, QStringLiteral("Info"), no_login_reason);
        return;
    }
    const QString connecting = connecting_text(state.router.base_url);
    set_status_text(state.work, connecting);
    // The address says more than the plain waiting text.
    state.busy.waiting_text = connecting;
    get_session_id(state);
    // get_session_id reports its failures itself and returns nothing, so this also runs after a
    // failed login, with sid at no_session_id.
    read_household(state);
    end_startup_budget(state.router);
    // Later waits have nothing to do with connecting, so the general text comes back.
    state.busy.waiting_text = router_waiting_text;
    // Clears the line only if it still shows the connecting text. After a refused login it reads
    // not_logged_in_text, which differs, so that hint stays.
    if (state.work.status_info_label->text() == connecting)
        set_status_text(state.work, QString());
}

// Works without an event loop and returns only when connecting has ended, so a caller can look at
// router.sid right afterwards.
void run_startup(AppState& state)
{
    show_main_window(state);
    connect_as_operation(state);
}

void forbid_core_dumps()
{
#ifndef Q_OS_WIN
    // The first 0 is the soft limit, the second the hard one; with the hard limit at 0 too, an
    // unprivileged process cannot raise it again.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
#endif
#ifdef Q_OS_LINUX
    // Also keeps other processes of the user from reading Kivaro's memory.
    prctl(PR_SET_DUMPABLE, 0);
#endif
}

int run_kivaro(AppState& state, const std::function<void()>& after_startup)
{
    // Comes before connecting, which is when the stored password is read into memory.
    forbid_core_dumps();
    show_main_window(state);
    // A zero delay queues the work until exec runs. With state.app as context, the call is dropped
    // if the window is deleted first. after_startup is copied into the lambda and may be empty.
    QTimer::singleShot(0, state.app, [&state, after_startup] {
        connect_as_operation(state);
        if (after_startup)
            after_startup();
    });
    const int result = QApplication::exec();
    // The window has to go while QApplication still exists, as widgets cannot outlive it; the null
    // pointer keeps later code from using the deleted window.
    delete state.app;
    state.app = nullptr;
    return result;
}
