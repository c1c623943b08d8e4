/*
 * Feeds router replies, from fixture files or short inline XML, to the parsing functions and
 * checks the values, gaps and errors that come back. Most tests are table-driven: a data slot
 * fills rows of input and expected result, and the slot of the same name fetches one row, calls
 * one parser and compares. Rejection tests demand a ReplyError, which is kept apart from a
 * well-formed reply that just holds no value, expected as an empty optional. The last tests send
 * more data than the parsers keep and check both what stays and the counts of what was left out.
 * Statistics tests share one fixed arrival time, so the times worked out from it are repeatable.
 */
#include "router/errors.h"
#include "router/lamp.h"
#include "router/power_meter.h"
#include "router/sensors.h"
#include "router/statistics.h"
#include "router/thermostat.h"
#include "support/router_support.h"

#include <QTest>

#include <optional>
#include <vector>

namespace {

using Reading = std::optional<double>;

// Prepended to the fixture names of the second set of colour defaults and of both device
// statistics replies.
const QString more_devices = QStringLiteral("../router-replies-more-devices/");

// Times in the tests: the reply arrives at 12:00 UTC.
const QDateTime received = QDateTime::fromSecsSinceEpoch(1704628800);

// Wraps a fragment in the smallest device reply. The fragment goes in unescaped, so a row can hold
// empty elements or odd whitespace exactly as written.
QByteArray device_with(const char* inner)
{
    return QByteArray("<device identifier=\"1\">") + inner + "</device>";
}

// Takes a C string and copies it into the result. Rows that build the fragment from QByteArray
// pieces rely on this: the temporary they pass only has to live until the call returns.
QByteArray stats_with(const char* inner)
{
    return QByteArray("<devicestats>") + inner + "</devicestats>";
}

// Gives a braced list a type, since bare braces can't stand to the right of <<. Within the list {}
// becomes an empty Reading, so readings({21.5, {}}) is one value followed by one gap.
std::vector<Reading> readings(std::initializer_list<Reading> values)
{
    return std::vector<Reading>(values);
}

// Keeps the parser's order, so comparing the result also checks the sequence of the colours and
// not just which ones are there.
QStringList names_of(const ColorDefaults& defaults)
{
    QStringList names;
    for (const NamedColor& color : defaults.colors)
        names << color.name;
    return names;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it runs
// first to fill the table for the slot without that ending, which then runs once per row. The
// pairing is by name alone, so both must be renamed together, or the test finds no columns to
// fetch. The class has no fields, so no test depends on another having run.
class TestDeviceReadings : public QObject
{
    Q_OBJECT

private slots:
    void switch_readings_data();
    void switch_readings();
    void switch_readings_reject_data();
    void switch_readings_reject();
    void voltage_data();
    void voltage();
    void humidity_data();
    void humidity();
    void humidity_out_of_range();
    void color_modes_data();
    void color_modes();
    void thermostat_modes_data();
    void thermostat_modes();
    void thermostat_modes_reject_data();
    void thermostat_modes_reject();
    void color_defaults_data();
    void color_defaults();
    void color_defaults_reject_data();
    void color_defaults_reject();
    void plug_statistics();
    void thermostat_statistics();
    void statistics_values_data();
    void statistics_values();
    void statistics_reject_data();
    void statistics_reject();
    void statistics_cut_to_what_a_router_sends_data();
    void statistics_cut_to_what_a_router_sends();
    void color_defaults_cut_to_what_a_router_sends();
};

// Covers both switch commands in one table. A value beyond the meter's range is still returned,
// with measurable set to false, while a device that is away gives no value and leaves measurable
// true.
void TestDeviceReadings::switch_readings_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("reply");
    // The type streamed into a row must match its column exactly, hence the explicit Reading(...)
    // around plain numbers. String literals are the exception: Qt Test stores them as QString.
    QTest::addColumn<Reading>("expected");
    QTest::addColumn<bool>("measurable");

    const QString power = QStringLiteral("getswitchpower");
    const QString energy = QStringLiteral("getswitchenergy");
    // Power arrives in milliwatts and is returned in watts: 2310 / 1000 = 2.31. The line end after
    // the number must be tolerated.
    QTest::newRow("power in mW") << power << "2310\n" << Reading(2.31) << true;
    QTest::newRow("power of 1 W") << power << "1000\n" << Reading(1.0) << true;
    QTest::newRow("power off") << power << "0\n" << Reading(0.0) << true;
    QTest::newRow("power of a device away") << power << "inval\n" << Reading() << true;
    // The largest power that still counts as measurable, 4000000 mW = 4000 W. The row with 4000001
    // is one milliwatt above it, so the two together pin the limit as inclusive.
    QTest::newRow("highest power of a plug") << power << "4000000" << Reading(4000.0) << true;
    // Energy arrives in watt-hours and is returned in kilowatt-hours: 48210 / 1000 = 48.21.
    QTest::newRow("energy in Wh") << energy << "48210\n" << Reading(48.21) << true;
    QTest::newRow("energy, blanks around") << energy << " 707 " << Reading(0.707) << true;
    QTest::newRow("energy of a device away") << energy << "inval" << Reading() << true;
    // Beyond what the meter can measure.
    QTest::newRow("negative power") << power << "-5\n" << Reading(-0.005) << false;
    QTest::newRow("power above a plug's load") << power << "4000001" << Reading(4000.001) << false;
    // The largest signed 64-bit number. It must parse without overflowing and be flagged as not
    // measurable instead of raising an error.
    QTest::newRow("power of 9.2e15 W")
        << power << "9223372036854775807" << Reading(9223372036854775.807) << false;
    QTest::newRow("negative energy") << energy << "-48210" << Reading(-48.21) << false;
    QTest::newRow("energy of 9.2e12 kWh")
        << energy << "9223372036854775807" << Reading(9223372036854775.807) << false;
}

void TestDeviceReadings::switch_readings()
{
    QFETCH(QString, command);
    QFETCH(QString, reply);
    QFETCH(Reading, expected);
    QFETCH(bool, measurable);
    // The command is not sent anywhere; it only picks the parser. Any text other than
    // getswitchpower, a misspelt one included, goes to the energy parser.
    const MeterReading read = command == u"getswitchpower" ? parse_switch_power_watts(reply)
                                                           : parse_switch_energy_kwh(reply);
    // Both sides are optionals, so this compares the doubles exactly, without the tolerance Qt
    // Test gives plain doubles. A change in how the parser scales its numbers can fail here by the
    // last bit.
    QCOMPARE(read.value, expected);
    QCOMPARE(read.measurable, measurable);
}

// Only the word "inval" stands for a missing value. Empty text, a decimal, a unit after the number
// or an HTML page must throw, so that none of them passes for a device that is away.
void TestDeviceReadings::switch_readings_reject_data()
{
    QTest::addColumn<QString>("reply");
    QTest::newRow("empty") << "";
    QTest::newRow("line end only") << "\n";
    QTest::newRow("decimal") << "1.5";
    QTest::newRow("trailing word") << "1000 mW";
    QTest::newRow("error page") << "<html><body>Fehler</body></html>";
}

void TestDeviceReadings::switch_readings_reject()
{
    QFETCH(QString, reply);
    QVERIFY_THROWS_EXCEPTION(ReplyError, parse_switch_power_watts(reply));
    QVERIFY_THROWS_EXCEPTION(ReplyError, parse_switch_energy_kwh(reply));
}

// A missing voltage is not an error here: a reply from a thermostat and an empty voltage element
// both give an empty Reading. Values arrive in millivolts, so 231120 becomes 231.12.
void TestDeviceReadings::voltage_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<Reading>("expected");
    QTest::newRow("plug") << read_fixture(QStringLiteral("powermeter/device_list.xml"))
                          << Reading(230.0);
    QTest::newRow("power meter without values")
        << read_fixture(QStringLiteral("powermeter/device_list_faulty.xml")) << Reading();
    QTest::newRow("thermostat") << read_fixture(
                                       QStringLiteral("thermostat/device_hkr_fritzos_7_57.xml"))
                                << Reading();
    QTest::newRow("plug away") << device_with("<powermeter><voltage/></powermeter>") << Reading();
    QTest::newRow("millivolts") << device_with("<powermeter><voltage>231120</voltage></powermeter>")
                                << Reading(231.12);
}

