#include "app/guard.h"

#include "app/app_state.h"
#include "app/busy.h"
#include "app/diagnostics.h"
#include "app/router_wait.h"
#include "app/work_area.h"
#include "devices/household_texts.h"
#include "router/errors.h"

#include <QAbstractButton>
#include <QAction>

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
    const BusyScope busy(state);
    try {
        operation();
    } catch (const CommandNotSupported& error) {
        if (state.work.status_info_label)
            set_status_text(state.work, not_supported_text(error.command));
        write_err(state, what + QStringLiteral(" failed: ") + QString::fromUtf8(error.what()));
    } catch (const WindowClosed& closed) {
        // A closed window ends the whole operation, not just this step of it.
        if (busy.nested())
            throw;
        write_err(state, what + QStringLiteral(" ended: ") + QString::fromUtf8(closed.what()));
    } catch (const std::exception& error) {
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
    QObject::connect(action, &QAction::triggered, action, [&state, what, operation] {
        start_operation(state, what, operation);
    });
}

void connect_operation(QAbstractButton* button,
                       AppState& state,
                       const QString& what,
                       std::function<void()> operation)
{
    QObject::connect(button, &QAbstractButton::clicked, button, [&state, what, operation] {
        start_operation(state, what, operation);
    });
}
