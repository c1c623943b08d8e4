/*
 * Runs operations so that a failure becomes a diagnostic line instead of an exception in Qt's
 * event loop. A click or menu choice goes from connect_operation to start_operation, which refuses
 * it while the busy count is above zero, and then to run_guarded, which holds a BusyScope and
 * sorts the exceptions. A command the router does not support also changes the status line and
 * hides the menu entries marked with it.
 */
#include "app/guard.h"

#include "app/app_state.h"
#include "app/busy.h"
#include "app/diagnostics.h"
#include "app/router_wait.h"
#include "app/work_area.h"
#include "router/errors.h"

#include <QAbstractButton>
#include <QAction>
#include <QMainWindow>

#include <map>

// The phrases are in the accusative, article included, to fit the sentence: "setblind" gives
// "Diese Fritz-Box unterstützt das Steuern von Rollläden nicht." A command not in the table gives
// "diese Funktion".
QString not_supported_text(const QString& command)
{
    static const std::map<QString, QString> functions = {
        {QStringLiteral("sethkrboost"), QStringLiteral("Boost")},
        {QStringLiteral("sethkrwindowopen"), QStringLiteral("den Fenster-offen-Modus")},
        {QStringLiteral("getswitchpower"), QStringLiteral("das Lesen der Leistung")},
        {QStringLiteral("getswitchenergy"), QStringLiteral("das Lesen der Energie")},
        {QStringLiteral("getbasicdevicestats"), QStringLiteral("den Verlauf")},
        {QStringLiteral("getdeviceinfos"), QStringLiteral("das Lesen einzelner Geräte")},
        {QStringLiteral("getcolordefaults"), QStringLiteral("Farben")},
        {QStringLiteral("setcolor"), QStringLiteral("Farben")},
        {QStringLiteral("setcolortemperature"), QStringLiteral("Farbtemperaturen")},
        {QStringLiteral("setblind"), QStringLiteral("das Steuern von Rollläden")},
        {QStringLiteral("setlevelpercentage"),
         QStringLiteral("das Einstellen von Helligkeit und Position")},
        {QStringLiteral("gettriggerlistinfos"), QStringLiteral("Routinen")},
        {QStringLiteral("settriggeractive"), QStringLiteral("Routinen")},
    };
    const auto found = functions.find(command);
    const QString function =
        found == functions.end() ? QStringLiteral("diese Funktion") : found->second;
    return QStringLiteral("Diese Fritz-Box unterstützt %1 nicht.").arg(function);
}

namespace {

// Once the router has answered a command with 400, no entry offers it any more.
void hide_entries_for(AppState& state, const QString& command)
{
    if (!state.app)
        return;
    // The search goes down through submenus too. Whole list elements are compared, so a refused
    // "setcolor" leaves an entry marked only "setcolortemperature" visible; an action without the
    // property yields an empty list and stays.
    for (QAction* action : state.app->findChildren<QAction*>()) {
        if (action->property(entry_command_property).toStringList().contains(command))
            action->setVisible(false);
    }
}

} // namespace

void start_operation(AppState& state, const QString& what, const std::function<void()>& operation)
{
    if (is_busy(state)) {
        write_err(state, what + QStringLiteral(" not started: another operation is still running"));
        return;
    }
    run_guarded(state, what, operation);
}

void run_guarded(AppState& state, const QString& what, const std::function<void()>& operation)
{
    // Declared outside the try block, so the scope still lives in the handlers: nested() is valid
    // there, and a status text set there is in place before the scope's end compares it with the
    // waiting text.
    const BusyScope busy(state);
    try {
        // In a nested call, a failure other than WindowClosed stops here, and the outer operation
        // goes on with its next step.
        operation();
    } catch (const CommandNotSupported& error) {
        if (state.work.status_info_label)
            set_status_text(state.work, not_supported_text(error.command));
        hide_entries_for(state, error.command);
        write_err(state, what + QStringLiteral(" failed: ") + QString::fromUtf8(error.what()));
    } catch (const WindowClosed& closed) {
        // A closed window ends the whole operation, not just this step of it.
        if (busy.nested())
            throw;
        write_err(state, what + QStringLiteral(" ended: ") + QString::fromUtf8(closed.what()));
    } catch (const std::exception& error) {
        // Must come after the two specific handlers, as the first matching one is taken.
        write_err(state, what + QStringLiteral(" failed: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        write_err(state, what + QStringLiteral(" failed"));
    }
}

void connect_operation(QAction* action,
                       AppState& state,
                       const QString& what,
                       std::function<void()> operation)
{
    // The lambda copies `what` and `operation` but only refers to `state`, which must outlive the
    // action. When busy, the panel stays, since the entry is about to be refused.
    QObject::connect(action, &QAction::triggered, action, [&state, what, operation] {
        // A panel left open would set its device while another is meant.
        if (state.work.panel && !is_busy(state))
            cleanscreen(state.work);
        start_operation(state, what, operation);
    });
}

void connect_operation(QAbstractButton* button,
                       AppState& state,
                       const QString& what,
                       std::function<void()> operation)
{
    // Unlike a menu entry, a button leaves an open panel in place.
    QObject::connect(button, &QAbstractButton::clicked, button, [&state, what, operation] {
        start_operation(state, what, operation);
    });
}
