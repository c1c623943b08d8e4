/*
 * Drives the real window against a simulated router whose reply is held back, and checks what the
 * user sees and what input does until it is let go. Most tests follow one pattern: a ReplyGate
 * names the request to hold, a timer or a look_while_held callback is set up, and then an entry is
 * triggered. The order matters, because the trigger returns only once the operation has ended:
 * whatever watches the wait must be in place before it and must release the gate itself. The last
 * test holds no reply and queues an activation from inside an operation instead.
 */
#include "app/app_state.h"
#include "app/guard.h"
#include "devices/colored_menu.h"
#include "devices/device_menus.h"
#include "router_sim.h"
#include "support/window_fixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>
#include <QtTest>

#include <utility>
#include <vector>

using routersim::Fault;

namespace {

// The temperature is in tenths of a degree, so 215 here becomes the 21.5 in result_text. The name
// Wohnzimmer is repeated in the expected diagnostics, and with a single device device_menu() can
// simply take the first entry.
const char household[] = R"(<scenario>
<devicelist version="1">
<device identifier="09995 0523646" id="20" functionbitmask="320" fwversion="05.08" manufacturer="AVM" productname="FRITZ!DECT 301"><present>1</present><name>Wohnzimmer</name><temperature><celsius>215</celsius></temperature><hkr><tist>43</tist><tsoll>42</tsoll></hkr></device>
</devicelist>
</scenario>)";

const QString result_text = QStringLiteral("Wohnzimmer hat 21.5 Celsius");
const QString waiting_text = QStringLiteral("Warte auf die Fritz-Box ...");

// Returns -1 when no override cursor is set. No Qt::CursorShape has that value, so the arrow,
// which is 0, cannot be mistaken for it.
int override_shape()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? int(cursor->shape()) : -1;
}

// Counts the paint events of a widget.
class PaintCounter : public QObject
{
public:
    // The filter sees the events of this widget alone; paint events of its children are not
    // counted.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // The base class returns false, so the event still reaches the widget and the painting
        // itself goes on.
        return QObject::eventFilter(watched, event);
    }
};

// What the window was like while the request waited.
struct SeenWhileWaiting
{
    // Apart from file_menu_opened, these defaults are the values the test rejects, so a callback
    // that did not run cannot pass for a good result. `looked` covers the remaining field.
    bool looked = false;
    bool menu_shown = true;
    int cursor = -1;
    bool repainted = false;
    bool file_menu_opened = false;
};

} // namespace

class TestWaiting : public WindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void waiting_text_after_half_a_second_data();
    void waiting_text_after_half_a_second();
    void update_check_keeps_status_line();
    void window_paints_and_takes_no_input_while_waiting();
    void close_during_a_request_ends_kivaro_after_it_data();
    void close_during_a_request_ends_kivaro_after_it();
    void activation_during_an_operation_is_not_replayed_data();
    void activation_during_an_operation_is_not_replayed();

private:
    QString status_text() const { return m_state.work.status_info_label->text(); }
    QMenu* device_menu() const;
    QAction* temperature_entry() const;
};

// Qt Test calls this before each data row. The device list is fetched first and the recorded
// requests are cleared after it, so the request counts in the tests cover only what the test
// itself caused.
void TestWaiting::init()
{
    start_logged_in(household);
    devlist(m_state);
    m_sim->clear_requests();
}

void TestWaiting::cleanup()
{
    finish();
}

// The submenu of the first device of this product, or null when the product menu is empty.
QMenu* TestWaiting::device_menu() const
{
    const QList<QAction*> devices = product_menu(m_state, "dect301menu")->actions();
    return devices.isEmpty() ? nullptr : devices.constFirst()->menu();
}

// Finds the entry by its visible text and returns null when the device menu or the entry is
// missing.
QAction* TestWaiting::temperature_entry() const
{
    QMenu* menu = device_menu();
    if (!menu)
        return nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == QLatin1String("Temperatur-Sensor lesen"))
            return action;
    }
    return nullptr;
}

