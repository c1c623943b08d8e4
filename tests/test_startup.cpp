/*
 * Runs the program's start-up against a simulated router and checks what the user, the router and
 * the log would see. A test configures a simulator, starts it, points the fixture's state at its
 * address and calls the start-up; it then compares the session id, the windows and menus, the
 * message boxes, the two text streams and the list of requests received. A start-up that ends in a
 * message box needs its answer queued beforehand, because the box opens inside the start-up call.
 * The fixture's state, streams and box answers are shared by the helpers, and are set up again
 * before each test and each data row.
 */
#include "app/app_state.h"
#include "app/diagnostics.h"
#include "app/router_io.h"
#include "devices/colored_menu.h"
#include "login_check.h"
#include "router/errors.h"
#include "router/router_commands.h"
#include "router/session_login.h"
#include "router_sim.h"
#include "settings/password_protection.h"
#include "settings/settings_db.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "support/self_signed_server.h"
#include "support/test_env.h"
#include "support/window_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <optional>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif
#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif

using routersim::Fault;
using routersim::Firmware;
using routersim::Options;
using routersim::Simulator;

namespace {

// The tests that store this password search the streams or the log for it afterwards, so it has to
// be a text that no ordinary message contains. One of them also searches for the part before the
// hyphen alone.
const QString known_password = QStringLiteral("Geheim-7391");

// One switch that is on and one template. Tests using this scenario expect "Kaffee" in the
// dect200menu and "Urlaub" in the template menu, and a successful start asks for the state of
// exactly one device, so a change here changes their expected menus and request lists.
const char minimal_scenario[] = R"(<scenario>
<devicelist version="1">
<device identifier="11657 0240192" id="17" functionbitmask="35712" fwversion="04.16" manufacturer="AVM" productname="FRITZ!DECT 200"><present>1</present><txbusy>0</txbusy><name>Kaffee</name><switch><state>1</state></switch></device>
</devicelist>
<templatelist version="1"><template identifier="tmp1" id="60001" functionbitmask="320" applymask="0"><name>Urlaub</name></template></templatelist>
</scenario>)";

// The switchcmd of each command, and the login page with its first query
// key after the version both steps name, in order.
QStringList request_paths(const Simulator& sim)
{
    QStringList paths;
    for (const std::string& target : sim.request_targets()) {
        const QString text = QString::fromStdString(target);
        const qsizetype cmd = text.indexOf(QLatin1String("switchcmd="));
        // The first login request is "/login_sid.lua?version=2" with no "&" after it, so nothing
        // is removed and it becomes "/login_sid.lua?version". The second,
        // "/login_sid.lua?version=2&username=...", loses its version and becomes
        // "/login_sid.lua?username". Without the removal both would read the same.
        const QString login = QString(text).remove(QLatin1String("version=2&"));
        // The 10 is the length of "switchcmd=", so "...?switchcmd=getdeviceinfos&ain=1" gives
        // "getdeviceinfos" and the session id never gets into the comparison. A target without
        // "=", such as the REST overview, stays whole.
        paths.append(cmd >= 0 ? text.mid(cmd + 10).section(u'&', 0, 0) : login.section(u'=', 0, 0));
    }
    return paths;
}

// `count` switches, states alternating from on, and one template.
std::string many_switches_scenario(int count)
{
    std::string devices;
    for (int number = 0; number < count; ++number) {
        // The state is 1 minus the remainder by two: number 0 gives 1 (on), number 1 gives 0
        // (off). The budget test relies on this when it expects green for even entries and red for
        // odd ones, and on the identifier "1000 0" of the first switch.
        devices +=
            "<device identifier=\"1000 " + std::to_string(number) +
            "\" functionbitmask=\"35712\" productname=\"FRITZ!DECT 200\"><present>1</present>"
            "<name>S" +
            std::to_string(number) + "</name><switch><state>" + std::to_string(1 - number % 2) +
            "</state></switch></device>\n";
    }
    return "<scenario><devicelist version=\"1\">" + devices +
           "</devicelist><templatelist version=\"1\"><template identifier=\"tmp1\">"
           "<name>Urlaub</name></template></templatelist></scenario>";
}

// The login page's reply with this SID and the MD5 challenge.
std::string login_reply_with_sid(const std::string& sid)
{
    // The SID goes into the XML as it is, without escaping, so a row can carry an entity reference
    // or stray markup characters to the parser. A BlockTime of 0 keeps the login from waiting, and
    // the challenge is the one the expected response is computed from.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><SessionInfo><SID>" + sid +
           "</SID><Challenge>" + Options{}.challenge +
           "</Challenge><BlockTime>0</BlockTime></SessionInfo>";
}

// SID texts that are no session identifier.
void add_bogus_sid_rows()
{
    // A usable SID has sixteen hexadecimal digits. The rows come close to that from different
    // sides: one digit fewer, one more, a "g" in last place, or sixteen good digits with a blank
    // before or a line end after them, which a check that trims its input would let through.
    QTest::addColumn<std::string>("sid");
    QTest::newRow("entity reference") << std::string("&amp;lol9;");
    QTest::newRow("empty") << std::string();
    QTest::newRow("fifteen digits") << std::string("0123456789abcde");
    QTest::newRow("seventeen digits") << std::string("0123456789abcdef0");
    QTest::newRow("not hex") << std::string("0123456789abcdeg");
    QTest::newRow("blank around") << std::string(" 0123456789abcdef");
    QTest::newRow("line end after") << std::string("0123456789abcdef\n");
    QTest::newRow("URL characters") << std::string("0123&param=253#x");
}

// The PBKDF2 challenge the simulator sends unless told otherwise.
const std::string sim_pbkdf2_challenge = Options{}.pbkdf2_challenge;

// The second login request as the router must see it, with the response
// computed by the simulator's own check.
std::string
expected_response_target(const QString& user, const std::string& challenge, const QString& password)
{
    const std::string pw = password.toStdString();
    // A challenge that begins with "2$" selects PBKDF2, another one the MD5 method. The PBKDF2
    // result is dereferenced without a test, so a caller must pass a well-formed challenge; the
    // malformed ones in this suite are used only where no response is expected.
    const std::string response = challenge.starts_with("2$")
                                     ? *routersim::expected_pbkdf2_response(challenge, pw)
                                     : routersim::expected_response(challenge, pw);
    // Callers compare the whole target, so the order of version, username and response is part of
    // what is checked, and so is the form encoding of the last two.
    return "/login_sid.lua?version=2&username=" + form_encode(user).toStdString() +
           "&response=" + form_encode(QString::fromStdString(response)).toStdString();
}

