/*
 * Drives the template menu from the router's list reply to the applied template, against a
 * simulated router. init() logs in on the scenario and puts a known text in the status line. A
 * test that needs another reply plants it with set_fault() before the menu is filled, because the
 * list is requested at that moment. fill_menu() then clears the recorded requests, so later
 * comparisons see only what triggering an entry sent. Failures are read from the error stream,
 * where the tests count lines and look for a diagnostic.
 */
#include "app/app_state.h"
#include "app/guard.h"
#include "devices/colored_menu.h"
#include "devices/templates.h"
#include "router/errors.h"
#include "router/template_list.h"
#include "router/xml_reply.h"
#include "router_sim.h"
#include "shell/main_window.h"
#include "support/test_env.h"
#include "support/window_fixture.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using routersim::Fault;
using routersim::Options;

namespace {

// init() writes this to the status line. A non-empty text lets a test tell a line left alone from
// one that was cleared.
const QString earlier_text = QStringLiteral("vorher");

// Two templates of the same name and one whose name needs escaping in a
// menu; the first switches the coffee machine on.
const char scenario[] = R"(<scenario>
<devicelist version="1">
<device identifier="11657 0240192" id="16" functionbitmask="35712" fwversion="04.26" manufacturer="AVM" productname="FRITZ!DECT 200"><present>1</present><txbusy>0</txbusy><name>Kaffee</name><switch><state>0</state></switch></device>
</devicelist>
<templatelist version="1">
<template identifier="tmp0B32F7-1B0650001" id="60001" functionbitmask="320" applymask="0"><name>Urlaub</name><devices><device identifier="11657 0240192"/></devices><kivaro-sets ain="11657 0240192" state="1"/></template>
<template identifier="tmp0B32F7-1B0650002" id="60002" functionbitmask="320" applymask="0"><name>Urlaub</name><devices/></template>
<template identifier="tmp0B32F7-1B0650003" id="60003" functionbitmask="320" applymask="0"><name>Heizung &amp; Licht</name><devices/></template>
</templatelist>
</scenario>)";

// Labels expected from templates/template_list.xml, in menu order and compared letter by letter.
// Entry i belongs to captured_identifiers[i], so both lists must change together.
const QStringList captured_labels = {
    "Base Data",
    "One Device",
    "Multiple Devices",
    "Apply Heating Summer Mode (Heating off)",
    "Apply Heating Target Temperature",
    "Apply Heating Holiday Mode",
    "Apply Heating Time Table",
    "Apply Switch/Lamp/Actor manuel on/off Setting",
    "Apply Switch/Lamp/Actor Automatic Time Table",
    "Apply Lamp/Blind Level",
    "Apply Lamp Color",
    "Apply Phone Dialhelper",
};

// The identifier that each entry must send, at the same index as its label. The test loops over
// the length of this list and indexes the labels with it, so the labels must not be fewer.
const QStringList captured_identifiers = {
    "tmp0B32F7-1B0650682",
    "tmp0B32F7-1B0650234",
    "tmp0B32F7-1C40A2B8A",
    "tmp0B32F7-1B064FA20",
    "tmp0B32F7-1B064FA21",
    "tmp0B32F7-1B064FA22",
    "tmp0B32F7-1B064FA23",
    "tmp0B32F7-1B064FA24",
    "tmp0B32F7-1B064FA25",
    "tmp0B32F7-1B064FA26",
    "tmp0B32F7-1B064FA27",
    "tmp0B32F7-1B064FA28",
};

} // namespace

// Qt Test runs init() and cleanup() around each test, and once per row where a slot ending in
// _data supplies rows. The row's values reach the test by column name through QFETCH.
class TestTemplates : public WindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menu_entries_data();
    void menu_entries();
    void list_longer_than_a_router_keeps_is_cut();
    void captured_entries_apply_their_own_template();
    void no_request_without_session();
    void applying_leaves_work_area();
    void refused_apply_keeps_status_line_data();
    void refused_apply_keeps_status_line();
    void control_characters_show_as_spaces();
    void template_record_data();
    void template_record();
    void error_status_list_is_not_read_data();
    void error_status_list_is_not_read();

