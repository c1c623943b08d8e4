/*
 * Checks the device readouts and the command that turns a heating off, from the router's reply to
 * the text in the status line. Each operation runs through run_operation() and the guard, against
 * a simulator that answers from its scenario or with a reply set by serve(). Every test starts
 * with a known text in the status line, so a test can tell "nothing written" from "something
 * written". Qt Test pairs each slot with the one of the same name ending in _data and runs it once
 * for each row. The parsing and formatting of numbers is also tested directly, without the router.
 */
#include "app/app_state.h"
#include "app/guard.h"
#include "devices/device_operations.h"
#include "router/errors.h"
#include "router/number_text.h"
#include "router_sim.h"
#include "shell/main_window.h"
#include "support/test_env.h"
#include "support/window_fixture.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <limits>

using routersim::Fault;
using routersim::Options;

namespace {

// Carried as a column of test data, so one test body serves all operations. A new value needs a
// case in command_of() and in run_operation(): neither switch has a default, so without one the
// first would answer "getdeviceinfos" and the second would run nothing.
enum class Operation
{
    sensor,
    battery,
    heating,
    hanfun,
    off,
};

const QString thermostat = QStringLiteral("Bad");
// The blank belongs to the identifier and reaches the router as %20, which the expected requests
// below spell out.
const QString thermostat_ain = QStringLiteral("12345 0000001");
const QString window_contact = QStringLiteral("Fenster");
const QString window_contact_ain = QStringLiteral("05333 0077045-1");
// Put into the status line by init(). A row that expects this text says that the operation must
// leave the line alone.
const QString earlier_text = QStringLiteral("vorher");

// A thermostat with a battery level at device level and another inside <hkr>,
// and a HAN-FUN window contact.
const char scenario[] = R"(<scenario>
<devicelist version="1">
<device identifier="12345 0000001" id="16" functionbitmask="320" fwversion="05.08" manufacturer="AVM" productname="FRITZ!DECT 301"><present>1</present><txbusy>0</txbusy><name>Bad</name><battery>80</battery><batterylow>0</batterylow><temperature><celsius>215</celsius><offset>0</offset></temperature><hkr><tist>43</tist><tsoll>43</tsoll><battery>70</battery></hkr></device>
<device identifier="05333 0077045-1" id="2000" functionbitmask="8208" fwversion="0.0" manufacturer="0x0512" productname="HAN-FUN"><present>1</present><name>Fenster</name><alert><state>1</state></alert></device>
</devicelist>
</scenario>)";

// The unclosed br keeps this page from being well-formed XML, so it fails in the XML readouts as
// well as in those that expect a number.
const char error_page[] = "<html><head><title>500 Internal Server Error</title></head>"
                          "<body><h1>Fehler<br></h1></body></html>";

// Battery and alarm both read the device's XML and leave the switch for the common return at the
// end. A reply set by serve() for one of them would therefore answer the other too.
QString command_of(Operation operation)
{
    switch (operation) {
    case Operation::sensor:
        return QStringLiteral("gettemperature");
    case Operation::heating:
        return QStringLiteral("gethkrtsoll");
    case Operation::off:
        return QStringLiteral("sethkrtsoll");
    case Operation::battery:
    case Operation::hanfun:
        break;
    }
    return QStringLiteral("getdeviceinfos");
}

// As a device submenu entry runs it: through the guard.
void run_operation(AppState& state, Operation operation, const QString& name, const QString& ain)
{
    // The tests rely on the guard to turn a failed operation into text on m_err; no exception may
    // reach them from here.
    run_guarded(state, QStringLiteral("Bad"), [&] {
        switch (operation) {
        case Operation::sensor:
            run_entry(read_temperatur_sensor, state, name, ain, QStringLiteral("FRITZ!DECT 301"));
            break;
        case Operation::battery:
            run_entry(read_battery, state, name, ain, QStringLiteral("FRITZ!DECT 301"));
            break;
        case Operation::heating:
            run_entry(read_temperatur_heating, state, name, ain, QStringLiteral("FRITZ!DECT 301"));
            break;
        case Operation::hanfun:
            run_entry(hunfun_status, state, name, ain, QStringLiteral("HAN-FUN"));
            break;
        case Operation::off:
            run_entry(heating_off, state, name, ain, QStringLiteral("FRITZ!DECT 301"));
            break;
        }
    });
}

} // namespace