void TestWaiting::waiting_text_after_half_a_second_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("after");
    // With an empty reply no fault is set, and the simulator answers from the scenario.
    QTest::newRow("the result replaces it") << QString() << result_text;
    // The failure convention: the text from before the request stays.
    QTest::newRow("a failure brings back what was shown") << "kaputt"
                                                          << "vorher";
}

void TestWaiting::waiting_text_after_half_a_second()
{
    QFETCH(QString, reply);
    QFETCH(QString, after);
    if (!reply.isEmpty())
        m_sim->set_fault("gettemperature", Fault{200, reply.toStdString(), false, false});
    // A known text makes it possible to tell an untouched status line from one that was cleared or
    // rewritten.
    set_status_text(m_state.work, QStringLiteral("vorher"));
    ReplyGate gate(*m_sim, {"gettemperature"});
    QElapsedTimer clock;
    std::vector<std::pair<qint64, QString>> samples;
    QTimer sampler;
    // Runs inside the event loop that turns while the operation waits. Ticks before the request
    // has reached the gate are not recorded.
    connect(&sampler, &QTimer::timeout, this, [&] {
        if (gate.held().empty())
            return;
        samples.emplace_back(clock.elapsed(), status_text());
        // 700 ms lies well past the half second, which leaves about 150 ms of 20 ms ticks for the
        // late samples.
        if (clock.elapsed() >= 700)
            gate.release();
    });
    sampler.start(20);
    clock.start();
    trigger(temperature_entry());
    sampler.stop();

    QCOMPARE(status_text(), after);
    int early = 0;
    int late = 0;
    for (const auto& [elapsed, text] : samples) {
        // Samples from 450 to 550 ms are not judged, because the text may change on either side of
        // the half second there: one taken at 510 ms may show either text.
        if (elapsed < 450) {
            ++early;
            QCOMPARE(text, QStringLiteral("vorher"));
        } else if (elapsed > 550) {
            ++late;
            QCOMPARE(text, waiting_text);
        }
    }
    // Without samples on both sides the loop above would pass having compared nothing.
    QVERIFY(early > 0);
    QVERIFY(late > 0);
}

// The update feed is not the router: a slow one leaves the status line as it
// is, and so does the failed check after it (the simulator has no feed).
void TestWaiting::update_check_keeps_status_line()
{
    // The feed address points at the simulator so that the gate can hold this request as well.
    m_state.config.update_feed_url =
        QString::fromStdString(m_sim->base_url()) + QStringLiteral("/downloads/kivaro/kivaro.xml");
    set_status_text(m_state.work, QStringLiteral("vorher"));
    ReplyGate gate(*m_sim, {"kivaro.xml"});
    QElapsedTimer clock;
    QStringList seen;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, this, [&] {
        if (gate.held().empty())
            return;
        seen << status_text();
        if (clock.elapsed() >= 700)
            gate.release();
    });
    sampler.start(20);
    clock.start();
    trigger(m_state.helpmenu->findChild<QAction*>(QStringLiteral("update_action")));
    sampler.stop();

    // Shows that the check really waited for the gate; one that failed at once would return far
    // earlier and prove nothing about a slow feed.
    QVERIFY(clock.elapsed() >= 700);
    QVERIFY(!seen.isEmpty());
    // The filter keeps the samples that contain the text, so equal sizes mean that no sample
    // lacked it.
    QCOMPARE(seen.filter(QStringLiteral("vorher")).size(), seen.size());
    QCOMPARE(status_text(), QStringLiteral("vorher"));
    QVERIFY2(text_of(m_err).contains(QStringLiteral("update check failed")),
             qPrintable(text_of(m_err)));
}

