/*
 * Carries out HTTP requests with libcurl in two ways: blocking in http_send, or through the
 * calling thread's Qt event loop in EventLoopGet. Both use the same option set-up, the same
 * Progress record and reply_of, so limits and failures come out alike. While a transfer runs,
 * libcurl's callbacks fill Progress with the body, the time of the last arrival and the limit that
 * was passed; reply_of then turns this and the result code into a reply or an exception. In the
 * event loop, socket notifiers and a timer lead into CurlLoop::act, which hands each ended
 * transfer its result. Whatever libcurl holds by pointer must outlive the transfer.
 */
#include "router/http_client.h"

#include "router/errors.h"

#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTimer>

#ifdef Q_OS_WIN
#include "router/windows_code_pages.h"
#endif

#include <chrono>
#include <curl/curl.h>
#include <map>
#include <memory>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

// What cut a transfer off. Kept apart from libcurl's result code, which would only report a write
// error or an aborted callback.
enum class Limit
{
    none,
    too_large,
    inactivity,
    total,
    deadline,
};

// State of one transfer, reached by libcurl's callbacks through a raw pointer, so it must stay at
// its address until the transfer has ended or its handle is removed.
struct Progress
{
    QByteArray body;
    qsizetype max_bytes = 0;
    Clock::duration inactivity{};
    Clock::duration total{};
    std::optional<Clock::time_point> deadline;
    Clock::time_point started = Clock::now();
    // Begins at `started`, so the inactivity limit also covers the wait for the first byte. It
    // must stay declared after `started`, which initialises it.
    Clock::time_point last_arrival = started;
    Limit passed = Limit::none;
};

// Returning another count than it was given makes libcurl end the transfer with a write error;
// `passed` keeps the real reason for reply_of.
size_t collect_body(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Progress*>(user);
    const size_t bytes = size * count;
    transfer->last_arrival = Clock::now();
    // Checked before appending, so the body never grows past the limit. A body of exactly
    // max_bytes is accepted: with a limit of 100 and 90 bytes held, 10 more pass and 11 end the
    // transfer.
    if (transfer->body.size() + qsizetype(bytes) > transfer->max_bytes) {
        transfer->passed = Limit::too_large;
        return 0;
    }
    transfer->body.append(data, qsizetype(bytes));
    return bytes;
}

// Header lines count as data that arrived; libcurl keeps them itself.
size_t note_header(char* /*data*/, size_t size, size_t count, void* user)
{
    static_cast<Progress*>(user)->last_arrival = Clock::now();
    return size * count;
}

// libcurl calls this at least about once a second, also while nothing
// arrives; a non-zero result ends the transfer.
int check_limits(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* transfer = static_cast<Progress*>(user);
    const Clock::time_point now = Clock::now();
    // The deadline comes first because reply_of throws a different exception for it: when several
    // limits have passed together, the caller must learn that the shared time is over.
    if (transfer->deadline && now >= *transfer->deadline)
        transfer->passed = Limit::deadline;
    else if (now - transfer->started > transfer->total)
        transfer->passed = Limit::total;
    else if (now - transfer->last_arrival > transfer->inactivity)
        transfer->passed = Limit::inactivity;
    return transfer->passed == Limit::none ? 0 : 1;
}

// call_once lets threads that make their first request at the same moment wait until the global
// set-up is done.
void init_curl_once()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// Leaves pointers to `out` in the handle for three callbacks. Strings such as the URL are copied
// by libcurl, those given as POSTFIELDS are not.
void apply_options(CURL* curl, const QByteArray& url, const HttpOptions& options, Progress& out)
{
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    // Keeps libcurl from using signals for timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Without this libcurl would resolve "/../" and "/./" in the path and request another URL than
    // the one given.
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    // A redirect is not followed but comes back as an ordinary reply with its 3xx status.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DNS_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(options.connect_timeout_seconds));
    // The progress callback is off by default; without this line check_limits would not be called
    // by libcurl.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, check_limits);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &out);
    // "*" matches all hosts, so proxies named in environment variables are bypassed too.
    if (!options.use_proxy)
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    // Two separate checks: the certificate's chain, and with the value 2 that the certificate was
    // issued for the host in the URL.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, options.verify_tls ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, options.verify_tls ? 2L : 0L);
    // An empty name leaves libcurl's default certificate store in place. The local bytes may go at
    // the end of the function, as libcurl copies them.
    const QByteArray ca_file = options.ca_file.toLocal8Bit();
    if (!ca_file.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, note_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &out);
}

