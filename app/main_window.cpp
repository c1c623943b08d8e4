/*
 * Builds the main window and offers helpers for placing widgets in it. The client area has a fixed
 * size and holds two kinds of children: those in the grid, which cleanscreen removes, and those
 * placed by coordinates, such as the status line and the support button, which stay.
 * create_main_window has to run first, as the other builders use state.app or its central widget,
 * and create_menubar has to precede create_templatemenu. Menu entries and buttons reach their
 * operations through connect_operation.
 */
#include "app/main_window.h"

#include "app/app_state.h"
#include "app/guard.h"
#include "devices/colored_menu.h"
#include "devices/product_table.h"
#include "maker/maker_links.h"
#include "settings/login_form.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>

namespace {

// The menu bar becomes the parent, which puts the menu and its entries in the window's object
// tree, where hide_entries_for searches. The object name lets other code find the menu whatever
// its title.
QMenu* add_menu(AppState& state, const QString& title, const char* object_name)
{
    auto* menu = new QMenu(title, state.menubar);
    menu->setObjectName(QLatin1String(object_name));
    menu->setTearOffEnabled(false);
    state.menubar->addMenu(menu);
    return menu;
}

// Flat, so that the yellow is exactly "#f5e45b" rather than a style's
// gradient, with black text that the palette cannot turn white.
constexpr char support_button_style[] = "QPushButton { color: black; background-color: #f5e45b;"
                                        " border: 2px solid #8c7f1f; border-radius: 3px;"
                                        " padding: 4px 6px; }"
                                        "QPushButton:focus { border-color: black; }"
                                        "QPushButton:pressed { background-color: #ddcb45; }";

QAction* add_entry(QMenu* menu, const QString& text, const char* object_name)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(QLatin1String(object_name));
    return action;
}

} // namespace

QWidget* client_area(const AppState& state)
{
    return state.app->centralWidget();
}

// The cast is unchecked; it holds because create_main_window gives the client area a QGridLayout.
// Another layout type there would make it undefined behaviour.
QGridLayout* work_area(const AppState& state)
{
    return static_cast<QGridLayout*>(client_area(state)->layout());
}

