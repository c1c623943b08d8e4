#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct HttpReply
{
    QByteArray body;
    long status = 0;
    QString content_type;
};

struct HttpOptions
{
    int connect_timeout_seconds = 10;
    // The request fails once no byte has arrived for this long (headers
    // count), however slow the reply is on average.
    int inactivity_timeout_seconds = 20;
    // ... and once it has taken this long in all, so that no reply, however
    // steadily it trickles, holds the window longer.
    int total_timeout_seconds = 120;
    // ... and at this point in time at the latest, whatever the limits above
    // leave: several requests share it.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    // Router requests never go through a proxy: the URL carries the session id.
    bool use_proxy = false;
    bool verify_tls = true;
    QString ca_file;
    qsizetype max_body_bytes = 16 * 1024 * 1024;
};

// What a request other than a plain GET carries.
struct HttpRequest
{
    QByteArray method = "GET";
    // Whole header lines, "Name: value".
    QList<QByteArray> headers;
    QByteArray body;
};

// One blocking GET of exactly this URL (no re-encoding), on a fresh
// connection, without cookies and without a re-send. Throws NetworkError,
// also when a limit above has passed ("no data for 20 s", "took longer
// than 120 s"); CertificateError when a https server's certificate fails
// verification; DeadlinePassed when the deadline passes before or during
// the request, which is then not sent or cut off.
HttpReply http_get(const QString& url, const HttpOptions& options);
// The same for any method, with these header lines and body.
HttpReply http_send(const QString& url, const HttpRequest& request, const HttpOptions& options);

// The same GET, with the same limits and failures, carried out by the
// calling thread's Qt event loop instead of blocking it, so that no other
// thread takes part: a thread hand-off per request costs more than a router
// that answers at once. Starts when the loop next runs; `ended` is called
// from the loop once the request has ended, after which reply() returns the
// reply or throws as http_get does. The constructor throws DeadlinePassed
// when the deadline has passed already; going away earlier cuts the
// request off.
class EventLoopGet
{
public:
    EventLoopGet(const QString& url, const HttpOptions& options, std::function<void()> ended);
    ~EventLoopGet();
    EventLoopGet(const EventLoopGet&) = delete;
    EventLoopGet& operator=(const EventLoopGet&) = delete;

    bool has_ended() const;
    HttpReply reply();

private:
    class Transfer;
    std::unique_ptr<Transfer> m_transfer;
};

// Decodes a reply body by the charset its Content-Type names (UTF-8 otherwise).
QString reply_text(const HttpReply& reply);
