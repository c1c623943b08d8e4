/*
 * Fills the routine menu from the router's list and switches a routine when its entry is
 * triggered. An entry carries the last confirmed state as a property, and its check mark is copied
 * from there, never taken from the click. The property changes only after the switching command
 * has returned, so a command that throws leaves property and mark at the old state.
 */
#include "devices/routine_menu.h"

#include "app/app_state.h"
#include "app/guard.h"
#include "app/router_io.h"
#include "app/work_area.h"
#include "devices/colored_menu.h"
#include "router/routines.h"

#include <QAction>

namespace {

// What the router last confirmed, which the check mark shows: Qt turns the
// mark over on every click, also one that starts no operation.
constexpr char routine_active_property[] = "kivaro_routine_active";

void show_confirmed(QAction* entry)
{
    entry->setChecked(entry->property(routine_active_property).toBool());
}

void add_routine_entry(AppState& state, const RoutineRecord& routine)
{
    QAction* entry = add_plain_action(state.routinemenu, routine.name);
    entry->setCheckable(true);
    entry->setProperty(routine_active_property, routine.active);
    show_confirmed(entry);
    set_entry_highlighted_text(entry, QColor(Qt::black));
    // Puts the mark back right after Qt has turned it, whether or not the operation below starts.
    QObject::connect(entry, &QAction::triggered, entry, [entry] { show_confirmed(entry); });
    connect_operation(entry, state, QStringLiteral("Routine"), [&state, entry, routine] {
        giveroutine(state, entry, routine);
    });
}

} // namespace

void routinelist(AppState& state)
{
    if (state.router.sid == no_session_id || state.router.budget.spent)
        return;
    // The list is read before the menu is cleared, so a read that throws keeps the old entries.
    const std::vector<RoutineRecord> routines = read_routine_list(state.router, router_io(state));
    state.routinemenu->clear();
    for (const RoutineRecord& routine : routines)
        add_routine_entry(state, routine);
    // A router without routines gets no empty menu.
    state.routinemenu->menuAction()->setVisible(!routines.empty());
}

void giveroutine(AppState& state, QAction* entry, const RoutineRecord& routine)
{
    // The property decides, not routine.active, which stays as it was when the menu was filled:
    // after a first switch-on it is still false while the property is true, so the next click
    // sends off.
    const bool active = !entry->property(routine_active_property).toBool();
    set_routine_active(state.router, router_io(state), routine, active);
    entry->setProperty(routine_active_property, active);
    show_confirmed(entry);
    set_status_text(
        state.work,
        QStringLiteral("Routine ") + routine.name +
            (active ? QStringLiteral(" eingeschaltet") : QStringLiteral(" ausgeschaltet")));
}