// Another program's connection that holds "Kivaro.db" locked while it lives.
class LockHolder
{
public:
    LockHolder()
    {
        // The connection has a name of its own, so it stands beside the program's connection and
        // not in its place. Qt's registry keeps it open after the local handle goes out of scope,
        // and with it the transaction and its lock.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral("Kivaro.db"));
        // An exclusive transaction takes its lock at once, where a plain BEGIN would wait for the
        // first read or write. A test that went on without the lock would check nothing, hence the
        // abort.
        if (!db.open() || !QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE")))
            qFatal("cannot lock the settings database");
    }
    // Removing the connection closes it, which rolls back the open transaction and frees the file
    // for others.
    ~LockHolder() { QSqlDatabase::removeDatabase(name); }
    // A copy would remove the same named connection a second time, and the first of the two to go
    // would end the lock for both.
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

private:
    // The name is shared by the whole class, and adding a connection under a name in use replaces
    // the older one, so only one holder can exist at a time.
    static inline const QString name = QStringLiteral("lock-holder");
};

// Where the stored address of the start-up tests leads.
enum class StoredRouter
{
    // Accepts the login, so this is the one value for which start-up gets a session.
    simulator,
    // The address of a simulator that was started and stopped again, so connections to it fail.
    nobody_listening,
    // A TLS server whose certificate the client has to reject before it sends a request.
    self_signed_certificate,
};

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order of
// declaration. A slot ending in "_data" is not a test: it fills the table for the slot of the same
// name, which then runs once for each row, with init() before and cleanup() after it.
class TestStartup : public WindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void good_login_builds_window_and_menus();
    void window_shows_before_router_replies();
    void kivaro_runs_without_core_dumps();
    void close_during_startup_ends_kivaro_after_the_request();
    void first_reply_with_sid_sends_one_request();
    void login_method_follows_firmware_data();
    void login_method_follows_firmware();
    void malformed_challenge_fails_login_data();
    void malformed_challenge_fails_login();
    void short_block_is_waited_out();
    void long_block_sends_no_response();
    void bogus_sid_on_first_reply_is_no_session_data();
    void bogus_sid_on_first_reply_is_no_session();
    void bogus_sid_after_response_is_refused_login_data();
    void bogus_sid_after_response_is_refused_login();
    void startup_budget_bounds_router_requests_data();
    void startup_budget_bounds_router_requests();
    void refused_login_shows_box_and_leaves_menus_empty();
    void failed_login_goes_on_without_session_data();
    void failed_login_goes_on_without_session();
    void silent_router_does_not_hang_startup();
    void stored_address_is_used_at_start_data();
    void stored_address_is_used_at_start();
    void unreadable_database_skips_login_data();
    void unreadable_database_skips_login();
    void damaged_database_is_kept_and_login_skipped_data();
    void damaged_database_is_kept_and_login_skipped();
    void missing_database_logs_in_with_seed_login();
    void missing_login_row_skips_login();
    void unreadable_password_skips_login_data();
    void unreadable_password_skips_login();
    void password_never_written();
    void cleanscreen_empty_work_area_is_no_op();
    void cleanscreen_takes_widgets_and_action_button();
    void status_line_is_plain_and_cut_at_edge();

private:
    // These helpers stand outside the slots section so that Qt Test does not take them for tests.
    void start(Simulator& sim);
    void fail_one_login(Simulator& sim);
    void check_login_skipped(const Simulator& sim, const QString& box_text);
};

void TestStartup::init()
{
    start_fresh();
}

// Qt Test calls this after a failed test too, so what a test leaves behind early does not reach
// the next one.
void TestStartup::cleanup()
{
    finish();
}

// The common case, with the address and streams set first and start-up run directly after. Tests
// that change the state, the stored login or a limit between the two steps call both functions
// themselves.
void TestStartup::start(Simulator& sim)
{
    use_test_router(m_state, sim.base_url(), m_out, m_err);
    run_startup(m_state);
}

// The reference case: a login that succeeds with the seed login of a newly built database, and no
// message box on the way. It fixes the order of requests, the look of the window and the contents
// of the menus.
void TestStartup::good_login_builds_window_and_menus()
{
    Simulator sim(Options{}, minimal_scenario);
    sim.start();
    start(sim);

    QVERIFY(m_boxes.seen().isEmpty());
    QVERIFY(m_state.router.sid != no_session_id);
    QCOMPARE(m_state.router.sid.size(), 16);
    // Two login requests come first, then the overview, then the lists. Between device list and
    // template list stands one getdeviceinfos, because the scenario has one switch; a second
    // device would add a second one.
    QCOMPARE(request_paths(sim),
             QStringList({"/login_sid.lua?version",
                          "/login_sid.lua?username",
                          "/api/v0/smarthome/overview",
                          "getdevicelistinfos",
                          "getdeviceinfos",
                          "gettemplatelistinfos",
                          "gettriggerlistinfos"}));
    QVERIFY(m_out.str().find("DatabaseBuild") != std::string::npos);

    QMainWindow* window = m_state.app;
    QCOMPARE(window->windowTitle(), QStringLiteral("Kivaro"));
    QVERIFY(!window->windowIcon().isNull());
#ifdef Q_OS_WIN
    QVERIFY(window->windowIcon().availableSizes().contains(QSize(16, 16)));
#else
    // One image, already scaled: nothing else to decode at start.
    QCOMPARE(window->windowIcon().availableSizes(), QList<QSize>({QSize(64, 64)}));
#endif
    QCOMPARE(client_area(m_state.work)->size(), QSize(375, 200));
    window->show();
    // Sizes and flags are read only once the window is really on the screen, since the window
    // system may still adjust them until then.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Equal minimum and maximum sizes mean that the user cannot resize the window, which goes with
    // the missing maximize button.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QCOMPARE(window->width(), 375);
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));

    QCOMPARE(action_texts(m_state.menubar->actions()),
             QStringList({"Datei", "Info", QStringLiteral("Gerät"), "Vorlage"}));
    QCOMPARE(action_texts(m_state.filemenu->actions()), QStringList({"Login", "Exit"}));
    QCOMPARE(action_texts(m_state.helpmenu->actions()),
             QStringList({"Update", "Version", "Homepage"}));
    QCOMPARE(action_texts(m_state.devicemenu->actions()),
             device_menu_texts() << QStringLiteral("Übersicht"));
    for (QMenu* menu : window->findChildren<QMenu*>())
        QVERIFY2(!menu->isTearOffEnabled(), qPrintable(menu->title()));
    // The separator that ends "Gerät" and each product submenu is shown, not collapsed.
    QVERIFY(!m_state.devicemenu->separatorsCollapsible());
    QVERIFY(!product_menu(m_state, "dect500menu")->separatorsCollapsible());
    QAction* last = m_state.devicemenu->actions().constLast();
    // A collapsed separator at the end of a menu gets no area, so a height above zero shows that
    // this one is drawn.
    QVERIFY(m_state.devicemenu->actionGeometry(last).height() > 0);
    QCOMPARE(action_texts(product_menu(m_state, "dect200menu")->actions()),
             QStringList({"Kaffee"}));
    QCOMPARE(action_texts(m_state.templatemenu->actions()), QStringList({"Urlaub"}));

    QLabel* status = m_state.work.status_info_label;
    QCOMPARE(status->pos(), QPoint(5, 80));
    QCOMPARE(status->text(), QString());
    QCOMPARE(status->height(), 2 * status->fontMetrics().lineSpacing());
    QPushButton* support = m_state.amazon_button;
    QCOMPARE(support->text(), QStringLiteral("Unterstützen durch Amazoneinkauf"));
    QCOMPARE(support->width(), width_in_chars(support, 35));
    QVERIFY(support->width() >= support->sizeHint().width());
    // In a client area 375 wide the pixels run from 0 to 374, which puts the centre at 187. One
    // pixel of tolerance covers the rounding for an even button width.
    QVERIFY(qAbs(support->geometry().center().x() - 187) <= 1);
    QVERIFY(qAbs(support->geometry().center().y() - 170) <= 1);
    QVERIFY(support->styleSheet().contains(QLatin1String("#f5e45b")));
    // The action button belongs to a form or a command view, and none is open after start-up.
    QVERIFY(!m_state.work.wbutton);
}

namespace {

// What the window showed while start-up waited for one reply.
struct WindowSeen
{
    std::string held;
    bool visible = false;
    QString status;
    // The shape of the override cursor, or -1 while none is set; Qt's own shapes start at 0, so
    // the two cannot be confused.
    int cursor = -1;
    QStringList menus;
    QStringList switches;
    QStringList templates;
};

// Copies plain values out of the widgets, because labels and menus change as soon as the gate
// releases the reply. A test can then compare the moments after start-up has ended.
WindowSeen look_at_window(const AppState& state, const std::string& held)
{
    WindowSeen seen;
    seen.held = held;
    seen.visible = state.app->isVisible();
    seen.status = state.work.status_info_label->text();
    const QCursor* cursor = QGuiApplication::overrideCursor();
    seen.cursor = cursor ? int(cursor->shape()) : -1;
    seen.menus = action_texts(state.menubar->actions());
    seen.switches = action_texts(product_menu(state, "dect200menu")->actions());
    seen.templates = action_texts(state.templatemenu->actions());
    return seen;
}

} // namespace

