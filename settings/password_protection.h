#pragma once

#include <QString>

#include <functional>
#include <optional>

// Marker that starts a protected password in the settings database.
inline const QString protected_password_marker = QStringLiteral("kivaro-protected:v1:");

// Receives a line for each repair made on the way (a key file moved aside
// or made private), for the diagnostics.
using KeyReport = std::function<void(const QString&)>;

// Turns the password into a text that only this user account can turn back.
// Where a key file serves, one that cannot be used is moved aside and a new
// key made. Throws KivaroError when the platform cannot protect it.
QString protect_password(const QString& password, const KeyReport& report = {});

// A stored value with the marker is turned back; nothing when that fails
// (other account, damaged, key missing). A value without it is returned as is.
std::optional<QString> unprotect_password(const QString& stored, const KeyReport& report = {});

#ifndef Q_OS_WIN
// The per-user key that protects passwords where the platform has no store
// for user secrets; empty when the system names no folder for it. Only a
// regular file of this user, reached without a symlink, serves as the key.
QString password_key_path();
#endif
