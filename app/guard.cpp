#include "app/guard.h"

#include "app/app_state.h"
#include "app/diagnostics.h"

#include <QAbstractButton>
#include <QAction>

void run_guarded(AppState& state, const QString& what, const std::function<void()>& operation)
{
    try {
        operation();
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