void TestDeviceReadings::voltage()
{
    QFETCH(QByteArray, reply);
    QFETCH(Reading, expected);
    const MeterReading read = read_voltage_volts(reply);
    QCOMPARE(read.value, expected);
    // Holds for the rows without a voltage too: having no value does not count as being out of
    // range.
    QVERIFY(read.measurable);
}

// Humidity is a whole percentage and optional. An empty rel_humidity element means no value, just
// as a reply without humidity does.
void TestDeviceReadings::humidity_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<std::optional<int>>("expected");
    QTest::newRow("440 on 05.10") << read_fixture(QStringLiteral(
                                         "button/device_button_fritzdect440_fw_05_10.xml"))
                                  << std::optional<int>(44);
    QTest::newRow("440 without humidity")
        << read_fixture(QStringLiteral("button/device_button_fritzdect440.xml"))
        << std::optional<int>();
    QTest::newRow("no value") << device_with("<humidity><rel_humidity/></humidity>")
                              << std::optional<int>();
}

void TestDeviceReadings::humidity()
{
    QFETCH(QByteArray, reply);
    QFETCH(std::optional<int>, expected);
    QCOMPARE(read_relative_humidity(reply), expected);
}

// Unlike power and energy, which return an odd value with a flag, a humidity of 140 or -1 throws.
// The result is a plain optional number and has no flag to carry the doubt.
void TestDeviceReadings::humidity_out_of_range()
{
    QVERIFY_THROWS_EXCEPTION(ReplyError,
                             read_relative_humidity(device_with(
                                 "<humidity><rel_humidity>140</rel_humidity></humidity>")));
    QVERIFY_THROWS_EXCEPTION(ReplyError,
                             read_relative_humidity(device_with(
                                 "<humidity><rel_humidity>-1</rel_humidity></humidity>")));
}

