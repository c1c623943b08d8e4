#include "app/app_state.h"
#include "app/diagnostics.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "devices/colored_menu.h"
#include "login_check.h"
#include "router/errors.h"
#include "router/session_login.h"
#include "router_sim.h"
#include "settings/settings_db.h"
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

using routersim::Fault;
using routersim::Firmware;
using routersim::Options;
using routersim::Simulator;

namespace {

const QString known_password = QStringLiteral("Geheim-7391");

const char minimal_scenario[] = R"(<scenario>
<devicelist version="1">
<device identifier="11657 0240192" id="17" functionbitmask="35712" fwversion="04.16" manufacturer="AVM" productname="FRITZ!DECT 200"><present>1</present><txbusy>0</txbusy><name>Kaffee</name><switch><state>1</state></switch></device>
</devicelist>
<templatelist version="1"><template identifier="tmp1" id="60001" functionbitmask="320" applymask="0"><name>Urlaub</name></template></templatelist>
</scenario>)";

// The switchcmd of each command, and the login page with its first query
// key, in order.
QStringList request_paths(const Simulator& sim)
{
    QStringList paths;
    for (const std::string& target : sim.request_targets()) {
        const QString text = QString::fromStdString(target);
        const qsizetype cmd = text.indexOf(QLatin1String("switchcmd="));
        paths.append(cmd >= 0 ? text.mid(cmd + 10).section(u'&', 0, 0) : text.section(u'=', 0, 0));
    }
    return paths;
}

// The PBKDF2 challenge the simulator sends unless told otherwise.
const std::string sim_pbkdf2_challenge = Options{}.pbkdf2_challenge;

// The second login request as the router must see it, with the response
// computed by the simulator's own check.
std::string
expected_response_target(const QString& user, const std::string& challenge, const QString& password)
{
    const std::string pw = password.toStdString();
    const std::string response = challenge.starts_with("2$")
                                     ? *routersim::expected_pbkdf2_response(challenge, pw)
                                     : routersim::expected_response(challenge, pw);
    return "/login_sid.lua?username=" + form_encode(user).toStdString() +
           "&response=" + form_encode(QString::fromStdString(response)).toStdString();
}

// Another program's connection that holds "Kivaro.db" locked while it lives.
class LockHolder
{
public:
    LockHolder()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral("Kivaro.db"));
        if (!db.open() || !QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE")))
            qFatal("cannot lock the settings database");
    }
    ~LockHolder() { QSqlDatabase::removeDatabase(name); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

private:
    static inline const QString name = QStringLiteral("lock-holder");
};

} // namespace

class TestStartup : public WindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void md5_response_data();
    void md5_response();
    void form_encoding_data();
    void form_encoding();
    void pbkdf2_response_data();
    void pbkdf2_response();
    void pbkdf2_challenge_bounds();
    void malformed_pbkdf2_challenge_data();
    void malformed_pbkdf2_challenge();
    void login_response_picks_method_data();
    void login_response_picks_method();
    void block_time_data();
    void block_time();

    void good_login_builds_window_and_menus();
    void first_reply_with_sid_sends_one_request();
    void login_request_targets_are_exact();
    void login_method_follows_firmware_data();
    void login_method_follows_firmware();
    void malformed_challenge_fails_login_data();
    void malformed_challenge_fails_login();
    void short_block_is_waited_out();
    void long_block_sends_no_response();
    void refused_login_shows_box_and_leaves_menus_empty();
    void failed_login_goes_on_without_session_data();
    void failed_login_goes_on_without_session();
    void silent_router_does_not_hang_startup();
    void unreadable_database_skips_login_data();
    void unreadable_database_skips_login();
    void password_never_written();
    void cleanscreen_empty_work_area_is_no_op();
    void cleanscreen_takes_widgets_and_action_button();
    void status_line_is_plain_and_cut_at_edge();

private:
    void start(Simulator& sim);
    void fail_one_login(Simulator& sim);
};

