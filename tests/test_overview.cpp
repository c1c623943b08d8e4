/*
 * Drives the device overview window as a user would, against a simulated router that serves four
 * household devices. Before each test, init() starts that router, points the program at it and
 * shows the main window. A test then calls open(), which triggers the menu entry and stores the
 * table in m_table for the helpers. Checks read the table through the model it displays, so a row
 * number means the row as sorted and filtered at that moment. Switching is judged by the commands
 * the simulator received, by its device state or by the cells shown afterwards.
 */
#include "app/app_state.h"
#include "devices/colored_menu.h"
#include "devices/live_refresh.h"
#include "devices/overview_window.h"
#include "router_sim.h"
#include "shell/startup.h"
#include "support/test_env.h"
#include "support/window_fixture.h"

#include <QAccessible>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <QtTest>

using routersim::Options;
using routersim::Simulator;

namespace {

const char household[] = R"(<scenario><devicelist version="1">
<device identifier="11657 1" functionbitmask="35712" productname="FRITZ!DECT 200"><present>1</present><name>Kaffee</name><switch><state>1</state></switch><powermeter><power>12500</power></powermeter><temperature><celsius>215</celsius></temperature></device>
<device identifier="11657 2" functionbitmask="35712" productname="FRITZ!DECT 200"><present>1</present><name>Fernseher</name><switch><state>0</state></switch></device>
<device identifier="09995 1" functionbitmask="320" productname="FRITZ!DECT 301"><present>1</present><name>Bad Heizung</name><battery>70</battery><batterylow>1</batterylow><temperature><celsius>205</celsius></temperature><hkr><tsoll>44</tsoll></hkr></device>
<device identifier="11657 3" functionbitmask="35712" productname="FRITZ!DECT 200"><present>1</present><name>Kaffee Büro</name><switch><state>0</state></switch></device>
</devicelist></scenario>)";

// Each shown row's cells as one line, in the table's order.
QStringList rows(const QTableView* table)
{
    QStringList lines;
    const QAbstractItemModel* model = table->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        lines << cells.join(QStringLiteral(" | "));
    }
    return lines;
}

// The whole name must match, so "Kaffee" does not find "Kaffee Büro". The number holds only until
// the table is sorted or filtered again; -1 means no such row is shown.
int row_named(const QTableView* table, const QString& name)
{
    const QAbstractItemModel* model = table->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == name)
            return row;
    }
    return -1;
}

// Takes the first visible menu among the top-level windows. A popup left open would be found in
// place of the next one, which is why the tests hide theirs.
QMenu* shown_popup()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible())
            return menu;
    }
    return nullptr;
}

} // namespace

class TestOverview : public WindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rows_show_every_device();
    void search_filters_by_name();
    void space_switches_by_what_the_row_shows();
    void menu_key_offers_the_submenu();
    void click_offers_the_submenu_of_its_row();
    void refresh_keeps_the_selection();
    void cells_read_by_assistive_technology();
    void size_and_place_kept_for_next_start();

private:
    OverviewWindow* open();
    void select_row(const QString& name);
    OverviewTable* m_table = nullptr;
};

void TestOverview::init()
{
    start_fresh();
    // The simulator has to exist and run before its address is passed on below, and the startup
    // that follows already talks to it.
    m_sim = std::make_unique<Simulator>(Options{}, household);
    m_sim->start();
    use_test_router(m_state, m_sim->base_url(), m_out, m_err);
    run_startup(m_state);
    // The short interval lets refresh_keeps_the_selection() see a change made at the router within
    // its limit of 2500 ms.
    live_refresh(m_state)->set_interval(1);
    show_window(m_state);
    // Drops what startup itself requested, so that a test's list of commands begins empty.
    m_sim->clear_requests();
}

void TestOverview::cleanup()
{
    finish();
}

// Goes through the menu entry, so a missing entry or a shortcut other than Ctrl+U gives null and
// fails the caller's QVERIFY.
OverviewWindow* TestOverview::open()
{
    QAction* entry = m_state.app->findChild<QAction*>(QStringLiteral("overview_action"));
    if (!entry)
        return nullptr;
    if (entry->shortcut() != QKeySequence(Qt::CTRL | Qt::Key_U))
        return nullptr;
    trigger(entry);
    auto* overview = m_state.app->findChild<OverviewWindow*>(QStringLiteral("overview"));
    // The table is taken once the window is exposed, because cell positions and keyboard focus
    // depend on a window that is really shown.
    if (overview && QTest::qWaitForWindowExposed(overview))
        m_table = overview->table();
    return overview;
}

