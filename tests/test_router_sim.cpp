/*
 * Checks a simulated home router, mostly over real HTTP, and compares its replies, session rules,
 * device states and injected faults with fixtures and literal values. Most tests start a simulator
 * of their own, get a session id from log_in() and pass it to command(). What a command changed is
 * then read back through further replies or through the simulator's accessors. No simulator is
 * shared between tests, so the demo household begins in the same state each time. Two tests run
 * the separate simulator program as a child process instead.
 */
#include "router_sim.h"
#include "support/router_support.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <httplib.h>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Identifiers of the demo household.
const std::string kaffeemaschine = "11657 0240192";
// Off in the demo scenario, which lets a test see it being switched on.
const std::string fernseher = "11657 0240193";
// Has the target 42 in the demo scenario, the value that must still be there after a refused
// sethkrtsoll.
const std::string wohnzimmer_heizung = "09995 0523646";
// Takes setsimpleonoff and setlevelpercentage but refuses setswitchtoggle. In the demo scenario it
// is on at 60 percent, raw level 153.
const std::string stehlampe = "13077 0016519-1";

// Reads the text as UTF-8. Most comparisons go through it because QCOMPARE prints both QString
// values when they differ.
QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// The router identifier as the program puts it into a URL.
std::string in_url(std::string ain)
{
    // The next search starts at the replaced position, where "%20" now stands, so it cannot find
    // the same blank again. "11657 0240192" becomes "11657%200240192"; other characters are left
    // as they are.
    for (std::size_t pos = ain.find(' '); pos != std::string::npos; pos = ain.find(' ', pos)) {
        ain.replace(pos, 1, "%20");
    }
    return ain;
}

// What a client must send, computed independently of the simulator.
QString expected_response(const QString& challenge, const QString& password)
{
    const QString text = challenge + u'-' + password;
    // size() counts 16-bit units, hence the factor of two: "é" gives two bytes and an emoji, a
    // surrogate pair, gives four. The units are taken as they lie in memory, so the result is
    // little-endian on a little-endian host.
    const QByteArray utf16le(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // The challenge comes first in clear, then a hyphen and the 32 lower-case hex digits of the
    // hash.
    return challenge + u'-' +
           QString::fromLatin1(QCryptographicHash::hash(utf16le, QCryptographicHash::Md5).toHex());
}

std::string form_encoded(const QString& value)
{
    // A real plus has already become "%2B" and a real percent sign "%25", so the "%20" replaced
    // here can come from a blank and nothing else. "Jörg Meier+1" gives "J%C3%B6rg+Meier%2B1".
    return QUrl::toPercentEncoding(value).replace("%20", "+").toStdString();
}

// Outcome of one request in plain values, so that a test can compare it without handling the HTTP
// library's result type.
struct Answer
{
    // The HTTP status, or -1 if no response came; body then holds the library's error text.
    int status = 0;
    std::string body;
    std::string content_type;
};

// Sends the target exactly as given.
Answer get(const routersim::Simulator& router, const std::string& target)
{
    httplib::Client client(router.base_url());
    // Without this the client would encode the target again, and tests that send "%20", "%7e" or
    // "+" on purpose would no longer control what arrives.
    client.set_url_encode(false);
    // Bounds the wait at five seconds, so a request that is not answered ends as status -1 and
    // does not hang the test run.
    client.set_read_timeout(5, 0);
    const httplib::Result result = client.Get(target);
    // False means that the exchange itself failed. A reply such as 403 or 500 is still a result
    // and goes on below.
    if (!result) {
        return Answer{-1, httplib::to_string(result.error()), ""};
    }
    return Answer{result->status, result->body, result->get_header_value("Content-Type")};
}

// Text of the first element of that name in document order, root included.
std::string first_text(const std::string& xml, const char* name)
{
    pugi::xml_document document;
    // pugixml drops text made up of blanks by default; this flag keeps it, so such an element is
    // not mistaken for an empty one.
    if (!document.load_string(xml.c_str(), pugi::parse_default | pugi::parse_ws_pcdata)) {
        // The message carries the whole text. If get() failed, that text is the transport error,
        // which then shows up in the test log.
        throw std::runtime_error("not XML: " + xml);
    }
    // The search is depth-first and compares full names, so "level" does not match
    // "levelpercentage". If nothing matches, the null node yields an empty string, the same as for
    // an empty element.
    const pugi::xml_node found = document.find_node(
        [name](pugi::xml_node node) { return std::strcmp(node.name(), name) == 0; });
    return found.child_value();
}

// Makes two requests: one for the challenge, one with the response. A refused login does not throw
// but returns sixteen zeros, so a test that needs a session fails at its first command. The
// default user and password are the ones a simulator with default options accepts.
std::string log_in(const routersim::Simulator& router,
                   const QString& user = QStringLiteral("Username"),
                   const QString& password = QStringLiteral("Passwort"))
{
    // Asks without "version=2", so the challenge is of the MD5 form whatever the firmware, and
    // expected_response() can answer it.
    const QString challenge = qs(first_text(get(router, "/login_sid.lua").body, "Challenge"));
    const Answer reply = get(router,
                             "/login_sid.lua?username=" + form_encoded(user) + "&response=" +
                                 form_encoded(expected_response(challenge, password)));
    return first_text(reply.body, "SID");
}

// `command` is the switchcmd and its parameters, e.g. "getdeviceinfos&ain=...".
Answer
command(const routersim::Simulator& router, const std::string& sid, const std::string& command)
{
    // Nothing is encoded here: an identifier with a blank must go through in_url() first. The
    // session id comes last, so parameters can simply be part of `command`.
    return get(router, "/webservices/homeautoswitch.lua?switchcmd=" + command + "&sid=" + sid);
}

// The request it applies to stays open without a reply until the simulator is stopped.
routersim::Fault held_fault()
{
    routersim::Fault fault;
    fault.no_answer = true;
    return fault;
}

// The reply announces its full length but ends after half of the body.
routersim::Fault cut_off_fault()
{
    routersim::Fault fault;
    fault.cut_off = true;
    return fault;
}

// The port is not chosen here; callers reach the simulator through base_url(). The options are
// passed along with the scenario file, and the simulator is already running when it is returned.
routersim::Simulator started_demo(routersim::Options options = {})
{
    routersim::Simulator router = routersim::Simulator::from_file(
        options, scenario_path(QStringLiteral("demo.xml")).toStdString());
    router.start();
    return router;
}

int port_of(const routersim::Simulator& router)
{
    const std::string url = router.base_url();
    return std::stoi(url.substr(url.rfind(':') + 1));
}

pugi::xml_node device_in(const pugi::xml_document& list, const std::string& ain)
{
    // Looks at direct children of the root only. An unknown identifier gives a null node, whose
    // child values are empty, so the comparison in the test fails and nothing crashes. The node
    // points into `list`, which must outlive it.
    return list.document_element().find_child_by_attribute("identifier", ain.c_str());
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot named like a test plus "_data"
// is called before that test and supplies the rows it is run with, so the two names must match.
class TestRouterSim : public QObject
{
    Q_OBJECT

private slots:
    void first_login_reply_has_the_routers_form();
    void login_data();
    void login();
    void sid_on_first_reply();
    void login_from_scenario_overrides_options();
    void login_challenge_follows_firmware_data();
    void login_challenge_follows_firmware();
    void pbkdf2_login_data();
    void pbkdf2_login();
    void failed_logins_block_the_login();
    void unknown_session_is_forbidden_data();
    void unknown_session_is_forbidden();
    void device_list_has_the_routers_form();
    void toggle_shows_in_the_next_replies();
    void simpleonoff_keeps_switch_in_step();
    void old_firmware_has_no_device_infos();
    void switched_device_stays_busy_on_8x();
    void readings_data();
    void readings();
    void sethkrtsoll_data();
    void sethkrtsoll();
    void setlevelpercentage_data();
    void setlevelpercentage();
    void applytemplate_sets_its_devices();
    void session_dies_after_n_requests();
    void session_dies_when_idle();
    void fault_applies_as_often_as_asked();
    void fault_for_every_request_reaches_login();
    void no_answer_holds_until_stop();
    void cut_off_reply_stops_half_way();
    void trickled_reply_comes_byte_by_byte();
    void delay_comes_before_the_reply();
    void request_targets_are_raw_and_in_order();
    void taken_port_is_refused();
    void program_ends_on_a_taken_port();
    void program_prints_its_help();
    void bad_scenario_throws_data();
    void bad_scenario_throws();
    void generated_household();
};

// Compares the complete text with the recorded reply, so whitespace and the default challenge have
// to agree as well, not just the parsed values.
void TestRouterSim::first_login_reply_has_the_routers_form()
{
    const routersim::Simulator router = started_demo();
    const Answer reply = get(router, "/login_sid.lua");
    QCOMPARE(reply.status, 200);
    QCOMPARE(qs(reply.body),
             QString::fromUtf8(read_fixture(QStringLiteral("login_rsp_without_valid_sid.xml"))));
    QCOMPARE(qs(reply.content_type), QStringLiteral("text/xml; charset=utf-8"));
}

void TestRouterSim::login_data()
{
    // The first two columns configure the router, the "sent_" ones are what the client uses, so a
    // row can make them differ.
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("sent_user");
    QTest::addColumn<QString>("sent_password");
    QTest::addColumn<bool>("accepted");

    const QString user = QStringLiteral("Username");
    const QString password = QStringLiteral("Passwort");
    QTest::newRow("right login") << user << password << user << password << true;
    QTest::newRow("wrong password")
        << user << password << user << QStringLiteral("passwort") << false;
    QTest::newRow("wrong user") << user << password << QStringLiteral("username") << password
                                << false;
    QTest::newRow("empty user refused") << user << password << QString() << password << false;
    QTest::newRow("empty password") << user << QString() << user << QString() << true;
    // Exercises form encoding: the blank travels as "+", the plus as "%2B" and the umlaut as two
    // UTF-8 bytes, and the router must turn them back into the configured name.
    QTest::newRow("user with space, plus, umlaut")
        << QStringLiteral("Jörg Meier+1") << password << QStringLiteral("Jörg Meier+1") << password
        << true;
    // These characters do not fit in one byte each, so the login works only if the router hashes
    // the same UTF-16 units as expected_response().
    QTest::newRow("password beyond Latin-1")
        << user << QStringLiteral("€uro-😀-Paß") << user << QStringLiteral("€uro-😀-Paß") << true;
    // U+1F600 and U+1F601 share the unit D83D and differ in the second, DE00 against DE01. A
    // router that lost or replaced surrogates would hash both alike and accept the wrong password.
    QTest::newRow("emoji differs in one surrogate")
        << user << QStringLiteral("x😀") << user << QStringLiteral("x😁") << false;
}

void TestRouterSim::login()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, sent_user);
    QFETCH(QString, sent_password);
    QFETCH(bool, accepted);

    routersim::Options options;
    options.user = user.toStdString();
    options.password = password.toStdString();
    options.challenge = "c0ffee42";
    const routersim::Simulator router = started_demo(options);

    const std::string sid = log_in(router, sent_user, sent_password);
    if (!accepted) {
        // A refused login is still a well-formed reply; the sixteen zeros in it mean that there is
        // no session. The row ends here because the remaining checks need one.
        QCOMPARE(qs(sid), QStringLiteral("0000000000000000"));
        return;
    }
    QCOMPARE(sid.size(), std::size_t(16));
    QVERIFY(sid.find_first_not_of("0123456789abcdef") == std::string::npos);
    QVERIFY(sid != "0000000000000000");
    // The form of the id proves little by itself, so it is also used for a command.
    QCOMPARE(command(router, sid, "getdevicelistinfos").status, 200);
}