// supported_modes is a bit mask: 1 stands for colour and 4 for colour temperature. The rows take
// each bit alone, then 0, then 2, which must switch on neither.
void TestDeviceReadings::color_modes_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("color");
    QTest::addColumn<bool>("temperature");
    QTest::newRow("500, both") << read_fixture(
                                      QStringLiteral("lightbulb/device_FritzDECT500_34_12_16.xml"))
                               << true << true;
    QTest::newRow("lamp without colour")
        << read_fixture(QStringLiteral("lightbulb/device_Telekom_Magenta_NonColorBulb.xml"))
        << false << false;
    QTest::newRow("colour only") << device_with("<colorcontrol supported_modes=\"1\"/>") << true
                                 << false;
    QTest::newRow("temperature only")
        << device_with("<colorcontrol supported_modes=\"4\"/>") << false << true;
    QTest::newRow("lamp away") << device_with("<colorcontrol supported_modes=\"0\"/>") << false
                               << false;
    QTest::newRow("bit 2 is neither")
        << device_with("<colorcontrol supported_modes=\"2\"/>") << false << false;
}

void TestDeviceReadings::color_modes()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, color);
    QFETCH(bool, temperature);
    const ColorModes modes = read_color_modes(reply);
    QCOMPARE(modes.color, color);
    QCOMPARE(modes.temperature, temperature);
}

// Each expected text packs four modes into one string, so a row reads at a glance and a failure
// shows all four together.
void TestDeviceReadings::thermostat_modes_data()
{
    QTest::addColumn<QByteArray>("reply");
    // Boost, window, summer, holiday: 1 or 0, ">" and the end time, - when not reported.
    QTest::addColumn<QString>("expected");

    QTest::newRow("boost until a time")
        << read_fixture(QStringLiteral("thermostat/device_hkr_fritzos_7_57.xml"))
        << "1>1704630842 0 0 0";
    // The window mode is off but the reply still carries an end time. The expected "0" has no ">",
    // so the end time of an inactive mode must be dropped. Boost is not reported at all, which
    // differs from being off.
    QTest::newRow("summer; window off with a stale end time")
        << read_fixture(QStringLiteral("thermostat/device_hkr_fritzos_7.xml")) << "- 0 1 0";
    QTest::newRow("old firmware reports no modes")
        << read_fixture(QStringLiteral("thermostat/device_hkr_fw_03_50.xml")) << "- - - -";
    // A group element is accepted as the root in place of a device. Summer and holiday are absent
    // from this reply, so they come back unset, not false.
    QTest::newRow("heating group, window open")
        << QByteArray("<group identifier=\"grp1\"><hkr><windowopenactiv>1</windowopenactiv>"
                      "<windowopenactiveendtime>1704630000</windowopenactiveendtime>"
                      "<boostactive>0</boostactive><boostactiveendtime>0</boostactiveendtime>"
                      "</hkr></group>")
        << "0 1>1704630000 - -";
    // An end time of 0 means that none is known. It must leave the end empty and not turn into 1
    // January 1970.
    QTest::newRow("active without an end time")
        << device_with(
               "<hkr><boostactive>1</boostactive><boostactiveendtime>0</boostactiveendtime></hkr>")
        << "1 - - -";
    // Line breaks and tabs around a flag must be trimmed before it is read.
    QTest::newRow("values on lines of their own")
        << device_with(
               "<hkr><boostactive>\n\t1\n</boostactive><holidayactive>\n1\n</holidayactive></hkr>")
        << "1 - - 1";
}

