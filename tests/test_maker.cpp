/*
 * Clicks through the update check, the version box and the homepage and shop questions of the main
 * window, and tests the two feed parsers, version_number() and offered_version(), directly. The
 * update feed comes from a TLS server on loopback whose address and CA are written into
 * m_state.config, so the client code runs its real network path. Answers to message boxes are
 * queued in m_boxes before an entry is triggered, and opened addresses land in m_browser instead
 * of a browser. Certificates and URL handlers are set up once for the whole run, while settings
 * and recorded addresses are renewed before each test.
 */
#include "app/app_state.h"
#include "maker/maker_links.h"
#include "maker/update_feed.h"
#include "router/errors.h"
#include "router_sim.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "support/test_env.h"
#include "support/window_fixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QStringEncoder>
#include <QUrl>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Used both as the route FeedServer answers and as the path expected of the built-in feed address,
// so the two cannot drift apart.
const QString feed_path = QStringLiteral("/downloads/kivaro/kivaro.xml");
// The expected texts are the German ones, so they match only after initTestCase() has installed
// the translations.
const QString newer_text =
    QStringLiteral("Es gibt eine neuere Version. Möchten Sie die Homepage zum Download besuchen?");
const QString current_text = QStringLiteral("Sie haben die Aktuelle Version");
const QString shop_text =
    QStringLiteral("Möchten Sie uns jetzt mit einem Einkauf bei Amazon unterstützen?");
// Put on the status line by open_window(); finding it unchanged afterwards shows that an action
// left the status line alone.
const QString earlier_status = QStringLiteral("Kaffee Eingeschaltet");

// Chooses the certificate a FeedServer presents. The client is given only the CA behind trusted,
// so the other two must fail in the TLS handshake.
enum class Certificate
{
    trusted,
    other_ca,
    expired,
};

// The elements go in unescaped, so a caller can pass several of them, foreign ones or broken ones.
QByteArray feed_of(const QByteArray& windows_elements)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kivaro>" + windows_elements +
           "</kivaro>\n";
}

// The text is inserted as it stands, white space included, which lets rows test how blanks around
// a number are treated.
QByteArray windows(const QByteArray& version_text)
{
    return "<windows><version>" + version_text + "</version></windows>";
}