using CurlHeaders = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// A method other than GET, with its body sent as it is and never re-sent.
CurlHeaders apply_request(CURL* curl, const HttpRequest& request)
{
    // Owns the header list, which libcurl uses without copying; the caller has to keep the
    // returned value until the transfer has ended.
    CurlHeaders headers(nullptr, curl_slist_free_all);
    // A copy, so that a line can be added. A header line with nothing after the colon tells
    // libcurl to leave out the header it would send by itself.
    QList<QByteArray> lines = request.headers;
    // No wait for a "100 Continue" that a small body does not need.
    if (request.method != "GET")
        lines << "Expect:";
    for (const QByteArray& line : lines) {
        // Copies the line and returns the list's head. On failure it returns null and leaves the
        // list alone, which `headers` then frees as the exception passes.
        curl_slist* longer = curl_slist_append(headers.get(), line.constData());
        if (!longer)
            throw NetworkError("cannot build the request's header lines");
        // A list that has a head keeps it.
        if (!headers)
            headers.reset(longer);
    }
    if (headers)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    // A GET ends here, so a body set in such a request is not sent.
    if (request.method == "GET")
        return headers;
    // Replaces only the method's name in the request line; the POSTFIELDS option below is what
    // makes libcurl send a body.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.constData());
    // libcurl keeps this pointer without copying the bytes, so `request` must live until the
    // transfer has ended.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.constData());
    // The explicit size lets the body contain zero bytes; otherwise libcurl would measure it with
    // strlen.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    return headers;
}

// The limit that ended the transfer, in words; nothing when none did.
std::string passed_limit_text(const Progress& transfer, const HttpOptions& options)
{
    // The numbers come from the options, so the text names the limit that was set, such as "no
    // data for 20 s", not the time that was measured.
    switch (transfer.passed) {
    case Limit::too_large:
        return "reply larger than " + std::to_string(options.max_body_bytes) + " bytes";
    case Limit::inactivity:
        return "no data for " + std::to_string(options.inactivity_timeout_seconds) + " s";
    case Limit::total:
        return "took longer than " + std::to_string(options.total_timeout_seconds) + " s";
    case Limit::deadline:
        return "the time shared with other requests has passed";
    case Limit::none:
        break;
    }
    return {};
}

// The clock for the total and inactivity limits starts here, when Progress is constructed.
// Connecting therefore counts, and for EventLoopGet so does the wait until the event loop runs.
Progress progress_for(const HttpOptions& options)
{
    Progress progress;
    progress.max_bytes = options.max_body_bytes;
    progress.inactivity = std::chrono::seconds(options.inactivity_timeout_seconds);
    progress.total = std::chrono::seconds(options.total_timeout_seconds);
    progress.deadline = options.deadline;
    return progress;
}

// Runs before a handle is created, so a request that is already too late causes no network
// traffic.
void throw_if_deadline_passed(const HttpOptions& options)
{
    if (options.deadline && Clock::now() >= *options.deadline)
        throw DeadlinePassed("request not sent: the time shared with other requests has passed");
}

// A new handle for each request, so no options or cookies carry over from an earlier one.
CurlHandle new_handle()
{
    init_curl_once();
    CurlHandle curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        throw NetworkError("cannot start an HTTP request");
    return curl;
}