class TestReadouts : public WindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void number_text_values_data();
    void number_text_values();
    void number_text_reads_back_data();
    void number_text_reads_back();
    void integer_reply_data();
    void integer_reply();
    void integer_reply_rejects_data();
    void integer_reply_rejects();

    void status_texts_data();
    void status_texts();
    void failures_keep_status_line_data();
    void failures_keep_status_line();
    void readouts_against_simulator_data();
    void readouts_against_simulator();
    void heating_off_reads_back_as_zero();
    void clearing_work_area_data();
    void clearing_work_area();
    void heating_off_with_expired_session_data();
    void heating_off_with_expired_session();

private:
    void serve(Operation operation, int status, const QByteArray& body);
    QString target(const QString& command_and_parameters) const;
    QString err() const { return text_of(m_err); }

    PanelStandIn m_panel;
};

void TestReadouts::init()
{
    start_logged_in(scenario);
    // Comes last, so that this is the text the operation finds in the status line.
    set_status_text(m_state.work, earlier_text);
}

void TestReadouts::cleanup()
{
    finish();
}

// Replaces the simulator's answer to the operation's command with this status and body, whatever
// the scenario holds. It must be called before the operation runs.
void TestReadouts::serve(Operation operation, int status, const QByteArray& body)
{
    m_sim->set_fault(command_of(operation).toStdString(), Fault{status, body.toStdString()});
}

QString TestReadouts::target(const QString& command_and_parameters) const
{
    // arg() fills the lowest-numbered marker. It reads the %20 of an encoded blank as marker 20,
    // so %1 takes the session id and the blank stays as it is. A second arg() on the same text
    // would overwrite the blank.
    return command_page + command_and_parameters.arg(m_state.router.sid);
}

void TestReadouts::number_text_values_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole") << 21.0 << "21.0";
    QTest::newRow("half") << 21.5 << "21.5";
    QTest::newRow("tenth") << 0.3 << "0.3";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("negative") << -0.5 << "-0.5";
    // The reply 254 halved; status_texts() expects the same number in the status line.
    QTest::newRow("off value halved") << 127.0 << "127.0";
    QTest::newRow("double param") << 43.0 << "43.0";
    // The sum is not the double nearest to 0.3, and the text must show that instead of rounding it
    // away.
    QTest::newRow("sum not exact") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("small, no exponent") << 1e-7 << "0.0000001";
    QTest::newRow("large, no exponent") << 1e21 << "1000000000000000000000.0";
    // The value is about -4.9e-324, for which the single digit 5 is enough. It stands in the 324th
    // decimal place, after 323 zeros.
    QTest::newRow("smallest denormal")
        << -std::numeric_limits<double>::denorm_min()
        << QStringLiteral("-0.") + QString(323, u'0') + QStringLiteral("5");
}

void TestReadouts::number_text_values()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(number_text(value), expected);
}

// Values whose text would be long or awkward to write out, so they are checked by reading them
// back. For the largest double, a text rounded upwards would be out of range.
void TestReadouts::number_text_reads_back_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("largest double") << std::numeric_limits<double>::max();
    QTest::newRow("lowest double") << std::numeric_limits<double>::lowest();
    QTest::newRow("smallest normal") << std::numeric_limits<double>::min();
    QTest::newRow("many digits") << 123456.78901234567;
    QTest::newRow("third") << 1.0 / 3.0;
}

// Whatever its length, the text has no exponent and gives back the value.
void TestReadouts::number_text_reads_back()
{
    QFETCH(double, value);
    const QString text = number_text(value);
    // The point is required even for whole numbers: the largest double has 309 digits and must
    // still end in a decimal part.
    QVERIFY2(text.contains(u'.') && !text.contains(u'e'), qPrintable(text));
    bool ok = false;
    QCOMPARE(text.toDouble(&ok), value);
    QVERIFY(ok);
}