// A throw-away CA and server certificates for 127.0.0.1 (by address and by
// the name localhost), made with the
// openssl tool: one signed by the CA the client trusts, one by a CA it does
// not know, and one already expired.
class TestCertificates
{
public:
    // Returns false at the first step that fails. The three server certificates come from one
    // request and therefore share one key.
    bool make()
    {
        if (!m_dir.isValid())
            return false;
        QFile extensions(path(QStringLiteral("server.ext")));
        if (!extensions.open(QIODevice::WriteOnly))
            return false;
        // Clients match the host against subjectAltName, so both the address and the name used in
        // FeedServer::url() are listed.
        extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                         "extendedKeyUsage=serverAuth\n");
        // Closing flushes the text to disk before the openssl process reads the file.
        extensions.close();
        // Order matters: sign() reads the CA's .pem and .key and server.csr, so both CAs and the
        // request must exist first.
        return make_ca("ca") && make_ca("other_ca") && make_request() &&
               sign("server", "ca", "2") && sign("other_server", "other_ca", "2") &&
               sign("expired", "ca", "-1");
    }

    // Only the CA named "ca" is handed out, which is what makes certificates signed by other_ca
    // unknown to the client.
    QString ca_file() const { return path(QStringLiteral("ca.pem")); }
    // One key serves every value of Certificate, because make_request() creates it once and all
    // signing starts from that request.
    QString key_file() const { return path(QStringLiteral("server.key")); }
    QString certificate_file(Certificate which) const
    {
        // There is no default label, so a compiler can warn when an enumerator is added without a
        // case; trusted leaves the switch for the return below it.
        switch (which) {
        case Certificate::other_ca:
            return path(QStringLiteral("other_server.pem"));
        case Certificate::expired:
            return path(QStringLiteral("expired.pem"));
        case Certificate::trusted:
            break;
        }
        return path(QStringLiteral("server.pem"));
    }

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Runs one openssl command and blocks until it ends. A missing program, a run over 30 s, a
    // crash and a non-zero exit code all give false, with the output in the test log.
    bool openssl(const QStringList& arguments)
    {
        QProcess process;
        // The commands name their files without a directory, such as "server.csr", so they must
        // run inside the temporary directory.
        process.setWorkingDirectory(m_dir.path());
        // openssl reports errors on standard error; merging the channels lets the warning below
        // show them.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("openssl"), arguments);
        // The exit status is tested before the exit code, since the code has no meaning after a
        // crash.
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            qWarning(
                "openssl %s: %s", qPrintable(arguments.join(u' ')), process.readAll().constData());
            return false;
        }
        return true;
    }

    // The arguments make a fresh key and write it to name.key. With -nodes it stays unencrypted,
    // so neither openssl nor the server has to ask for a passphrase.
    static QStringList new_key(const QString& name)
    {
        return {"-newkey",
                "ec",
                "-pkeyopt",
                "ec_paramgen_curve:prime256v1",
                "-nodes",
                "-keyout",
                name + ".key"};
    }

    // Makes a self-signed certificate: "ca" yields ca.key and ca.pem. Verifiers accept it as an
    // issuer because of CA:TRUE and keyCertSign.
    bool make_ca(const QString& name)
    {
        return openssl(QStringList{"req", "-x509"} + new_key(name) +
                       QStringList{"-out",
                                   name + ".pem",
                                   "-days",
                                   "2",
                                   "-subj",
                                   "/CN=Kivaro test " + name,
                                   "-addext",
                                   "basicConstraints=critical,CA:TRUE",
                                   "-addext",
                                   "keyUsage=critical,keyCertSign"});
    }

    // Writes server.key and server.csr. The host names that count are added later by sign() from
    // server.ext, not taken from this subject.
    bool make_request()
    {
        return openssl(QStringList{"req", "-new"} + new_key("server") +
                       QStringList{"-out", "server.csr", "-subj", "/CN=127.0.0.1"});
    }

    // Negative days give a certificate whose end lies before its start.
    bool sign(const QString& name, const QString& ca, const QString& days)
    {
        // The fixed serial number spares openssl a serial file. The "-1" that make() passes puts
        // the end a day before now, so the certificate is expired as soon as it exists.
        return openssl({"x509",
                        "-req",
                        "-in",
                        "server.csr",
                        "-CA",
                        ca + ".pem",
                        "-CAkey",
                        ca + ".key",
                        "-set_serial",
                        "7",
                        "-days",
                        days,
                        "-extfile",
                        "server.ext",
                        "-out",
                        name + ".pem"});
    }

    // Removes the directory when destroyed, so the files last as long as this object, which the
    // test class holds for the whole run.
    QTemporaryDir m_dir;
};

