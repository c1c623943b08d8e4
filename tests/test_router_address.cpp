/*
 * Feeds addresses as a user might type or store them to check_router_address and
 * stored_router_address and compares the exact results. Qt Test runs each _data slot first and
 * then its partner once per row, which picks up the row with QFETCH. A result carries either a
 * normalised address or a refusal text, and the tests hold that the other one stays empty. The
 * constants below are the expected refusal texts, shared by the refused and the stored rows.
 */
#include "router/router_address.h"

#include <QTest>

namespace {

const QString demo_default = QStringLiteral("http://127.0.0.1:47480");

// Refusals are compared letter by letter, so a new wording in the checker has to be repeated here.
const QString missing = QStringLiteral("Fritz-Box-Adresse fehlt");
const QString invalid = QStringLiteral("Fritz-Box-Adresse ist ungültig");
const QString wrong_scheme = QStringLiteral("Fritz-Box-Adresse: nur mit http:// oder https://");
const QString with_login = QStringLiteral("Fritz-Box-Adresse: ohne Benutzername und Passwort");
const QString no_host = QStringLiteral("Fritz-Box-Adresse: Name oder IP-Adresse fehlt");
const QString bad_ip = QStringLiteral("Fritz-Box-Adresse: keine gültige IP-Adresse");
const QString bad_port = QStringLiteral("Fritz-Box-Adresse: Port muss zwischen 1 und 65535 liegen");
const QString with_path = QStringLiteral("Fritz-Box-Adresse: ohne Pfad nach Name und Port");
const QString with_query = QStringLiteral("Fritz-Box-Adresse: ohne ? und #");
const QString leading_zero = QStringLiteral(
    "Fritz-Box-Adresse: Zahlen der IP-Adresse ohne führende Null schreiben, z. B. 192.168.178.10");
const QString odd_full_stop = QStringLiteral(
    "Fritz-Box-Adresse: Teile des Namens nur mit dem Punkt „.“ trennen, nicht mit „。“ oder „．“");
const QString bad_name =
    QStringLiteral("Fritz-Box-Adresse: kein gültiger Name (nur Buchstaben, Ziffern, „-“ und „.“)");
const QString bare_ipv6 = QStringLiteral(
    "Fritz-Box-Adresse: IPv6-Adresse in eckige Klammern setzen, z. B. http://[fd00::1]");

} // namespace

class TestRouterAddress : public QObject
{
    Q_OBJECT

private slots:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void stored_data();
    void stored();
};

void TestRouterAddress::accepted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");
    QTest::newRow("name") << "http://fritz.box"
                          << "http://fritz.box";
    QTest::newRow("https") << "https://fritz.box"
                           << "https://fritz.box";
    QTest::newRow("no scheme gets http") << "fritz.box"
                                         << "http://fritz.box";
    QTest::newRow("capitals") << "HTTPS://Fritz.Box"
                              << "https://fritz.box";
    QTest::newRow("name and port, no scheme") << "fritz.box:8080"
                                              << "http://fritz.box:8080";
    QTest::newRow("highest port") << "https://fritz.box:65535"
                                  << "https://fritz.box:65535";
    // The port is read as a decimal number and written back without padding, 0080 as 80. Parts of
    // an IPv4 address get no such repair: refused_data expects padded ones to be turned away.
    QTest::newRow("leading zeros in the port") << "http://fritz.box:0080"
                                               << "http://fritz.box:80";
    QTest::newRow("IPv4") << "192.168.178.1"
                          << "http://192.168.178.1";
    QTest::newRow("IPv4 and port") << "https://192.168.178.1:443"
                                   << "https://192.168.178.1:443";
    QTest::newRow("IPv6") << "http://[fd00::1]"
                          << "http://[fd00::1]";
    QTest::newRow("IPv6 and port, no scheme") << "[fe80::1]:8443"
                                              << "http://[fe80::1]:8443";
    // Different spellings of one address come out the same: hexadecimal digits in lower case and
    // the run of zero groups shortened to ::.
    QTest::newRow("IPv6 written out") << "http://[FD00:0:0:0:0:0:0:1]"
                                      << "http://[fd00::1]";
    // Exactly one slash after the host is tolerated; two of them count as a path in refused_data.
    QTest::newRow("lone slash dropped") << "http://fritz.box/"
                                        << "http://fritz.box";
    QTest::newRow("port and lone slash") << "https://[fd00::1]:443/"
                                         << "https://[fd00::1]:443";
    QTest::newRow("blanks around") << " \tfritz.box  "
                                   << "http://fritz.box";
    QTest::newRow("international name as sent") << "müller.box"
                                                << "http://xn--mller-kva.box";
    QTest::newRow("name allowed by DNS") << "javascript"
                                         << "http://javascript";
    QTest::newRow("zero alone in an IPv4 address") << "10.0.0.1"
                                                   << "http://10.0.0.1";
    // Zero padding matters only where the whole host looks like an IPv4 address, so 010 inside a
    // name is left alone.
    QTest::newRow("zeros in a name") << "router-010.box"
                                     << "http://router-010.box";
}

void TestRouterAddress::accepted()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    const RouterAddress result = check_router_address(text);
    // QCOMPARE leaves the function on a mismatch. With the refusal checked first, a failing row
    // prints the reason the checker gave instead of a bare false from accepted().
    QCOMPARE(result.refusal, QString());
    QVERIFY(result.accepted());
    QCOMPARE(result.address, address);
}

