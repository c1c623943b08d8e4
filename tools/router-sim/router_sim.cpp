#include "router_sim.h"

#include "household.h"
#include "login_check.h"
#include "query.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <httplib.h>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace routersim {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* login_page = "/login_sid.lua";
constexpr const char* command_page = "/webservices/homeautoswitch.lua";
// Not the router's: where a test or a script changes the household from
// outside, ?what=on&ain=... (the changes of Household::change_from_outside).
constexpr const char* control_page = "/kivaro-sim/change";
constexpr const char* rest_prefix = "/api/";
constexpr const char* no_session = "0000000000000000";
// How long a request with a no_answer fault is held, unless stop() ends it sooner.
constexpr auto no_answer_limit = std::chrono::seconds(10);

struct Session
{
    // Counted by command(), and only while a request limit is set.
    int requests = 0;
    Clock::time_point last_used;
};

struct FaultRule
{
    Fault fault;
    int remaining; // -1 = until cleared
};

// httplib's default sets SO_REUSEPORT on POSIX, with which a second server
// binds a taken port and shares its connections silently. SO_REUSEADDR alone
// still allows a new run at once after an old one ended. Windows keeps
// httplib's exclusive default.
void exclusive_socket_options(socket_t socket)
{
#ifdef _WIN32
    httplib::default_socket_options(socket);
#else
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
#endif
}

// Opened as binary so that the bytes arrive unchanged, without line-end conversion on Windows.
// Throws when the file cannot be opened.
std::string read_text_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read scenario file " + path);
    }
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// The form of all login replies, good or bad: no_session as sid means that nobody is logged in,
// and block_time is the number of seconds the client has to wait.
Reply session_info(const std::string& sid, const std::string& challenge, long long block_time)
{
    return Reply{200,
                 "<?xml version=\"1.0\" encoding=\"utf-8\"?><SessionInfo><SID>" + sid +
                     "</SID><Challenge>" + challenge + "</Challenge><BlockTime>" +
                     std::to_string(block_time) + "</BlockTime><Rights></Rights></SessionInfo>",
                 "text/xml; charset=utf-8"};
}

// Judged by the first character alone, so XML with a blank in front, like an empty body, is sent
// as plain text.
std::string content_type_of(const std::string& body)
{
    return body.starts_with('<') ? "text/xml; charset=utf-8" : "text/plain; charset=utf-8";
}

// The name a fault is set for: "login", the switchcmd, or "" for other pages.
std::string fault_name(const httplib::Request& req)
{
    if (req.path == login_page) {
        return "login";
    }
    if (req.path == command_page) {
        return param(parse_query(query_of(req.target), false), "switchcmd");
    }
    return req.path.starts_with(rest_prefix) ? "rest" : "";
}

// Announces the whole body but sends only its first half, then closes.
void send_cut_off(httplib::Response& res, const Reply& whole)
{
    res.status = whole.status;
    const std::string part = whole.body.substr(0, whole.body.size() / 2);
    // At least one byte is announced, because an empty body with length 0 would be a complete
    // reply. A body of 10 bytes announces 10 and sends 5; an empty one announces 1 and sends none.
    res.set_content_provider(std::max<std::size_t>(whole.body.size(), 1),
                             whole.content_type,
                             [part](std::size_t, std::size_t, httplib::DataSink& sink) {
                                 if (!part.empty()) {
                                     sink.write(part.data(), part.size());
                                 }
                                 // False tells httplib to give up the transfer, which closes the
                                 // connection before the announced length is reached.
                                 return false;
                             });
}

} // namespace

class Simulator::Impl
{
public:
    Impl(Options options, std::string scenario_xml)
        : m_household(scenario_xml)
        , m_random(std::random_device{}())
    {
        // Needs the household built first, since the scenario's settings override the options. No
        // lock is needed, as no other thread knows the object yet.
        apply_options(options);
    }

    // The server's threads use this object, and destroying a std::thread that is still joinable
    // would end the program.
    ~Impl() { stop(); }

    int start(int port);
    void stop();
    int port() const { return m_port; }

    std::vector<std::string> request_targets() const
    {
        std::lock_guard lock(m_mutex);
        // Returns a copy, because request threads go on appending once the lock is released.
        return m_targets;
    }

    void clear_requests()
    {
        std::lock_guard lock(m_mutex);
        m_targets.clear();
    }

    void set_request_listener(std::function<void(const std::string&)> listener)
    {
        std::lock_guard lock(m_mutex);
        m_listener = std::move(listener);
    }