// The maker's server: serves the update feed over HTTPS on 127.0.0.1 from
// its own thread, and stops when the object goes.
class FeedServer
{
public:
    // Returns with the server running, or early with valid() false and no thread started when the
    // certificate cannot be loaded or no port can be bound.
    FeedServer(const QString& certificate, const QString& key)
        : m_server(certificate.toLocal8Bit().constData(), key.toLocal8Bit().constData())
    {
        // The handler runs on the server's side while the test thread calls serve() or
        // stay_silent(), hence the mutex around the answer.
        m_server.Get(
            feed_path.toStdString(),
            [this](const httplib::Request&, httplib::Response& response) { answer(response); });
        if (!m_server.is_valid())
            return;
        // The system picks a free port, so test programs running at the same time do not collide;
        // url() passes the number on.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        if (m_port <= 0)
            return;
        // listen_after_bind() blocks until the server is stopped, so it needs a thread of its own.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Waiting here means that a client can connect, and the destructor can stop the server, as
        // soon as the constructor has returned.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // First wakes a handler held by stay_silent(), then stops and joins. Without the wake-up the
    // join could wait for the rest of the handler's 20 s.
    ~FeedServer()
    {
        {
            // Setting the flag under the lock keeps the change from falling between the handler's
            // test of it and its sleep, where the notification would be lost.
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        // No thread exists if the constructor returned early.
        if (!m_thread.joinable())
            return;
        m_server.stop();
        // The thread uses this object's members, and destroying a std::thread that is still
        // joinable ends the program.
        m_thread.join();
    }
    // The route and the thread hold this object's address, so it must not be copied.
    FeedServer(const FeedServer&) = delete;
    FeedServer& operator=(const FeedServer&) = delete;

    bool valid() const { return m_server.is_valid() && m_port > 0; }
    // By name: libcurl's Schannel, as on Windows, matches no certificate to an address.
    QString url() const { return QStringLiteral("https://localhost:%1").arg(m_port) + feed_path; }

    // Replaces status and body together under the lock, so no request sees one without the other.
    // Until the first call the answer is 200 with an empty body.
    void serve(int status, const QByteArray& body)
    {
        std::lock_guard lock(m_mutex);
        m_status = status;
        m_body = body.toStdString();
    }
    // Requests are taken but never answered, until the server stops.
    void stay_silent()
    {
        std::lock_guard lock(m_mutex);
        m_silent = true;
    }

private:
    void answer(httplib::Response& response)
    {
        // A unique_lock, because waiting has to release the mutex; otherwise the destructor could
        // not set m_stopping.
        std::unique_lock lock(m_mutex);
        if (m_silent) {
            // The 20 s outlast both the client's 5 s timeout and the test's 10 s limit, so the
            // client has to give up by itself. The predicate ignores spurious wake-ups and returns
            // at once if stopping has already begun.
            m_wake.wait_for(lock, std::chrono::seconds(20), [this] { return m_stopping; });
            return;
        }
        response.status = m_status;
        response.set_content(m_body, "application/xml");
    }

    httplib::SSLServer m_server;
    // Written only in the constructor; stays 0 or below when there is no bound port.
    int m_port = 0;
    std::thread m_thread;
    // Guards m_stopping, m_silent, m_status and m_body, which the test thread writes and the
    // handler reads.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    bool m_silent = false;
    int m_status = 200;
    std::string m_body;
};

// Takes the place of the web browser.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // Kept in the order of opening and never merged, so a page opened twice shows up as two
    // entries.
    QList<QUrl> urls;

public slots:
    // QDesktopServices calls this by its name, so it must stay a slot named "open" taking one
    // QUrl.
    void open(const QUrl& url) { urls.append(url); }
};

// Qt marks the mnemonic with "&"; the user sees the text without it.
QStringList shown_texts(const QStringList& texts)
{
    // "&Ja" becomes "Ja". Each text is copied first because remove() changes the string in place.
    QStringList shown;
    for (const QString& text : texts)
        shown.append(QString(text).remove(u'&'));
    return shown;
}

// Activates a menu action or, if there is none of that name, a button anywhere below the main
// window. A missing or disabled one gives false, since Qt would silently ignore the click and the
// test would then fail in a less obvious place.
bool trigger(const AppState& state, const QString& object_name)
{
    if (auto* action = state.app->findChild<QAction*>(object_name)) {
        if (!action->isEnabled())
            return false;
        // The tests look at boxes and opened addresses right after this returns, so they count on
        // the whole action being done by then.
        action->trigger();
        return true;
    }
    auto* button = state.app->findChild<QAbstractButton*>(object_name);
    if (!button || !button->isEnabled())
        return false;
    button->click();
    return true;
}

} // namespace

// Lets QtTest carry the enum through a data column and QFETCH; it has to stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Certificate)

class TestMaker : public WindowFixture
{
    Q_OBJECT

private slots:
    // QtTest knows these four names: the TestCase pair runs once per program, init() and cleanup()
    // around each test function and each of its data rows.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // A slot ending in _data is not a test but supplies the rows for the slot of the same name
    // without the ending.
    void addresses_keep_fixed_parts();
    void version_number_reads_decimals_data();
    void version_number_reads_decimals();
    void version_number_rejects_data();
    void version_number_rejects();
    void offered_version_reads_feed_data();
    void offered_version_reads_feed();
    void offered_version_rejects_data();
    void offered_version_rejects();

    void update_check_compares_versions_data();
    void update_check_compares_versions();
    void update_check_failures_show_nothing_data();
    void update_check_failures_show_nothing();
    void questions_open_only_on_yes_data();
    void questions_open_only_on_yes();
    void version_box_shows_two_decimals_data();
    void version_box_shows_two_decimals();
    void all_four_work_after_refused_login();
    void no_browser_says_so();

private:
    void open_window();
    // The caller must keep the returned pointer for the whole test, because dropping it stops the
    // server.
    std::unique_ptr<FeedServer> start_feed(Certificate certificate = Certificate::trusted);

    TestCertificates m_certificates;
    // One object for all tests, registered as URL handler from initTestCase() to
    // cleanupTestCase().
    UrlCatcher m_browser;
};

