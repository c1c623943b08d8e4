/*
 * Checks how weekly plans, holidays, summer period and temperature offset are parsed, validated,
 * written and read back over the router's REST interface. One group of tests calls the functions
 * directly with example files or built values and needs no router. The other calls start first,
 * which brings up a logged-in simulator, then writes a configuration and looks at the result both
 * through REST and through the older XML device list. Plan times are minutes since Monday 0:00 and
 * holiday times minutes since 1 January. The simulator reads its clock from m_now, so a test moves
 * time by assigning to it.
 */
#include "router/device_list.h"
#include "router/errors.h"
#include "router/heating_plan.h"
#include "router/rest_interface.h"
#include "router/router_commands.h"
#include "router_sim.h"
#include "support/router_support.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <pugixml.hpp>
#include <sstream>

using routersim::Options;
using routersim::Simulator;

// Needed before these types can be columns of a data table, where Qt Test stores them as meta
// types. The macro has to stand outside every namespace and before the first addColumn or QFETCH
// of the type.
Q_DECLARE_METATYPE(WeeklyPlan)
Q_DECLARE_METATYPE(Holidays)
Q_DECLARE_METATYPE(UnitLocks)
Q_DECLARE_METATYPE(ConfigurationPart)

namespace {

// The blank is part of the identifier. The same text serves as UID in the REST interface and as
// identifier in the XML list, which is what lets the tests compare the two views.
const QString living_room = QStringLiteral("09995 0523646");
const QString heating_group = QStringLiteral("grp303E4F-3F7D9BE07");

QString examples_dir()
{
    // The macro must expand to a plain string literal, because it is joined with the neighbouring
    // literal at compile time.
    return QStringLiteral(KIVARO_FIXTURES_ROOT "/rest-api-fritzos-8.20");
}

// A file that cannot be opened ends the whole test program, since no later result would mean
// anything. Broken JSON is not noticed here and gives an empty object, which every_example_is_read
// checks for.
QJsonObject example(const QString& name)
{
    QFile file(examples_dir() + u'/' + name + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing example %s", qPrintable(name));
    return QJsonDocument::fromJson(file.readAll()).object();
}

QByteArray json_of(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The units an example holds: itself, a device's list or a group's unit.
QList<QJsonObject> units_of(const QJsonObject& example)
{
    // The keys are tried in this order and only the first match counts. An example with none of
    // them yields an empty list, which callers take as holding no unit at all.
    QList<QJsonObject> units;
    if (example.contains(QStringLiteral("units")))
        for (const QJsonValue& unit : example.value(QStringLiteral("units")).toArray())
            units << unit.toObject();
    else if (example.contains(QStringLiteral("unit")))
        units << example.value(QStringLiteral("unit")).toObject();
    else if (example.contains(QStringLiteral("unitType")))
        units << example;
    return units;
}

// The minute counts from Monday 0:00 through the whole week: 6 * 60 is Monday 6:00, and 1455 =
// 1440 + 15 is Tuesday 0:15.
SwitchTime comfort(int minute)
{
    return {minute, Preset::comfort};
}
SwitchTime reduced(int minute)
{
    return {minute, Preset::reduced};
}

// The default temperatures lie within 8 to 28 degrees in half steps, so a row that gives only
// times can fail only because of its times.
WeeklyPlan plan_of(std::vector<SwitchTime> times, double comfort_c = 21, double reduced_c = 17)
{
    return {std::move(times), comfort_c, reduced_c};
}

constexpr int day = minutes_per_day;
constexpr int hour = 60;

// Minutes of the year for a date (the router counts 29 February always).
int on(int month, int day_of_month, int at_hour = 0)
{
    // 2024 is a leap year, so 29 February is a valid date and every later day has the number the
    // router gives it. Days count from zero: 1 January is 0, 1 March is 31 + 29 = 60, which makes
    // 86400 minutes.
    return int(QDate(2024, 1, 1).daysTo(QDate(2024, month, day_of_month))) * day + at_hour * hour;
}

std::int64_t utc(QDate date, QTime time)
{
    // Fixed to UTC so that the results do not depend on the time zone of the machine running the
    // tests.
    return QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
}

// An end at 0:00 of a day includes that whole day: a holiday ending on(1, 4) is still active on 4
// January and over on the 5th at 0:00. A start greater than the end means that the period runs
// across the new year.
HolidayPeriod holiday(int start, int end)
{
    return {start, end, false};
}

// What every key of `actual` has: the same JSON type as in `expected`, for
// objects in turn, for lists their first entries.
void compare_shape(const QJsonValue& actual, const QJsonValue& expected, const QString& path)
{
    // The comparison goes one way: each key in actual must be described in expected, while
    // described keys may be absent from actual. A failed QVERIFY2 leaves only this call, so the
    // callers up the recursion continue with their next key, although the test already counts as
    // failed.
    QVERIFY2(actual.type() == expected.type(), qPrintable(path + QStringLiteral(": other type")));
    if (actual.isObject()) {
        const QJsonObject object = actual.toObject();
        const QJsonObject described = expected.toObject();
        for (auto field = object.begin(); field != object.end(); ++field) {
            QVERIFY2(described.contains(field.key()),
                     qPrintable(path + u'.' + field.key() + QStringLiteral(": not described")));
            compare_shape(field.value(), described.value(field.key()), path + u'.' + field.key());
        }
    } else if (actual.isArray() && !actual.toArray().isEmpty() && !expected.toArray().isEmpty()) {
        // One entry stands for its list. If either side is empty there is nothing to compare, and
        // the equal type checked above has to do.
        compare_shape(actual.toArray().first(), expected.toArray().first(), path + u'0');
    }
}

} // namespace

// Qt Test uses one object for all test functions, so the members outlive each test. Every test
// that needs the simulator therefore begins with start, which replaces the state left behind; the
// others do not touch these members.
class TestHeatingPlan : public QObject
{
    Q_OBJECT

private slots:
    void every_example_is_read_data();
    void every_example_is_read();
    void thermostat_example_values();
    void group_example_values();
    void wrong_types_are_rejected_data();
    void wrong_types_are_rejected();

    void overview_detection_data();
    void overview_detection();
    void detection_against_firmware_profiles_data();
    void detection_against_firmware_profiles();

    void plan_validation_data();
    void plan_validation();
    void holiday_validation_data();
    void holiday_validation();
    void offset_validation_data();
    void offset_validation();
    void lock_reasons_data();
    void lock_reasons();

    void bodies_carry_only_their_part();
    void simulator_reply_has_the_described_shape();
    void plan_round_trip_is_seen_in_device_list();
    void holidays_and_summer_are_seen_in_device_list();
    void offset_and_temperatures_are_shared();
    void group_plan_reaches_members();
    void simulator_refuses_what_the_description_forbids_data();
    void simulator_refuses_what_the_description_forbids();

    void missing_right_gives_message_once();
    void expired_session_is_renewed();
    void session_id_never_in_lines();

private:
    // The demo household on that firmware profile, logged in.
    void start(const char* firmware = "8.2x", Options options = {});
    // Gives the view of the older command interface, used to prove that something written over
    // REST took effect in the router and is not just echoed back.
    QString list_value(const QString& ain, const char* path);

    std::unique_ptr<Simulator> m_sim;
    // Seconds since the epoch. The simulator asks for it through a callback each time, so an
    // assignment takes effect with the next request.
    std::int64_t m_now = 0;
    RouterSession m_session;
    std::ostringstream m_out;
    std::ostringstream m_err;
    // Must stay below the two streams: members are initialised in the order of their declaration,
    // and this one is built from both.
    RouterIo m_io = capturing_io(m_out, m_err);
};

void TestHeatingPlan::start(const char* firmware, Options options)
{
    // Many expected values depend on this moment: it lies half an hour before the 8:00 switch time
    // of the round trip test and inside the first holiday of the holiday test.
    m_now = utc(QDate(2027, 1, 4), QTime(7, 30)); // a Monday
    m_sim = std::make_unique<Simulator>(options, demo_scenario(firmware));
    // Captures this and not the value, otherwise later changes of m_now would go unnoticed. Set
    // before the server starts, so no request is answered with another clock.
    m_sim->set_clock([this] { return m_now; });
    m_sim->start();
    // A new session drops the session id, the result of the REST detection and a remembered
    // refusal of an earlier test. The streams are emptied before the login, so lines written by
    // the login itself would still show up.
    m_session = RouterSession();
    m_out.str({});
    m_err.str({});
    use_test_router(m_session, m_sim->base_url());
    log_in(m_session, m_io, *m_sim);
}

// The text of an element below the device's entry in the command page's list.
QString TestHeatingPlan::list_value(const QString& ain, const char* path)
{
    // The list is requested anew on each call, so a write or a change of m_now since the last call
    // is reflected.
    const pugi::xml_document list =
        read_list(m_session, m_io, QStringLiteral("getdevicelistinfos"));
    // If the device or the element does not exist, pugixml returns empty nodes and the result is
    // an empty string. The calling comparison then fails, without a crash here.
    const pugi::xml_node unit =
        list.document_element().find_child_by_attribute("identifier", ain.toUtf8().constData());
    return QString::fromUtf8(unit.first_element_by_path(path).text().get());
}

void TestHeatingPlan::every_example_is_read_data()
{
    QTest::addColumn<QString>("name");
    const QStringList files = QDir(examples_dir()).entryList({QStringLiteral("*.json")});
    // Guards against a wrong or nearly empty directory, which would otherwise leave few or no rows
    // and let the test pass without having read anything.
    QVERIFY(files.size() > 40);
    // The last five characters are ".json"; example adds them again.
    for (const QString& file : files)
        QTest::newRow(qPrintable(file)) << file.chopped(5);
}

// Units with a thermostat interface are read; every other example is
// refused as what it is, never half read.
void TestHeatingPlan::every_example_is_read()
{
    QFETCH(QString, name);
    const QJsonObject whole = example(name);
    QVERIFY(!whole.isEmpty());
    const QList<QJsonObject> units = units_of(whole);
    // Files without a unit are fed to the reader whole and must be refused as well, so that each
    // example file is used for at least one check.
    if (units.isEmpty())
        QVERIFY_THROWS_EXCEPTION(ReplyError, read_heating_configuration(json_of(whole)));
    for (const QJsonObject& unit : units) {
        // Only the presence of the key decides, not what the interface contains. This is worked
        // out from the raw JSON, so the expectation does not depend on the reader under test.
        const bool thermostat = unit.value(QStringLiteral("interfaces"))
                                    .toObject()
                                    .contains(QStringLiteral("thermostatInterface"));
        if (!thermostat) {
            QVERIFY_THROWS_EXCEPTION(ReplyError, read_heating_configuration(json_of(unit)));
            continue;
        }
        const HeatingConfiguration read = read_heating_configuration(json_of(unit));
        QCOMPARE(read.uid, unit.value(QStringLiteral("UID")).toString());
        QCOMPARE(read.is_group, unit.value(QStringLiteral("isGroupUnit")).toBool());
    }
}

void TestHeatingPlan::thermostat_example_values()
{
    // The times in this example all lie on Tuesday: 1455 is 0:15, 1485 is 0:45, 1560 is 2:00 and
    // 1590 is 2:30.
    const QJsonObject unit = units_of(example(QStringLiteral("examples-FST302_device"))).first();
    const HeatingConfiguration read = read_heating_configuration(json_of(unit));
    QCOMPARE(read.name, QStringLiteral("REST_Heizung Wohnzimmer"));
    QCOMPARE(read.timer_mode, QStringLiteral("weekly"));
    const std::vector<SwitchTime> times = {
        comfort(1455), reduced(1485), comfort(1560), reduced(1590)};
    QVERIFY(read.plan.switch_times == times);
    // Comfort is lower than reduced in this example, and plan_problems still finds nothing below.
    // The checks must therefore not demand that comfort be the warmer one.
    QCOMPARE(read.plan.comfort_celsius, 16.5);
    QCOMPARE(read.plan.reduced_celsius, 21.0);
    // 120 is 1 January 2:00 and 1560 is 2 January 2:00. The summer from 21600 to 23040 covers days
    // 15 and 16 counted from zero, 16 and 17 January, so the two do not overlap.
    QVERIFY(read.holidays.periods == std::vector<HolidayPeriod>{holiday(120, 1560)});
    QCOMPARE(read.holidays.celsius, 16.0);
    QVERIFY(read.holidays.summer == (SummerPeriod{true, 21600, 23040}));
    QCOMPARE(read.offset_celsius, std::optional<double>(1.5));
    QCOMPARE(read.offset_sensor_mode, QStringLiteral("internal"));
    QVERIFY(!read.locks.api && !read.locks.holiday_active && !read.locks.summer_active);
    // The example's own plan and holidays pass the checks the router makes.
    QCOMPARE(plan_problems(read.plan), QStringList());
    QCOMPARE(holiday_problems(read.holidays), QStringList());
}

void TestHeatingPlan::group_example_values()
{
    const QJsonObject unit = units_of(example(QStringLiteral("examples-Thermostat_group"))).first();
    const HeatingConfiguration read = read_heating_configuration(json_of(unit));
    QVERIFY(read.is_group);
    QCOMPARE(read.name, QStringLiteral("Gruppe_HKRs"));
    QCOMPARE(read.plan.switch_times.size(), std::size_t(4));
    // A group has no offset of its own. That must arrive as no value and not as 0, which would be
    // a valid offset.
    QCOMPARE(read.offset_celsius, std::nullopt);
}

void TestHeatingPlan::wrong_types_are_rejected_data()
{
    QTest::addColumn<QByteArray>("json");
    // Put into the rows so that they are not refused merely for lacking a thermostat interface.
    // The last two rows write their own, since the wrong type sits inside it.
    const QByteArray thermostat = R"("interfaces":{"thermostatInterface":{}})";
    QTest::newRow("not JSON") << QByteArray("<html>");
    QTest::newRow("a list") << QByteArray("[]");
    QTest::newRow("no UID") << "{" + thermostat + "}";
    QTest::newRow("UID a number") << R"({"UID":5,)" + thermostat + "}";
    QTest::newRow("time a text")
        << R"({"UID":"1",)" + thermostat +
               R"(,"timer":{"weekly":[{"time":"6","temperaturePreset":"comfort"}]}})";
    // 6.5 is a JSON number like any valid time, so checking the JSON type is not enough: the value
    // must also be whole.
    QTest::newRow("time a fraction")
        << R"({"UID":"1",)" + thermostat +
               R"(,"timer":{"weekly":[{"time":6.5,"temperaturePreset":"comfort"}]}})";
    QTest::newRow("unknown preset")
        << R"({"UID":"1",)" + thermostat +
               R"(,"timer":{"weekly":[{"time":0,"temperaturePreset":"unknown"}]}})";
    // An empty object in place of a list must be refused and not read as having no holidays,
    // because a later save would then be based on a wrong picture.
    QTest::newRow("periods an object") << QByteArray(
        R"({"UID":"1","interfaces":{"thermostatInterface":{"holidayPeriods":{"periods":{}}}}})");
    // A number is not converted to a truth value. A lock that was misread could make a locked
    // device look editable.
    QTest::newRow("lock a number") << QByteArray(
        R"({"UID":"1","interfaces":{"thermostatInterface":{"lockedDeviceApiEnabled":1}}})");
}

void TestHeatingPlan::wrong_types_are_rejected()
{
    QFETCH(QByteArray, json);
    QVERIFY_THROWS_EXCEPTION(ReplyError, read_heating_configuration(json));
}

void TestHeatingPlan::overview_detection_data()
{
    QTest::addColumn<long>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("speaks_rest");
    // The smallest overview that is accepted: the six top-level keys with one real unit among
    // them. The rows below reuse it with a wrong status or a damaged end.
    const QByteArray overview =
        json_of({{QStringLiteral("devices"), QJsonArray()},
                 {QStringLiteral("units"), QJsonArray{example(QStringLiteral("FST302_unit"))}},
                 {QStringLiteral("groups"), QJsonArray()},
                 {QStringLiteral("triggers"), QJsonArray()},
                 {QStringLiteral("templates"), QJsonArray()},
                 {QStringLiteral("globals"), QJsonObject()}});
    QTest::newRow("8.2x overview") << 200L << overview << true;
    QTest::newRow("7.x: 404") << 404L << QByteArray("<html>404</html>") << false;
    QTest::newRow("HTML page with 200")
        << 200L << QByteArray("<!DOCTYPE html><html></html>") << false;
    // Has the expected key but an object where the list belongs, so the presence of "units" alone
    // does not count as an overview.
    QTest::newRow("JSON of another shape") << 200L << QByteArray(R"({"units":{}})") << false;
    QTest::newRow("a JSON list") << 200L << QByteArray("[1,2]") << false;
    // Cutting off three characters removes the closing brackets, so the text begins like a valid
    // overview but cannot be parsed.
    QTest::newRow("broken JSON") << 200L << overview.chopped(3) << false;
    // The body would be accepted, so this row shows that the status has to be 200 as well.
    QTest::newRow("403 with the overview") << 403L << overview << false;
}

void TestHeatingPlan::overview_detection()
{
    QFETCH(long, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, speaks_rest);
    const auto units = read_overview(HttpReply{body, status, QStringLiteral("application/json")});
    // A body that is no overview gives an empty optional and no exception, since a router without
    // the interface is an ordinary case. The units may be looked at only when there is a value.
    QCOMPARE(units.has_value(), speaks_rest);
    if (speaks_rest) {
        QCOMPARE(units->size(), std::size_t(1));
        QCOMPARE(units->front().ain, QStringLiteral("09995 1015710"));
    }
}

void TestHeatingPlan::detection_against_firmware_profiles_data()
{
    // Kept as bytes because start takes a C string; the fetched variable lives until the end of
    // the test and keeps the pointer valid.
    QTest::addColumn<QByteArray>("firmware");
    QTest::addColumn<bool>("speaks_rest");
    QTest::newRow("8.2x") << QByteArray("8.2x") << true;
    QTest::newRow("8.x") << QByteArray("8.x") << false;
    QTest::newRow("7.5x") << QByteArray("7.5x") << false;
    QTest::newRow("old") << QByteArray("old") << false;
}

void TestHeatingPlan::detection_against_firmware_profiles()
{
    QFETCH(QByteArray, firmware);
    QFETCH(bool, speaks_rest);
    start(firmware.constData());
    detect_rest(m_session, m_io);
    QCOMPARE(m_session.speaks_rest, speaks_rest);
    // One request settles the question for each profile. A negative answer is not followed by
    // another attempt or a new login.
    QCOMPARE(request_targets(*m_sim), QStringList{rest_overview_path});
    // rest_thermostat receives only the session, so it answers from what the detection stored
    // there. On firmware without REST it finds nothing, even for devices that exist.
    QCOMPARE(rest_thermostat(m_session, living_room).has_value(), speaks_rest);
    QCOMPARE(rest_thermostat(m_session, heating_group).has_value(), speaks_rest);
    // A switch is no thermostat.
    QVERIFY(!rest_thermostat(m_session, QStringLiteral("11657 0240192")));
    if (speaks_rest)
        QVERIFY(rest_thermostat(m_session, heating_group)->is_group);
    // Older firmware is no error, so the detection stays silent in both streams whatever the
    // result.
    QCOMPARE(text_of(m_out), QString());
    QCOMPARE(text_of(m_err), QString());
}

void TestHeatingPlan::plan_validation_data()
{
    QTest::addColumn<WeeklyPlan>("plan");
    QTest::addColumn<QString>("problem");
    const std::vector<SwitchTime> workday = {comfort(6 * hour), reduced(22 * hour)};
    QTest::newRow("one comfort period") << plan_of(workday) << QString();
    // A single entry is allowed only in this form, comfort at minute 0, which stands for a week
    // without any change. The two rows with "einzelne Schaltzeit" show that neither another preset
    // nor another minute will do.
    QTest::newRow("always comfort") << plan_of({comfort(0)}) << QString();
    // Comfort starts on Sunday at 22:00 and lasts until Monday 6:00. As the list has to ascend
    // from Monday 0:00, the end of that period comes first and the plan begins with a reduced
    // entry.
    QTest::newRow("across Sunday night")
        << plan_of({reduced(6 * hour), comfort(6 * day + 22 * hour)}) << QString();
    QTest::newRow("empty") << plan_of({}) << QStringLiteral("mindestens eine Schaltzeit");
    QTest::newRow("always reduced")
        << plan_of({reduced(0)}) << QStringLiteral("einzelne Schaltzeit");
    QTest::newRow("one comfort later than Monday 0:00")
        << plan_of({comfort(hour)}) << QStringLiteral("einzelne Schaltzeit");
    QTest::newRow("out of order") << plan_of({reduced(22 * hour), comfort(6 * hour)})
                                  << QStringLiteral("nicht aufsteigend geordnet: Mo 06:00 steht "
                                                    "nach Mo 22:00");
    QTest::newRow("twice the same time") << plan_of({comfort(6 * hour), reduced(6 * hour)})
                                         << QStringLiteral("Mo 06:00 kommt doppelt vor");
    // The count is even and the times ascend, so only the check that comfort and reduced alternate
    // can find this one.
    QTest::newRow("two comfort times in a row")
        << plan_of({comfort(6 * hour), comfort(8 * hour), reduced(9 * hour), reduced(22 * hour)})
        << QStringLiteral("Komfortzeiten und Mo 06:00/Mo 08:00 überschneiden sich");
    // The entries alternate properly, but the third has no partner: as the week repeats, comfort
    // on Monday 9:00 would be followed by comfort on Monday 6:00.
    QTest::newRow("odd count") << plan_of({comfort(6 * hour), reduced(8 * hour), comfort(9 * hour)})
                               << QStringLiteral("muss gerade sein");
    // Builds ten entries for Tuesday, one comfort hour every two hours: 0:00 to 1:00, 2:00 to 3:00
    // and so on up to 8:00 to 9:00.
    std::vector<SwitchTime> five_a_day;
    for (int i = 0; i < 5; ++i)
        five_a_day.insert(five_a_day.end(),
                          {comfort(day + i * 2 * hour), reduced(day + (i * 2 + 1) * hour)});
    QTest::newRow("five comfort periods on Tuesday")
        << plan_of(five_a_day) << QStringLiteral("Am Dienstag sind mehr als vier Komfortzeiten");
    // Dropping the last two entries removes one whole period, comfort and reduced, which leaves
    // the four that are still allowed.
    std::vector<SwitchTime> four_a_day(five_a_day.begin(), five_a_day.end() - 2);
    QTest::newRow("four comfort periods a day") << plan_of(four_a_day) << QString();
    // 6:10 is minute 370, and 370 = 24 * 15 + 10, so it misses the quarter hour by ten minutes.
    QTest::newRow("not on the quarter hour")
        << plan_of({comfort(6 * hour + 10), reduced(22 * hour)})
        << QStringLiteral("Mo 06:10 liegt nicht auf einer Viertelstunde");
    // The last minute of the week is minutes_per_week - 1. The value itself would be Monday 0:00
    // again and must be written as 0.
    QTest::newRow("after the week") << plan_of({comfort(6 * hour), reduced(minutes_per_week)})
                                    << QStringLiteral("außerhalb der Woche");
    QTest::newRow("comfort below 8")
        << plan_of(workday, 7.5) << QStringLiteral("Komforttemperatur");
    // Both limits, 8 and 28, belong to the allowed range; the rows around them lie half a degree
    // outside, the smallest step there is.
    QTest::newRow("comfort 8") << plan_of(workday, 8) << QString();
    QTest::newRow("comfort 28") << plan_of(workday, 28) << QString();
    QTest::newRow("comfort above 28")
        << plan_of(workday, 28.5) << QStringLiteral("Komforttemperatur");
    // 17.3 is inside the range and fails only because temperatures go in steps of 0.5.
    QTest::newRow("reduced not in halves")
        << plan_of(workday, 21, 17.3) << QStringLiteral("Absenktemperatur");
}

void TestHeatingPlan::plan_validation()
{
    QFETCH(WeeklyPlan, plan);
    QFETCH(QString, problem);
    // Several problems can be reported for one plan, so the expected text only has to occur
    // somewhere in the joined list. A row without an expected text demands that there be no
    // problem at all.
    const QStringList problems = plan_problems(plan);
    if (problem.isEmpty()) {
        QCOMPARE(problems, QStringList());
        return;
    }
    QVERIFY2(problems.join(u'\n').contains(problem), qPrintable(problems.join(u'\n')));
}

void TestHeatingPlan::holiday_validation_data()
{
    QTest::addColumn<Holidays>("holidays");
    QTest::addColumn<QString>("problem");
    // Fixes the temperature at a valid 16 degrees and leaves the summer disabled unless given, so
    // a row can fail only because of its periods.
    const auto with = [](std::vector<HolidayPeriod> periods, SummerPeriod summer = {}) {
        return Holidays{std::move(periods), 16, summer};
    };
    const SummerPeriod summer{true, on(6, 1), on(8, 31)};
    // Runs from 23 December 15:00 to the end of 2 January. As minutes that is 514980 to 1440, so
    // the start is the larger number, and overlap checks have to treat it as two pieces.
    const HolidayPeriod christmas = holiday(on(12, 23, 15), on(1, 2));
    QTest::newRow("none") << with({}) << QString();
    QTest::newRow("across the new year") << with({christmas}, summer) << QString();
    // Together with the next row this marks the boundary: 5 March is taken to its end, so another
    // holiday may start on the 6th at 0:00 but not on the 5th at 18:00.
    QTest::newRow("on the next day after one ends")
        << with({holiday(on(3, 1), on(3, 5)), holiday(on(3, 6), on(3, 8))}) << QString();
    QTest::newRow("starts later on the day another ends")
        << with({holiday(on(3, 1), on(3, 5)), holiday(on(3, 5, 18), on(3, 8))})
        << QStringLiteral("Die Urlaubszeiten 01.03. 00:00 bis 05.03. und 05.03. 18:00 bis 08.03. "
                          "überschneiden sich.");
    // 2 January 8:00 lies in the second piece of the Christmas holiday. A plain comparison of
    // start and end would miss it, because that period's start is a larger number.
    QTest::newRow("overlap in January behind the new year")
        << with({christmas, holiday(on(1, 2, 8), on(1, 6))})
        << QStringLiteral("überschneiden sich");
    QTest::newRow("overlap on 31 December") << with({christmas, holiday(on(12, 30), on(12, 31))})
                                            << QStringLiteral("überschneiden sich");
    QTest::newRow("overlaps the summer")
        << with({holiday(on(8, 20), on(9, 3))}, summer)
        << QStringLiteral("Die Urlaubszeit 20.08. 00:00 bis 03.09. überschneidet sich mit der "
                          "Sommerzeit.");
    // The summer may also run across the new year, here from 1 December to 10 January, and then
    // needs the same splitting as a holiday.
    QTest::newRow("summer across the new year overlaps")
        << with({holiday(on(1, 3), on(1, 5))}, SummerPeriod{true, on(12, 1), on(1, 10)})
        << QStringLiteral("Sommerzeit");
    // The same holiday as in the row that overlaps the summer, now without a problem: the limits
    // of a summer that is switched off play no part.
    QTest::newRow("disabled summer is no obstacle")
        << with({holiday(on(8, 20), on(9, 3))}, SummerPeriod{false, 0, 0}) << QString();
    QTest::newRow("29 February") << with({holiday(on(2, 29), on(2, 29))}) << QString();
    QTest::newRow("five holidays") << with({holiday(on(1, 10), on(1, 11)),
                                            holiday(on(2, 10), on(2, 11)),
                                            holiday(on(3, 10), on(3, 11)),
                                            holiday(on(4, 10), on(4, 11)),
                                            holiday(on(5, 10), on(5, 11))})
                                   << QStringLiteral("Höchstens vier");
    QTest::newRow("not on the hour")
        << with({holiday(on(3, 1) + 30, on(3, 2))}) << QStringLiteral("vollen Stunde");
    // The value is itself a whole hour and is refused because it lies past the last minute of the
    // year. Range and step share one message.
    QTest::newRow("after the year")
        << with({holiday(on(3, 1), minutes_per_year)}) << QStringLiteral("vollen Stunde");
    // Holidays may start at any full hour, but the summer is bounded by whole days, so the one
    // extra hour is already a problem.
    QTest::newRow("summer not whole days")
        << with({}, SummerPeriod{true, on(6, 1) + hour, on(8, 31)})
        << QStringLiteral("ganzen Tagen");
    QTest::newRow("temperature above 28")
        << Holidays{{}, 29, {}} << QStringLiteral("Urlaubstemperatur");
}

void TestHeatingPlan::holiday_validation()
{
    QFETCH(Holidays, holidays);
    QFETCH(QString, problem);
    const QStringList problems = holiday_problems(holidays);
    if (problem.isEmpty()) {
        QCOMPARE(problems, QStringList());
        return;
    }
    QVERIFY2(problems.join(u'\n').contains(problem), qPrintable(problems.join(u'\n')));
}

void TestHeatingPlan::offset_validation_data()
{
    QTest::addColumn<double>("celsius");
    QTest::addColumn<bool>("allowed");
    // Offsets reach from -5 to +5 with both ends included, in steps of 0.5. The value 0.3 lies
    // inside the range and fails because of the step alone.
    QTest::newRow("-5") << -5.0 << true;
    QTest::newRow("+5") << 5.0 << true;
    QTest::newRow("-1.5") << -1.5 << true;
    QTest::newRow("0") << 0.0 << true;
    QTest::newRow("-5.5") << -5.5 << false;
    QTest::newRow("5.5") << 5.5 << false;
    QTest::newRow("10") << 10.0 << false;
    QTest::newRow("0.3") << 0.3 << false;
}

void TestHeatingPlan::offset_validation()
{
    QFETCH(double, celsius);
    QFETCH(bool, allowed);
    QCOMPARE(offset_problems(celsius).isEmpty(), allowed);
}

void TestHeatingPlan::lock_reasons_data()
{
    QTest::addColumn<UnitLocks>("locks");
    QTest::addColumn<ConfigurationPart>("part");
    QTest::addColumn<QStringList>("reasons");
    // The texts are compared in full, since the user reads them as the explanation for disabled
    // controls. In the rows the values of UnitLocks stand in the order API lock, holiday active,
    // summer active.
    const QString api = QStringLiteral("Nur lesbar: Die Bedienung über die Fritz-Box und Apps ist "
                                       "für dieses Gerät gesperrt.");
    const QString holiday_on = QStringLiteral("Nur lesbar: Die Urlaubsschaltung ist aktiv.");
    const QString summer_on = QStringLiteral("Nur lesbar: Die Sommerschaltung ist aktiv.");
    QTest::newRow("open") << UnitLocks{} << ConfigurationPart::plan << QStringList();
    QTest::newRow("API lock, plan")
        << UnitLocks{true, false, false} << ConfigurationPart::plan << QStringList{api};
    QTest::newRow("API lock, holidays")
        << UnitLocks{true, false, false} << ConfigurationPart::holidays << QStringList{api};
    QTest::newRow("holiday, plan")
        << UnitLocks{false, true, false} << ConfigurationPart::plan << QStringList{holiday_on};
    QTest::newRow("summer, offset")
        << UnitLocks{false, false, true} << ConfigurationPart::offset << QStringList{summer_on};
    // Both modes are active, and still the holidays stay editable: if they were locked like the
    // plan, an active holiday or summer could not be ended from here. Only the API lock closes
    // this part too.
    QTest::newRow("holiday can still be ended")
        << UnitLocks{false, true, true} << ConfigurationPart::holidays << QStringList();
}

void TestHeatingPlan::lock_reasons()
{
    QFETCH(UnitLocks, locks);
    QFETCH(ConfigurationPart, part);
    QFETCH(QStringList, reasons);
    // The leading colons are required: inside the class the plain name means this test function,
    // which hides the free function of the same name.
    QCOMPARE(::lock_reasons(locks, part), reasons);
}

void TestHeatingPlan::bodies_carry_only_their_part()
{
    // The body is parsed again and compared as objects, so spacing and the order of keys do not
    // matter here.
    const QJsonObject plan =
        QJsonDocument::fromJson(weekly_plan_body(plan_of({comfort(360), reduced(1320)}, 21.5, 17)))
            .object();
    // These two keys and no more: the body leaves out whatever does not belong to the plan, so
    // saving a plan cannot overwrite the name or other settings of the unit with old values.
    QCOMPARE(plan.keys(), (QStringList{QStringLiteral("interfaces"), QStringLiteral("timer")}));
    QCOMPARE(plan.value(QStringLiteral("timer")).toObject(),
             QJsonDocument::fromJson(R"({"timerMode":"weekly","weekly":[
                 {"time":360,"temperaturePreset":"comfort"},
                 {"time":1320,"temperaturePreset":"reduced"}]})")
                 .object());
    const QJsonObject thermostat = plan.value(QStringLiteral("interfaces"))
                                       .toObject()
                                       .value(QStringLiteral("thermostatInterface"))
                                       .toObject();
    QCOMPARE(thermostat.value(QStringLiteral("comfortTemperature")).toObject(),
             QJsonDocument::fromJson(R"({"mode":"temperature","celsius":21.5})").object());