// A slow router: the window is on the screen before the first reply, says
// where it connects to, and its menus fill as their lists arrive.
void TestStartup::window_shows_before_router_replies()
{
    Simulator sim(Options{}, minimal_scenario);
    sim.start();
    // Two patterns lead to three holds: the second login request starts with the same text as the
    // first, so the first pattern catches both.
    ReplyGate gate(sim, {"/login_sid.lua?version=2", "gettemplatelistinfos"});
    std::vector<WindowSeen> seen;
    QString status_late_in_login;
    look_while_held(gate, [this, &gate, &seen, &status_late_in_login](const std::string& held) {
        seen.push_back(look_at_window(m_state, held));
        // Only the first hold is drawn out. The second login request and the template list are
        // released as soon as their snapshot is taken, which keeps the test short.
        if (seen.size() > 1) {
            gate.release();
            return;
        }
        // Past the half second after which a wait says "Warte auf ...".
        QTimer::singleShot(600, this, [this, &gate, &status_late_in_login] {
            // The timer can fire only because start-up keeps the event loop running while it waits
            // for a reply. The gate is released here and not in the callback outside, so the first
            // reply stays held for the whole 600 ms.
            status_late_in_login = m_state.work.status_info_label->text();
            gate.release();
        });
    });
    start(sim);

    // Both login requests are held, then the template list.
    QCOMPARE(seen.size(), size_t(3));
    const QString connecting = QStringLiteral("Verbindung zur Fritz-Box %1 ...")
                                   .arg(QString::fromStdString(sim.base_url()));
    const QStringList all_menus{"Datei", "Info", QStringLiteral("Gerät"), "Vorlage"};
    const WindowSeen& login = seen[0];
    QCOMPARE(login.held, std::string("/login_sid.lua?version=2"));
    QVERIFY(login.visible);
    QCOMPARE(login.status, connecting);
    QCOMPARE(login.cursor, int(Qt::WaitCursor));
    QCOMPARE(login.menus, all_menus);
    QCOMPARE(login.switches, QStringList());
    // After 600 ms a general waiting text could have replaced the line; during start-up the
    // connection text has to stay.
    QCOMPARE(status_late_in_login, connecting);
    QCOMPARE(seen[1].status, connecting);
    const WindowSeen& templates = seen[2];
    QCOMPARE(templates.held,
             std::string("/webservices/homeautoswitch.lua?switchcmd=gettemplatelistinfos&sid=") +
                 m_state.router.sid.toStdString());
    QCOMPARE(templates.status, connecting);
    // At the hold of the template list the device list has already been put into its menu, while
    // the template menu is still empty. Filling the menus together at the end would fail here.
    QCOMPARE(templates.switches, QStringList({"Kaffee"}));
    QCOMPARE(templates.templates, QStringList());

    QCOMPARE(m_state.work.status_info_label->text(), QString());
    QCOMPARE(action_texts(m_state.templatemenu->actions()), QStringList({"Urlaub"}));
    QVERIFY(m_boxes.seen().isEmpty());
    QCOMPARE(m_err.str(), std::string());
}

// A core dump of a running Kivaro would hold the password.
void TestStartup::kivaro_runs_without_core_dumps()
{
#ifdef Q_OS_WIN
    QSKIP("Windows writes no core dumps of its own");
#else
    Simulator sim(Options{}, minimal_scenario);
    sim.start();
    use_test_router(m_state, sim.base_url(), m_out, m_err);

    // The callback quits the application, so run_kivaro() comes back with its exit code and the
    // limits can be read in the same process.
    QCOMPARE(run_kivaro(m_state, [] { QCoreApplication::quit(); }), 0);

    rlimit core{};
    QCOMPARE(getrlimit(RLIMIT_CORE, &core), 0);
    QCOMPARE(core.rlim_cur, rlim_t(0));
    // The hard limit counts as well as the soft one: with it at zero, an ordinary process cannot
    // raise the soft limit again.
    QCOMPARE(core.rlim_max, rlim_t(0));
#ifdef Q_OS_LINUX
    // Linux does not apply the size limit when core dumps are piped to a handler program, so the
    // process must also be marked as not dumpable.
    QCOMPARE(prctl(PR_GET_DUMPABLE), 0);
#endif
#endif
}

// The user closes the window while start-up waits for the login: the
// request is answered, start-up sends nothing more, and Kivaro ends.
void TestStartup::close_during_startup_ends_kivaro_after_the_request()
{
    Simulator sim(Options{}, minimal_scenario);
    sim.start();
    ReplyGate gate(sim, {"/login_sid.lua?version=2"});
    bool shown_after_close = false;
    bool released_before_quit = false;
    look_while_held(gate, [this, &gate, &shown_after_close](const std::string&) {
        // The close request arrives in the middle of a wait. The window is expected to stay
        // visible until the held request has its reply, which is why its visibility is recorded
        // right after the call and before the release.
        m_state.app->close();
        shown_after_close = m_state.app->isVisible();
        gate.release();
    });
    const QMetaObject::Connection quit_seen =
        connect(qApp, &QCoreApplication::aboutToQuit, this, [&gate, &released_before_quit] {
            // True only if nothing is held at the moment of quitting and one hold took place in
            // all: the program waited for the reply and sent no second login request.
            released_before_quit = gate.held().empty() && gate.holds() == 1;
        });
    // Should the close be lost, the event loop would run on for good.
    QTimer::singleShot(10000, qApp, &QCoreApplication::quit);
    use_test_router(m_state, sim.base_url(), m_out, m_err);

    QCOMPARE(run_kivaro(m_state), 0);
    // The connected lambda refers to local variables of this test, while the test object lives on;
    // a later quit would call it with references to variables that are gone.
    disconnect(quit_seen);

    QVERIFY(shown_after_close);
    QVERIFY(released_before_quit);
    QCOMPARE(m_state.app, nullptr);
    // Only the first login request is there. The reply carried a challenge, but no response to it
    // went out after the close.
    QCOMPARE(request_paths(sim), QStringList({"/login_sid.lua?version"}));
    QCOMPARE(text_of(m_err),
             QStringLiteral("start-up ended: the window was closed while Kivaro waited for a "
                            "reply\n"));
    QVERIFY(m_boxes.seen().isEmpty());
}

// When the first reply already carries a valid session id, there is no challenge to answer, so the
// login takes one request and start-up goes on to the lists with that id.
void TestStartup::first_reply_with_sid_sends_one_request()
{
    Options options;
    options.sid_on_first_reply = true;
    Simulator sim(options, "<scenario/>");
    sim.start();
    start(sim);
    QVERIFY(m_state.router.sid != no_session_id);
    QCOMPARE(sim.request_targets().front(), std::string("/login_sid.lua?version=2"));
    QCOMPARE(request_paths(sim).filter(QStringLiteral("/login_sid.lua")).size(), 1);
    QVERIFY(m_boxes.seen().isEmpty());
}

// In the first and third row the option names a firmware that would give the other login method,
// so the rows pass only if the scenario's own entry decides. The second row has no such entry and
// falls back on the option.
void TestStartup::login_method_follows_firmware_data()
{
    QTest::addColumn<Firmware>("firmware");
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<bool>("pbkdf2");
    // A scenario's firmware wins over the options'.
    QTest::newRow("old, from the scenario: MD5")
        << Firmware::v8x << "<scenario firmware=\"old\"/>" << false;
    QTest::newRow("7.5x, from the options: PBKDF2") << Firmware::v7_5x << "<scenario/>" << true;
    QTest::newRow("8.x, from the scenario: PBKDF2")
        << Firmware::old << "<scenario firmware=\"8.x\"/>" << true;
}

