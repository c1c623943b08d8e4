/*
 * Sends commands to a simulated router household and checks the reply status, the body and the
 * state left behind, for timed heating modes, lamp colours, plug readings, statistics and
 * routines. Each test except the one over HTTP builds a fresh TestHousehold from an XML scenario,
 * so no state passes from one test or data row to the next. Commands go in through run(), and
 * effects are read back with further commands rather than from the household's insides. Time is a
 * plain field that the household reads through a callback, so a test moves the clock by assigning
 * it. Statistics replies are parsed into series whose first value is the newest, and many index
 * checks rest on that order.
 */
#include "household.h"
#include "router/lamp.h"
#include "router/statistics.h"
#include "router_sim.h"
#include "support/router_support.h"

#include <QTest>

#include <algorithm>
#include <cstring>
#include <httplib.h>
#include <pugixml.hpp>
#include <string>

using routersim::Household;
using routersim::Params;
using routersim::Reply;

namespace {

// Sunday, 7 January 2024, 12:00 UTC.
constexpr std::int64_t noon = 1704628800;

// These must match the identifier attributes in the scenario, as they are sent as ain. plug is
// present and on, plug_off is present and off, and plug_away is not present and has empty
// readings.
const std::string plug = "11657 0240192";
const std::string plug_off = "11657 0240193";
const std::string plug_away = "11657 0250117";
// thermostat has boost and window fields in its hkr element. old_thermostat has only tsoll there,
// and the refusal of boost in timed_modes_data rests on that.
const std::string thermostat = "09995 0523646";
const std::string old_thermostat = "11959 0171328";
// The tests see current_mode 1 after setcolor and 4 after setcolortemperature. lamp has
// supported_modes 5, which is 1 + 4, so it takes both commands; white_lamp has 4 and takes no
// colour.
const std::string lamp = "13077 0016519-1";
const std::string white_lamp = "13077 0016520-1";
const std::string button = "09995 0742150";

// Devices of the kinds the commands are for, each with only what they need.
const char scenario[] = R"(<scenario stats-seed="7">
<devicelist version="1">
<device identifier="11657 0240192" id="16" productname="FRITZ!DECT 200"><present>1</present><name>Kaffeemaschine</name><switch><state>1</state></switch><powermeter><voltage>230950</voltage><power>2310</power><energy>48210</energy></powermeter><temperature><celsius>215</celsius></temperature></device>
<device identifier="11657 0240193" id="17" productname="FRITZ!DECT 200"><present>1</present><name>Fernseher</name><switch><state>0</state></switch><powermeter><voltage>231120</voltage><power>0</power><energy>15873</energy></powermeter><temperature><celsius>220</celsius></temperature></device>
<device identifier="11657 0250117" id="24" productname="FRITZ!DECT 200"><present>0</present><name>Gartenpumpe</name><switch><state/></switch><powermeter><voltage/><power/><energy/></powermeter><temperature><celsius/></temperature></device>
<device identifier="09995 0523646" id="19" productname="FRITZ!DECT 301"><present>1</present><name>Wohnzimmer</name><temperature><celsius>215</celsius></temperature><hkr><tsoll>42</tsoll><windowopenactiv>0</windowopenactiv><windowopenactiveendtime>0</windowopenactiveendtime><boostactive>0</boostactive><boostactiveendtime>0</boostactiveendtime></hkr></device>
<device identifier="11959 0171328" id="21" productname="Comet DECT"><present>1</present><name>Kinderzimmer</name><temperature><celsius>205</celsius></temperature><hkr><tsoll>38</tsoll></hkr></device>
<device identifier="13077 0016519-1" id="2001" productname="FRITZ!DECT 500"><present>1</present><name>Stehlampe</name><simpleonoff><state>1</state></simpleonoff><colorcontrol supported_modes="5" current_mode="4" fullcolorsupport="1" mapped="1"><hue></hue><saturation></saturation><unmapped_hue></unmapped_hue><unmapped_saturation></unmapped_saturation><temperature>2800</temperature></colorcontrol></device>
<device identifier="13077 0016520-1" id="2002" productname="FRITZ!DECT 500"><present>1</present><name>Flurlampe</name><simpleonoff><state>1</state></simpleonoff><colorcontrol supported_modes="4" current_mode="4"><hue></hue><saturation></saturation><temperature>2700</temperature></colorcontrol></device>
<device identifier="09995 0742150" id="22" productname="FRITZ!DECT 440"><present>1</present><name>Flur Taster</name><temperature><celsius>198</celsius></temperature><humidity><rel_humidity>47</rel_humidity></humidity></device>
</devicelist>
</scenario>)";

// A household whose clock the test sets.
struct TestHousehold
{
    explicit TestHousehold(const std::string& xml = scenario)
        : household(xml)
    {
        // The callback keeps this, so a TestHousehold must stay where it was built: a copied or
        // moved one would still read the clock of the first object. It is set in the constructor
        // body, when now has its value; now is declared after household and is therefore
        // initialised after it.
        household.set_clock([this] { return now; });
    }

