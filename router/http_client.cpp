/*
 * Performs one blocking GET with libcurl and decodes reply bodies to text. http_get sets up a
 * Transfer that the libcurl callbacks share: they collect the body, note when data arrives and
 * record the first limit found to have passed, which also stops the transfer. After the transfer
 * ends, that record is examined before libcurl's own result, so the exception names the real
 * cause. HTTP error statuses are not failures here; they come back in the reply.
 */
#include "router/http_client.h"

#include "router/errors.h"

#include <QStringDecoder>

#ifdef Q_OS_WIN
#include "router/windows_code_pages.h"
#endif

#include <chrono>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

enum class Limit
{
    none,
    too_large,
    inactivity,
    total,
    deadline,
};

// libcurl holds a plain pointer to this object, so it must stay in place until the transfer has
// ended.
struct Transfer
{
    QByteArray body;
    qsizetype max_bytes = 0;
    Clock::duration inactivity{};
    Clock::duration total{};
    std::optional<Clock::time_point> deadline;
    // The total time runs from construction, so it includes name lookup and connecting. This
    // member must stay before last_arrival, which is initialised from it.
    Clock::time_point started = Clock::now();
    Clock::time_point last_arrival = started;
    Limit passed = Limit::none;
};

// Returning fewer bytes than were offered makes libcurl abort the transfer.
size_t collect_body(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    transfer->last_arrival = Clock::now();
    // Checked before appending, so the body never grows past the limit. A body of exactly
    // max_bytes is accepted; one byte more is not.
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
    static_cast<Transfer*>(user)->last_arrival = Clock::now();
    return size * count;
}

// libcurl calls this at least about once a second, also while nothing
// arrives; a non-zero result ends the transfer.
int check_limits(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* transfer = static_cast<Transfer*>(user);
    const Clock::time_point now = Clock::now();
    // The shared deadline comes first, so that when several limits have passed at once the caller
    // still gets DeadlinePassed.
    if (transfer->deadline && now >= *transfer->deadline)
        transfer->passed = Limit::deadline;
    else if (now - transfer->started > transfer->total)
        transfer->passed = Limit::total;
    else if (now - transfer->last_arrival > transfer->inactivity)
        transfer->passed = Limit::inactivity;
    return transfer->passed == Limit::none ? 0 : 1;
}

void init_curl_once()
{
    // Threads that arrive during the first call wait until the global set-up is done.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

void apply_options(CURL* curl, const QByteArray& url, const HttpOptions& options, Transfer& out)
{
    // libcurl copies string options, which is why the local ca_file below may go out of scope on
    // return.
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    // Keeps libcurl from using signals for timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Leaves "/../" and "/./" in the path as given instead of collapsing them.
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    // A redirect is returned to the caller as its 3xx status.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Together with the next option this rules out reused connections; libcurl may re-send a
    // request when a reused connection turns out to be dead.
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(options.connect_timeout_seconds));
    // Despite the name this is needed for the limits: libcurl calls check_limits only while
    // progress reporting is on.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, check_limits);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &out);
    // The star matches every host and so also overrides proxies set in the environment.
    if (!options.use_proxy)
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, options.verify_tls ? 1L : 0L);
    // The value 2 asks for the certificate to match the host name.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, options.verify_tls ? 2L : 0L);
    const QByteArray ca_file = options.ca_file.toLocal8Bit();
    // With no file given, libcurl keeps its default certificate store.
    if (!ca_file.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, note_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &out);
}

// The limit that ended the transfer, in words; nothing when none did.
std::string passed_limit_text(const Transfer& transfer, const HttpOptions& options)
{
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

} // namespace

HttpReply http_get(const QString& url, const HttpOptions& options)
{
    // Checked before any set-up, so a request whose time has already passed opens no connection.
    if (options.deadline && Clock::now() >= *options.deadline)
        throw DeadlinePassed("request not sent: the time shared with other requests has passed");
    init_curl_once();
    CurlHandle curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        throw NetworkError("cannot start an HTTP request");

    Transfer transfer;
    transfer.max_bytes = options.max_body_bytes;
    transfer.inactivity = std::chrono::seconds(options.inactivity_timeout_seconds);
    transfer.total = std::chrono::seconds(options.total_timeout_seconds);
    transfer.deadline = options.deadline;
    const QByteArray url_bytes = url.toUtf8();
    apply_options(curl.get(), url_bytes, options, transfer);

    const CURLcode result = curl_easy_perform(curl.get());
    // The limits come before the result code because libcurl reports a stop by callback only as a
    // general abort or write error.
    if (transfer.passed == Limit::deadline)
        throw DeadlinePassed("request failed: " + passed_limit_text(transfer, options));
    if (transfer.passed != Limit::none)
        throw NetworkError("request failed: " + passed_limit_text(transfer, options));
    if (result == CURLE_PEER_FAILED_VERIFICATION)
        throw CertificateError(std::string("request failed: ") + curl_easy_strerror(result));
    if (result != CURLE_OK)
        throw NetworkError(std::string("request failed: ") + curl_easy_strerror(result));

    HttpReply reply;
    reply.body = std::move(transfer.body);
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
    // The text belongs to the curl handle and is copied while the handle lives; it stays null when
    // the reply names no type.
    char* content_type = nullptr;
    curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_TYPE, &content_type);
    if (content_type)
        reply.content_type = QString::fromLatin1(content_type);
    return reply;
}

QString reply_text(const HttpReply& reply)
{
    const qsizetype at =
        reply.content_type.indexOf(QLatin1String("charset="), 0, Qt::CaseInsensitive);
    if (at >= 0) {
        // 8 is the length of "charset=". From `text/xml; charset="utf-8"; x=1` this takes the
        // quoted name up to the semicolon, and the quotes go next.
        QString charset = reply.content_type.mid(at + 8).section(u';', 0, 0).trimmed();
        charset.remove(u'"');
        QStringDecoder decoder(charset.toLatin1().constData());
        // A charset Qt does not know falls through to the Windows code pages where available, and
        // finally to UTF-8.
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
