#include "app/app_state.h"
#include "devices/colored_menu.h"
#include "router_sim.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "support/test_env.h"
#include "support/window_fixture.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QtTest>

#include <sstream>

using routersim::Fault;
using routersim::Options;
using routersim::Simulator;

namespace {

// Names, identifiers and starting states here are repeated in the test rows, so change both
// together. The two devices called Doppelt differ only in id and identifier, which is what the
// same-name test needs. Devices with a switch element are toggled by setswitchtoggle, those with
// only simpleonoff by setsimpleonoff.
const char household[] = R"(<scenario>
<devicelist version="1">
<device identifier="11657 0240192" id="16" functionbitmask="35712" fwversion="04.26" manufacturer="AVM" productname="FRITZ!DECT 200"><present>1</present><name>Kaffee</name><switch><state>1</state></switch><simpleonoff><state>1</state></simpleonoff></device>
<device identifier="11657 0377061" id="17" functionbitmask="35712" fwversion="04.26" manufacturer="AVM" productname="FRITZ!DECT 210"><present>1</present><name>Terrasse</name><switch><state>0</state></switch></device>
<device identifier="13077 0016519-1" id="2001" functionbitmask="237572" fwversion="0.0" manufacturer="AVM" productname="FRITZ!DECT 500"><present>1</present><name>Stehlampe</name><simpleonoff><state>1</state></simpleonoff></device>
<device identifier="13077 0016520-1" id="2002" functionbitmask="237572" fwversion="0.0" manufacturer="AVM" productname="FRITZ!DECT 500"><present>1</present><name>Leselampe</name><simpleonoff><state>0</state></simpleonoff></device>
<device identifier="5 1" id="18" functionbitmask="35712" fwversion="04.26" manufacturer="AVM" productname="FRITZ!DECT 200"><present>1</present><name>Doppelt</name><switch><state>0</state></switch></device>
<device identifier="5 2" id="19" functionbitmask="35712" fwversion="04.26" manufacturer="AVM" productname="FRITZ!DECT 200"><present>1</present><name>Doppelt</name><switch><state>0</state></switch></device>
<device identifier="11630 0053205" id="20" functionbitmask="35712" fwversion="04.27" manufacturer="AVM" productname="FRITZ!Smart Energy 200"><present>1</present><name>Drucker</name><switch><state>0</state></switch><simpleonoff><state>0</state></simpleonoff></device>
<device identifier="11630 0053206" id="21" functionbitmask="35712" fwversion="04.27" manufacturer="AVM" productname="FRITZ!Smart Energy 210"><present>1</present><name>Pumpe</name><switch><state>1</state></switch><simpleonoff><state>1</state></simpleonoff></device>
<device identifier="13077 0016521-1" id="2003" functionbitmask="237572" fwversion="0.0" manufacturer="AVM" productname="FRITZ!Smart Light 500"><present>1</present><name>Neue Lampe</name><simpleonoff><state>0</state></simpleonoff></device>
</devicelist>
</scenario>)";

// Returns matches in menu order and keeps duplicates, so callers can tell devices of equal name
// apart by position. The list is empty when nothing matches.
QList<QAction*> entries_named(QMenu* menu, const QString& name)
{
    QList<QAction*> found;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator() && plain_label(action) == name)
            found.append(action);
    }
    return found;
}

// The entry passed in must have a submenu. The result is nullptr if that submenu holds no action
// with exactly this text.
QAction* on_off_entry(QAction* device_entry)
{
    for (QAction* action : device_entry->menu()->actions()) {
        if (action->text() == QLatin1String("An/Aus"))
            return action;
    }
    return nullptr;
}

// Skipping empty parts keeps a trailing newline from counting as a line, so the size is the number
// of messages and 0 for an untouched stream.
QStringList error_lines(const std::ostringstream& err)
{
    return text_of(err).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// Qt Test runs the private slots as tests and calls the slot with the matching _data suffix first
// to get its rows. The helpers in the plain private section are not slots, so they are not run as
// tests.
class TestSwitching : public WindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void toggle_twice_data();
    void toggle_twice();
    void work_area_cleared_first_data();
    void work_area_cleared_first();
    void unusable_state_reply_changes_nothing_data();
    void unusable_state_reply_changes_nothing();
    void busy_device_is_asked_again_data();
    void busy_device_is_asked_again();
    void same_name_colours_own_entry_data();
    void same_name_colours_own_entry();
    void session_expiring_between_commands_is_renewed();

private:
    void start(Simulator& sim);
    QAction* device_entry(QMenu* menu, const QString& name);
    void switch_device(QMenu* menu, const QString& name);
};