void TestStartup::login_method_follows_firmware()
{
    QFETCH(Firmware, firmware);
    QFETCH(QString, scenario);
    QFETCH(bool, pbkdf2);
    Options options;
    options.firmware = firmware;
    Simulator sim(options, scenario.toStdString());
    sim.start();
    start(sim);

    QVERIFY(m_state.router.sid != no_session_id);
    QVERIFY(m_boxes.seen().isEmpty());
    const std::vector<std::string> targets = sim.request_targets();
    QVERIFY(targets.size() >= 2);
    QCOMPARE(targets[0], std::string("/login_sid.lua?version=2"));
    // Which challenge the simulator sent is not read from the reply but derived from the expected
    // method. If the program answered with the other method, the comparison of the second request
    // below would fail, even if the router had let it in.
    const std::string challenge = pbkdf2 ? sim_pbkdf2_challenge : options.challenge;
    QCOMPARE(targets[1],
             expected_response_target(
                 QStringLiteral("Username"), challenge, QStringLiteral("Passwort")));
}

void TestStartup::malformed_challenge_fails_login_data()
{
    QTest::addColumn<std::string>("challenge");
    QTest::newRow("zero iterations") << std::string("2$0$5A1711$2000$5A1722");
    QTest::newRow("huge iterations") << std::string("2$4000000000$5A1711$2000$5A1722");
    // Each of the two counts is below a million, but together they make 1,200,000, so a check of
    // the single values would let this row pass. The row above, with 4,000,000,000, fits an
    // unsigned 32-bit number but not a signed one.
    QTest::newRow("more than a million in all") << std::string("2$600000$5A1711$600000$5A1722");
    QTest::newRow("bad hex") << std::string("2$10000$5A1711$2000$XY");
    QTest::newRow("missing parts") << std::string("2$10000$5A1711");
}

// A challenge that cannot be used ends the login before a response is computed or sent. The user
// gets the same box as for a router that cannot be reached, and the log names the actual cause in
// one line.
void TestStartup::malformed_challenge_fails_login()
{
    QFETCH(std::string, challenge);
    Options options;
    options.pbkdf2_challenge = challenge;
    Simulator sim(options, minimal_scenario);
    sim.start();
    m_boxes.answer_next(QMessageBox::Ok);
    QElapsedTimer clock;
    clock.start();
    start(sim);

    // The time limit makes sure that the large iteration counts are rejected and not worked
    // through.
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(m_state.router.sid, no_session_id);
    // The second login request is missing, so the router does not count a failed attempt.
    QCOMPARE(request_paths(sim), QStringList({"/login_sid.lua?version"}));
    QCOMPARE(m_boxes.seen().size(), 1);
    const QString address = QString::fromStdString(sim.base_url());
    QCOMPARE(m_boxes.seen()[0].text, router_unreachable_text(address));
    QVERIFY(text_of(m_err).contains(QStringLiteral("router login failed at %1: login reply has a "
                                                   "malformed PBKDF2 challenge")
                                        .arg(address)));
    QCOMPARE(line_count(m_err), 1);
    QVERIFY(product_menu(m_state, "dect200menu")->actions().isEmpty());
}

namespace {

// An 8.x router that blocks logins for `seconds` after one wrong response.
Options blocking_options(int seconds)
{
    Options options;
    options.firmware = Firmware::v8x;
    // With a limit of one, the single wrong response of fail_one_login() is enough to start the
    // block.
    options.block_after_failed_logins = 1;
    options.block_seconds = seconds;
    return options;
}

} // namespace

// One wrong response, so that the simulator's next replies carry its BlockTime.
void TestStartup::fail_one_login(Simulator& sim)
{
    use_test_router(m_state, sim.base_url(), m_out, m_err);
    m_state.router.username = QStringLiteral("Username");
    m_state.router.password = QStringLiteral("falsch");
    // Calls the login directly, so no database is read and no box opens. A QCOMPARE that fails in
    // a helper leaves only the helper; the calling test is marked as failed but runs on.
    QCOMPARE(request_session_id(m_state.router, router_io(m_state)), no_session_id);
    // Removes the two requests of the failed login, so that the tests count only those of the
    // login they are about.
    sim.clear_requests();
}