    // `query` is "key=value&..." as on the wire, without switchcmd and sid.
    Reply run(const std::string& command, const std::string& query = "")
    {
        return household.run(command, routersim::parse_query(query, false));
    }

    // Asks for the device anew at each call, so the result reflects the current value of now. The
    // path starts below the root element of the reply, as in "hkr/boostactive". An element that is
    // missing and one without text both give an empty string.
    std::string info(const std::string& ain, const char* path)
    {
        const Reply reply = run("getdeviceinfos", "ain=" + ain);
        pugi::xml_document document;
        // An empty body does not parse either, so a refused request shows up as this text and
        // cannot pass for an empty element.
        if (!document.load_string(reply.body.c_str()))
            return "not XML";
        return document.document_element().first_element_by_path(path).text().get();
    }

    // Works like info() for an attribute. An empty reply, a missing element and a missing
    // attribute all give an empty string, because pugixml's null handles can be read.
    std::string attribute(const std::string& ain, const char* path, const char* name)
    {
        pugi::xml_document document;
        document.load_string(run("getdeviceinfos", "ain=" + ain).body.c_str());
        return document.document_element().first_element_by_path(path).attribute(name).value();
    }

    // Parses the reply against the simulated time, not the system's, so the series are placed on
    // the same clock that produced them. Use it only where a 200 is expected; refusals are checked
    // with run().
    DeviceStats stats(const std::string& ain)
    {
        const Reply reply = run("getbasicdevicestats", "ain=" + ain);
        // QCOMPARE cannot be used here, since on failure it returns without a value and this
        // function has to return one. qFatal ends the whole test program instead.
        if (reply.status != 200)
            qFatal("getbasicdevicestats answered %d", reply.status);
        return parse_device_stats(QByteArray::fromStdString(reply.body),
                                  QDateTime::fromSecsSinceEpoch(now));
    }

    Household household;
    // In seconds since the epoch. It stands still until a test assigns it, so requests made one
    // after the other see the same moment.
    std::int64_t now = noon;
};

// The offset counts from noon, not from the household's current time, so it stays the same after a
// test has moved now. For example, at(600) is "1704629400".
std::string at(std::int64_t offset)
{
    return std::to_string(noon + offset);
}

QByteArray body_of(const Reply& reply)
{
    return QByteArray::fromStdString(reply.body);
}

// Drops the gaps and keeps the order. After a gap an index no longer tells the time of a value, so
// comparisons by position use series.values itself; this is for ranges and counts.
std::vector<double> known(const StatsSeries& series)
{
    std::vector<double> values;
    for (const std::optional<double>& value : series.values) {
        if (value)
            values.push_back(*value);
    }
    return values;
}

} // namespace

class TestRouterSimFeatures : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name and runs X once for each row that X_data adds. Renaming
    // one of a pair without the other leaves the test without its rows.
    void timed_modes_data();
    void timed_modes();
    void timed_mode_ends_by_itself_data();
    void timed_mode_ends_by_itself();
    void timed_modes_refused_on_old_firmware();
    void colour_changes_the_lamp_data();
    void colour_changes_the_lamp();
    void colour_commands_refused_data();
    void colour_commands_refused();
    void colour_defaults_read_as_the_routers();
    void switch_readings_data();
    void switch_readings();
    void power_matches_its_statistics();
    void plug_statistics_look_like_a_day();
    void energy_of_this_month_is_its_days();
    void statistics_of_other_devices();
    void statistics_follow_seed_and_clock();
    void served_over_http();
    void routines_data();
    void routines();
    void times_count_from_the_clock();
};

void TestRouterSimFeatures::timed_modes_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("ain");
    QTest::addColumn<QByteArray>("endtimestamp");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("active"); // boost or window flag afterwards

    const QByteArray boost = "sethkrboost";
    const QByteArray window = "sethkrwindowopen";
    const QByteArray heating = QByteArray::fromStdString(thermostat);
    QTest::newRow("boost for 10 minutes")
        << boost << heating << QByteArray::fromStdString(at(600)) << 200 << QByteArray("1");
    // The limit itself is allowed: 86400 seconds ahead is accepted here, and 86401 in the next row
    // is refused.
    QTest::newRow("window for 24 hours")
        << window << heating << QByteArray::fromStdString(at(86400)) << 200 << QByteArray("1");
    QTest::newRow("boost beyond 24 hours")
        << boost << heating << QByteArray::fromStdString(at(86401)) << 400 << QByteArray("0");
    // This sends the current second as a timestamp, which is refused because the end has to lie in
    // the future. It differs from a literal 0, which timed_modes sends to end a mode.
    QTest::newRow("boost ending now")
        << boost << heating << QByteArray::fromStdString(at(0)) << 400 << QByteArray("0");
    QTest::newRow("window in the past")
        << window << heating << QByteArray::fromStdString(at(-60)) << 400 << QByteArray("0");
    QTest::newRow("not a time") << boost << heating << QByteArray("bald") << 400 << QByteArray("0");
    // The request still carries "endtimestamp=", so this row covers an empty value and not an
    // absent key.
    QTest::newRow("no time") << boost << heating << QByteArray() << 400 << QByteArray("0");
    // The expected flag is empty and not "0", because this device has no boostactive element for
    // info() to find. The plug in the next row has no hkr element at all.
    QTest::newRow("thermostat without boost")
        << boost << QByteArray::fromStdString(old_thermostat) << QByteArray::fromStdString(at(600))
        << 400 << QByteArray();
    QTest::newRow("plug") << window << QByteArray::fromStdString(plug)
                          << QByteArray::fromStdString(at(600)) << 400 << QByteArray();
}

