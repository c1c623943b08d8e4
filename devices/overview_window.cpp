/*
 * Shows the device list in a searchable, sortable window and acts on devices through their
 * existing menu entries instead of sending commands itself. Each refreshed signal from LiveRefresh
 * makes show_devices copy the list into the model, which reaches the table through a filtering and
 * sorting proxy. Indexes from the table therefore belong to the proxy and must go through
 * device_of. Closing only hides the window: open_overview finds it again by its object name, and
 * its geometry is saved whenever it is hidden.
 */
#include "devices/overview_window.h"

#include "app/app_state.h"
#include "app/diagnostics.h"
#include "devices/colored_menu.h"
#include "devices/device_menus.h"
#include "devices/live_refresh.h"
#include "devices/menu_entry.h"
#include "devices/product_table.h"
#include "settings/settings_db.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr QSize preferred_size{760, 420};

// The device's submenu, whose entries the row offers; null when the device
// has no entry or the router does not reach it.
QMenu* device_menu(const AppState& state, const DeviceSnapshot& device)
{
    QAction* entry =
        entry_of_device(row_menu(state, row_of(device.listed)), device.listed.record.ain);
    // A disabled entry counts as no menu, so neither switching nor the context menu gets past it.
    return entry && entry->isEnabled() ? entry->menu() : nullptr;
}

// Compares labels without their mnemonic markers, so "&" in an entry's text does not matter. Looks
// at this menu's own entries, not into submenus; the first match wins.
QAction* entry_labelled(QMenu* menu, const QString& label)
{
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator() && plain_label(action) == label)
            return action;
    }
    return nullptr;
}

// Within the screen's available area, wherever the window system put it.
void fit_to_screen(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // With 640 x 400 available, the preferred 760 x 420 shrinks to 640 x 400.
    window->resize(preferred_size.boundedTo(available.size()));
}

} // namespace

void OverviewTable::keyPressEvent(QKeyEvent* event)
{
    // Space is taken before QTableView can use it for selecting. With a modifier it goes on to the
    // base class, so Ctrl+Space still changes the selection.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier &&
        currentIndex().isValid()) {
        emit switch_requested(currentIndex());
        return;
    }
    QTableView::keyPressEvent(event);
}

void OverviewTable::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu key opens it at the current row, a click where it was made.
    const bool by_keyboard = event->reason() == QContextMenuEvent::Keyboard;
    const QModelIndex index = by_keyboard ? currentIndex() : indexAt(event->pos());
    // A click below the last row hits no cell and opens nothing.
    if (!index.isValid())
        return;
    const QPoint position =
        by_keyboard ? viewport()->mapToGlobal(visualRect(index).center()) : event->globalPos();
    emit entries_requested(index, position);
}

OverviewWindow::OverviewWindow(AppState& state, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_state(state)
    , m_search(new QLineEdit(this))
    , m_table(new OverviewTable(this))
{
    setObjectName(QStringLiteral("overview"));
    setWindowTitle(QStringLiteral("Kivaro – Übersicht"));
    // The window must survive closing, as open_overview shows the same one again.
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_search->setObjectName(QStringLiteral("overview_search"));
    m_search->setPlaceholderText(QStringLiteral("Name suchen"));
    m_search->setAccessibleName(QStringLiteral("Name suchen"));
    m_search->setClearButtonEnabled(true);

    m_proxy.setSourceModel(&m_model);
    m_proxy.setFilterKeyColumn(OverviewModel::name_column);
    m_proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_proxy.setSortRole(OverviewModel::sort_role);
    m_proxy.setSortCaseSensitivity(Qt::CaseInsensitive);
    // The fixed string is matched literally anywhere in the name, so a typed "." is a dot and not
    // a pattern.
    connect(
        m_search, &QLineEdit::textChanged, &m_proxy, &QSortFilterProxyModel::setFilterFixedString);

    m_table->setObjectName(QStringLiteral("overview_table"));
    m_table->setAccessibleName(QStringLiteral("Geräte"));
    m_table->setModel(&m_proxy);
    m_table->setSortingEnabled(true);
    // Enabling sorting sorts at once by the header's current column; -1, set afterwards, brings
    // back the order of the device list until a header is clicked.
    m_table->sortByColumn(-1, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table instead of walking through its cells.
    m_table->setTabKeyNavigation(false);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    connect(m_table, &OverviewTable::switch_requested, this, &OverviewWindow::switch_row);
    connect(m_table, &QTableView::doubleClicked, this, &OverviewWindow::switch_row);
    connect(m_table, &OverviewTable::entries_requested, this, &OverviewWindow::show_entries);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_search);
    layout->addWidget(m_table);
    setTabOrder(m_search, m_table);
    restore_place();

    if (LiveRefresh* refresh = live_refresh(state))
        connect(refresh, &LiveRefresh::refreshed, this, &OverviewWindow::show_devices);
    // Fills the table from the list already read, without waiting for the next refresh; with no
    // refresher it stays empty.
    show_devices();
}

// A window still visible here has not been saved by hideEvent, and once this destructor is done
// the base class can no longer reach that override.
OverviewWindow::~OverviewWindow()
{
    if (isVisible())
        keep_place();
}

// Where it stood at the last start; restoreGeometry moves a window that
// would be off the screens now back onto one.
void OverviewWindow::restore_place()
{
    QByteArray stored;
    try {
        stored = database_overview_geometry(m_state);
    } catch (const std::exception& error) {
        write_err(m_state, QStringLiteral("overview: ") + QString::fromUtf8(error.what()));
    }
    // A failed read leaves stored empty, so it ends in the default size just like a first start or
    // bytes that restoreGeometry rejects.
    if (stored.isEmpty() || !restoreGeometry(stored))
        fit_to_screen(this);
}

void OverviewWindow::keep_place()
{
    // Runs from the destructor too, so a failed save is logged here rather than thrown on.
    try {
        database_overview_geometry_save(m_state, saveGeometry());
    } catch (const std::exception& error) {
        write_err(m_state, QStringLiteral("overview: ") + QString::fromUtf8(error.what()));
    }
}

void OverviewWindow::hideEvent(QHideEvent* event)
{
    keep_place();
    QWidget::hideEvent(event);
}

// Once sorted or filtered, the table's row 0 may be the model's row 5, hence the mapping. An
// invalid index maps to row -1 and gives null.
const DeviceSnapshot* OverviewWindow::device_of(const QModelIndex& index) const
{
    return m_model.device_at(m_proxy.mapToSource(index).row());
}

// Returns identifiers because rows and snapshot pointers do not outlast the next set_devices.
QStringList OverviewWindow::selected_devices() const
{
    QStringList ains;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows()) {
        if (const DeviceSnapshot* device = device_of(index))
            ains << device->listed.record.ain;
    }
    return ains;
}

