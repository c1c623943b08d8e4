#include "router/router_address.h"

#include <QUrl>

namespace {

RouterAddress refused(const QString& reason)
{
    return RouterAddress{QString(), reason};
}

// "fe80::1" cannot be told from a host and a port without brackets.
bool is_bare_ipv6(const QString& after_scheme)
{
    return QUrl(QStringLiteral("http://[%1]").arg(after_scheme), QUrl::StrictMode).isValid();
}

// QUrl keeps a dotted number that is no IPv4 address ("256.1.1.1") as a host
// name, and a bracketed "v1.x" as a future address form; neither can be
// reached. No real name ends in a number; QUrl's own IPv4 reading, through the
// IPv4-mapped IPv6 form, tells an address from a mistyped one.
bool is_unusable_host(const QUrl& url)
{
    const QString host = url.host();
    if (url.authority().startsWith(u'[')) {
        return host.startsWith(u'v', Qt::CaseInsensitive);
    }
    bool ends_in_number = false;
    host.section(u'.', -1).toUInt(&ends_in_number);
    return ends_in_number &&
           !QUrl(QStringLiteral("http://[::ffff:%1]").arg(host), QUrl::StrictMode).isValid();
}

QString refusal_of_unreadable(const QString& after_scheme)
{
    if (is_bare_ipv6(after_scheme)) {
        return QStringLiteral(
            "Fritz-Box-Adresse: IPv6-Adresse in eckige Klammern setzen, z. B. http://[fd00::1]");
    }
    return QStringLiteral("Fritz-Box-Adresse ist ungültig");
}

QString refusal_of(const QUrl& url)
{
    if (url.scheme() != u"http" && url.scheme() != u"https") {
        return QStringLiteral("Fritz-Box-Adresse: nur mit http:// oder https://");
    }
    if (url.authority().contains(u'@')) {
        return QStringLiteral("Fritz-Box-Adresse: ohne Benutzername und Passwort");
    }
    if (url.host().isEmpty()) {
        return QStringLiteral("Fritz-Box-Adresse: Name oder IP-Adresse fehlt");
    }
    if (is_unusable_host(url)) {
        return QStringLiteral("Fritz-Box-Adresse: keine gültige IP-Adresse");
    }
    if (url.port() == 0) {
        return QStringLiteral("Fritz-Box-Adresse: Port muss zwischen 1 und 65535 liegen");
    }
    if (!url.path().isEmpty() && url.path() != u"/") {
        return QStringLiteral("Fritz-Box-Adresse: ohne Pfad nach Name und Port");
    }
    if (url.hasQuery() || url.hasFragment()) {
        return QStringLiteral("Fritz-Box-Adresse: ohne ? und #");
    }
    return QString();
}

} // namespace

RouterAddress check_router_address(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return refused(QStringLiteral("Fritz-Box-Adresse fehlt"));
    }
    const qsizetype scheme_end = trimmed.indexOf(u"://");
    QUrl url(scheme_end < 0 ? QStringLiteral("http://") + trimmed : trimmed, QUrl::StrictMode);
    if (!url.isValid()) {
        return refused(
            refusal_of_unreadable(scheme_end < 0 ? trimmed : trimmed.mid(scheme_end + 3)));
    }
    const QString refusal = refusal_of(url);
    if (!refusal.isEmpty()) {
        return refused(refusal);
    }
    // A lone "/" is what a browser's address bar shows; the pages are appended to the address.
    url.setPath(QString());
    return RouterAddress{url.toString(QUrl::FullyEncoded), QString()};
}

RouterAddress stored_router_address(const QString& data3, const QString& default_address)
{
    if (data3.isEmpty() || data3 == u"x") {
        return RouterAddress{default_address, QString()};
    }
    return check_router_address(data3);
}
