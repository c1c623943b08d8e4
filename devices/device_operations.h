#pragma once

struct AppState;
struct DeviceRecord;
struct ProductRow;

// Entry operations of the device submenus, bound to their row and device
// when the entry is built. The readouts are in readouts.cpp, "An/Aus" in
// switching.cpp.
void givename(AppState& state, const ProductRow& row, const DeviceRecord& device);
void read_temperatur_sensor(AppState& state, const ProductRow& row, const DeviceRecord& device);
void read_battery(AppState& state, const ProductRow& row, const DeviceRecord& device);
void read_temperatur_heating(AppState& state, const ProductRow& row, const DeviceRecord& device);
void hunfun_status(AppState& state, const ProductRow& row, const DeviceRecord& device);
void heating_off(AppState& state, const ProductRow& row, const DeviceRecord& device);

// Opens the value panel for a lamp's brightness or a thermostat's target;
// nothing for a product without a panel (devices/value_panel.cpp).
void slider(AppState& state, const ProductRow& row, const DeviceRecord& device);
// Actions of the panel's "Ausführen"; they read the work area's slider_var.
void brightness(AppState& state, const ProductRow& row, const DeviceRecord& device);
void set_temperatur_heating(AppState& state, const ProductRow& row, const DeviceRecord& device);
