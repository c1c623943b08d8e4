#pragma once

#include <QByteArray>
#include <QString>

struct HttpReply
{
    QByteArray body;
    long status = 0;
    QString content_type;
};

struct HttpOptions
{
    int connect_timeout_seconds = 10;
    // The request fails once nothing has arrived for this long; a slow but
    // steady reply may take longer in total.
    int inactivity_timeout_seconds = 20;
    // Router requests never go through a proxy: the URL carries the session id.
    bool use_proxy = false;
    bool verify_tls = true;
    QString ca_file;
    qsizetype max_body_bytes = 16 * 1024 * 1024;
};

// One blocking GET of exactly this URL (no re-encoding), on a fresh
// connection, without cookies and without a re-send. Throws NetworkError.
HttpReply http_get(const QString& url, const HttpOptions& options);

// Decodes a reply body by the charset its Content-Type names (UTF-8 otherwise).
QString reply_text(const HttpReply& reply);