void TestStartup::init()
{
    start_fresh();
}

void TestStartup::cleanup()
{
    finish();
}

void TestStartup::start(Simulator& sim)
{
    use_test_router(m_state, sim.base_url(), m_out, m_err);
    run_startup(m_state);
}

void TestStartup::md5_response_data()
{
    QTest::addColumn<QString>("challenge");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    QTest::newRow("umlaut") << "1234567z" << QStringLiteral("äbc")
                            << "1234567z-9e224a41eeefa284df7bb0f26c2913e2";
    QTest::newRow("seed login") << "44b750c0"
                                << "Passwort"
                                << "44b750c0-c8354171bf1740df203c5c28c0e63b5b";
    QTest::newRow("empty password") << "abc"
                                    << ""
                                    << "abc-a631898fad85229432c5c2ca7c0350f9";
    QTest::newRow("above U+00FF") << "c0ffee" << QStringLiteral("pass€")
                                  << "c0ffee-77f3c428bf683ea7adab7bd7191f4389";
    QTest::newRow("above U+FFFF") << "c0ffee" << QStringLiteral("😀x")
                                  << "c0ffee-82fc46115917ce7443df8686c48a48d5";
}

void TestStartup::md5_response()
{
    QFETCH(QString, challenge);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    QCOMPARE(get_md5_hash(challenge, password), expected);
}

void TestStartup::form_encoding_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("unreserved kept") << "aZ09-._~" << QByteArray("aZ09-._~");
    QTest::newRow("space is plus") << "a b" << QByteArray("a+b");
    QTest::newRow("query characters") << "&+=%#" << QByteArray("%26%2B%3D%25%23");
    QTest::newRow("utf-8 bytes") << QStringLiteral("ä😀") << QByteArray("%C3%A4%F0%9F%98%80");
    QTest::newRow("pbkdf2 dollar") << "2$10" << QByteArray("2%2410");
}

void TestStartup::form_encoding()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);
    QCOMPARE(form_encode(value), expected);
}

void TestStartup::pbkdf2_response_data()
{
    QTest::addColumn<QString>("challenge");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    QTest::newRow("maker's example")
        << "2$10000$5A1711$2000$5A1722"
        << "1example!"
        << "5A1722$1798a1672bca7c6463d6b245f82b53703b0f50813401b03e4045a5861e689adb";
    for (const char* password : {"Passwort", "", "äöü-€-😀"}) {
        const QString text = QString::fromUtf8(password);
        QTest::addRow("router's challenge, password \"%s\"", password)
            << QString::fromStdString(sim_pbkdf2_challenge) << text
            << QString::fromStdString(
                   *routersim::expected_pbkdf2_response(sim_pbkdf2_challenge, password));
    }
}

void TestStartup::pbkdf2_response()
{
    QFETCH(QString, challenge);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    QCOMPARE(get_pbkdf2_hash(challenge, password), expected);
    QCOMPARE(login_response(challenge, password), expected);
}

void TestStartup::pbkdf2_challenge_bounds()
{
    const Pbkdf2Challenge parsed = parse_pbkdf2_challenge(QStringLiteral("2$1$00$10000000$aBcD"));
    QCOMPARE(parsed.iterations1, 1);
    QCOMPARE(parsed.salt1, QByteArray(1, '\0'));
    QCOMPARE(parsed.iterations2, 10000000);
    QCOMPARE(parsed.salt2, QByteArray("\xab\xcd"));
    QCOMPARE(parsed.salt2_text, QStringLiteral("aBcD"));
}