    const QJsonObject holidays =
        QJsonDocument::fromJson(holidays_body(Holidays{{holiday(120, 1560)}, 16, {}})).object();
    QCOMPARE(holidays.keys(), QStringList{QStringLiteral("interfaces")});
    const QJsonObject summer_off = holidays.value(QStringLiteral("interfaces"))
                                       .toObject()
                                       .value(QStringLiteral("thermostatInterface"))
                                       .toObject()
                                       .value(QStringLiteral("summerPeriod"))
                                       .toObject();
    // A disabled summer is sent without start and end, so the default zeros never travel as if
    // they were dates.
    QCOMPARE(summer_off, QJsonDocument::fromJson(R"({"enabled":false})").object());
    // Compared byte by byte, unlike the bodies above, so this also fixes the order of the keys and
    // the absence of blanks.
    QCOMPARE(offset_body(-1.5),
             QByteArray(R"({"interfaces":{"thermostatInterface":{"temperatureOffset":)"
                        R"({"internalOffset":-1.5,"sensorMode":"internal"}}}})"));
}

void TestHeatingPlan::simulator_reply_has_the_described_shape()
{
    start();
    // Keeps the simulator honest: the other tests rely on its replies, so these must not contain
    // keys or types that the recorded examples do not know.
    const HttpReply reply = rest_request(m_session, m_io, "GET", configuration_path(living_room));
    const QJsonObject unit = QJsonDocument::fromJson(reply.body).object();
    compare_shape(unit,
                  units_of(example(QStringLiteral("examples-FST302_device"))).first(),
                  QStringLiteral("unit"));
    const HttpReply overview = rest_request(m_session, m_io, "GET", rest_overview_path);
    const QJsonObject first_unit = QJsonDocument::fromJson(overview.body)
                                       .object()
                                       .value(QStringLiteral("units"))
                                       .toArray()
                                       .first()
                                       .toObject();
    // Only the interfaces of the first unit are compared, because the example file describes a
    // unit of another device whose remaining fields need not match.
    compare_shape(first_unit.value(QStringLiteral("interfaces")),
                  example(QStringLiteral("FST302_unit")).value(QStringLiteral("interfaces")),
                  QStringLiteral("overview unit"));
}

