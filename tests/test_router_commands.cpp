/*
 * Runs the router commands against a simulated router and checks both what the caller gets and
 * which requests went out. A typical test starts a Simulator, logs in, sets a fault or expires the
 * session, sends a command and then compares request_targets with the expected list. Faults are
 * set after the login so that the login itself succeeds. The request counts leave out that first
 * login, so a login request in the list means the session was renewed. Session and captured output
 * are members that init resets.
 */
#include "login_check.h"
#include "router/errors.h"
#include "router/router_commands.h"
#include "router_sim.h"
#include "support/router_support.h"

#include <QtTest>

#include <sstream>

using routersim::Fault;
using routersim::Options;
using routersim::Simulator;

namespace {

// One switch whose identifier holds every character that means something in a
// query; the router gives it back unchanged only when it arrived unchanged.
const char scenario_xml[] = R"(<scenario>
<devicelist version="1">
<device identifier="11657 0240192" id="16" functionbitmask="35712" fwversion="04.26" manufacturer="AVM" productname="FRITZ!DECT 200"><present>1</present><name>Kaffee</name><switch><state>1</state></switch></device>
<device identifier="x&amp;sid=0&amp;param=253#f%41+" id="17" functionbitmask="35712" fwversion="04.26" manufacturer="AVM" productname="FRITZ!DECT 200"><present>1</present><name>Tricky</name><switch><state>0</state></switch></device>
</devicelist>
</scenario>)";

// The first device of the scenario, switched on at the start: state 1 means untouched, 0 means
// toggled once. The space in the identifier must travel as %20.
const QString kaffee = QStringLiteral("11657 0240192");

// Wraps the given elements in a device root. Its identifier is not the one the tests ask for, and
// reads still succeed, since they look for an element name only.
QString device_reply(const QString& inner)
{
    return QStringLiteral("<?xml version=\"1.0\" ?>\n<device identifier=\"1\">") + inner +
           QStringLiteral("</device>");
}

// Builds a document of under a kilobyte with nested entities. Each of the nine levels names the
// one below ten times, so lol9 stands for 10^9 copies of a three-letter text, about 3 GB if a
// parser expanded it.
std::string billion_laughs()
{
    std::string doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE device [\n <!ENTITY lol0 \"lol\">\n";
    for (int level = 1; level <= 9; ++level) {
        doc += " <!ENTITY lol" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            doc += "&lol" + std::to_string(level - 1) + ";";
        doc += "\">\n";
    }
    return doc + "]>\n<device><state>&lol9;</state></device>";
}

} // namespace

class TestRouterCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void request_target_data();
    void request_target();
    void command_url_keeps_question_mark();
    void command_url_rejects_misuse();
    void hostile_identifier_stays_one_value();

    void read_deviceinfos_data();
    void read_deviceinfos();
    void read_deviceinfos_sends_each_time();
    void bad_replies_fail_cleanly_data();
    void bad_replies_fail_cleanly();
    void billion_laughs_stays_inert();
    void error_status_ends_the_command_data();
    void error_status_ends_the_command();

    void expired_session_is_renewed_once();
    void failed_renewal_ends_command_data();
    void failed_renewal_ends_command();
    void never_more_than_one_renewal();
    void lasting_refusal_pauses_renewals();
    void refused_renewal_pauses_renewals();

private:
    void log_in(Simulator& sim);

    RouterSession m_session;
    std::ostringstream m_out;
    std::ostringstream m_err;
    // Built from the two streams, so it has to be declared after them: members are initialised in
    // the order of declaration. It is set once, which is why init empties the streams and does not
    // rebuild it.
    const RouterIo m_io = capturing_io(m_out, m_err);
};

// Qt Test calls this before each test function and again before each data row, on the same object.
// The fresh session drops the old session ID and a changed renewal pause; emptied streams let
// tests count log lines from zero.
void TestRouterCommands::init()
{
    m_session = RouterSession();
    m_out.str({});
    m_err.str({});
}

// Starts the simulator before asking for its address, points the session at it and logs in. The
// leading :: is needed for the free function, because the member of the same name hides it. Tests
// that change the simulator's options for the login do so before this call.
void TestRouterCommands::log_in(Simulator& sim)
{
    sim.start();
    use_test_router(m_session, sim.base_url());
    ::log_in(m_session, m_io, sim);
}

