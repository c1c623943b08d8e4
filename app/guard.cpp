#include "app/guard.h"

#include "app/app_state.h"
#include "app/diagnostics.h"
#include "app/work_area.h"
#include "router/errors.h"

#include <QAbstractButton>
#include <QAction>

QString not_supported_text(const QString& command)
{
    return QStringLiteral("Diese Fritz-Box unterstützt %1 nicht.").arg(command);
}

void run_guarded(AppState& state, const QString& what, const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const CommandNotSupported& error) {
        if (state.work.status_info_label)
            set_status_text(state.work, not_supported_text(error.command));
        write_err(state, what + QStringLiteral(" failed: ") + QString::fromUtf8(error.what()));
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
        run_guarded(state, what, operation);
    });
}

void connect_operation(QAbstractButton* button,
                       AppState& state,
                       const QString& what,
                       std::function<void()> operation)
{
    QObject::connect(button, &QAbstractButton::clicked, button, [&state, what, operation] {
        run_guarded(state, what, operation);
    });
}
