#pragma once

#include <QString>

#include <optional>

struct AppState;

inline const QString database_file_name = QStringLiteral("Kivaro.db");

// What the login form stores in the login row.
struct LoginChange
{
    QString username;
    // Nothing keeps the stored password.
    std::optional<QString> password;
    // A checked, normalised address; empty or the compiled-in one is stored
    // as "x", so that it follows the program's default.
    QString router_address{};
};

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
// User name, password and address in one transaction: all or nothing.
void database_loginsave(AppState& state, const LoginChange& login);