void TestRouterSim::sid_on_first_reply()
{
    routersim::Options options;
    // The reply to a request without user name and response then carries a usable session already.
    options.sid_on_first_reply = true;
    const routersim::Simulator router = started_demo(options);

    const std::string sid = first_text(get(router, "/login_sid.lua").body, "SID");
    QVERIFY(sid != "0000000000000000");
    QCOMPARE(command(router, sid, "getdevicelistinfos").status, 200);
}

// A login named in the scenario wins over the one in the options, both at construction and when
// the options are replaced later.
void TestRouterSim::login_from_scenario_overrides_options()
{
    routersim::Simulator router(routersim::Options{},
                                R"(<scenario user="Anna" password="Geheim"/>)");
    router.start();
    // The default login would be right for the default options, but the scenario names another
    // one, so it is refused.
    QCOMPARE(qs(log_in(router)), QStringLiteral("0000000000000000"));
    QVERIFY(log_in(router, QStringLiteral("Anna"), QStringLiteral("Geheim")) != "0000000000000000");

    routersim::Options changed;
    changed.delay_ms = 1;
    // `changed` carries the default user and password again. If set_options() took them over,
    // Anna's login on the next line would fail.
    router.set_options(changed);
    QVERIFY(log_in(router, QStringLiteral("Anna"), QStringLiteral("Geheim")) != "0000000000000000");
}

