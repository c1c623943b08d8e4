#pragma once

#include <QString>

struct AppState;

// Lines for standard output (what the operations report) and for the error
// stream (failures). A session identifier is masked in both
// (mask_session_id), and control characters are shown as escapes, as the
// text may come from the router or from files. Error lines also go to the log, so that they are
// kept where the program has no console; a log that cannot be used is reported once.
void write_out(AppState& state, const QString& line);
void write_err(AppState& state, const QString& line);
// A line for standard output that is also kept in the log: what Kivaro told
// the household while nobody may have looked.
void write_note(AppState& state, const QString& line);

// A line for the log only, such as a status text the status line cuts.
void write_log(AppState& state, const QString& line);
// Status texts longer than the line go whole to the log.
void log_cut_status_texts(AppState& state);

// Control characters as visible escapes ("\x1b"), so that text cannot steer a
// terminal; tab and line feed stay.
QString escape_for_terminal(const QString& text);
// As escape_for_terminal, and line ends and separators too, so that the text
// is one line.
QString escape_for_log(const QString& text);

// kivaro.log in the per-user application data folder, beside the password key;
// empty when the system names no such folder.
QString log_file_path();

inline constexpr qint64 log_size_limit = 1024 * 1024;
// The longest entry, line end included; a longer one is cut and marked.
inline constexpr qint64 log_entry_limit = 4 * 1024;

// Appends `line` as one entry, with a timestamp, to the log at `path`, which
// is created for its owner only. A line that would take the log past
// `size_limit` first moves it to `path`.1, replacing whatever is there.
// Only a regular file of this user, not reached through a symbolic link, in a
// folder that is no symbolic link either, is written; one open to others is
// made private first. Returns a line for the
// error stream: what went wrong or was repaired, or an empty text.
QString
append_log_line(const QString& path, const QString& line, qint64 size_limit = log_size_limit);
