#pragma once

struct AppState;
struct PanelSettings;
struct SliderRange;
class QMenu;
struct DeviceRecord;
struct DeviceRow;

// Entry operations of the device submenus, bound to their row and device
// when the entry is built; one source file per device function
// (<function>_entries.cpp). Names that do not say what they serve:
//
//   givename          "An/Aus": switches the device over and colours its entry
//   slider            opens the value panel with the row's settings
//   slider_var        the panel's current value (WorkArea), read by the
//                     actions of its "Ausführen"
//   heating_off       "HeizungAus": the thermostat's target set to off
//   hunfun_status     a HAN-FUN unit's alarm state
//   read_temperatur_* the measured (sensor) or the target (heating) temperature

// Switch (switch_entries.cpp).
void givename(AppState& state, const DeviceRow& row, const DeviceRecord& device);
// "Einschalten" and "Ausschalten": the state named, whatever it was.
void switch_on(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void switch_off(AppState& state, const DeviceRow& row, const DeviceRecord& device);

// Thermostat (thermostat_entries.cpp). "Boost" and "Fenster offen" open the
// value panel for the duration; its "Ausführen" starts the mode until now
// plus that many minutes.
void read_temperatur_heating(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void set_temperatur_heating(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void heating_off(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void read_modes_entry(AppState& state, const DeviceRow& row, const DeviceRecord& device);
// "Nächste Änderung lesen": when the plan changes the target next, and to what.
void read_next_change_entry(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void boost(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void window_open(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void start_boost(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void start_window_open(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void end_boost(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void end_window_open(AppState& state, const DeviceRow& row, const DeviceRecord& device);

// Power meter (power_meter_entries.cpp): a plug's power, energy and voltage,
// a meter reader's count in kWh.
void read_power(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void read_energy(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void read_voltage_entry(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void read_meter(AppState& state, const DeviceRow& row, const DeviceRecord& device);

// Sensors (sensor_entries.cpp): temperature, battery, humidity and the alarm
// state of alert/state.
void read_temperatur_sensor(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void read_battery(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void read_humidity_entry(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void hunfun_status(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void alert_status(AppState& state, const DeviceRow& row, const DeviceRecord& device);
// "Zustand lesen": an alarm sensor's state in words ("Fenster Bad: offen").
void read_alarm_words(AppState& state, const DeviceRow& row, const DeviceRecord& device);
// "Letzten Tastendruck lesen": when each button was last pressed.
void read_button_presses_entry(AppState& state, const DeviceRow& row, const DeviceRecord& device);

// Lamp (lamp_entries.cpp): the panel's brightness, and the "Farbe" and
// "Farbtemperatur" submenus filled from the router's default colours.
void brightness(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void fill_color_menu(AppState& state, const DeviceRecord& device, QMenu* menu);
void fill_color_temperature_menu(AppState& state, const DeviceRecord& device, QMenu* menu);

// Blind (blind_entries.cpp): "Öffnen", "Schließen", "Stopp", the panel's
// position and its reading.
void open_blind(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void close_blind(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void stop_blind(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void set_blind_position(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void read_blind_position(AppState& state, const DeviceRow& row, const DeviceRecord& device);

// Statistics (statistics_entries.cpp): the history window.
void show_history(AppState& state, const DeviceRow& row, const DeviceRecord& device);

// The value panel (value_panel.cpp): `slider` opens it for a lamp's
// brightness, a thermostat's target or a blind's position, nothing for a row
// without a panel; open_value_panel with other settings and range.
void slider(AppState& state, const DeviceRow& row, const DeviceRecord& device);
void open_value_panel(AppState& state,
                      const DeviceRow& row,
                      const DeviceRecord& device,
                      const PanelSettings& panel,
                      const SliderRange& range);
