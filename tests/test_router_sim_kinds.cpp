/*
 * Runs a simulated router in process and checks over HTTP how it handles blinds, switch groups,
 * heating groups, sensors and a Zigbee lamp. Each test starts a simulator of its own, then builds
 * a Client on it, whose constructor logs in and keeps the session id for later commands. Commands
 * go through the web interface; results are read back through getdeviceinfos, straight from the
 * simulator object, or both, so that stored state and reported state are each covered. The
 * simulator must be started before the Client is built and must outlive it. Nothing carries over
 * between tests or data rows.
 */
#include "router/http_client.h"
#include "router/router_commands.h"
#include "router_sim.h"
#include "support/router_support.h"

#include <QTest>

using routersim::Options;
using routersim::Simulator;

namespace {

// Identifiers of the demo household.
const QString kaffeemaschine = QStringLiteral("11657 0240192");
const QString fernseher = QStringLiteral("11657 0240193");
const QString wohnzimmer_heizung = QStringLiteral("09995 0523646");
const QString bad_heizung = QStringLiteral("09995 0517495");
// Group identifiers contain no space, so the tests put them into URLs without in_url().
const QString heizungen = QStringLiteral("grp303E4F-3F7D9BE07");
const QString steckdosen = QStringLiteral("grp303E4F-3F7D9BE08");
const QString rollladen = QStringLiteral("14276 0531287-1");
const QString leselampe = QStringLiteral("Z44E2F8FFFE4CCB0501");

// The first login reply carries the session, so the tests need no login.
Simulator started_demo()
{
    Options options;
    options.sid_on_first_reply = true;
    // The household comes from the shared demo.xml, so the starting values the tests expect (a
    // group that is on, a target of 42) depend on that file.
    Simulator sim =
        Simulator::from_file(options, scenario_path(QStringLiteral("demo.xml")).toStdString());
    sim.start();
    return sim;
}

// A minimal web client with one session. It copies the base address and keeps no reference to the
// simulator, so it cannot notice when the simulator is gone.
class Client
{
public:
    explicit Client(const Simulator& sim)
        : m_base(QString::fromStdString(sim.base_url()))
    {
        // get() already uses m_base here, which works because m_base is set in the initialiser
        // list. If the reply has no SID, m_sid stays empty and the failure only shows up in later
        // commands.
        const HttpReply login = get(QStringLiteral("/login_sid.lua"));
        m_sid = first_element_text(reply_text(login), QStringLiteral("SID")).value_or(QString());
    }

    // `query` follows switchcmd: "setblind&ain=...&target=open".
    HttpReply command(const QString& query) const
    {
        return get(QStringLiteral("/webservices/homeautoswitch.lua?switchcmd=") + query +
                   QStringLiteral("&sid=") + m_sid);
    }

    // Fetches the device's XML and picks out one element. The fallback "(none)" lets a test tell
    // an absent element from an empty one; the HTTP status is not looked at.
    QString device_info(const QString& ain, const QString& element) const
    {
        const HttpReply reply = command(QStringLiteral("getdeviceinfos&ain=") + in_url(ain));
        return first_element_text(reply_text(reply), element).value_or(QStringLiteral("(none)"));
    }

    // Takes the string by value because replace() changes it in place. Only spaces are escaped:
    // "14276 0531287-1" becomes "14276%200531287-1".
    static QString in_url(QString ain) { return ain.replace(u' ', QStringLiteral("%20")); }

private:
    HttpReply get(const QString& target) const { return http_get(m_base + target, HttpOptions{}); }

    QString m_base;
    QString m_sid;
};

std::string text(const QString& value)
{
    return value.toStdString();
}

} // namespace

// Qt Test runs the private slots and pairs each one with the slot of the same name plus "_data",
// calling it once per row. Renaming one of a pair means renaming the other.
class TestRouterSimKinds : public QObject
{
    Q_OBJECT

private slots:
    void setblind_data();
    void setblind();
    void setblind_refused_data();
    void setblind_refused();
    void switch_group_switches_its_members_data();
    void switch_group_switches_its_members();
    void heating_group_sets_its_members();
    void readouts_of_new_kinds_data();
    void readouts_of_new_kinds();
    void zigbee_lamp_takes_onoff_and_level();
};

// The level column is the percentage scaled to 0..255, so 40 percent is 40 * 255 / 100 = 102.
// Refused targets expect the values set before the command.
void TestRouterSimKinds::setblind_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("percentage");
    QTest::addColumn<QString>("level");

    QTest::newRow("open") << "open" << 200 << "0"
                          << "0";
    QTest::newRow("close") << "close" << 200 << "100"
                           << "255";
    QTest::newRow("stop where it is") << "stop" << 200 << "40"
                                      << "102";
    QTest::newRow("unknown target") << "up" << 400 << "40"
                                    << "102";
    // The parameter is still sent, as "&target=" with an empty value, and is refused like an
    // unknown word.
    QTest::newRow("no target") << "" << 400 << "40"
                               << "102";
}

