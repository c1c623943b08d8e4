#pragma once

#include <QString>

struct AppState;

// Lines for standard output (what the operations report) and for the error
// stream (failures). A session identifier is masked in both. Error lines also
// go to the log, so that they are kept where the program has no console.
void write_out(AppState& state, const QString& line);
void write_err(AppState& state, const QString& line);

QString mask_session_id(QString text);

// kivaro.log in the per-user application data folder, beside the password key;
// empty when the system names no such folder.
QString log_file_path();

inline constexpr qint64 log_size_limit = 1024 * 1024;

// Appends `line` with a timestamp to the log at `path`, which is created for
// its owner only. A line that would take the log past `size_limit` first
// moves it to `path`.1, replacing the older one there. Returns what went
// wrong, or an empty text.
QString
append_log_line(const QString& path, const QString& line, qint64 size_limit = log_size_limit);