void TestRouterSimFeatures::timed_modes()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, ain);
    QFETCH(QByteArray, endtimestamp);
    QFETCH(int, status);
    QFETCH(QByteArray, active);
    TestHousehold home;
    // The command decides which pair of fields is read back, so a boost that set the window
    // fields, or the reverse, would fail.
    const bool boost = command == "sethkrboost";
    const char* flag = boost ? "hkr/boostactive" : "hkr/windowopenactiv";
    const char* end = boost ? "hkr/boostactiveendtime" : "hkr/windowopenactiveendtime";

    const Reply reply =
        home.run(command.toStdString(),
                 "ain=" + ain.toStdString() + "&endtimestamp=" + endtimestamp.toStdString());
    QCOMPARE(reply.status, status);
    // Read before the early return, so that the refused rows also show that the mode was not
    // switched on.
    QCOMPARE(QByteArray::fromStdString(home.info(ain.toStdString(), flag)), active);
    if (status != 200)
        return;
    // A successful command answers with the end time it was given and a newline, "1704629400\n"
    // for the boost of 10 minutes. The same number must then appear in the device's end time.
    QCOMPARE(body_of(reply), endtimestamp + '\n');
    QCOMPARE(QByteArray::fromStdString(home.info(ain.toStdString(), end)), endtimestamp);

    // 0 ends it at once.
    const Reply ended =
        home.run(command.toStdString(), "ain=" + ain.toStdString() + "&endtimestamp=0");
    QCOMPARE(ended.status, 200);
    QCOMPARE(body_of(ended), QByteArray("0\n"));
    QCOMPARE(home.info(ain.toStdString(), flag), std::string("0"));
    QCOMPARE(home.info(ain.toStdString(), end), std::string("0"));
}

void TestRouterSimFeatures::timed_mode_ends_by_itself_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("flag");
    QTest::newRow("boost") << QByteArray("sethkrboost") << QByteArray("hkr/boostactive");
    QTest::newRow("window") << QByteArray("sethkrwindowopen") << QByteArray("hkr/windowopenactiv");
}

void TestRouterSimFeatures::timed_mode_ends_by_itself()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, flag);
    TestHousehold home;
    QCOMPARE(
        home.run(command.toStdString(), "ain=" + thermostat + "&endtimestamp=" + at(300)).status,
        200);
    // The end second no longer belongs to the mode: with an end at noon + 300 it is still active
    // at 299 and over at 300. No command is sent in between, so moving the clock alone has to end
    // it.
    home.now = noon + 299;
    QCOMPARE(home.info(thermostat, flag.constData()), std::string("1"));
    home.now = noon + 300;
    QCOMPARE(home.info(thermostat, flag.constData()), std::string("0"));
    // The device list shows the end as well.
    const std::string list = home.run("getdevicelistinfos").body;
    // Only one of the two modes was started, so one of these zeros was there from the beginning
    // and the other shows that the end time was cleared. No other device in the scenario has these
    // elements.
    QVERIFY(list.find("<boostactiveendtime>0</boostactiveendtime>") != std::string::npos);
    QVERIFY(list.find("<windowopenactiveendtime>0</windowopenactiveendtime>") != std::string::npos);
}

void TestRouterSimFeatures::timed_modes_refused_on_old_firmware()
{
    TestHousehold home;
    // timed_modes gets a boost accepted with the same thermostat and the same end time, so the
    // refusal here comes from the firmware setting and not from the device or the time.
    home.household.set_device_behaviour(routersim::Firmware::old, {});
    for (const char* command : {"sethkrboost", "sethkrwindowopen"})
        QCOMPARE(home.run(command, "ain=" + thermostat + "&endtimestamp=" + at(600)).status, 400);
}

