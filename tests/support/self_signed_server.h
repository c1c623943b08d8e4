#pragma once

#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <httplib.h>
#include <memory>
#include <thread>

// A https server on 127.0.0.1 with a certificate it signed itself, as a
// router with its own certificate has: no CA that a client knows vouches for
// it. It answers every GET with an empty 200 and counts the requests that
// got through; it stops when the object goes.
class SelfSignedServer
{
public:
    SelfSignedServer();
    ~SelfSignedServer();
    SelfSignedServer(const SelfSignedServer&) = delete;
    SelfSignedServer& operator=(const SelfSignedServer&) = delete;

    // False when the certificate could not be made or the port not taken.
    bool valid() const { return m_port > 0; }
    // "https://127.0.0.1:port", without a slash at the end.
    QString base_url() const;
    // The certificate itself, for a client told to trust it.
    QString certificate_file() const;
    int requests() const { return m_requests; }

private:
    bool make_certificate();

    QTemporaryDir m_dir;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    std::atomic<int> m_requests = 0;
    int m_port = 0;
};
