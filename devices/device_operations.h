#pragma once

struct AppState;
struct PanelSettings;
struct SliderRange;
class QMenu;
struct DeviceRecord;
struct DeviceRow;

// Entry operations of the device submenus, bound to their row and device
// when the entry is built. The readouts are in readouts.cpp, "An/Aus" in
// switching.cpp.
void givename(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void read_temperatur_sensor(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void read_battery(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void read_temperatur_heating(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void hunfun_status(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void heating_off(AppState& state, const DeviceRow& row, const DeviceRecord& device);

// Readouts of devices shown by kind: the alarm state of alert/state, a meter
// reader's count in kWh and a blind's position.
void alert_status(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void read_meter(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void read_blind_position(AppState& state, const DeviceRow& row, const DeviceRecord& device);

// A blind's "Öffnen", "Schließen" and "Stopp" (devices/blinds.cpp).
void open_blind(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void close_blind(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void stop_blind(AppState& state, const DeviceRow& row, const DeviceRecord& device);

// Opens the value panel for a lamp's brightness, a thermostat's target or a
// blind's position; nothing for a row without a panel
// (devices/value_panel.cpp).
void slider(AppState& state, const DeviceRow& row, const DeviceRecord& device);
// Actions of the panel's "Ausführen"; they read the work area's slider_var.
void brightness(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void set_temperatur_heating(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void set_blind_position(AppState& state, const DeviceRow& row, const DeviceRecord& device);
// Opens the value panel with these settings and range.
void open_value_panel(AppState& state,
                      const DeviceRow& row,
                      const DeviceRecord& device,
                      const PanelSettings& panel,
                      const SliderRange& range);

// What devices can do beyond switching (devices/features.cpp): a power
// meter's readings, humidity, a thermostat's modes and the history window.
void read_power(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void read_energy(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void read_voltage_entry(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void read_humidity_entry(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void read_modes_entry(AppState& state, const DeviceRow& row, const DeviceRecord& device);
#ifdef KIVARO_HISTORY_CHARTS
void show_history(AppState& state, const DeviceRow& row, const DeviceRecord& device);
#endif
// "Boost" and "Fenster offen" open the value panel for the duration; its
// "Ausführen" starts the mode until now plus that many minutes.
void boost(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void window_open(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void start_boost(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void start_window_open(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void end_boost(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void end_window_open(AppState& state, const DeviceRow& row, const DeviceRecord& device);

// Fill a lamp's "Farbe" and "Farbtemperatur" submenus from the router's
// default colours (devices/colors.cpp).
void fill_color_menu(AppState& state, const DeviceRecord& device, QMenu* menu);
void fill_color_temperature_menu(AppState& state, const DeviceRecord& device, QMenu* menu);