void TestMaker::initTestCase()
{
    // Box texts and button labels are compared in German, "Ja" and "Nein" among them.
    install_german_translations(*qApp);
    // The test server must be reached directly whatever proxy the machine has.
    qputenv("no_proxy", "127.0.0.1,localhost");
    // A failure in initTestCase() makes QtTest skip all tests, so none runs without certificates.
    QVERIFY(m_certificates.make());
    // Handlers belong to one scheme each, so both are needed to keep a real browser from starting.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
}

void TestMaker::cleanupTestCase()
{
    // Qt must not keep a handler that points to m_browser once the test object is gone.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void TestMaker::init()
{
    start_fresh();
    // The client's trust is limited to the throw-away CA, which both the good and the rejected
    // certificates depend on.
    m_state.config.feed_ca_file = m_certificates.ca_file();
    // Short enough for the silent feed to end well within its 10 s, long
    // enough for a TLS handshake under Wine with the other tests running.
    m_state.config.inactivity_timeout_seconds = 5;
    m_state.config.connect_timeout_seconds = 5;
    // m_browser outlives the single test, so addresses from an earlier one must go.
    m_browser.urls.clear();
}

void TestMaker::cleanup()
{
    finish();
}

void TestMaker::open_window()
{
    build_window(m_state);
    set_status_text(m_state.work, earlier_status);
    m_state.app->show();
}

// Points the configuration at a new server. Tests call this after open_window(), so the update
// check has to read the address when it is triggered, not when the window is built.
std::unique_ptr<FeedServer> TestMaker::start_feed(Certificate certificate)
{
    auto server = std::make_unique<FeedServer>(m_certificates.certificate_file(certificate),
                                               m_certificates.key_file());
    m_state.config.update_feed_url = server->url();
    return server;
}

// Pins scheme, path and query of the built-in addresses but leaves the host open, apart from its
// not being empty.
void TestMaker::addresses_keep_fixed_parts()
{
    const Config config = default_config();
    const QList<std::pair<QString, QString>> addresses = {
        {config.update_feed_url, feed_path},
        {config.download_page_url, QStringLiteral("/kivaro")},
        {config.homepage_url, QStringLiteral("/")},
        {config.shop_url, QStringLiteral("/b")},
    };
    for (const auto& [address, path] : addresses) {
        const QUrl url(address, QUrl::StrictMode);
        QVERIFY2(url.isValid(), qPrintable(address));
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QVERIFY(!url.host().isEmpty());
        QCOMPARE(url.path(), path);
    }
    QCOMPARE(QUrl(config.shop_url).query(),
             QStringLiteral("tag=merovia-21&linkCode=ur1&node=355007011"));
    // Rows further down rest on this value: 0.41 must count as newer and 0.4 as current.
    QCOMPARE(config.version, 0.4);
}

void TestMaker::version_number_reads_decimals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("plain") << "0.41" << 0.41;
    QTest::newRow("blanks and line end") << " 1.0\n" << 1.0;
    QTest::newRow("tab, CR LF") << "\t0.10\r\n" << 0.1;
    QTest::newRow("no fraction") << "2" << 2.0;
    QTest::newRow("leading zeros") << "007.50" << 7.5;
}

void TestMaker::version_number_reads_decimals()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    // QCOMPARE treats doubles as equal when they differ only by rounding.
    QCOMPARE(version_number(text), expected);
}

// Together the rows allow only digits with an optional point and more digits. General number
// parsers would take several of these, for instance "1e3" as 1000, or "inf".
void TestMaker::version_number_rejects_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks only") << "  \n";
    QTest::newRow("trailing letters") << "1.0abc";
    QTest::newRow("word") << "neu";
    QTest::newRow("comma") << "0,5";
    QTest::newRow("blank inside") << "1 .0";
    QTest::newRow("two points") << "1.0.1";
    QTest::newRow("point without fraction") << "1.";
    QTest::newRow("fraction without integer") << ".5";
    QTest::newRow("exponent") << "1e3";
    QTest::newRow("sign") << "-1.0";
    QTest::newRow("hex") << "0x10";
    QTest::newRow("infinity") << "inf";
    // Digits of another script are refused too, even though Unicode classes them as decimal
    // digits.
    QTest::newRow("other digits") << QStringLiteral("١٫٥");
}

void TestMaker::version_number_rejects()
{
    QFETCH(QString, text);
    // Passes only if a ReplyError is thrown; no exception or one of another type fails.
    QVERIFY_THROWS_EXCEPTION(ReplyError, version_number(text));
}

