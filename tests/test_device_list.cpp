/*
 * Reads device lists from a simulated router through the router library and compares what the
 * reader hands on, with no window involved. A test sets a Fault that makes the simulator answer
 * getdevicelistinfos with a chosen body; read_list then starts the simulator, logs a new session
 * in and turns each ListedDevice into one line of text. The lines are compared as a whole, so
 * their order counts as well as their content. The last test needs no router and looks product
 * names up directly.
 */
#include "router/device_list.h"
#include "router/errors.h"
#include "router_sim.h"
#include "support/router_support.h"

#include <QtTest>

#include <sstream>

using routersim::Fault;
using routersim::Options;
using routersim::Simulator;

namespace {

const QString fritzos_8 = QStringLiteral("../router-replies-fritzos-8/");

// "name, identifier, product, state" of each device handed on; "by kind"
// for a device no product accepts.
QString listed_text(const ListedDevice& listed)
{
    // A product goes by the first of its names, so a plug with a newer name still reads FRITZ!DECT
    // 200. A state that is not set reads "-", which keeps it apart from an empty one.
    return QStringList({listed.record.name,
                        listed.record.ain,
                        listed.product ? listed.product->names.front() : QStringLiteral("by kind"),
                        listed.state.value_or(QStringLiteral("-"))})
        .join(QStringLiteral(", "));
}

} // namespace

// The device list as the router library reads it from captured replies,
// without a window: which devices get an entry, and their state.
class TestDeviceList : public QObject
{
    Q_OBJECT

private slots:
    void listed_devices_data();
    void listed_devices();
    void unreadable_device_ends_the_list();
    void list_longer_than_a_router_keeps_is_cut();
    void product_names_compare_exactly_data();
    void product_names_compare_exactly();

private:
    // Appends to `listed` as devices arrive, so the ones read before an exception stay with the
    // caller; a returned list would be lost with the throw.
    void read_list(Simulator& sim, QStringList& listed);

    // Qt Test runs all slots on one object, so text written during one test can still be here in a
    // later one. A test that provokes diagnostics belongs after those that expect m_err to be
    // empty.
    std::ostringstream m_out;
    std::ostringstream m_err;
};

void TestDeviceList::read_list(Simulator& sim, QStringList& listed)
{
    // The simulator has to run first: the session is pointed at it, and the login already talks to
    // it.
    sim.start();
    RouterSession session;
    use_test_router(session, sim.base_url());
    const RouterIo io = capturing_io(m_out, m_err);
    log_in(session, io, sim);
    read_device_list(
        session, io, [&listed](const ListedDevice& device) { listed.append(listed_text(device)); });
}

void TestDeviceList::listed_devices_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("listed");
    // The repeater and the group match no product and read "by kind". A product is not needed for
    // a state: the group has one, while the thermostat has a product and no state.
    QTest::newRow("repeater and group by kind, in list order")
        << "base/device_list.xml"
        << QStringList({"Steckdose, 08761 0000434, FRITZ!DECT 200, 1",
                        "FRITZ!DECT Rep 100 #1, 08761 1048079, by kind, -",
                        "Badezimmer, 11959 0171328, Comet DECT, -",
                        "Fenster, 05333 0077045-1, HAN-FUN, -",
                        "Gruppe, 65:3A:18-900, by kind, 1"});
    QTest::newRow("8.01, renamed products, absent lamp, heating group")
        << fritzos_8 + "device_list_fritzos_8_01_renamed.xml"
        << QStringList({"3D-Drucker, 11630 0053205, FRITZ!DECT 200, 0",
                        QStringLiteral("Bewässerung, 08761 0255180, FRITZ!DECT 200, 0"),
                        "Wohnzimmer, 11959 0285464, Comet DECT, -",
                        QStringLiteral("Küche, 11959 0241784, Comet DECT, -"),
                        QStringLiteral("Büro, 11959 0286152, Comet DECT, -"),
                        QStringLiteral("WZ+Küche, grp281618-3CEC92B08, by kind, -")});
    QTest::newRow("base unit of a HAN-FUN plug hidden")
        << "switch/device_list.xml"
        << QStringList({"Steckdose, 08761 0000434, FRITZ!DECT 200, 1",
                        "Telekom Steckdose, 11324 0716524-1, HAN-FUN, -"});
}