// The session ID is known only after the login, so the rows hold {sid} in its place and
// request_target fills it in. Values are given in the order identifier first, then the setting.
void TestRouterCommands::request_target_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("expected");

    const QString ain = QStringLiteral("11657 0240192");
    const QString sent = QStringLiteral("11657%200240192");
    QTest::newRow("getdevicelistinfos")
        << "getdevicelistinfos" << QStringList{} << "getdevicelistinfos&sid={sid}";
    QTest::newRow("gettemplatelistinfos")
        << "gettemplatelistinfos" << QStringList{} << "gettemplatelistinfos&sid={sid}";
    QTest::newRow("getdeviceinfos")
        << "getdeviceinfos" << QStringList{ain} << "getdeviceinfos&ain=" + sent + "&sid={sid}";
    QTest::newRow("gethkrtsoll") << "gethkrtsoll" << QStringList{ain}
                                 << "gethkrtsoll&ain=" + sent + "&sid={sid}";
    QTest::newRow("gettemperature")
        << "gettemperature" << QStringList{ain} << "gettemperature&ain=" + sent + "&sid={sid}";
    QTest::newRow("setswitchtoggle")
        << "setswitchtoggle" << QStringList{ain} << "setswitchtoggle&ain=" + sent + "&sid={sid}";
    QTest::newRow("setsimpleonoff: onoff before sid")
        << "setsimpleonoff" << QStringList{ain, "2"}
        << "setsimpleonoff&ain=" + sent + "&onoff=2&sid={sid}";
    QTest::newRow("setlevelpercentage: level before sid")
        << "setlevelpercentage" << QStringList{ain, "50.0"}
        << "setlevelpercentage&ain=" + sent + "&level=50.0&sid={sid}";
    // The place of sid differs from command to command: here the setting follows it, while onoff,
    // level and target come before it. Appending sid at the end of each URL would break this row.
    QTest::newRow("sethkrtsoll: param after sid")
        << "sethkrtsoll" << QStringList{ain, "43.0"}
        << "sethkrtsoll&ain=" + sent + "&sid={sid}&param=43.0";
    QTest::newRow("setblind: target before sid")
        << "setblind" << QStringList{"14276 0531287-1", "close"}
        << "setblind&ain=14276%200531287-1&target=close&sid={sid}";
    QTest::newRow("applytemplate: template under ain")
        << "applytemplate" << QStringList{"tmp0B32F7-1B0650682"}
        << "applytemplate&ain=tmp0B32F7-1B0650682&sid={sid}";

    QTest::newRow("identifier with two spaces")
        << "getdeviceinfos" << QStringList{"a b c"} << "getdeviceinfos&ain=a%20b%20c&sid={sid}";
    // Each character that could end the value or start another is escaped: & as %26, = as %3D, #
    // as %23. The percent sign becomes %25, so %41 is sent as %2541 and does not arrive as A. The
    // plus becomes %2B, since many decoders turn a bare one into a space.
    QTest::newRow("query characters escaped")
        << "gettemperature" << QStringList{"x&sid=0&param=253#f%41+"}
        << "gettemperature&ain=x%26sid%3D0%26param%3D253%23f%2541%2B&sid={sid}";
    QTest::newRow("umlauts and emoji as upper-case UTF-8")
        << "getdeviceinfos" << QStringList{QStringLiteral("Küche €😀")}
        << "getdeviceinfos&ain=K%C3%BCche%20%E2%82%AC%F0%9F%98%80&sid={sid}";
    // These characters have no separating role inside a query value and go out as they are. The
    // ones that do, such as & = and +, are in the row above.
    QTest::newRow("sub-delimiters and :@/ kept") << "getdeviceinfos" << QStringList{"a!$'()*,;:@/b"}
                                                 << "getdeviceinfos&ain=a!$'()*,;:@/b&sid={sid}";
    QTest::newRow("other characters escaped")
        << "getdeviceinfos" << QStringList{"\"<>\\^`{|}[]\t"}
        << "getdeviceinfos&ain=%22%3C%3E%5C%5E%60%7B%7C%7D%5B%5D%09&sid={sid}";
    // An empty value still counts as given and yields an empty ain. Leaving the value out
    // altogether is misuse and throws, as command_url_rejects_misuse checks.
    QTest::newRow("empty identifier")
        << "getdeviceinfos" << QStringList{""} << "getdeviceinfos&ain=&sid={sid}";
}