void TestMaker::offered_version_reads_feed_data()
{
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<double>("expected");
    // The raw version texts handed to the callback, in document order, which shows what was read
    // besides the final result.
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("one windows") << feed_of(windows("0.41")) << 0.41 << QStringList{"0.41"};
    // Both texts are reported, 0.5 and then 0.3, but the result is 0.3: position decides, not
    // size.
    QTest::newRow("last windows wins")
        << feed_of(windows("0.5") + windows("0.3")) << 0.3 << QStringList{"0.5", "0.3"};
    QTest::newRow("first version only")
        << feed_of("<windows><version>0.3</version><version>0.9</version></windows>") << 0.3
        << QStringList{"0.3"};
    // Only windows elements directly below the root count, so 0.9 is neither returned nor
    // reported.
    QTest::newRow("nested windows ignored")
        << feed_of(windows("0.3") + "<linux>" + windows("0.9") + "</linux>") << 0.3
        << QStringList{"0.3"};
    QTest::newRow("other children ignored")
        << feed_of("<linux><version>2.0</version></linux>" + windows("0.2") + "<notes>0.9</notes>")
        << 0.2 << QStringList{"0.2"};
    QTest::newRow("version after other child")
        << feed_of("<windows><date>2024</date><version>0.5</version></windows>") << 0.5
        << QStringList{"0.5"};
    // The callback gets the text with its blanks and line ends, while the number is read without
    // them.
    QTest::newRow("white space kept in text")
        << feed_of(windows("\n  0.41 \n")) << 0.41 << QStringList{"\n  0.41 \n"};
    QTest::newRow("any root name")
        << QByteArray("<x>" + windows("1.0") + "</x>") << 1.0 << QStringList{"1.0"};
    // The encoder writes a byte order mark first, and the umlauts make sure the declared encoding
    // is really decoded.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray utf16_feed =
        utf16(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><kivaro name=\"Größe\">"
                             "<windows><version>0.7</version></windows></kivaro>"));
    QTest::newRow("UTF-16 as declared") << utf16_feed << 0.7 << QStringList{"0.7"};
}

void TestMaker::offered_version_reads_feed()
{
    QFETCH(QByteArray, feed);
    QFETCH(double, expected);
    QFETCH(QStringList, texts);
    QStringList seen;
    // offered_version() fills seen during this comparison, so the texts can only be checked after
    // it.
    QCOMPARE(offered_version(feed, [&seen](const QString& text) { seen.append(text); }), expected);
    QCOMPARE(seen, texts);
}

void TestMaker::offered_version_rejects_data()
{
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("not XML") << QByteArray("<html><body>Not found") << QStringList{};
    QTest::newRow("empty body") << QByteArray() << QStringList{};
    QTest::newRow("no windows") << feed_of("<linux><version>1.0</version></linux>")
                                << QStringList{};
    QTest::newRow("only nested windows")
        << feed_of("<downloads>" + windows("1.0") + "</downloads>") << QStringList{};
    QTest::newRow("windows without version")
        << feed_of("<windows><release>1.0</release></windows>") << QStringList{};
    // An empty version reports no text, whereas a blank one below reports " " before it fails as a
    // number.
    QTest::newRow("empty version") << feed_of("<windows><version/></windows>") << QStringList{};
    QTest::newRow("version holds only an element")
        << feed_of("<windows><version><b>1.0</b></version></windows>") << QStringList{};
    QTest::newRow("not a number") << feed_of(windows("1.0abc")) << QStringList{"1.0abc"};
    QTest::newRow("blank version") << feed_of(windows(" ")) << QStringList{" "};
    // Reading stops at "neu", so the valid 1.0 behind it is never reported.
    QTest::newRow("first invalid ends it")
        << feed_of(windows("neu") + windows("1.0")) << QStringList{"neu"};
    // A good 0.3 does not rescue the feed: the later windows element without a version rejects it
    // as a whole.
    QTest::newRow("later one invalid")
        << feed_of(windows("0.3") + "<windows/>") << QStringList{"0.3"};
}

void TestMaker::offered_version_rejects()
{
    QFETCH(QByteArray, feed);
    QFETCH(QStringList, texts);
    QStringList seen;
    QVERIFY_THROWS_EXCEPTION(
        ReplyError, offered_version(feed, [&seen](const QString& text) { seen.append(text); }));
    QCOMPARE(seen, texts);
}