void TestReadouts::integer_reply_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("plain") << "215" << 215;
    QTest::newRow("router line end") << "253\n" << 253;
    QTest::newRow("negative") << "-15" << -15;
    QTest::newRow("plus sign") << "+5" << 5;
    // White space before and after the number is accepted, whichever ASCII kind it is; the
    // rejected rows show that it is not accepted inside.
    QTest::newRow("white space around") << " \t43\r\n" << 43;
    QTest::newRow("vertical tab, form feed") << "\v\f21\f\v" << 21;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("zero") << "0" << 0;
    // The limits of a 32-bit int are themselves valid; one step beyond either is among the
    // rejected rows.
    QTest::newRow("largest") << "2147483647" << std::numeric_limits<int>::max();
    QTest::newRow("smallest") << "-2147483648" << std::numeric_limits<int>::min();
}

void TestReadouts::integer_reply()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(parse_integer_reply(text), expected);
}

// Everything here must throw ReplyError rather than give 0 or the digits read so far: "21a" is not
// 21, and an empty reply is not zero.
void TestReadouts::integer_reply_rejects_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("only white space") << " \n";
    QTest::newRow("a word") << "inval\n";
    QTest::newRow("HTML error page") << error_page;
    QTest::newRow("above 32 bits") << "2147483648";
    QTest::newRow("below 32 bits") << "-2147483649";
    QTest::newRow("trailing garbage") << "21a";
    QTest::newRow("blank inside") << "2 1";
    QTest::newRow("two signs") << "+-5";
    QTest::newRow("minus then plus") << "-+5";
    QTest::newRow("sign alone") << "+";
    QTest::newRow("sign then blank") << "- 5";
    QTest::newRow("decimal point") << "21.5";
    QTest::newRow("hexadecimal") << "0x10";
    QTest::newRow("two lines") << "21\n22";
    // U+0663 is a decimal digit in Unicode, so a check such as QChar::isDigit() would let it pass;
    // only 0 to 9 count.
    QTest::newRow("other script digit") << QStringLiteral("\u0663");
    // Only ASCII white space around the number is blank.
    QTest::newRow("no-break space before") << QStringLiteral("\u00a021");
    // QString::trimmed() strips all the characters in these rows, so a parser that relied on it
    // would accept them.
    QTest::newRow("em space after") << QStringLiteral("21\u2003");
    QTest::newRow("next line after") << QStringLiteral("21\u0085");
    QTest::newRow("ideographic space around") << QStringLiteral("\u300021\u3000");
}

void TestReadouts::integer_reply_rejects()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(ReplyError, parse_integer_reply(text));
}

