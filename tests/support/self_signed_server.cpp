/*
 * Brings up a loopback HTTPS server with a key and certificate made anew for each object. The
 * constructor works in stages (certificate, TLS setup, route, port, thread) and gives up at the
 * first that fails; m_port is written last, so a positive port means that the server is already
 * running. The destructor tells from the thread whether there is anything to stop.
 */
#include "self_signed_server.h"

#include <QProcess>
#include <QStringList>

#include <chrono>

SelfSignedServer::SelfSignedServer()
{
    if (!make_certificate())
        return;
    m_server =
        std::make_unique<httplib::SSLServer>(certificate_file().toLocal8Bit().constData(),
                                             m_dir.filePath("key.pem").toLocal8Bit().constData());
    if (!m_server->is_valid())
        return;
    m_server->Get(".*", [this](const httplib::Request&, httplib::Response& response) {
        ++m_requests;
        response.set_content("", "text/xml");
    });
    const int port = m_server->bind_to_any_port("127.0.0.1");
    if (port <= 0)
        return;
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Without the wait a test could connect, or the destructor call stop(), before the loop had
    // begun.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_port = port;
}

SelfSignedServer::~SelfSignedServer()
{
    // A constructor that gave up early left no thread and perhaps no m_server, so this check also
    // guards the stop() below. stop() comes before join(), as the listening loop does not end by
    // itself.
    if (!m_thread.joinable())
        return;
    m_server->stop();
    m_thread.join();
}

QString SelfSignedServer::base_url() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port);
}

QString SelfSignedServer::certificate_file() const
{
    return m_dir.filePath(QStringLiteral("certificate.pem"));
}

// Made with the openssl tool, valid for two days, for the address the
// server listens on, so that only the missing CA stands against it.
bool SelfSignedServer::make_certificate()
{
    if (!m_dir.isValid())
        return false;
    QProcess openssl;
    openssl.setWorkingDirectory(m_dir.path());
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {"req",
                   "-x509",
                   "-newkey",
                   "ec",
                   "-pkeyopt",
                   "ec_paramgen_curve:prime256v1",
                   "-nodes",
                   "-keyout",
                   "key.pem",
                   "-out",
                   "certificate.pem",
                   "-days",
                   "2",
                   "-subj",
                   "/CN=127.0.0.1",
                   "-addext",
                   "subjectAltName=IP:127.0.0.1"});
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        qWarning("openssl: %s", openssl.readAll().constData());
        return false;
    }
    return true;
}