// The user picked an entry from the open menu; while the router takes its
// time the menu is gone, the window paints, and keys, clicks and entries
// that timers or the accessibility interface trigger start nothing.
void TestWaiting::window_paints_and_takes_no_input_while_waiting()
{
    QMenu* menu = device_menu();
    QAction* entry = temperature_entry();
    QVERIFY(menu && entry);
    menu->popup(m_state.app->mapToGlobal(QPoint(20, 20)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    // The Return key sent further down picks the active action.
    menu->setActiveAction(entry);
    PaintCounter paints(client_area(m_state.work));
    QAction* login = m_state.filemenu->findChild<QAction*>(QStringLiteral("login_action"));
    QVERIFY(login);

    ReplyGate gate(*m_sim, {"gettemperature"});
    SeenWhileWaiting seen;
    // The callback is installed before the key press below, because that press does not return
    // until the operation is over.
    look_while_held(gate, [&](const std::string&) {
        seen.looked = true;
        seen.menu_shown = menu->isVisible();
        seen.cursor = override_shape();
        QTest::keyClick(m_state.app, Qt::Key_D, Qt::AltModifier);
        // actionGeometry() is in the menu bar's own coordinates, as mouseClick() expects, so the
        // click lands on the menu's title.
        const QPoint file_title =
            m_state.menubar->actionGeometry(m_state.filemenu->menuAction()).center();
        QTest::mouseClick(m_state.menubar, Qt::LeftButton, {}, file_title);
        seen.file_menu_opened = m_state.filemenu->isVisible();
        // trigger() is a direct call and passes by any filtering of input events. The refusal has
        // to come from the operation guard, which writes the line compared below.
        login->trigger();
        const int painted_before = paints.count;
        client_area(m_state.work)->update();
        // update() only schedules a paint, so the count is read 100 ms later from the event loop,
        // and the gate stays closed until then. painted_before is captured by value because the
        // callback has returned by that time.
        QTimer::singleShot(100, this, [&seen, &paints, &gate, painted_before] {
            seen.repainted = paints.count > painted_before;
            gate.release();
        });
    });
    QTest::keyClick(menu, Qt::Key_Return);

    QVERIFY(seen.looked);
    QVERIFY(!seen.menu_shown);
    QCOMPARE(seen.cursor, int(Qt::WaitCursor));
    QVERIFY(seen.repainted);
    QVERIFY(!seen.file_menu_opened);
    QVERIFY(!m_state.filemenu->isVisible());
    QVERIFY(!m_state.work.e1);
    // The whole text is compared, so the key and the click must have left no message of their own.
    QCOMPARE(text_of(m_err),
             QStringLiteral("login form not started: another operation is still running\n"));
    QCOMPARE(status_text(), result_text);
    QCOMPARE(request_targets(*m_sim).size(), 1);
    QCOMPARE(override_shape(), -1);
}

void TestWaiting::close_during_a_request_ends_kivaro_after_it_data()
{
    QTest::addColumn<bool>("by_exit");
    QTest::newRow("close control") << false;
    QTest::newRow("Exit, triggered as the accessibility interface does") << true;
}

// Kivaro ends once the request has its reply, and the operation does
// nothing more with it.
void TestWaiting::close_during_a_request_ends_kivaro_after_it()
{
    QFETCH(bool, by_exit);
    set_status_text(m_state.work, QStringLiteral("vorher"));
    QAction* exit = m_state.filemenu->findChild<QAction*>(QStringLiteral("exit_action"));
    QVERIFY(exit);
    ReplyGate gate(*m_sim, {"gettemperature"});
    bool shown_after_close = false;
    // The close arrives in the middle of the request. The window must still be shown right after
    // it and disappear only when the operation has ended.
    look_while_held(gate, [&](const std::string&) {
        if (by_exit)
            exit->trigger();
        else
            m_state.app->close();
        shown_after_close = m_state.app->isVisible();
        gate.release();
    });
    // Should the close be lost, the event loop would run on for good.
    QTimer safety;
    safety.setSingleShot(true);
    connect(&safety, &QTimer::timeout, qApp, &QCoreApplication::quit);
    safety.start(10000);
    // Deferred so that the operation starts inside exec(), whose end the test observes.
    QTimer::singleShot(0, this, [this] { trigger(temperature_entry()); });

    QCOMPARE(QApplication::exec(), 0);

    // The safety timer's quit() would also make exec() return 0. A single-shot timer that has
    // fired is no longer active, which tells the two endings apart.
    QVERIFY(safety.isActive());
    QVERIFY(shown_after_close);
    QVERIFY(!m_state.app->isVisible());
    QCOMPARE(gate.holds(), 1);
    QCOMPARE(request_targets(*m_sim).size(), 1);
    // The reply did arrive, yet its result must not be written.
    QCOMPARE(status_text(), QStringLiteral("vorher"));
    QCOMPARE(text_of(m_err),
             QStringLiteral("Temperatur-Sensor lesen (Wohnzimmer) ended: the window was closed "
                            "while Kivaro waited for a reply\n"));
}

// The ways in which an activation can be queued while an operation is running.
enum class Activation
{
    accessibility_press,
    timer,
    key_press,
};

void TestWaiting::activation_during_an_operation_is_not_replayed_data()
{
    QTest::addColumn<Activation>("activation");
    QTest::addColumn<QString>("diagnostic");
    const QString refused = QStringLiteral(
        "Temperatur-Sensor lesen (Wohnzimmer) not started: another operation is still running\n");
    QTest::newRow("accessibility press") << Activation::accessibility_press << refused;
    QTest::newRow("timer") << Activation::timer << refused;
    // Input is dropped without a word, as during a wait.
    QTest::newRow("Return in the open menu") << Activation::key_press << QString();
}

// What reaches an entry while the GUI thread is busy with an operation (the
// accessibility interface's press comes as a deferred call, the window
// system's input waits) must not start it once the operation has ended.
void TestWaiting::activation_during_an_operation_is_not_replayed()
{
    QFETCH(Activation, activation);
    QFETCH(QString, diagnostic);
    QMenu* menu = device_menu();
    QAction* entry = temperature_entry();
    QVERIFY(menu && entry);
    menu->popup(m_state.app->mapToGlobal(QPoint(20, 20)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    menu->setActiveAction(entry);
    QAction running;
    // The operation's body only queues the activation and returns, so the activation is delivered
    // after the operation has ended.
    connect_operation(&running, m_state, QStringLiteral("running"), [menu, entry, activation] {
        switch (activation) {
        case Activation::timer:
            QTimer::singleShot(0, entry, &QAction::trigger);
            return;
        case Activation::key_press:
            // postEvent() takes ownership of the event, which therefore has to come from the heap.
            QCoreApplication::postEvent(menu, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, {}));
            return;
        case Activation::accessibility_press:
            QMetaObject::invokeMethod(
                entry,
                [menu, entry] {
                    // The accessible children of the menu are looked up by the action's position
                    // in it.
                    QAccessibleInterface* accessible =
                        QAccessible::queryAccessibleInterface(menu)->child(
                            int(menu->actions().indexOf(entry)));
                    accessible->actionInterface()->doAction(
                        QAccessibleActionInterface::pressAction());
                },
                Qt::QueuedConnection);
            return;
        }
    });

    running.trigger();
    // Lets the event loop deliver what was queued; without it the checks would run too early and
    // pass for the wrong reason.
    QTest::qWait(50);
    menu->hide();

    QCOMPARE(request_targets(*m_sim), QStringList());
    QCOMPARE(text_of(m_err), diagnostic);
    QCOMPARE(status_text(), QString());
}

// The class with Q_OBJECT stands in a source file, so its generated moc code has to be included
// below.
QTEST_MAIN(TestWaiting)
#include "test_waiting.moc"
