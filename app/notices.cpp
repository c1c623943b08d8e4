#include "app/notices.h"

#include "app/app_state.h"
#include "app/diagnostics.h"
#include "app/work_area.h"

#include <QMainWindow>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {

QAction* add_tray_entry(QMenu* menu,
                        const QString& text,
                        const char* object_name,
                        const std::function<void()>& action)
{
    QAction* entry = menu->addAction(text);
    entry->setObjectName(QLatin1String(object_name));
    QObject::connect(entry, &QAction::triggered, entry, [action] {
        if (action)
            action();
    });
    return entry;
}

constexpr int notice_shown_ms = 10'000;

} // namespace

bool create_tray(AppState& state, const TrayActions& actions)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    auto* tray = new QSystemTrayIcon(state.app->windowIcon(), state.app);
    tray->setObjectName(QStringLiteral("tray"));
    tray->setToolTip(QStringLiteral("Kivaro"));
    // The menu has no parent widget to go with; the window takes it along.
    auto* menu = new QMenu(state.app);
    menu->setObjectName(QStringLiteral("traymenu"));
    add_tray_entry(
        menu, QStringLiteral("Kivaro anzeigen"), "tray_show_action", actions.show_window);
    add_tray_entry(menu, QStringLiteral("Übersicht"), "tray_overview_action", actions.overview);
    add_tray_entry(menu, QStringLiteral("Beenden"), "tray_quit_action", actions.quit);
    tray->setContextMenu(menu);
    QObject::connect(tray,
                     &QSystemTrayIcon::activated,
                     tray,
                     [show = actions.show_window](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger && show)
                             show();
                     });
    tray->show();
    state.tray = tray;
    return true;
}

NoticePlace tell_household(AppState& state, const QString& text)
{
    write_note(state, QStringLiteral("notice: ") + text);
    if (state.tray && state.tray->isVisible() && QSystemTrayIcon::supportsMessages()) {
        // The tooltip keeps the last notice after the message has gone.
        state.tray->setToolTip(QStringLiteral("Kivaro – ") + text);
        state.tray->showMessage(
            QStringLiteral("Kivaro"), text, QSystemTrayIcon::Information, notice_shown_ms);
        return NoticePlace::tray;
    }
    if (state.app && state.app->isVisible() && state.work.status_info_label) {
        set_status_text(state.work, text);
        return NoticePlace::status_line;
    }
    return NoticePlace::log;
}