void TestRouterCommands::request_target()
{
    QFETCH(QString, command);
    QFETCH(QStringList, values);
    QFETCH(QString, expected);

    Simulator sim(Options{}, scenario_xml);
    log_in(sim);
    send_switchcmd(m_session, m_io, command, values);

    // Comparing the whole list also proves that exactly one request was sent. The replacement
    // works in place, hence the copy of the expected text. The reply plays no part here.
    QCOMPARE(request_targets(sim),
             QStringList{command_page + QString(expected).replace("{sid}", m_session.sid)});
}

// The simulator's HTTP library refuses a second "?" in a request line, so
// this one is checked on the URL itself.
void TestRouterCommands::command_url_keeps_question_mark()
{
    QCOMPARE(
        command_url("http://fritz.box", "getdeviceinfos", {"a?b"}, "0123"),
        QStringLiteral("http://fritz.box/webservices/homeautoswitch.lua?switchcmd=getdeviceinfos"
                       "&ain=a?b&sid=0123"));
}

// The number of values must fit the command, and the exception comes while the URL is built,
// before any request. getdeviceinfos lacks its identifier, setsimpleonoff has one value of two,
// and getdevicelistinfos takes none but gets one.
void TestRouterCommands::command_url_rejects_misuse()
{
    const QString base = QStringLiteral("http://127.0.0.1:1");
    QVERIFY_THROWS_EXCEPTION(KivaroError, command_url(base, "getcolordefaults", {}, "s"));
    QVERIFY_THROWS_EXCEPTION(KivaroError, command_url(base, "getdeviceinfos", {}, "s"));
    QVERIFY_THROWS_EXCEPTION(KivaroError, command_url(base, "setsimpleonoff", {"a"}, "s"));
    QVERIFY_THROWS_EXCEPTION(KivaroError, command_url(base, "getdevicelistinfos", {"extra"}, "s"));
}

// The router decodes the identifier back to the one it gave: no parameter
// was added, none replaced.
void TestRouterCommands::hostile_identifier_stays_one_value()
{
    Simulator sim(Options{}, scenario_xml);
    log_in(sim);
    const QString hostile = QStringLiteral("x&sid=0&param=253#f%41+");

    // The two devices differ in state, so 0 can only be right for the tricky one and 1 for the
    // other. Had the identifier been split at its &, the router would have seen ain=x and a second
    // sid.
    QCOMPARE(::read_deviceinfos(m_session, m_io, hostile, "state"), QStringLiteral("0"));
    QCOMPARE(::read_deviceinfos(m_session, m_io, kaffee, "state"), QStringLiteral("1"));
    // Two reads, two requests: neither was refused and repeated after a new login.
    QCOMPARE(request_targets(sim).size(), 2);
}

// The rows pin down one rule: the first element of that name in document order decides, at
// whatever depth, and its value is the text before its first child. No text there means not found,
// and the expected column is then ignored.
void TestRouterCommands::read_deviceinfos_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("expected");

    QTest::newRow("first in document order, deeper than a later one")
        << 200 << device_reply("<switch><state>1</state></switch><state>0</state>") << "state"
        << true << "1";
    QTest::newRow("several at one depth") << 200
                                          << device_reply("<a><state>0</state></a>"
                                                          "<b><state>1</state></b>")
                                          << "state" << true << "0";
    QTest::newRow("root itself") << 200 << "<state>root<state>inner</state></state>"
                                 << "state" << true << "root";
    QTest::newRow("text up to the first child only")
        << 200 << device_reply("<name>vor<x/>nach</name>") << "name" << true << "vor";
    QTest::newRow("blanks kept") << 200 << device_reply("<state>\n\t\t1\n\t</state>") << "state"
                                 << true << "\n\t\t1\n\t";
    QTest::newRow("escapes resolved")
        << 200 << device_reply("<name>A &amp; B &lt;b&gt;</name>") << "name" << true << "A & B <b>";
    QTest::newRow("exact name, case counts")
        << 200 << device_reply("<State>1</State><state>0</state>") << "state" << true << "0";
    QTest::newRow("missing") << 200 << device_reply("<switch><mode>auto</mode></switch>") << "state"
                             << false << "";
    QTest::newRow("empty element") << 200 << device_reply("<state/>") << "state" << false << "";
    // The search stops at the first match even when it is empty. Going on to the next state would
    // report 1 here.
    QTest::newRow("empty first, text later")
        << 200 << device_reply("<state></state><state>1</state>") << "state" << false << "";
    QTest::newRow("child first, no text")
        << 200 << device_reply("<hkr><tsoll>42</tsoll></hkr>") << "hkr" << false << "";
    // The status is not judged by a read: a body that parses is used, even with a 500.
    QTest::newRow("error status, well-formed body")
        << 500 << device_reply("<state>1</state>") << "state" << true << "1";
    QTest::newRow("router's own device reply")
        << 200 << QString::fromUtf8(read_fixture("base/device_txbusy.xml")) << "txbusy" << true
        << "1";
}