void TestStartup::malformed_pbkdf2_challenge_data()
{
    QTest::addColumn<QString>("challenge");
    QTest::newRow("marker only") << "2$";
    QTest::newRow("four parts") << "2$10000$5A1711$2000";
    QTest::newRow("six parts") << "2$10000$5A1711$2000$5A1722$";
    QTest::newRow("empty first count") << "2$$5A1711$2000$5A1722";
    QTest::newRow("zero iterations") << "2$0$5A1711$2000$5A1722";
    QTest::newRow("zero second iterations") << "2$10000$5A1711$00$5A1722";
    QTest::newRow("above ten million") << "2$10000001$5A1711$2000$5A1722";
    QTest::newRow("beyond int") << "2$10000$5A1711$99999999999$5A1722";
    QTest::newRow("negative") << "2$-5$5A1711$2000$5A1722";
    QTest::newRow("plus sign") << "2$+5$5A1711$2000$5A1722";
    QTest::newRow("blank before count") << "2$ 10000$5A1711$2000$5A1722";
    QTest::newRow("not ASCII digits") << QStringLiteral("2$١٠٠$5A1711$2000$5A1722");
    QTest::newRow("empty first salt") << "2$10000$$2000$5A1722";
    QTest::newRow("empty second salt") << "2$10000$5A1711$2000$";
    QTest::newRow("odd hex") << "2$10000$5A171$2000$5A1722";
    QTest::newRow("not hex") << "2$10000$5A1711$2000$5G1722";
    QTest::newRow("blank in salt") << "2$10000$5A 711$2000$5A1722";
}

void TestStartup::malformed_pbkdf2_challenge()
{
    QFETCH(QString, challenge);
    QVERIFY(is_pbkdf2_challenge(challenge));
    QVERIFY_THROWS_EXCEPTION(ReplyError, parse_pbkdf2_challenge(challenge));
    QVERIFY_THROWS_EXCEPTION(ReplyError, login_response(challenge, QStringLiteral("x")));
}

void TestStartup::login_response_picks_method_data()
{
    QTest::addColumn<QString>("challenge");
    QTest::newRow("router's MD5 challenge") << "44b750c0";
    QTest::newRow("starts with 2") << "2a4b750c";
    QTest::newRow("dollar later") << "12$10000$5A1711$2000$5A1722";
    QTest::newRow("empty") << "";
}

void TestStartup::login_response_picks_method()
{
    QFETCH(QString, challenge);
    const QString password = QStringLiteral("pass€");
    QCOMPARE(login_response(challenge, password), get_md5_hash(challenge, password));
}

void TestStartup::block_time_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("seconds");
    QTest::newRow("missing") << QString() << qint64(0);
    QTest::newRow("zero") << "0" << qint64(0);
    QTest::newRow("three") << "3" << qint64(3);
    QTest::newRow("blanks around") << " 60\n" << qint64(60);
    QTest::newRow("a day") << "86400" << qint64(86400);
    QTest::newRow("negative") << "-4" << qint64(0);
    QTest::newRow("fraction") << "2.5" << qint64(0);
    QTest::newRow("word") << "lange" << qint64(0);
}

void TestStartup::block_time()
{
    QFETCH(QString, text);
    QFETCH(qint64, seconds);
    QCOMPARE(login_block_seconds(text), seconds);
}