void TestHeatingPlan::plan_round_trip_is_seen_in_device_list()
{
    start();
    // Monday 7:30: comfort from 8:00, reduced from 18:30, every weekday.
    WeeklyPlan plan = plan_of({}, 22.5, 16);
    // Adds two entries per day from Monday to Friday, ten in all, already in ascending order.
    // Monday gets minutes 480 and 1110.
    for (int weekday = 0; weekday < 5; ++weekday)
        plan.switch_times.insert(
            plan.switch_times.end(),
            {comfort(weekday * day + 8 * hour), reduced(weekday * day + 18 * hour + 30)});
    QCOMPARE(plan_problems(plan), QStringList());
    write_unit_configuration(m_session, m_io, living_room, weekly_plan_body(plan));
    const HeatingConfiguration read = read_unit_configuration(m_session, m_io, living_room);
    QVERIFY(read.plan == plan);
    QCOMPARE(read.timer_mode, QStringLiteral("weekly"));
    // The clock stands at Monday 7:30, so the change at 8:00 is 30 * 60 seconds away. The list
    // gives temperatures in half degrees: 22.5 becomes 45, and the reduced 16 becomes 32.
    QCOMPARE(list_value(living_room, "hkr/nextchange/endperiod"), QString::number(m_now + 30 * 60));
    QCOMPARE(list_value(living_room, "hkr/nextchange/tchange"), QStringLiteral("45"));
    QCOMPARE(list_value(living_room, "hkr/komfort"), QStringLiteral("45"));
    QCOMPARE(list_value(living_room, "hkr/absenk"), QStringLiteral("32"));
    // On Friday evening the next change is Monday's comfort.
    m_now += 4 * 24 * 3600 + 12 * 3600;
    // The clock now stands at Friday 19:30, after the last switch time of the week. Two days and
    // twelve hours lead to Monday 7:30, and another 1800 seconds to 8:00, so the search has to
    // wrap past the end of the plan.
    QCOMPARE(list_value(living_room, "hkr/nextchange/endperiod"),
             QString::number(m_now + (2 * 24 + 12) * 3600 + 1800));
    QCOMPARE(list_value(living_room, "hkr/nextchange/tchange"), QStringLiteral("45"));
}