// A block of 3 s is waited out inside the login, which then succeeds without a box or a log line.
// The wait lies between the first request, whose reply names the block, and the response.
void TestStartup::short_block_is_waited_out()
{
    Simulator sim(blocking_options(3), minimal_scenario);
    sim.start();
    fail_one_login(sim);
    m_state.router.password = QStringLiteral("Passwort");
    // The window is built before the clock starts, so the measured time belongs to
    // get_session_id() alone.
    build_window(m_state);

    QElapsedTimer clock;
    clock.start();
    get_session_id(m_state);

    // The lower bound is 100 ms under the 3 s of the block, because part of the block has already
    // passed since the failed login. The upper bound leaves 1.5 s for the login itself.
    QVERIFY2(clock.elapsed() >= 2900, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(clock.elapsed() < 4500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(m_state.router.sid != no_session_id);
    QCOMPARE(request_paths(sim),
             QStringList({"/login_sid.lua?version", "/login_sid.lua?username"}));
    QVERIFY(m_boxes.seen().isEmpty());
    QCOMPARE(m_err.str(), std::string());
}

// A block of 60 s is too long to wait for: the login gives up within a second, sends no response
// although the password is now right, and reports it as a refused login.
void TestStartup::long_block_sends_no_response()
{
    Simulator sim(blocking_options(60), minimal_scenario);
    sim.start();
    fail_one_login(sim);
    m_state.router.password = QStringLiteral("Passwort");
    m_boxes.answer_next(QMessageBox::Ok);
    build_window(m_state);

    QElapsedTimer clock;
    clock.start();
    get_session_id(m_state);

    QVERIFY(clock.elapsed() < 1000);
    QCOMPARE(m_state.router.sid, no_session_id);
    QCOMPARE(request_paths(sim), QStringList({"/login_sid.lua?version"}));
    QCOMPARE(m_out.str(), std::string("Error getting SID\n"));
    QCOMPARE(text_of(m_err),
             QStringLiteral("router blocks logins for 60 s; no login response sent\n"));
    QCOMPARE(m_boxes.seen().size(), 1);
    QCOMPARE(m_boxes.seen()[0].title, QStringLiteral("Info"));
    QCOMPARE(m_boxes.seen()[0].text, login_refused_text);
    QCOMPARE(m_boxes.seen()[0].icon, QMessageBox::Information);
}

void TestStartup::bogus_sid_on_first_reply_is_no_session_data()
{
    add_bogus_sid_rows();
}

// Not a session, so the challenge is answered as after sixteen zeros.
void TestStartup::bogus_sid_on_first_reply_is_no_session()
{
    QFETCH(std::string, sid);
    Simulator sim(Options{}, minimal_scenario);
    // The final 1 limits the fault to one reply. The reply to the second login request is a real
    // one, so the test can end with a session.
    sim.set_fault("login", Fault{200, login_reply_with_sid(sid), false, false}, 1);
    sim.start();
    start(sim);

    QVERIFY(m_state.router.sid != no_session_id);
    const std::vector<std::string> targets = sim.request_targets();
    // Up to index 3 the requests are the first login request, the response, the overview and the
    // first command. The command has to carry the id from the second reply and not the bogus one.
    QVERIFY(targets.size() >= 4);
    QCOMPARE(targets[1],
             expected_response_target(
                 QStringLiteral("Username"), Options{}.challenge, QStringLiteral("Passwort")));
    // After the overview that tells whether the router speaks REST.
    QVERIFY(targets[3].find("&sid=" + m_state.router.sid.toStdString()) != std::string::npos);
    QVERIFY(m_boxes.seen().isEmpty());
}

void TestStartup::bogus_sid_after_response_is_refused_login_data()
{
    add_bogus_sid_rows();
}

void TestStartup::bogus_sid_after_response_is_refused_login()
{
    QFETCH(std::string, sid);
    Simulator sim(Options{}, minimal_scenario);
    // The first login request sets the fault for the reply to the second.
    sim.set_request_listener([&sim, sid](const std::string& target) {
        // The second login request begins with the same text but is longer, so an exact comparison
        // sets the fault once only.
        if (target == "/login_sid.lua?version=2")
            sim.set_fault("login", Fault{200, login_reply_with_sid(sid), false, false}, 1);
    });
    sim.start();
    m_boxes.answer_next(QMessageBox::Ok);
    start(sim);

    QCOMPARE(m_state.router.sid, no_session_id);
    // After the response there is no further try: a bogus SID in the second reply counts as a
    // refusal, and no command is sent without a session.
    QCOMPARE(request_paths(sim),
             QStringList({"/login_sid.lua?version", "/login_sid.lua?username"}));
    QVERIFY(m_out.str().ends_with("Error getting SID\n"));
    QCOMPARE(m_boxes.seen().size(), 1);
    QCOMPARE(m_boxes.seen()[0].text, login_refused_text);
    QVERIFY(product_menu(m_state, "dect200menu")->actions().isEmpty());
}

// The "2 s" in the diagnostic has to agree with the budget the test sets. A row gives the slow
// command or a delay for the replies, then what must have arrived when the budget runs out.
void TestStartup::startup_budget_bounds_router_requests_data()
{
    QTest::addColumn<QString>("slow_command");
    QTest::addColumn<int>("delay_ms");
    QTest::addColumn<int>("switches_listed");
    QTest::addColumn<bool>("templates_asked");
    QTest::addColumn<QString>("diagnostic");
    const QString spent = QStringLiteral("start-up has spent its 2 s for router requests; no "
                                         "further request is sent and the template list is "
                                         "skipped\n");
    QTest::newRow("device list trickles")
        << "getdevicelistinfos" << 0 << 0 << false << "device list failed: " + spent;
    QTest::newRow("template list trickles")
        << "gettemplatelistinfos" << 0 << 40 << true << "template list failed: " + spent;
    // At 100 ms a reply, at most 20 requests fit into 2 s, and the login and the device list use
    // some of them. The 40 switches cannot all be asked, so the rest take their state from the
    // list and the template request is not sent.
    QTest::newRow("slow state requests")
        << QString() << 100 << 40 << false
        << "and later devices taken from the device list: " + spent;
}

// All router requests of a start-up share one budget from the first login
// request; once it is spent the window comes up with what has arrived.
void TestStartup::startup_budget_bounds_router_requests()
{
    QFETCH(QString, slow_command);
    QFETCH(int, delay_ms);
    QFETCH(int, switches_listed);
    QFETCH(bool, templates_asked);
    QFETCH(QString, diagnostic);
    Options options;
    options.delay_ms = delay_ms;
    Simulator sim(options, many_switches_scenario(40));
    // The row with the delay names no command and gets no fault. In the others the last value, 50,
    // makes the reply trickle in, so data keeps arriving and a limit on silence alone would not
    // end the request.
    if (!slow_command.isEmpty())
        sim.set_fault(slow_command.toStdString(), Fault{200, "", false, false, 50});
    sim.start();
    use_test_router(m_state, sim.base_url(), m_out, m_err);
    m_state.router.startup_budget_seconds = 2;

    QElapsedTimer clock;
    clock.start();
    run_startup(m_state);

    // The 2 s of the budget plus 1.5 s for everything else, on slow machines too.
    QVERIFY2(clock.elapsed() < 3500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(m_state.router.sid != no_session_id);
    const QString errors = text_of(m_err);
    // The spent budget is reported once, however many requests were left out because of it.
    QCOMPARE(errors.count(u'\n'), 1);
    QVERIFY2(errors.endsWith(diagnostic), qPrintable(errors));
    const QList<QAction*> switches = product_menu(m_state, "dect200menu")->actions();
    QCOMPARE(switches.size(), switches_listed);
    // Asked or taken from the list, each state is the one the list gives.
    for (int number = 0; number < switches.size(); ++number) {
        const QColor expected = number % 2 == 0 ? QColor(Qt::green) : QColor(Qt::red);
        QCOMPARE(entry_background(switches[number]), expected);
    }
    const QStringList paths = request_paths(sim);
    // With a delay, fewer than 40 state requests may have gone out, which shows that some states
    // came from the list. Without one the condition holds by its second half and checks nothing.
    QVERIFY2(paths.count(QStringLiteral("getdeviceinfos")) < switches_listed || delay_ms == 0,
             qPrintable(paths.join(u' ')));
    QCOMPARE(paths.contains(QStringLiteral("gettemplatelistinfos")), templates_asked);
    // Empty in each row: either the template list did not arrive in time or it was not asked for.
    QVERIFY(m_state.templatemenu->actions().isEmpty());
    QVERIFY(m_state.work.status_info_label);
    QVERIFY(m_state.amazon_button);

    // The user's commands afterwards have only their own limits.
    sim.clear_faults();
    sim.clear_requests();
    // The budget is spent at this point, so a command that still counted against it would not be
    // sent. Status 200 and the single request show that it ended with the start-up.
    QCOMPARE(send_switchcmd(m_state.router,
                            router_io(m_state),
                            QStringLiteral("getdeviceinfos"),
                            {QStringLiteral("1000 0")})
                 .status,
             200L);
    QCOMPARE(request_paths(sim), QStringList({"getdeviceinfos"}));
}

// The simulator expects another password than the seed login has, so the response is sent and
// refused. The window still comes up complete, with four menus, empty lists and a hint in the
// status line that leads to the login form.
void TestStartup::refused_login_shows_box_and_leaves_menus_empty()
{
    Options options;
    options.password = "anders";
    Simulator sim(options, minimal_scenario);
    sim.start();
    m_boxes.answer_next(QMessageBox::Ok);
    start(sim);

    QCOMPARE(m_state.router.sid, no_session_id);
    QCOMPARE(m_boxes.seen().size(), 1);
    const BoxAnswers::SeenBox& box = m_boxes.seen().constFirst();
    QCOMPARE(box.title, QStringLiteral("Info"));
    QCOMPARE(box.text, login_refused_text);
    QCOMPARE(box.icon, QMessageBox::Information);
    // Plain text keeps parts of a message from being read as markup.
    QCOMPARE(box.text_format, Qt::PlainText);
    QCOMPARE(box.button_texts, QStringList({"OK"}));
    QVERIFY(m_out.str().find("Error getting SID\n") != std::string::npos);
    QCOMPARE(request_paths(sim),
             QStringList({"/login_sid.lua?version", "/login_sid.lua?username"}));
    for (QMenu* menu : m_state.devicemenu->findChildren<QMenu*>())
        QVERIFY(menu->actions().isEmpty());
    QVERIFY(m_state.templatemenu->actions().isEmpty());
    QCOMPARE(action_texts(m_state.menubar->actions()).size(), 4);
    QCOMPARE(m_state.work.status_info_label->text(),
             QStringLiteral("Nicht angemeldet: Login unter Datei > Login eingeben"));
}

void TestStartup::failed_login_goes_on_without_session_data()
{
    // Tells which hint the status line gets: false for a reply that arrived whole but cannot be
    // used, true for a connection that broke off. The box text is the same for both.
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("unreachable");
    QTest::newRow("not XML") << Fault{200, "<html><body>Fehler", false, false} << false;
    QTest::newRow("plain text") << Fault{200, "Error", false, false} << false;
    QTest::newRow("no SID") << Fault{200,
                                     "<SessionInfo><Challenge>ab</Challenge></SessionInfo>",
                                     false,
                                     false}
                            << false;
    // A SID of sixteen zeros means no session, so the reply would need a challenge to go on with,
    // and it has none.
    QTest::newRow("no Challenge") << Fault{200,
                                           "<SessionInfo><SID>0000000000000000</SID></SessionInfo>",
                                           false,
                                           false}
                                  << false;
    QTest::newRow("cut off") << Fault{200, "", false, true} << true;
}

void TestStartup::failed_login_goes_on_without_session()
{
    QFETCH(Fault, fault);
    QFETCH(bool, unreachable);
    Simulator sim(Options{}, minimal_scenario);
    sim.set_fault("login", fault);
    sim.start();
    m_boxes.answer_next(QMessageBox::Ok);
    start(sim);

    QCOMPARE(m_state.router.sid, no_session_id);
    QCOMPARE(m_boxes.seen().size(), 1);
    QCOMPARE(m_boxes.seen()[0].text,
             router_unreachable_text(QString::fromStdString(sim.base_url())));
    // A router that answers, but not as a Fritz-Box would, may be the wrong
    // address, which the login form puts right.
    const QString hint = unreachable ? QStringLiteral("Fritz-Box unter %1 nicht erreichbar")
                                           .arg(QString::fromStdString(sim.base_url()))
                                     : not_logged_in_text;
    QCOMPARE(m_state.work.status_info_label->text(), hint);
    QVERIFY(m_err.str().find("router login failed") != std::string::npos);
    // That line belongs to a login the router refused. Here the login failed earlier, and the log
    // has "router login failed" in its place.
    QVERIFY(m_out.str().find("Error getting SID") == std::string::npos);
    QCOMPARE(action_texts(m_state.menubar->actions()).size(), 4);
    QVERIFY(product_menu(m_state, "dect200menu")->actions().isEmpty());
    QVERIFY(m_state.work.status_info_label);
}

void TestStartup::silent_router_does_not_hang_startup()
{
    Simulator sim(Options{}, minimal_scenario);
    sim.set_fault("login", Fault{200, "", true, false});
    sim.start();
    m_boxes.answer_next(QMessageBox::Ok);
    QElapsedTimer clock;
    clock.start();
    // The simulator takes the request and never replies, so only the program's own time limit can
    // end the wait.
    start(sim);
    // The test limit is two seconds of silence.
    QVERIFY2(clock.elapsed() < 6000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_state.router.sid, no_session_id);
    QCOMPARE(m_boxes.seen().size(), 1);
    QVERIFY(m_err.str().find("router login failed") != std::string::npos);
    const QString unreachable_hint = QStringLiteral("Fritz-Box unter %1 nicht erreichbar")
                                         .arg(QString::fromStdString(sim.base_url()));
    QCOMPARE(m_state.work.status_info_label->text(), unreachable_hint);

    // Nobody listening at all.
    const std::string closed_url = sim.base_url();
    sim.stop();
    // Gives the second start a new state and an empty list of seen boxes, so the count of one
    // below belongs to that start alone.
    renew_state();
    m_boxes.answer_next(QMessageBox::Ok);
    use_test_router(m_state, closed_url, m_out, m_err);
    run_startup(m_state);
    QCOMPARE(m_state.router.sid, no_session_id);
    QCOMPARE(m_boxes.seen().size(), 1);
    QCOMPARE(m_state.work.status_info_label->text(), unreachable_hint);
}

void TestStartup::stored_address_is_used_at_start_data()
{
    QTest::addColumn<StoredRouter>("stored");
    QTest::newRow("the simulator") << StoredRouter::simulator;
    QTest::newRow("nobody listening") << StoredRouter::nobody_listening;
    QTest::newRow("a self-signed certificate") << StoredRouter::self_signed_certificate;
}

// The compiled-in address leads nowhere; the one stored with the login is
// asked, and a failure names it, in the box and in the log.
void TestStartup::stored_address_is_used_at_start()
{
    QFETCH(StoredRouter, stored);
    if (running_under_wine() && stored == StoredRouter::self_signed_certificate)
        QSKIP("Wine's Schannel accepts an untrusted self-signed certificate although "
              "verification is on");
    Simulator sim(Options{}, minimal_scenario);
    sim.start();
    Simulator gone(Options{}, minimal_scenario);
    gone.start();
    const QString nowhere = QString::fromStdString(gone.base_url());
    gone.stop();
    SelfSignedServer tls_router;
    // Without a working certificate the server could not play its part, and the row would fail for
    // another reason.
    QVERIFY(tls_router.valid());
    const QString address = stored == StoredRouter::simulator
                                ? QString::fromStdString(sim.base_url())
                            : stored == StoredRouter::nobody_listening ? nowhere
                                                                       : tls_router.base_url();

    // The dead address plays the compiled-in one, so a session in the first row can only come from
    // the stored address. In the second row the two are the same.
    use_test_router(m_state, nowhere.toStdString(), m_out, m_err);
    // The file and its table have to exist before the login with the address can be saved into it.
    database_exist(m_state);
    const Options account;
    database_loginsave(
        m_state,
        {QString::fromStdString(account.user), QString::fromStdString(account.password), address});
    if (stored != StoredRouter::simulator)
        m_boxes.answer_next(QMessageBox::Ok);
    run_startup(m_state);

    QCOMPARE(m_state.router.base_url, address);
    // The server counts requests it could read. None may arrive, since the connection has to end
    // at the certificate check, before login data is sent.
    QCOMPARE(tls_router.requests(), 0);
    switch (stored) {
    case StoredRouter::simulator:
        QVERIFY(m_state.router.sid != no_session_id);
        QVERIFY(m_boxes.seen().isEmpty());
        // Returns at once, because the checks after the switch are for the two rows whose login
        // fails.
        return;
    case StoredRouter::nobody_listening:
        // value(0) gives an empty entry when no box was seen, so the comparison fails with a
        // message where an index would run past the end.
        QCOMPARE(m_boxes.seen().value(0).text, router_unreachable_text(address));
        break;
    case StoredRouter::self_signed_certificate:
        QCOMPARE(m_boxes.seen().value(0).text, certificate_unchecked_text(address));
        QVERIFY(m_boxes.seen().value(0).text.contains(QStringLiteral("http://")));
        break;
    }
    QCOMPARE(m_state.router.sid, no_session_id);
    QVERIFY2(text_of(m_err).contains(QStringLiteral("router login failed at ") + address),
             qPrintable(text_of(m_err)));
    // The working simulator was running all the time. That it got no request shows that there is
    // no fallback to another router.
    QVERIFY(request_targets(sim).isEmpty());
}

void TestStartup::unreadable_database_skips_login_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("a folder") << true;
    QTest::newRow("locked by another program") << false;
}

// Logging in with an empty user name would count as a failed login at the
// router; the box names the file, not the login data.
void TestStartup::unreadable_database_skips_login()
{
    QFETCH(bool, folder);
    // The optional takes the lock in one row only and holds it to the end of the test, so it
    // covers the whole start-up.
    std::optional<LockHolder> lock_holder;
    if (folder) {
        // SQLite cannot open a folder as a database, so the name is taken but the settings cannot
        // be read.
        QVERIFY(QDir().mkdir(QStringLiteral("Kivaro.db")));
    } else {
        // The file is built first. In the other order the lock would already keep the program's
        // own connection out.
        database_exist(m_state);
        lock_holder.emplace();
    }
    Simulator sim(Options{}, minimal_scenario);
    sim.start();
    m_boxes.answer_next(QMessageBox::Ok);
    start(sim);

    QVERIFY(m_err.str().find("settings database failed") != std::string::npos);
    QVERIFY(sim.request_targets().empty());
    QCOMPARE(m_state.router.sid, no_session_id);
    QCOMPARE(m_boxes.seen().size(), 1);
    QCOMPARE(m_boxes.seen()[0].title, QStringLiteral("Info"));
    QCOMPARE(m_boxes.seen()[0].icon, QMessageBox::Information);
    QCOMPARE(m_boxes.seen()[0].text, settings_unreadable_text);
    QVERIFY(settings_unreadable_text.contains(QStringLiteral("Kivaro.db")));
    QCOMPARE(m_state.work.status_info_label->text(), not_logged_in_text);
    QCOMPARE(action_texts(m_state.menubar->actions()).size(), 4);
    QVERIFY(product_menu(m_state, "dect200menu")->actions().isEmpty());
    QVERIFY(m_state.templatemenu->actions().isEmpty());
    QVERIFY(m_state.amazon_button);
}

// The window comes up as after a refused login, but the router saw nothing.
void TestStartup::check_login_skipped(const Simulator& sim, const QString& box_text)
{
    // The decisive check of this helper: an attempt that failed would leave the same window
    // behind, but the router would have seen it. Callers set up a simulator that would accept the
    // unwanted login, so a request that slipped through would also yield a session.
    QVERIFY2(sim.request_targets().empty(), qPrintable(request_paths(sim).join(u' ')));
    QCOMPARE(m_state.router.sid, no_session_id);
    QCOMPARE(m_state.router.password, QString());
    QCOMPARE(m_boxes.seen().size(), 1);
    QCOMPARE(m_boxes.seen()[0].title, QStringLiteral("Info"));
    QCOMPARE(m_boxes.seen()[0].icon, QMessageBox::Information);
    QCOMPARE(m_boxes.seen()[0].text, box_text);
    // The user can only go on through the login form, so the message has to name the menu entries
    // that open it.
    QVERIFY(box_text.contains(QStringLiteral("„Datei“ > „Login“")));
    QVERIFY(m_out.str().find("Error getting SID") == std::string::npos);
    QCOMPARE(action_texts(m_state.menubar->actions()).size(), 4);
    QVERIFY(product_menu(m_state, "dect200menu")->actions().isEmpty());
    QVERIFY(m_state.templatemenu->actions().isEmpty());
    QVERIFY(m_state.amazon_button);
    QCOMPARE(m_state.work.status_info_label->text(), not_logged_in_text);
}

void TestStartup::damaged_database_is_kept_and_login_skipped_data()
{
    QTest::addColumn<bool>("text_file");
    QTest::newRow("not a database") << true;
    QTest::newRow("database with a damaged schema") << false;
}

// The seed login of a rebuilt file would be refused and count as a failed
// login at the router; the user's own file is kept for a rescue.
void TestStartup::damaged_database_is_kept_and_login_skipped()
{
    QFETCH(bool, text_file);
    QFile file(QStringLiteral("Kivaro.db"));
    if (text_file) {
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Content that SQLite rejects as a database from its first bytes on.
        file.write("Benutzer=anna\nPasswort=alt\n");
    } else {
        database_exist(m_state);
        database_loginsave(m_state, {QStringLiteral("anna"), known_password});
        // Everything after the file header, the schema included, is garbage.
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The header of an SQLite file takes its first 100 bytes. It stays intact, so the file
        // still looks like a database and the damage shows only when the schema is read.
        QVERIFY(file.seek(100));
        file.write(QByteArray(file.size() - 100, '\x5a'));
    }
    file.close();
    QFile original(QStringLiteral("Kivaro.db"));
    QVERIFY(original.open(QIODevice::ReadOnly));
    // The bytes are kept before start-up touches the file, to be compared with the copy moved
    // aside.
    const QByteArray old_bytes = original.readAll();
    original.close();
    // Building the database above has already written to these streams. Without clearing them, the
    // search for "DatabaseBuild" below could find that older text and not the rebuild during
    // start-up.
    m_out.str({});
    m_err.str({});
    // The simulator would accept the seed login of the rebuilt file. If start-up sent it, a
    // session would result and the check for a skipped login would fail.
    Options options;
    options.user = "Username";
    options.password = "Passwort";
    Simulator sim(options, minimal_scenario);
    sim.start();
    m_boxes.answer_next(QMessageBox::Ok);
    start(sim);

    const QStringList kept = QDir::current().entryList({QStringLiteral("Kivaro.db.damaged-*")});
    QCOMPARE(kept.size(), 1);
    const QString kept_path = QDir::current().absoluteFilePath(kept[0]);
    QFile copy(kept_path);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), old_bytes);
    QVERIFY(m_out.str().find("DatabaseBuild") != std::string::npos);
    // An empty text means that the check found no error, so the new file under the old name is
    // usable.
    QCOMPARE(database_ok(m_state), QString());
    check_login_skipped(sim, settings_damaged_text(kept_path));
    QVERIFY(m_boxes.seen()[0].text.contains(QDir::toNativeSeparators(kept_path)));
    QVERIFY(text_of(m_err).contains(QStringLiteral("moved aside to ") + kept_path));
    QVERIFY(m_err.str().find(known_password.toStdString()) == std::string::npos);
}

