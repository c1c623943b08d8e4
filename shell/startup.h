#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QApplication;
class QTranslator;
struct AppState;

// Name and organisation (they name the per-user data folder), version and the
// desktop entry that window managers match the window with.
void set_application_identity();

// Where Qt's catalogues may be: Qt's translations folder, then the program's
// folder and its "translations" folder, as Qt's Windows deployment lays them.
QStringList qt_translation_folders();

// Qt's own German texts for standard buttons ("Ja", "Nein", "OK"): qtbase_de
// from the first folder that has it, else qt_de, which Qt's Windows deployment
// merges the catalogues into. Returns the installed translator, or nullptr
// when no folder holds either.
QTranslator* install_german_translations(QApplication& application,
                                         const QStringList& folders = qt_translation_folders());

// Start-up login: sets the session identifier; a refused or failed login
// leaves sixteen zeros, tells the user in a box and leaves a hint in the
// status line. Its first request starts start-up's budget for router
// requests.
void get_session_id(AppState& state);

// The status line while start-up talks to the router at `address`.
QString connecting_text(const QString& address);
// The status line after start-up without a session, until an action
// replaces it.
inline const QString not_logged_in_text =
    QStringLiteral("Nicht angemeldet: Login unter Datei > Login eingeben");
QString router_unreachable_hint(const QString& address);

inline const QString login_refused_text = QStringLiteral(
    "Anmeldung nicht möglich. Bitte Fritz-Box-Login-Daten eingeben bzw. prüfen im Menu Datei-> "
    "Login");
// The boxes of a login that failed at `address`, the address tried.
QString router_unreachable_text(const QString& address);
QString certificate_unchecked_text(const QString& address);

// The window with its menus, still empty, its status line and support
// button, on the screen at once.
void show_main_window(AppState& state);

// Start-up's part after the window: the stored login, the router login and
// the device and template menus, filled as their lists arrive; the status
// line says meanwhile that Kivaro connects. A step that fails is reported
// and start-up goes on.
void connect_to_router(AppState& state);

// show_main_window, then connect_to_router as one operation.
void run_startup(AppState& state);

// Shown at start-up when "Kivaro.db" cannot be read; the router login is
// skipped then.
inline const QString settings_unreadable_text =
    QStringLiteral("Die Einstellungsdatei Kivaro.db konnte nicht gelesen werden. Kivaro meldet "
                   "sich deshalb nicht an der Fritz-Box an; bitte Kivaro neu starten, sobald die "
                   "Datei wieder frei ist.");

// Shown at start-up when "Kivaro.db" was damaged and has been rebuilt; the
// seed login it now holds is not sent.
QString settings_damaged_text(const QString& damaged_copy);

// Shown at start-up when the stored password cannot be turned back; the
// login is skipped then.
inline const QString password_unreadable_text =
    QStringLiteral("Das gespeicherte Passwort kann unter diesem Benutzerkonto nicht gelesen "
                   "werden. Kivaro meldet sich deshalb nicht an der Fritz-Box an; bitte das "
                   "Passwort unter „Datei“ > „Login“ neu eingeben.");

// Shown at start-up when the settings database holds no login row; an empty
// login would count as a failed one at the router.
inline const QString login_missing_text =
    QStringLiteral("In der Einstellungsdatei Kivaro.db ist kein Login gespeichert. Kivaro meldet "
                   "sich deshalb nicht an der Fritz-Box an; bitte den Login unter „Datei“ > "
                   "„Login“ eingeben.");

// A core dump of a running Kivaro would hold the password: none is written
// (Linux and other POSIX systems; Windows writes none unless configured to).
void forbid_core_dumps();

// Forbids core dumps, shows the window, runs the event loop and, from within
// it, connects to the router (so that a close meanwhile can end the loop); then
// `after_startup`, which the benchmark uses to take its time.
int run_kivaro(AppState& state, const std::function<void()>& after_startup = {});