void TestRouterCommands::read_deviceinfos()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, name);
    QFETCH(bool, found);
    QFETCH(QString, expected);

    Simulator sim(Options{}, scenario_xml);
    log_in(sim);
    sim.set_fault("getdeviceinfos", Fault{status, body.toStdString(), false, false});

    const std::optional<QString> text = ::read_deviceinfos(m_session, m_io, kaffee, name);
    QCOMPARE(text.has_value(), found);
    // Reading an empty optional is undefined. The comparison above has already left the function
    // if found and has_value() differ, so the access is valid here.
    if (found)
        QCOMPARE(*text, expected);
}

void TestRouterCommands::read_deviceinfos_sends_each_time()
{
    Simulator sim(Options{}, scenario_xml);
    log_in(sim);
    QCOMPARE(::read_deviceinfos(m_session, m_io, kaffee, "state"), QStringLiteral("1"));
    send_switchcmd(m_session, m_io, "setswitchtoggle", {kaffee});
    // The toggle between the reads changes the router's state from 1 to 0. A remembered first
    // reply would still say 1, and the count of three shows that each read went out.
    QCOMPARE(::read_deviceinfos(m_session, m_io, kaffee, "state"), QStringLiteral("0"));
    QCOMPARE(request_targets(sim).size(), 3);
}

// The network column chooses the exception: true for a reply that never arrived whole and must
// raise NetworkError, false for one that arrived but is not usable XML and must raise ReplyError.
void TestRouterCommands::bad_replies_fail_cleanly_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("network");

    const std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                             "<title>Fehler</title></head><body>Interner Fehler<br></body></html>";
    QTest::newRow("HTML error page") << Fault{500, html, false, false} << false;
    QTest::newRow("plain text") << Fault{200, "inval\n", false, false} << false;
    QTest::newRow("empty body") << Fault{200, "", false, false} << false;
    // The wanted state comes before the error in this row and the two after it. The reply must
    // therefore be parsed to its end before a value is returned, not just up to the first match.
    QTest::newRow("two root elements")
        << Fault{200, "<device><state>1</state></device><device/>", false, false} << false;
    QTest::newRow("repeated attribute")
        << Fault{200, "<device a=\"1\" a=\"2\"><state>1</state></device>", false, false} << false;
    QTest::newRow("unclosed") << Fault{200, "<device><state>1</state>", false, false} << false;
    QTest::newRow("cut off half way") << Fault{200, "", false, true} << true;
    QTest::newRow("silent router") << Fault{200, "", true, false} << true;
    // The document is well-formed and holds a state, so only its size can fail it: 17 MiB of
    // blanks against a limit of 16. Going over the limit counts as a network error.
    QTest::newRow("over 16 MiB") << Fault{200,
                                          "<device><state>1</state>" +
                                              std::string(17 * 1024 * 1024, ' ') + "</device>",
                                          false,
                                          false}
                                 << true;
}

void TestRouterCommands::bad_replies_fail_cleanly()
{
    QFETCH(Fault, fault);
    QFETCH(bool, network);

    Simulator sim(Options{}, scenario_xml);
    log_in(sim);
    sim.set_fault("getdeviceinfos", fault);

    QElapsedTimer clock;
    // Started after the login, so only the failing read is timed.
    clock.start();
    if (network)
        QVERIFY_THROWS_EXCEPTION(NetworkError,
                                 ::read_deviceinfos(m_session, m_io, kaffee, "state"));
    else
        QVERIFY_THROWS_EXCEPTION(ReplyError, ::read_deviceinfos(m_session, m_io, kaffee, "state"));
    // The inactivity limit of the test router is two seconds.
    QVERIFY(clock.elapsed() < 5000);
    // A failed read is not tried again.
    QCOMPARE(request_targets(sim).size(), 1);
}