void TestRouterSimFeatures::colour_changes_the_lamp_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("expected"); // current_mode, hue, saturation, temperature

    // A dash stands for an element without text. Setting a colour has to clear the temperature,
    // and setting a white has to clear hue and saturation, so "1 35 214 -" means mode 1, hue 35,
    // saturation 214 and no temperature.
    QTest::newRow("orange") << QByteArray("setcolor")
                            << QByteArray("hue=35&saturation=214&duration=0")
                            << QByteArray("1 35 214 -");
    // The clock does not move between the command and the check, so with a duration of 50 the lamp
    // must report the new colour at once, just as with 0.
    QTest::newRow("pale red, slowly")
        << QByteArray("setcolor") << QByteArray("hue=358&saturation=54&duration=50")
        << QByteArray("1 358 54 -");
    QTest::newRow("warm white") << QByteArray("setcolortemperature")
                                << QByteArray("temperature=2700&duration=0")
                                << QByteArray("4 - - 2700");
    QTest::newRow("daylight") << QByteArray("setcolortemperature")
                              << QByteArray("temperature=6500&duration=0")
                              << QByteArray("4 - - 6500");
}

void TestRouterSimFeatures::colour_changes_the_lamp()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, expected);
    TestHousehold home;
    // From the other mode, so that the change shows.
    home.run("setcolor", "ain=" + lamp + "&hue=120&saturation=160&duration=0");
    // The lamp starts in mode 4 with 2800, and the command above has put it in mode 1. A colour
    // row therefore needs this step back to white, while a white row starts from the colour. The
    // starting values differ from those in the rows, so a command without effect cannot pass.
    if (command == "setcolor")
        home.run("setcolortemperature", "ain=" + lamp + "&temperature=4200&duration=0");

    const Reply reply = home.run(command.toStdString(), "ain=" + lamp + "&" + query.toStdString());
    QCOMPARE(reply.status, 200);
    const auto shown = [&](const char* path) {
        const std::string text = home.info(lamp, path);
        return text.empty() ? std::string("-") : text;
    };
    // Joins the four values in the order of the expected column, each read with its own request,
    // so that one comparison covers both what was set and what was cleared.
    const std::string state = home.attribute(lamp, "colorcontrol", "current_mode") + ' ' +
                              shown("colorcontrol/hue") + ' ' + shown("colorcontrol/saturation") +
                              ' ' + shown("colorcontrol/temperature");
    QCOMPARE(QByteArray::fromStdString(state), expected);
    // Holds in both modes: after setcolor the two hues are the same number, and after
    // setcolortemperature both are empty.
    QCOMPARE(home.info(lamp, "colorcontrol/unmapped_hue"), home.info(lamp, "colorcontrol/hue"));
}

void TestRouterSimFeatures::colour_commands_refused_data()
{
    // One column holds command and query together, split at the first '&' by the test. Hue 360 and
    // saturation 256 are each one past the largest value allowed, and the other rows change one
    // thing in an otherwise complete request.
    QTest::addColumn<QByteArray>("request");
    const QByteArray colour_lamp = "&ain=" + QByteArray::fromStdString(lamp);
    QTest::newRow("hue beyond 359")
        << "setcolor" + colour_lamp + "&hue=360&saturation=100&duration=0";
    QTest::newRow("saturation beyond 255")
        << "setcolor" + colour_lamp + "&hue=10&saturation=256&duration=0";
    QTest::newRow("no duration") << "setcolor" + colour_lamp + "&hue=10&saturation=100";
    QTest::newRow("hue a word") << "setcolor" + colour_lamp + "&hue=rot&saturation=100&duration=0";
    QTest::newRow("too warm") << "setcolortemperature" + colour_lamp +
                                     "&temperature=2000&duration=0";
    QTest::newRow("too cold") << "setcolortemperature" + colour_lamp +
                                     "&temperature=7000&duration=0";
    // The values are ones the colour lamp would accept, so the refusal has to come from the
    // device: the white lamp supports only mode 4, and the plug in the next row has no
    // colorcontrol.
    QTest::newRow("colour on a white lamp")
        << "setcolor&ain=" + QByteArray::fromStdString(white_lamp) +
               "&hue=10&saturation=100&duration=0";
    QTest::newRow("colour on a plug")
        << "setcolor&ain=" + QByteArray::fromStdString(plug) + "&hue=10&saturation=100&duration=0";
}

void TestRouterSimFeatures::colour_commands_refused()
{
    QFETCH(QByteArray, request);
    TestHousehold home;
    // The full list is compared before and after, so a refused command that altered any device in
    // it would be noticed, not only a change to the one addressed. The clock stands still, so time
    // adds no differences.
    const std::string before = home.run("getdevicelistinfos").body;
    const std::string text = request.toStdString();
    // For "setcolor&ain=..." this is 8: the first 8 characters are the command and the query
    // starts at 9. Each row needs an '&' for this to work.
    const std::size_t split = text.find('&');
    QCOMPARE(home.run(text.substr(0, split), text.substr(split + 1)).status, 400);
    QCOMPARE(home.run("getdevicelistinfos").body, before);
}