private:
    void fill_menu();
    void trigger_entry(int index);
    void verify_panel_untouched();
    QStringList labels() const;
    QString target(const QString& ain) const;
    // All diagnostics logged so far. Each is one line, so counting line breaks counts diagnostics.
    QString err() const { return text_of(m_err); }

    // Filled by show_panel_stand_in() in the tests that watch the work area.
    // verify_panel_untouched() compares against it and must come after that call.
    PanelStandIn m_panel;
};

void TestTemplates::init()
{
    start_logged_in(scenario);
    set_status_text(m_state.work, earlier_text);
}

void TestTemplates::cleanup()
{
    finish();
}

// As start-up runs it.
void TestTemplates::fill_menu()
{
    // The name passed here opens the diagnostic: when reading the list throws, the log gets
    // "template list failed: " and the reason.
    run_guarded(m_state, QStringLiteral("template list"), [this] { templatelist(m_state); });
    // Drops the list request, so that a test can compare the recorded requests with its apply
    // requests alone.
    m_sim->clear_requests();
}

void TestTemplates::trigger_entry(int index)
{
    const QList<QAction*> entries = m_state.templatemenu->actions();
    // A failed check returns from this helper only. The calling test goes on, already marked as
    // failed.
    QVERIFY(index < entries.size());
    QVERIFY(entries[index]->isEnabled());
    entries[index]->trigger();
}

void TestTemplates::verify_panel_untouched()
{
    // A widget given to deleteLater() lives on until its deferred deletion is delivered.
    // Delivering these now makes a discarded panel really disappear before the checks look for it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(work_grid(m_state.work)->count(), 1);
    QVERIFY(m_panel.label && m_panel.label->isVisible());
    QVERIFY(m_panel.button && m_panel.button->isVisible());
    // Compares the pointers: the work area must still hold the same button, not a new one that
    // looks alike.
    QCOMPARE(m_state.work.wbutton.data(), m_panel.button.data());
}

QStringList TestTemplates::labels() const
{
    QStringList result;
    // Reads the template's own name, not the action's text, in which "&" is doubled and control
    // characters are replaced.
    for (const QAction* action : m_state.templatemenu->actions())
        result.append(plain_label(action));
    return result;
}

// The request expected for applying a template. It uses the session id held at the time of the
// call, so it has to be called while that session is current. The ain goes in as it stands,
// without percent-encoding. The two-argument arg() fills both places in one pass, so a "%2" inside
// an ain would not be replaced.
QString TestTemplates::target(const QString& ain) const
{
    return QStringLiteral("/webservices/homeautoswitch.lua?switchcmd=applytemplate&ain=%1&sid=%2")
        .arg(ain, m_state.router.sid);
}