void TestStartup::good_login_builds_window_and_menus()
{
    Simulator sim(Options{}, minimal_scenario);
    sim.start();
    start(sim);

    QVERIFY(m_boxes.seen().isEmpty());
    QVERIFY(m_state.sid != no_session_id);
    QCOMPARE(m_state.sid.size(), 16);
    QCOMPARE(request_paths(sim),
             QStringList({"/login_sid.lua?version",
                          "/login_sid.lua?username",
                          "getdevicelistinfos",
                          "getdeviceinfos",
                          "gettemplatelistinfos"}));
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
    QCOMPARE(client_area(m_state)->size(), QSize(375, 200));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QCOMPARE(window->width(), 375);

    QCOMPARE(action_texts(m_state.menubar->actions()),
             QStringList({"Datei", "Info", QStringLiteral("Gerät"), "Vorlage"}));
    QCOMPARE(action_texts(m_state.filemenu->actions()), QStringList({"Login", "Exit"}));
    QCOMPARE(action_texts(m_state.helpmenu->actions()),
             QStringList({"Update", "Version", "Homepage"}));
    QCOMPARE(action_texts(m_state.devicemenu->actions()), device_menu_texts());
    for (QMenu* menu : window->findChildren<QMenu*>())
        QVERIFY2(!menu->isTearOffEnabled(), qPrintable(menu->title()));
    // The separator that ends "Gerät" and each product submenu is shown, not collapsed.
    QVERIFY(!m_state.devicemenu->separatorsCollapsible());
    QVERIFY(!m_state.dect500menu->separatorsCollapsible());
    QAction* last = m_state.devicemenu->actions().constLast();
    QVERIFY(m_state.devicemenu->actionGeometry(last).height() > 0);
    QCOMPARE(action_texts(m_state.dect200menu->actions()), QStringList({"Kaffee"}));
    QCOMPARE(action_texts(m_state.templatemenu->actions()), QStringList({"Urlaub"}));

    QLabel* status = m_state.status_info_label;
    QCOMPARE(status->pos(), QPoint(5, 80));
    QCOMPARE(status->text(), QString());
    QCOMPARE(status->height(), 2 * status->fontMetrics().lineSpacing());
    QPushButton* support = m_state.amazon_button;
    QCOMPARE(support->text(), QStringLiteral("Unterstützen durch Amazoneinkauf"));
    QCOMPARE(support->width(), width_in_chars(support, 35));
    QVERIFY(support->width() >= support->sizeHint().width());
    QVERIFY(qAbs(support->geometry().center().x() - 187) <= 1);
    QVERIFY(qAbs(support->geometry().center().y() - 170) <= 1);
    QVERIFY(support->styleSheet().contains(QLatin1String("#f5e45b")));
    QVERIFY(!m_state.wbutton);
}

void TestStartup::first_reply_with_sid_sends_one_request()
{
    Options options;
    options.sid_on_first_reply = true;
    Simulator sim(options, "<scenario/>");
    sim.start();
    start(sim);
    QVERIFY(m_state.sid != no_session_id);
    QCOMPARE(sim.request_targets().front(), std::string("/login_sid.lua?version=2"));
    QCOMPARE(request_paths(sim).filter(QStringLiteral("/login_sid.lua")).size(), 1);
    QVERIFY(m_boxes.seen().isEmpty());
}

void TestStartup::login_request_targets_are_exact()
{
    Options options;
    options.user = "Anna M&+ü";
    options.password = "pass€";
    Simulator sim(options, "<scenario/>");
    sim.start();
    use_test_router(m_state, sim.base_url(), m_out, m_err);
    m_state.username = QStringLiteral("Anna M&+ü");
    m_state.fritz_pw = QStringLiteral("pass€");
    create_main_window(m_state);
    get_session_id(m_state);

    QVERIFY(m_state.sid != no_session_id);
    const std::vector<std::string> targets = sim.request_targets();
    QCOMPARE(targets.size(), size_t(2));
    QCOMPARE(targets[0], std::string("/login_sid.lua?version=2"));
    // Step 2 names no version: the router tells the methods apart by the response.
    QVERIFY(targets[1].starts_with(
        "/login_sid.lua?username=Anna+M%26%2B%C3%BC&response=b9c232dea345233f5a893b2284931ac8%24"));
    QCOMPARE(targets[1],
             expected_response_target(m_state.username, sim_pbkdf2_challenge, m_state.fritz_pw));
    QVERIFY(m_boxes.seen().isEmpty());
}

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

    QVERIFY(m_state.sid != no_session_id);
    QVERIFY(m_boxes.seen().isEmpty());
    const std::vector<std::string> targets = sim.request_targets();
    QVERIFY(targets.size() >= 2);
    QCOMPARE(targets[0], std::string("/login_sid.lua?version=2"));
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
    QTest::newRow("bad hex") << std::string("2$10000$5A1711$2000$XY");
    QTest::newRow("missing parts") << std::string("2$10000$5A1711");
}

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

    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(m_state.sid, no_session_id);
    QCOMPARE(request_paths(sim), QStringList({"/login_sid.lua?version"}));
    QCOMPARE(m_boxes.seen().size(), 1);
    QCOMPARE(m_boxes.seen()[0].text, router_unreachable_text);
    QVERIFY(text_of(m_err).contains(
        QLatin1String("router login failed: login reply has a malformed PBKDF2 challenge")));
    QCOMPARE(line_count(m_err), 1);
    QVERIFY(m_state.dect200menu->actions().isEmpty());
}

