#include "app/app_state.h"
#include "app/diagnostics.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "devices/colored_menu.h"
#include "router/session_login.h"
#include "router_sim.h"
#include "settings/settings_db.h"
#include "support/modal_helper.h"
#include "support/test_env.h"
#include "support/window_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QtTest>

using routersim::Fault;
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

// Only the first character matters: the path of each request, in order.
QStringList request_paths(const Simulator& sim)
{
    QStringList paths;
    for (const std::string& target : sim.request_targets()) {
        const QString text = QString::fromStdString(target);
        const qsizetype cmd = text.indexOf(QLatin1String("switchcmd="));
        paths.append(cmd >= 0 ? text.mid(cmd + 10).section(u'&', 0, 0)
                              : text.section(u'?', 0, 0) + (text.contains(u'?') ? "?" : ""));
    }
    return paths;
}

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

    void good_login_builds_window_and_menus();
    void first_reply_with_sid_sends_one_request();
    void login_request_targets_are_exact();
    void refused_login_shows_box_and_leaves_menus_empty();
    void failed_login_goes_on_without_session_data();
    void failed_login_goes_on_without_session();
    void silent_router_does_not_hang_startup();
    void unusable_database_still_brings_up_window();
    void password_never_written();
    void cleanscreen_empty_work_area_is_no_op();
    void cleanscreen_takes_widgets_and_action_button();
    void status_line_is_plain_and_cut_at_edge();

private:
    void start(Simulator& sim);

    ModalHelper m_boxes;
};

void TestStartup::init()
{
    start_fresh();
    m_boxes.start(QMessageBox::Ok);
}

void TestStartup::cleanup()
{
    m_boxes.stop();
    QVERIFY(!QApplication::activeModalWidget());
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

void TestStartup::good_login_builds_window_and_menus()
{
    Simulator sim(Options{}, minimal_scenario);
    sim.start();
    start(sim);

    QVERIFY(m_boxes.seen().isEmpty());
    QVERIFY(m_state.sid != no_session_id);
    QCOMPARE(m_state.sid.size(), 16);
    QCOMPARE(request_paths(sim),
             QStringList({"/login_sid.lua",
                          "/login_sid.lua?",
                          "getdevicelistinfos",
                          "getdeviceinfos",
                          "gettemplatelistinfos"}));
    QVERIFY(m_out.str().find("DatabaseBuild") != std::string::npos);

    QMainWindow* window = m_state.app;
    QCOMPARE(window->windowTitle(), QStringLiteral("Kivaro"));
    QVERIFY(!window->windowIcon().isNull());
    QVERIFY(window->windowIcon().availableSizes().contains(QSize(16, 16)));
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
    QCOMPARE(sim.request_targets().front(), std::string("/login_sid.lua"));
    QCOMPARE(request_paths(sim).count(QStringLiteral("/login_sid.lua?")), 0);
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
    QCOMPARE(targets[0], std::string("/login_sid.lua"));
    QCOMPARE(targets[1],
             std::string("/login_sid.lua?username=Anna+M%26%2B%C3%BC&response=") +
                 get_md5_hash(QStringLiteral("44b750c0"), m_state.fritz_pw).toStdString());
}

void TestStartup::refused_login_shows_box_and_leaves_menus_empty()
{
    Options options;
    options.password = "anders";
    Simulator sim(options, minimal_scenario);
    sim.start();
    start(sim);

    QCOMPARE(m_state.sid, no_session_id);
    QCOMPARE(m_boxes.seen().size(), 1);
    QCOMPARE(m_boxes.seen()[0].title, QStringLiteral("Info"));
    QCOMPARE(m_boxes.seen()[0].text, login_refused_text);
    QCOMPARE(m_boxes.seen()[0].icon, QMessageBox::Information);
    QVERIFY(m_out.str().find("Error getting SID\n") != std::string::npos);
    QCOMPARE(request_paths(sim), QStringList({"/login_sid.lua", "/login_sid.lua?"}));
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
    delete m_state.app;
    m_state = AppState();
    m_boxes.start(QMessageBox::Ok);
    use_test_router(m_state, closed_url, m_out, m_err);
    run_startup(m_state);
    QCOMPARE(m_state.sid, no_session_id);
    QCOMPARE(m_boxes.seen().size(), 1);
}

void TestStartup::unusable_database_still_brings_up_window()
{
    QVERIFY(QDir().mkdir(QStringLiteral("Kivaro.db")));
    Simulator sim(Options{}, minimal_scenario);
    sim.start();
    start(sim);

    QVERIFY(m_err.str().find("settings database failed") != std::string::npos);
    QCOMPARE(m_state.username, QString());
    QCOMPARE(m_state.fritz_pw, QString());
    QCOMPARE(m_state.sid, no_session_id);
    QCOMPARE(m_state.menubar->actions().size(), 4);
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
        delete m_state.app;
        m_state = AppState();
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
    delete m_state.app;
    m_state = AppState();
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