// Entities are never expanded: the reply is rejected or its text stays small.
void TestRouterCommands::billion_laughs_stays_inert()
{
    Simulator sim(Options{}, scenario_xml);
    log_in(sim);
    sim.set_fault("getdeviceinfos", Fault{200, billion_laughs(), false, false});

    QElapsedTimer clock;
    clock.start();
    // Both outcomes pass: a ReplyError is swallowed, and a returned text has to be far shorter
    // than the expansion. An exception of another type is not caught and fails the test. The time
    // limit below catches a parser that expands first and rejects afterwards.
    try {
        const std::optional<QString> text = ::read_deviceinfos(m_session, m_io, kaffee, "state");
        QVERIFY(!text || text->size() < 100);
    } catch (const ReplyError&) {
    }
    QVERIFY(clock.elapsed() < 2000);
}

// An empty thrown column means that no exception is expected. The newer flag matters for status
// 400 alone; the last row shows that a 500 is a refusal even for a newer command.
void TestRouterCommands::error_status_ends_the_command_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("newer");
    QTest::addColumn<QString>("thrown");

    QTest::newRow("success") << 200 << false << QString();
    QTest::newRow("newer command, success") << 200 << true << QString();
    QTest::newRow("400 refuses") << 400 << false << "refused";
    QTest::newRow("400 of a newer command: not supported") << 400 << true << "not supported";
    QTest::newRow("500 of a newer command refuses") << 500 << true << "refused";
}

// Only where the command is a newer one does a 400 say that the firmware
// lacks it; every error status ends the command, after the reply is logged.
void TestRouterCommands::error_status_ends_the_command()
{
    QFETCH(int, status);
    QFETCH(bool, newer);
    QFETCH(QString, thrown);
    Simulator sim(Options{}, scenario_xml);
    log_in(sim);
    // Without a fault the simulator answers by itself, so the success rows go through a real
    // toggle.
    if (status != 200)
        sim.set_fault("setswitchtoggle", Fault{status, "", false, false});

    QString caught;
    try {
        send_checked_command(m_session,
                             m_io,
                             "setswitchtoggle",
                             {kaffee},
                             "Kaffee",
                             kaffee,
                             newer ? BadRequest::not_supported : BadRequest::refused);
    } catch (const CommandNotSupported&) {
        caught = QStringLiteral("not supported");
    } catch (const CommandRefused&) {
        caught = QStringLiteral("refused");
    }
    QCOMPARE(caught, thrown);
    // Checked for success and failure alike: the line with name and identifier must be in the
    // output even when the command threw.
    QVERIFY2(text_of(m_out).contains(QStringLiteral("Kaffee 11657 0240192")),
             qPrintable(text_of(m_out)));
}

void TestRouterCommands::expired_session_is_renewed_once()
{
    Options options;
    // The two temperature reads below use up the session, so the toggle after them is the first
    // command to get a 403.
    options.expire_after_requests = 2;
    options.firmware = routersim::Firmware::v8x;
    Simulator sim(options, scenario_xml);
    log_in(sim);
    const QString first_sid = m_session.sid;
    send_switchcmd(m_session, m_io, "gettemperature", {kaffee});
    send_switchcmd(m_session, m_io, "gettemperature", {kaffee});
    sim.clear_requests();

    const HttpReply reply = send_switchcmd(m_session, m_io, "setswitchtoggle", {kaffee});

    QCOMPARE(reply.status, 200L);
    // The refused attempt must not have switched anything. One toggle turns 1 into 0; if both
    // attempts had taken effect, the state would be back at 1.
    QCOMPARE(reply.body, QByteArray("0\n"));
    QCOMPARE(sim.device_state(kaffee.toStdString()), "0");
    QVERIFY(m_session.sid != first_sid);
    QVERIFY(m_session.sid != no_session_id);
    const QString toggle = command_page + "setswitchtoggle&ain=11657%200240192&sid=";
    const QStringList sent = request_targets(sim);
    // The refused toggle, the request for the challenge, the answer to it, and the toggle again
    // with the new session ID.
    QCOMPARE(sent.size(), 4);
    QCOMPARE(sent[0], toggle + first_sid);
    // The same PBKDF2 exchange as at start-up.
    QCOMPARE(sent[1], QStringLiteral("/login_sid.lua?version=2"));
    // The expected answer is worked out apart from the session code, from the default challenge
    // that the simulator also uses here. Its $ separators must be sent as %24.
    const std::string response =
        *routersim::expected_pbkdf2_response(routersim::Options{}.pbkdf2_challenge, "Passwort");
    QCOMPARE(sent[2],
             "/login_sid.lua?version=2&username=Username&response=" +
                 QString::fromStdString(response).replace(u'$', QLatin1String("%24")));
    QCOMPARE(sent[3], toggle + m_session.sid);

    // The new session carries the next command without another login.
    sim.clear_requests();
    // This is the second command of the new session, the repeated toggle being its first, so it
    // still fits the limit of two.
    QCOMPARE(::read_deviceinfos(m_session, m_io, kaffee, "state"), QStringLiteral("0"));
    QCOMPARE(request_targets(sim).size(), 1);
}