void TestRouterSimFeatures::colour_defaults_read_as_the_routers()
{
    TestHousehold home;
    const Reply reply = home.run("getcolordefaults", "ain=" + lamp);
    QCOMPARE(reply.status, 200);
    QCOMPARE(QString::fromStdString(reply.content_type), QStringLiteral("text/xml; charset=utf-8"));
    // The same colours as the 500's own reply.
    const ColorDefaults served = parse_color_defaults(body_of(reply));
    const ColorDefaults router = parse_color_defaults(
        read_fixture(QStringLiteral("lightbulb/getcolors_FritzDECT500_34_12_16.xml")));
    // The sizes are compared before the values, because a failed QCOMPARE leaves the function and
    // so keeps the loops from indexing past a shorter list. The order of colours and shades has to
    // agree too.
    QCOMPARE(served.colors.size(), router.colors.size());
    for (std::size_t index = 0; index < router.colors.size(); ++index) {
        QCOMPARE(served.colors[index].name, router.colors[index].name);
        QCOMPARE(served.colors[index].shades.size(), router.colors[index].shades.size());
        for (std::size_t shade = 0; shade < router.colors[index].shades.size(); ++shade) {
            QCOMPARE(served.colors[index].shades[shade].hue,
                     router.colors[index].shades[shade].hue);
            QCOMPARE(served.colors[index].shades[shade].saturation,
                     router.colors[index].shades[shade].saturation);
            QCOMPARE(served.colors[index].shades[shade].value,
                     router.colors[index].shades[shade].value);
        }
    }
    QCOMPARE(served.temperatures_kelvin, router.temperatures_kelvin);
}

void TestRouterSimFeatures::switch_readings_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("ain");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    // The scenario's energy value comes back unchanged, followed by a newline.
    QTest::newRow("energy") << QByteArray("getswitchenergy") << QByteArray::fromStdString(plug)
                            << 200 << QByteArray("48210\n");
    // A plug that is away still answers 200, with the word "inval" in place of a number. A 400
    // with an empty body is for a device that has no such reading or does not exist, as the last
    // two rows show.
    QTest::newRow("energy of a plug away")
        << QByteArray("getswitchenergy") << QByteArray::fromStdString(plug_away) << 200
        << QByteArray("inval\n");
    QTest::newRow("power of a plug switched off")
        << QByteArray("getswitchpower") << QByteArray::fromStdString(plug_off) << 200
        << QByteArray("0\n");
    QTest::newRow("power of a plug away")
        << QByteArray("getswitchpower") << QByteArray::fromStdString(plug_away) << 200
        << QByteArray("inval\n");
    QTest::newRow("power of a thermostat")
        << QByteArray("getswitchpower") << QByteArray::fromStdString(thermostat) << 400
        << QByteArray();
    QTest::newRow("energy of an unknown device")
        << QByteArray("getswitchenergy") << QByteArray("11657 9999999") << 400 << QByteArray();
}

void TestRouterSimFeatures::switch_readings()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, ain);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    TestHousehold home;
    const Reply reply = home.run(command.toStdString(), "ain=" + ain.toStdString());
    QCOMPARE(reply.status, status);
    QCOMPARE(body_of(reply), body);
}

void TestRouterSimFeatures::power_matches_its_statistics()
{
    TestHousehold home;
    // Over an hour: standby most of the time, some use, always what the statistics say.
    int in_use = 0;
    // Steps by 10 seconds, the grid of the power series, which gives 360 samples. The clock is
    // home.now itself, so both requests in one pass see the same moment and must agree.
    for (home.now = noon; home.now < noon + 3600; home.now += 10) {
        const Reply reply = home.run("getswitchpower", "ain=" + plug);
        const qint64 milliwatts = QByteArray::fromStdString(reply.body).trimmed().toLongLong();
        const std::optional<double> newest = home.stats(plug).power.front().values.front();
        QVERIFY(newest);
        // The command answers in milliwatts and the statistics are in watts: 2310 corresponds to
        // 2.31.
        QCOMPARE(double(milliwatts) / 1000, *newest);
        // Counts samples above 40 W. Of the 360 there must be more than 5 and fewer than 300, so
        // the plug neither idles nor runs for the whole hour.
        in_use += milliwatts > 40000 ? 1 : 0;
    }
    QVERIFY(in_use > 5);
    QVERIFY(in_use < 300);

    // Switched off, it draws nothing.
    QCOMPARE(home.run("setswitchtoggle", "ain=" + plug).status, 200);
    QCOMPARE(body_of(home.run("getswitchpower", "ain=" + plug)), QByteArray("0\n"));
    // Switching off affects the whole reported hour, not only the newest value: the readings from
    // the time it was on are 0 as well.
    const std::vector<double> power = known(home.stats(plug).power.front());
    QVERIFY(std::all_of(power.begin(), power.end(), [](double watts) { return watts == 0; }));
}

