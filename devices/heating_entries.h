#pragma once

class QMenu;
struct AppState;
struct DeviceRecord;

// Where the router speaks REST (firmware 8.20 and later) and knows the
// device as a thermostat or heating group: "Heizplan", "Urlaub und Sommer"
// and, for a thermostat, "Temperatur-Korrektur" at the end of its menu. Each
// reads the unit's configuration and opens its window, or raises the one
// already open.
void add_heating_entries(AppState& state, QMenu* device_menu, const DeviceRecord& device);