void TestMaker::update_check_compares_versions_data()
{
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<bool>("newer");
    QTest::addColumn<QString>("found");
    // An equal version is not newer, and it is shown with at least two decimals, so 0.4 appears as
    // "0.40".
    QTest::newRow("same 0.4") << feed_of(windows("0.4")) << false << "0.40";
    QTest::newRow("same 0.40") << feed_of(windows("0.40")) << false << "0.40";
    QTest::newRow("0.41") << feed_of(windows("0.41")) << true << "0.41";
    QTest::newRow("1.0") << feed_of(windows("1.0")) << true << "1.00";
    // Versions compare as decimal numbers: 0.10 is less than 0.4, though comparing the parts after
    // the point as whole numbers would put 10 above 4.
    QTest::newRow("0.10 is older") << feed_of(windows("0.10")) << false << "0.10";
    QTest::newRow("0.5 then 0.3") << feed_of(windows("0.5") + windows("0.3")) << false << "0.30";
    QTest::newRow("0.3 then 0.5") << feed_of(windows("0.3") + windows("0.5")) << true << "0.50";
    QTest::newRow("blanks around") << feed_of(windows("  0.5  ")) << true << "0.50";
    QTest::newRow("line ends around") << feed_of(windows("\n0.41\n")) << true << "0.41";
    // Two decimals are the minimum, not a limit, so 0.415 keeps its third digit.
    QTest::newRow("three decimals") << feed_of(windows("0.415")) << true << "0.415";
    QTest::newRow("newer only nested")
        << feed_of(windows("0.4") + "<beta>" + windows("9.0") + "</beta>") << false << "0.40";
}

void TestMaker::update_check_compares_versions()
{
    QFETCH(QByteArray, feed);
    QFETCH(bool, newer);
    QFETCH(QString, found);
    open_window();
    const auto server = start_feed();
    QVERIFY(server->valid());
    server->serve(200, feed);
    // Queued before the trigger because the box is opened and answered while trigger() is still
    // running. The newer case answers No, so no row here may open a page.
    m_boxes.answer_next(newer ? QMessageBox::No : QMessageBox::Ok);

    QVERIFY(trigger(m_state, QStringLiteral("update_action")));

    QCOMPARE(m_boxes.seen().size(), 1);
    const BoxAnswers::SeenBox& box = m_boxes.seen().constFirst();
    QCOMPARE(box.title, QStringLiteral("Update"));
    QCOMPARE(box.text,
             (newer ? newer_text : current_text) + QStringLiteral("\n\nGefunden: Version ") +
                 found);
    QCOMPARE(box.icon, newer ? QMessageBox::Question : QMessageBox::Information);
    // With plain text Qt shows any markup in the message literally instead of rendering it.
    QCOMPARE(box.text_format, Qt::PlainText);
    QCOMPARE(shown_texts(box.button_texts),
             newer ? QStringList({"Ja", "Nein"}) : QStringList({"OK"}));
    QVERIFY(m_browser.urls.isEmpty());
    // A check that succeeds writes nothing to the error log, whichever version it finds.
    QCOMPARE(m_err.str(), std::string());
    QCOMPARE(m_state.work.status_info_label->text(), earlier_status);
}

void TestMaker::update_check_failures_show_nothing_data()
{
    QTest::addColumn<Certificate>("certificate");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<bool>("silent");
    // The HTTP, certificate and silence rows carry a feed offering 1.0, so a check that overlooked
    // the failure would show a box and be caught.
    const QByteArray newer = feed_of(windows("1.0"));
    const Certificate trusted = Certificate::trusted;
    QTest::newRow("not XML") << trusted << 200 << QByteArray("<html>Wartung") << false;
    QTest::newRow("no windows") << trusted << 200 << feed_of("<mac/>") << false;
    QTest::newRow("nested windows only")
        << trusted << 200 << feed_of("<all>" + windows("1.0") + "</all>") << false;
    QTest::newRow("version without text")
        << trusted << 200 << feed_of("<windows><version></version></windows>") << false;
    QTest::newRow("not a number") << trusted << 200 << feed_of(windows("1.0abc")) << false;
    QTest::newRow("invalid before valid")
        << trusted << 200 << feed_of(windows("x") + windows("1.0")) << false;
    QTest::newRow("HTTP 500") << trusted << 500 << newer << false;
    QTest::newRow("HTTP 404") << trusted << 404 << newer << false;
    QTest::newRow("certificate of another CA") << Certificate::other_ca << 200 << newer << false;
    QTest::newRow("expired certificate") << Certificate::expired << 200 << newer << false;
    QTest::newRow("server never answers") << trusted << 200 << newer << true;
}