namespace {

// An 8.x router that blocks logins for `seconds` after one wrong response.
Options blocking_options(int seconds)
{
    Options options;
    options.firmware = Firmware::v8x;
    options.block_after_failed_logins = 1;
    options.block_seconds = seconds;
    return options;
}

} // namespace

// One wrong response, so that the simulator's next replies carry its BlockTime.
void TestStartup::fail_one_login(Simulator& sim)
{
    use_test_router(m_state, sim.base_url(), m_out, m_err);
    m_state.username = QStringLiteral("Username");
    m_state.fritz_pw = QStringLiteral("falsch");
    QCOMPARE(request_session_id(m_state), no_session_id);
    sim.clear_requests();
}

void TestStartup::short_block_is_waited_out()
{
    Simulator sim(blocking_options(3), minimal_scenario);
    sim.start();
    fail_one_login(sim);
    m_state.fritz_pw = QStringLiteral("Passwort");
    create_main_window(m_state);

    QElapsedTimer clock;
    clock.start();
    get_session_id(m_state);

    QVERIFY2(clock.elapsed() >= 2900, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(clock.elapsed() < 4500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(m_state.sid != no_session_id);
    QCOMPARE(request_paths(sim),
             QStringList({"/login_sid.lua?version", "/login_sid.lua?username"}));
    QVERIFY(m_boxes.seen().isEmpty());
    QCOMPARE(m_err.str(), std::string());
}

void TestStartup::long_block_sends_no_response()
{
    Simulator sim(blocking_options(60), minimal_scenario);
    sim.start();
    fail_one_login(sim);
    m_state.fritz_pw = QStringLiteral("Passwort");
    m_boxes.answer_next(QMessageBox::Ok);
    create_main_window(m_state);

    QElapsedTimer clock;
    clock.start();
    get_session_id(m_state);

    QVERIFY(clock.elapsed() < 1000);
    QCOMPARE(m_state.sid, no_session_id);
    QCOMPARE(request_paths(sim), QStringList({"/login_sid.lua?version"}));
    QCOMPARE(m_out.str(), std::string("Error getting SID\n"));
    QCOMPARE(text_of(m_err),
             QStringLiteral("router blocks logins for 60 s; no login response sent\n"));
    QCOMPARE(m_boxes.seen().size(), 1);
    QCOMPARE(m_boxes.seen()[0].title, QStringLiteral("Info"));
    QCOMPARE(m_boxes.seen()[0].text, login_refused_text);
    QCOMPARE(m_boxes.seen()[0].icon, QMessageBox::Information);
}

void TestStartup::refused_login_shows_box_and_leaves_menus_empty()
{
    Options options;
    options.password = "anders";
    Simulator sim(options, minimal_scenario);
    sim.start();
    m_boxes.answer_next(QMessageBox::Ok);
    start(sim);

    QCOMPARE(m_state.sid, no_session_id);
    QCOMPARE(m_boxes.seen().size(), 1);
    const BoxAnswers::SeenBox& box = m_boxes.seen().constFirst();
    QCOMPARE(box.title, QStringLiteral("Info"));
    QCOMPARE(box.text, login_refused_text);
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.text_format, Qt::PlainText);
    QCOMPARE(box.button_texts, QStringList({"OK"}));
    QVERIFY(m_out.str().find("Error getting SID\n") != std::string::npos);
    QCOMPARE(request_paths(sim),
             QStringList({"/login_sid.lua?version", "/login_sid.lua?username"}));
    for (QMenu* menu : m_state.devicemenu->findChildren<QMenu*>())
        QVERIFY(menu->actions().isEmpty());
    QVERIFY(m_state.templatemenu->actions().isEmpty());
    QCOMPARE(m_state.menubar->actions().size(), 4);
}

void TestStartup::failed_login_goes_on_without_session_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::newRow("not XML") << Fault{200, "<html><body>Fehler", false, false};
    QTest::newRow("plain text") << Fault{200, "Error", false, false};
    QTest::newRow("no SID") << Fault{
        200, "<SessionInfo><Challenge>ab</Challenge></SessionInfo>", false, false};
    QTest::newRow("no Challenge") << Fault{
        200, "<SessionInfo><SID>0000000000000000</SID></SessionInfo>", false, false};
    QTest::newRow("cut off") << Fault{200, "", false, true};
}

