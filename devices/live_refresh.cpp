#include "devices/live_refresh.h"

#include "app/app_state.h"
#include "app/busy.h"
#include "app/diagnostics.h"
#include "app/notices.h"
#include "app/router_io.h"
#include "app/router_wait.h"
#include "devices/device_changes.h"
#include "devices/device_menus.h"
#include "devices/templates.h"
#include "router/errors.h"
#include "router/http_client.h"
#include "router/router_commands.h"
#include "router/router_http.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QThreadPool>

#include <exception>
#include <optional>

namespace {

const QString list_command = QStringLiteral("getdevicelistinfos");
constexpr long status_forbidden = 403;

bool is_success(long status)
{
    return status >= 200 && status < 300;
}

// Showing, hiding and minimising the window start or stop the timer.
class WindowWatch : public QObject
{
public:
    explicit WindowWatch(LiveRefresh* refresh)
        : QObject(refresh)
        , m_refresh(refresh)
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::WindowStateChange)
            QTimer::singleShot(0, m_refresh, [refresh = m_refresh] { refresh->reschedule(); });
        return QObject::eventFilter(watched, event);
    }

private:
    LiveRefresh* m_refresh;
};

} // namespace

// A refresh under way: its reply, then what the worker thread read from it;
// read on the GUI thread once it has landed.
struct LiveRefresh::Flight
{
    QPointer<LiveRefresh> owner;
    std::optional<HttpReply> reply;
    // Read on the worker, so that a long list does not hold the window.
    std::optional<std::vector<DeviceSnapshot>> devices;
    std::exception_ptr failure;
};

LiveRefresh::LiveRefresh(AppState& state)
    : QObject(state.app)
    , m_state(state)
    , m_rules(state.refresh_seconds)
{
    setObjectName(QStringLiteral("live_refresh"));
    m_clock.start();
    m_timer.setSingleShot(true);
    // A coarse timer may be late by a twentieth of the interval, and a
    // refresh every 30 s should be one every 30 s.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        request(RefreshCause::timer);
        reschedule();
    });
    state.app->installEventFilter(new WindowWatch(this));
    m_state.before_router_request = [this] { wait_for_landing(); };
}

LiveRefresh::~LiveRefresh()
{
    m_state.before_router_request = nullptr;
}

void LiveRefresh::take_first_list(std::vector<DeviceSnapshot> devices)
{
    m_rules.succeeded(m_clock.elapsed());
    m_devices = std::move(devices);
    m_have_list = true;
    reschedule();
}

void LiveRefresh::forget_list()
{
    m_devices.clear();
    m_have_list = false;
    emit refreshed();
    reschedule();
}

void LiveRefresh::set_interval(int seconds)
{
    m_rules.set_interval(seconds);
    reschedule();
}

RefreshConditions LiveRefresh::conditions() const
{
    const QMainWindow* window = m_state.app;
    const bool shown = window && window->isVisible() && !window->isMinimized();
    // The tray's notices are for when nobody looks at the window.
    const bool in_tray = m_state.tray && m_state.tray->isVisible();
    return {.logged_in = m_state.router.sid != no_session_id,
            .operation_running = is_busy(m_state),
            .renewals_paused = renewals_paused(m_state.router),
            .watched = shown || in_tray};
}

void LiveRefresh::reschedule()
{
    const std::optional<qint64> wait = m_rules.next_check(m_clock.elapsed(), conditions());
    if (wait)
        m_timer.start(int(*wait));
    else
        m_timer.stop();
}

void LiveRefresh::request(RefreshCause cause)
{
    if (m_rules.may_start(cause, m_clock.elapsed(), conditions()))
        start_flight();
}

void LiveRefresh::start_flight()
{
    m_rules.started(m_clock.elapsed());
    const QString url = command_url(m_state.router.base_url, list_command, {}, m_state.router.sid);
    auto flight = std::make_shared<Flight>();
    flight->owner = this;
    m_flight = flight;
    emit started();
    try {
        // The reply is taken from the loop, not from within the request's
        // own call, which must not delete it.
        m_request =
            std::make_unique<EventLoopGet>(url, router_http_options(m_state.router), [this] {
                QMetaObject::invokeMethod(this, &LiveRefresh::read_reply, Qt::QueuedConnection);
            });
    } catch (...) {
        flight->failure = std::current_exception();
        land(*flight);
    }
}