void TestMaker::update_check_failures_show_nothing()
{
    QFETCH(Certificate, certificate);
    QFETCH(int, status);
    QFETCH(QByteArray, feed);
    QFETCH(bool, silent);
    open_window();
    const auto server = start_feed(certificate);
    // Holds for the rejected certificates too: they match their key, so the server starts and it
    // is the client that refuses.
    QVERIFY(server->valid());
    server->serve(status, feed);
    if (silent)
        server->stay_silent();

    // trigger() returns only when the check is over, so the clock measures the whole check,
    // including the 5 s timeout of the silent row.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(trigger(m_state, QStringLiteral("update_action")));

    QVERIFY(clock.elapsed() < 10000);
    QVERIFY(m_boxes.seen().isEmpty());
    QVERIFY(m_browser.urls.isEmpty());
    // The user sees nothing, but each failure leaves exactly one line in the log.
    QCOMPARE(line_count(m_err), 1);
    QCOMPARE(m_state.work.status_info_label->text(), earlier_status);
}

void TestMaker::questions_open_only_on_yes_data()
{
    const Config config = default_config();
    const QString homepage_text = QStringLiteral("Möchten Sie die Hersteller Homepage ") +
                                  config.homepage_url + QStringLiteral(" in Ihrem Browser öffnen?");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // An empty string means that no page may be opened.
    QTest::addColumn<QString>("opened");
    const auto yes = QMessageBox::Yes;
    const auto no = QMessageBox::No;
    // Matches the 0.41 that the test function serves for every row.
    const QString update_text = newer_text + QStringLiteral("\n\nGefunden: Version 0.41");
    QTest::newRow("update, yes") << "update_action" << yes << "Update" << update_text
                                 << config.download_page_url;
    QTest::newRow("update, no") << "update_action" << no << "Update" << update_text << QString();
    QTest::newRow("homepage, yes")
        << "homepage_action" << yes << "Info" << homepage_text << config.homepage_url;
    QTest::newRow("homepage, no") << "homepage_action" << no << "Info" << homepage_text
                                  << QString();
    QTest::newRow("support, yes") << "amazon_button" << yes << "Einkauf bei Amazon" << shop_text
                                  << config.shop_url;
    QTest::newRow("support, no") << "amazon_button" << no << "Einkauf bei Amazon" << shop_text
                                 << QString();
}

void TestMaker::questions_open_only_on_yes()
{
    QFETCH(QString, entry);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, opened);
    open_window();
    const auto server = start_feed();
    server->serve(200, feed_of(windows("0.41")));
    m_boxes.answer_next(answer);

    QVERIFY(trigger(m_state, entry));

    QCOMPARE(m_boxes.seen().size(), 1);
    const BoxAnswers::SeenBox& box = m_boxes.seen().constFirst();
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
    QCOMPARE(box.icon, QMessageBox::Question);
    QCOMPARE(box.text_format, Qt::PlainText);
    QCOMPARE(shown_texts(box.button_texts), QStringList({"Ja", "Nein"}));
    const QList<QUrl> expected =
        opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened, QUrl::StrictMode)};
    // Comparing whole lists also catches a page opened twice or opened after No.
    QCOMPARE(m_browser.urls, expected);
    // QUrl equality works on parsed parts; comparing the encoded text as well shows that the
    // address arrived character for character.
    if (!opened.isEmpty())
        QCOMPARE(m_browser.urls.constFirst().toString(QUrl::FullyEncoded), opened);
    QCOMPARE(m_err.str(), std::string());
    QCOMPARE(m_state.work.status_info_label->text(), earlier_status);
}

void TestMaker::version_box_shows_two_decimals_data()
{
    QTest::addColumn<double>("version");
    QTest::addColumn<QString>("text");
    // Takes the built-in version, so 0.4 has to appear as "0.40".
    QTest::newRow("shipped 0.4") << default_config().version << "Version: 0.40";
    QTest::newRow("two decimals") << 0.41 << "Version: 0.41";
    QTest::newRow("whole number") << 1.0 << "Version: 1.00";
}

