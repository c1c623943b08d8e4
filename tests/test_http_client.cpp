#include "router/errors.h"
#include "router/http_client.h"
#include "support/router_support.h"
#include "support/self_signed_server.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <httplib.h>
#include <string>
#include <thread>

namespace {

using std::chrono::milliseconds;

// How a test server hands out its reply: `bytes` single bytes, one after
// each `interval`, after `pause_after` of them a silence of `pause`.
struct Trickle
{
    int bytes = 0;
    milliseconds interval{0};
    // -1 equals no offset, so by default there is no long silence. The byte at offset 0 goes out
    // without any wait, so a pause takes effect from 1 on.
    int pause_after = -1;
    milliseconds pause{0};
};

// Serves one trickling reply on 127.0.0.1 from its own thread, and stops
// when the object goes, also in the middle of a reply.
class TrickleServer
{
public:
    explicit TrickleServer(const Trickle& trickle)
        : m_trickle(trickle)
    {
        m_server.Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(size_t(m_trickle.bytes),
                                          "text/plain",
                                          [this](size_t offset, size_t, httplib::DataSink& sink) {
                                              return send_next(offset, sink);
                                          });
        });
        // The system picks a free port, which url() puts into the address. A failed bind yields no
        // positive port and ends the test program.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        if (m_port <= 0)
            qFatal("test server cannot listen on 127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Returns to the test once the listen loop runs, so that stop() in the destructor meets a
        // running server.
        while (!m_server.is_running())
            std::this_thread::sleep_for(milliseconds(1));
    }
    ~TrickleServer()
    {
        // Has to be set before the join: the reply may be in the middle of a wait in send_next,
        // and the flag is what ends it.
        m_stopping = true;
        m_server.stop();
        m_thread.join();
    }
    // The request handler and the thread's function hold this object's address, so it must stay
    // the one instance.
    TrickleServer(const TrickleServer&) = delete;
    TrickleServer& operator=(const TrickleServer&) = delete;

    QString url() const { return QStringLiteral("http://127.0.0.1:%1/slow").arg(m_port); }

private:
    // Called again with the next offset until m_trickle.bytes bytes are out. The first byte is
    // sent at once, so 3 bytes at 1500 ms mean 2 waits, 3 s in total. Returning false breaks the
    // reply off.
    bool send_next(size_t offset, httplib::DataSink& sink)
    {
        milliseconds wait = m_trickle.interval;
        if (int(offset) == m_trickle.pause_after)
            wait += m_trickle.pause;
        if (offset > 0 && !sleep_unless_stopping(wait))
            return false;
        return sink.write("x", 1);
    }

    // Short steps, so that stopping the server never waits for a trickle.
    bool sleep_unless_stopping(milliseconds wait)
    {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < until) {
            if (m_stopping)
                return false;
            std::this_thread::sleep_for(milliseconds(20));
        }
        return !m_stopping;
    }

    Trickle m_trickle;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    // Written in the test's thread and read while the server hands out a reply, hence atomic.
    std::atomic<bool> m_stopping = false;
};

HttpOptions limits(int inactivity_seconds, int total_seconds)
{
    HttpOptions options;
    options.connect_timeout_seconds = 2;
    options.inactivity_timeout_seconds = inactivity_seconds;
    options.total_timeout_seconds = total_seconds;
    return options;
}

// The two ways of sending a GET: blocking, and carried out by the event loop
// as the window does it.
enum class Way
{
    blocking,
    event_loop,
};

HttpReply get(Way way, const QString& url, const HttpOptions& options)
{
    if (way == Way::blocking)
        return http_get(url, options);
    QEventLoop loop;
    EventLoopGet request(url, options, [&loop] { loop.quit(); });
    loop.exec();
    return request.reply();
}

// A row of a test's table for each way of sending.
template <typename Fill> void add_rows_for_each_way(const char* name, Fill fill)
{
    fill(QTest::newRow(QByteArray(name).append(" (blocking)").constData()) << Way::blocking);
    fill(QTest::newRow(QByteArray(name).append(" (event loop)").constData()) << Way::event_loop);
}

