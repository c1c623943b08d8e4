/*
 * Checks the router login in three layers: computing the response to a challenge, reading the XML
 * of a login reply, and sending the requests themselves. Most tests are fed by a slot of the same
 * name ending in _data; Qt Test calls that first and then runs the test once per row. Some
 * expected values are fixed strings, while others come from the simulator, so that the program and
 * the simulator must agree on one result. The last test starts a Simulator, lets
 * request_session_id log in to it and then compares the request targets the simulator recorded.
 */
#include "login_check.h"
#include "router/errors.h"
#include "router/session_login.h"
#include "router_sim.h"
#include "support/router_support.h"

#include <QtTest>

#include <optional>
#include <sstream>

using routersim::Firmware;
using routersim::Options;
using routersim::Simulator;

namespace {

// The PBKDF2 challenge the simulator sends unless told otherwise.
const std::string sim_pbkdf2_challenge = Options{}.pbkdf2_challenge;

} // namespace

// The login exchange without a window: the responses, the reading of the
// login page's replies, and the requests as the router receives them.
class TestSessionLogin : public QObject
{
    Q_OBJECT

private slots:
    void md5_response_data();
    void md5_response();
    void form_encoding_data();
    void form_encoding();
    void pbkdf2_response_data();
    void pbkdf2_response();
    void pbkdf2_challenge_bounds();
    void malformed_pbkdf2_challenge_data();
    void malformed_pbkdf2_challenge();
    void login_response_picks_method_data();
    void login_response_picks_method();
    void block_time_data();
    void block_time();
    void login_reply_reading_data();
    void login_reply_reading();
    void login_reply_rejects_data();
    void login_reply_rejects();

    void login_request_targets_are_exact_data();
    void login_request_targets_are_exact();
};

void TestSessionLogin::md5_response_data()
{
    QTest::addColumn<QString>("challenge");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    // The expected text is the challenge unchanged, a dash and 32 hex digits, so the comparison
    // covers the layout of the response as well as the hash.
    QTest::newRow("umlaut") << "1234567z" << QStringLiteral("äbc")
                            << "1234567z-9e224a41eeefa284df7bb0f26c2913e2";
    QTest::newRow("seed login") << "44b750c0"
                                << "Passwort"
                                << "44b750c0-c8354171bf1740df203c5c28c0e63b5b";
    QTest::newRow("empty password") << "abc"
                                    << ""
                                    << "abc-a631898fad85229432c5c2ca7c0350f9";
    // € is U+20AC and does not fit into one Latin-1 byte. The digest pins down what get_md5_hash
    // puts into the hash for such a character.
    QTest::newRow("above U+00FF") << "c0ffee" << QStringLiteral("pass€")
                                  << "c0ffee-77f3c428bf683ea7adab7bd7191f4389";
    // A QString holds 😀 as two UTF-16 units, so this row can tell handling by unit from handling
    // by whole character.
    QTest::newRow("above U+FFFF") << "c0ffee" << QStringLiteral("😀x")
                                  << "c0ffee-82fc46115917ce7443df8686c48a48d5";
}

void TestSessionLogin::md5_response()
{
    QFETCH(QString, challenge);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    QCOMPARE(get_md5_hash(challenge, password), expected);
}

void TestSessionLogin::form_encoding_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("unreserved kept") << "aZ09-._~" << QByteArray("aZ09-._~");
    QTest::newRow("space is plus") << "a b" << QByteArray("a+b");
    // The percent sign has to be encoded too (0x25 gives %25); left alone, it would be taken for
    // the start of an escape when the form is decoded.
    QTest::newRow("query characters") << "&+=%#" << QByteArray("%26%2B%3D%25%23");
    // Encoding works on the UTF-8 bytes, not on characters: ä gives the two bytes C3 A4 and 😀
    // gives four, with upper-case hex digits.
    QTest::newRow("utf-8 bytes") << QStringLiteral("ä😀") << QByteArray("%C3%A4%F0%9F%98%80");
    // A PBKDF2 response has a dollar between salt and hash, which is why the request test below
    // expects %24 there.
    QTest::newRow("pbkdf2 dollar") << "2$10" << QByteArray("2%2410");
}

void TestSessionLogin::form_encoding()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);
    QCOMPARE(form_encode(value), expected);
}