void TestRouterSimFeatures::plug_statistics_look_like_a_day()
{
    TestHousehold home;
    const DeviceStats stats = home.stats(plug);

    QCOMPARE(stats.temperature.size(), std::size_t(1));
    const StatsSeries& temperature = stats.temperature.front();
    // 96 values at 900 seconds make 86400 seconds, one day. The newest equals the scenario's
    // current reading, 215 in tenths of a degree, so 21.5.
    QCOMPARE(temperature.grid_seconds, 900);
    QCOMPARE(temperature.values.size(), std::size_t(96));
    QCOMPARE(temperature.values.front(), std::optional<double>(21.5));
    const std::vector<double> degrees = known(temperature);
    const auto [coolest, warmest] = std::minmax_element(degrees.begin(), degrees.end());
    // The day has to show a visible swing, at least 1 degree and at most 4 between the coolest and
    // the warmest value.
    QVERIFY(*warmest - *coolest >= 1.0);
    QVERIFY(*warmest - *coolest <= 4.0);

    QCOMPARE(stats.voltage.size(), std::size_t(1));
    // 360 values at 10 seconds make one hour. The newest again follows the scenario, where 230950
    // stands for 230.95 volts.
    QCOMPARE(stats.voltage.front().grid_seconds, 10);
    QCOMPARE(stats.voltage.front().values.size(), std::size_t(360));
    QCOMPARE(stats.voltage.front().values.front(), std::optional<double>(230.95));
    const std::vector<double> volts = known(stats.voltage.front());
    QVERIFY(std::all_of(volts.begin(), volts.end(), [](double v) { return v > 228 && v < 234; }));

    QCOMPARE(stats.power.size(), std::size_t(1));
    const std::vector<double> watts = known(stats.power.front());
    // Counted after known() has dropped the gaps, so 360 also means that the hour has none.
    QCOMPARE(watts.size(), std::size_t(360));
    // More than 200 of the 360 values must lie below 3 W, while the check after it asks for at
    // least one peak above 40 W.
    const auto standby = std::count_if(watts.begin(), watts.end(), [](double w) { return w < 3; });
    QVERIFY(standby > 200);
    QVERIFY(*std::max_element(watts.begin(), watts.end()) > 40);

    // The energy list holds more than one series, so each is picked by its grid rather than by its
    // position. The pointers are checked before use.
    const StatsSeries* days = series_with_grid(stats.energy, grid_day_seconds);
    const StatsSeries* months = series_with_grid(stats.energy, grid_month_seconds);
    QVERIFY(days && months);
    QCOMPARE(days->values.size(), std::size_t(31));
    QCOMPARE(months->values.size(), std::size_t(12));
    const std::vector<double> kwh = known(*days);
    QCOMPARE(kwh.size(), std::size_t(31));
    // Skips the first value, which is today and only runs up to noon. The lower bound of 0.05 is
    // meant for whole days.
    QVERIFY(std::all_of(kwh.begin() + 1, kwh.end(), [](double e) { return e > 0.05 && e < 3; }));
}

void TestRouterSimFeatures::energy_of_this_month_is_its_days()
{
    TestHousehold home;
    const DeviceStats stats = home.stats(plug);
    const StatsSeries* days = series_with_grid(stats.energy, grid_day_seconds);
    const StatsSeries* months = series_with_grid(stats.energy, grid_month_seconds);
    // 7 January: this month so far is the newest seven days, today half gone.
    double first_week = 0;
    // Index 0 is 7 January and index 6 is 1 January. value() throws on a gap, so this also needs
    // seven known days.
    for (std::size_t day = 0; day < 7; ++day)
        first_week += days->values[day].value();
    QVERIFY(std::abs(first_week - months->values.front().value()) <= 0.004);
    // December had 31 days, so it outweighs this first week.
    QVERIFY(months->values[1].value() > months->values[0].value());
}

void TestRouterSimFeatures::statistics_of_other_devices()
{
    TestHousehold home;
    const DeviceStats heating = home.stats(thermostat);
    QCOMPARE(heating.temperature.size(), std::size_t(1));
    QCOMPARE(heating.temperature.front().values.size(), std::size_t(96));
    // A device has series only for what it measures: the thermostat has temperature and nothing of
    // a plug's, and the lamp further down has none of the three checked there.
    QVERIFY(heating.power.empty() && heating.energy.empty() && heating.voltage.empty());

    const DeviceStats sensor = home.stats(button);
    QCOMPARE(sensor.humidity.size(), std::size_t(1));
    // The newest value is the humidity reading from the scenario, 47.
    QCOMPARE(sensor.humidity.front().values.front(), std::optional<double>(47));
    const std::vector<double> percent = known(sensor.humidity.front());
    QVERIFY(
        std::all_of(percent.begin(), percent.end(), [](double p) { return p >= 35 && p <= 60; }));

    const DeviceStats light = home.stats(lamp);
    QVERIFY(light.temperature.empty() && light.power.empty() && light.humidity.empty());

    // A device away has its series, without values.
    const DeviceStats away = home.stats(plug_away);
    QCOMPARE(away.temperature.front().values.size(), std::size_t(96));
    QVERIFY(known(away.temperature.front()).empty());
    QVERIFY(known(away.power.front()).empty());
    QVERIFY(known(*series_with_grid(away.energy, grid_day_seconds)).empty());

    // Goes through run() because stats() would end the program on a reply other than 200.
    QCOMPARE(home.run("getbasicdevicestats", "ain=11657%209999999").status, 400);
}

