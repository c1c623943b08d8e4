/*
 * Drives the value panel (a slider with a button under the status line) against a simulated router
 * and checks the requests, texts and widgets that result. A test opens a panel through the guard,
 * which makes one read request for the start value, and a press of the button then sends a set
 * request with the slider's current value. Both steps share the fixture's state: the work area
 * holds the slider, its value and the button, the simulator records request targets, and two
 * string streams collect diagnostics and errors. Tests that look at one step clear the requests or
 * streams after the step before it. Opening happens inside the guard, so failures show up as text
 * in the error stream and not as exceptions in the test.
 */
#include "app/app_state.h"
#include "app/guard.h"
#include "devices/device_operations.h"
#include "devices/value_slider.h"
#include "router_sim.h"
#include "shell/main_window.h"
#include "support/test_env.h"
#include "support/window_fixture.h"

#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QtTest>

using routersim::Fault;
using routersim::Options;

namespace {

// Two product names lead to the lamp panel and three to the thermostat panel. The renamed pair
// must behave exactly like the older names, so rows that use them repeat the same expected
// numbers.
const QString lamp = QStringLiteral("FRITZ!DECT 500");
const QString thermostat = QStringLiteral("FRITZ!DECT 301");
const QString renamed_lamp = QStringLiteral("FRITZ!Smart Light 500");
const QString renamed_thermostat = QStringLiteral("FRITZ!Smart Thermo 301");
const QString comet = QStringLiteral("Comet DECT");

// Lamps by level and thermostats by target (half degrees); the identifiers
// with a space show its escaping on the wire.
const char household[] = R"(<scenario>
<devicelist version="1">
<device identifier="13077 0000137" productname="FRITZ!DECT 500"><name>Stehlampe</name><levelcontrol><level>94</level><levelpercentage>37</levelpercentage></levelcontrol></device>
<device identifier="lamp-word" productname="FRITZ!DECT 500"><name>Wortlampe</name><levelcontrol><levelpercentage>viel</levelpercentage></levelcontrol></device>
<device identifier="lamp-inf" productname="FRITZ!DECT 500"><name>Unendlich</name><levelcontrol><levelpercentage>inf</levelpercentage></levelcontrol></device>
<device identifier="lamp-empty" productname="FRITZ!DECT 500"><name>Leerlampe</name><levelcontrol><levelpercentage></levelpercentage></levelcontrol></device>
<device identifier="lamp-none" productname="FRITZ!DECT 500"><name>Ohnelampe</name><simpleonoff><state>1</state></simpleonoff></device>
<device identifier="09995 0000253" productname="FRITZ!DECT 301"><name>Bad</name><hkr><tsoll>253</tsoll></hkr></device>
<device identifier="hkr-254" productname="FRITZ!DECT 301"><name>Flur</name><hkr><tsoll>254</tsoll></hkr></device>
<device identifier="hkr-42" productname="Comet DECT"><name>Küche</name><hkr><tsoll>42</tsoll></hkr></device>
<device identifier="hkr-43" productname="FRITZ!DECT 301"><name>Büro</name><hkr><tsoll>43</tsoll></hkr></device>
<device identifier="hkr-0" productname="FRITZ!DECT 301"><name>Null</name><hkr><tsoll>0</tsoll></hkr></device>
<device identifier="hkr-minus" productname="FRITZ!DECT 301"><name>Minus</name><hkr><tsoll>-3</tsoll></hkr></device>
<device identifier="hkr-9999" productname="FRITZ!DECT 301"><name>Gross</name><hkr><tsoll>9999</tsoll></hkr></device>
<device identifier="switch-1" productname="FRITZ!DECT 200"><name>Kaffee</name><switch><state>1</state></switch></device>
</devicelist>
</scenario>)";

// A final newline yields an empty last element: "200\n" becomes "200" and "". Expected lists that
// compare the whole output therefore end with an empty string.
QStringList lines(const std::ostringstream& stream)
{
    return text_of(stream).split(u'\n');
}

} // namespace