void TestSessionLogin::pbkdf2_response_data()
{
    QTest::addColumn<QString>("challenge");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    // The challenge reads as marker 2, first count 10000, first salt 5A1711, second count 2000 and
    // second salt 5A1722. The response repeats the second salt as text, then has a dollar and 64
    // hex digits.
    QTest::newRow("maker's example")
        << "2$10000$5A1711$2000$5A1722"
        << "1example!"
        << "5A1722$1798a1672bca7c6463d6b245f82b53703b0f50813401b03e4045a5861e689adb";
    // These rows hold no fixed hash: the simulator computes the expected value from the raw UTF-8
    // bytes while the program gets the same text as a QString. The result is dereferenced
    // unchecked, so the simulator's challenge must be one that it can parse itself.
    for (const char* password : {"Passwort", "", "äöü-€-😀"}) {
        const QString text = QString::fromUtf8(password);
        QTest::addRow("router's challenge, password \"%s\"", password)
            << QString::fromStdString(sim_pbkdf2_challenge) << text
            << QString::fromStdString(
                   *routersim::expected_pbkdf2_response(sim_pbkdf2_challenge, password));
    }
}

void TestSessionLogin::pbkdf2_response()
{
    QFETCH(QString, challenge);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    QCOMPARE(get_pbkdf2_hash(challenge, password), expected);
    // The same answer has to come out when login_response chooses the method itself from the start
    // of the challenge.
    QCOMPARE(login_response(challenge, password), expected);
}

void TestSessionLogin::pbkdf2_challenge_bounds()
{
    // A million rounds in all is the most a challenge may ask.
    const Pbkdf2Challenge parsed = parse_pbkdf2_challenge(QStringLiteral("2$1$00$0999999$aBcD"));
    // Together the counts are 1 + 999999 = 1000000, exactly the limit. The leading zero in 0999999
    // is accepted and does not change the value.
    QCOMPARE(parsed.iterations1, 1);
    // Built from a length and a character, because a QByteArray made from the literal "\0" would
    // end at the zero and be empty.
    QCOMPARE(parsed.salt1, QByteArray(1, '\0'));
    QCOMPARE(parsed.iterations2, 999999);
    QCOMPARE(parsed.salt2, QByteArray("\xab\xcd"));
    // The text form keeps the mixed case as sent, which the decoded bytes AB CD no longer show.
    QCOMPARE(parsed.salt2_text, QStringLiteral("aBcD"));
}

void TestSessionLogin::malformed_pbkdf2_challenge_data()
{
    QTest::addColumn<QString>("challenge");
    QTest::newRow("marker only") << "2$";
    QTest::newRow("four parts") << "2$10000$5A1711$2000";
    // The dollar at the end opens a sixth, empty part, so the number of parts must be exactly
    // five.
    QTest::newRow("six parts") << "2$10000$5A1711$2000$5A1722$";
    QTest::newRow("empty first count") << "2$$5A1711$2000$5A1722";
    QTest::newRow("zero iterations") << "2$0$5A1711$2000$5A1722";
    // Two digits, yet the value is zero: the number is judged, not the length of its text.
    QTest::newRow("zero second iterations") << "2$10000$5A1711$00$5A1722";
    QTest::newRow("above ten million") << "2$10000001$5A1711$2000$5A1722";
    // 1000000 + 1 is one above the total allowed, although the first count alone would just reach
    // it.
    QTest::newRow("first count a million") << "2$1000000$5A1711$1$5A1722";
    // 500001 + 500000 = 1000001: neither count is near a million by itself, so only a check of the
    // sum refuses this row.
    QTest::newRow("both counts near the limit") << "2$500001$5A1711$500000$5A1722";
    QTest::newRow("ten million twice") << "2$10000000$5A1711$10000000$5A1722";
    // 99999999999 is more than a 32-bit int can hold (2147483647) and must be refused, not wrapped
    // to some smaller count.
    QTest::newRow("beyond int") << "2$10000$5A1711$99999999999$5A1722";
    QTest::newRow("negative") << "2$-5$5A1711$2000$5A1722";
    // This row and the next two are spellings that a lenient number parser may take: a sign, a
    // leading blank, and Arabic digits, for which QChar::isDigit is true. Only the digits 0 to 9
    // are allowed.
    QTest::newRow("plus sign") << "2$+5$5A1711$2000$5A1722";
    QTest::newRow("blank before count") << "2$ 10000$5A1711$2000$5A1722";
    QTest::newRow("not ASCII digits") << QStringLiteral("2$١٠٠$5A1711$2000$5A1722");
    QTest::newRow("empty first salt") << "2$10000$$2000$5A1722";
    QTest::newRow("empty second salt") << "2$10000$5A1711$2000$";
    // Five hex digits do not make whole bytes.
    QTest::newRow("odd hex") << "2$10000$5A171$2000$5A1722";
    // QByteArray::fromHex skips characters that are not hex, so this G and the blank in the next
    // row would go unnoticed without a check of their own.
    QTest::newRow("not hex") << "2$10000$5A1711$2000$5G1722";
    QTest::newRow("blank in salt") << "2$10000$5A 711$2000$5A1722";
}