// The first start has no user login to lose: the seed login goes out.
void TestStartup::missing_database_logs_in_with_seed_login()
{
    Options options;
    options.user = "Username";
    options.password = "Passwort";
    Simulator sim(options, minimal_scenario);
    sim.start();
    start(sim);

    QVERIFY(m_boxes.seen().isEmpty());
    QVERIFY(m_state.router.sid != no_session_id);
    QCOMPARE(sim.request_targets().at(1),
             expected_response_target(
                 QStringLiteral("Username"), sim_pbkdf2_challenge, QStringLiteral("Passwort")));
    QVERIFY(m_out.str().find("DatabaseBuild") != std::string::npos);
    // A file that does not exist is the normal first start and not an error, so nothing is logged
    // and nothing is moved aside.
    QCOMPARE(m_err.str(), std::string());
    QVERIFY(QDir::current().entryList({QStringLiteral("Kivaro.db.damaged-*")}).isEmpty());
}

// Without row 1 there is no login to send: "username=" with an empty name
// would count as a failed login at the router.
void TestStartup::missing_login_row_skips_login()
{
    database_exist(m_state);
    {
        // The inner block ends the lifetime of the handle before the connection is removed by name
        // below; Qt warns about a connection that is still in use when it is removed.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(QStringLiteral("Kivaro.db"));
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("DELETE FROM tabel1")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    Options options;
    // An empty user and password would be accepted by this simulator, so a login sent with empty
    // fields would succeed and be noticed.
    options.user = "";
    options.password = "";
    Simulator sim(options, minimal_scenario);
    sim.start();
    m_boxes.answer_next(QMessageBox::Ok);
    start(sim);

    check_login_skipped(sim, login_missing_text);
    QCOMPARE(m_state.router.username, QString());
    QVERIFY(text_of(m_err).contains(QStringLiteral("no row with ID 1")));
}

void TestStartup::unreadable_password_skips_login_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("key file missing") << "missing key";
    QTest::newRow("key file replaced") << "other key";
    QTest::newRow("stored value damaged") << "damaged value";
}

