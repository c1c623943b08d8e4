#include "app/router_wait.h"

#include "app/app_state.h"
#include "app/busy.h"
#include "app/wait_cursor.h"
#include "app/work_area.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QThreadPool>
#include <QTimer>

#include <exception>
#include <future>
#include <memory>

namespace {

void throw_if_closing(const AppState& state)
{
    if (state.busy.close_requested)
        throw WindowClosed();
}

// One wait of the GUI thread: an operation is running, the wait cursor
// shows, input is dropped and, after half a second, the status line says
// what the window waits for.
class Wait
{
public:
    explicit Wait(AppState& state, WaitingText text = WaitingText::shown)
        : m_state(state)
        , m_busy(state)
    {
        throw_if_closing(state);
        if (text == WaitingText::none)
            return;
        m_hint.setSingleShot(true);
        QObject::connect(&m_hint, &QTimer::timeout, &m_loop, [this] { show_waiting_text(); });
        m_hint.start(waiting_text_delay);
    }

    // Thread-safe: ends run() from any thread.
    void wake() { QMetaObject::invokeMethod(&m_loop, &QEventLoop::quit, Qt::QueuedConnection); }
    QEventLoop& loop() { return m_loop; }

    // Returns once woken, or early when the application quits.
    void run() { m_loop.exec(QEventLoop::ExcludeUserInputEvents); }

    // After the awaited work has ended: the input kept meanwhile goes.
    void finish()
    {
        m_hint.stop();
        m_dropper.drop_kept_input();
    }

private:
    void show_waiting_text()
    {
        const QLabel* label = m_state.work.status_info_label;
        BusyState& busy = m_state.busy;
        if (!label || label->text() == busy.waiting_text)
            return;
        busy.replaced_text = label->text();
        set_status_text(m_state.work, busy.waiting_text);
    }

    AppState& m_state;
    BusyScope m_busy;
    WaitCursor m_cursor;
    InputDropper m_dropper;
    QEventLoop m_loop;
    QTimer m_hint;
};

} // namespace

WindowClosed::WindowClosed()
    : std::runtime_error("the window was closed while Kivaro waited for a reply")
{}

void run_waiting(AppState& state, const std::function<void()>& job, WaitingText text)
{
    Wait wait(state, text);
    // Inside the wait, so that what the user presses meanwhile is refused
    // as during the job itself.
    if (state.before_router_request)
        state.before_router_request();
    auto result = std::make_shared<std::promise<void>>();
    std::future<void> done = result->get_future();
    // A pooled thread: starting one for each request costs more than a
    // request to a router that answers at once.
    QThreadPool::globalInstance()->start([&wait, result, &job] {
        std::exception_ptr failure;
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        // Wake the loop first: once the result is set, the wait may be gone.
        wait.wake();
        if (failure)
            result->set_exception(failure);
        else
            result->set_value();
    });
    wait.run();
    // At once, unless the application quit the loop early: then this waits
    // for the job without the window painting.
    done.wait();
    wait.finish();
    done.get();
    throw_if_closing(state);
}

HttpReply
http_get_waiting(AppState& state, const QString& url, const HttpOptions& options, WaitingText text)
{
    Wait wait(state, text);
    // A refresh under way lands first, inside the wait, as in run_waiting.
    if (state.before_router_request)
        state.before_router_request();
    // Carried out by this thread's event loop, the one that also paints:
    // no thread to hand the request to and back.
    EventLoopGet request(url, options, [&wait] { wait.loop().quit(); });
    wait.run();
    // Unless the application quit the loop early: then this waits for the
    // request, still painting.
    while (!request.has_ended())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::WaitForMoreEvents);
    wait.finish();
    HttpReply answer = request.reply();
    throw_if_closing(state);
    return answer;
}

void pause_waiting(AppState& state, std::chrono::milliseconds duration)
{
    Wait wait(state);
    // A coarse timer may fire early, and a router that blocks logins counts
    // a response sent before its time as a new failure.
    QTimer::singleShot(duration, Qt::PreciseTimer, &wait.loop(), &QEventLoop::quit);
    wait.run();
    wait.finish();
    throw_if_closing(state);
}