void TestReadouts::status_texts_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    // The router gives tenths of a degree: "215" is divided by 10 and shown as 21.5, and "200"
    // keeps its decimal as 20.0.
    const auto sensor = [](const char* row, const char* body, const char* number) {
        QTest::newRow(row) << Operation::sensor << 200 << QByteArray(body)
                           << QStringLiteral("Bad hat %1 Celsius").arg(QLatin1String(number));
    };
    sensor("temperature 215", "215", "21.5");
    sensor("temperature with line end", "215\n", "21.5");
    sensor("temperature 200", "200", "20.0");
    sensor("temperature -15", "-15", "-1.5");
    sensor("temperature 3", "3", "0.3");
    sensor("temperature 0", "0", "0.0");
    // The sign has to survive although the whole part is zero: an integer division of -5 by 10
    // gives 0 and would lose it.
    sensor("temperature -5", "-5", "-0.5");
    // The temperature readout goes by the body alone, so a readable number counts even under
    // status 500.
    QTest::newRow("temperature, error status not read")
        << Operation::sensor << 500 << QByteArray("215\n") << "Bad hat 21.5 Celsius";

    // The target comes in half degrees: "43" halved is 21.5.
    const auto heating = [](const char* row, const char* body, const char* number) {
        QTest::newRow(row) << Operation::heating << 200 << QByteArray(body)
                           << QStringLiteral("Bad hat %1 Celsius").arg(QLatin1String(number));
    };
    heating("target 42", "42", "21.0");
    heating("target 43", "43", "21.5");
    heating("target 16", "16", "8.0");
    // 253 stands for off and is shown as 0.0, not as 126.5. Its neighbour 254 gets no such
    // treatment and is simply halved to 127.0.
    heating("target 253 is off", "253", "0.0");
    heating("target 253 with line end", "253\n", "0.0");
    heating("target 254", "254", "127.0");
    heating("target with blanks", " 56 \r\n", "28.0");

    const auto battery = [](const char* row, const QByteArray& body, const QString& expected) {
        QTest::newRow(row) << Operation::battery << 200 << body << expected;
    };
    // This row and the next swap the nesting but keep the order 80, 20. Both expect 20, so the
    // last battery element in the document decides, however deep it lies.
    battery("battery, later one shallower",
            "<device><hkr><battery>80</battery></hkr><battery>20</battery></device>",
            "Bad hat 20 % Batterie");
    battery("battery, later one deeper",
            "<device><battery>80</battery><hkr><battery>20</battery></hkr></device>",
            "Bad hat 20 % Batterie");
    battery("battery is the root", "<battery>55</battery>", "Bad hat 55 % Batterie");
    // The element's text goes into the message untrimmed: its own blanks join those of the
    // sentence, giving two on each side of 80.
    battery("battery blanks kept",
            "<device><battery> 80 </battery></device>",
            "Bad hat  80  % Batterie");
    // A device without a battery element is no failure: the line keeps its earlier text, and
    // status_texts() also demands that nothing is reported.
    battery("battery, none", "<device><name>Bad</name></device>", earlier_text);
    battery("battery, captured thermostat",
            read_fixture("thermostat/device_list_battery_low.xml"),
            "Bad hat 10 % Batterie");

    const auto alarm = [](const char* row, const QString& fixture, const QString& expected) {
        QTest::newRow(row) << Operation::hanfun << 200 << read_fixture(fixture) << expected;
    };
    alarm("alarm on", "alarm/device_alert_on.xml", "Bad-Alarm-Status 1");
    alarm("alarm off", "alarm/device_alert_off.xml", "Bad-Alarm-Status 0");
    // As with the battery, a missing state leaves the line alone without a diagnostic. An element
    // that is there but empty is a failure instead, tested further down.
    alarm("alarm without state", "alarm/device_alert_no_alertstate.xml", earlier_text);

    // Success depends on the status alone: the body may be a word or missing, and 204 counts like
    // 200.
    const auto off = [](const char* row, int status, const char* body) {
        QTest::newRow(row) << Operation::off << status << QByteArray(body)
                           << "Bad wurde ausgeschaltet.";
    };
    off("heating off", 200, "253\n");
    off("heating off, body not read", 200, "inval\n");
    off("heating off, empty 2xx", 204, "");
}

void TestReadouts::status_texts()
{
    QFETCH(Operation, operation);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    serve(operation, status, body);

    // The alarm rows use the thermostat's name too, hence "Bad-Alarm-Status 1": the name shown is
    // the one passed in, not the one in the XML.
    run_operation(m_state, operation, thermostat, thermostat_ain);
    QCOMPARE(m_state.work.status_info_label->text(), expected);
    QCOMPARE(err(), QString());
}

void TestReadouts::failures_keep_status_line_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("diagnostic");

    // For these rows the operation fails before it writes anything, so the earlier text must
    // remain.
    const auto row = [](const char* name,
                        Operation operation,
                        int status,
                        const QByteArray& body,
                        const char* diagnostic) {
        QTest::newRow(name) << operation << status << body << earlier_text
                            << QString::fromLatin1(diagnostic);
    };
    row("temperature, empty", Operation::sensor, 200, "", "not an integer");
    row("temperature, a word", Operation::sensor, 200, "inval\n", "not an integer");
    row("temperature, error page", Operation::sensor, 500, error_page, "not an integer");
    row("temperature, above 32 bits", Operation::sensor, 200, "2147483648", "not an integer");
    row("temperature, trailing garbage", Operation::sensor, 200, "21a", "not an integer");
    row("target, blank inside", Operation::heating, 200, "2 1", "not an integer");
    row("target, two signs", Operation::heating, 200, "+-5", "not an integer");
    // The status is not what fails here. The readout tries the empty body and reports that, so the
    // diagnostic speaks of the integer and not of 500.
    row("target, empty error reply", Operation::heating, 500, "", "not an integer");
    row("battery, not XML", Operation::battery, 200, "inval\n", "not XML");
    row("battery, element without text",
        Operation::battery,
        200,
        "<device><battery/></device>",
        "without text");
    row("alarm, error page", Operation::hanfun, 500, error_page, "not XML");
    row("alarm, captured empty state",
        Operation::hanfun,
        200,
        read_fixture("alarm/device_magenta_smoke_alarm.xml"),
        "without text");
    // Unlike the readouts, turning the heating off does look at the status and names it in the
    // diagnostic.
    row("heating off, 400", Operation::off, 400, "", "status 400");
    row("heating off, 500", Operation::off, 500, "", "status 500");

    // Each level is written as it is met: 80 reaches the status line, the empty element then ends
    // the operation, and 30 is never read. The line therefore keeps 80 instead of the earlier
    // text.
    QTest::newRow("battery, empty element after a full one")
        << Operation::battery << 200
        << QByteArray("<device><battery>80</battery><hkr><battery></battery></hkr>"
                      "<battery>30</battery></device>")
        << "Bad hat 80 % Batterie"
        << "without text";
}

