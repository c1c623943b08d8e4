/*
 * Runs the real start-up against a simulated router and then works the menus and the value panel
 * by their labels and object names. start_household comes first: it leaves a logged-in window with
 * requests and error stream emptied, so a test sees only what its own actions cause.
 */
#include "demo_household.h"

#include "devices/value_slider.h"
#include "router_support.h"
#include "shell/startup.h"

#include <QMainWindow>
#include <QMenu>
#include <QtTest>

void DemoHouseholdFixture::start_demo(const char* firmware, const routersim::Options& options)
{
    start_household(demo_scenario(firmware), options);
}

void DemoHouseholdFixture::start_household(const std::string& scenario,
                                           const routersim::Options& options)
{
    m_sim = std::make_unique<routersim::Simulator>(options, scenario);
    // Simulator and program get the same fixed time, and both before run_startup, which already
    // sends requests.
    m_sim->set_clock([] { return demo::noon.toSecsSinceEpoch(); });
    m_sim->start();
    m_state.clock = [] { return demo::noon; };
    use_test_router(m_state, m_sim->base_url(), m_out, m_err);
    run_startup(m_state);
    // A failing QVERIFY returns from this function only; the calling test goes on unless it checks
    // for the failure itself.
    QVERIFY(m_state.router.sid != no_session_id);
    m_state.app->show();
    set_status_text(m_state.work, QStringLiteral("vorher"));
    m_sim->clear_requests();
    // What start-up writes: nothing, except that a router before 7.39 refuses
    // the routine list; the tests look at what the entry writes.
    for (const QString& line : text_of(m_err).split(u'\n', Qt::SkipEmptyParts))
        QVERIFY2(line.startsWith(QStringLiteral("routine list failed: ")), qPrintable(line));
    m_err.str(std::string());
}

QAction* DemoHouseholdFixture::device_entry(const QString& menu, const QString& device) const
{
    return entry_labelled(m_state.devicemenu->findChild<QMenu*>(menu), device);
}

QMenu* DemoHouseholdFixture::device_menu(const QString& menu, const QString& device) const
{
    QAction* cascade = device_entry(menu, device);
    return cascade ? cascade->menu() : nullptr;
}

void DemoHouseholdFixture::choose(const QString& menu, const QString& device, const QString& entry)
{
    QMenu* cascade = device_menu(menu, device);
    QVERIFY2(cascade, qPrintable(menu + u' ' + device));
    trigger(entry_labelled(cascade, entry));
    // Objects given to deleteLater go only when such events are delivered; sending them here keeps
    // a later findChild from finding a panel that is on its way out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

ValueSlider* DemoHouseholdFixture::shown_slider() const
{
    return client_area(m_state.work)->findChild<ValueSlider*>(QStringLiteral("value_slider"));
}

void DemoHouseholdFixture::click_action_button()
{
    auto* button = client_area(m_state.work)->findChild<QPushButton*>("action_button");
    QVERIFY(button);
    button->click();
}

QString DemoHouseholdFixture::status_text() const
{
    return m_state.work.status_info_label->text();
}
