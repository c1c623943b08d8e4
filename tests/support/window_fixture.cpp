/*
 * Builds a real main window over a simulated router, drives it as a user would and takes it down
 * again. start_logged_in goes from a fresh directory and state through simulator, window and
 * login; finish releases these and only then reports what the message boxes complained about. The
 * free functions take the user's part: they find menu entries by their label, trigger them or call
 * a device operation directly. All of this works on one AppState, whose window the fixture deletes
 * itself.
 */
#include "window_fixture.h"

#include "app/diagnostics.h"
#include "devices/colored_menu.h"
#include "devices/menu_entry.h"
#include "router/device_list.h"
#include "shell/main_window.h"

#include <QAction>
#include <QGridLayout>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>

void build_window(AppState& state)
{
    create_main_window(state);
    create_menubar(state);
    create_templatemenu(state);
    create_routinemenu(state);
    create_status_line(state.work);
    log_cut_status_texts(state);
    create_support_button(state);
}

void show_window(AppState& state)
{
    state.app->show();
    QVERIFY(QTest::qWaitForWindowExposed(state.app));
}

QStringList device_menu_texts()
{
    QStringList texts;
    // Tests compare this list with action_texts, so the order counts: seven products give fourteen
    // texts.
    for (const char* product : {"FRITZ!DECT 200",
                                "FRITZ!DECT 210",
                                "FRITZ!DECT 301",
                                "FRITZ!DECT 440",
                                "FRITZ!DECT 500",
                                "Comet DECT",
                                "HAN-FUN"})
        texts << QString::fromUtf8(product) << QStringLiteral("---");
    return texts;
}

QStringList action_texts(const QList<QAction*>& actions)
{
    QStringList texts;
    for (QAction* action : actions) {
        if (action->isVisible())
            texts.append(action->isSeparator() ? QStringLiteral("---") : plain_label(action));
    }
    return texts;
}

void trigger(QAction* action)
{
    // A null action fails here and returns before the lines below follow the pointer.
    QVERIFY(action);
    QVERIFY(action->isEnabled());
    action->trigger();
}

ColoredMenu* product_menu(const AppState& state, const char* object_name)
{
    for (ColoredMenu* menu : state.product_menus) {
        if (menu->objectName() == QLatin1String(object_name))
            return menu;
    }
    return nullptr;
}

void run_entry(DeviceOperation operation,
               AppState& state,
               const QString& name,
               const QString& ain,
               const QString& produ)
{
    const Product* product = find_product(produ);
    if (!product)
        return;
    // Only name, AIN and product come from the caller; an operation that looks at the mask,
    // capabilities or locks finds them empty.
    const DeviceRecord device{.name = name,
                              .present = QStringLiteral("1"),
                              .ain = ain,
                              .produ = produ,
                              .functionbitmask = QString(),
                              .battery_ain = ain,
                              .capabilities = {},
                              .locks = {},
                              .alarm_kind = AlarmKind::unknown};
    operation(state, product_row(*product), device);
}

PanelStandIn show_panel_stand_in(AppState& state)
{
    PanelStandIn panel;
    // The client area owns both widgets; the QPointers turn null once they are deleted, so a test
    // can see the work area being cleared.
    panel.label = new QLabel(QStringLiteral("Helligkeit"), client_area(state.work));
    work_grid(state.work)->addWidget(panel.label, 0, 0);
    panel.label->show();
    panel.button = new QPushButton(QStringLiteral("Ausführen"), client_area(state.work));
    panel.button->move(5, 80);
    panel.button->show();
    state.work.wbutton = panel.button;
    return panel;
}

void look_while_held(ReplyGate& gate, std::function<void(const std::string& target)> look)
{
    auto* poll = new QTimer(&gate);
    // Shared, because the lambda outlives this call.
    auto looked_at = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, &gate, [&gate, look, looked_at] {
        const std::string target = gate.held();
        if (target.empty() || gate.holds() == *looked_at)
            return;
        *looked_at = gate.holds();
        // The count is stored before this call, so a tick that comes while `look` runs an event
        // loop does not call it again for the same hold.
        look(target);
    });
    poll->start(5);
}

void WindowFixture::start_fresh()
{
    m_dir = std::make_unique<ScopedWorkDir>();
    m_out.str({});
    m_err.str({});
    m_boxes.reset();
    renew_state();
}

void WindowFixture::renew_state()
{
    // Has to come before the assignment, which overwrites the pointer; deleting null on the first
    // start does nothing.
    delete m_state.app;
    m_state = AppState();
    m_state.out = &m_out;
    m_state.err = &m_err;
    m_boxes.install(m_state);
}

void WindowFixture::start_logged_in(const std::string& scenario)
{
    start_fresh();
    m_sim = std::make_unique<routersim::Simulator>(routersim::Options{}, scenario);
    m_sim->start();
    // renew_state has just reset the router settings, so the address is set here, before log_in
    // needs it.
    use_test_router(m_state, m_sim->base_url(), m_out, m_err);
    build_window(m_state);
    show_window(m_state);
    log_in(m_state, *m_sim);
}

void WindowFixture::finish()
{
    delete m_state.app;
    // Keeps the next renew_state from deleting the window a second time.
    m_state.app = nullptr;
    m_sim.reset();
    m_dir.reset();
    const QStringList problems = m_boxes.problems();
    // Checked last, since a failure returns at once and would skip the clearing up.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

// The first match wins, and unlike in action_texts a hidden entry counts too.
QAction* entry_labelled(QMenu* menu, const QString& label)
{
    if (!menu)
        return nullptr;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator() && plain_label(action) == label)
            return action;
    }
    return nullptr;
}