void TestRouterSimKinds::setblind()
{
    QFETCH(QString, target);
    QFETCH(int, status);
    QFETCH(QString, percentage);
    QFETCH(QString, level);
    const Simulator sim = started_demo();
    const Client router(sim);
    const QString ain = Client::in_url(rollladen);
    // Starting at 40 keeps the outcomes apart: open gives 0, close gives 100, and stop or a
    // refusal leaves 40. From 0 or 100, one of the moves would look like no change.
    QCOMPARE(router.command("setlevelpercentage&ain=" + ain + "&level=40.0").status, 200);

    const HttpReply reply = router.command("setblind&ain=" + ain + "&target=" + target);
    QCOMPARE(reply.status, long(status));
    // The body is expected to be empty for refused targets as well as for accepted ones.
    QCOMPARE(reply.body, QByteArray());
    QCOMPARE(router.device_info(rollladen, QStringLiteral("levelpercentage")), percentage);
    QCOMPARE(router.device_info(rollladen, QStringLiteral("level")), level);
    QCOMPARE(sim.level_percentage(text(rollladen)), text(percentage));
}

void TestRouterSimKinds::setblind_refused_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("ain");
    QTest::addColumn<int>("status");

    QTest::newRow("old firmware does not know it") << "old"
                                                   << "b-1" << 400;
    // The accepting case, with the same blind and command as the row above, so that the firmware
    // alone accounts for the 400 there.
    QTest::newRow("7.5x knows it") << "7.5x"
                                   << "b-1" << 200;
    // The lamp has the same levelcontrol block as the blind, so a level alone must not be enough
    // for setblind.
    QTest::newRow("a lamp is no blind") << "8.x"
                                        << "l-1" << 400;
    QTest::newRow("unknown device") << "8.x"
                                    << "x-1" << 400;
}

void TestRouterSimKinds::setblind_refused()
{
    QFETCH(QString, firmware);
    QFETCH(QString, ain);
    QFETCH(int, status);
    const QString level =
        QStringLiteral("<levelcontrol><level>0</level><levelpercentage>0</levelpercentage>"
                       "</levelcontrol>");
    // Built inline because the firmware changes per row. Both devices start at 0, so a close that
    // takes effect is visible as 100.
    const QString household =
        "<scenario firmware=\"" + firmware +
        "\"><devicelist version=\"1\"><device identifier=\"b-1\" functionbitmask=\"335888\">"
        "<present>1</present><name>Rollladen</name><blind><mode>manuell</mode></blind>" +
        level +
        "</device><device identifier=\"l-1\" functionbitmask=\"237572\"><present>1</present>"
        "<name>Lampe</name><simpleonoff><state>1</state></simpleonoff>" +
        level + "</device></devicelist></scenario>";
    Simulator sim(Options{.sid_on_first_reply = true}, household.toStdString());
    sim.start();
    const Client router(sim);

    QCOMPARE(router.command("setblind&ain=" + ain + "&target=close").status, long(status));
    // Only the accepted row may move the blind; the lamp has to stay at 0 in every row, including
    // the one that addresses it.
    QCOMPARE(sim.level_percentage("b-1"), std::string(status == 200 ? "100" : "0"));
    QCOMPARE(sim.level_percentage("l-1"), std::string("0"));
}

// The onoff column holds the whole query fragment, because setswitchtoggle takes no such parameter
// and needs an empty one.
void TestRouterSimKinds::switch_group_switches_its_members_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("onoff");
    QTest::addColumn<QString>("state");

    // The toggle applies to the group's state, not to each member: the group goes from on to off
    // and both members follow. Flipping members one by one would turn fernseher from 0 to 1.
    QTest::newRow("toggle") << "setswitchtoggle"
                            << ""
                            << "0";
    QTest::newRow("simpleonoff toggle") << "setsimpleonoff"
                                        << "&onoff=2"
                                        << "0";
    QTest::newRow("simpleonoff on") << "setsimpleonoff"
                                    << "&onoff=1"
                                    << "1";
    QTest::newRow("simpleonoff off") << "setsimpleonoff"
                                     << "&onoff=0"
                                     << "0";
}