void TestDeviceReadings::thermostat_modes()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, expected);
    const ThermostatModes modes = read_thermostat_modes(reply);
    // Turns a timed mode into the notation of the table: "-" when unset, "0" or "1" for the flag,
    // then ">" and the epoch seconds if there is an end. Boost until 1704630842 becomes
    // "1>1704630842".
    const auto timed = [](const std::optional<TimedMode>& mode) {
        if (!mode)
            return QStringLiteral("-");
        QString text = QString::number(int(mode->active));
        if (mode->ends)
            text += u'>' + QString::number(mode->ends->toSecsSinceEpoch());
        return text;
    };
    const auto plain = [](const std::optional<bool>& mode) {
        return mode ? QString::number(int(*mode)) : QStringLiteral("-");
    };
    QCOMPARE(QStringList({timed(modes.boost),
                          timed(modes.window_open),
                          plain(modes.summer),
                          plain(modes.holiday)})
                 .join(u' '),
             expected);
}

// Modes are stricter than voltage: a reply from a plug throws here, whereas a thermostat on old
// firmware that reports no modes is accepted with all four unset. A flag must be 0 or 1.
void TestDeviceReadings::thermostat_modes_reject_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("a plug") << read_fixture(QStringLiteral("powermeter/device_list.xml"));
    QTest::newRow("flag of 2") << device_with("<hkr><boostactive>2</boostactive></hkr>");
    QTest::newRow("end time a word") << device_with(
        "<hkr><boostactive>1</boostactive><boostactiveendtime>bald</boostactiveendtime></hkr>");
    QTest::newRow("not XML") << QByteArray("<device><hkr>");
}

void TestDeviceReadings::thermostat_modes_reject()
{
    QFETCH(QByteArray, reply);
    QVERIFY_THROWS_EXCEPTION(ReplyError, read_thermostat_modes(reply));
}

void TestDeviceReadings::color_defaults_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("orange_hue");
    QTest::addColumn<int>("orange_full_saturation");
    QTest::addColumn<int>("orange_pale_saturation");
    // Optional because the second fixture gives no brightness. That must arrive as an empty value,
    // not as 0, which would mean black.
    QTest::addColumn<std::optional<int>>("orange_value");
    QTest::addColumn<QList<int>>("kelvin");

    QTest::newRow("500 on 7.x") << read_fixture(QStringLiteral(
                                       "lightbulb/getcolors_FritzDECT500_34_12_16.xml"))
                                << 35 << 214 << 72 << std::optional<int>(255)
                                << QList<int>{2700, 3000, 3400, 3800, 4200, 4700, 5300, 5900, 6500};
    QTest::newRow("without brightness")
        << read_fixture(more_devices + QStringLiteral("color_defaults.xml")) << 30 << 255 << 85
        << std::optional<int>()
        << QList<int>{2700, 3100, 3600, 4000, 4400, 4800, 5200, 5600, 6100, 6500};
}

