/*
 * Gives router tests a session with short time limits, output captured in streams, access to
 * fixture files, and a gate that holds the simulator's replies. The gate works across two threads:
 * the server's thread waits in Shared::hold while the test reads held and holds and calls release.
 * The other helpers keep no state of their own.
 */
#include "router_support.h"

#include "router/session_login.h"

#include <QFile>
#include <QTest>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace {

void write_line(std::ostringstream& stream, const QString& line)
{
    stream << line.toStdString() << '\n';
}

} // namespace

void use_test_router(RouterSession& session, const std::string& base_url)
{
    session.base_url = QString::fromStdString(base_url);
    session.inactivity_timeout_seconds = 2;
    session.connect_timeout_seconds = 2;
}

RouterIo capturing_io(std::ostringstream& out, std::ostringstream& err)
{
    // Both streams are captured by reference, so they have to outlive the returned RouterIo.
    return {http_get,
            [&out](const QString& line) { write_line(out, line); },
            [&err](const QString& line) { write_line(err, line); }};
}

void log_in(RouterSession& session, const RouterIo& io, routersim::Simulator& sim)
{
    session.username = QStringLiteral("Username");
    session.password = QStringLiteral("Passwort");
    session.sid = request_session_id(session, io);
    QVERIFY(session.sid != no_session_id);
    sim.clear_requests();
}

// Used by the test's thread and the server's. The listener shares ownership, so the mutex does not
// depend on the gate's lifetime. The mutex guards the changing members; parts is set before the
// listener is installed and stays as it is.
struct ReplyGate::Shared
{
    std::vector<std::string> parts;
    std::mutex mutex;
    std::condition_variable changed;
    std::string held;
    int holds = 0;
    int releases = 0;
    bool open = false;

    bool matches(const std::string& target) const
    {
        return std::any_of(parts.begin(), parts.end(), [&target](const std::string& part) {
            return target.find(part) != std::string::npos;
        });
    }

    // On the server's thread: waits until the test lets this request go.
    void hold(const std::string& target)
    {
        std::unique_lock lock(mutex);
        if (open || !matches(target))
            return;
        held = target;
        ++holds;
        // Remembers the count at arrival: with releases at 2, the wait ends when it reaches 3. A
        // release made while nothing is held is therefore not saved up for the next request.
        const int ticket = releases;
        changed.wait(lock, [this, ticket] { return open || releases > ticket; });
        held.clear();
    }
};

ReplyGate::ReplyGate(routersim::Simulator& sim, std::vector<std::string> parts)
    : m_sim(sim)
    , m_shared(std::make_shared<Shared>())
{
    m_shared->parts = std::move(parts);
    m_sim.set_request_listener(
        [shared = m_shared](const std::string& target) { shared->hold(target); });
}

ReplyGate::~ReplyGate()
{
    {
        const std::lock_guard lock(m_shared->mutex);
        // Opened before the listener is removed, so that a request waiting in hold is let go;
        // afterwards nobody could release it.
        m_shared->open = true;
    }
    m_shared->changed.notify_all();
    m_sim.set_request_listener(nullptr);
}

std::string ReplyGate::held() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->held;
}

int ReplyGate::holds() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->holds;
}

void ReplyGate::release()
{
    {
        const std::lock_guard lock(m_shared->mutex);
        ++m_shared->releases;
    }
    m_shared->changed.notify_all();
}

QStringList request_targets(const routersim::Simulator& sim)
{
    QStringList targets;
    for (const std::string& target : sim.request_targets())
        targets.append(QString::fromStdString(target));
    return targets;
}

QString text_of(const std::ostringstream& stream)
{
    return QString::fromStdString(stream.str());
}

int line_count(const std::ostringstream& stream)
{
    const std::string text = stream.str();
    // Counts line ends, so text after the last one is left out: "a\nb" gives 1.
    return int(std::count(text.begin(), text.end(), '\n'));
}

QString fixture_path(const QString& relative)
{
    return QStringLiteral(KIVARO_FIXTURES_DIR "/") + relative;
}

QByteArray read_fixture(const QString& relative)
{
    QFile file(fixture_path(relative));
    // qFatal ends the test program, so a missing fixture never passes as empty data.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(relative));
    return file.readAll();
}

QString scenario_path(const QString& name)
{
    return QStringLiteral(KIVARO_SCENARIOS_DIR "/") + name;
}

QStringList with_sid(const QStringList& requests, const QString& sid)
{
    QStringList targets;
    // replace changes its string in place, hence the copy. With the identifier 12ab, "x&sid={sid}"
    // becomes command_page followed by "x&sid=12ab".
    for (const QString& request : requests)
        targets << command_page + QString(request).replace(QStringLiteral("{sid}"), sid);
    return targets;
}

bool running_under_wine()
{
#ifdef Q_OS_WIN
    // Wine's ntdll has an export of its own that Windows' lacks.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

std::string demo_scenario(const char* firmware)
{
    QFile file(scenario_path(QStringLiteral("demo.xml")));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the demo household: %s", qPrintable(file.errorString()));
    // The scenario has to contain firmware="8.2x" in exactly this spelling, as replace leaves
    // other text unchanged. For the argument 8.x it becomes firmware="8.x".
    return file.readAll()
        .replace("firmware=\"8.2x\"", QByteArray("firmware=\"") + firmware + '"')
        .toStdString();
}
