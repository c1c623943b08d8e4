#include "app/app_state.h"
#include "app/busy.h"
#include "app/notices.h"
#include "app/work_area.h"
#include "devices/colored_menu.h"
#include "devices/live_refresh.h"
#include "shell/startup.h"
#include "support/test_env.h"
#include "support/window_fixture.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QtTest>

// The notices and the tray icon. Under the offscreen platform there is no
// tray and the notices take the status line; tests/with-tray-host runs the
// same tests on an X server with a tray host, where the tray takes them.
class TestTray : public WindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void notice_goes_where_it_is_seen();
    void tray_menu_and_running_on();
    void hidden_window_refreshes_only_with_a_tray();

private:
    bool m_tray = false;
    int m_shown = 0;
    int m_overview = 0;
    int m_quit = 0;
};

void TestTray::init()
{
    start_fresh();
    build_window(m_state);
    show_window(m_state);
    set_status_text(m_state.work, QStringLiteral("vorher"));
    m_shown = m_overview = m_quit = 0;
    m_tray = create_tray(m_state,
                         {[this] { ++m_shown; }, [this] { ++m_overview; }, [this] { ++m_quit; }});
}

void TestTray::cleanup()
{
    finish();
}

void TestTray::notice_goes_where_it_is_seen()
{
    QCOMPARE(m_tray, QSystemTrayIcon::isSystemTrayAvailable());
    if (qEnvironmentVariableIsSet("KIVARO_EXPECT_TRAY"))
        QVERIFY2(m_tray, "the tray host gave no tray");
    const NoticePlace place = tell_household(m_state, QStringLiteral("Fenster Bad: Alarm"));
    QVERIFY(text_of(m_out).contains(QStringLiteral("notice: Fenster Bad: Alarm\n")));
    if (m_tray) {
        QCOMPARE(place, NoticePlace::tray);
        QCOMPARE(m_state.tray->toolTip(), QStringLiteral("Kivaro – Fenster Bad: Alarm"));
        QCOMPARE(m_state.work.status_info_label->text(), QStringLiteral("vorher"));
        return;
    }
    QVERIFY(!m_state.tray);
    QCOMPARE(place, NoticePlace::status_line);
    QCOMPARE(m_state.work.status_info_label->text(), QStringLiteral("Fenster Bad: Alarm"));

    // Nobody sees a hidden window: the log keeps it.
    m_state.app->hide();
    QCOMPARE(tell_household(m_state, QStringLiteral("Kaffee: nicht erreichbar")), NoticePlace::log);
    QCOMPARE(m_state.work.status_info_label->text(), QStringLiteral("Fenster Bad: Alarm"));
}

void TestTray::tray_menu_and_running_on()
{
    if (!m_tray) {
        // Without a tray, closing ends Kivaro whatever the setting says.
        m_state.keep_running_in_tray = true;
        QVERIFY(m_state.app->close());
        return;
    }
    QVERIFY(m_state.tray->isVisible());
    QMenu* menu = m_state.tray->contextMenu();
    QVERIFY(menu);
    QCOMPARE(action_texts(menu->actions()),
             QStringList({"Kivaro anzeigen", QStringLiteral("Übersicht"), "Beenden"}));
    for (QAction* entry : menu->actions())
        entry->trigger();
    QCOMPARE(m_shown, 1);
    QCOMPARE(m_overview, 1);
    QCOMPARE(m_quit, 1);

    // Closing ends Kivaro unless asked to run on in the tray.
    QVERIFY(m_state.app->close());
    show_window(m_state);
    m_state.keep_running_in_tray = true;
    QVERIFY(!m_state.app->close());
    QVERIFY(!m_state.app->isVisible());
    QVERIFY(m_state.tray->isVisible());
}

// The tray's notices are for when nobody looks at the window: with a tray
// the refresh goes on while the window is hidden; without one it rests.
void TestTray::hidden_window_refreshes_only_with_a_tray()
{
    const std::string household =
        R"(<scenario><devicelist version="1"><device identifier="11657 1" functionbitmask="35712" )"
        R"(productname="FRITZ!DECT 200"><present>1</present><name>Kaffee</name>)"
        R"(<switch><state>0</state></switch></device></devicelist></scenario>)";
    renew_state();
    m_sim = std::make_unique<routersim::Simulator>(routersim::Options{}, household);
    m_sim->start();
    use_test_router(m_state, m_sim->base_url(), m_out, m_err);
    run_startup(m_state);
    show_window(m_state);
    live_refresh(m_state)->set_interval(1);
    m_state.app->hide();
    QVERIFY(m_sim->change_from_outside("on", "11657 1"));

    QAction* entry = entry_labelled(product_menu(m_state, "dect200menu"), QStringLiteral("Kaffee"));
    QVERIFY(entry);
    if (m_state.tray) {
        QTRY_COMPARE_WITH_TIMEOUT(entry_background(entry), state_on_colour, 2500);
        return;
    }
    QTest::qWait(2500);
    QCOMPARE(entry_background(entry), state_off_colour);
}

QTEST_MAIN(TestTray)
#include "test_tray.moc"