void TestReadouts::failures_keep_status_line()
{
    QFETCH(Operation, operation);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, kept);
    QFETCH(QString, diagnostic);
    serve(operation, status, body);

    run_operation(m_state, operation, thermostat, thermostat_ain);
    QCOMPARE(m_state.work.status_info_label->text(), kept);
    // One failure makes one line, so neither a second report nor a multi-line reply may end up in
    // the output.
    QCOMPARE(err().count(u'\n'), 1);
    QVERIFY2(err().contains(diagnostic), qPrintable(err()));
}

void TestReadouts::readouts_against_simulator_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ain");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QStringList>("diagnostics");

    // The diagnostics column lists the lines expected on m_out: here the raw reply, the status,
    // then name and identifier.
    QTest::newRow("temperature") << Operation::sensor << thermostat << thermostat_ain
                                 << "Bad hat 21.5 Celsius"
                                 << "gettemperature&ain=12345%200000001&sid=%1"
                                 << QStringList{"215", "200", "Bad 12345 0000001"};
    // tsoll 43 is shown as 21.5, the same text as for the measured 215; the request and the raw
    // value on m_out tell the two readouts apart.
    QTest::newRow("target") << Operation::heating << thermostat << thermostat_ain
                            << "Bad hat 21.5 Celsius"
                            << "gethkrtsoll&ain=12345%200000001&sid=%1"
                            << QStringList{"43", "200", "Bad 12345 0000001"};
    // The scenario has 80 at device level and 70 inside hkr. Both are printed, but the later one
    // overwrites the first in the status line.
    QTest::newRow("battery, last one stays")
        << Operation::battery << thermostat << thermostat_ain << "Bad hat 70 % Batterie"
        << "getdeviceinfos&ain=12345%200000001&sid=%1" << QStringList{"80", "70"};
    QTest::newRow("alarm") << Operation::hanfun << window_contact << window_contact_ain
                           << "Fenster-Alarm-Status 1"
                           << "getdeviceinfos&ain=05333%200077045-1&sid=%1" << QStringList{"1"};
    // The target value follows the session id in the request, and 253 is the value that reads back
    // as 0.0.
    QTest::newRow("heating off") << Operation::off << thermostat << thermostat_ain
                                 << "Bad wurde ausgeschaltet."
                                 << "sethkrtsoll&ain=12345%200000001&sid=%1&param=253"
                                 << QStringList{"253", "200", "Bad 12345 0000001"};
}

void TestReadouts::readouts_against_simulator()
{
    QFETCH(Operation, operation);
    QFETCH(QString, name);
    QFETCH(QString, ain);
    QFETCH(QString, expected);
    QFETCH(QString, sent);
    QFETCH(QStringList, diagnostics);

    run_operation(m_state, operation, name, ain);
    QCOMPARE(m_state.work.status_info_label->text(), expected);
    // The whole list is compared, so the operation must send exactly one request, and none from
    // the login in init() may still be recorded.
    QCOMPARE(request_targets(*m_sim), QStringList{target(sent)});
    QCOMPARE(err(), QString());
    QCOMPARE(text_of(m_out), diagnostics.join(u'\n') + u'\n');
}

void TestReadouts::heating_off_reads_back_as_zero()
{
    run_operation(m_state, Operation::off, thermostat, thermostat_ain);
    // Looks at the value stored in the simulator first, so a wrong command is not mistaken for a
    // wrong readout below.
    QCOMPARE(QString::fromStdString(m_sim->tsoll(thermostat_ain.toStdString())),
             QStringLiteral("253"));
    run_operation(m_state, Operation::heating, thermostat, thermostat_ain);
    QCOMPARE(m_state.work.status_info_label->text(), QStringLiteral("Bad hat 0.0 Celsius"));
}

