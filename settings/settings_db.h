#pragma once

#include <QString>

#include <optional>

struct AppState;

inline const QString database_file_name = QStringLiteral("Kivaro.db");

inline constexpr int default_refresh_interval = 30;
// A shorter one would keep the router busy for nothing.
inline constexpr int min_refresh_interval = 10;
inline constexpr int max_refresh_interval = 3600;

// What the login form stores in the login row.
struct LoginChange
{
    QString username;
    // Nothing keeps the stored password.
    std::optional<QString> password;
    // A checked, normalised address; empty or the compiled-in one is stored
    // as "x", so that it follows the program's default.
    QString router_address{};
    // Seconds between refreshes of the device list; 0 only on opening.
    int refresh_seconds = default_refresh_interval;
    bool keep_running_in_tray = false;
};

// The refresh interval as data4 stores it: "x" or empty for the default,
// "0" for only on opening, else seconds, at least min_refresh_interval.
// Nothing for a text that is none of these.
std::optional<int> stored_refresh_seconds(const QString& data4);
QString refresh_seconds_text(int seconds);

// Each operation opens "Kivaro.db" in the working directory, does its work
// and closes it again. Database failures throw DatabaseError.
void database_exist(AppState& state);
// A file the probe cannot query is moved aside and a new one built; returns
// the full path of the damaged file then, an empty text when the file served.
QString database_ok(AppState& state);
void database_build(AppState& state);
// What database_login found beside the user name and password it sets.
struct LoginRead
{
    // False when the stored password cannot be turned back on this user
    // account (damaged, key missing or replaced, another account's file); it
    // is empty then.
    bool password_read = true;
    // False when tabel1 has no row with ID 1: no login is stored, and the
    // user name and password are empty.
    bool login_row_found = true;
    // The stored address; the compiled-in one for "x", an empty or a bad
    // stored value. Start-up takes it into the session, the login form shows it.
    QString router_address;
};
LoginRead database_login(AppState& state);
// Where the overview window stood (QWidget::saveGeometry), kept in data6 of
// the login row; empty when none is stored. Throws DatabaseError.
QByteArray database_overview_geometry(AppState& state);
// Stores it; a missing login row stores nothing. Throws DatabaseError.
void database_overview_geometry_save(AppState& state, const QByteArray& geometry);

// User name, password and address in one transaction: all or nothing.
void database_loginsave(AppState& state, const LoginChange& login);