// Private slots are what Qt Test runs; a slot ending in _data supplies the rows for the slot of
// the same name without that ending. Helpers must stay outside the slots section, or Qt Test would
// take them for tests. The state, simulator and streams are inherited from the fixture.
class TestValuePanel : public WindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opens_at_start_value_data();
    void opens_at_start_value();
    void press_sends_value_and_confirms_data();
    void press_sends_value_and_confirms();
    void press_writes_diagnostics_data();
    void press_writes_diagnostics();
    void each_press_sends_the_current_value();
    void product_without_panel_shows_nothing_data();
    void product_without_panel_shows_nothing();
    void failing_start_keeps_what_was_shown_data();
    void failing_start_keeps_what_was_shown();
    void opening_over_a_panel_replaces_it();
    void refused_press_keeps_status_line_data();
    void refused_press_keeps_status_line();

private:
    void open(const QString& ain, const QString& produ);
    void open_named(const QString& name, const QString& ain, const QString& produ);
    void press();
    ValueSlider* shown_slider() const;
    QPushButton* shown_button() const;
    QString status_text() const { return m_state.work.status_info_label->text(); }
    QString last_target() const;
};

void TestValuePanel::init()
{
    // Runs before each test row, not once per class, so a row that sets the lamp to 100 does not
    // spoil a later one that expects the scenario's 37.
    start_logged_in(household);
}

void TestValuePanel::cleanup()
{
    finish();
}

// As a device submenu entry does: through the guard. The name matters only
// where a test checks texts.
void TestValuePanel::open(const QString& ain, const QString& produ)
{
    open_named(QStringLiteral("Gerät"), ain, produ);
}