void TestHeatingPlan::holidays_and_summer_are_seen_in_device_list()
{
    start();
    // 4 January 07:30; the holiday runs from 3 January 12:00 to the end of 4 January.
    const Holidays holidays{{holiday(on(1, 3, 12), on(1, 4)), holiday(on(12, 27), on(1, 1))},
                            12.5,
                            SummerPeriod{true, on(6, 1), on(9, 15)}};
    QCOMPARE(holiday_problems(holidays), QStringList());
    write_unit_configuration(m_session, m_io, living_room, holidays_body(holidays));
    // Read back while the first holiday is running; both periods, the temperature of 12.5 and the
    // summer have to return unchanged.
    QCOMPARE(read_unit_configuration(m_session, m_io, living_room).holidays, holidays);
    QCOMPARE(list_value(living_room, "hkr/holidayactive"), QStringLiteral("1"));
    QCOMPARE(list_value(living_room, "hkr/summeractive"), QStringLiteral("0"));
    // An active holiday also shows up as a lock, the one that makes the plan read-only.
    QVERIFY(read_unit_configuration(m_session, m_io, living_room).locks.holiday_active);
    // The first moment after the holiday's last day, which shows that 4 January was included and
    // the 5th is not.
    m_now = utc(QDate(2027, 1, 5), QTime(0, 0));
    QCOMPARE(list_value(living_room, "hkr/holidayactive"), QStringLiteral("0"));
    m_now = utc(QDate(2027, 7, 1), QTime(12, 0));
    QCOMPARE(list_value(living_room, "hkr/summeractive"), QStringLiteral("1"));
    // The last minute of the summer's final day still counts as summer; the next step of the clock
    // is midnight.
    m_now = utc(QDate(2027, 9, 15), QTime(23, 59));
    QCOMPARE(list_value(living_room, "hkr/summeractive"), QStringLiteral("1"));
    // The router counts 29 February in every year: 16 September 2027 is day
    // 260 as in a leap year, past the summer's end.
    m_now = utc(QDate(2027, 9, 16), QTime(0, 0));
    QCOMPARE(list_value(living_room, "hkr/summeractive"), QStringLiteral("0"));
    // Lies in the second holiday, which runs from 27 December to 1 January, so the simulator has
    // to recognise a period that crosses the new year.
    m_now = utc(QDate(2027, 12, 31), QTime(22, 0));
    QCOMPARE(list_value(living_room, "hkr/holidayactive"), QStringLiteral("1"));
}

