/*
 * Builds the program's constants from macros fixed at build time, and a session that starts at the
 * same router address.
 */
#include "app/config.h"

Config default_config()
{
    // Version and timeouts keep the initial values given in Config; feed_ca_file stays empty.
    Config config;
    config.update_feed_url = QStringLiteral(KIVARO_UPDATE_FEED_URL);
    config.download_page_url = QStringLiteral(KIVARO_DOWNLOAD_PAGE_URL);
    config.homepage_url = QStringLiteral(KIVARO_HOMEPAGE_URL);
    config.shop_url = QStringLiteral(KIVARO_SHOP_URL);
    config.default_router_address = QStringLiteral(KIVARO_ROUTER_BASE_URL);
    config.password_placeholder = QStringLiteral(KIVARO_PASSWORD_PLACEHOLDER);
    return config;
}

RouterSession default_router_session()
{
    RouterSession session;
    session.base_url = default_config().default_router_address;
    return session;
}