// Runs before each data row, not just once per test function, so rows don't inherit state from one
// another.
void TestSwitching::init()
{
    start_fresh();
}

void TestSwitching::cleanup()
{
    finish();
}

void TestSwitching::start(Simulator& sim)
{
    sim.start();
    use_test_router(m_state, sim.base_url(), m_out, m_err);
    run_startup(m_state);
    // Startup must have obtained a real session, because the expected requests are built from this
    // id.
    QVERIFY(m_state.router.sid != no_session_id);
    m_state.app->show();
    // A marker text lets a test tell a status line that was left alone from one that was
    // rewritten.
    set_status_text(m_state.work, QStringLiteral("vorher"));
    // Drops the requests made during startup, so tests can compare the log with exactly what
    // switching sent.
    sim.clear_requests();
}

// Takes the upper entry when several share the name, and gives nullptr when there is none.
QAction* TestSwitching::device_entry(QMenu* menu, const QString& name)
{
    const QList<QAction*> found = entries_named(menu, name);
    return found.isEmpty() ? nullptr : found.first();
}

// Chooses "An/Aus" in the device's submenu, as the user does.
void TestSwitching::switch_device(QMenu* menu, const QString& name)
{
    QAction* entry = device_entry(menu, name);
    QVERIFY2(entry, qPrintable(name));
    trigger(on_off_entry(entry));
}

// The toggle column stops right after "sid=" because the session id is known only at run time and
// is appended in the test. The identifier in it is already percent-encoded, while the ain column
// holds it with its plain space. starts_on must agree with the household.
void TestSwitching::toggle_twice_data()
{
    QTest::addColumn<QString>("menu_name");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ain");
    QTest::addColumn<QString>("toggle");
    QTest::addColumn<bool>("starts_on");

    QTest::newRow("FRITZ!DECT 200") << "dect200menu"
                                    << "Kaffee"
                                    << "11657 0240192"
                                    << "setswitchtoggle&ain=11657%200240192&sid=" << true;
    QTest::newRow("FRITZ!DECT 210") << "dect210menu"
                                    << "Terrasse"
                                    << "11657 0377061"
                                    << "setswitchtoggle&ain=11657%200377061&sid=" << false;
    QTest::newRow("FRITZ!Smart Energy 200") << "dect200menu"
                                            << "Drucker"
                                            << "11630 0053205"
                                            << "setswitchtoggle&ain=11630%200053205&sid=" << false;
    QTest::newRow("FRITZ!Smart Energy 210") << "dect210menu"
                                            << "Pumpe"
                                            << "11630 0053206"
                                            << "setswitchtoggle&ain=11630%200053206&sid=" << true;
    // This command carries onoff=2 in both rounds, and the test expects the state to flip each
    // time, so the value asks for a toggle rather than a fixed state.
    QTest::newRow("FRITZ!Smart Light 500")
        << "dect500menu"
        << "Neue Lampe"
        << "13077 0016521-1"
        << "setsimpleonoff&ain=13077%200016521-1&onoff=2&sid=" << false;
    QTest::newRow("FRITZ!DECT 500, below a separator")
        << "dect500menu"
        << "Leselampe"
        << "13077 0016520-1"
        << "setsimpleonoff&ain=13077%200016520-1&onoff=2&sid=" << false;
}