void TestHeatingPlan::offset_and_temperatures_are_shared()
{
    start();
    write_unit_configuration(m_session, m_io, living_room, offset_body(-2.5));
    // The list gives the offset in tenths of a degree, unlike the half degrees of the other
    // temperatures: -2.5 becomes -25.
    QCOMPARE(list_value(living_room, "temperature/offset"), QStringLiteral("-25"));
    QCOMPARE(read_unit_configuration(m_session, m_io, living_room).offset_celsius,
             std::optional<double>(-2.5));
    // A target set through the command page shows in the overview.
    send_switchcmd(m_session, m_io, QStringLiteral("sethkrtsoll"), {living_room, "40"});
    const HttpReply overview = rest_request(m_session, m_io, "GET", rest_overview_path);
    // Without this flag the loop would pass without a single comparison if the device were absent
    // from the overview. The target 40, in half degrees, must appear there as 20.0.
    bool found = false;
    for (const QJsonValue& unit :
         QJsonDocument::fromJson(overview.body).object().value(QStringLiteral("units")).toArray()) {
        if (unit[QStringLiteral("UID")].toString() != living_room)
            continue;
        found = true;
        QCOMPARE(unit[QStringLiteral("interfaces")][QStringLiteral("thermostatInterface")]
                     [QStringLiteral("setPointTemperature")][QStringLiteral("celsius")]
                         .toDouble(),
                 20.0);
    }
    QVERIFY(found);
}