void TestMaker::version_box_shows_two_decimals()
{
    QFETCH(double, version);
    QFETCH(QString, text);
    // Set after init() has prepared the state and before the window is built.
    m_state.config.version = version;
    open_window();
    m_boxes.answer_next(QMessageBox::Ok);

    QVERIFY(trigger(m_state, QStringLiteral("version_action")));

    QCOMPARE(m_boxes.seen().size(), 1);
    const BoxAnswers::SeenBox& box = m_boxes.seen().constFirst();
    QCOMPARE(box.title, QStringLiteral("Info"));
    QCOMPARE(box.text, text);
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(shown_texts(box.button_texts), QStringList({"OK"}));
    QVERIFY(m_browser.urls.isEmpty());
}

void TestMaker::all_four_work_after_refused_login()
{
    routersim::Options refusing;
    // The simulator expects this password, so the login during start-up is refused.
    refusing.password = "anders";
    routersim::Simulator router(refusing,
                                "<scenario><devicelist version=\"1\"/>"
                                "<templatelist version=\"1\"/></scenario>");
    router.start();
    use_test_router(m_state, router.base_url(), m_out, m_err);
    const auto server = start_feed();
    server->serve(200, feed_of(windows("0.5")));
    // One answer per box in order: OK for the box at start-up, Yes for the update, OK for the
    // version, Yes for the homepage and Yes for the shop.
    for (const QMessageBox::StandardButton answer :
         {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Yes})
        m_boxes.answer_next(answer);
    // Takes the place of open_window() here: the window searched by trigger() has to come from the
    // real start-up, even though the login fails.
    run_startup(m_state);
    QCOMPARE(m_state.router.sid, no_session_id);
    QCOMPARE(m_boxes.seen().size(), 1);
    // Start-up may log the refused login; keeping that text allows the last check to show that the
    // four entries added nothing.
    const std::string errors_at_start = m_err.str();

    // Must stay in the order of the queued answers, or a question would receive the OK meant for
    // an information box.
    for (const char* entry :
         {"update_action", "version_action", "homepage_action", "amazon_button"})
        QVERIFY2(trigger(m_state, QLatin1String(entry)), entry);

    QStringList titles;
    for (const BoxAnswers::SeenBox& box : m_boxes.seen())
        titles.append(box.title);
    QCOMPARE(titles, QStringList({"Info", "Update", "Info", "Info", "Einkauf bei Amazon"}));
    QCOMPARE(m_boxes.seen()[1].text, newer_text + QStringLiteral("\n\nGefunden: Version 0.50"));
    QCOMPARE(m_boxes.seen()[2].text, QStringLiteral("Version: 0.40"));
    const Config config = default_config();
    // Three addresses for four entries, because the version box opens no page.
    QCOMPARE(m_browser.urls,
             QList<QUrl>({QUrl(config.download_page_url, QUrl::StrictMode),
                          QUrl(config.homepage_url, QUrl::StrictMode),
                          QUrl(config.shop_url, QUrl::StrictMode)}));
    QCOMPARE(m_err.str(), errors_at_start);
}

// Without a browser to hand the page to, Qt only warns in English on
// standard error; the user gets a box with the address and the log a line.
void TestMaker::no_browser_says_so()
{
    // Removing only the https handler is enough, since the homepage address uses that scheme.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    open_window();
    // Yes answers the homepage question, OK closes the box that follows when no browser opens.
    m_boxes.answer_next(QMessageBox::Yes);
    m_boxes.answer_next(QMessageBox::Ok);

    QVERIFY(trigger(m_state, QStringLiteral("homepage_action")));
    // Put back before the comparisons below, since each of them leaves the function when it fails
    // and later tests need the handler.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");

    QCOMPARE(m_boxes.seen().size(), 2);
    const BoxAnswers::SeenBox& box = m_boxes.seen().constLast();
    QCOMPARE(box.title, QStringLiteral("Kein Webbrowser"));
    QCOMPARE(box.text,
             QStringLiteral("Kivaro konnte keinen Webbrowser öffnen. Bitte öffnen Sie diese "
                            "Adresse selbst:\n") +
                 m_state.config.homepage_url);
    QCOMPARE(box.icon, QMessageBox::Information);
    QVERIFY(m_browser.urls.isEmpty());
    // trimmed() drops the line end, so the log must hold this one message and nothing else.
    QCOMPARE(text_of(m_err).trimmed(),
             QStringLiteral("no web browser could open ") + m_state.config.homepage_url);
}

// Supplies main() with the application object that qApp refers to. The .moc include after it is
// needed because classes with Q_OBJECT are defined in a source file rather than a header.
QTEST_MAIN(TestMaker)
#include "test_maker.moc"
