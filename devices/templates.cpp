/*
 * Fills the template menu from the router's list and applies a template when its entry is
 * triggered. The first fill adds entries as the records come in; a refill collects all records and
 * then replaces the menu in one go. After a device refresh the templates are refilled first and
 * the routines follow.
 */
#include "devices/templates.h"

#include "app/app_state.h"
#include "app/busy.h"
#include "app/guard.h"
#include "app/router_io.h"
#include "app/work_area.h"
#include "devices/colored_menu.h"
#include "devices/routine_menu.h"
#include "router/router_commands.h"
#include "router/template_list.h"

#include <QApplication>

namespace {

void add_template_entry(AppState& state, const TemplateRecord& record)
{
    QAction* action = add_plain_action(state.templatemenu, record.name);
    set_entry_highlighted_text(action, QColor(Qt::black));
    // The record is captured by value, because the entry outlives the reference handed to the
    // reading callback.
    connect_operation(action, state, QStringLiteral("Vorlage"), [&state, record] {
        givenametemplate(state, record.name, record.ain);
    });
}

} // namespace

void templatelist(AppState& state)
{
    if (state.router.sid == no_session_id || state.router.budget.spent)
        return;
    // Adds without clearing, so a second call would list the templates twice; repeated reads go
    // through refill_templatelist.
    read_template_list(state.router, router_io(state), [&state](const TemplateRecord& record) {
        add_template_entry(state, record);
    });
}

void refill_templatelist(AppState& state)
{
    if (state.router.sid == no_session_id)
        return;
    std::vector<TemplateRecord> records;
    read_template_list(state.router, router_io(state), [&records](const TemplateRecord& record) {
        records.push_back(record);
    });
    state.templatemenu->clear();
    for (const TemplateRecord& record : records)
        add_template_entry(state, record);
}

void refresh_router_lists(AppState& state)
{
    // An operation that waited for the refresh sends its own request next.
    if (is_busy(state))
        return;
    // These reads wait as an operation does, dropping input meanwhile: not
    // while someone chooses in an open menu. The next refresh reads them.
    if (QApplication::activePopupWidget())
        return;
    // Each list has its own guard, so a failing template list does not keep the routines from
    // being read.
    run_guarded(state, QStringLiteral("template list"), [&state] { refill_templatelist(state); });
    run_guarded(state, QStringLiteral("routine list"), [&state] { routinelist(state); });
}

void givenametemplate(AppState& state, const QString& name, const QString& ain)
{
    send_checked_command(state.router,
                         router_io(state),
                         QStringLiteral("applytemplate"),
                         {ain},
                         name,
                         ain,
                         BadRequest::refused);
    // Reached only when the command above returned without throwing, so a refused template is not
    // reported as done.
    set_status_text(state.work, name + QStringLiteral(" ausgeführt"));
}