void TestValuePanel::open_named(const QString& name, const QString& ain, const QString& produ)
{
    // The lambda captures by reference, which holds because the guard runs it before returning;
    // the tests read the results right after this call.
    run_guarded(
        m_state, QStringLiteral("slider"), [&] { run_entry(slider, m_state, name, ain, produ); });
    // What cleanscreen gave up goes now, so that tests see what stays.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestValuePanel::press()
{
    // QVERIFY leaves this helper, not the calling test. A missing button is recorded as a failure
    // and the click is skipped, but the caller goes on with its next line.
    QVERIFY(m_state.work.wbutton);
    QTest::mouseClick(m_state.work.wbutton, Qt::LeftButton);
}

ValueSlider* TestValuePanel::shown_slider() const
{
    // The search goes by object name through all descendants of the main window and gives null if
    // there is no match. A replaced slider still waiting for its deferred deletion would be found
    // too, which is why open_named flushes those deletions first.
    return m_state.app->findChild<ValueSlider*>(QStringLiteral("value_slider"));
}

QPushButton* TestValuePanel::shown_button() const
{
    return m_state.app->findChild<QPushButton*>(QStringLiteral("action_button"));
}

QString TestValuePanel::last_target() const
{
    // With no request recorded the result is a null string, so a comparison with an expected
    // target fails cleanly instead of reading past the end of the vector.
    const std::vector<std::string> targets = m_sim->request_targets();
    return targets.empty() ? QString() : QString::fromStdString(targets.back());
}

void TestValuePanel::opens_at_start_value_data()
{
    // The values streamed into a row must follow the order and types of these columns. Plain
    // literals are stored as QString, but a double column needs 37.0, since 37 would be an int and
    // be rejected.
    QTest::addColumn<QString>("ain");
    QTest::addColumn<QString>("produ");
    QTest::addColumn<QString>("command");
    // Three views of one start value: the number in the slider, the text it shows, and the line
    // written to the diagnostics. They can differ, because the diagnostic line may hold a number
    // that lies outside the slider's range.
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("start_diagnostic");

    QTest::newRow("lamp at 37") << "13077 0000137" << lamp << "getdeviceinfos" << 37.0 << "37"
                                << "37.0";
    // A level that is no usable number opens the lamp at 0 and is not an error. This covers a
    // word, an empty element and a missing one.
    QTest::newRow("lamp level a word") << "lamp-word" << lamp << "getdeviceinfos" << 0.0 << "0"
                                       << "0.0";
    // Number parsers often accept "inf", and limiting it to the range would give 100. The expected
    // 0 means that a value which is not finite counts as unreadable.
    QTest::newRow("lamp level infinite") << "lamp-inf" << lamp << "getdeviceinfos" << 0.0 << "0"
                                         << "0.0";
    QTest::newRow("lamp level empty") << "lamp-empty" << lamp << "getdeviceinfos" << 0.0 << "0"
                                      << "0.0";
    QTest::newRow("lamp without level") << "lamp-none" << lamp << "getdeviceinfos" << 0.0 << "0"
                                        << "0.0";
    QTest::newRow("renamed lamp") << "13077 0000137" << renamed_lamp << "getdeviceinfos" << 37.0
                                  << "37"
                                  << "37.0";
    // Half of 253 would be 126.5, yet the diagnostic is 8.0 as well: this reply is turned into the
    // lowest temperature before the line is written.
    QTest::newRow("thermostat off")
        << "09995 0000253" << thermostat << "gethkrtsoll" << 8.0 << "8.0"
        << "8.0";
    QTest::newRow("renamed thermostat")
        << "hkr-43" << renamed_thermostat << "gethkrtsoll" << 21.5 << "21.5"
        << "21.5";
    // Unlike 253, this reply is halved first and written as 127.0; the slider still ends at its
    // maximum of 28.0.
    QTest::newRow("thermostat on") << "hkr-254" << thermostat << "gethkrtsoll" << 28.0 << "28.0"
                                   << "127.0";
    // Targets arrive in half degrees, so 42 becomes 21.0. Temperatures are shown with one decimal,
    // lamp levels with none.
    QTest::newRow("comet at 21") << "hkr-42" << comet << "gethkrtsoll" << 21.0 << "21.0"
                                 << "21.0";
    QTest::newRow("half degree") << "hkr-43" << thermostat << "gethkrtsoll" << 21.5 << "21.5"
                                 << "21.5";
    // Replies outside the range are written as halved but shown at the nearer end: 0 gives 0.0 and
    // opens at 8.0, -3 gives -1.5 and opens at 8.0, 9999 gives 4999.5 and opens at 28.0.
    QTest::newRow("target 0") << "hkr-0" << thermostat << "gethkrtsoll" << 8.0 << "8.0"
                              << "0.0";
    QTest::newRow("target -3") << "hkr-minus" << thermostat << "gethkrtsoll" << 8.0 << "8.0"
                               << "-1.5";
    QTest::newRow("target 9999") << "hkr-9999" << thermostat << "gethkrtsoll" << 28.0 << "28.0"
                                 << "4999.5";
}

void TestValuePanel::opens_at_start_value()
{
    QFETCH(QString, ain);
    QFETCH(QString, produ);
    QFETCH(QString, command);
    QFETCH(double, value);
    QFETCH(QString, shown);
    QFETCH(QString, start_diagnostic);

    // Some earlier text is needed here, as an empty status line would otherwise not prove that
    // opening clears it.
    set_status_text(m_state.work, QStringLiteral("vorher"));
    open(ain, produ);
    QCOMPARE(m_err.str(), std::string());
    QCOMPARE(status_text(), QString());

    // QString::replace changes the string in place, so it works on a copy and leaves the fetched
    // identifier as it was. "13077 0000137" becomes "13077%200000137".
    const QString escaped_ain = QString(ain).replace(u' ', QStringLiteral("%20"));
    // Opening costs exactly one request: the start value is read once and nothing is set yet.
    QCOMPARE(m_sim->request_targets().size(), std::size_t(1));
    QCOMPARE(last_target(),
             command_page + command + QStringLiteral("&ain=") + escaped_ain +
                 QStringLiteral("&sid=") + m_state.router.sid);
    // Looks for one matching line and not for the whole output, which may hold other lines as
    // well.
    QVERIFY(lines(m_out).contains(start_diagnostic));

    ValueSlider* value_slider = shown_slider();
    QVERIFY(value_slider);
    QVERIFY(value_slider->isVisible());
    QCOMPARE(work_grid(m_state.work)->itemAtPosition(0, 0)->widget(), value_slider);
    QCOMPARE(value_slider->value(), value);
    // The work area keeps its own copy of the value beside the slider; both must start out equal.
    QCOMPARE(*m_state.work.slider_var, value);
    QCOMPARE(value_slider->valueText(), shown);

    // The product name alone picks label, range and step here: 0 to 100 in steps of 1 for lamps, 8
    // to 28 in steps of 0.5 for thermostats.
    const bool is_lamp = produ == lamp || produ == renamed_lamp;
    QCOMPARE(value_slider->label(),
             is_lamp ? QStringLiteral("Helligkeit in %") : QStringLiteral("Temperatur in Celsius"));
    QCOMPARE(value_slider->minimum(), is_lamp ? 0.0 : 8.0);
    QCOMPARE(value_slider->maximum(), is_lamp ? 100.0 : 28.0);
    QCOMPARE(value_slider->step(), is_lamp ? 1.0 : 0.5);
    QCOMPARE(value_slider->troughRect().width(), 200);
    QCOMPARE(value_slider->troughRect().height(), 20);
    QCOMPARE(value_slider->knobRect().width(), 20);

    QPushButton* button = shown_button();
    QVERIFY(button);
    // The button found by name and the one the work area refers to must be the same object,
    // because press() clicks the latter while other checks look up the former.
    QCOMPARE(m_state.work.wbutton.data(), button);
    QVERIFY(button->isVisible());
    QCOMPARE(button->text(), QStringLiteral("Ausführen"));
    // The button is a direct child of the client area and not of the grid that holds the slider,
    // so its place is checked by coordinates: 5 pixels from the left and below the status label.
    QCOMPARE(button->parentWidget(), client_area(m_state.work));
    QCOMPARE(button->x(), 5);
    QVERIFY(button->y() > m_state.work.status_info_label->geometry().bottom());
    QCOMPARE(button->width(), width_in_chars(button, 35));
}

void TestValuePanel::press_sends_value_and_confirms_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ain");
    QTest::addColumn<QString>("produ");
    QTest::addColumn<QList<int>>("keys");
    // Written with the placeholder SID, because Qt Test calls the data function before init() logs
    // in for a row. The test puts the real session id in its place; the match is case-sensitive,
    // so the key "sid" stays.
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("stored");

    // An empty key list leaves the slider alone, so the press sends the start value.
    const QList<int> unmoved;
    // The level travels with a decimal, as 37.0, while the simulator stores 37. For lamps the
    // value comes before the session id, for thermostats after it.
    QTest::newRow("lamp at 37") << "Stehlampe"
                                << "13077 0000137" << lamp << unmoved
                                << "setlevelpercentage&ain=13077%200000137&level=37.0&sid=SID"
                                << "Stehlampe wurde auf 37.0 gesetzt."
                                << "37";
    QTest::newRow("lamp moved to the end")
        << "Stehlampe"
        << "13077 0000137" << lamp << QList<int>{Qt::Key_End}
        << "setlevelpercentage&ain=13077%200000137&level=100.0&sid=SID"
        << "Stehlampe wurde auf 100.0 gesetzt."
        << "100";
    // The press does not send back the 253 that was read. The panel opened at 8.0, and 8.0 doubled
    // is 16.0. In the same way the 254 of the next row goes out as 28.0 doubled, 56.0.
    QTest::newRow("thermostat off") << "Bad"
                                    << "09995 0000253" << thermostat << unmoved
                                    << "sethkrtsoll&ain=09995%200000253&sid=SID&param=16.0"
                                    << "Bad wurde auf 8.0 Grad gesetzt."
                                    << "16";
    QTest::newRow("thermostat on")
        << "Flur"
        << "hkr-254" << thermostat << unmoved << "sethkrtsoll&ain=hkr-254&sid=SID&param=56.0"
        << "Flur wurde auf 28.0 Grad gesetzt."
        << "56";
    // One key to the right is one step: 21.0 + 0.5 = 21.5, sent as 43.0. The status line names
    // degrees, the request half degrees.
    QTest::newRow("comet moved to 21.5") << "Küche"
                                         << "hkr-42" << comet << QList<int>{Qt::Key_Right}
                                         << "sethkrtsoll&ain=hkr-42&sid=SID&param=43.0"
                                         << "Küche wurde auf 21.5 Grad gesetzt."
                                         << "43";
    QTest::newRow("renamed lamp moved to the end")
        << "Stehlampe"
        << "13077 0000137" << renamed_lamp << QList<int>{Qt::Key_End}
        << "setlevelpercentage&ain=13077%200000137&level=100.0&sid=SID"
        << "Stehlampe wurde auf 100.0 gesetzt."
        << "100";
    QTest::newRow("renamed thermostat on") << "Flur"
                                           << "hkr-254" << renamed_thermostat << unmoved
                                           << "sethkrtsoll&ain=hkr-254&sid=SID&param=56.0"
                                           << "Flur wurde auf 28.0 Grad gesetzt."
                                           << "56";
    // Three steps down from the start: 21.5 - 3 * 0.5 = 20.0, sent as 40.0.
    QTest::newRow("thermostat moved down to 20.0")
        << "Büro"
        << "hkr-43" << thermostat << QList<int>{Qt::Key_Left, Qt::Key_Left, Qt::Key_Left}
        << "sethkrtsoll&ain=hkr-43&sid=SID&param=40.0"
        << "Büro wurde auf 20.0 Grad gesetzt."
        << "40";
}