void TestReadouts::clearing_work_area_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<bool>("cleared");

    const struct
    {
        const char* name;
        Operation operation;
        bool cleared;
    } operations[] = {
        {"temperature", Operation::sensor, true},
        {"battery", Operation::battery, true},
        {"target", Operation::heating, true},
        {"alarm", Operation::hanfun, true},
        {"heating off", Operation::off, false},
    };
    // Both rows of an operation expect the same clearing, with the router there or gone. The
    // readouts thus empty the work area whatever becomes of the request, while turning the heating
    // off leaves it as it was.
    for (const auto& entry : operations) {
        QTest::addRow("%s", entry.name) << entry.operation << true << entry.cleared;
        QTest::addRow("%s, router gone", entry.name) << entry.operation << false << entry.cleared;
    }
}

void TestReadouts::clearing_work_area()
{
    QFETCH(Operation, operation);
    QFETCH(bool, reachable);
    QFETCH(bool, cleared);
    // The panel has to be in place before the operation runs, as its disappearance is what the
    // test observes.
    m_panel = show_panel_stand_in(m_state);
    if (!reachable)
        m_sim->stop();

    run_operation(m_state, operation, thermostat, thermostat_ain);
    // Widgets given to deleteLater() go only when the deferred deletion is handled. No event loop
    // runs at this point, so the events are delivered by hand before the pointers are checked for
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(work_grid(m_state.work)->count(), cleared ? 0 : 1);
    QCOMPARE(m_panel.label.isNull(), cleared);
    QCOMPARE(m_panel.button.isNull(), cleared);
    if (!cleared) {
        QVERIFY(m_panel.label->isVisible());
        QVERIFY(m_panel.button->isVisible());
        QCOMPARE(m_state.work.wbutton.data(), m_panel.button.data());
    }
    // This button must stay visible in every row, including those where the work area is emptied.
    QVERIFY(m_state.amazon_button->isVisible());
    if (!reachable) {
        // With the router gone, even a readout that has cleared the work area keeps the earlier
        // status text, and the failure shows on m_err.
        QCOMPARE(m_state.work.status_info_label->text(), earlier_text);
        QVERIFY(!err().isEmpty());
    }
}

void TestReadouts::heating_off_with_expired_session_data()
{
    QTest::addColumn<bool>("login_refused");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("tsoll");
    QTest::addColumn<int>("commands_sent");

    // Two commands: the first is refused for its expired session, the second is sent after the new
    // login and sets 253.
    QTest::newRow("renewal accepted") << false << "Bad wurde ausgeschaltet."
                                      << "253" << 2;
    // Without a new session the command is not repeated, so one is recorded and the target stays
    // at the scenario's 43.
    QTest::newRow("renewal refused") << true << earlier_text << "43" << 1;
}

void TestReadouts::heating_off_with_expired_session()
{
    QFETCH(bool, login_refused);
    QFETCH(QString, expected);
    QFETCH(QString, tsoll);
    QFETCH(int, commands_sent);
    m_sim->expire_sessions();
    // A different password on the simulator's side makes the program's new login fail. The session
    // has to be expired as well, otherwise no login would be tried.
    if (login_refused) {
        Options options;
        options.password = "Anders";
        m_sim->set_options(options);
    }

    run_operation(m_state, Operation::off, thermostat, thermostat_ain);
    QCOMPARE(m_state.work.status_info_label->text(), expected);
    QCOMPARE(QString::fromStdString(m_sim->tsoll(thermostat_ain.toStdString())), tsoll);
    // Login requests are recorded too, so only the heating commands are kept for the count.
    const QStringList commands =
        request_targets(*m_sim).filter(QStringLiteral("switchcmd=sethkrtsoll"));
    QCOMPARE(commands.size(), commands_sent);
    // The 403 is reported only when the renewal fails; a session renewed with success leaves no
    // trace of it in the diagnostics.
    QCOMPARE(err().contains(QLatin1String("status 403")), login_refused);
}

// As in the overview test, the .moc include must come after the class that carries Q_OBJECT.
QTEST_MAIN(TestReadouts)
#include "test_readouts.moc"