void TestSessionLogin::malformed_pbkdf2_challenge()
{
    QFETCH(QString, challenge);
    // Makes sure that the row carries the PBKDF2 marker. A broken challenge with that marker has
    // to throw and must not fall back to an MD5 response.
    QVERIFY(is_pbkdf2_challenge(challenge));
    QVERIFY_THROWS_EXCEPTION(ReplyError, parse_pbkdf2_challenge(challenge));
    QVERIFY_THROWS_EXCEPTION(ReplyError, login_response(challenge, QStringLiteral("x")));
}

void TestSessionLogin::login_response_picks_method_data()
{
    QTest::addColumn<QString>("challenge");
    QTest::newRow("router's MD5 challenge") << "44b750c0";
    // The marker is 2 followed by a dollar; a 2 alone also occurs as the first digit of an MD5
    // challenge.
    QTest::newRow("starts with 2") << "2a4b750c";
    // Five well-formed parts, but the first is 12, so the marker has to be matched at the very
    // start and not searched for.
    QTest::newRow("dollar later") << "12$10000$5A1711$2000$5A1722";
    QTest::newRow("empty") << "";
}

void TestSessionLogin::login_response_picks_method()
{
    QFETCH(QString, challenge);
    const QString password = QStringLiteral("pass€");
    QCOMPARE(login_response(challenge, password), get_md5_hash(challenge, password));
}

void TestSessionLogin::block_time_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("seconds");
    QTest::newRow("missing") << QString() << qint64(0);
    QTest::newRow("zero") << "0" << qint64(0);
    QTest::newRow("three") << "3" << qint64(3);
    QTest::newRow("blanks around") << " 60\n" << qint64(60);
    QTest::newRow("a day") << "86400" << qint64(86400);
    // Anything other than a whole number from zero up means no wait: -4 gives 0, and 2.5 gives 0
    // instead of being cut to 2.
    QTest::newRow("negative") << "-4" << qint64(0);
    QTest::newRow("fraction") << "2.5" << qint64(0);
    QTest::newRow("word") << "lange" << qint64(0);
}

void TestSessionLogin::block_time()
{
    QFETCH(QString, text);
    QFETCH(qint64, seconds);
    QCOMPARE(login_block_seconds(text), seconds);
}

void TestSessionLogin::login_reply_reading_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("sid");
    QTest::addColumn<std::optional<QString>>("challenge");
    QTest::addColumn<qint64>("block_seconds");
    // A reply without a Challenge element gives nullopt, while an empty element gives an empty
    // text; the optional keeps the two apart.
    const std::optional<QString> none;
    QTest::newRow("captured, logged in")
        << read_fixture("login_rsp_with_valid_sid.xml") << "0000000000000001"
        << std::optional<QString>(QStringLiteral("44b750c0")) << qint64(0);
    QTest::newRow("captured, PBKDF2 challenge")
        << read_fixture("login_rsp_without_valid_sid_pbkdf2.xml") << no_session_id
        << std::optional<QString>(QString::fromStdString(sim_pbkdf2_challenge)) << qint64(0);
    QTest::newRow("upper-case hex")
        << QByteArray("<SessionInfo><SID>0123456789ABCDEF</SID></SessionInfo>")
        << "0123456789ABCDEF" << none << qint64(0);
    // The entity is not declared anywhere. Reading must go on after it: the SID counts as none,
    // while the challenge ab and the block time 4 that follow are still taken.
    QTest::newRow("entity reference in SID")
        << QByteArray("<SessionInfo><SID>&lol9;</SID><Challenge>ab</Challenge>"
                      "<BlockTime>4</BlockTime></SessionInfo>")
        << no_session_id << std::optional<QString>(QStringLiteral("ab")) << qint64(4);
    QTest::newRow("empty SID and challenge")
        << QByteArray("<SessionInfo><SID/><Challenge/></SessionInfo>") << no_session_id
        << std::optional<QString>(QString()) << qint64(0);
    // Only direct children of the root count, so the Challenge inside x is passed over and the
    // reply has none.
    QTest::newRow("nested SID ignored")
        << QByteArray("<SessionInfo><SID>0000000000000000</SID><x><Challenge>c</Challenge></x>"
                      "</SessionInfo>")
        << no_session_id << none << qint64(0);
}