void TestRouterSim::login_challenge_follows_firmware_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("fixture");
    const QString md5 = QStringLiteral("login_rsp_without_valid_sid.xml");
    const QString pbkdf2 = QStringLiteral("login_rsp_without_valid_sid_pbkdf2.xml");
    // A client sends this to say that it can handle PBKDF2. The rows show that a challenge of that
    // kind comes back for version 2 exactly, and not from the old firmware.
    const QByteArray offer = "/login_sid.lua?version=2";
    QTest::newRow("old ignores version") << "old" << offer << md5;
    QTest::newRow("7.5x offers PBKDF2") << "7.5x" << offer << pbkdf2;
    QTest::newRow("8.x offers PBKDF2") << "8.x" << offer << pbkdf2;
    QTest::newRow("8.x without version") << "8.x" << QByteArray("/login_sid.lua") << md5;
    QTest::newRow("7.5x, other version") << "7.5x" << QByteArray("/login_sid.lua?version=3") << md5;
}

void TestRouterSim::login_challenge_follows_firmware()
{
    QFETCH(QString, firmware);
    QFETCH(QByteArray, target);
    QFETCH(QString, fixture);
    routersim::Simulator router(routersim::Options{},
                                "<scenario firmware=\"" + firmware.toStdString() + "\"/>");
    router.start();
    const Answer reply = get(router, target.toStdString());
    QCOMPARE(reply.status, 200);
    // The whole reply is compared, so the default challenge must be the one in the fixture, for
    // MD5 and for PBKDF2 alike.
    QCOMPARE(qs(reply.body), QString::fromUtf8(read_fixture(fixture)));
}

void TestRouterSim::pbkdf2_login_data()
{
    QTest::addColumn<routersim::Firmware>("firmware");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("response");
    QTest::addColumn<bool>("accepted");
    // The maker's published example for the challenge and password below.
    const QString example =
        QStringLiteral("5A1722$1798a1672bca7c6463d6b245f82b53703b0f50813401b03e4045a5861e689adb");
    // Answers the default MD5 challenge, which pbkdf2_login() leaves unchanged, with the same
    // password as the PBKDF2 example.
    const QString md5 = expected_response(QStringLiteral("44b750c0"), QStringLiteral("1example!"));
    // Ends in "&" because pbkdf2_login() puts it directly in front of "username="; an empty
    // version therefore needs no special case.
    const QString named = QStringLiteral("version=2&");
    using routersim::Firmware;
    QTest::newRow("8.x, PBKDF2") << Firmware::v8x << named << example << true;
    QTest::newRow("7.5x, PBKDF2") << Firmware::v7_5x << named << example << true;
    QTest::newRow("old refuses PBKDF2") << Firmware::old << named << example << false;
    QTest::newRow("8.x, MD5") << Firmware::v8x << named << md5 << true;
    QTest::newRow("old, MD5") << Firmware::old << named << md5 << true;
    // The example ends in "adb"; one character is cut off and "c" added, so a near miss ending in
    // "adc" has to be refused.
    QTest::newRow("8.x, last digit off")
        << Firmware::v8x << named << example.chopped(1) + u'c' << false;
    // mid(6) drops the six characters "5A1722" and keeps everything from the "$". The salt put in
    // front is the other one from the challenge in pbkdf2_login(), so the digest no longer belongs
    // to it.
    QTest::newRow("8.x, other salt")
        << Firmware::v8x << named << "5A1711" + example.mid(6) << false;
    // mid(7) drops the "$" too, leaving the 64 hex digits without a salt.
    QTest::newRow("8.x, digest only") << Firmware::v8x << named << example.mid(7) << false;
    // 8.x takes a PBKDF2 response only with the version named; MD5 as before.
    QTest::newRow("8.x, PBKDF2 without version") << Firmware::v8x << QString() << example << false;
    QTest::newRow("8.x, PBKDF2, version 1")
        << Firmware::v8x << QStringLiteral("version=1&") << example << false;
    QTest::newRow("7.5x, PBKDF2 without version")
        << Firmware::v7_5x << QString() << example << true;
    QTest::newRow("8.x, MD5 without version") << Firmware::v8x << QString() << md5 << true;
}

void TestRouterSim::pbkdf2_login()
{
    QFETCH(routersim::Firmware, firmware);
    QFETCH(QString, version);
    QFETCH(QString, response);
    QFETCH(bool, accepted);
    routersim::Options options;
    options.firmware = firmware;
    options.password = "1example!";
    // Must stay together with the password above and the example response in the data rows:
    // changing one of the three makes the accepted PBKDF2 rows fail.
    options.pbkdf2_challenge = "2$10000$5A1711$2000$5A1722";
    routersim::Simulator router(options, "<scenario/>");
    router.start();

    // Sends the response without asking for a challenge first. This works because the options fix
    // the challenge, so the response can be known in advance.
    const Answer reply = get(router,
                             "/login_sid.lua?" + version.toStdString() +
                                 "username=Username&response=" + form_encoded(response));
    const std::string sid = first_text(reply.body, "SID");
    // Covers both outcomes in one check: an id other than sixteen zeros must appear exactly when
    // the row expects acceptance.
    QCOMPARE(sid != "0000000000000000", accepted);
    if (accepted)
        QCOMPARE(command(router, sid, "getdevicelistinfos").status, 200);
}

void TestRouterSim::failed_logins_block_the_login()
{
    routersim::Options options;
    options.block_after_failed_logins = 2;
    options.block_seconds = 2;
    routersim::Simulator router(options, "<scenario/>");
    router.start();
    // Asks for the login page without trying to log in. The values below show that asking neither
    // counts as a failure nor prolongs a running block.
    const auto block_time = [&router] {
        return first_text(get(router, "/login_sid.lua?version=2").body, "BlockTime");
    };

    QCOMPARE(log_in(router, QStringLiteral("Username"), QStringLiteral("falsch")),
             std::string("0000000000000000"));
    QCOMPARE(block_time(), std::string("0"));
    // Sent by hand, since log_in() returns the session id alone and the block time in this very
    // reply is wanted. The response has the right challenge but a wrong digest.
    const Answer second_failure =
        get(router, "/login_sid.lua?username=Username&response=44b750c0-0");
    QCOMPARE(first_text(second_failure.body, "BlockTime"), std::string("2"));
    QCOMPARE(block_time(), std::string("2"));

    // Seconds left are rounded up; the right response during the block is
    // refused and starts it anew.
    QTest::qSleep(1200);
    // Of the 2 seconds at most 0.8 are left after sleeping 1.2, and that rounds up to 1. The
    // requests in between must not take the remaining 0.8 seconds, or the block would be over.
    QCOMPARE(block_time(), std::string("1"));
    QCOMPARE(log_in(router), std::string("0000000000000000"));
    QCOMPARE(block_time(), std::string("2"));
}

void TestRouterSim::unknown_session_is_forbidden_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("no sid") << QByteArray(
        "/webservices/homeautoswitch.lua?switchcmd=getdevicelistinfos");
    QTest::newRow("sixteen zeros")
        << QByteArray("/webservices/homeautoswitch.lua?switchcmd=getdevicelistinfos"
                      "&sid=0000000000000000");
    // Uses a command that changes something, so the test can tell whether a refused request was
    // carried out all the same.
    QTest::newRow("made up") << QByteArray(
        "/webservices/homeautoswitch.lua?switchcmd=setswitchtoggle"
        "&ain=11657%200240192&sid=0123456789abcdef");
}