// State requests fail here, so every state comes from the list itself.
void TestDeviceList::listed_devices()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, listed);
    Simulator sim(Options{}, "<scenario/>");
    sim.set_fault("getdevicelistinfos",
                  Fault{200, read_fixture(fixture).toStdString(), false, false});
    sim.set_fault("getdeviceinfos", Fault{500, "", false, false});

    QStringList read;
    read_list(sim, read);
    QCOMPARE(read, listed);
    // The refused state requests leave no diagnostic, since the list could supply the state.
    QCOMPARE(m_err.str(), std::string());
}

// The devices before an element that cannot be read are handed on; then
// the reading ends.
void TestDeviceList::unreadable_device_ends_the_list()
{
    // The second device has an identifier, a product and a present element but no name, and that
    // makes it unreadable.
    const std::string list =
        "<devicelist><device identifier=\"1\" productname=\"FRITZ!DECT 301\"><present>1</present>"
        "<name>Erste</name></device><device identifier=\"2\" productname=\"FRITZ!DECT 301\">"
        "<present>1</present></device></devicelist>";
    Simulator sim(Options{}, "<scenario/>");
    sim.set_fault("getdevicelistinfos", Fault{200, list, false, false});
    QStringList listed;
    QVERIFY_THROWS_EXCEPTION(ReplyError, read_list(sim, listed));
    QCOMPARE(listed, QStringList({"Erste, 1, FRITZ!DECT 301, -"}));
}

// A list of 100,000 thermostats would build as many menus; what no router
// lists is left out, with one line that says how much.
void TestDeviceList::list_longer_than_a_router_keeps_is_cut()
{
    std::string list = "<devicelist>";
    for (int n = 0; n < 100000; ++n)
        list += "<device identifier=\"" + std::to_string(n) +
                "\" productname=\"FRITZ!DECT 301\"><present>1</present><name>H" +
                std::to_string(n) + "</name></device>";
    list += "</devicelist>";
    Simulator sim(Options{}, "<scenario/>");
    sim.set_fault("getdevicelistinfos", Fault{200, list, false, false});

    QStringList listed;
    read_list(sim, listed);

    // Names count from 0, so with 1000 entries kept the last one is H999, and 100000 - 1000 =
    // 99000 are reported as left out.
    QCOMPARE(listed.size(), most_device_list_entries);
    QCOMPARE(listed.last(), QStringLiteral("H999, 999, FRITZ!DECT 301, -"));
    QCOMPARE(text_of(m_err), QStringLiteral("device list: 99000 entries beyond 1000 left out\n"));
}

void TestDeviceList::product_names_compare_exactly_data()
{
    // `produ` is the name a device reports, `product` the first name of the product that accepts
    // it, empty if none does.
    QTest::addColumn<QString>("produ");
    QTest::addColumn<QString>("product");
    QTest::newRow("lamp") << "FRITZ!DECT 500"
                          << "FRITZ!DECT 500";
    QTest::newRow("renamed lamp") << "FRITZ!Smart Light 500"
                                  << "FRITZ!DECT 500";
    QTest::newRow("thermostat 302, renamed") << "FRITZ!Smart Thermo 302" << QString();
    QTest::newRow("lower case") << "fritz!dect 500" << QString();
    QTest::newRow("trailing blank") << "FRITZ!DECT 301 " << QString();
    QTest::newRow("empty") << "" << QString();
}

// A device of a name no product accepts gets no entry, so it has no panel either.
void TestDeviceList::product_names_compare_exactly()
{
    QFETCH(QString, produ);
    QFETCH(QString, product);
    const Product* found = find_product(produ);
    // find_product returns null when nothing matches; the empty text in its place lets one
    // comparison serve both outcomes.
    QCOMPARE(found ? found->names.front() : QString(), product);
}

// This main creates a QCoreApplication, so the tests run without a display and cannot create
// widgets.
QTEST_GUILESS_MAIN(TestDeviceList)
#include "test_device_list.moc"
