#include "maker/maker_links.h"

#include "app/app_state.h"
#include "app/diagnostics.h"
#include "app/message_boxes.h"
#include "app/router_wait.h"
#include "maker/update_feed.h"
#include "router/errors.h"
#include "router/http_client.h"

#include <QDesktopServices>
#include <QUrl>

#include <algorithm>
#include <string>

namespace {

// The feed is a few hundred bytes: a server that stalls longer has failed.
constexpr int feed_inactivity_limit_seconds = 15;

HttpOptions feed_http_options(const Config& config)
{
    HttpOptions options;
    options.connect_timeout_seconds = config.connect_timeout_seconds;
    // The configured limit can only shorten the wait: 30 seconds become 15, while 10 stay 10.
    options.inactivity_timeout_seconds =
        std::min(feed_inactivity_limit_seconds, config.inactivity_timeout_seconds);
    // Unlike router requests, the feed carries no secret and may pass a proxy.
    options.use_proxy = true;
    options.verify_tls = true;
    options.ca_file = config.feed_ca_file;
    return options;
}

QByteArray fetch_feed(AppState& state)
{
    const HttpReply reply = http_get_waiting(
        state, state.config.update_feed_url, feed_http_options(state.config), WaitingText::none);
    if (reply.status < 200 || reply.status > 299)
        throw ReplyError("update feed: HTTP status " + std::to_string(reply.status));
    return reply.body;
}

// Whether the browser really shows the page is not ours to check; that no
// browser could be started is, as Qt says so only on standard error, in English.
void open_in_browser(AppState& state, const QString& address)
{
    if (QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode)))
        return;
    write_err(state, QStringLiteral("no web browser could open ") + address);
    show_info(state,
              QStringLiteral("Kein Webbrowser"),
              QStringLiteral("Kivaro konnte keinen Webbrowser öffnen. Bitte öffnen Sie diese "
                             "Adresse selbst:\n") +
                  address);
}

// As the version box writes it: 0.40, 1.00; a version with more decimals
// keeps them.
QString version_text(double version)
{
    const QString two_decimals = QString::number(version, 'f', 2);
    return two_decimals.toDouble() == version ? two_decimals : QString::number(version, 'g', 15);
}

QString found_text(double offered)
{
    return QStringLiteral("\n\nGefunden: Version ") + version_text(offered);
}

} // namespace

void update_check(AppState& state)
{
    const QByteArray feed = fetch_feed(state);
    const double offered =
        offered_version(feed, [&state](const QString& text) { write_out(state, text); });
    if (offered > state.config.version) {
        if (ask_yes_no(state,
                       QStringLiteral("Update"),
                       QStringLiteral("Es gibt eine neuere Version. Möchten Sie die Homepage zum "
                                      "Download besuchen?") +
                           found_text(offered)))
            open_in_browser(state, state.config.download_page_url);
        return;
    }
    show_info(state,
              QStringLiteral("Update"),
              QStringLiteral("Sie haben die Aktuelle Version") + found_text(offered));
}

void info_version(AppState& state)
{
    show_info(state,
              QStringLiteral("Info"),
              QStringLiteral("Version: ") + QString::number(state.config.version, 'f', 2));
}

void info_homepage(AppState& state)
{
    const QString question = QStringLiteral("Möchten Sie die Hersteller Homepage ") +
                             state.config.homepage_url +
                             QStringLiteral(" in Ihrem Browser öffnen?");
    if (ask_yes_no(state, QStringLiteral("Info"), question))
        open_in_browser(state, state.config.homepage_url);
}

void amazon(AppState& state)
{
    if (ask_yes_no(
            state,
            QStringLiteral("Einkauf bei Amazon"),
            QStringLiteral("Möchten Sie uns jetzt mit einem Einkauf bei Amazon unterstützen?")))
        open_in_browser(state, state.config.shop_url);
}