void TestRouterSim::unknown_session_is_forbidden()
{
    QFETCH(QByteArray, target);
    const routersim::Simulator router = started_demo();
    // Opens a valid session whose id is thrown away. The requests must be refused for their own
    // id, even though somebody is logged in.
    log_in(router);

    const Answer reply = get(router, target.toStdString());
    QCOMPARE(reply.status, 403);
    QCOMPARE(qs(reply.body), QString());
    // The coffee machine is on in the demo scenario; a toggle that slipped through would have
    // turned this into "0".
    QCOMPARE(qs(router.device_state(kaffeemaschine)), QStringLiteral("1"));
}

void TestRouterSim::device_list_has_the_routers_form()
{
    const routersim::Simulator router = started_demo();
    const std::string sid = log_in(router);

    const Answer list = command(router, sid, "getdevicelistinfos");
    QCOMPARE(list.status, 200);
    QCOMPARE(qs(list.content_type), QStringLiteral("text/xml; charset=utf-8"));
    // The raw text is searched here and below because a parser would hide the XML declaration, the
    // indentation and the way characters are escaped.
    QVERIFY(list.body.starts_with("<?xml version=\"1.0\" ?>\n<devicelist version=\"1\""));
    QVERIFY(list.body.find("\n        <present>1</present>\n") != std::string::npos);
    // The name must arrive as UTF-8 bytes and not as a character reference. The escape ends before
    // "r" because that is no hex digit; a letter from a to f there would be read as part of it.
    QVERIFY(list.body.find("<name>Stehlampe B\xC3\xBCro</name>") != std::string::npos);
    QVERIFY(list.body.find("<name>Fernseher &amp; Receiver</name>") != std::string::npos);

    pugi::xml_document document;
    QVERIFY(document.load_string(list.body.c_str()));
    const pugi::xml_node root = document.document_element();
    // Counts direct children of one name; groups are siblings of the devices and therefore counted
    // on their own.
    const auto count = [&](const char* name) {
        return int(std::distance(root.children(name).begin(), root.children(name).end()));
    };
    QCOMPARE(count("device"), 20);
    QCOMPARE(count("group"), 2);

    const Answer templates = command(router, sid, "gettemplatelistinfos");
    // The template list begins with its root element, without the XML declaration that the device
    // replies have.
    QVERIFY(templates.body.starts_with("<templatelist version=\"1\">"));
    QVERIFY(templates.body.find("<name>Gem\xC3\xBCtlicher Abend</name>") != std::string::npos);
    // This element tells the simulator what a template does, as the scenarios in
    // bad_scenario_throws_data() show. It must not reach a client.
    QVERIFY(templates.body.find("kivaro-sets") == std::string::npos);
    // Two line breaks in a row would betray the gap where such an element was taken out.
    QVERIFY(templates.body.find("\n\n") == std::string::npos);

    const Answer device = command(router, sid, "getdeviceinfos&ain=" + in_url(stehlampe));
    QVERIFY(device.body.starts_with("<?xml version=\"1.0\" ?>\n<device identifier=\"" + stehlampe));
    QVERIFY(device.body.find("\n    <present>1</present>\n") != std::string::npos);
    QVERIFY(device.body.ends_with("\n</device>"));
}

void TestRouterSim::toggle_shows_in_the_next_replies()
{
    const routersim::Simulator router = started_demo();
    const std::string sid = log_in(router);
    // The coffee machine starts at 1, so the first toggle must report 0 and the second 1.
    const std::string toggle = "setswitchtoggle&ain=" + in_url(kaffeemaschine);

    const Answer reply = command(router, sid, toggle);
    QCOMPARE(reply.status, 200);
    QCOMPARE(qs(reply.body), QStringLiteral("0\n"));
    QCOMPARE(
        qs(first_text(command(router, sid, "getdeviceinfos&ain=" + in_url(kaffeemaschine)).body,
                      "state")),
        QStringLiteral("0"));

    pugi::xml_document list;
    QVERIFY(list.load_string(command(router, sid, "getdevicelistinfos").body.c_str()));
    const pugi::xml_node device = device_in(list, kaffeemaschine);
    // The state appears twice for a plug, under two elements, and both have to follow the toggle.
    // The television is checked as well, to show that the command touched one device only.
    QCOMPARE(qs(device.child("switch").child_value("state")), QStringLiteral("0"));
    QCOMPARE(qs(device.child("simpleonoff").child_value("state")), QStringLiteral("0"));
    QCOMPARE(qs(device_in(list, fernseher).child("switch").child_value("state")),
             QStringLiteral("0"));

    QCOMPARE(qs(command(router, sid, toggle).body), QStringLiteral("1\n"));
    // The accessor returns the bare state, while the HTTP reply ends it with a line break.
    QCOMPARE(qs(router.device_state(kaffeemaschine)), QStringLiteral("1"));
}

void TestRouterSim::simpleonoff_keeps_switch_in_step()
{
    const routersim::Simulator router = started_demo();
    const std::string sid = log_in(router);

    // The value 2 toggles: the lamp goes from 1 to 0. Unlike setswitchtoggle, the command answers
    // with an empty body.
    const Answer lamp =
        command(router, sid, "setsimpleonoff&ain=" + in_url(stehlampe) + "&onoff=2");
    QCOMPARE(lamp.status, 200);
    QCOMPARE(qs(lamp.body), QString());
    QCOMPARE(qs(first_text(command(router, sid, "getdeviceinfos&ain=" + in_url(stehlampe)).body,
                           "state")),
             QStringLiteral("0"));

    command(router, sid, "setsimpleonoff&ain=" + in_url(fernseher) + "&onoff=1");
    const std::string plug = command(router, sid, "getdeviceinfos&ain=" + in_url(fernseher)).body;
    pugi::xml_document document;
    QVERIFY(document.load_string(plug.c_str()));
    // Names the parent explicitly. The command went to simpleonoff, and first_text() could return
    // that element's state instead of the one under switch.
    QCOMPARE(qs(document.document_element().child("switch").child_value("state")),
             QStringLiteral("1"));

    QCOMPARE(command(router, sid, "setsimpleonoff&ain=" + in_url(stehlampe) + "&onoff=3").status,
             400);
    QCOMPARE(command(router, sid, "setswitchtoggle&ain=" + in_url(stehlampe)).status, 400);
    // Still 0 from the first command, so neither of the two refused commands had an effect.
    QCOMPARE(qs(router.device_state(stehlampe)), QStringLiteral("0"));
}

