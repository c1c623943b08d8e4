#pragma once

#include <QString>

struct AppState;

// Lines for standard output (what the operations report) and for the error
// stream (failures). A session identifier is masked in both.
void write_out(AppState& state, const QString& line);
void write_err(AppState& state, const QString& line);

QString mask_session_id(QString text);
