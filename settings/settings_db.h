#pragma once

#include <QString>

struct AppState;

inline const QString database_file_name = QStringLiteral("Kivaro.db");

// Each operation opens "Kivaro.db" in the working directory, does its work
// and closes it again. Database failures throw DatabaseError.
void database_exist(AppState& state);
void database_ok(AppState& state);
void database_build(AppState& state);
void database_login(AppState& state);
void database_loginsave(AppState& state, const QString& username, const QString& password);