// Before 7.24 only the device list tells a device's state.
void TestRouterSim::old_firmware_has_no_device_infos()
{
    // The adjacent raw strings join into one document. The identifier "1" needs no encoding, so it
    // can stand in the commands as it is.
    routersim::Simulator router(
        routersim::Options{},
        R"(<scenario firmware="old"><devicelist version="1"><device identifier="1" )"
        R"(productname="FRITZ!DECT 200"><present>1</present><name>Dose</name><switch>)"
        R"(<state>1</state></switch></device></devicelist></scenario>)");
    router.start();
    const std::string sid = log_in(router);

    // The device exists, as the list below shows; it is the command that this firmware refuses.
    QCOMPARE(command(router, sid, "getdeviceinfos&ain=1").status, 400);
    const Answer list = command(router, sid, "getdevicelistinfos");
    QCOMPARE(list.status, 200);
    QCOMPARE(qs(first_text(list.body, "state")), QStringLiteral("1"));
    QCOMPARE(qs(command(router, sid, "setswitchtoggle&ain=1").body), QStringLiteral("0\n"));
    QCOMPARE(qs(first_text(command(router, sid, "getdevicelistinfos").body, "state")),
             QStringLiteral("0"));
}

// For a while after a switch command the device is busy and both replies
// keep its old state; the state request is still answered.
void TestRouterSim::switched_device_stays_busy_on_8x()
{
    routersim::Options options;
    // Long enough for the requests right after the command to fall within the busy time, which
    // they must for the checks on the old state to hold.
    options.txbusy_ms = 150;
    const routersim::Simulator router = started_demo(options);
    const std::string sid = log_in(router);
    const std::string info = "getdeviceinfos&ain=" + in_url(kaffeemaschine);
    // Gathers three values from a fresh device list into one text. "1 1 1" means busy with both
    // states still on, "0 0 0" settled with both off.
    const auto listed = [&] {
        pugi::xml_document list;
        list.load_string(command(router, sid, "getdevicelistinfos").body.c_str());
        const pugi::xml_node device = device_in(list, kaffeemaschine);
        return qs(device.child_value("txbusy")) + u' ' +
               qs(device.child("switch").child_value("state")) + u' ' +
               qs(device.child("simpleonoff").child_value("state"));
    };

    // The command's own reply gives the new state at once, although the device replies go on
    // showing the old one.
    QCOMPARE(qs(command(router, sid, "setswitchtoggle&ain=" + in_url(kaffeemaschine)).body),
             QStringLiteral("0\n"));
    const Answer busy = command(router, sid, info);
    QCOMPARE(busy.status, 200);
    QCOMPARE(qs(first_text(busy.body, "txbusy")), QStringLiteral("1"));
    QCOMPARE(qs(first_text(busy.body, "state")), QStringLiteral("1"));
    QCOMPARE(listed(), QStringLiteral("1 1 1"));

    // Outlasts the 150 ms busy time with some margin. Nothing else is sent to the device, so the
    // new state must appear by time alone.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const Answer settled = command(router, sid, info);
    QCOMPARE(qs(first_text(settled.body, "txbusy")), QStringLiteral("0"));
    QCOMPARE(qs(first_text(settled.body, "state")), QStringLiteral("0"));
    QCOMPARE(listed(), QStringLiteral("0 0 0"));
    QCOMPARE(qs(router.device_state(kaffeemaschine)), QStringLiteral("0"));
}

void TestRouterSim::readings_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("temperature") << QByteArray("gettemperature&ain=11657%200377061") << 200
                                 << QByteArray("128\n");
    // A device that is away is still known, so the answer is a normal 200 with the word "inval",
    // unlike the 400 for an unknown identifier below.
    QTest::newRow("temperature of a device away")
        << QByteArray("gettemperature&ain=11657%200250117") << 200 << QByteArray("inval\n");
    QTest::newRow("target off") << QByteArray("gethkrtsoll&ain=09995%200517495") << 200
                                << QByteArray("253\n");
    QTest::newRow("target of a switch")
        << QByteArray("gethkrtsoll&ain=11657%200240192") << 400 << QByteArray();
    QTest::newRow("unknown device")
        << QByteArray("getdeviceinfos&ain=11657%209999999") << 400 << QByteArray();
    // Here "+" is not read as a blank, so no device matches. The form fields of the login do treat
    // it as one, as the login rows show.
    QTest::newRow("identifier with '+'")
        << QByteArray("gettemperature&ain=11657+0377061") << 400 << QByteArray();
    QTest::newRow("unknown command") << QByteArray("getweatherinfos") << 400 << QByteArray();
}

void TestRouterSim::readings()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    const routersim::Simulator router = started_demo();

    const Answer reply = command(router, log_in(router), request.toStdString());
    QCOMPARE(reply.status, status);
    QCOMPARE(QByteArray::fromStdString(reply.body), body);
}