void TestRouterSimFeatures::statistics_follow_seed_and_clock()
{
    TestHousehold home;
    const std::string first = home.run("getbasicdevicestats", "ain=" + thermostat).body;
    // The same request gives the same text, first from the same household and then from a second
    // one. The values may therefore depend on scenario and clock, but not on how many requests
    // came before.
    QCOMPARE(home.run("getbasicdevicestats", "ain=" + thermostat).body, first);
    TestHousehold same;
    QCOMPARE(same.run("getbasicdevicestats", "ain=" + thermostat).body, first);

    std::string reseeded = scenario;
    // 14 is the length of stats-seed="7" with its quotes, so the replacement changes the seed and
    // leaves the rest of the scenario alone.
    reseeded.replace(reseeded.find("stats-seed=\"7\""), 14, "stats-seed=\"8\"");
    TestHousehold other(reseeded);
    QVERIFY(other.run("getbasicdevicestats", "ain=" + thermostat).body != first);

    // Ten seconds later every power value has moved on by one; a day later
    // every whole day has.
    const DeviceStats before = home.stats(plug);
    home.now += 10;
    const StatsSeries power_after = home.stats(plug).power.front();
    // With the newest value first, what was at index 0 is at index 1 one grid step later. The
    // oldest value drops out at the end, hence 359 comparisons for 360 values.
    for (std::size_t index = 0; index + 1 < power_after.values.size(); ++index)
        QCOMPARE(power_after.values[index + 1], before.power.front().values[index]);
    home.now = noon + 86400;
    const DeviceStats next_day = home.stats(plug);
    const StatsSeries* days_before = series_with_grid(before.energy, grid_day_seconds);
    const StatsSeries* days_after = series_with_grid(next_day.energy, grid_day_seconds);
    // Starts at 1 because index 0 was a day still running at the first request and is complete a
    // day later, so its energy differs. Index 1 was 6 January, which is found at index 2
    // afterwards.
    for (std::size_t index = 1; index + 1 < days_after->values.size(); ++index)
        QCOMPARE(days_after->values[index + 1], days_before->values[index]);

    // Across days some devices lose their link for a while: gaps.
    int gaps = 0;
    // Looks at ten days, each time at noon, for three devices. The missing values are the
    // difference between the length of the series and the number of known ones; a single gap
    // anywhere is enough.
    for (home.now = noon; home.now < noon + 10 * 86400; home.now += 86400) {
        for (const std::string& ain : {plug, thermostat, button}) {
            const StatsSeries day = home.stats(ain).temperature.front();
            gaps += int(day.values.size() - known(day).size());
        }
    }
    QVERIFY(gaps > 0);
}

void TestRouterSimFeatures::served_over_http()
{
    routersim::Options options;
    // The first login reply then already carries a usable session id, so the test needs no second
    // login request.
    options.sid_on_first_reply = true;
    routersim::Simulator router = routersim::Simulator::from_file(
        options, scenario_path(QStringLiteral("demo.xml")).toStdString());
    router.start();
    httplib::Client client(router.base_url());
    // The queries below contain %20 already. The client has to send them as written, since
    // encoding them again would turn the percent sign into %25.
    client.set_url_encode(false);
    const httplib::Result login = client.Get("/login_sid.lua");
    // A failed request leaves the result without a response, so each result is checked before its
    // body or status is read.
    QVERIFY(login);
    // The 5 skips "<SID>" itself; the session id is the 16 characters after it.
    const std::size_t sid_start = login->body.find("<SID>") + 5;
    const std::string sid = login->body.substr(sid_start, 16);
    const auto command = [&](const std::string& query) {
        return client.Get("/webservices/homeautoswitch.lua?switchcmd=" + query + "&sid=" + sid);
    };

    const httplib::Result stats = command("getbasicdevicestats&ain=11657%200240192");
    QVERIFY(stats);
    QCOMPARE(stats->status, 200);
    QCOMPARE(QString::fromStdString(stats->get_header_value("Content-Type")),
             QStringLiteral("text/xml; charset=utf-8"));
    const DeviceStats parsed =
        parse_device_stats(QByteArray::fromStdString(stats->body), QDateTime::currentDateTime());
    QCOMPARE(parsed.power.front().values.size(), std::size_t(360));

    // This simulator is not given a test clock, so the end time is taken from the system's clock,
    // 600 seconds ahead and well within the allowed day.
    const std::string ends = std::to_string(QDateTime::currentSecsSinceEpoch() + 600);
    const httplib::Result boost = command("sethkrboost&ain=09995%200523646&endtimestamp=" + ends);
    QVERIFY(boost);
    QCOMPARE(boost->body, ends + "\n");
    const httplib::Result info = command("getdeviceinfos&ain=09995%200523646");
    QVERIFY(info);
    QVERIFY(info->body.find("<boostactive>1</boostactive>") != std::string::npos);
    QVERIFY(info->body.find("<boostactiveendtime>" + ends + "</boostactiveendtime>") !=
            std::string::npos);

    const httplib::Result colour =
        command("setcolor&ain=13077%200016519-1&hue=35&saturation=214&duration=0");
    QVERIFY(colour);
    QCOMPARE(colour->status, 200);
    const httplib::Result power = command("getswitchpower&ain=11657%200240193");
    QVERIFY(power);
    QCOMPARE(power->body, std::string("0\n"));
    router.stop();
}