// Two rounds cover both directions and end at the starting state. Kaffee starts on: round one
// expects state 0, "Kaffee Ausgeschaltet" and red, round two expects 1, "Kaffee Eingeschaltet" and
// green.
void TestSwitching::toggle_twice()
{
    QFETCH(QString, menu_name);
    QFETCH(QString, name);
    QFETCH(QString, ain);
    QFETCH(QString, toggle);
    QFETCH(bool, starts_on);

    Simulator sim(Options{}, household);
    start(sim);
    auto* menu = m_state.app->findChild<ColoredMenu*>(menu_name);
    QVERIFY(menu);
    // The same action pointer is used in both rounds, so the test also requires that switching
    // recolours the existing entry rather than replacing it.
    QAction* entry = device_entry(menu, name);
    QVERIFY(entry);
    QCOMPARE(entry_background(entry), starts_on ? QColor(Qt::green) : QColor(Qt::red));
    // Turns the space into %20 and leaves the hyphen alone: "13077 0016521-1" becomes
    // "13077%200016521-1".
    const QString encoded_ain = QString::fromLatin1(QUrl::toPercentEncoding(ain));

    bool on = starts_on;
    for (int round = 0; round < 2; ++round) {
        // Both logs are emptied each round, as the request list is compared in full and the output
        // by its ending.
        sim.clear_requests();
        m_out.str({});
        switch_device(menu, name);
        on = !on;

        // Exactly two requests in this order: the toggle, then a read of the device. A read sent
        // first would report the state before the change.
        QCOMPARE(request_targets(sim),
                 QStringList({command_page + toggle + m_state.router.sid,
                              command_page + "getdeviceinfos&ain=" + encoded_ain +
                                  "&sid=" + m_state.router.sid}));
        QCOMPARE(sim.device_state(ain.toStdString()), on ? "1" : "0");
        QCOMPARE(m_state.work.status_info_label->text(),
                 name + (on ? QStringLiteral(" Eingeschaltet") : QStringLiteral(" Ausgeschaltet")));
        QCOMPARE(entry_background(entry), on ? QColor(Qt::green) : QColor(Qt::red));
        QVERIFY(text_of(m_out).endsWith("200\n" + name + u' ' + ain + u'\n'));
    }
    // The error stream is not reset between rounds, so this covers both.
    QVERIFY(m_err.str().empty());
}

void TestSwitching::work_area_cleared_first_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::newRow("router answers") << true;
    QTest::newRow("router unreachable") << false;
}

void TestSwitching::work_area_cleared_first()
{
    QFETCH(bool, reachable);

    Simulator sim(Options{}, household);
    start(sim);
    // QPointer turns null when its object is destroyed, which lets the checks below detect
    // deletion without touching a dangling pointer.
    QPointer<QLineEdit> field = new QLineEdit(client_area(m_state.work));
    work_grid(m_state.work)->addWidget(field, 0, 0);
    QPointer<QPushButton> button =
        new QPushButton(QStringLiteral("Ausführen"), client_area(m_state.work));
    m_state.work.wbutton = button;
    button->show();
    // Stopped only after start(), so login and menus are in place and just the switching itself
    // meets a dead router.
    if (!reachable)
        sim.stop();

    switch_device(product_menu(m_state, "dect200menu"), QStringLiteral("Kaffee"));
    // Objects passed to deleteLater() are normally destroyed once control returns to the event
    // loop, which does not happen inside the test, so the pending deletions are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The field may be either deleted or merely hidden, but the button registered as wbutton must
    // be gone. Both hold even when the router can't be reached, so clearing does not depend on a
    // reply.
    QVERIFY(!field || !field->isVisible());
    QVERIFY(!button);
    QCOMPARE(work_grid(m_state.work)->count(), 0);
    QAction* entry = device_entry(product_menu(m_state, "dect200menu"), QStringLiteral("Kaffee"));
    if (reachable) {
        QCOMPARE(m_state.work.status_info_label->text(), QStringLiteral("Kaffee Ausgeschaltet"));
        QVERIFY(m_err.str().empty());
    } else {
        // A failed toggle leaves the marker text and the green of the starting state, and reports
        // one error line naming the action and the device.
        QCOMPARE(m_state.work.status_info_label->text(), QStringLiteral("vorher"));
        QCOMPARE(entry_background(entry), QColor(Qt::green));
        const QStringList errors = error_lines(m_err);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(QLatin1String("An/Aus (Kaffee) failed: ")),
                 qPrintable(errors[0]));
        QVERIFY(m_state.app->isVisible());
    }
}