void TestDeviceReadings::color_defaults()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, orange_hue);
    QFETCH(int, orange_full_saturation);
    QFETCH(int, orange_pale_saturation);
    QFETCH(std::optional<int>, orange_value);
    QFETCH(QList<int>, kelvin);

    const ColorDefaults defaults = parse_color_defaults(reply);
    // A failed comparison leaves the test at once, so the indexing below is reached only with all
    // twelve names in this order. That is what makes colors[1] orange, and the size check then
    // guards shades[2].
    QCOMPARE(names_of(defaults),
             QStringList({"Rot",
                          "Orange",
                          "Gelb",
                          "Grasgrün",
                          "Grün",
                          "Türkis",
                          "Cyan",
                          "Himmelblau",
                          "Blau",
                          "Violett",
                          "Magenta",
                          "Pink"}));
    const NamedColor& orange = defaults.colors[1];
    QCOMPARE(int(orange.shades.size()), 3);
    QCOMPARE(orange.shades[0].hue, orange_hue);
    QCOMPARE(orange.shades[0].saturation, orange_full_saturation);
    // Shades run from full to pale: the first has the highest saturation, and in the first row it
    // falls from 214 to 72 by the third.
    QVERIFY(orange.shades[1].saturation < orange_full_saturation);
    QCOMPARE(orange.shades[2].saturation, orange_pale_saturation);
    QCOMPARE(orange.shades[0].value, orange_value);
    QCOMPARE(QList<int>(defaults.temperatures_kelvin.begin(), defaults.temperatures_kelvin.end()),
             kelvin);
}

void TestDeviceReadings::color_defaults_reject_data()
{
    QTest::addColumn<QByteArray>("reply");
    // Puts one colour fragment into an otherwise complete reply, so the rows using it differ only
    // in the colour part.
    const auto colors = [](const char* hs) {
        return QByteArray("<colordefaults><hsdefaults>") + hs +
               "</hsdefaults><temperaturedefaults/></colordefaults>";
    };
    QTest::newRow("not XML") << QByteArray("<colordefaults>");
    QTest::newRow("another reply") << QByteArray("<devicestats/>");
    QTest::newRow("colour without a name")
        << colors("<hs hue_index=\"1\"><color sat_index=\"1\" hue=\"0\" sat=\"255\"/></hs>");
    QTest::newRow("colour without shades")
        << colors("<hs hue_index=\"1\"><name enum=\"1\">Rot</name></hs>");
    QTest::newRow("hue missing") << colors(
        "<hs hue_index=\"1\"><name>Rot</name><color sat_index=\"1\" sat=\"255\"/></hs>");
    // Hue is an angle on the colour circle, and 360 would be the same as 0, so the highest value
    // accepted must lie below it.
    QTest::newRow("hue out of range") << colors("<hs hue_index=\"1\"><name>Rot</name><color "
                                                "sat_index=\"1\" hue=\"360\" sat=\"255\"/></hs>");
    QTest::newRow("saturation a word") << colors(
        "<hs hue_index=\"1\"><name>Rot</name><color sat_index=\"1\" hue=\"0\" sat=\"voll\"/></hs>");
    QTest::newRow("temperature missing")
        << QByteArray("<colordefaults><hsdefaults/><temperaturedefaults><temp/></"
                      "temperaturedefaults></colordefaults>");
}

void TestDeviceReadings::color_defaults_reject()
{
    QFETCH(QByteArray, reply);
    QVERIFY_THROWS_EXCEPTION(ReplyError, parse_color_defaults(reply));
}