void TestHeatingPlan::group_plan_reaches_members()
{
    start();
    // One comfort entry at minute 0 means comfort all week, so the temperature of 19 applies
    // without a switch time.
    const WeeklyPlan plan = plan_of({comfort(0)}, 19, 15);
    write_unit_configuration(m_session, m_io, heating_group, weekly_plan_body(plan));
    const HeatingConfiguration group = read_unit_configuration(m_session, m_io, heating_group);
    QVERIFY(group.is_group);
    QVERIFY(group.plan == plan);
    QCOMPARE(group.offset_celsius, std::nullopt);
    // Always comfort: no next change.
    QCOMPARE(list_value(heating_group, "hkr/nextchange/endperiod"), QStringLiteral("0"));
    // The write went to the group, yet its member reports the new comfort temperature, 19 * 2 =
    // 38. The next line shows that the member's whole plan has been replaced.
    QCOMPARE(list_value(living_room, "hkr/komfort"), QStringLiteral("38"));
    QVERIFY(read_unit_configuration(m_session, m_io, living_room).plan == plan);
}

void TestHeatingPlan::simulator_refuses_what_the_description_forbids_data()
{
    // Ready-made bodies, built by the same functions as valid ones. Those functions do no
    // checking, which is what allows forbidden values to reach the simulator.
    QTest::addColumn<QByteArray>("body");
    // The same pair as in the holiday checks: the first period takes up all of 5 March, so a start
    // at 18:00 that day overlaps.
    QTest::newRow("overlapping holidays")
        << holidays_body({{holiday(on(3, 1), on(3, 5)), holiday(on(3, 5, 18), on(3, 8))}, 16, {}});
    QTest::newRow("holiday in the summer")
        << holidays_body({{holiday(on(7, 1), on(7, 5))}, 16, {true, on(6, 1), on(9, 1)}});
    QTest::newRow("odd plan") << weekly_plan_body(
        plan_of({comfort(60), reduced(120), comfort(180)}));
    QTest::newRow("comfort 30") << weekly_plan_body(plan_of({comfort(0)}, 30));
    QTest::newRow("offset 5.5") << offset_body(5.5);
    QTest::newRow("not JSON") << QByteArray("{");
}