void TestOverview::select_row(const QString& name)
{
    const int row = row_named(m_table, name);
    QVERIFY(row >= 0);
    m_table->setFocus();
    m_table->setCurrentIndex(m_table->model()->index(row, 0));
}

void TestOverview::rows_show_every_device()
{
    OverviewWindow* overview = open();
    QVERIFY(overview);
    QCOMPARE(overview->windowTitle(), QStringLiteral("Kivaro – Übersicht"));
    // Battery 70 with batterylow 1 becomes "70 % (schwach)". The thermostat has no switch element
    // and so an empty state cell, unlike a switch that is off, which reads "aus".
    QCOMPARE(
        rows(m_table),
        QStringList({"Kaffee | FRITZ!DECT 200 | an | 21.5 °C |  |  | 12.5 W | ja",
                     "Fernseher | FRITZ!DECT 200 | aus |  |  |  |  | ja",
                     "Bad Heizung | FRITZ!DECT 301 |  | 20.5 °C | 22.0 °C | 70 % (schwach) |  | ja",
                     "Kaffee Büro | FRITZ!DECT 200 | aus |  |  |  |  | ja"}));
    const QModelIndex state = m_table->model()->index(0, OverviewModel::state_column);
    QCOMPARE(state.data(Qt::BackgroundRole).value<QColor>(), state_on_colour);
    QCOMPARE(m_table->model()
                 ->index(1, OverviewModel::state_column)
                 .data(Qt::BackgroundRole)
                 .value<QColor>(),
             state_off_colour);

    // Sorting by a column of numbers sorts by the numbers.
    m_table->sortByColumn(OverviewModel::temperature_column, Qt::DescendingOrder);
    // 21.5 comes before 20.5 in descending order, and the two devices without a temperature do not
    // push in front of them.
    QCOMPARE(m_table->model()->index(0, 0).data().toString(), QStringLiteral("Kaffee"));
    QCOMPARE(m_table->model()->index(1, 0).data().toString(), QStringLiteral("Bad Heizung"));

    // The window fits the screen's available area.
    const QRect available = overview->screen()->availableGeometry();
    QVERIFY(overview->width() <= available.width() && overview->height() <= available.height());
}

void TestOverview::search_filters_by_name()
{
    OverviewWindow* overview = open();
    QVERIFY(overview);
    // Lower-case "kaf" matches both names that begin with "Kaffee", so the search ignores case.
    QTest::keyClicks(overview->search(), QStringLiteral("kaf"));
    QCOMPARE(m_table->model()->rowCount(), 2);
    // These keys are added to the text already typed, making "kaffee b", which leaves one row.
    QTest::keyClicks(overview->search(), QStringLiteral("fee b"));
    QCOMPARE(rows(m_table).size(), 1);
    QVERIFY(rows(m_table).constFirst().startsWith(QStringLiteral("Kaffee Büro |")));
    overview->search()->clear();
    QCOMPARE(m_table->model()->rowCount(), 4);
}