// Checks a full plug reply: which kinds are present, how many values each series has, and the
// scaling at chosen positions.
void TestDeviceReadings::plug_statistics()
{
    const DeviceStats stats = parse_device_stats(
        read_fixture(more_devices + QStringLiteral("devicestats_plug.xml")), received);

    QCOMPARE(int(stats.temperature.size()), 1);
    const StatsSeries& temperature = stats.temperature.front();
    QCOMPARE(temperature.grid_seconds, 900);
    // 96 values at 900 s apart cover 24 hours. Values are newest first, so index 95 lies 95 * 900
    // = 85500 s, or 23 h 45 min, before the newest.
    QCOMPARE(int(temperature.values.size()), 96);
    QCOMPARE(temperature.values.front(), Reading(25.5));
    QCOMPARE(temperature.values[12], Reading(24.5));
    QCOMPARE(temperature.newest, received);
    QCOMPARE(temperature.time_of(95), received.addSecs(-95 * 900));

    QCOMPARE(int(stats.voltage.size()), 1);
    QCOMPARE(stats.voltage.front().grid_seconds, 10);
    // 360 values at 10 s apart cover one hour.
    QCOMPARE(int(stats.voltage.front().values.size()), 360);
    QCOMPARE(stats.voltage.front().values.front(), Reading(235.619));
    QCOMPARE(stats.voltage.front().values.back(), Reading(234.294));

    QCOMPARE(int(stats.power.size()), 1);
    QCOMPARE(int(stats.power.front().values.size()), 360);
    QCOMPARE(stats.power.front().values.front(), Reading(0.0));

    QCOMPARE(int(stats.energy.size()), 2);
    const StatsSeries* months = series_with_grid(stats.energy, grid_month_seconds);
    const StatsSeries* days = series_with_grid(stats.energy, grid_day_seconds);
    // series_with_grid returns null when no series has the grid asked for, so both pointers are
    // checked before they are used.
    QVERIFY(months && days);
    QCOMPARE(int(months->values.size()), 12);
    QCOMPARE(months->values.front(), Reading(0.34));
    QCOMPARE(months->values.back(), Reading(2.205));
    QCOMPARE(int(days->values.size()), 31);
    QCOMPARE(days->values[5], Reading(0.339));
    // Newest first: this month so far is the first week of days.
    double first_week = 0;
    for (int day = 0; day < 7; ++day)
        first_week += days->values[size_t(day)].value();
    // Works because the replies are taken to arrive on 7 January 2024: the current month then
    // consists of exactly the seven newest days. These are plain doubles, so Qt Test compares them
    // with a small tolerance, which absorbs the rounding of the sum.
    QCOMPARE(first_week, months->values.front().value());

    QVERIFY(stats.humidity.empty());
}

void TestDeviceReadings::thermostat_statistics()
{
    const DeviceStats stats = parse_device_stats(
        read_fixture(more_devices + QStringLiteral("devicestats_thermostat.xml")), received);
    QCOMPARE(int(stats.temperature.size()), 1);
    QCOMPARE(int(stats.temperature.front().values.size()), 96);
    QCOMPARE(stats.temperature.front().values[16], Reading(26.0));
    QCOMPARE(stats.temperature.front().values.back(), Reading(25.0));
    QVERIFY(stats.power.empty());
    QVERIFY(stats.energy.empty());
    QVERIFY(stats.voltage.empty());
    // Looking up a grid in an empty list must give null, so callers need no check for emptiness
    // first.
    QCOMPARE(series_with_grid(stats.energy, grid_day_seconds), nullptr);
}

// Temperatures come in tenths of a degree, so 215 is 21.5. A lone "-" is a gap and keeps its place
// in the list, since the time of a value follows from its position.
void TestDeviceReadings::statistics_values_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<std::vector<Reading>>("values");
    QTest::addColumn<QDateTime>("newest");

    QTest::newRow("gaps")
        << stats_with(
               "<temperature><stats count=\"4\" grid=\"900\">215,-,-,200</stats></temperature>")
        << readings({21.5, {}, {}, 20.0}) << received;
    // A minus sign with digits is a negative number and only the bare sign is a gap: -15 gives
    // -1.5.
    QTest::newRow("below zero, not a gap")
        << stats_with("<temperature><stats count=\"2\" grid=\"900\">-15,-</stats></temperature>")
        << readings({-1.5, {}}) << received;
    // A datatime attribute replaces the arrival time as the time of the newest value. Here it is
    // 800 s earlier than received, so mixing up the two would show.
    QTest::newRow("router's own time")
        << stats_with("<humidity><stats count=\"2\" grid=\"900\" "
                      "datatime=\"1704628000\">44,45</stats></humidity>")
        << readings({44.0, 45.0}) << QDateTime::fromSecsSinceEpoch(1704628000);
    // The scale differs from the switch command: 231 here is 2.31 W, while getswitchpower sends
    // 2310 for the same power.
    QTest::newRow("power in hundredths of a watt")
        << stats_with("<power><stats count=\"3\" grid=\"10\">231,0,123456</stats></power>")
        << readings({2.31, 0.0, 1234.56}) << received;
    // A count of 0 with empty text is valid. The series must still be there, with no values,
    // because the test expects exactly one.
    QTest::newRow("no values yet")
        << stats_with("<power><stats count=\"0\" grid=\"10\"></stats></power>") << readings({})
        << received;
    QTest::newRow("blanks around values")
        << stats_with("<power><stats count=\"2\" grid=\"10\">\n 5, - \n</stats></power>")
        << readings({0.05, {}}) << received;
}