// The group starts on with one member on and one off; a command leaves
// both members in the group's new state, and only them.
void TestRouterSimKinds::switch_group_switches_its_members()
{
    QFETCH(QString, command);
    QFETCH(QString, onoff);
    QFETCH(QString, state);
    const Simulator sim = started_demo();
    const Client router(sim);
    const QString terrasse = QStringLiteral("11657 0377061");
    // Guards the starting point: were fernseher already on, the "on" row would prove nothing about
    // it.
    QCOMPARE(sim.device_state(text(fernseher)), std::string("0"));

    QCOMPARE(router.command(command + "&ain=" + steckdosen + onoff).status, 200);
    for (const QString& ain : {steckdosen, kaffeemaschine, fernseher})
        QCOMPARE(sim.device_state(text(ain)), text(state));
    QCOMPARE(router.device_info(fernseher, QStringLiteral("state")), state);
    // This socket is outside the group. The "on" row is the one where a stray switch would show
    // here, as a 1.
    QCOMPARE(sim.device_state(text(terrasse)), std::string("0"));
}

void TestRouterSimKinds::heating_group_sets_its_members()
{
    const Simulator sim = started_demo();
    const Client router(sim);
    const QString schlafzimmer = QStringLiteral("13979 0878454");

    // The group starts at 42, so 40 is a real change. It is sent as "40.0" and stored as "40".
    const HttpReply reply = router.command("sethkrtsoll&ain=" + heizungen + "&param=40.0");
    QCOMPARE(reply.status, 200);
    for (const QString& ain : {heizungen, wohnzimmer_heizung, bad_heizung})
        QCOMPARE(sim.tsoll(text(ain)), std::string("40"));
    // This thermostat is not in the group and keeps its own target.
    QCOMPARE(sim.tsoll(text(schlafzimmer)), std::string("36"));

    QCOMPARE(router.command("sethkrtsoll&ain=" + heizungen + "&param=253").status, 200);
    QCOMPARE(router.command("gethkrtsoll&ain=" + Client::in_url(bad_heizung)).body,
             QByteArray("253\n"));
    // 253 was accepted above, while 99 is refused and must leave the earlier 253 in place.
    QCOMPARE(router.command("sethkrtsoll&ain=" + heizungen + "&param=99").status, 400);
    QCOMPARE(sim.tsoll(text(wohnzimmer_heizung)), std::string("253"));
}

void TestRouterSimKinds::readouts_of_new_kinds_data()
{
    QTest::addColumn<QString>("ain");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("value");

    QTest::newRow("meter reading") << "15282 0736104-1"
                                   << "energy"
                                   << "19025000";
    QTest::newRow("meter battery") << "15282 0736104-1"
                                   << "battery"
                                   << "100";
    QTest::newRow("contact open") << "15282 0249257-1"
                                  << "state"
                                  << "1";
    // Identifiers with and without "-1" are separate entries: the contact's state is read from the
    // unit, its battery from the device. The next row checks that the unit does not report the
    // battery too.
    QTest::newRow("contact's battery on its device") << "15282 0249257"
                                                     << "battery"
                                                     << "100";
    QTest::newRow("no battery on the unit") << "15282 0249257-1"
                                            << "battery"
                                            << "(none)";
    QTest::newRow("302 battery") << "13979 0878454"
                                 << "battery"
                                 << "70";
    QTest::newRow("302 temperature") << "13979 0878454"
                                     << "celsius"
                                     << "190";
    QTest::newRow("shutter alert") << rollladen << "state"
                                   << "0";
    QTest::newRow("group state") << steckdosen << "state"
                                 << "1";
    QTest::newRow("heating group target") << heizungen << "tsoll"
                                          << "42";
}

void TestRouterSimKinds::readouts_of_new_kinds()
{
    QFETCH(QString, ain);
    QFETCH(QString, element);
    QFETCH(QString, value);
    const Simulator sim = started_demo();
    const Client router(sim);
    QCOMPARE(router.device_info(ain, element), value);
}

// The lamp accepts toggling through setsimpleonoff with onoff=2 but refuses setswitchtoggle,
// whereas the switch group takes both.
void TestRouterSimKinds::zigbee_lamp_takes_onoff_and_level()
{
    const Simulator sim = started_demo();
    const Client router(sim);
    const QString ain = QStringLiteral("&ain=") + leselampe;

    QCOMPARE(router.command("setsimpleonoff" + ain + "&onoff=2").status, 200);
    QCOMPARE(sim.device_state(text(leselampe)), std::string("1"));
    QCOMPARE(router.command("setsimpleonoff" + ain + "&onoff=0").status, 200);
    QCOMPARE(sim.device_state(text(leselampe)), std::string("0"));
    QCOMPARE(router.command("setlevelpercentage" + ain + "&level=80.0").status, 200);
    // 80 percent of 255 is 204.
    QCOMPARE(router.device_info(leselampe, QStringLiteral("level")), QStringLiteral("204"));
    QCOMPARE(router.command("setswitchtoggle" + ain).status, 400);
}

// Provides a main() without a GUI application, so no display is needed. The moc include after it
// is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestRouterSimKinds)
#include "test_router_sim_kinds.moc"