// A list of a router's size is read quickly, but a reply may be far larger
// than that; the worker reads it so that the window keeps painting.
void LiveRefresh::read_reply()
{
    const std::shared_ptr<Flight> flight = m_flight;
    try {
        flight->reply = m_request->reply();
    } catch (...) {
        flight->failure = std::current_exception();
    }
    m_request.reset();
    if (!flight->reply || !is_success(flight->reply->status)) {
        land(*flight);
        return;
    }
    QThreadPool::globalInstance()->start([flight] {
        try {
            flight->devices = read_snapshot(flight->reply->body);
        } catch (...) {
            flight->failure = std::current_exception();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [flight] {
                if (flight->owner)
                    flight->owner->land(*flight);
            },
            Qt::QueuedConnection);
    });
}

void LiveRefresh::wait_for_landing()
{
    if (!m_flight)
        return;
    QEventLoop loop;
    connect(this, &LiveRefresh::landed, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void LiveRefresh::land(const Flight& flight)
{
    m_flight.reset();
    emit landed();
    try {
        if (flight.failure)
            std::rethrow_exception(flight.failure);
        const HttpReply& reply = *flight.reply;
        if (reply.status == status_forbidden && !is_busy(m_state)) {
            read_renewing();
        } else if (reply.status == status_forbidden) {
            // The operation that waited renews the session with its own command.
            m_rules.abandoned();
        } else if (!is_success(reply.status)) {
            fail(QStringLiteral("router answered %1 with status %2")
                     .arg(list_command)
                     .arg(reply.status));
        } else {
            take(*flight.devices);
        }
    } catch (const std::exception& error) {
        fail(QString::fromUtf8(error.what()));
    } catch (...) {
        fail(QStringLiteral("the request failed"));
    }
    reschedule();
}

// The session has ended: the command path logs in again (unless logins are
// paused) and asks once more, as for any command.
void LiveRefresh::read_renewing()
{
    const BusyScope busy(m_state);
    try {
        const pugi::xml_document list = read_list(m_state.router, router_io(m_state), list_command);
        take(read_snapshot(list.document_element()));
    } catch (const WindowClosed&) {
        m_rules.abandoned();
    } catch (const std::exception& error) {
        fail(QString::fromUtf8(error.what()));
    }
}

void LiveRefresh::take(std::vector<DeviceSnapshot> devices)
{
    if (const std::optional<QString> line = m_rules.succeeded(m_clock.elapsed()))
        write_err(m_state, *line);
    const std::vector<DeviceChange> changes =
        m_have_list ? device_changes(m_devices, devices) : std::vector<DeviceChange>();
    m_devices = std::move(devices);
    m_have_list = true;
    update_device_menus(m_state, m_devices);
    for (const DeviceChange& change : changes)
        tell_household(m_state, notice_text(change));
    refresh_router_lists(m_state);
    emit refreshed();
}

// The status line stays as it is: the user did not ask for this.
void LiveRefresh::fail(const QString& reason)
{
    if (const std::optional<QString> line = m_rules.failed(reason))
        write_err(m_state, *line);
}

void LiveRefresh::note_state(const QString& ain, const QString& state)
{
    for (DeviceSnapshot& device : m_devices) {
        if (device.listed.record.ain == ain && device.listed.state)
            device.listed.state = state;
    }
    emit refreshed();
}

LiveRefresh* live_refresh(const AppState& state)
{
    return state.app ? state.app->findChild<LiveRefresh*>(QStringLiteral("live_refresh"),
                                                          Qt::FindDirectChildrenOnly)
                     : nullptr;
}

void start_live_refresh(AppState& state)
{
    auto* refresh = new LiveRefresh(state);
    QObject::connect(state.devicemenu, &QMenu::aboutToShow, refresh, [refresh] {
        refresh->request(RefreshCause::opening);
    });
}