void TestRouterSimFeatures::routines_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("active"); // of each routine afterwards
    // The scenario starts with trg1 off and trg2 on, written "01". Switching trg1 on gives "11",
    // switching trg2 off gives "00", and a refused request has to leave "01". A routine's
    // identifier is sent as ain, like a device's.
    QTest::newRow("on") << QByteArray("ain=trg1&active=1") << 200 << QByteArray("11");
    QTest::newRow("off") << QByteArray("ain=trg2&active=0") << 200 << QByteArray("00");
    QTest::newRow("unknown routine") << QByteArray("ain=trg9&active=1") << 400 << QByteArray("01");
    QTest::newRow("neither 0 nor 1") << QByteArray("ain=trg1&active=2") << 400 << QByteArray("01");
    QTest::newRow("no active") << QByteArray("ain=trg1") << 400 << QByteArray("01");
}

// settriggeractive changes what gettriggerlistinfos reports; routers before
// 7.39 know neither.
void TestRouterSimFeatures::routines()
{
    QFETCH(QByteArray, query);
    QFETCH(int, status);
    QFETCH(QByteArray, active);
    TestHousehold home(R"(<scenario><triggerlist version="1">)"
                       R"(<trigger identifier="trg1" active="0"><name>Eins</name></trigger>)"
                       R"(<trigger identifier="trg2" active="1"><name>Zwei</name></trigger>)"
                       R"(</triggerlist></scenario>)");

    QCOMPARE(home.run("settriggeractive", query.toStdString()).status, status);

    const Reply list = home.run("gettriggerlistinfos");
    QCOMPARE(list.status, 200);
    pugi::xml_document document;
    QVERIFY(document.load_string(list.body.c_str()));
    // Collects the active flags in document order, one character for each routine, to match the
    // expected column.
    std::string flags;
    for (pugi::xml_node trigger : document.document_element().children("trigger"))
        flags += trigger.attribute("active").value();
    QCOMPARE(QByteArray::fromStdString(flags), active);

    // Set only after the checks above, which need the newer behaviour. The last request is the
    // same as in the row "on", where it was accepted, so the firmware alone decides here.
    home.household.set_device_behaviour(routersim::Firmware::old, {});
    QCOMPARE(home.run("gettriggerlistinfos").status, 400);
    QCOMPARE(home.run("settriggeractive", "ain=trg1&active=1").status, 400);
}

// kivaro-seconds-from-now makes the time the clock's plus that, at every
// request, and is not sent.
void TestRouterSimFeatures::times_count_from_the_clock()
{
    TestHousehold home(
        R"(<scenario><devicelist version="1"><device identifier="1" productname="Comet DECT">)"
        R"(<present>1</present><name>Bad</name><hkr><nextchange>)"
        R"(<endperiod kivaro-seconds-from-now="3600">0</endperiod><tchange>40</tchange>)"
        R"(</nextchange></hkr><button><lastpressedtimestamp kivaro-seconds-from-now="-60"/>)"
        R"(</button></device></devicelist></scenario>)");
    QCOMPARE(home.info("1", "hkr/nextchange/endperiod"), at(3600));
    QCOMPARE(home.info("1", "button/lastpressedtimestamp"), at(-60));
    // The time is worked out at the request and not when the scenario is loaded: after 100 seconds
    // the same offset of 3600 gives noon + 3700.
    home.now += 100;
    QCOMPARE(home.info("1", "hkr/nextchange/endperiod"), at(3700));
    QVERIFY(home.run("getdevicelistinfos").body.find("kivaro-") == std::string::npos);
    // An offset that is not a number is refused when the household is built, with an exception,
    // and does not wait for the first request.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             Household(R"(<scenario><devicelist version="1"><device><endperiod )"
                                       R"(kivaro-seconds-from-now="bald"/></device></devicelist>)"
                                       R"(</scenario>)"));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRouterSimFeatures)
#include "test_router_sim_features.moc"