// "fails" is separate from "expected", because a list can yield entries and still end in an error.
void TestTemplates::menu_entries_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("fails");

    QTest::newRow("captured list")
        << read_fixture("templates/template_list.xml") << captured_labels << false;
    // The first eleven of the twelve labels: the template missing from this fixture is the last
    // one, "Apply Phone Dialhelper".
    QTest::newRow("captured list, one removed")
        << read_fixture("templates/template_list_removed_template.xml")
        << captured_labels.mid(0, 11) << false;
    // An empty list is a valid reply and logs nothing, unlike the empty body in the last row.
    QTest::newRow("no templates") << QByteArray("<templatelist version=\"1\" />") << QStringList()
                                  << false;
    QTest::newRow("duplicates kept")
        << QByteArray("<templatelist><template identifier=\"a\"><name>Urlaub</name></template>"
                      "<template identifier=\"b\"><name>Urlaub</name></template></templatelist>")
        << QStringList{"Urlaub", "Urlaub"} << false;
    // Only direct children of the root count. "Unten" sits inside another template and gives no
    // entry.
    QTest::newRow("nested template ignored")
        << QByteArray("<templatelist><template identifier=\"a\"><name>Oben</name><sub>"
                      "<template identifier=\"b\"><name>Unten</name></template></sub></template>"
                      "</templatelist>")
        << QStringList{"Oben"} << false;
    QTest::newRow("root name not checked")
        << QByteArray("<liste><template identifier=\"a\"><name>Abend</name></template></liste>")
        << QStringList{"Abend"} << false;
    // The leading space stays and the entities are decoded.
    QTest::newRow("name as the document has it")
        << QByteArray("<templatelist><template identifier=\"a\"><name> Bad &amp; Flur &lt;b&gt;"
                      "</name></template></templatelist>")
        << QStringList{" Bad & Flur <b>"} << false;
    QTest::newRow("encoding from the declaration")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><templatelist><template "
                      "identifier=\"a\"><name>W\xe4rme</name></template></templatelist>")
        << QStringList{QStringLiteral("Wärme")} << false;
    // Byte A4 is the euro sign here but the general currency sign in ISO-8859-1, so falling back
    // to Latin-1 would give "5 ¤ Wärme" and fail.
    QTest::newRow("encoding the parser does not know")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><templatelist><template "
                      "identifier=\"a\"><name>5 \xa4 W\xe4rme</name></template></templatelist>")
        << QStringList{QStringLiteral("5 € Wärme")} << false;
    // The literal is split before "Abend" because a hex escape takes every hex digit that follows:
    // unsplit, A, b and e would become part of the escape.
    QTest::newRow("windows-1252, single quotes")
        << QByteArray("<?xml version='1.0' encoding='windows-1252'?><templatelist><template "
                      "identifier=\"a\"><name>\x80 \x84"
                      "Abend\x93</name></template></templatelist>")
        << QStringList{QStringLiteral("€ „Abend“")} << false;
    QTest::newRow("unknown encoding fails")
        << QByteArray("<?xml version=\"1.0\" encoding=\"x-kivaro-unbekannt\"?><templatelist>"
                      "<template identifier=\"a\"><name>Abend</name></template></templatelist>")
        << QStringList() << true;
    // XML without a declaration counts as UTF-8, so the two bytes of "ü" must come out as one
    // character.
    QTest::newRow("UTF-8 without declaration")
        << QStringLiteral("<templatelist><template identifier=\"a\"><name>Küche</name>"
                          "</template></templatelist>")
               .toUtf8()
        << QStringList{QStringLiteral("Küche")} << false;
    // Reading stops at the nameless second template. The entry made before it stays, "Dritte" is
    // never reached, and one line is logged.
    QTest::newRow("template without name stops")
        << QByteArray("<templatelist><template identifier=\"a\"><name>Erste</name></template>"
                      "<template identifier=\"b\"><devices/></template>"
                      "<template identifier=\"c\"><name>Dritte</name></template></templatelist>")
        << QStringList{"Erste"} << true;
    QTest::newRow("not XML") << QByteArray("<html><body>Fehler<br></body></html>") << QStringList()
                             << true;
    QTest::newRow("empty reply") << QByteArray() << QStringList() << true;
}

void TestTemplates::menu_entries()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expected);
    QFETCH(bool, fails);
    // toStdString() on a QByteArray converts nothing, so the encoding rows reach the parser byte
    // for byte.
    m_sim->set_fault("gettemplatelistinfos", Fault{200, body.toStdString()});

    // Not fill_menu(), which would clear the list request that is compared below.
    run_guarded(m_state, QStringLiteral("template list"), [this] { templatelist(m_state); });
    QCOMPARE(labels(), expected);
    for (const QAction* action : m_state.templatemenu->actions())
        QCOMPARE(action->property(entry_highlighted_text_property).value<QColor>(),
                 QColor(Qt::black));
    QCOMPARE(request_targets(*m_sim),
             QStringList{"/webservices/homeautoswitch.lua?switchcmd=gettemplatelistinfos&sid=" +
                         m_state.router.sid});
    QCOMPARE(err().count(u'\n'), fails ? 1 : 0);
    QCOMPARE(m_out.str(), std::string());
}

// 100,000 templates would build as many entries; what no router keeps is
// left out, with one line that says how much.
void TestTemplates::list_longer_than_a_router_keeps_is_cut()
{
    std::string list = "<templatelist>";
    // Each name carries its index, so the last label shown tells where the list was cut.
    for (int n = 0; n < 100000; ++n)
        list += "<template identifier=\"t" + std::to_string(n) + "\"><name>V" + std::to_string(n) +
                "</name></template>";
    list += "</templatelist>";
    m_sim->set_fault("gettemplatelistinfos", Fault{200, list});

    run_guarded(m_state, QStringLiteral("template list"), [this] { templatelist(m_state); });

    const QStringList shown = labels();
    QCOMPARE(shown.size(), most_templates);
    // Indexes start at 0, so the first 1000 templates end at V999, and 100000 - 1000 = 99000 are
    // reported as left out.
    QCOMPARE(shown.last(), QStringLiteral("V999"));
    QCOMPARE(err(), QStringLiteral("template list: 99000 templates beyond 1000 left out\n"));
}