// Space on a row shown off sends "Einschalten", on one shown on "Ausschalten".
void TestOverview::space_switches_by_what_the_row_shows()
{
    QVERIFY(open());
    select_row(QStringLiteral("Fernseher"));
    QTest::keyClick(m_table, Qt::Key_Space);
    // The filter on "switchcmd=set" leaves out reading commands, such as those of a refresh. The
    // blank in "11657 2" is sent as %20.
    QCOMPARE(request_targets(*m_sim).filter(QStringLiteral("switchcmd=set")),
             QStringList{command_page + "setswitchon&ain=11657%202&sid=" + m_state.router.sid});
    QCOMPARE(m_state.work.status_info_label->text(), QStringLiteral("Fernseher Eingeschaltet"));
    const int row = row_named(m_table, QStringLiteral("Fernseher"));
    // Checked without waiting: the cell must show the new state as soon as the key press has been
    // handled, not at a later refresh.
    QCOMPARE(m_table->model()->index(row, OverviewModel::state_column).data().toString(),
             QStringLiteral("an"));

    m_sim->clear_requests();
    const QPoint cell = m_table->visualRect(m_table->model()->index(row, 0)).center();
    // Item views take mouse events on their viewport, and visualRect() gives viewport coordinates.
    // The click and the double click together must send one command; a single click that switched
    // as well would add a second.
    QTest::mouseClick(m_table->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QTest::mouseDClick(m_table->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QCOMPARE(request_targets(*m_sim).filter(QStringLiteral("switchcmd=set")),
             QStringList{command_page + "setswitchoff&ain=11657%202&sid=" + m_state.router.sid});

    // A thermostat does not switch.
    m_sim->clear_requests();
    select_row(QStringLiteral("Bad Heizung"));
    QTest::keyClick(m_table, Qt::Key_Space);
    QCOMPARE(request_targets(*m_sim).filter(QStringLiteral("switchcmd=set")), QStringList());
}

void TestOverview::menu_key_offers_the_submenu()
{
    QVERIFY(open());
    select_row(QStringLiteral("Kaffee"));
    // What the window system hands the focused widget for the menu key (or
    // Shift+F10); the offscreen platform makes none of its own.
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QApplication::sendEvent(m_table, &request);
    QMenu* popup = nullptr;
    QTRY_VERIFY((popup = shown_popup()));
    // The popup must offer the same entries in the same order as the device's submenu in the
    // product menu, so the expected list is read from there.
    QCOMPARE(
        action_texts(popup->actions()),
        action_texts(entry_labelled(product_menu(m_state, "dect200menu"), QStringLiteral("Kaffee"))
                         ->menu()
                         ->actions()));
    QVERIFY(action_texts(popup->actions()).contains(QStringLiteral("Ausschalten")));
    trigger(entry_labelled(popup, QStringLiteral("Ausschalten")));
    popup->hide();
    QCOMPARE(m_sim->device_state("11657 1"), "0");
}

void TestOverview::click_offers_the_submenu_of_its_row()
{
    QVERIFY(open());
    // No row is selected first, and the cell lies outside the name column, so the menu has to
    // follow from the row under the pointer.
    const QRect cell =
        m_table->visualRect(m_table->model()->index(row_named(m_table, "Bad Heizung"), 1));
    QContextMenuEvent click(
        QContextMenuEvent::Mouse, cell.center(), m_table->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(m_table->viewport(), &click);
    QMenu* popup = nullptr;
    QTRY_VERIFY((popup = shown_popup()));
    QVERIFY(action_texts(popup->actions()).contains(QStringLiteral("Ziel-Temperatur lesen")));
    popup->hide();
}

void TestOverview::refresh_keeps_the_selection()
{
    QVERIFY(open());
    select_row(QStringLiteral("Bad Heizung"));
    // Sorting by name moves "Bad Heizung" from row 2 to row 0, so a selection restored by the
    // router's order would land on another device.
    m_table->sortByColumn(OverviewModel::name_column, Qt::AscendingOrder);
    QVERIFY(m_sim->change_from_outside("on", "11657 2"));
    // The row is looked up again on each try, as a refresh may rebuild the table in between.
    QTRY_COMPARE_WITH_TIMEOUT(
        m_table->model()
            ->index(row_named(m_table, QStringLiteral("Fernseher")), OverviewModel::state_column)
            .data()
            .toString(),
        QStringLiteral("an"),
        2500);
    // selectedRows() gives the indexes of column 0, so their text is the device name.
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.constFirst().data().toString(), QStringLiteral("Bad Heizung"));
    QCOMPARE(m_table->currentIndex().data().toString(), QStringLiteral("Bad Heizung"));
}

// Every cell's text, the state in words among them, as a screen reader reads it.
void TestOverview::cells_read_by_assistive_technology()
{
    QVERIFY(open());
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(m_table);
    QVERIFY(table && table->tableInterface());
    QAccessibleInterface* state = table->tableInterface()->cellAt(0, OverviewModel::state_column);
    QVERIFY(state);
    QCOMPARE(state->text(QAccessible::Name), QStringLiteral("an"));
    QCOMPARE(table->tableInterface()->columnCount(), int(OverviewModel::column_count));
    // Row 0 is the first device, not the column headings, hence the name "Kaffee".
    QAccessibleInterface* header = table->tableInterface()->cellAt(0, 0);
    QCOMPARE(header->text(QAccessible::Name), QStringLiteral("Kaffee"));
}

void TestOverview::size_and_place_kept_for_next_start()
{
    OverviewWindow* overview = open();
    QVERIFY(overview);
    const QRect place(140, 90, 520, 310);
    overview->setGeometry(place);
    // The window system may apply a new geometry late; closing before that could store the earlier
    // one.
    QTRY_COMPARE(overview->geometry(), place);
    overview->close();

    // Acts out a second program start against the same running simulator. The steps follow the
    // order of init(), and open() then sets m_table to the new window's table.
    renew_state();
    use_test_router(m_state, m_sim->base_url(), m_out, m_err);
    run_startup(m_state);
    show_window(m_state);
    overview = open();
    QVERIFY(overview);
    QCOMPARE(overview->geometry(), place);
    QCOMPARE(m_err.str(), std::string());
}

// The class with Q_OBJECT stands in this .cpp file, so the .moc include has to follow it for the
// test slots to be found.
QTEST_MAIN(TestOverview)
#include "test_overview.moc"
