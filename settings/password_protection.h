#pragma once

#include <QString>

#include <optional>

// Marker that starts a protected password in the settings database.
inline const QString protected_password_marker = QStringLiteral("kivaro-protected:v1:");

// Turns the password into a text that only this user account can turn back.
// Throws KivaroError when the platform cannot protect it.
QString protect_password(const QString& password);

// A stored value with the marker is turned back; nothing when that fails
// (other account, damaged, key missing). A value without it is returned as is.
std::optional<QString> unprotect_password(const QString& stored);

#ifndef Q_OS_WIN
// The per-user key that protects passwords where the platform has no store
// for user secrets; empty when the system names no folder for it.
QString password_key_path();
#endif