void TestValuePanel::press_sends_value_and_confirms()
{
    QFETCH(QString, name);
    QFETCH(QString, ain);
    QFETCH(QString, produ);
    QFETCH(QList<int>, keys);
    QFETCH(QString, query);
    QFETCH(QString, status);
    QFETCH(QString, stored);

    open_named(name, ain, produ);
    QVERIFY(shown_slider());
    for (int key : keys)
        QTest::keyClick(shown_slider(), Qt::Key(key));
    // Drops the read request made by opening, so that the count of one below belongs to the press.
    m_sim->clear_requests();

    press();
    QCOMPARE(m_err.str(), std::string());
    QCOMPARE(m_sim->request_targets().size(), std::size_t(1));
    QCOMPARE(last_target(),
             command_page + QString(query).replace(QStringLiteral("SID"), m_state.router.sid));
    QCOMPARE(status_text(), status);
    const std::string ain_text = ain.toStdString();
    // Both lamp names end in " 500" and no thermostat name does, so the ending decides which
    // stored value to ask for. The simulator is asked with the plain identifier, space included,
    // which also shows that the escaped form in the request reached the right device.
    const std::string now_stored = produ.endsWith(QLatin1String(" 500"))
                                       ? m_sim->level_percentage(ain_text)
                                       : m_sim->tsoll(ain_text);
    QCOMPARE(QString::fromStdString(now_stored), stored);
}