// The failure column says whether an error line is expected. A broken transfer or an error page
// yields one, while a well-formed reply without a usable state is passed over silently.
void TestSwitching::unusable_state_reply_changes_nothing_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("failure");

    QTest::newRow("HTML error page")
        << Fault{500,
                 "<!DOCTYPE html><html><head><title>Fehler</title></head><body>Fehler<br></body>"
                 "</html>",
                 false,
                 false}
        << true;
    QTest::newRow("cut off") << Fault{200, "", false, true} << true;
    QTest::newRow("silent router") << Fault{200, "", true, false} << true;
    QTest::newRow("state empty")
        << Fault{200, "<device><switch><state/></switch></device>", false, false} << false;
    QTest::newRow("state 2")
        << Fault{200, "<device><switch><state>2</state></switch></device>", false, false} << false;
    QTest::newRow("no state element")
        << Fault{200, "<device><name>Kaffee</name></device>", false, false} << false;
}

// The toggle went out; the status line and the entry keep what they showed.
void TestSwitching::unusable_state_reply_changes_nothing()
{
    QFETCH(Fault, fault);
    QFETCH(bool, failure);

    Simulator sim(Options{}, household);
    start(sim);
    // The fault applies to the state read only, so the toggle before it still succeeds.
    sim.set_fault("getdeviceinfos", fault);

    switch_device(product_menu(m_state, "dect200menu"), QStringLiteral("Kaffee"));

    // The device really is off now although its entry stays green, because without a usable reply
    // the program has no new state to show.
    QCOMPARE(sim.device_state("11657 0240192"), "0");
    // One toggle and one read: a bad reply is not asked for again, unlike that of a busy device.
    QCOMPARE(request_targets(sim).size(), 2);
    QCOMPARE(m_state.work.status_info_label->text(), QStringLiteral("vorher"));
    QCOMPARE(entry_background(
                 device_entry(product_menu(m_state, "dect200menu"), QStringLiteral("Kaffee"))),
             QColor(Qt::green));
    QCOMPARE(error_lines(m_err).size(), failure ? 1 : 0);
}

// With retries 30 ms apart, 150 ms of busy time takes roughly five of them. The range of 2 to 11
// reads leaves room for slow machines, and 11 is the first read plus ten retries.
void TestSwitching::busy_device_is_asked_again_data()
{
    QTest::addColumn<int>("busy_ms");
    QTest::addColumn<int>("min_reads");
    QTest::addColumn<int>("max_reads");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("not busy") << 0 << 1 << 1 << "Kaffee Ausgeschaltet" << QColor(Qt::red);
    QTest::newRow("busy for a while")
        << 150 << 2 << 11 << "Kaffee Ausgeschaltet" << QColor(Qt::red);
    // After the last retry the state last read is reported, old as it is.
    QTest::newRow("busy beyond the retries")
        << 60000 << 11 << 11 << "Kaffee Eingeschaltet" << QColor(Qt::green);
}

// An 8.x router reports the old state while the device is still busy.
void TestSwitching::busy_device_is_asked_again()
{
    QFETCH(int, busy_ms);
    QFETCH(int, min_reads);
    QFETCH(int, max_reads);
    QFETCH(QString, status);
    QFETCH(QColor, colour);

    Simulator sim(Options{.firmware = routersim::Firmware::v8x, .txbusy_ms = busy_ms}, household);
    start(sim);
    // Shortens the wait to keep the test quick. Ten retries then span about 300 ms, far below the
    // 60000 ms of the last row. The limit is checked because the expected 11 reads follow from it.
    m_state.router.busy_retry_interval_ms = 30;
    QCOMPARE(m_state.router.busy_retry_limit, 10);

    QElapsedTimer timer;
    timer.start();
    switch_device(product_menu(m_state, "dect200menu"), QStringLiteral("Kaffee"));

    const QStringList sent = request_targets(sim);
    const int reads = int(sent.filter(QStringLiteral("getdeviceinfos")).size());
    QVERIFY2(reads >= min_reads && reads <= max_reads, qPrintable(QString::number(reads)));
    // Everything besides the reads is a single toggle. Repeating that as well would switch the
    // device back.
    QCOMPARE(sent.size(), 1 + reads);
    // There is one pause fewer than there are reads, so 11 reads need at least 300 ms.
    QVERIFY(timer.elapsed() >= (reads - 1) * 30);
    QCOMPARE(m_state.work.status_info_label->text(), status);
    QCOMPARE(entry_background(
                 device_entry(product_menu(m_state, "dect200menu"), QStringLiteral("Kaffee"))),
             colour);
    // Running out of retries is not reported as an error.
    QVERIFY(m_err.str().empty());
}