// Answers every PUT with what it received, on 127.0.0.1 from its own thread.
class EchoServer
{
public:
    EchoServer()
    {
        m_server.Put(".*", [](const httplib::Request& request, httplib::Response& response) {
            const std::string echo =
                request.method + '|' + request.get_header_value("Authorization") + '|' +
                request.get_header_value("Content-Type") + '|' +
                std::to_string(request.has_header("Expect")) + '|' + request.body;
            response.set_content(echo + std::string(request.body.size() * 100, ' '),
                                 "application/json");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        if (m_port <= 0)
            qFatal("test server cannot listen on 127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(milliseconds(1));
    }
    ~EchoServer()
    {
        m_server.stop();
        m_thread.join();
    }
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

    QString url() const { return QStringLiteral("http://127.0.0.1:%1/units/a%20b").arg(m_port); }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

} // namespace

Q_DECLARE_METATYPE(Trickle)
Q_DECLARE_METATYPE(Way)

// What a request to the https server ends in.
enum class Outcome
{
    reply,
    certificate_error,
    other_network_error,
};

class TestHttpClient : public QObject
{
    Q_OBJECT

private slots:
    void slow_reply_that_never_pauses_arrives_data();
    void slow_reply_that_never_pauses_arrives();
    void limit_cuts_reply_data();
    void limit_cuts_reply();
    void certificate_failure_has_its_own_kind_data();
    void certificate_failure_has_its_own_kind();
    void put_sends_its_header_lines_and_body();
};

void TestHttpClient::slow_reply_that_never_pauses_arrives_data()
{
    QTest::addColumn<Way>("way");
    add_rows_for_each_way("three bytes", [](QTestData&) {});
}

// A body larger than libcurl's 1 KiB threshold goes at once, without an
// "Expect: 100-continue" that would hold it for a second; the reply cap
// holds for PUT as for GET.
void TestHttpClient::put_sends_its_header_lines_and_body()
{
    EchoServer server;
    HttpRequest request;
    request.method = "PUT";
    request.headers << "Authorization: AVM-SID 0123456789abcdef"
                    << "Content-Type: application/json";
    request.body = "{\"a\":\"" + QByteArray(2000, 'x') + "\"}";
    QElapsedTimer took;
    took.start();
    const HttpReply reply = http_send(server.url(), request, limits(5, 10));
    QVERIFY(took.elapsed() < 900);
    QCOMPARE(reply.status, 200L);
    QCOMPARE(reply.body.trimmed(),
             "PUT|AVM-SID 0123456789abcdef|application/json|0|" + request.body);
    HttpOptions small = limits(5, 10);
    small.max_body_bytes = 1000;
    QVERIFY_THROWS_EXCEPTION(NetworkError, http_send(server.url(), request, small));
}

// Slower than a byte a second on average, but never silent for the
// inactivity limit: the reply comes in whole.
void TestHttpClient::slow_reply_that_never_pauses_arrives()
{
    QFETCH(Way, way);
    TrickleServer server(Trickle{3, milliseconds(1500)});
    HttpReply reply;
    QVERIFY_THROWS_NO_EXCEPTION(reply = get(way, server.url(), limits(2, 20)));
    QCOMPARE(reply.status, 200L);
    QCOMPARE(reply.body, QByteArray("xxx"));
}

void TestHttpClient::limit_cuts_reply_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<Trickle>("trickle");
    QTest::addColumn<int>("inactivity");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("cut_after_ms");

    add_rows_for_each_way("steady trickle past the total limit", [](QTestData& row) {
        row << Trickle{20, milliseconds(300)} << 2 << 3 << "took longer than 3 s" << 3000;
    });
    add_rows_for_each_way("silence after the first bytes", [](QTestData& row) {
        row << Trickle{10, milliseconds(50), 3, milliseconds(10000)} << 1 << 20 << "no data for 1 s"
            << 1000;
    });
}

void TestHttpClient::limit_cuts_reply()
{
    QFETCH(Way, way);
    QFETCH(Trickle, trickle);
    QFETCH(int, inactivity);
    QFETCH(int, total);
    QFETCH(QString, message);
    QFETCH(int, cut_after_ms);

    TrickleServer server(trickle);
    QElapsedTimer clock;
    clock.start();
    QString error;
    try {
        get(way, server.url(), limits(inactivity, total));
    } catch (const NetworkError& failure) {
        error = QString::fromUtf8(failure.what());
    }
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY2(elapsed >= cut_after_ms, qPrintable(QString::number(elapsed)));
    // The limits are looked at at least once a second.
    QVERIFY2(elapsed < cut_after_ms + 1500, qPrintable(QString::number(elapsed)));
}

void TestHttpClient::certificate_failure_has_its_own_kind_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<bool>("trust_certificate");
    QTest::addColumn<bool>("server_stopped");
    QTest::addColumn<Outcome>("outcome");
    add_rows_for_each_way("self-signed, unknown to the client", [](QTestData& row) {
        row << false << false << Outcome::certificate_error;
    });
    add_rows_for_each_way("self-signed, given as the CA",
                          [](QTestData& row) { row << true << false << Outcome::reply; });
    add_rows_for_each_way("nobody listening", [](QTestData& row) {
        row << false << true << Outcome::other_network_error;
    });
}

// Only a certificate that fails verification is a CertificateError: a
// router with its own certificate gets its own advice, an unreachable one not.
void TestHttpClient::certificate_failure_has_its_own_kind()
{
    QFETCH(Way, way);
    QFETCH(bool, trust_certificate);
    QFETCH(bool, server_stopped);
    QFETCH(Outcome, outcome);
    if (running_under_wine() && !server_stopped)
        QSKIP("Wine's Schannel accepts an untrusted self-signed certificate although "
              "verification is on, and matches no certificate to an IP address");

    auto server = std::make_unique<SelfSignedServer>();
    QVERIFY(server->valid());
    const QString url = server->base_url() + QStringLiteral("/login_sid.lua");
    HttpOptions options = limits(2, 5);
    if (trust_certificate)
        options.ca_file = server->certificate_file();
    if (server_stopped)
        server.reset();

    Outcome seen = Outcome::reply;
    try {
        QCOMPARE(get(way, url, options).status, 200L);
    } catch (const CertificateError&) {
        seen = Outcome::certificate_error;
    } catch (const NetworkError&) {
        seen = Outcome::other_network_error;
    }
    QCOMPARE(seen, outcome);
    if (server)
        QCOMPARE(server->requests(), outcome == Outcome::reply ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_http_client.moc"
