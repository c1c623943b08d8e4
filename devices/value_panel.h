#pragma once

#include <QString>

struct AppState;

// Opens the value panel for a lamp's brightness or a thermostat's target.
void slider(AppState& state, const QString& name, const QString& ain, const QString& produ);

// The thermostat's target in degrees as the panel's start value (off counts as 8.0).
double read_temperatur_heating_slider(AppState& state,
                                      const QString& name,
                                      const QString& ain,
                                      const QString& produ);

// A lamp's brightness as the panel's start value (0 when it is not a number).
double read_levelpercentage(AppState& state,
                            const QString& name,
                            const QString& ain,
                            const QString& produ);

// Actions of the "Ausführen" button; they read state.slider_var.
void brightness(AppState& state, const QString& name, const QString& ain, const QString& produ);
void set_temperatur_heating(AppState& state,
                            const QString& name,
                            const QString& ain,
                            const QString& produ);