// The value is the index into the list of twins, and one more than it is the last digit of the
// device's identifier.
void TestSwitching::same_name_colours_own_entry_data()
{
    QTest::addColumn<int>("switched");
    QTest::newRow("upper entry") << 0;
    QTest::newRow("lower entry") << 1;
}

// Each entry switches its own device and shows that device's state.
void TestSwitching::same_name_colours_own_entry()
{
    QFETCH(int, switched);

    Simulator sim(Options{}, household);
    start(sim);
    const QList<QAction*> twins =
        entries_named(product_menu(m_state, "dect200menu"), QStringLiteral("Doppelt"));
    QCOMPARE(twins.size(), 2);
    QCOMPARE(entry_background(twins[0]), QColor(Qt::red));
    QCOMPARE(entry_background(twins[1]), QColor(Qt::red));
    const QString ains[] = {QStringLiteral("5 1"), QStringLiteral("5 2")};

    // Triggered directly, since switch_device() looks up by name and would reach only the upper
    // twin.
    trigger(on_off_entry(twins[switched]));

    // For the lower entry, index 1, the request must carry "5%202".
    QCOMPARE(request_targets(sim).first(),
             command_page + "setswitchtoggle&ain=5%20" + QString::number(switched + 1) +
                 "&sid=" + m_state.router.sid);
    // The twin that was not chosen must keep state 0 and its red background.
    for (int twin = 0; twin < 2; ++twin) {
        const bool on = twin == switched;
        QCOMPARE(sim.device_state(ains[twin].toStdString()), on ? "1" : "0");
        QCOMPARE(entry_background(twins[twin]), on ? QColor(Qt::green) : QColor(Qt::red));
    }
    QCOMPARE(m_state.work.status_info_label->text(), QStringLiteral("Doppelt Eingeschaltet"));
}

// The first switch uses a valid session and turns the lamp off, giving a known state before the
// session is expired on the router's side only.
void TestSwitching::session_expiring_between_commands_is_renewed()
{
    Simulator sim(Options{}, household);
    start(sim);
    switch_device(product_menu(m_state, "dect500menu"), QStringLiteral("Stehlampe"));
    QCOMPARE(m_state.work.status_info_label->text(), QStringLiteral("Stehlampe Ausgeschaltet"));
    const QString old_sid = m_state.router.sid;
    sim.expire_sessions();
    sim.clear_requests();

    switch_device(product_menu(m_state, "dect500menu"), QStringLiteral("Stehlampe"));

    const QString toggle = command_page + "setsimpleonoff&ain=13077%200016519-1&onoff=2&sid=";
    const QStringList sent = request_targets(sim);
    // The five requests are the toggle with the old id, the two login steps, the same toggle with
    // the new id, and the state read.
    QCOMPARE(sent.size(), 5);
    QCOMPARE(sent[0], toggle + old_sid);
    QCOMPARE(sent[1], QStringLiteral("/login_sid.lua?version=2"));
    QVERIFY(
        sent[2].startsWith(QLatin1String("/login_sid.lua?version=2&username=Username&response=")));
    QVERIFY(m_state.router.sid != old_sid);
    QCOMPARE(sent[3], toggle + m_state.router.sid);
    QCOMPARE(sent[4],
             command_page + "getdeviceinfos&ain=13077%200016519-1&sid=" + m_state.router.sid);
    // Shows that the toggle took effect once. Had the one with the expired id counted too, the
    // lamp would be off again.
    QCOMPARE(sim.device_state("13077 0016519-1"), "1");
    QCOMPARE(m_state.work.status_info_label->text(), QStringLiteral("Stehlampe Eingeschaltet"));
    QCOMPARE(entry_background(
                 device_entry(product_menu(m_state, "dect500menu"), QStringLiteral("Stehlampe"))),
             QColor(Qt::green));
    // A session that could be renewed leaves no trace in the error stream.
    QVERIFY(m_err.str().empty());
}

// Generates main(). The moc output is included after it because the Q_OBJECT class is declared in
// this source file and not in a header.
QTEST_MAIN(TestSwitching)
#include "test_switching.moc"