// With refused set, the router gets another password and login_fault is not used. Otherwise the
// password stays right and the login page itself fails.
void TestRouterCommands::failed_renewal_ends_command_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<Fault>("login_fault");
    QTest::newRow("password changed on the router") << true << Fault{};
    QTest::newRow("login page not XML") << false << Fault{200, "<html>", false, false};
    QTest::newRow("login page silent") << false << Fault{200, "", true, false};
}

void TestRouterCommands::failed_renewal_ends_command()
{
    QFETCH(bool, refused);
    QFETCH(Fault, login_fault);

    Simulator sim(Options{}, scenario_xml);
    log_in(sim);
    const QString old_sid = m_session.sid;
    if (refused) {
        Options changed;
        changed.password = "Neues-Passwort";
        sim.set_options(changed);
    } else {
        sim.set_fault("login", login_fault);
    }
    // Last step of the set-up: from here on the old session ID gets a 403, which starts the
    // renewal that has been made to fail.
    sim.expire_sessions();

    // The rows fail for different reasons and with different exception types, so the test asks for
    // the common base only.
    QVERIFY_THROWS_EXCEPTION(KivaroError,
                             send_switchcmd(m_session, m_io, "setswitchtoggle", {kaffee}));

    // A failed renewal leaves the old session ID in place and does not clear it.
    QCOMPARE(m_session.sid, old_sid);
    QCOMPARE(sim.device_state(kaffee.toStdString()), "1");
    const QStringList sent = request_targets(sim);
    QCOMPARE(sent.count(command_page + "setswitchtoggle&ain=11657%200240192&sid=" + old_sid), 1);
    // Together with the line above: the command went out once, with the old ID, and was not
    // repeated after the failed login.
    QCOMPARE(sent.filter("switchcmd=").size(), 1);
    // The word searched for is part of both the old and the new password, so neither may turn up
    // in the output.
    QVERIFY(!QString::fromStdString(m_out.str() + m_err.str()).contains("Passwort"));
}

// A router that answers 403 to every command gets one new login per command
// and its second 403 back, never a loop of logins.
void TestRouterCommands::never_more_than_one_renewal()
{
    Simulator sim(Options{}, scenario_xml);
    log_in(sim);
    sim.set_fault("setswitchtoggle", Fault{403, "", false, false});

    const HttpReply reply = send_switchcmd(m_session, m_io, "setswitchtoggle", {kaffee});

    QCOMPARE(reply.status, 403L);
    const QStringList sent = request_targets(sim);
    // Two attempts at the command and two requests for one login. The fault outlasts the login, so
    // the second attempt is refused as well and its 403 is handed back as a reply, not thrown.
    QCOMPARE(sent.size(), 4);
    QCOMPARE(sent.filter("switchcmd=setswitchtoggle").size(), 2);
    QCOMPARE(sent.filter("/login_sid.lua").size(), 2);
    QCOMPARE(sim.device_state(kaffee.toStdString()), "1");
}