void TestValuePanel::press_writes_diagnostics_data()
{
    QTest::addColumn<QString>("ain");
    QTest::addColumn<QString>("produ");
    QTest::addColumn<QStringList>("expected");

    // The first empty string is the lamp's reply line, which has no text; the last one comes from
    // the final newline.
    QTest::newRow("lamp") << "13077 0000137" << lamp
                          << QStringList{"", "200", "Gerät 13077 0000137", ""};
    // Here 21.5 is the temperature, 43.0 the doubled value that was sent and 43 the router's
    // reply.
    QTest::newRow("thermostat") << "hkr-43" << thermostat
                                << QStringList{"21.5", "43.0", "43", "200", "Gerät hkr-43", ""};
}

// On each press: for a temperature the level and param texts first, then the
// reply, its status, and name with identifier.
void TestValuePanel::press_writes_diagnostics()
{
    QFETCH(QString, ain);
    QFETCH(QString, produ);
    QFETCH(QStringList, expected);

    open(ain, produ);
    // Throws away what opening wrote, the start value among it, since the whole output is compared
    // below.
    m_out.str({});
    press();
    // Joined into one string so that a mismatch prints the complete output and not just one
    // differing element.
    QCOMPARE(lines(m_out).join(u'\n'), expected.join(u'\n'));
}