void TestRouterSim::sethkrtsoll_data()
{
    QTest::addColumn<QByteArray>("param");
    // The value the router keeps, written as a whole number: "43.0" is kept as "43". Accepted are
    // 16 to 56 and the special values 253 and 254.
    QTest::addColumn<QString>("stored"); // empty: refused

    QTest::newRow("as the program sends it") << QByteArray("43.0") << QStringLiteral("43");
    QTest::newRow("integer") << QByteArray("43") << QStringLiteral("43");
    QTest::newRow("lowest") << QByteArray("16.0") << QStringLiteral("16");
    QTest::newRow("highest") << QByteArray("56.0") << QStringLiteral("56");
    QTest::newRow("off") << QByteArray("253") << QStringLiteral("253");
    QTest::newRow("on") << QByteArray("254") << QStringLiteral("254");
    QTest::newRow("below range") << QByteArray("15.0") << QString();
    QTest::newRow("above range") << QByteArray("57") << QString();
    // A fraction of zero is accepted but any other is refused, so the router must not round or cut
    // 43.5 down to 43.
    QTest::newRow("half step") << QByteArray("43.5") << QString();
    QTest::newRow("negative") << QByteArray("-20") << QString();
    QTest::newRow("word") << QByteArray("warm") << QString();
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestRouterSim::sethkrtsoll()
{
    QFETCH(QByteArray, param);
    QFETCH(QString, stored);
    const routersim::Simulator router = started_demo();
    const std::string sid = log_in(router);

    const Answer reply =
        command(router,
                sid,
                "sethkrtsoll&ain=" + in_url(wohnzimmer_heizung) + "&param=" + param.toStdString());
    // 42 is the demo's own target, which has to survive a refused command.
    const QString expected = stored.isEmpty() ? QStringLiteral("42") : stored;
    QCOMPARE(reply.status, stored.isEmpty() ? 400 : 200);
    // The reply repeats the stored form and not the sent one: "43.0" comes back as "43" with a
    // line break, while a refusal has no body.
    QCOMPARE(qs(reply.body), stored.isEmpty() ? QString() : stored + u'\n');
    // Reads the target back over HTTP and then through the accessor, so a value that was merely
    // echoed in the reply would not pass.
    QCOMPARE(qs(command(router, sid, "gethkrtsoll&ain=" + in_url(wohnzimmer_heizung)).body),
             expected + u'\n');
    QCOMPARE(qs(router.tsoll(wohnzimmer_heizung)), expected);
}

void TestRouterSim::setlevelpercentage_data()
{
    QTest::addColumn<QByteArray>("level");
    QTest::addColumn<QString>("percentage"); // empty: refused
    // The same level on a scale up to 255: 37 percent is 94.35 and is stored as 94, 100 percent is
    // 255. The demo's 60 percent is 153.
    QTest::addColumn<QString>("raw_level");

    QTest::newRow("as the program sends it")
        << QByteArray("37.0") << QStringLiteral("37") << QStringLiteral("94");
    QTest::newRow("zero") << QByteArray("0") << QStringLiteral("0") << QStringLiteral("0");
    QTest::newRow("full") << QByteArray("100.0") << QStringLiteral("100") << QStringLiteral("255");
    QTest::newRow("above full") << QByteArray("101") << QString() << QString();
    QTest::newRow("fraction") << QByteArray("37.5") << QString() << QString();
    QTest::newRow("negative") << QByteArray("-1") << QString() << QString();
}

void TestRouterSim::setlevelpercentage()
{
    QFETCH(QByteArray, level);
    QFETCH(QString, percentage);
    QFETCH(QString, raw_level);
    const routersim::Simulator router = started_demo();
    const std::string sid = log_in(router);

    const Answer reply =
        command(router,
                sid,
                "setlevelpercentage&ain=" + in_url(stehlampe) + "&level=" + level.toStdString());
    QCOMPARE(reply.status, percentage.isEmpty() ? 400 : 200);
    // The body is empty whether the level was taken or refused, so the status is the only thing
    // that tells the two apart.
    QCOMPARE(qs(reply.body), QString());

    const std::string device = command(router, sid, "getdeviceinfos&ain=" + in_url(stehlampe)).body;
    // A refused level leaves both numbers as they were in the demo, 60 and 153.
    const QString expected = percentage.isEmpty() ? QStringLiteral("60") : percentage;
    QCOMPARE(qs(first_text(device, "levelpercentage")), expected);
    QCOMPARE(qs(first_text(device, "level")),
             percentage.isEmpty() ? QStringLiteral("153") : raw_level);
    QCOMPARE(qs(router.level_percentage(stehlampe)), expected);
}

void TestRouterSim::applytemplate_sets_its_devices()
{
    const routersim::Simulator router = started_demo();
    const std::string sid = log_in(router);
    const std::string template_id = "tmp0B32F7-1C40A2B8A"; // "Gemütlicher Abend"
    // The demo lamp is on already. Switching it off first makes it visible that the template turns
    // it on again.
    command(router, sid, "setsimpleonoff&ain=" + in_url(stehlampe) + "&onoff=0");

    const Answer reply = command(router, sid, "applytemplate&ain=" + template_id);
    QCOMPARE(reply.status, 200);
    QCOMPARE(qs(reply.body), qs(template_id + "\n"));
    // The television is off in the demo, and the level 40 and target 44 below differ from the
    // demo's 60 and 42, so these checks pass only if the template was really applied.
    QCOMPARE(qs(router.device_state(fernseher)), QStringLiteral("1"));
    QCOMPARE(qs(router.device_state(stehlampe)), QStringLiteral("1"));
    QCOMPARE(qs(router.level_percentage(stehlampe)), QStringLiteral("40"));
    QCOMPARE(qs(router.tsoll(wohnzimmer_heizung)), QStringLiteral("44"));
    QCOMPARE(qs(router.device_state(kaffeemaschine)), QStringLiteral("1"));
    QCOMPARE(router.applied_templates(), std::vector<std::string>{template_id});

    QCOMPARE(command(router, sid, "applytemplate&ain=tmp0000").status, 400);
    // Still one entry: a refused template is not recorded as applied.
    QCOMPARE(router.applied_templates().size(), std::size_t(1));
}

void TestRouterSim::session_dies_after_n_requests()
{
    routersim::Options options;
    // Login does not use up the allowance: the two commands after it succeed and the third gets
    // 403.
    options.expire_after_requests = 2;
    routersim::Simulator router = started_demo(options);
    const std::string sid = log_in(router);

    QCOMPARE(command(router, sid, "getdevicelistinfos").status, 200);
    QCOMPARE(command(router, sid, "gettemplatelistinfos").status, 200);
    QCOMPARE(command(router, sid, "getdevicelistinfos").status, 403);

    const std::string next = log_in(router);
    QVERIFY(next != sid);
    QCOMPARE(command(router, next, "getdevicelistinfos").status, 200);
    // Only one of the two allowed requests has been used by this session, so the 403 that follows
    // comes from this call and not from the limit.
    router.expire_sessions();
    QCOMPARE(command(router, next, "getdevicelistinfos").status, 403);
}

void TestRouterSim::session_dies_when_idle()
{
    routersim::Options options;
    options.expire_after_seconds = 1;
    const routersim::Simulator router = started_demo(options);
    const std::string sid = log_in(router);

    QCOMPARE(command(router, sid, "getdevicelistinfos").status, 200);
    // 0.6 seconds of rest stay below the limit of one second, so the session lives on; the 1.2
    // seconds further down exceed it.
    QTest::qSleep(600);
    QCOMPARE(command(router, sid, "getdevicelistinfos").status, 200);
    QTest::qSleep(1200);
    QCOMPARE(command(router, sid, "getdevicelistinfos").status, 403);
}

void TestRouterSim::fault_applies_as_often_as_asked()
{
    routersim::Simulator router = started_demo();
    const std::string sid = log_in(router);
    const std::string request = "gettemperature&ain=" + in_url(kaffeemaschine);
    // The count of 2 is used up by the loop below, and the third request gets the real temperature
    // again.
    router.set_fault("gettemperature", routersim::Fault{500, "<html>Fehler</html>"}, 2);

    for (int i = 0; i < 2; ++i) {
        const Answer faulty = command(router, sid, request);
        QCOMPARE(faulty.status, 500);
        QCOMPARE(qs(faulty.body), QStringLiteral("<html>Fehler</html>"));
    }
    QCOMPARE(qs(command(router, sid, request).body), QStringLiteral("215\n"));
    QCOMPARE(command(router, sid, "getdevicelistinfos").status, 200);

    // Without a count the fault stays in force until clear_faults().
    router.set_fault("setswitchtoggle", routersim::Fault{200, "garbage"});
    // An odd number of rounds matters: three toggles carried out would take the machine from 1 to
    // 0, while two would bring it back to 1 and hide the error.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(qs(command(router, sid, "setswitchtoggle&ain=" + in_url(kaffeemaschine)).body),
                 QStringLiteral("garbage"));
    }
    QCOMPARE(qs(router.device_state(kaffeemaschine)), QStringLiteral("1"));
    router.clear_faults();
    QCOMPARE(qs(command(router, sid, "setswitchtoggle&ain=" + in_url(kaffeemaschine)).body),
             QStringLiteral("0\n"));
}

