/*
 * Adds the heating configuration entries to a thermostat's or heating group's menu and carries
 * each from reading to saving. Triggering one raises the matching window, or reads the unit's
 * configuration and opens a new one. The window receives a save function that sends its body to
 * the router and hands back the text to show, so the window itself needs no access to the router.
 */
#include "devices/heating_entries.h"

#include "app/app_state.h"
#include "app/busy.h"
#include "app/diagnostics.h"
#include "app/guard.h"
#include "app/router_io.h"
#include "app/work_area.h"
#include "devices/heating_windows.h"
#include "router/device_list.h"
#include "router/rest_interface.h"

#include <QMainWindow>
#include <QMenu>

namespace {

struct Part
{
    ConfigurationPart part;
    const char* label;
    const char* object_name;
};

const Part plan_part{ConfigurationPart::plan, "Heizplan", "heating_plan_entry"};
const Part holiday_part{ConfigurationPart::holidays, "Urlaub und Sommer", "holiday_entry"};
const Part offset_part{ConfigurationPart::offset, "Temperatur-Korrektur", "offset_entry"};

// What "Speichern" does: one PUT as an operation of its own, its outcome in
// the window and in the status line.
SaveBody saver(AppState& state, const RestUnit& unit, const QString& name, const Part& part)
{
    const QString label = QString::fromUtf8(part.label);
    // The window outlives this call, so uid, name and label are copied; state is held by reference
    // and must outlive the window.
    return [&state, uid = unit.uid, name, label](const QByteArray& body) {
        if (is_busy(state))
            return QStringLiteral("Nicht gespeichert: Kivaro wartet noch auf die Fritz-Box.");
        // Preset to the failure, so that a write that does not complete leaves this text; success
        // and a refusal with a reason of its own replace it.
        QString result = QStringLiteral("%1 für %2 nicht gespeichert: die Fritz-Box hat "
                                        "abgelehnt oder nicht geantwortet.")
                             .arg(label, name);
        run_guarded(state, QStringLiteral("%1 (%2) speichern").arg(label, name), [&] {
            try {
                write_unit_configuration(state.router, router_io(state), uid, body);
                result = QStringLiteral("%1 für %2 gespeichert.").arg(label, name);
            } catch (const ConfigurationForbidden& refused) {
                result = refused.text;
                // Passed on after its text is kept, so that run_guarded sees the failure too.
                throw;
            }
        });
        set_status_text(state.work, result);
        return result;
    };
}

ConfigurationWindow* new_window(const Part& part,
                                const HeatingConfiguration& configuration,
                                SaveBody save,
                                QWidget* parent)
{
    switch (part.part) {
    case ConfigurationPart::plan:
        return new HeatingPlanWindow(configuration, std::move(save), parent);
    case ConfigurationPart::holidays:
        return new HolidayWindow(configuration, std::move(save), parent);
    case ConfigurationPart::offset:
        // Shares the return after the switch, which gives the function a result on each path.
        break;
    }
    return new OffsetWindow(configuration, std::move(save), parent);
}

void open_part(AppState& state, const RestUnit& unit, const QString& name, const Part& part)
{
    // Reusing the open window keeps unsaved input in it and avoids a second read.
    if (ConfigurationWindow* open = open_configuration_window(unit.uid, part.part)) {
        open->raise();
        open->activateWindow();
        return;
    }
    // Read before a window is made: if the read throws, none opens.
    HeatingConfiguration configuration;
    try {
        configuration = read_unit_configuration(state.router, router_io(state), unit.uid);
    } catch (const ConfigurationForbidden& refused) {
        set_status_text(state.work, refused.text);
        throw;
    }
    // The name the menus show.
    configuration.name = name;
    ConfigurationWindow* window =
        new_window(part, configuration, saver(state, unit, name, part), state.app);
    window->show();
}

void add_entry(AppState& state,
               QMenu* device_menu,
               const RestUnit& unit,
               const QString& name,
               const Part& part)
{
    QAction* action = device_menu->addAction(QString::fromUtf8(part.label));
    action->setObjectName(QLatin1String(part.object_name));
    const QString what = QStringLiteral("%1 (%2)").arg(action->text(), name);
    // Unit, name and part are copied into the action, which stays after the menu has been filled.
    connect_operation(
        action, state, what, [&state, unit, name, part] { open_part(state, unit, name, part); });
}

} // namespace

void add_heating_entries(AppState& state, QMenu* device_menu, const DeviceRecord& device)
{
    const std::optional<RestUnit> unit = rest_thermostat(state.router, device.ain);
    if (!unit)
        return;
    add_entry(state, device_menu, *unit, device.name, plan_part);
    add_entry(state, device_menu, *unit, device.name, holiday_part);
    // A group therefore gets two entries, a single thermostat three.
    if (!unit->is_group)
        add_entry(state, device_menu, *unit, device.name, offset_part);
}