void TestDeviceReadings::statistics_values()
{
    QFETCH(QByteArray, reply);
    QFETCH(std::vector<Reading>, values);
    QFETCH(QDateTime, newest);
    const DeviceStats stats = parse_device_stats(reply, received);
    // Gathers the series of all five kinds, so one test serves every row whatever kind it uses.
    // The size check also catches a series filed under two kinds or none.
    std::vector<StatsSeries> all;
    for (const auto* kind :
         {&stats.temperature, &stats.humidity, &stats.voltage, &stats.power, &stats.energy})
        all.insert(all.end(), kind->begin(), kind->end());
    QCOMPARE(int(all.size()), 1);
    QCOMPARE(all.front().values, values);
    QCOMPARE(all.front().newest, newest);
}

// The announced count must match the list in both directions, and a gap must be written as "-": an
// empty place between commas throws.
void TestDeviceReadings::statistics_reject_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("not XML") << QByteArray("<devicestats><power>");
    QTest::newRow("another reply") << QByteArray("<colordefaults/>");
    QTest::newRow("fewer values than announced")
        << stats_with("<power><stats count=\"3\" grid=\"10\">1,2</stats></power>");
    QTest::newRow("more values than announced")
        << stats_with("<power><stats count=\"1\" grid=\"10\">1,2</stats></power>");
    QTest::newRow("no count") << stats_with("<power><stats grid=\"10\">1</stats></power>");
    QTest::newRow("grid 0") << stats_with("<power><stats count=\"1\" grid=\"0\">1</stats></power>");
    QTest::newRow("no grid") << stats_with("<power><stats count=\"1\">1</stats></power>");
    QTest::newRow("empty value") << stats_with(
        "<power><stats count=\"3\" grid=\"10\">1,,2</stats></power>");
    QTest::newRow("a word") << stats_with(
        "<power><stats count=\"1\" grid=\"10\">viel</stats></power>");
    QTest::newRow("decimal") << stats_with(
        "<power><stats count=\"1\" grid=\"10\">1.5</stats></power>");
    // The time of each value is the newest one's less a grid per step back.
    QTest::newRow("grid of the largest number") << stats_with(
        "<power><stats count=\"3\" grid=\"9223372036854775807\">1,2,3</stats></power>");
    // 31708800 s is 367 days, one more than a leap year has.
    QTest::newRow("grid longer than a year")
        << stats_with("<power><stats count=\"2\" grid=\"31708800\">1,2</stats></power>");
    QTest::newRow("datatime of the largest number")
        << stats_with("<power><stats count=\"1\" grid=\"10\" "
                      "datatime=\"9223372036854775807\">1</stats></power>");
    // 253402300800 is the first second of the year 10000 in UTC, so this is the first value past
    // the limit.
    QTest::newRow("datatime after 9999") << stats_with(
        "<power><stats count=\"1\" grid=\"10\" datatime=\"253402300800\">1</stats></power>");
    QTest::newRow("datatime before 1970")
        << stats_with("<power><stats count=\"1\" grid=\"10\" datatime=\"-1\">1</stats></power>");
}

void TestDeviceReadings::statistics_reject()
{
    QFETCH(QByteArray, reply);
    QVERIFY_THROWS_EXCEPTION(ReplyError, parse_device_stats(reply, received));
}

namespace {

// `count` values of `grid` seconds, each "7".
QByteArray stats_series(int count, int grid = 10)
{
    QByteArrayList values(count, "7");
    return "<stats count=\"" + QByteArray::number(count) + "\" grid=\"" + QByteArray::number(grid) +
           "\">" + values.join(',') + "</stats>";
}

} // namespace