void create_main_window(AppState& state)
{
    state.app = new QMainWindow;
    state.app->setObjectName(QStringLiteral("app"));
    state.app->setWindowTitle(QStringLiteral("Kivaro"));
    // Closing only hides the window, so state.app stays a valid pointer afterwards.
    state.app->setAttribute(Qt::WA_DeleteOnClose, false);

    auto* client = new QWidget(state.app);
    client->setObjectName(QStringLiteral("client_area"));
    // place_centre and set_status_text compute positions from this size once and do not follow
    // later changes.
    client->setFixedSize(window_width, window_height);
    auto* grid = new QGridLayout(client);
    grid->setObjectName(QStringLiteral("work_area"));
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Keeps the grid's content together at the top left at its own size instead of spreading it
    // over the client area.
    grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    state.app->setCentralWidget(client);
    // The window follows the fixed client area plus the menu bar: never resizable.
    state.app->layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void set_window_icon(AppState& state)
{
#ifdef Q_OS_WIN
    state.app->setWindowIcon(QIcon(QStringLiteral(":/kivaro/kivaro-icon.ico")));
#else
    state.app->setWindowIcon(QIcon(QStringLiteral(":/kivaro/kivaro-64.png")));
#endif
}

void create_menubar(AppState& state)
{
    state.menubar = new QMenuBar(state.app);
    state.menubar->setObjectName(QStringLiteral("menubar"));
    state.app->setMenuBar(state.menubar);

    state.filemenu = add_menu(state, QStringLiteral("&Datei"), "filemenu");
    QAction* login = add_entry(state.filemenu, QStringLiteral("&Login"), "login_action");
    connect_operation(login, state, QStringLiteral("login form"), [&state] { inputlogin(state); });
    QAction* exit = add_entry(state.filemenu, QStringLiteral("E&xit"), "exit_action");
    QObject::connect(exit, &QAction::triggered, qApp, &QCoreApplication::quit);

    state.helpmenu = add_menu(state, QStringLiteral("&Info"), "helpmenu");
    QAction* update = add_entry(state.helpmenu, QStringLiteral("&Update"), "update_action");
    connect_operation(
        update, state, QStringLiteral("update check"), [&state] { update_check(state); });
    QAction* version = add_entry(state.helpmenu, QStringLiteral("&Version"), "version_action");
    connect_operation(version, state, QStringLiteral("version"), [&state] { info_version(state); });
    QAction* homepage = add_entry(state.helpmenu, QStringLiteral("&Homepage"), "homepage_action");
    connect_operation(
        homepage, state, QStringLiteral("homepage"), [&state] { info_homepage(state); });

    state.devicemenu = add_menu(state, QStringLiteral("&Gerät"), "devicemenu");
    // Qt hides a menu's last separator unless told otherwise.
    state.devicemenu->setSeparatorsCollapsible(false);
    // Each row adds two actions, the submenu and a separator after it, the last row included. The
    // submenu of row i is therefore action 2 * i: the third row (i = 2) is action 4.
    for (const ProductRow& row : product_table()) {
        auto* submenu = new ColoredMenu(row.label, state.devicemenu);
        submenu->setObjectName(QLatin1String(row.object_name));
        submenu->setTearOffEnabled(false);
        submenu->setSeparatorsCollapsible(false);
        state.devicemenu->addMenu(submenu);
        state.devicemenu->addSeparator();
        // row.menu is a pointer to a member: the table row names the field of AppState that
        // receives its submenu.
        state.*row.menu = submenu;
    }
}

void create_templatemenu(AppState& state)
{
    // Appended to the menu bar, so it stands to the right of the menus already there.
    state.templatemenu = new ColoredMenu(QStringLiteral("&Vorlage"), state.menubar);
    state.templatemenu->setObjectName(QStringLiteral("templatemenu"));
    state.templatemenu->setTearOffEnabled(false);
    state.menubar->addMenu(state.templatemenu);
}

void create_status_line(AppState& state)
{
    // A child of the client area but not in its grid, so cleanscreen leaves it alone.
    auto* label = new QLabel(client_area(state));
    label->setObjectName(QStringLiteral("status_info_label"));
    // Markup in a text is shown literally rather than interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Room for two lines; with word wrap off, a second one comes only from a line break in the
    // text.
    label->setFixedHeight(2 * label->fontMetrics().lineSpacing());
    label->move(5, 80);
    // No width until set_status_text sizes the label to its first text.
    label->resize(0, label->height());
    state.status_info_label = label;
}

void create_support_button(AppState& state)
{
    auto* button =
        new QPushButton(QStringLiteral("Unterstützen durch Amazoneinkauf"), client_area(state));
    button->setObjectName(QStringLiteral("amazon_button"));
    button->setStyleSheet(QString::fromLatin1(support_button_style));
    // Set before place_centre, which reads the current width to find the left edge.
    button->setFixedWidth(width_in_chars(button, 35));
    place_centre(button, 0.5, 0.85);
    connect_operation(button, state, QStringLiteral("support"), [&state] { amazon(state); });
    state.amazon_button = button;
}

// Empties the grid for the next form or panel. Grid items that hold no widget, such as spacers,
// are passed over.
void cleanscreen(AppState& state)
{
    QGridLayout* grid = work_area(state);
    // Collected first, because removing an item moves the later ones down: after item 0 goes, the
    // old item 1 is item 0, and a loop now at i = 1 would miss it.
    QList<QWidget*> shown;
    for (int i = 0; i < grid->count(); ++i) {
        if (QWidget* widget = grid->itemAt(i)->widget())
            shown.append(widget);
    }
    for (QWidget* widget : shown) {
        grid->removeWidget(widget);
        // Hidden at once, as deleteLater() takes effect only when control is back in the event
        // loop; until then the old widget would still be drawn.
        widget->hide();
        widget->deleteLater();
        // Deferred: the button may be the one whose click runs this.
        if (state.wbutton) {
            state.wbutton->hide();
            state.wbutton->deleteLater();
        }
    }
}

// The label must exist already; it is used without a check.
void set_status_text(AppState& state, const QString& text)
{
    QLabel* label = state.status_info_label;
    label->setText(text);
    // The line is as wide as its text; what passes the window's edge is cut.
    const int available = window_width - label->x();
    // sizeHint() reflects the new text only after setText(). Were window_width 600, a label at x =
    // 5 would get at most 595 pixels, and a text needing 700 would lose its end.
    label->resize(qMin(label->sizeHint().width(), available), label->height());
}

int width_in_chars(const QWidget* widget, int chars)
{
    // Like classic toolkits, the width of the digit zero stands for an average character.
    return chars * widget->fontMetrics().horizontalAdvance(u'0');
}

// Puts the widget's centre at the given fractions of its parent's size; the widget needs a parent.
// The width is kept as the caller set it, while the height comes from the size hint.
void place_centre(QWidget* widget, double relative_x, double relative_y)
{
    const QWidget* parent = widget->parentWidget();
    const QSize size(widget->width(), widget->sizeHint().height());
    widget->resize(size);
    // For a parent 600 wide, a fraction of 0.5 and a widget 280 wide: 300 - 140 gives x = 160.
    const int x = qRound(parent->width() * relative_x - size.width() / 2.0);
    const int y = qRound(parent->height() * relative_y - size.height() / 2.0);
    widget->move(x, y);
}

void press_on_return(QAbstractButton* button, const QList<QWidget*>& fields)
{
    QList<QWidget*> targets = fields;
    // The button is a target too, as a focused push button outside a dialog may answer only the
    // space bar.
    targets.append(button);
    for (QWidget* target : targets) {
        // Owned by its target, so the shortcut goes when the field does.
        auto* shortcut = new QShortcut(target);
        // Qt tells the main Return key from Enter on the number pad, so both are listed.
        shortcut->setKeys({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
        // Fires only while the target itself has the focus, so several fields can carry the same
        // keys without becoming ambiguous.
        shortcut->setContext(Qt::WidgetShortcut);
        // click() does nothing on a disabled button and otherwise emits clicked, so the key takes
        // the same guarded path as the mouse.
        QObject::connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
    }
}
