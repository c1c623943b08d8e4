#pragma once

#include <QString>

struct AppState;

inline const QString database_file_name = QStringLiteral("Kivaro.db");

// Each operation opens "Kivaro.db" in the working directory, does its work
// and closes it again. Database failures throw DatabaseError.
void database_exist(AppState& state);
// A file the probe cannot query is moved aside and a new one built; returns
// the full path of the damaged file then, an empty text when the file served.
QString database_ok(AppState& state);
void database_build(AppState& state);
// False when the stored password cannot be turned back on this user account
// (damaged, key missing or replaced, another account's file); it is empty then.
bool database_login(AppState& state);
void database_loginsave(AppState& state, const QString& username, const QString& password);