// The simulator checks on its own what Kivaro checks before sending.
void TestHeatingPlan::simulator_refuses_what_the_description_forbids()
{
    QFETCH(QByteArray, body);
    start();
    // Passing requires an exception of the right kind: a write that succeeds fails the test, and
    // so does a refusal reported as a lack of rights, since that would send the user to the
    // account settings for a fault in the data.
    try {
        write_unit_configuration(m_session, m_io, living_room, body);
        QFAIL("the simulator took it");
    } catch (const ConfigurationForbidden&) {
        QFAIL("refused as a missing right");
    } catch (const CommandRefused& refused) {
        // The opening bracket after the status shows that the router's own explanation is carried
        // along and not just the number.
        QVERIFY2(QString::fromUtf8(refused.what()).contains(QStringLiteral("status 400 (")),
                 refused.what());
    }
}

void TestHeatingPlan::missing_right_gives_message_once()
{
    Options options;
    options.may_configure = false;
    start("8.2x", options);
    // The overview can be read without the right to configure, so the detection succeeds and the
    // refusal comes only with the first access to a unit's configuration.
    detect_rest(m_session, m_io);
    QVERIFY(m_session.speaks_rest);
    m_sim->clear_requests();
    const QString text =
        QStringLiteral("Der Fritz-Box-Benutzer Username darf Heizpläne nicht ändern. Bitte einen "
                       "Benutzer mit dem Recht „Fritz-Box-Einstellungen“ eintragen.");
    try {
        // A refusal can also mean that the session has expired. The first time it is therefore
        // answered with a new login and one repetition, and only when that is refused too does the
        // exception name the lacking right.
        read_unit_configuration(m_session, m_io, living_room);
        QFAIL("no refusal");
    } catch (const ConfigurationForbidden& refused) {
        QCOMPARE(refused.text, text);
    }
    const QStringList first = request_targets(*m_sim);
    QCOMPARE(first.size(), 4); // request, two login requests, request again
    QCOMPARE(first.filter(QStringLiteral("/login_sid.lua")).size(), 2);
    m_sim->clear_requests();
    // By now the session remembers the refusal, so the second attempt stops after its one request.
    // Without that memory each access would cost another useless login.
    QVERIFY_THROWS_EXCEPTION(
        ConfigurationForbidden,
        write_unit_configuration(m_session, m_io, living_room, offset_body(1)));
    QCOMPARE(request_targets(*m_sim), QStringList{configuration_path(living_room)});
}