// The reply of an ended transfer, or the failure that ended it.
HttpReply reply_of(CURL* curl, CURLcode result, Progress& progress, const HttpOptions& options)
{
    // The passed limit is looked at before `result`, since libcurl reports a cut-off by our
    // callbacks only as a general error. The order also keeps DeadlinePassed apart from the
    // NetworkError of the other limits.
    if (progress.passed == Limit::deadline)
        throw DeadlinePassed("request failed: " + passed_limit_text(progress, options));
    if (progress.passed != Limit::none)
        throw NetworkError("request failed: " + passed_limit_text(progress, options));
    if (result == CURLE_PEER_FAILED_VERIFICATION)
        throw CertificateError(std::string("request failed: ") + curl_easy_strerror(result));
    if (result != CURLE_OK)
        throw NetworkError(std::string("request failed: ") + curl_easy_strerror(result));

    // An HTTP error status is not a failure here: a 404 is returned with its body, and judging it
    // is up to the caller.
    HttpReply reply;
    // Moves the body out of `progress`, so the reply can be taken only once with its content.
    reply.body = std::move(progress.body);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    // The text belongs to the curl handle and is copied before that goes; it stays null when the
    // reply has no Content-Type.
    char* content_type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &content_type);
    if (content_type)
        reply.content_type = QString::fromLatin1(content_type);
    return reply;
}

} // namespace

HttpReply http_get(const QString& url, const HttpOptions& options)
{
    return http_send(url, HttpRequest(), options);
}

// `progress`, `url_bytes` and `headers` are locals that stay alive across curl_easy_perform, which
// blocks until the transfer has ended, so the pointers given to libcurl remain valid.
HttpReply http_send(const QString& url, const HttpRequest& request, const HttpOptions& options)
{
    throw_if_deadline_passed(options);
    CurlHandle curl = new_handle();
    Progress progress = progress_for(options);
    const QByteArray url_bytes = url.toUtf8();
    apply_options(curl.get(), url_bytes, options, progress);
    const CurlHeaders headers = apply_request(curl.get(), request);
    const CURLcode result = curl_easy_perform(curl.get());
    return reply_of(curl.get(), result, progress, options);
}

namespace {

// libcurl's multi interface driven by this thread's event loop: libcurl
// names the sockets to watch and the time of its next timeout, the loop
// calls back when one of them is due. One for all requests of a thread, as
// setting one up and taking it down costs more than an answer from a router
// nearby; no connection outlives its request (CURLOPT_FORBID_REUSE) and no
// resolved name is kept (CURLOPT_DNS_CACHE_TIMEOUT).
class CurlLoop
{
public:
    using Ended = std::function<void(CURLcode)>;

    static CurlLoop& of_this_thread();
    CurlLoop();
    ~CurlLoop();
    CurlLoop(const CurlLoop&) = delete;
    CurlLoop& operator=(const CurlLoop&) = delete;

    // `ended` is called from the loop once the transfer has ended, unless
    // it is removed before.
    void add(CURL* curl, Ended* ended);
    void remove(CURL* curl);

private:
    // The notifiers of one socket. Both are created together and switched on or off as libcurl's
    // interest changes.
    struct Watch
    {
        std::unique_ptr<QSocketNotifier> read;
        std::unique_ptr<QSocketNotifier> write;
    };

    static int on_socket(CURL*, curl_socket_t socket, int what, void* self, void*);
    static int on_timeout(CURLM*, long milliseconds, void* self);
    void watch(curl_socket_t socket, int what);
    void unwatch(curl_socket_t socket);
    void act(curl_socket_t socket, int events);