// Guards against a button that remembers the value from when the panel was built. Starting at
// 21.0, the presses must send 42.0, then 43.0 after one step, then 43.0 again: an unchanged value
// is sent anew and not skipped.
void TestValuePanel::each_press_sends_the_current_value()
{
    open(QStringLiteral("hkr-42"), comet);
    ValueSlider* value_slider = shown_slider();
    QPushButton* button = shown_button();
    m_sim->clear_requests();

    press();
    QTest::keyClick(value_slider, Qt::Key_Right);
    press();
    press();

    const std::vector<std::string> targets = m_sim->request_targets();
    QCOMPARE(targets.size(), std::size_t(3));
    QVERIFY(QString::fromStdString(targets[0]).endsWith(QLatin1String("&param=42.0")));
    QVERIFY(QString::fromStdString(targets[1]).endsWith(QLatin1String("&param=43.0")));
    QVERIFY(QString::fromStdString(targets[2]).endsWith(QLatin1String("&param=43.0")));
    QCOMPARE(status_text(), QStringLiteral("Gerät wurde auf 21.5 Grad gesetzt."));

    // The panel stays as it was.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The pointers kept from before the presses must still match, which rules out a panel that was
    // rebuilt with equal looks.
    QCOMPARE(shown_slider(), value_slider);
    QCOMPARE(shown_button(), button);
    QVERIFY(value_slider->isVisible());
    QVERIFY(button->isVisible());
    QCOMPARE(value_slider->value(), 21.5);
}

// Names no product accepts get no entries at all (test_device_list).
void TestValuePanel::product_without_panel_shows_nothing_data()
{
    QTest::addColumn<QString>("produ");

    QTest::newRow("switch") << "FRITZ!DECT 200";
    QTest::newRow("renamed switch") << "FRITZ!Smart Energy 200";
    QTest::newRow("han-fun") << "HAN-FUN";
}

void TestValuePanel::product_without_panel_shows_nothing()
{
    QFETCH(QString, produ);

    // A lamp's panel is shown before and stays: nothing is cleared.
    open(QStringLiteral("13077 0000137"), lamp);
    ValueSlider* earlier_slider = shown_slider();
    QPushButton* earlier_button = shown_button();
    QVERIFY(earlier_slider && earlier_button);
    set_status_text(m_state.work, QStringLiteral("vorher"));
    m_sim->clear_requests();

    // The identifier is still that of a lamp, so the product name alone must keep a new panel from
    // opening. The status line is cleared nevertheless, and no request goes out.
    open(QStringLiteral("13077 0000137"), produ);
    QCOMPARE(m_err.str(), std::string());
    QCOMPARE(status_text(), QString());
    QVERIFY(m_sim->request_targets().empty());

    QCOMPARE(m_state.app->findChildren<ValueSlider*>().size(), 1);
    QCOMPARE(shown_slider(), earlier_slider);
    QCOMPARE(m_state.work.wbutton.data(), earlier_button);
    QVERIFY(earlier_slider->isVisible());

    // The panel on screen still sends what its slider shows.
    press();
    // The remaining button must still work with the lamp's identifier and value, so the call
    // without a panel may not have touched the state the button relies on.
    QCOMPARE(last_target(),
             command_page +
                 "setlevelpercentage&ain=13077%200000137&level=37.0&sid=" + m_state.router.sid);
    QCOMPARE(status_text(), QStringLiteral("Gerät wurde auf 37.0 gesetzt."));
}

void TestValuePanel::failing_start_keeps_what_was_shown_data()
{
    QTest::addColumn<QString>("ain");
    QTest::addColumn<QString>("produ");
    QTest::addColumn<QString>("command");
    // The rows set the third field of Fault for a silent router and the fourth for a reply that is
    // cut off; the first two are status and body.
    QTest::addColumn<Fault>("fault");

    // A thermostat's bare reply must be a number, or opening fails. This differs from a lamp,
    // where a bad level inside well-formed XML just opens the panel at 0.
    QTest::newRow("thermostat reply a word")
        << "hkr-42" << comet << "gethkrtsoll" << Fault{200, "kaputt\n", false, false};
    QTest::newRow("thermostat reply empty")
        << "hkr-42" << comet << "gethkrtsoll" << Fault{200, "", false, false};
    QTest::newRow("thermostat reply HTML error page")
        << "hkr-42" << thermostat << "gethkrtsoll"
        << Fault{500, "<html><body>Fehler</body></html>", false, false};
    QTest::newRow("thermostat reply cut off")
        << "hkr-42" << comet << "gethkrtsoll" << Fault{200, "", false, true};
    // The level 37 is there to be read, but the elements are never closed. The document as a whole
    // must parse before a value is taken from it.
    QTest::newRow("lamp information not XML")
        << "13077 0000137" << lamp << "getdeviceinfos"
        << Fault{200, "<device><levelpercentage>37", false, false};
    QTest::newRow("router silent")
        << "13077 0000137" << lamp << "getdeviceinfos" << Fault{200, "", true, false};
}