void TestRouterSim::fault_for_every_request_reaches_login()
{
    routersim::Simulator router = started_demo();
    // "*" also covers the login page, which is not a switch command. The single count is spent on
    // the next request, so both requests of log_in() go through afterwards.
    router.set_fault("*", routersim::Fault{503, ""}, 1);
    const Answer refused = get(router, "/login_sid.lua");
    QCOMPARE(refused.status, 503);
    QCOMPARE(qs(refused.body), QString());
    QVERIFY(log_in(router) != "0000000000000000");
}

void TestRouterSim::no_answer_holds_until_stop()
{
    routersim::Simulator router = started_demo();
    const std::string sid = log_in(router);
    router.set_fault("getdevicelistinfos", held_fault());
    // Forgets the two login requests, so that a count of one below means that the held request has
    // arrived.
    router.clear_requests();

    // Written by the client thread and read by the test thread, hence atomic.
    std::atomic<bool> answered = false;
    // Joins on every way out, after the held request has been let go.
    std::jthread client([&] {
        httplib::Client http(router.base_url());
        // Longer than the waits below together, 5 seconds, 300 ms and the 2 seconds allowed for
        // stop(), so that the client's own timeout is not what ends the request.
        http.set_read_timeout(15, 0);
        http.Get("/webservices/homeautoswitch.lua?switchcmd=getdevicelistinfos&sid=" + sid);
        answered = true;
    });
    // stop() must not run before the request is being held, or the test would measure an idle
    // simulator. The pause after this gives a mistaken reply time to arrive.
    QTRY_COMPARE_WITH_TIMEOUT(router.request_targets().size(), std::size_t(1), 5000);
    QTest::qSleep(300);
    // Taken before stop(), which releases the client and lets it set the flag. The value is
    // checked only after stop(), because a failing check returns at once and the client would then
    // be joined while its request is still held.
    const bool answered_early = answered;

    QElapsedTimer timer;
    timer.start();
    router.stop();
    const qint64 stop_ms = timer.elapsed();
    QVERIFY(!answered_early);
    QVERIFY2(stop_ms < 2000, qPrintable(QStringLiteral("stop() took %1 ms").arg(stop_ms)));
}

void TestRouterSim::cut_off_reply_stops_half_way()
{
    routersim::Simulator router = started_demo();
    const std::string sid = log_in(router);
    // Fetched before the fault is set, as the measure for the announced length and for the half
    // that arrives.
    const std::string whole = command(router, sid, "getdevicelistinfos").body;
    router.set_fault("getdevicelistinfos", cut_off_fault(), 1);

    httplib::Client http(router.base_url());
    http.set_read_timeout(5, 0);
    std::string announced;
    std::string received;
    // The callbacks collect header and data while they come in. A failed request returns no
    // response, so this is the way to see what arrived before the break.
    const httplib::Result result = http.Get(
        "/webservices/homeautoswitch.lua?switchcmd=getdevicelistinfos&sid=" + sid,
        [&](const httplib::Response& response) {
            announced = response.get_header_value("Content-Length");
            return true;
        },
        [&](const char* data, std::size_t length) {
            received.append(data, length);
            return true;
        });
    // The connection ended before the announced length was reached, which the client reports as an
    // error and not as a short reply.
    QVERIFY(!result);
    QCOMPARE(qs(announced), QString::number(whole.size()));
    // The division rounds down: of 1001 bytes 500 would come. Should the cut fall inside a UTF-8
    // character, both sides are converted alike and still compare equal.
    QCOMPARE(qs(received), qs(whole.substr(0, whole.size() / 2)));
    QCOMPARE(qs(command(router, sid, "getdevicelistinfos").body), qs(whole));
}

void TestRouterSim::trickled_reply_comes_byte_by_byte()
{
    routersim::Simulator router = started_demo();
    const std::string body = "<templatelist version=\"1\"/>";
    // The last value is the pause per byte in milliseconds; the two before it leave the other
    // kinds of fault switched off.
    router.set_fault("gettemplatelistinfos", routersim::Fault{500, body, false, false, 20}, 1);

    httplib::Client http(router.base_url());
    std::vector<std::size_t> pieces;
    std::string received;
    QElapsedTimer timer;
    timer.start();
    // Sends no session id, yet expects the 500 of the fault and not a 403: the fault is applied
    // before the session is looked at.
    const httplib::Result result =
        http.Get("/webservices/homeautoswitch.lua?switchcmd=gettemplatelistinfos",
                 [&](const char* data, std::size_t length) {
                     pieces.push_back(length);
                     received.append(data, length);
                     return true;
                 });
    QVERIFY(result);
    QCOMPARE(result->status, 500);
    QCOMPARE(qs(received), qs(body));
    // The parentheses build a list of body.size() ones; braces would make a list of two numbers.
    // It holds if the client received one byte at a time.
    QCOMPARE(pieces, std::vector<std::size_t>(body.size(), 1));
    // 27 bytes at 20 ms each make at least 540 ms.
    QVERIFY(timer.elapsed() >= qint64(body.size()) * 20);
}

void TestRouterSim::delay_comes_before_the_reply()
{
    routersim::Simulator router = started_demo();
    routersim::Options slow;
    slow.delay_ms = 400;
    // Takes effect on a simulator that is already running.
    router.set_options(slow);

    QElapsedTimer timer;
    timer.start();
    QCOMPARE(get(router, "/login_sid.lua").status, 200);
    // A lower bound only, since a busy machine may add any amount of time.
    QVERIFY(timer.elapsed() >= 400);
}

void TestRouterSim::request_targets_are_raw_and_in_order()
{
    routersim::Simulator router = started_demo();
    // This is not the configured user, so the login is refused and the id is sixteen zeros. That
    // does not matter here, because requests are recorded whether or not they succeed.
    const std::string sid = log_in(router, QStringLiteral("Jörg Meier"));
    const std::string device =
        "/webservices/homeautoswitch.lua?switchcmd=getdeviceinfos&ain=" + in_url(kaffeemaschine) +
        "&sid=" + sid;
    get(router, device);
    get(router, "/nowhere?a=%7e+b");

    const std::vector<std::string> targets = router.request_targets();
    // Two requests from log_in() and the two sent above.
    QCOMPARE(targets.size(), std::size_t(4));
    QCOMPARE(qs(targets[0]), QStringLiteral("/login_sid.lua"));
    QVERIFY(targets[1].starts_with("/login_sid.lua?username=J%C3%B6rg+Meier&response=44b750c0-"));
    QCOMPARE(qs(targets[2]), qs(device));
    // The lower-case "%7e" and the plus are kept as sent; decoding or rewriting the target would
    // change them.
    QCOMPARE(qs(targets[3]), QStringLiteral("/nowhere?a=%7e+b"));

    router.clear_requests();
    QVERIFY(router.request_targets().empty());
}