void TestStartup::failed_login_goes_on_without_session()
{
    QFETCH(Fault, fault);
    Simulator sim(Options{}, minimal_scenario);
    sim.set_fault("login", fault);
    sim.start();
    m_boxes.answer_next(QMessageBox::Ok);
    start(sim);

    QCOMPARE(m_state.sid, no_session_id);
    QCOMPARE(m_boxes.seen().size(), 1);
    QCOMPARE(m_boxes.seen()[0].text, router_unreachable_text);
    QVERIFY(m_err.str().find("router login failed") != std::string::npos);
    QVERIFY(m_out.str().find("Error getting SID") == std::string::npos);
    QCOMPARE(m_state.menubar->actions().size(), 4);
    QVERIFY(m_state.dect200menu->actions().isEmpty());
    QVERIFY(m_state.status_info_label);
}

void TestStartup::silent_router_does_not_hang_startup()
{
    Simulator sim(Options{}, minimal_scenario);
    sim.set_fault("login", Fault{200, "", true, false});
    sim.start();
    m_boxes.answer_next(QMessageBox::Ok);
    QElapsedTimer clock;
    clock.start();
    start(sim);
    // The test limit is two seconds of silence.
    QVERIFY2(clock.elapsed() < 6000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_state.sid, no_session_id);
    QCOMPARE(m_boxes.seen().size(), 1);
    QVERIFY(m_err.str().find("router login failed") != std::string::npos);

    // Nobody listening at all.
    const std::string closed_url = sim.base_url();
    sim.stop();
    renew_state();
    m_boxes.answer_next(QMessageBox::Ok);
    use_test_router(m_state, closed_url, m_out, m_err);
    run_startup(m_state);
    QCOMPARE(m_state.sid, no_session_id);
    QCOMPARE(m_boxes.seen().size(), 1);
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
    std::optional<LockHolder> lock_holder;
    if (folder) {
        QVERIFY(QDir().mkdir(QStringLiteral("Kivaro.db")));
    } else {
        database_exist(m_state);
        lock_holder.emplace();
    }
    Simulator sim(Options{}, minimal_scenario);
    sim.start();
    m_boxes.answer_next(QMessageBox::Ok);
    start(sim);

    QVERIFY(m_err.str().find("settings database failed") != std::string::npos);
    QVERIFY(sim.request_targets().empty());
    QCOMPARE(m_state.sid, no_session_id);
    QCOMPARE(m_boxes.seen().size(), 1);
    QCOMPARE(m_boxes.seen()[0].title, QStringLiteral("Info"));
    QCOMPARE(m_boxes.seen()[0].icon, QMessageBox::Information);
    QCOMPARE(m_boxes.seen()[0].text, settings_unreadable_text);
    QVERIFY(settings_unreadable_text.contains(QStringLiteral("Kivaro.db")));
    QCOMPARE(m_state.menubar->actions().size(), 4);
    QVERIFY(m_state.dect200menu->actions().isEmpty());
    QVERIFY(m_state.templatemenu->actions().isEmpty());
    QVERIFY(m_state.amazon_button);
}