    CURLM* m_multi = nullptr;
    std::map<curl_socket_t, Watch> m_watches;
    QTimer m_timeout;
};

// Created at the thread's first request and destroyed when the thread ends. A Transfer keeps a
// reference to it, so it must be used and destroyed in the thread that created it.
CurlLoop& CurlLoop::of_this_thread()
{
    static thread_local CurlLoop loop;
    return loop;
}

CurlLoop::CurlLoop()
    : m_multi(curl_multi_init())
{
    // Without a multi handle the object still exists; add() then throws for each request.
    if (!m_multi)
        return;
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, on_socket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, on_timeout);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    // libcurl names one next timeout at a time and calls on_timeout again when it wants another.
    m_timeout.setSingleShot(true);
    // CURL_SOCKET_TIMEOUT stands for no particular socket: it tells libcurl to handle whatever has
    // become due.
    QObject::connect(
        &m_timeout, &QTimer::timeout, &m_timeout, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

CurlLoop::~CurlLoop()
{
    // Runs before the members are destroyed, so callbacks libcurl makes while cleaning up still
    // find the map and the timer.
    if (m_multi)
        curl_multi_cleanup(m_multi);
}

void CurlLoop::add(CURL* curl, Ended* ended)
{
    // Only the pointer is stored, and act() reads it back at the end; `*ended` must live until the
    // handle is removed.
    curl_easy_setopt(curl, CURLOPT_PRIVATE, ended);
    // Asks for a timeout at once: the transfer starts when the loop runs.
    if (!m_multi || curl_multi_add_handle(m_multi, curl) != CURLM_OK)
        throw NetworkError("cannot start an HTTP request");
}

void CurlLoop::remove(CURL* curl)
{
    curl_multi_remove_handle(m_multi, curl);
}

// Static because libcurl takes a plain function pointer; the object comes back through `self`, set
// as SOCKETDATA in the constructor.
int CurlLoop::on_socket(CURL*, curl_socket_t socket, int what, void* self, void*)
{
    auto* loop = static_cast<CurlLoop*>(self);
    if (what == CURL_POLL_REMOVE)
        loop->unwatch(socket);
    else
        loop->watch(socket, what);
    return 0;
}

int CurlLoop::on_timeout(CURLM*, long milliseconds, void* self)
{
    auto* loop = static_cast<CurlLoop*>(self);
    // libcurl passes -1 to cancel the timeout. Zero means as soon as possible, and even then the
    // timer waits for the event loop, so libcurl is not entered again from within its own
    // callback.
    if (milliseconds < 0)
        loop->m_timeout.stop();
    else
        loop->m_timeout.start(std::chrono::milliseconds(milliseconds));
    return 0;
}

void CurlLoop::watch(curl_socket_t socket, int what)
{
    Watch& watch = m_watches[socket];
    // libcurl calls again for the same socket when its interest changes; the notifiers are then
    // kept and only switched below.
    if (!watch.read) {
        watch.read = std::make_unique<QSocketNotifier>(qintptr(socket), QSocketNotifier::Read);
        watch.write = std::make_unique<QSocketNotifier>(qintptr(socket), QSocketNotifier::Write);
        QObject::connect(watch.read.get(),
                         &QSocketNotifier::activated,
                         watch.read.get(),
                         [this, socket] { act(socket, CURL_CSELECT_IN); });
        QObject::connect(watch.write.get(),
                         &QSocketNotifier::activated,
                         watch.write.get(),
                         [this, socket] { act(socket, CURL_CSELECT_OUT); });
    }
    // While connecting, for instance, libcurl usually asks for CURL_POLL_OUT: only the write
    // notifier is on. An idle socket is nearly always writable, so a write notifier left on would
    // fire without pause.
    watch.read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    watch.write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
}

void CurlLoop::unwatch(curl_socket_t socket)
{
    const auto found = m_watches.find(socket);
    if (found == m_watches.end())
        return;
    // libcurl may say so from within a notifier's own signal: that one goes
    // once the signal is done.
    for (std::unique_ptr<QSocketNotifier>* notifier : {&found->second.read, &found->second.write}) {
        (*notifier)->setEnabled(false);
        (*notifier)->disconnect();
        // release() takes the notifier out of the map entry, so that erasing the entry does not
        // delete it at once.
        notifier->release()->deleteLater();
    }
    m_watches.erase(found);
}

// Every step of a transfer goes through here, from a notifier or the timer. libcurl may call
// on_socket and on_timeout before curl_multi_socket_action returns.
void CurlLoop::act(curl_socket_t socket, int events)
{
    int running = 0;
    curl_multi_socket_action(m_multi, socket, events, &running);
    int queued = 0;
    // The queue belongs to the multi handle, so this may also find transfers that ended on other
    // sockets than this one.
    while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        Ended* ended = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &ended);
        // Copied first, because `message` is no longer valid once its handle has been removed.
        const CURLcode result = message->data.result;
        // Closes the connection now, not when the reply is taken.
        remove(message->easy_handle);
        (*ended)(result);
    }
}

} // namespace

// One request in the thread's CurlLoop.
class EventLoopGet::Transfer
{
public:
    Transfer(const QString& url, const HttpOptions& options, std::function<void()> ended);
    ~Transfer();

    bool has_ended() const { return m_ended; }
    // To be called after the end: before that, m_result still holds its initial CURLE_OK.
    HttpReply reply() { return reply_of(m_curl.get(), m_result, m_progress, m_options); }

private:
    void check_limits_now();
    void end(CURLcode result);