// Pins the limits of 360 values in a series and two series of energy. Values and series left out
// are counted separately, and the counts need the qint64 casts to match their columns.
void TestDeviceReadings::statistics_cut_to_what_a_router_sends_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("kept");
    QTest::addColumn<qint64>("values_left_out");
    QTest::addColumn<qint64>("series_left_out");

    QTest::newRow("an hour of 10 s steps")
        << stats_with("<power>" + stats_series(360) + "</power>") << 360 << qint64(0) << qint64(0);
    QTest::newRow("one value more")
        << stats_with("<power>" + stats_series(361) + "</power>") << 360 << qint64(1) << qint64(0);
    // 100000 - 360 = 99640 values are left out.
    QTest::newRow("100,000 values") << stats_with("<power>" + stats_series(100000) + "</power>")
                                    << 360 << qint64(99640) << qint64(0);
    QTest::newRow("energy by month and by day")
        << stats_with("<energy>" + stats_series(12, 2678400) + stats_series(31, 86400) +
                      "</energy>")
        << 43 << qint64(0) << qint64(0);
    // The third series is dropped whole and counted as one series. Its five values are not added
    // to values_left_out, and the 12 + 31 = 43 values of the first two stay.
    QTest::newRow("a third series of a kind")
        << stats_with("<energy>" + stats_series(12, 2678400) + stats_series(31, 86400) +
                      stats_series(5, 900) + "</energy>")
        << 43 << qint64(0) << qint64(1);
}

// A chart gets no more than a router sends; the rest is counted for the one
// diagnostic line.
void TestDeviceReadings::statistics_cut_to_what_a_router_sends()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, kept);
    QFETCH(qint64, values_left_out);
    QFETCH(qint64, series_left_out);
    const DeviceStats stats = parse_device_stats(reply, received);
    int values = 0;
    for (const auto* kind :
         {&stats.temperature, &stats.humidity, &stats.voltage, &stats.power, &stats.energy}) {
        for (const StatsSeries& series : *kind) {
            values += int(series.values.size());
            // The last index is the oldest value and so the furthest from the newest. If its time
            // is valid, the steps back have not left the range of dates.
            QVERIFY(series.time_of(qsizetype(series.values.size()) - 1).isValid());
        }
    }
    QCOMPARE(values, kept);
    QCOMPARE(stats.values_left_out, values_left_out);
    QCOMPARE(stats.series_left_out, series_left_out);
}

// The router's colour menus hold 12 colours of three shades and up to ten
// colour temperatures; a reply with more builds no more entries.
void TestDeviceReadings::color_defaults_cut_to_what_a_router_sends()
{
    // Builds 20 colours of five shades each and 12 temperatures, more than is kept of each. Names
    // and numbers follow the loop counters, so the checks can tell which entries survived.
    QByteArray reply = "<colordefaults><hsdefaults>";
    for (int n = 0; n < 20; ++n) {
        reply += "<hs><name>F" + QByteArray::number(n) + "</name>";
        // Given from the least saturated on, so that the cut shows which stay.
        for (int shade = 5; shade >= 1; --shade)
            reply += "<color sat_index=\"" + QByteArray::number(shade) + "\" hue=\"" +
                     QByteArray::number(n) + "\" sat=\"" + QByteArray::number(shade * 10) + "\"/>";
        reply += "</hs>";
    }
    reply += "</hsdefaults><temperaturedefaults>";
    for (int n = 0; n < 12; ++n)
        reply += "<temp value=\"" + QByteArray::number(2700 + n * 100) + "\"/>";
    reply += "</temperaturedefaults></colordefaults>";

    const ColorDefaults defaults = parse_color_defaults(reply);

    QCOMPARE(qsizetype(defaults.colors.size()), most_colors);
    QCOMPARE(defaults.colors.back().name, QStringLiteral("F11"));
    for (const NamedColor& color : defaults.colors) {
        QCOMPARE(qsizetype(color.shades.size()), most_shades);
        // The shade with sat_index 5 and saturation 50 is written first, yet 10 to 30 remain. The
        // shades are thus put in order of sat_index before the cut, and those with index 1 to 3
        // stay.
        QCOMPARE(color.shades.front().saturation, 10);
        QCOMPARE(color.shades.back().saturation, 30);
    }
    QCOMPARE(defaults.temperatures_kelvin.size(), size_t(10));
    // The first ten temperatures stay, so the last is 2700 + 9 * 100 = 3600.
    QCOMPARE(defaults.temperatures_kelvin.back(), 3600);
    QCOMPARE(defaults.colors_left_out, qint64(8));
    // Two of five shades are cut from each of the 12 colours kept. The shades of the eight dropped
    // colours are not counted, or the total would be higher.
    QCOMPARE(defaults.shades_left_out, qint64(12 * 2));
    QCOMPARE(defaults.temperatures_left_out, qint64(2));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDeviceReadings)
#include "test_device_readings.moc"