    // Replaces the command's earlier rule together with its count. 0 times removes the rule, and a
    // negative number keeps it until it is cleared.
    void set_fault(const std::string& command, Fault fault, int times)
    {
        std::lock_guard lock(m_mutex);
        if (times == 0) {
            m_faults.erase(command);
            return;
        }
        m_faults[command] = FaultRule{std::move(fault), times};
    }

    void clear_faults()
    {
        std::lock_guard lock(m_mutex);
        m_faults.clear();
    }

    // Sessions, failed logins and a running block carry over; only what apply_options sets
    // changes.
    void set_options(const Options& options)
    {
        std::lock_guard lock(m_mutex);
        apply_options(options);
    }

    // After this, a command with an old sid gets 403 until the client logs in again.
    void expire_sessions()
    {
        std::lock_guard lock(m_mutex);
        m_sessions.clear();
    }

    void set_clock(Household::TimeSource clock)
    {
        std::lock_guard lock(m_mutex);
        m_household.set_clock(std::move(clock));
    }

    // Runs reader on the household under the lock. The plain auto return type yields a value, so
    // no reference into the household gets out. The reader must not call back into Impl, as the
    // mutex cannot be locked twice by one thread.
    template <typename Reader> auto read(Reader reader) const
    {
        std::lock_guard lock(m_mutex);
        return reader(m_household);
    }

    template <typename Writer> auto write(Writer writer)
    {
        std::lock_guard lock(m_mutex);
        return writer(m_household);
    }

private:
    void apply_options(const Options& options);
    void handle(const httplib::Request& req, httplib::Response& res);
    std::optional<Fault> take_fault(const std::string& command);
    bool wait_unless_stopped(Clock::duration duration);
    void send_trickled(httplib::Response& res, const Reply& whole, int interval_ms);
    Reply answer(const std::string& page, std::string_view query);
    Reply answer_rest(const httplib::Request& req);
    Reply login(const Params& params);
    std::string challenge_for(const Params& params) const;
    bool response_valid(const Params& params) const;
    long long block_time_left(Clock::time_point now) const;
    void count_failed_login(Clock::time_point now);
    Reply command(const Params& params);
    std::string new_sid();

    // Guards the members from m_stopping to m_random. The server, its thread and the port are
    // outside it, so start() and stop() must not run at the same time.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    Options m_options;
    Household m_household;
    std::map<std::string, Session> m_sessions;
    // Worked out once per change of options: PBKDF2 takes milliseconds.
    std::optional<std::string> m_pbkdf2_response;
    int m_failed_logins = 0;
    Clock::time_point m_blocked_until;
    std::map<std::string, FaultRule> m_faults;
    std::vector<std::string> m_targets;
    std::function<void(const std::string&)> m_listener;
    std::mt19937_64 m_random;

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    // Atomic because the server thread sets it while start() polls it without the lock.
    std::atomic<bool> m_listen_ended = false;
    int m_port = 0;
};