void TestHeatingPlan::expired_session_is_renewed()
{
    start();
    const QString old_sid = m_session.sid;
    // Makes the session id invalid on the simulator's side only; the client still holds the old
    // one and learns of it through the refused write.
    m_sim->expire_sessions();
    write_unit_configuration(m_session, m_io, living_room, offset_body(1));
    // The write returned without an exception although its first attempt was refused: the login
    // was renewed and the request repeated unseen by the caller.
    QVERIFY(m_session.sid != old_sid);
    // A refusal that a new login cures must not be remembered as a lacking right, or later
    // refusals in this session would no longer lead to a login.
    QVERIFY(!m_session.configuration_refused);
    // Proves that the repeated request carried the body too: an offset of 1 degree is 10 tenths.
    QCOMPARE(list_value(living_room, "temperature/offset"), QStringLiteral("10"));
}

void TestHeatingPlan::session_id_never_in_lines()
{
    QCOMPARE(mask_session_id(QStringLiteral("Authorization: AVM-SID 0123456789abcdef")),
             QStringLiteral("Authorization: AVM-SID ****"));
    start();
    // Saved now because the renewal replaces the id in the session; lines written before and after
    // could contain different ones.
    const QString old_sid = m_session.sid;
    m_sim->expire_sessions();
    read_unit_configuration(m_session, m_io, living_room);
    // The sessions expire twice to cover both paths that may write lines: first a renewal that
    // succeeds, then one after which the right is lacking and the access ends in an exception.
    m_sim->set_options(Options{.may_configure = false});
    m_sim->expire_sessions();
    QVERIFY_THROWS_EXCEPTION(ConfigurationForbidden,
                             read_unit_configuration(m_session, m_io, living_room));
    const QString lines = text_of(m_out) + text_of(m_err);
    // Both streams are searched for the first and for the latest id, in full and as plain text.
    for (const QString& sid : {old_sid, m_session.sid})
        QVERIFY2(!lines.contains(sid), qPrintable(lines));
}

// No widget is used here, so an application without a GUI is enough and the tests run without a
// display.
QTEST_GUILESS_MAIN(TestHeatingPlan)
#include "test_heating_plan.moc"