void TestValuePanel::failing_start_keeps_what_was_shown()
{
    QFETCH(QString, ain);
    QFETCH(QString, produ);
    QFETCH(QString, command);
    QFETCH(Fault, fault);

    // This panel has to open before the fault is set, because some rows break the very command it
    // needs for its own start value.
    open(QStringLiteral("hkr-43"), thermostat);
    ValueSlider* earlier_slider = shown_slider();
    QPushButton* earlier_button = shown_button();
    QVERIFY(earlier_slider && earlier_button);
    set_status_text(m_state.work, QStringLiteral("vorher"));

    m_sim->set_fault(command.toStdString(), fault);
    open(ain, produ);

    QVERIFY(!m_err.str().empty());
    // The status line is cleared even though opening fails, while slider and button survive. The
    // order this asks for is to clear the text first and to give up the old panel only once the
    // new start value is in hand.
    QCOMPARE(status_text(), QString());
    QCOMPARE(m_state.app->findChildren<ValueSlider*>().size(), 1);
    QCOMPARE(m_state.app->findChildren<QPushButton*>(QStringLiteral("action_button")).size(), 1);
    QCOMPARE(shown_slider(), earlier_slider);
    QCOMPARE(m_state.work.wbutton.data(), earlier_button);
    QVERIFY(earlier_slider->isVisible());
    QVERIFY(earlier_button->isVisible());
    QCOMPARE(earlier_slider->value(), 21.5);

    // Pressing the panel on screen sends what its slider shows.
    m_sim->clear_faults();
    m_sim->clear_requests();
    // The error stream still holds the failure checked above; without this reset the check after
    // the press would find it again.
    m_err.str({});
    press();
    // Identifier and value are those of the earlier panel, 21.5 doubled to 43.0. A failed opening
    // that had already replaced the shared value would show here.
    QCOMPARE(last_target(),
             command_page + "sethkrtsoll&ain=hkr-43&sid=" + m_state.router.sid + "&param=43.0");
    QCOMPARE(m_err.str(), std::string());
    QCOMPARE(status_text(), QStringLiteral("Gerät wurde auf 21.5 Grad gesetzt."));
}

void TestValuePanel::opening_over_a_panel_replaces_it()
{
    // Calls the guard directly and not through open_named, which would flush deferred deletions at
    // once and hide the state between "off the screen" and "gone".
    run_guarded(m_state, QStringLiteral("slider"), [&] {
        run_entry(
            slider, m_state, QStringLiteral("Stehlampe"), QStringLiteral("13077 0000137"), lamp);
    });
    // QPointer turns null when its widget is destroyed, so the deletion can be checked below; a
    // plain pointer would dangle.
    const QPointer<ValueSlider> lamp_slider = shown_slider();
    const QPointer<QPushButton> lamp_button = m_state.work.wbutton.data();
    QVERIFY(lamp_slider && lamp_button);

    run_guarded(m_state, QStringLiteral("slider"), [&] {
        run_entry(
            slider, m_state, QStringLiteral("Bad"), QStringLiteral("09995 0000253"), thermostat);
    });
    // Off the screen at once, gone once the event loop has turned.
    QVERIFY(!lamp_slider->isVisible());
    // Both visibility checks must come before the deferred deletions are sent, as the pointers are
    // null afterwards.
    QVERIFY(!lamp_button->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!lamp_slider);
    QVERIFY(!lamp_button);

    const QList<ValueSlider*> sliders = m_state.app->findChildren<ValueSlider*>();
    const QList<QPushButton*> buttons =
        m_state.app->findChildren<QPushButton*>(QStringLiteral("action_button"));
    QCOMPARE(sliders.size(), 1);
    QCOMPARE(buttons.size(), 1);
    // The slider and, beside it, the heading that names the device.
    QCOMPARE(work_grid(m_state.work)->count(), 2);
    QCOMPARE(work_grid(m_state.work)->itemAtPosition(0, 0)->widget(), sliders.first());
    // The cast gives null if the widget in this cell is not a label, so a wrong widget fails the
    // check that follows.
    const auto* heading =
        qobject_cast<QLabel*>(work_grid(m_state.work)->itemAtPosition(0, 1)->widget());
    QVERIFY(heading);
    QCOMPARE(heading->text(), QStringLiteral("Bad: Ziel-Temperatur"));
    QCOMPARE(m_state.work.wbutton.data(), buttons.first());
    QCOMPARE(sliders.first()->label(), QStringLiteral("Temperatur in Celsius"));
    QCOMPARE(sliders.first()->value(), 8.0);

    // The one button left belongs to the new panel.
    m_sim->clear_requests();
    // One press must make one request. A second one would mean that the lamp's button or its
    // connection is still at work.
    press();
    QCOMPARE(m_sim->request_targets().size(), std::size_t(1));
    QVERIFY(last_target().contains(QLatin1String("switchcmd=sethkrtsoll&ain=09995%200000253")));
    QCOMPARE(status_text(), QStringLiteral("Bad wurde auf 8.0 Grad gesetzt."));
}