// A 403 that a new login does not cure refuses the user's rights, not the
// session: for a while, commands get no new login and end as refused.
void TestRouterCommands::lasting_refusal_pauses_renewals()
{
    Simulator sim(Options{}, scenario_xml);
    log_in(sim);
    sim.set_fault("setswitchtoggle", Fault{403, "", false, false});
    QCOMPARE(send_switchcmd(m_session, m_io, "setswitchtoggle", {kaffee}).status, 403L);
    QCOMPARE(request_targets(sim).filter("/login_sid.lua").size(), 2);
    sim.clear_requests();

    // The new login itself worked, so this is the renewed session ID, and the next command is sent
    // with it.
    const QString sid = m_session.sid;
    QVERIFY_THROWS_EXCEPTION(
        CommandRefused,
        send_checked_command(
            m_session, m_io, "setswitchtoggle", {kaffee}, "K", kaffee, BadRequest::refused));
    QCOMPARE(request_targets(sim),
             QStringList{command_page + "setswitchtoggle&ain=11657%200240192&sid=" + sid});
    const QString errors = text_of(m_err);
    // One line covers both refused commands: the pause is reported when it starts and not again
    // for the command that falls into it.
    QCOMPARE(errors.count(u'\n'), 1);
    QVERIFY2(errors.contains(QStringLiteral("no new login for 60 s")), qPrintable(errors));
    // Commands the router does not refuse go on as usual meanwhile.
    QCOMPARE(::read_deviceinfos(m_session, m_io, kaffee, "state"), QStringLiteral("1"));
    QCOMPARE(request_targets(sim).size(), 2);

    // Once the pause is over, a refusal gets one new login again.
    m_session.renewal_pause_seconds = 1;
    QTest::qWait(1100);
    sim.clear_requests();
    QCOMPARE(send_switchcmd(m_session, m_io, "setswitchtoggle", {kaffee}).status, 403L);
    QCOMPARE(request_targets(sim).filter("/login_sid.lua").size(), 2);
    QCOMPARE(sim.device_state(kaffee.toStdString()), "1");
}

// Each refused login counts at the router towards blocking all logins: after
// one refused new login, later 403s get no new login for a while.
void TestRouterCommands::refused_renewal_pauses_renewals()
{
    Simulator sim(Options{}, scenario_xml);
    log_in(sim);
    const QString old_sid = m_session.sid;
    Options changed;
    changed.password = "Neues-Passwort";
    sim.set_options(changed);
    sim.expire_sessions();

    // When the login is refused, send_switchcmd throws by itself. This differs from a 403 that
    // remains after a good login, which it returns.
    QVERIFY_THROWS_EXCEPTION(CommandRefused,
                             send_switchcmd(m_session, m_io, "setswitchtoggle", {kaffee}));
    // Filtering on the user name counts login attempts only and leaves out the request that
    // fetches the challenge.
    QCOMPARE(request_targets(sim).filter("/login_sid.lua?version=2&username=").size(), 1);
    const QString errors = text_of(m_err);
    QCOMPARE(errors.count(u'\n'), 1);
    QVERIFY2(errors.contains(QStringLiteral("refused a new login; no new login for 60 s")),
             qPrintable(errors));
    sim.clear_requests();

    const QString state_request =
        command_page + "getdeviceinfos&ain=11657%200240192&sid=" + old_sid;
    // During the pause the 403 comes straight back to the caller. Three commands make three
    // requests with the old session ID, no login among them and no further line in the error
    // output.
    for (int command = 0; command < 3; ++command)
        QCOMPARE(send_switchcmd(m_session, m_io, "getdeviceinfos", {kaffee}).status, 403L);
    QCOMPARE(request_targets(sim), QStringList(3, state_request));
    QCOMPARE(m_session.sid, old_sid);
    QCOMPARE(text_of(m_err), errors);

    // Once the pause is over, a 403 gets one new login again.
    m_session.renewal_pause_seconds = 1;
    QTest::qWait(1100);
    sim.clear_requests();
    // The router still has the other password, so the one new attempt is refused again and the
    // command throws as it did at first.
    QVERIFY_THROWS_EXCEPTION(CommandRefused,
                             send_switchcmd(m_session, m_io, "getdeviceinfos", {kaffee}));
    QCOMPARE(request_targets(sim).filter("/login_sid.lua?version=2&username=").size(), 1);
    QCOMPARE(sim.device_state(kaffee.toStdString()), "1");
}

QTEST_GUILESS_MAIN(TestRouterCommands)
#include "test_router_commands.moc"