void TestSessionLogin::login_reply_reading()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, sid);
    QFETCH(std::optional<QString>, challenge);
    QFETCH(qint64, block_seconds);
    const LoginReply reply = read_login_reply(body);
    QCOMPARE(reply.sid, sid);
    QCOMPARE(reply.challenge, challenge);
    QCOMPARE(reply.block_seconds, block_seconds);
}

void TestSessionLogin::login_reply_rejects_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("HTML") << QByteArray("<html><body>Fehler");
    // A missing SID is an error, unlike the empty SID element above, which reads as no session.
    QTest::newRow("no SID") << QByteArray("<SessionInfo><Challenge>ab</Challenge></SessionInfo>");
    // The SID is well formed but sits two levels below the root, so it counts as missing.
    QTest::newRow("SID deeper") << QByteArray("<a><b><SID>0123456789abcdef</SID></b></a>");
}

void TestSessionLogin::login_reply_rejects()
{
    QFETCH(QByteArray, body);
    QVERIFY_THROWS_EXCEPTION(ReplyError, read_login_reply(body));
}

void TestSessionLogin::login_request_targets_are_exact_data()
{
    QTest::addColumn<Firmware>("firmware");
    QTest::addColumn<bool>("pbkdf2");
    // The response starts with the challenge's second salt or the challenge.
    QTest::addColumn<QString>("response_start");
    // Ends with the encoded dollar, so a response matches only if the salt stops exactly there.
    const QString salt2 = QStringLiteral("b9c232dea345233f5a893b2284931ac8%24");
    QTest::newRow("8.x, PBKDF2 challenge") << Firmware::v8x << true << salt2;
    QTest::newRow("7.5x, PBKDF2 challenge") << Firmware::v7_5x << true << salt2;
    QTest::newRow("before 7.24, MD5 challenge")
        << Firmware::old << false << QString::fromStdString(Options{}.challenge) + u'-';
}

// Both steps name version=2, whichever challenge the router sends; the
// response is computed by the simulator's own check.
void TestSessionLogin::login_request_targets_are_exact()
{
    QFETCH(Firmware, firmware);
    QFETCH(bool, pbkdf2);
    QFETCH(QString, response_start);
    Options options;
    options.firmware = firmware;
    // The blank, &, + and ü each need a different treatment in a form, and the simulator must get
    // the same name and password as the session below.
    options.user = "Anna M&+ü";
    options.password = "pass€";
    Simulator sim(options, "<scenario/>");
    sim.start();
    RouterSession session;
    use_test_router(session, sim.base_url());
    session.username = QStringLiteral("Anna M&+ü");
    session.password = QStringLiteral("pass€");
    std::ostringstream out;
    std::ostringstream err;

    const QString sid = request_session_id(session, capturing_io(out, err));

    QVERIFY(is_session_id(sid));
    const std::string response =
        pbkdf2 ? *routersim::expected_pbkdf2_response(options.pbkdf2_challenge, options.password)
               : routersim::expected_response(options.challenge, options.password);
    // Anna M&+ü turns into Anna+M%26%2B%C3%BC: the blank becomes a plus, so the real plus has to
    // be escaped.
    const QString step_2 = "/login_sid.lua?version=2&username=Anna+M%26%2B%C3%BC&response=";
    // The whole list is compared, so a third request or a changed order fails as well: first the
    // challenge is fetched, then the response is sent.
    QCOMPARE(request_targets(sim),
             QStringList({"/login_sid.lua?version=2",
                          step_2 + form_encode(QString::fromStdString(response))}));
    // The response above is computed from the challenge in the options; this line also ties its
    // start to the text given in the row.
    QVERIFY(request_targets(sim)[1].startsWith(step_2 + response_start));
    // A login that succeeds must print nothing to either stream.
    QCOMPARE(out.str() + err.str(), std::string());
}

// Runs without a GUI application, so no display is needed. The class with Q_OBJECT stands in this
// .cpp, which is why its moc output is included after it.
QTEST_GUILESS_MAIN(TestSessionLogin)
#include "test_session_login.moc"