    // An own copy, as reply() needs the limits for its error texts after the caller's options may
    // be gone.
    HttpOptions m_options;
    QByteArray m_url;
    Progress m_progress;
    // Declared after m_progress and m_url, so it is destroyed before them and the handle never
    // outlives the data it points to.
    CurlHandle m_curl;
    CurlLoop& m_loop;
    CurlLoop::Ended m_on_end;
    // libcurl looks at the limits only when something happens; a silent
    // server is cut off by this check, at least once a second.
    QTimer m_limits;
    std::function<void()> m_ended_call;
    CURLcode m_result = CURLE_OK;
    bool m_ended = false;
};

// Hands out the addresses of m_progress and m_on_end, so a Transfer must not move; EventLoopGet
// holds it by unique_ptr.
EventLoopGet::Transfer::Transfer(const QString& url,
                                 const HttpOptions& options,
                                 std::function<void()> ended)
    : m_options(options)
    , m_url(url.toUtf8())
    , m_progress(progress_for(options))
    , m_curl(new_handle())
    , m_loop(CurlLoop::of_this_thread())
    , m_on_end([this](CURLcode result) { end(result); })
    , m_ended_call(std::move(ended))
{
    apply_options(m_curl.get(), m_url, m_options, m_progress);
    m_limits.setInterval(std::chrono::seconds(1));
    QObject::connect(&m_limits, &QTimer::timeout, &m_limits, [this] { check_limits_now(); });
    m_loop.add(m_curl.get(), &m_on_end);
    m_limits.start();
}

EventLoopGet::Transfer::~Transfer()
{
    // After the end the handle has already been removed, by act() or check_limits_now(). Before
    // it, removal ensures that m_on_end is not called on a destroyed object.
    if (!m_ended)
        m_loop.remove(m_curl.get());
}

void EventLoopGet::Transfer::check_limits_now()
{
    if (m_ended || check_limits(&m_progress, 0, 0, 0, 0) == 0)
        return;
    // Taken out first, so libcurl cannot report the same transfer a second time. The code passed
    // to end() does not reach the caller, since reply_of sees the passed limit first.
    m_loop.remove(m_curl.get());
    end(CURLE_ABORTED_BY_CALLBACK);
}

void EventLoopGet::Transfer::end(CURLcode result)
{
    m_result = result;
    // Set before the call below, so that the callback can already use has_ended() and reply().
    m_ended = true;
    m_limits.stop();
    m_ended_call();
}

EventLoopGet::EventLoopGet(const QString& url,
                           const HttpOptions& options,
                           std::function<void()> ended)
{
    throw_if_deadline_passed(options);
    m_transfer = std::make_unique<Transfer>(url, options, std::move(ended));
}

// Defined here because unique_ptr needs the complete Transfer type to delete it.
EventLoopGet::~EventLoopGet() = default;

bool EventLoopGet::has_ended() const
{
    return m_transfer->has_ended();
}

HttpReply EventLoopGet::reply()
{
    return m_transfer->reply();
}

QString reply_text(const HttpReply& reply)
{
    const qsizetype at =
        reply.content_type.indexOf(QLatin1String("charset="), 0, Qt::CaseInsensitive);
    if (at >= 0) {
        // The 8 is the length of "charset=". For `text/html; charset="ISO-8859-1"; x=y`, `at` is
        // 11, the text from 19 up to the next semicolon is `"ISO-8859-1"`, and the quotes go in
        // the next line.
        QString charset = reply.content_type.mid(at + 8).section(u';', 0, 0).trimmed();
        charset.remove(u'"');
        QStringDecoder decoder(charset.toLatin1().constData());
        // A charset Qt has no decoder for is not an error: on Windows the system's code pages are
        // tried next, and after that UTF-8.
        if (decoder.isValid())
            return decoder.decode(reply.body);
#ifdef Q_OS_WIN
        const std::optional<unsigned> code_page = windows_code_page(charset);
        const std::optional<QString> text =
            code_page ? decode_code_page(reply.body, *code_page) : std::nullopt;
        if (text)
            return *text;
#endif
    }
    return QString::fromUtf8(reply.body);
}
