#include "app/app_state.h"
#include "app/guard.h"
#include "app/router_io.h"
#include "app/wait_cursor.h"
#include "devices/device_operations.h"
#include "maker/maker_links.h"
#include "router/session_login.h"
#include "router_sim.h"
#include "support/window_fixture.h"

#include <QCursor>
#include <QGuiApplication>
#include <QtTest>

#include <atomic>

using routersim::Options;

namespace {

const char household[] = R"(<scenario>
<devicelist version="1">
<device identifier="09995 0523646" id="20" functionbitmask="320" fwversion="05.08" manufacturer="AVM" productname="FRITZ!DECT 301"><present>1</present><name>Wohnzimmer</name><temperature><celsius>215</celsius></temperature><hkr><tist>43</tist><tsoll>42</tsoll></hkr></device>
</devicelist>
</scenario>)";

enum class Request
{
    router_command,
    login,
    update_feed,
};

constexpr int no_cursor = -1;

// The shape of the cursor that the application shows over all its windows.
int override_shape()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? int(cursor->shape()) : no_cursor;
}

} // namespace

Q_DECLARE_METATYPE(Request)

class TestWaitCursor : public WindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void shown_while_waiting_data();
    void shown_while_waiting();
    void restored_after_failure_data();
    void restored_after_failure();
    void own_cursor_of_a_caller_stays();

private:
    void run(Request request);
};

void TestWaitCursor::init()
{
    start_logged_in(household);
}

void TestWaitCursor::cleanup()
{
    m_sim->set_request_listener(nullptr);
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    finish();
}

// Runs one request as a menu entry would; failures end in m_err.
void TestWaitCursor::run(Request request)
{
    run_guarded(m_state, QStringLiteral("request"), [this, request] {
        switch (request) {
        case Request::router_command:
            run_entry(read_temperatur_sensor,
                      m_state,
                      "Wohnzimmer",
                      "09995 0523646",
                      QStringLiteral("FRITZ!DECT 301"));
            break;
        case Request::login:
            m_state.router.sid = request_session_id(m_state.router, router_io(m_state));
            break;
        case Request::update_feed:
            update_check(m_state);
            break;
        }
    });
}

namespace {

// Each kind of request that goes to the router or the feed.
void add_request_rows()
{
    QTest::addColumn<Request>("request");
    QTest::newRow("router command") << Request::router_command;
    QTest::newRow("login") << Request::login;
    QTest::newRow("update feed") << Request::update_feed;
}

} // namespace

void TestWaitCursor::shown_while_waiting_data()
{
    add_request_rows();
}

// The simulator looks at the cursor when each request arrives and holds
// its reply a moment. The GUI thread set the cursor before it sent the
// request and changes nothing until the reply is in, so the server thread
// reads a value that nobody writes meanwhile.
void TestWaitCursor::shown_while_waiting()
{
    QFETCH(Request, request);
    // The feed is fetched from the simulator; it has no such page, which
    // fails the update check after the request.
    m_state.config.update_feed_url =
        QString::fromStdString(m_sim->base_url()) + QStringLiteral("/downloads/kivaro/kivaro.xml");
    Options slow;
    slow.delay_ms = 50;
    m_sim->set_options(slow);
    std::atomic<int> requests = 0;
    std::atomic<int> without_wait_cursor = 0;
    m_sim->set_request_listener([&](const std::string&) {
        ++requests;
        if (override_shape() != Qt::WaitCursor)
            ++without_wait_cursor;
    });

    run(request);
    m_sim->set_request_listener(nullptr);
    QVERIFY(requests > 0);
    QCOMPARE(without_wait_cursor.load(), 0);
    QCOMPARE(override_shape(), no_cursor);
}

void TestWaitCursor::restored_after_failure_data()
{
    add_request_rows();
}

// A router that cannot be reached throws out of the request; the cursor
// goes back all the same.
void TestWaitCursor::restored_after_failure()
{
    QFETCH(Request, request);
    m_state.config.update_feed_url =
        QString::fromStdString(m_sim->base_url()) + QStringLiteral("/downloads/kivaro/kivaro.xml");
    m_sim->stop();

    run(request);
    QVERIFY2(text_of(m_err).contains(QLatin1String("request failed")), qPrintable(text_of(m_err)));
    QCOMPARE(override_shape(), no_cursor);
}

// A guard restores only the cursor it set.
void TestWaitCursor::own_cursor_of_a_caller_stays()
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::PointingHandCursor));
    {
        const WaitCursor busy;
        QCOMPARE(override_shape(), int(Qt::WaitCursor));
        run(Request::router_command);
        QCOMPARE(override_shape(), int(Qt::WaitCursor));
    }
    QCOMPARE(override_shape(), int(Qt::PointingHandCursor));
    QGuiApplication::restoreOverrideCursor();
    QCOMPARE(override_shape(), no_cursor);
}

QTEST_MAIN(TestWaitCursor)
#include "test_wait_cursor.moc"