void TestRouterAddress::refused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("empty") << "" << missing;
    QTest::newRow("blanks only") << "  " << missing;
    QTest::newRow("blank inside the name") << "fritz box" << invalid;
    QTest::newRow("backslashes") << "http:\\\\fritz.box" << invalid;
    // 65536 is one above the range and gets the general refusal, as does a port in letters; port 0
    // below gets the message about the range.
    QTest::newRow("port too large") << "fritz.box:65536" << invalid;
    QTest::newRow("port not a number") << "fritz.box:http" << invalid;
    QTest::newRow("port zero") << "fritz.box:0" << bad_port;
    QTest::newRow("other scheme") << "ftp://fritz.box" << wrong_scheme;
    QTest::newRow("file") << "file:///etc/passwd" << wrong_scheme;
    QTest::newRow("user") << "http://admin@fritz.box" << with_login;
    // No scheme is given here, yet the text before the first colon must not be taken for one: the
    // expected refusal is about the login, not the scheme.
    QTest::newRow("user and password") << "admin:Geheim123@fritz.box" << with_login;
    QTest::newRow("empty user part") << "http://@fritz.box" << with_login;
    QTest::newRow("scheme only") << "http://" << no_host;
    QTest::newRow("port only") << "https://:443" << no_host;
    QTest::newRow("path") << "http://fritz.box/login_sid.lua" << with_path;
    QTest::newRow("path, no scheme") << "192.168.178.1/x" << with_path;
    QTest::newRow("two slashes") << "http://fritz.box//" << with_path;
    QTest::newRow("query") << "http://fritz.box?sid=1" << with_query;
    // A ? with nothing after it is still a query, and it decides the refusal although a slash
    // stands before it.
    QTest::newRow("empty query after slash") << "http://fritz.box/?" << with_query;
    QTest::newRow("fragment") << "http://fritz.box#top" << with_query;
    QTest::newRow("IPv4 part above 255") << "http://256.1.1.1" << bad_ip;
    // Purely numeric parts are judged as an IP address even when there are five, so this does not
    // pass as a host name.
    QTest::newRow("five IPv4 parts") << "1.2.3.4.5" << bad_ip;
    QTest::newRow("future address form") << "http://[v1.x]" << bad_ip;
    QTest::newRow("IPv6 without brackets") << "fd00::1" << bare_ipv6;
    QTest::newRow("IPv6 without brackets, scheme") << "https://fe80::1" << bare_ipv6;
    QTest::newRow("IPv6 not valid") << "http://[1::2::3]" << invalid;
    // Read as octal, these would name 192.168.178.8 and 8.0.0.1.
    QTest::newRow("zero-padded last part") << "192.168.178.010" << leading_zero;
    QTest::newRow("zero-padded first part") << "http://010.0.0.1" << leading_zero;
    QTest::newRow("zero-padded, with port") << "192.168.178.01:80" << leading_zero;
    QTest::newRow("two zeros") << "10.00.0.1" << leading_zero;
    QTest::newRow("hexadecimal part") << "0x7f.0.0.1" << bad_ip;
    QTest::newRow("short IPv4 form") << "127.1" << bad_ip;
    // International name rules treat these three characters as label separators, like the ASCII
    // dot, so the host would end up with other parts than it seems to have.
    QTest::newRow("ideographic full stop") << "127.0.0.1\u3002evil" << odd_full_stop;
    QTest::newRow("fullwidth full stop") << "fritz\uff0ebox" << odd_full_stop;
    QTest::newRow("halfwidth ideographic full stop")
        << "https://fritz\uff61box:443" << odd_full_stop;
    QTest::newRow("underscore") << "fritz_box" << bad_name;
    QTest::newRow("underscore in a subdomain") << "https://my_router.fritz.box" << bad_name;
    QTest::newRow("exclamation mark") << "fritz!box" << invalid;
    QTest::newRow("hyphen first") << "-fritz.box" << invalid;
    // A DNS label holds at most 63 characters, so 64 is the first length refused.
    QTest::newRow("label of 64 letters") << QString(64, u'a') + QStringLiteral(".box") << invalid;
}

void TestRouterAddress::refused()
{
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    const RouterAddress result = check_router_address(text);
    QCOMPARE(result.refusal, refusal);
    QVERIFY(!result.accepted());
    QCOMPARE(result.address, QString());
}

void TestRouterAddress::stored_data()
{
    QTest::addColumn<QString>("data3");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("seed value") << "x" << demo_default << QString();
    QTest::newRow("empty") << "" << demo_default << QString();
    QTest::newRow("stored address") << "https://192.168.178.1:8443"
                                    << "https://192.168.178.1:8443" << QString();
    QTest::newRow("host named X") << "X"
                                  << "http://x" << QString();
    QTest::newRow("edited by hand") << "192.168.178.1/"
                                    << "http://192.168.178.1" << QString();
    // A stored text that cannot be used does not fall back to the default: the address stays empty
    // and the refusal says why.
    QTest::newRow("unusable") << "ftp://fritz.box" << QString() << wrong_scheme;
}

void TestRouterAddress::stored()
{
    QFETCH(QString, data3);
    QFETCH(QString, address);
    QFETCH(QString, refusal);
    const RouterAddress result = stored_router_address(data3, demo_default);
    QCOMPARE(result.address, address);
    QCOMPARE(result.refusal, refusal);
}

QTEST_GUILESS_MAIN(TestRouterAddress)
#include "test_router_address.moc"
