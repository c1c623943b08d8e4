#pragma once

#include <QString>

struct AppState;

// Entry operations of the device submenus; each takes the device's name,
// identifier and product name as bound to its entry.
void givename(AppState& state, const QString& name, const QString& ain, const QString& produ);
void read_temperatur_sensor(AppState& state,
                            const QString& name,
                            const QString& ain,
                            const QString& produ);
void read_battery(AppState& state, const QString& name, const QString& ain, const QString& produ);
void read_temperatur_heating(AppState& state,
                             const QString& name,
                             const QString& ain,
                             const QString& produ);
void hunfun_status(AppState& state, const QString& name, const QString& ain, const QString& produ);
void heating_off(AppState& state, const QString& name, const QString& ain, const QString& produ);