void TestValuePanel::refused_press_keeps_status_line_data()
{
    QTest::addColumn<QString>("ain");
    QTest::addColumn<QString>("produ");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("status");
    // True means that a new login must fail as well. An empty diagnostic column marks a row in
    // which the press succeeds.
    QTest::addColumn<bool>("renewal_refused");
    QTest::addColumn<QString>("diagnostic");

    const QString level = QStringLiteral("setlevelpercentage");
    const QString target = QStringLiteral("sethkrtsoll");
    const QString lamp_ain = QStringLiteral("13077 0000137");
    const QString hkr_ain = QStringLiteral("hkr-42");

    // The rows with status 200 are the counterpart: they show that a successful press does replace
    // the text, so its survival in the other rows means something.
    QTest::newRow("lamp 200") << lamp_ain << lamp << level << 200 << false << QString();
    QTest::newRow("lamp 400") << lamp_ain << lamp << level << 400 << false << "status 400";
    QTest::newRow("lamp 500") << lamp_ain << lamp << level << 500 << false << "status 500";
    // A 403 makes the program try a new login before it gives up. The expected message therefore
    // speaks of the login and not of the status, unlike 400 and 500.
    QTest::newRow("lamp 403, renewal refused")
        << lamp_ain << lamp << level << 403 << true << "refused a new login";
    QTest::newRow("thermostat 200") << hkr_ain << comet << target << 200 << false << QString();
    QTest::newRow("thermostat 400") << hkr_ain << comet << target << 400 << false << "status 400";
    QTest::newRow("thermostat 500") << hkr_ain << comet << target << 500 << false << "status 500";
    QTest::newRow("thermostat 403, renewal refused")
        << hkr_ain << comet << target << 403 << true << "refused a new login";
}

void TestValuePanel::refused_press_keeps_status_line()
{
    QFETCH(QString, ain);
    QFETCH(QString, produ);
    QFETCH(QString, command);
    QFETCH(int, status);
    QFETCH(bool, renewal_refused);
    QFETCH(QString, diagnostic);

    open(ain, produ);
    QVERIFY(shown_slider());
    set_status_text(m_state.work, QStringLiteral("vorher"));

    // Set after opening and for the set command only, so the panel has already read its start
    // value without trouble.
    if (status != 200)
        m_sim->set_fault(command.toStdString(), Fault{status, "", false, false});
    if (renewal_refused) {
        // The simulator now expects another password than the one the program uses, so the login
        // tried after the 403 is refused.
        Options other_password;
        other_password.password = "anders";
        m_sim->set_options(other_password);
    }
    press();

    if (diagnostic.isEmpty()) {
        QCOMPARE(m_err.str(), std::string());
        QVERIFY(status_text().endsWith(QLatin1String(" gesetzt.")));
    } else {
        // The status line reports confirmed changes. After a refusal the old text must stay, and
        // the reason goes to the error stream.
        QCOMPARE(status_text(), QStringLiteral("vorher"));
        QVERIFY2(text_of(m_err).contains(diagnostic), m_err.str().c_str());
    }
    // Success or refusal, the panel stays open, so the user can press again.
    QVERIFY(shown_slider()->isVisible());
}

// Creates the application object that widgets need and runs the slots. The moc include has to
// follow because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestValuePanel)
#include "test_value_panel.moc"
