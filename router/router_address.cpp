#include "router/router_address.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace {

const QString no_ip_address = QStringLiteral("Fritz-Box-Adresse: keine gültige IP-Adresse");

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

// The host as typed, before QUrl reads it: QUrl takes "010" for octal and
// U+3002 for a full stop, so a login could go to a host the user never named.
// Empty for a bracketed address, which QUrl reads strictly.
QString typed_host(const QString& after_scheme)
{
    static const QRegularExpression authority_end(QStringLiteral("[/?#]"));
    QString host = after_scheme.left(after_scheme.indexOf(authority_end));
    host = host.mid(host.lastIndexOf(u'@') + 1);
    if (host.startsWith(u'['))
        return QString();
    return host.left(host.indexOf(u':'));
}

bool has_zero_padded_number(const QString& host)
{
    static const QRegularExpression padded(QStringLiteral("^0[0-9]+$"));
    for (const QString& part : host.split(u'.')) {
        if (padded.match(part).hasMatch())
            return true;
    }
    return false;
}

// IDNA reads these as full stops; the user did not type one.
bool has_other_full_stop(const QString& host)
{
    return host.contains(QChar(0x3002)) || host.contains(QChar(0xff0e)) ||
           host.contains(QChar(0xff61));
}

// Letters, digits and inner hyphens in each part of the name as it is sent
// (international names in their xn-- form), at most 63 of them.
bool is_dns_name(const QString& ace_host)
{
    static const QRegularExpression label(QStringLiteral("^[a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?$"),
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList labels = ace_host.split(u'.');
    if (labels.size() > 1 && labels.last().isEmpty())
        labels.removeLast(); // a fully qualified "fritz.box."
    for (const QString& part : labels) {
        if (!label.match(part).hasMatch())
            return false;
    }
    return ace_host.size() <= 253;
}

QString refusal_of_typed_host(const QString& host)
{
    if (has_other_full_stop(host)) {
        return QStringLiteral("Fritz-Box-Adresse: Teile des Namens nur mit dem Punkt „.“ "
                              "trennen, nicht mit „。“ oder „．“");
    }
    bool ends_in_number = false;
    host.section(u'.', -1).toUInt(&ends_in_number);
    if (!ends_in_number)
        return QString();
    if (has_zero_padded_number(host)) {
        return QStringLiteral("Fritz-Box-Adresse: Zahlen der IP-Adresse ohne führende Null "
                              "schreiben, z. B. 192.168.178.10");
    }
    // QUrl also reads "127.1" and "0x7f.0.0.1" as 127.0.0.1.
    static const QRegularExpression dotted_quad(QStringLiteral("^[0-9]+(\\.[0-9]+){3}$"));
    if (!dotted_quad.match(host).hasMatch())
        return no_ip_address;
    return QString();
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
        return no_ip_address;
    }
    if (!url.authority().startsWith(u'[') && !is_dns_name(url.host(QUrl::FullyEncoded))) {
        return QStringLiteral(
            "Fritz-Box-Adresse: kein gültiger Name (nur Buchstaben, Ziffern, „-“ und „.“)");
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
    const QString after_scheme = scheme_end < 0 ? trimmed : trimmed.mid(scheme_end + 3);
    const QString typed_refusal = refusal_of_typed_host(typed_host(after_scheme));
    if (!typed_refusal.isEmpty()) {
        return refused(typed_refusal);
    }
    QUrl url(scheme_end < 0 ? QStringLiteral("http://") + trimmed : trimmed, QUrl::StrictMode);
    if (!url.isValid()) {
        return refused(refusal_of_unreadable(after_scheme));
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