// Logging in with an empty password would count as a failed login at the
// router; the box sends the user to the login form instead.
void TestStartup::unreadable_password_skips_login()
{
    QFETCH(QString, damage);
    database_exist(m_state);
    // Saved with intact means first: this creates the key file and the stored value that the three
    // kinds of damage then act on.
    database_loginsave(m_state, {QStringLiteral("Username"), known_password});
#ifndef Q_OS_WIN
    const QString key = password_key_path();
    if (damage == u"missing key")
        QVERIFY(QFile::remove(key));
    if (damage == u"other key") {
        QFile file(key);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is present and readable, but its 32 bytes are not the key the password was
        // stored with, so it is the decoding that fails and not the opening.
        QCOMPARE(file.write(QByteArray(32, 'k')), qint64(32));
    }
#else
    if (damage != u"damaged value")
        QSKIP("Windows keeps the key (DPAPI): there is no key file to lose or replace");
#endif
    if (damage == u"damaged value") {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(QStringLiteral("Kivaro.db"));
        QVERIFY(db.open());
        // In SQL "||" joins texts, so four characters are added to the end of the stored value.
        // The key stays right and only the value no longer fits.
        QVERIFY(QSqlQuery(db).exec(
            QStringLiteral("UPDATE tabel1 SET data2 = data2 || 'AAAA' WHERE ID = 1")));
        db.close();
        // Assigning an empty object lets go of the connection while the variable is still in
        // scope, so that it can be removed by name on the next line.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    }
    m_out.str({});
    m_err.str({});
    Options options;
    options.user = "Username";
    // The router would take an empty password for this user. A login sent with the unreadable
    // password replaced by an empty one would therefore succeed and be caught.
    options.password = "";
    Simulator sim(options, minimal_scenario);
    sim.start();
    m_boxes.answer_next(QMessageBox::Ok);
    start(sim);

    check_login_skipped(sim, password_unreadable_text);
    QVERIFY(text_of(m_err).contains(QStringLiteral("stored password cannot be read")));
    QVERIFY(m_err.str().find(known_password.toStdString()) == std::string::npos);
}

void TestStartup::password_never_written()
{
    // The log is searched at the end, so it should hold only what this test writes.
    QFile::remove(log_file_path());
    Options accepted;
    accepted.password = known_password.toStdString();
    Simulator good(accepted, minimal_scenario);
    good.start();
    // The default options expect another password than the stored one, so this router refuses the
    // login. The third accepts it but answers the device list with status 500 and broken XML,
    // which brings the error messages into the search as well.
    Simulator refusing(Options{}, minimal_scenario);
    refusing.start();
    Simulator failing(accepted, minimal_scenario);
    failing.set_fault("getdevicelistinfos", Fault{500, "<oops", false, false});
    failing.start();

    for (Simulator* sim : {&good, &refusing, &failing}) {
        renew_state();
        if (sim == &refusing)
            m_boxes.answer_next(QMessageBox::Ok);
        use_test_router(m_state, sim->base_url(), m_out, m_err);
        database_exist(m_state);
        database_loginsave(m_state, {QStringLiteral("Username"), known_password});
        run_startup(m_state);
        // Shows that the password was read and was in memory during the run; without that, not
        // finding it in the output would mean nothing.
        QCOMPARE(m_state.router.password, known_password);
    }
    // More than the two login requests, so this run really got past the login.
    QVERIFY(good.request_targets().size() > 2);
    QFile::remove(QStringLiteral("Kivaro.db"));
    // A damaged database that holds the password, kept aside at start-up.
    QFile damaged(QStringLiteral("Kivaro.db"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write(known_password.toUtf8());
    damaged.close();
    renew_state();
    // The box says the file was rebuilt; its seed login is not sent.
    m_boxes.answer_next(QMessageBox::Ok);
    start(good);

    QFile log(log_file_path());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const std::string logged = log.readAll().toStdString();
    // Searching an empty log would pass whatever the program does.
    QVERIFY(!logged.empty());
    const std::string written = m_out.str() + m_err.str() + logged;
    QVERIFY(written.find(known_password.toStdString()) == std::string::npos);
    // Also finds a password that was cut off or whose hyphen was encoded, which the search for the
    // whole text would miss.
    QVERIFY(written.find("Geheim") == std::string::npos);
}

// With nothing in the grid, cleanscreen() returns without touching the action button or the status
// line.
void TestStartup::cleanscreen_empty_work_area_is_no_op()
{
    Simulator sim(Options{}, "<scenario/>");
    sim.start();
    start(sim);
    auto* button = new QPushButton(QStringLiteral("Ausführen"), client_area(m_state.work));
    m_state.work.wbutton = button;
    set_status_text(m_state.work, QStringLiteral("bleibt"));

    cleanscreen(m_state.work);
    // deleteLater() only posts an event. Delivering such events here carries out a deletion that
    // cleanscreen() might have asked for, so the check after it can see the result.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_state.work.wbutton);
    QCOMPARE(m_state.work.status_info_label->text(), QStringLiteral("bleibt"));
}

void TestStartup::cleanscreen_takes_widgets_and_action_button()
{
    Simulator sim(Options{}, "<scenario/>");
    sim.start();
    start(sim);
    // A child widget counts as visible only while its window is shown, so without this the checks
    // for hidden widgets would pass for nothing.
    m_state.app->show();
    // These pointers become null when Qt deletes the widget, which lets the test tell a hidden
    // widget from a deleted one.
    QPointer<QLabel> label = new QLabel(QStringLiteral("Benutzername"), client_area(m_state.work));
    QPointer<QLineEdit> entry = new QLineEdit(client_area(m_state.work));
    work_grid(m_state.work)->addWidget(label, 0, 0);
    work_grid(m_state.work)->addWidget(entry, 0, 1);
    auto* button = new QPushButton(QStringLiteral("Speichern"), client_area(m_state.work));
    m_state.work.wbutton = button;
    set_status_text(m_state.work, QStringLiteral("bleibt"));

    cleanscreen(m_state.work);
    QCOMPARE(work_grid(m_state.work)->count(), 0);
    // The label still exists at this point: cleanscreen() empties the grid and hides the widgets
    // at once, while the deletion waits for the event loop. A widget that stayed visible until
    // then could lie over the next view.
    QVERIFY(!label->isVisible());
    QVERIFY(!button->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!label);
    QVERIFY(!entry);
    QVERIFY(!m_state.work.wbutton);
    QCOMPARE(m_state.work.status_info_label->text(), QStringLiteral("bleibt"));
    QVERIFY(m_state.amazon_button->isVisible());

    // A second call on the emptied area must not trip over widgets that are already gone.
    cleanscreen(m_state.work);
    QCOMPARE(work_grid(m_state.work)->count(), 0);
}

void TestStartup::status_line_is_plain_and_cut_at_edge()
{
    Simulator sim(Options{}, "<scenario/>");
    sim.start();
    start(sim);
    QLabel* status = m_state.work.status_info_label;
    QCOMPARE(status->textFormat(), Qt::PlainText);
    QVERIFY(!status->wordWrap());

    // The tags have to appear as typed; read as rich text they would vanish and change the
    // message.
    set_status_text(m_state.work, QStringLiteral("<b>fett</b>"));
    QCOMPARE(status->text(), QStringLiteral("<b>fett</b>"));
    const QString long_text = QStringLiteral("Lang ") + QString(200, u'W');
    set_status_text(m_state.work, long_text);
    // The right edge of a rectangle is left plus width minus 1. In a client area 375 wide the last
    // pixel is 374, so a label starting at 5 is 370 wide at most.
    QCOMPARE(status->geometry().right(), 374);
    QCOMPARE(status->height(), 2 * status->fontMetrics().lineSpacing());
    // The text stays whole, for the tooltip, the log and a screen reader; the
    // line shows its start and "…".
    QCOMPARE(status->text(), long_text);
    QCOMPARE(status->toolTip(), long_text);
    QImage painted(status->size(), QImage::Format_ARGB32);
    status->render(&painted);
    // text() returns the whole message, so the cut can be seen only in the painted pixels. A
    // second label gets the text shortened by the font metrics, and the two images are equal only
    // if format, alignment, font and size agree too.
    QLabel elided(status->fontMetrics().elidedText(long_text, Qt::ElideRight, status->width()));
    elided.setTextFormat(Qt::PlainText);
    elided.setAlignment(status->alignment());
    elided.setFont(status->font());
    elided.resize(status->size());
    QImage expected(status->size(), QImage::Format_ARGB32);
    elided.render(&expected);
    QCOMPARE(painted, expected);
    QFile log(log_file_path());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(log.readAll()).contains(QStringLiteral("status line: ") + long_text));

    set_status_text(m_state.work, QStringLiteral("kurz"));
    // With a short text the label shrinks again and the tooltip goes away, since it would only
    // repeat what can be read in full.
    QVERIFY(status->width() < 100);
    QCOMPARE(status->toolTip(), QString());
}

// Supplies main() with an application object and runs the slots. The moc output is included after
// it because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestStartup)
#include "test_startup.moc"