void TestTemplates::captured_entries_apply_their_own_template()
{
    m_sim->set_fault("gettemplatelistinfos",
                     Fault{200, read_fixture("templates/template_list.xml").toStdString()});
    // The scenario does not hold the captured identifiers, so the apply reply is planted too.
    // Status 200 with an empty body counts as success.
    m_sim->set_fault("applytemplate", Fault{200, ""});
    fill_menu();
    QCOMPARE(m_state.templatemenu->actions().size(), captured_identifiers.size());

    QStringList expected;
    for (int i = 0; i < captured_identifiers.size(); ++i) {
        trigger_entry(i);
        expected.append(target(captured_identifiers[i]));
        // Checked inside the loop because the next entry overwrites the text. The requests are
        // compared once at the end, which also shows their order and that there was no extra one.
        QCOMPARE(m_state.work.status_info_label->text(), captured_labels[i] + " ausgeführt");
    }
    QCOMPARE(request_targets(*m_sim), expected);
    QCOMPARE(err(), QString());
}

void TestTemplates::no_request_without_session()
{
    // init() has logged in, so the session id is taken away again. The menu must then stay empty
    // without a diagnostic.
    m_state.router.sid = no_session_id;
    fill_menu();
    QVERIFY(m_sim->request_targets().empty());
    QVERIFY(m_state.templatemenu->actions().isEmpty());
    QCOMPARE(err(), QString());
}

void TestTemplates::applying_leaves_work_area()
{
    fill_menu();
    QCOMPARE(labels(), (QStringList{"Urlaub", "Urlaub", "Heizung & Licht"}));
    // Shown after the menu is filled, so that a change to the panel can only come from applying.
    m_panel = show_panel_stand_in(m_state);

    trigger_entry(0);
    QCOMPARE(m_state.work.status_info_label->text(), QStringLiteral("Urlaub ausgeführt"));
    QCOMPARE(request_targets(*m_sim), QStringList{target("tmp0B32F7-1B0650001")});
    // The scenario starts the device at state 0 and its first template sets 1, so this shows that
    // the template took effect.
    QCOMPARE(m_sim->device_state("11657 0240192"), std::string("1"));
    QCOMPARE(text_of(m_out),
             QStringLiteral("tmp0B32F7-1B0650001\n200\nUrlaub tmp0B32F7-1B0650001\n"));
    verify_panel_untouched();

    // Entries 0 and 1 are both called "Urlaub". Triggering 2 before 1 and comparing identifiers
    // shows that an entry applies its own template, not the first one of that name.
    trigger_entry(2);
    QCOMPARE(m_state.work.status_info_label->text(), QStringLiteral("Heizung & Licht ausgeführt"));
    trigger_entry(1);
    QCOMPARE(m_sim->applied_templates(),
             (std::vector<std::string>{
                 "tmp0B32F7-1B0650001", "tmp0B32F7-1B0650003", "tmp0B32F7-1B0650002"}));
    QCOMPARE(err(), QString());
    verify_panel_untouched();
}

void TestTemplates::refused_apply_keeps_status_line_data()
{
    // A status of 0 stands for a router that no longer answers at all; the others are HTTP
    // statuses.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("diagnostic");
    QTest::addColumn<int>("lines");

    QTest::newRow("400") << 400 << "status 400" << 1;
    QTest::newRow("500") << 500 << "status 500" << 1;
    // One more line says that renewals pause.
    QTest::newRow("403, new login refused") << 403 << "status 403" << 2;
    QTest::newRow("router gone") << 0 << "Vorlage failed" << 1;
}

void TestTemplates::refused_apply_keeps_status_line()
{
    QFETCH(int, status);
    QFETCH(QString, diagnostic);
    QFETCH(int, lines);
    // The menu needs a working router, so the trouble is set up only afterwards.
    fill_menu();
    m_panel = show_panel_stand_in(m_state);
    if (status == 403) {
        // Expiring the session alone would let the program log in again. The changed password
        // makes that new login fail too, hence the second line in the log.
        m_sim->expire_sessions();
        Options options;
        options.password = "Anders";
        m_sim->set_options(options);
    } else if (status == 0) {
        m_sim->stop();
    } else {
        m_sim->set_fault("applytemplate", Fault{status, ""});
    }

    trigger_entry(0);
    QCOMPARE(m_state.work.status_info_label->text(), earlier_text);
    QCOMPARE(err().count(u'\n'), lines);
    QVERIFY2(err().contains(diagnostic), qPrintable(err()));
    QVERIFY(m_sim->applied_templates().empty());
    verify_panel_untouched();
}