// Without an exclusive bind, a second simulator would share the port and
// answer some of the first one's requests.
void TestRouterSim::taken_port_is_refused()
{
    const routersim::Simulator first = started_demo();
    const int port = port_of(first);
    routersim::Simulator second = routersim::Simulator::from_file(
        {}, scenario_path(QStringLiteral("demo.xml")).toStdString());
    // Loading the scenario a second time is fine; it is start() that must throw. The request
    // afterwards shows that the first simulator still answers on the port.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, second.start(port));
    QCOMPARE(get(first, "/login_sid.lua").status, 200);
}

void TestRouterSim::program_ends_on_a_taken_port()
{
    const routersim::Simulator first = started_demo();
    const QString port = QString::number(port_of(first));
    QProcess program;
    // The build must define the macro as a string literal, since QStringLiteral puts a prefix
    // directly in front of it.
    program.start(QStringLiteral(KIVARO_ROUTER_SIM_PROGRAM),
                  {QStringLiteral("--scenario"),
                   scenario_path(QStringLiteral("demo.xml")),
                   QStringLiteral("--port"),
                   port,
                   QStringLiteral("--exit-after-seconds"),
                   QStringLiteral("5")});
    // Twice the 5 seconds after which the program is told to end by itself. Should it start in
    // spite of the taken port, it still finishes in time and the exit code shows the error.
    QVERIFY(program.waitForFinished(10000));
    // Checked first because the exit code means nothing after a crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    const QString error = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(error.contains(QStringLiteral("127.0.0.1:%1 is taken").arg(port)), qPrintable(error));
    QVERIFY(program.readAllStandardOutput().isEmpty());
}

void TestRouterSim::program_prints_its_help()
{
    QProcess program;
    program.start(QStringLiteral(KIVARO_ROUTER_SIM_PROGRAM), {QStringLiteral("--help")});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(program.readAllStandardOutput());
    // Help that was asked for goes to standard output with exit code 0, whereas the taken port is
    // reported on standard error with code 1.
    QVERIFY2(help.startsWith(QStringLiteral("usage: kivaro-router-sim")), qPrintable(help));
    QVERIFY2(help.contains(QStringLiteral("--scenario FILE")), qPrintable(help));
    QVERIFY(program.readAllStandardError().isEmpty());
}

void TestRouterSim::bad_scenario_throws_data()
{
    QTest::addColumn<QByteArray>("scenario");
    // The inner element is not closed, so parsing itself fails. The other rows are well-formed and
    // break a rule about content.
    QTest::newRow("not XML") << QByteArray("<scenario><devicelist></scenario>");
    QTest::newRow("other root") << QByteArray(R"(<devicelist version="1"/>)");
    QTest::newRow("two device lists")
        << QByteArray(R"(<scenario><devicelist version="1"/><devicelist version="1"/></scenario>)");
    // There is no device list at all, so the identifier "1" cannot belong to a device.
    QTest::newRow("template names an unknown device") << QByteArray(
        R"(<scenario><templatelist version="1"><template identifier="t"><name>T</name>)"
        R"(<kivaro-sets ain="1" state="1"/></template></templatelist></scenario>)");
    // The device exists and has a target, but 99 lies outside 16 to 56 and is neither 253 nor 254:
    // a template is held to the same range as the command.
    QTest::newRow("template sets a bad target") << QByteArray(
        R"(<scenario><devicelist version="1"><device identifier="1"><hkr><tsoll>40</tsoll></hkr>)"
        R"(</device></devicelist><templatelist version="1"><template identifier="t"><name>T</name>)"
        R"(<kivaro-sets ain="1" tsoll="99"/></template></templatelist></scenario>)");
    // The device has a target but nothing that can be switched, so a template may not give it a
    // state.
    QTest::newRow("template switches a thermostat") << QByteArray(
        R"(<scenario><devicelist version="1"><device identifier="1"><hkr><tsoll>40</tsoll></hkr>)"
        R"(</device></devicelist><templatelist version="1"><template identifier="t"><name>T</name>)"
        R"(<kivaro-sets ain="1" state="1"/></template></templatelist></scenario>)");
}

void TestRouterSim::bad_scenario_throws()
{
    QFETCH(QByteArray, scenario);
    // The constructor throws, so a bad scenario is found before start() opens a port.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             routersim::Simulator(routersim::Options{}, scenario.toStdString()));
}

void TestRouterSim::generated_household()
{
    routersim::Simulator router(routersim::Options{}, routersim::generated_scenario(40));
    router.start();
    const std::string sid = log_in(router);

    pugi::xml_document list;
    QVERIFY(list.load_string(command(router, sid, "getdevicelistinfos").body.c_str()));
    int devices = 0;
    std::vector<std::string> switchable;
    for (pugi::xml_node device : list.document_element().children("device")) {
        ++devices;
        // Either element is enough; a device that has both is counted once.
        if (device.child("switch") || device.child("simpleonoff")) {
            switchable.push_back(device.attribute("identifier").value());
        }
    }
    QCOMPARE(devices, 40);
    QCOMPARE(switchable.size(), std::size_t(20));
    // At least one device must be on beforehand, or finding them off at the end would prove
    // nothing about the template.
    QVERIFY(std::any_of(switchable.begin(), switchable.end(), [&](const std::string& ain) {
        return router.device_state(ain) == "1";
    }));

    pugi::xml_document templates;
    QVERIFY(templates.load_string(command(router, sid, "gettemplatelistinfos").body.c_str()));
    // Takes the first template. Its identifier goes into the command without in_url(), so it must
    // not contain a blank.
    const std::string template_id =
        templates.document_element().child("template").attribute("identifier").value();
    QCOMPARE(command(router, sid, "applytemplate&ain=" + template_id).status, 200);
    // Applying that template has to leave the whole set of switchable devices off.
    for (const std::string& ain : switchable) {
        QCOMPARE(qs(router.device_state(ain)), QStringLiteral("0"));
    }
}

// Runs the tests with a core application, without a window system. The generated file included
// after it holds the meta-object code that Q_OBJECT needs for a class defined in a source file.
QTEST_GUILESS_MAIN(TestRouterSim)
#include "test_router_sim.moc"