void TestStartup::password_never_written()
{
    QFile::remove(log_file_path());
    Options accepted;
    accepted.password = known_password.toStdString();
    Simulator good(accepted, minimal_scenario);
    good.start();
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
        database_loginsave(m_state, QStringLiteral("Username"), known_password);
        run_startup(m_state);
        QCOMPARE(m_state.fritz_pw, known_password);
    }
    QVERIFY(good.request_targets().size() > 2);
    QFile::remove(QStringLiteral("Kivaro.db"));
    // A damaged database that holds the password, repaired at start-up.
    QFile damaged(QStringLiteral("Kivaro.db"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write(known_password.toUtf8());
    damaged.close();
    renew_state();
    // The rebuilt database holds the seed login, which this router refuses.
    m_boxes.answer_next(QMessageBox::Ok);
    start(good);

    QFile log(log_file_path());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const std::string logged = log.readAll().toStdString();
    QVERIFY(!logged.empty());
    const std::string written = m_out.str() + m_err.str() + logged;
    QVERIFY(written.find(known_password.toStdString()) == std::string::npos);
    QVERIFY(written.find("Geheim") == std::string::npos);
}

void TestStartup::cleanscreen_empty_work_area_is_no_op()
{
    Simulator sim(Options{}, "<scenario/>");
    sim.start();
    start(sim);
    auto* button = new QPushButton(QStringLiteral("Ausführen"), client_area(m_state));
    m_state.wbutton = button;
    set_status_text(m_state, QStringLiteral("bleibt"));

    cleanscreen(m_state);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_state.wbutton);
    QCOMPARE(m_state.status_info_label->text(), QStringLiteral("bleibt"));
}

void TestStartup::cleanscreen_takes_widgets_and_action_button()
{
    Simulator sim(Options{}, "<scenario/>");
    sim.start();
    start(sim);
    m_state.app->show();
    QPointer<QLabel> label = new QLabel(QStringLiteral("Benutzername"), client_area(m_state));
    QPointer<QLineEdit> entry = new QLineEdit(client_area(m_state));
    work_area(m_state)->addWidget(label, 0, 0);
    work_area(m_state)->addWidget(entry, 0, 1);
    auto* button = new QPushButton(QStringLiteral("Speichern"), client_area(m_state));
    m_state.wbutton = button;
    set_status_text(m_state, QStringLiteral("bleibt"));

    cleanscreen(m_state);
    QCOMPARE(work_area(m_state)->count(), 0);
    QVERIFY(!label->isVisible());
    QVERIFY(!button->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!label);
    QVERIFY(!entry);
    QVERIFY(!m_state.wbutton);
    QCOMPARE(m_state.status_info_label->text(), QStringLiteral("bleibt"));
    QVERIFY(m_state.amazon_button->isVisible());

    cleanscreen(m_state);
    QCOMPARE(work_area(m_state)->count(), 0);
}

void TestStartup::status_line_is_plain_and_cut_at_edge()
{
    Simulator sim(Options{}, "<scenario/>");
    sim.start();
    start(sim);
    QLabel* status = m_state.status_info_label;
    QCOMPARE(status->textFormat(), Qt::PlainText);
    QVERIFY(!status->wordWrap());

    set_status_text(m_state, QStringLiteral("<b>fett</b>"));
    QCOMPARE(status->text(), QStringLiteral("<b>fett</b>"));
    set_status_text(m_state, QString(200, u'W'));
    QCOMPARE(status->geometry().right(), 374);
    QCOMPARE(status->height(), 2 * status->fontMetrics().lineSpacing());
    set_status_text(m_state, QStringLiteral("kurz"));
    QVERIFY(status->width() < 100);
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