// Binds in the calling thread, so that a taken port is reported as an exception here, and only
// then starts the thread that accepts. Returns the real port, which matters when 0 asked for a
// free one.
int Simulator::Impl::start(int port)
{
    if (m_server) {
        throw std::logic_error("router simulator already started");
    }
    {
        std::lock_guard lock(m_mutex);
        // A previous stop() left this true; each wait would end at once and each request would get
        // 503.
        m_stopping = false;
    }
    m_server = std::make_unique<httplib::Server>();
    // One request per connection, like the router's replies with "Connection: close".
    m_server->set_keep_alive_max_count(1);
    m_server->Get(
        ".*", [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
    m_server->Put(
        ".*", [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
    m_server->set_socket_options(exclusive_socket_options);
    m_port = port == 0 ? m_server->bind_to_any_port("127.0.0.1")
                       : (m_server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (m_port < 0) {
        // Without the reset a second attempt on another port would be refused as already started.
        m_server.reset();
        throw std::runtime_error("router simulator cannot listen: 127.0.0.1:" +
                                 std::to_string(port) + " is taken or not allowed");
    }
    // Cleared before the thread starts, or the value from an earlier run would end the wait below
    // too soon.
    m_listen_ended = false;
    m_thread = std::thread([this] {
        m_server->listen_after_bind();
        m_listen_ended = true;
    });
    // stop() only reaches a server whose accept loop runs.
    while (!m_server->is_running() && !m_listen_ended) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return m_port;
}

void Simulator::Impl::stop()
{
    if (!m_server) {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        // Must be set before notify_all, and the lock released before join: requests that wake up
        // need the mutex to finish, and join waits for them.
        m_stopping = true;
    }
    m_wake.notify_all();
    m_server->stop();
    m_thread.join();
    // Marks the simulator as stopped, so that start() may be called again.
    m_server.reset();
}

// Lets user, password and firmware from the scenario win over the options. Except in the
// constructor, the caller holds m_mutex.
void Simulator::Impl::apply_options(const Options& options)
{
    m_options = options;
    if (m_household.user()) {
        m_options.user = *m_household.user();
    }
    if (m_household.password()) {
        m_options.password = *m_household.password();
    }
    if (m_household.firmware()) {
        m_options.firmware = *m_household.firmware();
    }
    m_household.set_device_behaviour(m_options.firmware,
                                     std::chrono::milliseconds(m_options.txbusy_ms));
    // Comes last, because it needs the password that is left after the scenario's override.
    m_pbkdf2_response = expected_pbkdf2_response(m_options.pbkdf2_challenge, m_options.password);
}

// Runs on a server thread, several at once. The lock is held only for the bookkeeping at the
// start; waiting and listener go without it, and answer() and answer_rest() lock again for
// themselves.
void Simulator::Impl::handle(const httplib::Request& req, httplib::Response& res)
{
    std::optional<Fault> fault;
    std::function<void(const std::string&)> listener;
    int delay_ms = 0;
    {
        std::lock_guard lock(m_mutex);
        m_targets.push_back(req.target);
        // Taken before the listener runs, so a fault set by the listener applies to later
        // requests, not to this one.
        fault = take_fault(fault_name(req));
        listener = m_listener;
        delay_ms = m_options.delay_ms;
    }
    if (listener) {
        // Called without the lock, so that the listener may use the simulator, for example to set
        // a fault.
        listener(req.target);
    }
    if (!wait_unless_stopped(std::chrono::milliseconds(delay_ms))) {
        // The wait ends early only when the simulator is stopping.
        res.status = 503;
        return;
    }
    if (fault && fault->no_answer) {
        // When the limit is over the request goes on and is answered after all.
        wait_unless_stopped(no_answer_limit);
    }
    Reply reply;
    if (!fault) {
        reply = req.path.starts_with(rest_prefix) ? answer_rest(req)
                                                  : answer(req.path, query_of(req.target));
    } else if ((fault->cut_off || fault->trickle_ms > 0) && fault->body.empty()) {
        // Without a body of its own the fault cuts off or trickles what the
        // router would send.
        reply = answer(req.path, query_of(req.target));
        reply.status = fault->status;
    } else {
        // The household is not asked, so a command hit by such a fault has no effect.
        reply = Reply{fault->status, fault->body, content_type_of(fault->body)};
    }
    // Cutting off wins when a fault asks for both.
    if (fault && fault->cut_off) {
        send_cut_off(res, reply);
        return;
    }
    if (fault && fault->trickle_ms > 0) {
        send_trickled(res, reply, fault->trickle_ms);
        return;
    }
    res.status = reply.status;
    res.set_content(reply.body, reply.content_type);
}

// A rule for the command itself goes before the "*" rule, which also applies to pages without a
// name. With times = 2, two requests get the fault and the third gets none. The caller holds
// m_mutex.
std::optional<Fault> Simulator::Impl::take_fault(const std::string& command)
{
    auto rule = m_faults.find(command);
    if (rule == m_faults.end()) {
        rule = m_faults.find("*");
    }
    if (rule == m_faults.end()) {
        return std::nullopt;
    }
    // Copied first, since erasing the rule below destroys it.
    const Fault fault = rule->second.fault;
    // Only positive counts go down; -1 stays as it is.
    if (rule->second.remaining > 0 && --rule->second.remaining == 0) {
        m_faults.erase(rule);
    }
    return fault;
}

// False when stop() cut the wait short.
bool Simulator::Impl::wait_unless_stopped(Clock::duration duration)
{
    std::unique_lock lock(m_mutex);
    // wait_for releases the mutex while it waits, so other requests go on. The caller must not
    // hold it already. A duration of 0 returns at once.
    return !m_wake.wait_for(lock, duration, [this] { return m_stopping; });
}

// The whole reply, a byte per interval, until it is sent or stop() is called.
void Simulator::Impl::send_trickled(httplib::Response& res, const Reply& whole, int interval_ms)
{
    res.status = whole.status;
    // httplib calls the provider again until all bytes are sent, with offset as the number sent so
    // far. At 200 ms, a reply of 50 bytes takes 10 seconds.
    res.set_content_provider(whole.body.size(),
                             whole.content_type,
                             [this, body = whole.body, interval_ms](
                                 std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (!wait_unless_stopped(std::chrono::milliseconds(interval_ms))) {
                                     return false;
                                 }
                                 sink.write(body.data() + offset, 1);
                                 return true;
                             });
}

Reply Simulator::Impl::answer(const std::string& page, std::string_view query)
{
    // Held for the whole answer, so commands change the household one after another; login() and
    // command() rely on it and do not lock.
    std::lock_guard lock(m_mutex);
    if (page == login_page) {
        // Only the login query reads "+" as a space; in commands it stays a plus sign.
        return login(parse_query(query, true));
    }
    if (page == command_page) {
        return command(parse_query(query, false));
    }
    if (page == control_page) {
        const Params params = parse_query(query, false);
        return m_household.change_from_outside(param(params, "what"), param(params, "ain"))
                   ? Reply{200, "ok\n"}
                   : Reply{400, ""};
    }
    return Reply{404, ""};
}

// The session comes in the header "Authorization: AVM-SID <sid>".
Reply Simulator::Impl::answer_rest(const httplib::Request& req)
{
    std::lock_guard lock(m_mutex);
    const std::string authorization = req.get_header_value("Authorization");
    const std::string scheme = "AVM-SID ";
    const std::string sid =
        authorization.starts_with(scheme) ? authorization.substr(scheme.size()) : "";
    // Only v8_2x is checked for a session here; for other firmware the household decides what to
    // answer. A missing header leaves sid empty, which is no session. The lookup does not renew
    // the session's idle time.
    if (m_options.firmware == Firmware::v8_2x && !m_sessions.contains(sid)) {
        return Reply{403, R"({"errors":[{"code":3001}]})", "application/json"};
    }
    return m_household.rest(req.method, req.path, req.body, m_options.may_configure);
}

// A request without a response only fetches the challenge. One with a response is first held
// against a running block, then checked; success clears the count of failures, and a failure may
// start a block that this same reply already reports.
Reply Simulator::Impl::login(const Params& params)
{
    const Clock::time_point now = Clock::now();
    const std::string challenge = challenge_for(params);
    if (!params.contains("response")) {
        return session_info(
            m_options.sid_on_first_reply ? new_sid() : no_session, challenge, block_time_left(now));
    }
    if (block_time_left(now) > 0) {
        // Trying during a block starts it anew, even with the right password: with 4 of 10 seconds
        // left, the wait is 10 again.
        m_blocked_until = now + std::chrono::seconds(m_options.block_seconds);
        return session_info(no_session, challenge, block_time_left(now));
    }
    if (response_valid(params)) {
        m_failed_logins = 0;
        return session_info(new_sid(), challenge, 0);
    }
    count_failed_login(now);
    return session_info(no_session, challenge, block_time_left(now));
}

// Routers before 7.24 do not know the version parameter.
std::string Simulator::Impl::challenge_for(const Params& params) const
{
    const bool pbkdf2 = param(params, "version") == "2" && m_options.firmware != Firmware::old;
    return pbkdf2 ? m_options.pbkdf2_challenge : m_options.challenge;
}

// The router tells the methods apart by the response's form. 8.x takes a
// PBKDF2 response only when the request names version=2, as its first did.
bool Simulator::Impl::response_valid(const Params& params) const
{
    if (param(params, "username") != m_options.user) {
        return false;
    }
    const std::string response = param(params, "response");
    // For 8.x a right PBKDF2 response without version=2 fails here for good and does not fall
    // through to the other method.
    if (m_options.firmware != Firmware::old && response == m_pbkdf2_response) {
        return !is_8x(m_options.firmware) || param(params, "version") == "2";
    }
    // The other form of response is accepted for all firmware, even if the request named
    // version=2.
    return response == expected_response(m_options.challenge, m_options.password);
}

// Whole seconds, rounded up, so that a client that waits them out is in time.
long long Simulator::Impl::block_time_left(Clock::time_point now) const
{
    if (now >= m_blocked_until) {
        return 0;
    }
    // 200 ms left are reported as 1 second; rounding down would report 0 while logins are still
    // blocked.
    const auto left = std::chrono::ceil<std::chrono::seconds>(m_blocked_until - now);
    return left.count();
}

void Simulator::Impl::count_failed_login(Clock::time_point now)
{
    const int limit = m_options.block_after_failed_logins;
    // A limit of 0 switches counting off. With a limit of 3, the third failure starts the block
    // and resets the count, so three more are needed for the next one.
    if (limit > 0 && ++m_failed_logins >= limit) {
        m_failed_logins = 0;
        m_blocked_until = now + std::chrono::seconds(m_options.block_seconds);
    }
}

Reply Simulator::Impl::command(const Params& params)
{
    const auto session = m_sessions.find(param(params, "sid"));
    if (session == m_sessions.end()) {
        return Reply{403, ""};
    }
    const Clock::time_point now = Clock::now();
    const int idle_limit = m_options.expire_after_seconds;
    // Must be checked before last_used is renewed, or no session would ever be found idle.
    if (idle_limit > 0 && now - session->second.last_used > std::chrono::seconds(idle_limit)) {
        m_sessions.erase(session);
        return Reply{403, ""};
    }
    session->second.last_used = now;
    const int request_limit = m_options.expire_after_requests;
    // With a limit of 3, the third request is still answered but ends the session, so the fourth
    // gets 403. After the erase the iterator must not be used.
    if (request_limit > 0 && ++session->second.requests >= request_limit) {
        m_sessions.erase(session);
    }
    return m_household.run(param(params, "switchcmd"), params);
}

// Draws 16 hex digits until they are neither no_session nor a sid in use, then registers the
// session, so a returned sid is valid at once. The caller holds m_mutex, which m_random needs too.
std::string Simulator::Impl::new_sid()
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string sid;
    do {
        sid.clear();
        for (int i = 0; i < 16; ++i) {
            sid += digits[m_random() % 16];
        }
    } while (sid == no_session || m_sessions.contains(sid));
    m_sessions[sid] = Session{0, Clock::now()};
    return sid;
}

Simulator::Simulator(Options options, std::string scenario_xml)
    : m_impl(std::make_unique<Impl>(std::move(options), std::move(scenario_xml)))
{}

Simulator Simulator::from_file(Options options, const std::string& path)
{
    // The file is read before anything is built, so an unreadable path throws without leaving a
    // simulator behind.
    return Simulator(std::move(options), read_text_file(path));
}

// Moving hands over the pointer while Impl stays where it is, so a running server's threads keep a
// valid object. The moved-from Simulator has no Impl and can only be assigned to or destroyed.
// These are defined here because Impl is complete only at this point.
Simulator::Simulator(Simulator&&) noexcept = default;
Simulator& Simulator::operator=(Simulator&&) noexcept = default;
Simulator::~Simulator() = default;

int Simulator::start(int port)
{
    return m_impl->start(port);
}
void Simulator::stop()
{
    m_impl->stop();
}

// Useful only after start(), which sets the port.
std::string Simulator::base_url() const
{
    return "http://127.0.0.1:" + std::to_string(m_impl->port());
}

std::vector<std::string> Simulator::request_targets() const
{
    return m_impl->request_targets();
}
void Simulator::clear_requests()
{
    m_impl->clear_requests();
}

void Simulator::set_request_listener(std::function<void(const std::string&)> listener)
{
    m_impl->set_request_listener(std::move(listener));
}

void Simulator::set_fault(const std::string& command, Fault fault, int times)
{
    m_impl->set_fault(command, std::move(fault), times);
}

void Simulator::clear_faults()
{
    m_impl->clear_faults();
}
void Simulator::set_options(const Options& options)
{
    m_impl->set_options(options);
}
void Simulator::expire_sessions()
{
    m_impl->expire_sessions();
}

void Simulator::set_clock(std::function<std::int64_t()> clock)
{
    m_impl->set_clock(std::move(clock));
}

bool Simulator::change_from_outside(const std::string& change, const std::string& ain)
{
    // Goes through write(), so a change made by a test cannot collide with a request that is being
    // answered.
    return m_impl->write(
        [&](Household& household) { return household.change_from_outside(change, ain); });
}

std::string Simulator::device_state(const std::string& ain) const
{
    return m_impl->read([&](const Household& household) { return household.device_state(ain); });
}

std::string Simulator::level_percentage(const std::string& ain) const
{
    return m_impl->read(
        [&](const Household& household) { return household.level_percentage(ain); });
}

std::string Simulator::tsoll(const std::string& ain) const
{
    return m_impl->read([&](const Household& household) { return household.tsoll(ain); });
}

std::vector<std::string> Simulator::applied_templates() const
{
    return m_impl->read([](const Household& household) { return household.applied_templates(); });
}

} // namespace routersim