// A tab in a label would open a shortcut column; the template keeps its name.
void TestTemplates::control_characters_show_as_spaces()
{
    m_sim->set_fault("gettemplatelistinfos",
                     Fault{200,
                           "<templatelist><template identifier=\"a\"><name>Abend\tWarm&#10;&amp;"
                           "</name></template></templatelist>"});
    m_sim->set_fault("applytemplate", Fault{200, ""});
    fill_menu();
    QCOMPARE(m_state.templatemenu->actions().size(), 1);
    const QAction* entry = m_state.templatemenu->actions().at(0);
    // The tab and the line feed each become a space. "&" is doubled because Qt takes a single one
    // as the mark of a shortcut letter.
    QCOMPARE(entry->text(), QStringLiteral("Abend Warm &&"));
    QCOMPARE(plain_label(entry), QStringLiteral("Abend\tWarm\n&"));

    trigger_entry(0);
    QCOMPARE(request_targets(*m_sim), QStringList{target(QStringLiteral("a"))});
    QCOMPARE(m_state.work.status_info_label->text(), QStringLiteral("Abend\tWarm\n& ausgeführt"));
}

void TestTemplates::template_record_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ain");
    QTest::newRow("plain") << QByteArray(
                                  "<template identifier=\"tmp1\"><name>Urlaub</name></template>")
                           << "Urlaub"
                           << "tmp1";
    // An empty name is accepted and a missing identifier reads as empty. Only a missing name
    // element is an error.
    QTest::newRow("empty name, no identifier") << QByteArray("<template><name/></template>") << ""
                                               << "";
    // The text ends at the first child element, so "aus" is dropped, and the second name is
    // ignored.
    QTest::newRow("first name, text up to its first child")
        << QByteArray("<template identifier=\"a b\"><name> Licht <b/>aus</name><name>Zwei</name>"
                      "</template>")
        << " Licht "
        << "a b";
}

void TestTemplates::template_record()
{
    QFETCH(QByteArray, element);
    QFETCH(QString, name);
    QFETCH(QString, ain);
    // The element passed on is only a handle into doc, so doc has to outlive the reading.
    const pugi::xml_document doc = parse_xml_bytes(element);
    const TemplateRecord record = read_template_record(doc.document_element());
    QCOMPARE(record.name, name);
    QCOMPARE(record.ain, ain);

    // The name lies one level too deep. It must be a direct child of the template, otherwise
    // reading throws.
    const pugi::xml_document nameless =
        parse_xml_bytes("<template identifier=\"t\"><x><name>tief</name></x></template>");
    QVERIFY_THROWS_EXCEPTION(ReplyError, read_template_record(nameless.document_element()));
}

void TestTemplates::error_status_list_is_not_read_data()
{
    QTest::addColumn<Fault>("fault");
    // The body is a well-formed list on purpose: if the status were ignored, an entry "Fehler"
    // would appear.
    QTest::newRow("500 with a template list")
        << Fault{500,
                 "<templatelist version=\"1\"><template identifier=\"t\"><name>Fehler</name>"
                 "</template></templatelist>",
                 false,
                 false};
    QTest::newRow("503 empty") << Fault{503, "", false, false};
}

void TestTemplates::error_status_list_is_not_read()
{
    QFETCH(Fault, fault);
    m_sim->set_fault("gettemplatelistinfos", fault);
    fill_menu();
    QVERIFY(m_state.templatemenu->actions().isEmpty());
    QCOMPARE(err().count(u'\n'), 1);
    QVERIFY2(err().startsWith(QStringLiteral("template list failed: router answered "
                                             "gettemplatelistinfos with status %1")
                                  .arg(fault.status)),
             qPrintable(err()));
}

// The class with Q_OBJECT is defined in this source file, so its moc code has to be included after
// it.
QTEST_MAIN(TestTemplates)
#include "test_templates.moc"