void OverviewWindow::select_devices(const QStringList& ains, const QString& current)
{
    QItemSelectionModel* selection = m_table->selectionModel();
    // A device that is gone has row -1, and one the search hides has no proxy index; both give an
    // invalid index and drop out of the selection.
    for (const QString& ain : ains) {
        const QModelIndex index =
            m_proxy.mapFromSource(m_model.index(m_model.row_of_device(ain), 0));
        if (index.isValid())
            selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    const QModelIndex index =
        m_proxy.mapFromSource(m_model.index(m_model.row_of_device(current), 0));
    // NoUpdate moves the current cell without disturbing the selection just restored.
    if (index.isValid())
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void OverviewWindow::show_devices()
{
    const LiveRefresh* refresh = live_refresh(m_state);
    // Selection, current device and column must be read before set_devices, whose reset clears
    // them. The current device's identifier is copied, as the pointer dies with the old list.
    const QStringList selected = selected_devices();
    const DeviceSnapshot* current = device_of(m_table->currentIndex());
    const QString current_ain = current ? current->listed.record.ain : QString();
    const int current_column = m_table->currentIndex().column();
    m_model.set_devices(refresh ? refresh->devices() : std::vector<DeviceSnapshot>());
    select_devices(selected, current_ain);
    // select_devices puts the current cell in column 0, so only a later column needs restoring; -1
    // means there was no current cell.
    if (current_column > 0) {
        const QModelIndex row = m_table->currentIndex();
        m_table->selectionModel()->setCurrentIndex(row.siblingAtColumn(current_column),
                                                   QItemSelectionModel::NoUpdate);
    }
    m_table->resizeColumnsToContents();
}

// Space and a double click say what the user sees: a device shown on goes
// off, one shown off goes on, by "Ausschalten" and "Einschalten".
void OverviewWindow::switch_row(const QModelIndex& index)
{
    const DeviceSnapshot* device = device_of(index);
    if (!device || !is_switchable(*device))
        return;
    QMenu* menu = device_menu(m_state, *device);
    // is_switchable has ensured that the state is there and is "1" or "0", so it can be
    // dereferenced and not on means off.
    const bool on = *device->listed.state == u"1";
    QAction* entry =
        menu ? entry_labelled(menu,
                              on ? QStringLiteral("Ausschalten") : QStringLiteral("Einschalten"))
             : nullptr;
    // Triggering runs the entry's own handler, as if chosen in the menu. An operation that waits
    // for the router can let a refresh land, which replaces the list device points into, so device
    // must not be read after this.
    if (entry && entry->isEnabled())
        entry->trigger();
}

void OverviewWindow::show_entries(const QModelIndex& index, const QPoint& global_position)
{
    const DeviceSnapshot* device = device_of(index);
    if (!device)
        return;
    // This is the submenu from the main window, not a copy, so it must not be deleted here;
    // popup() returns at once without waiting for a choice.
    if (QMenu* menu = device_menu(m_state, *device))
        menu->popup(global_position);
}

void open_overview(AppState& state)
{
    auto* overview = state.app->findChild<OverviewWindow*>(QStringLiteral("overview"));
    if (!overview)
        overview = new OverviewWindow(state, state.app);
    // All three calls are needed for a window that already exists: it may be hidden, or open
    // behind another.
    overview->show();
    overview->raise();
    overview->activateWindow();
    // The window already shows the last list; the refresh rules decide whether a new one is
    // fetched, and refreshed then updates the table.
    if (LiveRefresh* refresh = live_refresh(state))
        refresh->request(RefreshCause::opening);
}

void add_overview_entry(AppState& state)
{
    QAction* entry = state.devicemenu->addAction(QStringLiteral("Ü&bersicht"));
    entry->setObjectName(QStringLiteral("overview_action"));
    entry->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    // The state is captured by reference and must outlive the entry; the connection ends with the
    // entry.
    QObject::connect(entry, &QAction::triggered, entry, [&state] { open_overview(state); });
}
