/*
 * Runs the real window, logged in to a simulated household, and checks what it offers to weak
 * eyes, to a screen reader and to the keyboard alone. init() and cleanup() frame each test: login,
 * device list and template list before, palette and window teardown after. Colours are measured on
 * pixels: a grab gives the image, dominant_colour its background, text_colour the text, contrast
 * their ratio. Names and descriptions are read through QAccessible. Two helpers listen while they
 * live: FocusReasons keeps its own table, AccessibilityRecorder fills the shared
 * accessibility_log, which stays readable after the recorder has gone.
 */
#include "app/app_state.h"
#include "devices/colored_menu.h"
#include "devices/device_menus.h"
#include "devices/device_operations.h"
#include "devices/templates.h"
#include "settings/settings_db.h"
#include "shell/main_window.h"
#include "support/window_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QHash>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QtGui/private/qguiapplication_p.h>
#include <QtTest>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <cmath>
#include <map>

namespace {

// A switch on and one off, a thermostat, a lamp on and one template.
const char household[] = R"(<scenario>
<devicelist version="1">
<device identifier="11657 0240192" id="16" functionbitmask="35712" fwversion="04.26" manufacturer="AVM" productname="FRITZ!DECT 200"><present>1</present><name>Kaffee</name><switch><state>1</state></switch></device>
<device identifier="11657 0377061" id="17" functionbitmask="35712" fwversion="04.26" manufacturer="AVM" productname="FRITZ!DECT 200"><present>1</present><name>Terrasse</name><switch><state>0</state></switch></device>
<device identifier="09995 0523646" id="20" functionbitmask="320" fwversion="05.08" manufacturer="AVM" productname="FRITZ!DECT 301"><present>1</present><name>Wohnzimmer</name><hkr><tist>42</tist><tsoll>43</tsoll></hkr></device>
<device identifier="13077 0016519-1" id="2001" functionbitmask="237572" fwversion="0.0" manufacturer="AVM" productname="FRITZ!DECT 500"><present>1</present><name>Stehlampe</name><simpleonoff><state>1</state></simpleonoff><levelcontrol><level>94</level><levelpercentage>37</levelpercentage></levelcontrol></device>
</devicelist>
<templatelist version="1">
<template identifier="tmp0B32F7-1B0650001" id="60001" functionbitmask="320" applymask="0"><name>Urlaub</name><devices/></template>
</templatelist>
</scenario>)";

enum class Theme
{
    light,
    dark,
};

// Each value picks the grab that shows the surface in the state in which its fixed colour is
// painted: a plain menu entry, a highlighted one, or the button up or down.
enum class Surface
{
    entry_on,
    entry_off,
    template_highlight,
    support_button,
    support_button_pressed,
};

// A dark theme as users set one: light text on dark surfaces, a dark highlight.
QPalette dark_palette()
{
    const QColor window(0x2d, 0x2d, 0x2d);
    // Derives the shades (light, mid, dark) from the button colour.
    QPalette palette(window);
    const QColor base(0x1e, 0x1e, 0x1e);
    const QColor text(0xf0, 0xf0, 0xf0);
    // setColor without a colour group sets active, inactive and disabled alike, so a widget in an
    // inactive window shows the same colours.
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    // Light text suits this palette's dark button. On the yellow that the support button is
    // checked against it would reach only about 1.1:1, so that button cannot take its text colour
    // from here.
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x1f, 0x4e, 0x79));
    palette.setColor(QPalette::HighlightedText, text);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    return palette;
}

QPalette palette_for(Theme theme)
{
    return theme == Theme::dark ? dark_palette() : QApplication::style()->standardPalette();
}

// Relative luminance and contrast ratio as the accessibility guidelines define them.
double linear_channel(double channel)
{
    // Takes a channel from 0 to 1, as redF() gives it. The curve is steep: 0.5 becomes about 0.21,
    // so a medium grey counts as rather dark.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour)
{
    // The weights add up to 1, so black gives 0 and white gives 1; green counts most.
    return 0.2126 * linear_channel(colour.redF()) + 0.7152 * linear_channel(colour.greenF()) +
           0.0722 * linear_channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Black and
    // white give 1.05 / 0.05 = 21, two equal colours give 1; the 0.05 also keeps the divisor above
    // zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour most pixels of the area have: the background behind the text.
QColor dominant_colour(const QImage& image, const QRect& area)
{
    // Setting the alpha byte to 0xff makes pixels that differ only in alpha count as one colour.
    std::map<QRgb, int> counts;
    // bottom() and right() of a QRect are the last row and column inside it, hence <=.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    }
    const auto most = std::max_element(
        counts.begin(), counts.end(), [](auto a, auto b) { return a.second < b.second; });
    // Needs at least one counted pixel; the test checks that the area is valid before it calls
    // this.
    return QColor::fromRgb(most->first);
}

// The text's colour: of all pixels of the area, the one that stands out most
// from the background (anti-aliased edges stand out less than the strokes).
QColor text_colour(const QImage& image, const QRect& area, const QColor& background)
{
    // Starts from the background itself: where no text was painted the result is the background,
    // with a ratio of 1, and the contrast check fails.
    QColor strongest = background;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = QColor::fromRgb(image.pixel(x, y));
            if (contrast(pixel, background) > contrast(strongest, background))
                strongest = pixel;
        }
    }
    return strongest;
}

// What a screen reader finds for the entry at `index` of the menu.
QAccessibleInterface* accessible_entry(QMenu* menu, int index)
{
    QAccessibleInterface* accessible_menu = QAccessible::queryAccessibleInterface(menu);
    // The index is the entry's place in menu->actions(), separators included.
    return accessible_menu ? accessible_menu->child(index) : nullptr;
}

// A default Grab, with a null image and an invalid area, tells the test that the menu did not
// appear.
struct Grab
{
    QImage image;
    QRect text_area;
};

} // namespace

// The data tables keep these enums in variants. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Theme)
Q_DECLARE_METATYPE(Surface)

// What every accessibility event carries, or points to, as a screen reader
// on the session bus would get it: one line per event.
QStringList accessibility_log;

// A plain function writing to a global list, because installUpdateHandler takes a bare function
// pointer with no room for an object.
void log_accessibility_event(QAccessibleEvent* event)
{
    QStringList texts{QString::number(event->type(), 16)};
    // The type tells which subclass the event is; each cast below relies on its case label.
    switch (event->type()) {
    case QAccessible::TextInserted:
        texts << static_cast<QAccessibleTextInsertEvent*>(event)->textInserted();
        break;
    case QAccessible::TextRemoved:
        texts << static_cast<QAccessibleTextRemoveEvent*>(event)->textRemoved();
        break;
    case QAccessible::TextUpdated:
        texts << static_cast<QAccessibleTextUpdateEvent*>(event)->textInserted()
              << static_cast<QAccessibleTextUpdateEvent*>(event)->textRemoved();
        break;
    case QAccessible::ValueChanged:
        texts << static_cast<QAccessibleValueChangeEvent*>(event)->value().toString();
        break;
    default:
        break;
    }
    // The event may name an object that has no interface. Where there is one, a listener could ask
    // it for more than the event carries, so its name, value, description and whole text are
    // logged too.
    if (QAccessibleInterface* accessible = event->accessibleInterface()) {
        texts << accessible->text(QAccessible::Name) << accessible->text(QAccessible::Value)
              << accessible->text(QAccessible::Description);
        if (QAccessibleTextInterface* text = accessible->textInterface())
            texts << text->text(0, text->characterCount());
    }
    // Joined to one string, so that filter() on the log returns the whole event in which a text
    // turned up.
    accessibility_log << texts.join(u'|');
}

// Records the accessibility events while it lives. Qt sends them only
// while the platform's accessibility is on, as when a screen reader runs;
// the public switch does not reach the platform's, so this one is used, as
// Qt's own tests do.
class AccessibilityRecorder
{
public:
    AccessibilityRecorder()
        : m_platform(QGuiApplicationPrivate::platformIntegration()->accessibility())
        , m_was_active(m_platform->isActive())
    {
        // Cleared at the start and not at the end, so that a test can read the log once the
        // recorder is gone.
        accessibility_log.clear();
        // Installed before accessibility is switched on, so that nothing sent from that moment on
        // is missed.
        m_previous = QAccessible::installUpdateHandler(log_accessibility_event);
        m_platform->setActive(true);
    }
    ~AccessibilityRecorder()
    {
        // Undoes the constructor's steps in reverse order, so later tests run with the platform as
        // they would have found it.
        m_platform->setActive(m_was_active);
        QAccessible::installUpdateHandler(m_previous);
    }
    // A copy would put the old handler and the old state back a second time.
    AccessibilityRecorder(const AccessibilityRecorder&) = delete;
    AccessibilityRecorder& operator=(const AccessibilityRecorder&) = delete;

private:
    // Has to stay declared before m_was_active, whose initialiser reads through it; members are
    // initialised in the order of their declaration.
    QPlatformAccessibility* m_platform;
    bool m_was_active;
    QAccessible::UpdateHandler m_previous = nullptr;
};

// The reason of every focus the application hands out while it lives.
class FocusReasons : public QObject
{
public:
    // A filter on the application sees the events of the objects in its thread before they do, so
    // widgets created later are covered as well.
    FocusReasons() { qApp->installEventFilter(this); }
    ~FocusReasons() override { qApp->removeEventFilter(this); }

    Qt::FocusReason last_for(QObject* object) const
    {
        // An object that got no focus since the filter was installed yields NoFocusReason; one
        // that got it several times yields the latest reason.
        return m_reasons.value(object, Qt::NoFocusReason);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            m_reasons.insert(watched, static_cast<QFocusEvent*>(event)->reason());
        // Lets the event travel on; returning true would swallow it and the widget would not learn
        // that it has the focus.
        return false;
    }

private:
    // The pointers are only compared, not followed, so an entry may outlast its object.
    QHash<QObject*, Qt::FocusReason> m_reasons;
};

class TestAccessibility : public WindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fixed_colours_keep_text_readable_data();
    void fixed_colours_keep_text_readable();
    void switch_state_is_described_data();
    void switch_state_is_described();
    void login_entries_are_named_by_their_labels();
    void menu_labels_and_names_stay_plain();
    void alt_key_opens_its_menu_data();
    void alt_key_opens_its_menu();
    void return_presses_ausfuehren_data();
    void return_presses_ausfuehren();
    void return_presses_speichern_data();
    void return_presses_speichern();
    void confirmation_stays_visible_data();
    void confirmation_stays_visible();
    void stored_password_reaches_no_accessibility_event();
    void focus_stays_off_support_button();
    void slider_takes_focus_as_by_keyboard();

private:
    void activate_window();
    QAction* entry(QMenu* menu, const QString& label);
    Grab grab_entry(QMenu* menu, QAction* action, bool highlighted);
    Grab grab_support_button(bool pressed);
};

void TestAccessibility::initTestCase()
{
    // The pixel checks rely on a style that paints with the palette.
    qInfo("style: %s", qPrintable(QApplication::style()->name()));
}

// QTest calls this before each data row, not just once for a function, so no row sees what another
// one changed in the window or the simulator.
void TestAccessibility::init()
{
    start_logged_in(household);
    // Both come after the login and bring the devices and the template of `household` into the
    // menus in which the tests look for them.
    devlist(m_state);
    templatelist(m_state);
}

void TestAccessibility::cleanup()
{
    // The palette belongs to the whole application, so a dark row would otherwise colour the tests
    // after it.
    QApplication::setPalette(QApplication::style()->standardPalette());
    finish();
    // Objects given to deleteLater() wait for an event loop. Sending their events here, to any
    // receiver, removes them before the next test starts. A failed check in finish() returns only
    // from there, so this still runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Keys reach shortcuts and focus only in the active window.
void TestAccessibility::activate_window()
{
    m_state.app->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_state.app));
}

QAction* TestAccessibility::entry(QMenu* menu, const QString& label)
{
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator() && plain_label(action) == label)
            return action;
    }
    return nullptr;
}

Grab TestAccessibility::grab_entry(QMenu* menu, QAction* action, bool highlighted)
{
    // popup() returns at once, whereas exec() would block the test until the menu closes.
    menu->popup(m_state.app->mapToGlobal(QPoint(20, 20)));
    if (!QTest::qWaitForWindowExposed(menu))
        return {};
    // Null takes away a highlight that the menu may have set itself, for instance under the mouse
    // pointer, as it would hide the entry's own colour.
    menu->setActiveAction(highlighted ? action : nullptr);
    // Entries reach the menu's frame line, which is not text.
    Grab grab{menu->grab().toImage(), menu->actionGeometry(action).adjusted(3, 2, -3, -2)};
    menu->hide();
    return grab;
}

Grab TestAccessibility::grab_support_button(bool pressed)
{
    QPushButton* button = m_state.amazon_button;
    // Gives the pressed look without a click, so nothing connected to the button runs.
    button->setDown(pressed);
    // The text sits inside the frame; the frame's own colour is not text.
    Grab grab{button->grab().toImage(), button->rect().adjusted(4, 4, -4, -4)};
    button->setDown(false);
    return grab;
}

void TestAccessibility::fixed_colours_keep_text_readable_data()
{
    QTest::addColumn<Theme>("theme");
    QTest::addColumn<Surface>("surface");
    QTest::addColumn<QColor>("background");
    const QColor button_yellow(0xf5, 0xe4, 0x5b);
    // Two themes with five surfaces make ten rows, named like "dark: switch off". The values
    // follow the order of the columns: theme, surface, background.
    for (Theme theme : {Theme::light, Theme::dark}) {
        const char* name = theme == Theme::dark ? "dark" : "light";
        QTest::addRow("%s: switch on", name) << theme << Surface::entry_on << state_on_colour;
        QTest::addRow("%s: switch off", name) << theme << Surface::entry_off << state_off_colour;
        QTest::addRow("%s: template highlight", name)
            << theme << Surface::template_highlight << light_highlight;
        QTest::addRow("%s: support button", name)
            << theme << Surface::support_button << button_yellow;
        // An invalid colour makes the test leave out the comparison of the background; for the
        // pressed button only the contrast counts.
        QTest::addRow("%s: support button pressed", name)
            << theme << Surface::support_button_pressed << QColor();
    }
}

// Fixed backgrounds keep their colour in every theme, so the text on them
// must too: at least 4.5:1 against the background, measured on the pixels.
void TestAccessibility::fixed_colours_keep_text_readable()
{
    QFETCH(Theme, theme);
    QFETCH(Surface, surface);
    QFETCH(QColor, background);
    // The window was built in init() under the standard palette, so the dark rows also cover a
    // change of theme while the program runs.
    QApplication::setPalette(palette_for(theme));

    Grab grab;
    switch (surface) {
    case Surface::entry_on:
        grab = grab_entry(product_menu(m_state, "dect200menu"),
                          entry(product_menu(m_state, "dect200menu"), "Kaffee"),
                          false);
        break;
    case Surface::entry_off:
        grab = grab_entry(product_menu(m_state, "dect200menu"),
                          entry(product_menu(m_state, "dect200menu"), "Terrasse"),
                          false);
        break;
    // The entry is made the active one here, since the colour under test is that of the highlight.
    case Surface::template_highlight:
        grab = grab_entry(m_state.templatemenu, entry(m_state.templatemenu, "Urlaub"), true);
        break;
    case Surface::support_button:
        grab = grab_support_button(false);
        break;
    case Surface::support_button_pressed:
        grab = grab_support_button(true);
        break;
    }
    // These two checks have to come before dominant_colour, which cannot work on an empty area.
    QVERIFY(!grab.image.isNull());
    QVERIFY(grab.text_area.isValid());

    const QColor painted = dominant_colour(grab.image, grab.text_area);
    // Compared by name, so that a failure prints both colours as #rrggbb.
    if (background.isValid())
        QCOMPARE(painted.name(), background.name());
    const QColor text = text_colour(grab.image, grab.text_area, painted);
    const double ratio = contrast(text, painted);
    QVERIFY2(ratio >= 4.5,
             qPrintable(QStringLiteral("%1 on %2: %3:1")
                            .arg(text.name(), painted.name())
                            .arg(ratio, 0, 'f', 2)));
}

void TestAccessibility::switch_state_is_described_data()
{
    // `before` follows the state in `household`: 1 for Kaffee reads "eingeschaltet", 0 for
    // Terrasse "ausgeschaltet". `after` is the opposite, as the test toggles once.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ain");
    QTest::addColumn<QString>("produ");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("switch on") << "Kaffee"
                               << "11657 0240192"
                               << "FRITZ!DECT 200"
                               << "eingeschaltet"
                               << "ausgeschaltet";
    QTest::newRow("switch off") << "Terrasse"
                                << "11657 0377061"
                                << "FRITZ!DECT 200"
                                << "ausgeschaltet"
                                << "eingeschaltet";
    QTest::newRow("lamp on") << "Stehlampe"
                             << "13077 0016519-1"
                             << "FRITZ!DECT 500"
                             << "eingeschaltet"
                             << "ausgeschaltet";
}

// The entry's colour tells the state to the eye; its accessible
// description tells it to a screen reader, at start-up and after a toggle.
void TestAccessibility::switch_state_is_described()
{
    QFETCH(QString, name);
    QFETCH(QString, ain);
    QFETCH(QString, produ);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QMenu* menu = produ == u"FRITZ!DECT 500" ? product_menu(m_state, "dect500menu")
                                             : product_menu(m_state, "dect200menu");
    QAction* device_entry = entry(menu, name);
    QVERIFY(device_entry);
    const int index = int(menu->actions().indexOf(device_entry));

    QAccessibleInterface* accessible = accessible_entry(menu, index);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::MenuItem);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(accessible->text(QAccessible::Description), before);

    // This operation toggles the device, whatever its name suggests: Kaffee starts on and is off
    // afterwards.
    run_entry(givename, m_state, name, ain, produ);
    accessible = accessible_entry(menu, index);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(accessible->text(QAccessible::Description), after);
    // The entry's child is its submenu. Both the index and device_entry date from before the
    // toggle, so the toggle has to update the entry where it is; replacing it would break this
    // check.
    QCOMPARE(accessible->child(0)->object(), device_entry->menu());
}

void TestAccessibility::login_entries_are_named_by_their_labels()
{
    database_build(m_state);
    // The action runs its slot directly, so the form is there when this returns and no waiting is
    // needed.
    trigger(m_state.app->findChild<QAction*>(QStringLiteral("login_action")));
    QVERIFY(m_state.work.e1 && m_state.work.e2);
    QAccessibleInterface* user = QAccessible::queryAccessibleInterface(m_state.work.e1.data());
    QAccessibleInterface* password = QAccessible::queryAccessibleInterface(m_state.work.e2.data());
    QCOMPARE(user->text(QAccessible::Name), QStringLiteral("Benutzername"));
    QCOMPARE(password->text(QAccessible::Name), QStringLiteral("Passwort"));
}

// Mnemonics mark the labels, but what the user reads and what a screen
// reader names stays the plain label; no two entries of a menu share a key.
void TestAccessibility::menu_labels_and_names_stay_plain()
{
    const QList<QPair<QWidget*, QStringList>> menus = {
        {m_state.menubar, {"Datei", "Info", QStringLiteral("Gerät"), "Vorlage"}},
        {m_state.filemenu, {"Login", "Exit"}},
        {m_state.helpmenu, {"Update", "Version", "Homepage"}},
    };
    for (const auto& [menu, labels] : menus) {
        // Has to hold before the loop uses one index for labels and actions. A hidden action would
        // shift the two against each other, as action_texts leaves it out.
        QCOMPARE(action_texts(menu->actions()), labels);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(menu);
        QSet<QString> keys;
        for (int i = 0; i < labels.size(); ++i) {
            QCOMPARE(accessible->child(i)->text(QAccessible::Name), labels[i]);
            // Gives Alt+D for a text like "&Datei" and an empty sequence for a text without a
            // mnemonic.
            const QKeySequence key = QKeySequence::mnemonic(menu->actions().at(i)->text());
            QVERIFY2(!key.isEmpty(), qPrintable(labels[i]));
            keys.insert(key.toString());
        }
        // The set drops duplicates: if two of four entries shared a key, it would hold three.
        QCOMPARE(keys.size(), labels.size());
    }
}

void TestAccessibility::alt_key_opens_its_menu_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QString>("menu");
    // The key is a letter of the label that the user reads (Datei, Info, Gerät, Vorlage); the
    // second column is the object name by which the test finds the menu.
    QTest::newRow("Alt+D") << Qt::Key_D << "filemenu";
    QTest::newRow("Alt+I") << Qt::Key_I << "helpmenu";
    QTest::newRow("Alt+G") << Qt::Key_G << "devicemenu";
    QTest::newRow("Alt+V") << Qt::Key_V << "templatemenu";
}

void TestAccessibility::alt_key_opens_its_menu()
{
    QFETCH(Qt::Key, key);
    QFETCH(QString, menu);
    activate_window();
    auto* opened = m_state.app->findChild<QMenu*>(menu);
    QVERIFY(opened);
    // Without this, a menu that was open already would pass the check after the key press.
    QVERIFY(!opened->isVisible());

    QTest::keyClick(m_state.app, key, Qt::AltModifier);
    // Runs the event loop and looks again until the menu is open or the time is up, as it need not
    // be open when keyClick returns.
    QTRY_VERIFY(opened->isVisible());
    QCOMPARE(m_state.menubar->activeAction(), opened->menuAction());
    opened->hide();
}

void TestAccessibility::return_presses_ausfuehren_data()
{
    // Qt reports the main key and the one on the number pad as different keys, so a handler for
    // one alone would fail the other row.
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("Return") << Qt::Key_Return;
    QTest::newRow("Enter") << Qt::Key_Enter;
}

// The panel opens with the keyboard on the slider; Return sends its value.
void TestAccessibility::return_presses_ausfuehren()
{
    QFETCH(Qt::Key, key);
    activate_window();
    run_entry(slider, m_state, "Stehlampe", "13077 0016519-1", "FRITZ!DECT 500");
    auto* value_slider = m_state.app->findChild<QWidget*>(QStringLiteral("value_slider"));
    QVERIFY(value_slider);
    QCOMPARE(QApplication::focusWidget(), value_slider);
    // Drops whatever opening the panel asked for, so the count below covers the two key presses
    // only.
    m_sim->clear_requests();

    // One step to the right takes the lamp from the 37 percent of `household` to 38.
    QTest::keyClick(value_slider, Qt::Key_Right);
    QTest::keyClick(value_slider, key);
    // Exactly one request: moving the slider sends nothing by itself, and Return does not send
    // twice. constFirst() below also needs the list not to be empty.
    QCOMPARE(request_targets(*m_sim).size(), 1);
    // The space in the AIN goes out as %20 and the level with one decimal, 38.0.
    QVERIFY2(request_targets(*m_sim).constFirst().contains(
                 QStringLiteral("switchcmd=setlevelpercentage&ain=13077%200016519-1&level=38.0&")),
             qPrintable(request_targets(*m_sim).constFirst()));
    QCOMPARE(m_state.work.status_info_label->text(),
             QStringLiteral("Stehlampe wurde auf 38.0 gesetzt."));
    // Asks the simulated lamp itself, so the message alone is not taken as proof.
    QCOMPARE(m_sim->level_percentage("13077 0016519-1"), std::string("38"));
}

void TestAccessibility::return_presses_speichern_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("in the user entry") << "login_user_entry";
    QTest::newRow("in the password entry") << "login_password_entry";
}

// The form opens with the keyboard in its first entry; Return stores the login.
void TestAccessibility::return_presses_speichern()
{
    QFETCH(QString, entry);
    database_build(m_state);
    activate_window();
    trigger(m_state.app->findChild<QAction*>(QStringLiteral("login_action")));
    QVERIFY(m_state.work.e1 && m_state.work.e2);
    QCOMPARE(QApplication::focusWidget(), m_state.work.e1.data());
    // Typing replaces the stored name.
    QCOMPARE(m_state.work.e1->selectedText(), m_state.work.e1->text());
    // Two empty strings would pass the comparison above without anything being selected.
    QVERIFY(!m_state.work.e1->text().isEmpty());

    auto* typed_in = m_state.app->findChild<QLineEdit*>(entry);
    QVERIFY(typed_in);
    typed_in->setFocus();
    // Only this entry changes; the other keeps what the form put there, and both are stored
    // together.
    typed_in->clear();
    QTest::keyClicks(typed_in, QStringLiteral("neu"));
    // Worked out before Return is pressed, because storing may take the form away and with it the
    // widgets compared here.
    const bool user_entry = typed_in == m_state.work.e1;
    QTest::keyClick(typed_in, Qt::Key_Return);
    QCOMPARE(m_state.work.status_info_label->text(),
             QStringLiteral("Gespeichert. Bitte Neustarten."));
    // Reads the login back from the database into the state, so the check covers what was stored
    // and not just what was typed.
    database_login(m_state);
    QCOMPARE(user_entry ? m_state.router.username : m_state.router.password, QStringLiteral("neu"));
}

void TestAccessibility::confirmation_stays_visible_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ain");
    QTest::addColumn<QString>("produ");
    QTest::addColumn<QString>("confirmation");
    // The slider is not moved, so the texts show the starting values of `household`: a tsoll of 43
    // half degrees is 21.5, a levelpercentage of 37 reads 37.0.
    QTest::newRow("thermostat") << "Wohnzimmer"
                                << "09995 0523646"
                                << "FRITZ!DECT 301"
                                << "Wohnzimmer wurde auf 21.5 Grad gesetzt.";
    QTest::newRow("lamp") << "Stehlampe"
                          << "13077 0016519-1"
                          << "FRITZ!DECT 500"
                          << "Stehlampe wurde auf 37.0 gesetzt.";
}

// After "Ausführen" nothing on screen covers the line that confirms it, and
// the button overlaps neither the slider nor the support button.
void TestAccessibility::confirmation_stays_visible()
{
    QFETCH(QString, name);
    QFETCH(QString, ain);
    QFETCH(QString, produ);
    QFETCH(QString, confirmation);
    run_entry(slider, m_state, name, ain, produ);
    QPointer<QPushButton> button = m_state.work.wbutton;
    QVERIFY(button && button->isVisible());
    button->click();

    QLabel* status = m_state.work.status_info_label;
    QCOMPARE(status->text(), confirmation);
    const QRect text_area = status->geometry();
    // The label has to be at least as wide as its text, or the end of the confirmation would be
    // cut off.
    QVERIFY(text_area.width() >= status->fontMetrics().horizontalAdvance(confirmation));
    QWidget* client = client_area(m_state.work);
    QVERIFY(client->rect().contains(button->geometry()));
    // Direct children only: their geometry is in the client area's coordinates and can be
    // compared, while that of deeper widgets counts from their own parent.
    for (QWidget* widget : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The status line would overlap itself, and a hidden widget covers nothing.
        if (widget == status || !widget->isVisible())
            continue;
        QVERIFY2(!widget->geometry().intersects(text_area), qPrintable(widget->objectName()));
        if (widget != button)
            QVERIFY2(!widget->geometry().intersects(button->geometry()),
                     qPrintable(widget->objectName()));
    }
}

// Opening the form must not hand the stored password to screen readers or
// any other program listening to accessibility events.
void TestAccessibility::stored_password_reaches_no_accessibility_event()
{
    const QString password = QStringLiteral("Geheim123");
    database_build(m_state);
    // Stored before the recorder starts, so the form has a password that it could give away and
    // the log holds only what opening the form causes.
    database_loginsave(m_state, {QStringLiteral("hausherr"), password});
    activate_window();
    {
        // The recorder ends with this block, and also when a check inside it fails and returns
        // early.
        AccessibilityRecorder recorder;
        trigger(m_state.app->findChild<QAction*>(QStringLiteral("login_action")));
        QVERIFY(m_state.work.e2);
        // Delivers what the form has posted while the recorder still listens.
        QCoreApplication::processEvents();
        // Events are only one way out: a screen reader can also ask a widget for its text at any
        // time, so the widgets at every depth are asked here.
        for (QWidget* widget : client_area(m_state.work)->findChildren<QWidget*>()) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            QAccessibleTextInterface* text = accessible ? accessible->textInterface() : nullptr;
            if (text)
                QVERIFY(!text->text(0, text->characterCount()).contains(password));
        }
    }
    // The recorder heard the form: the user name went out, the password not.
    QVERIFY(!accessibility_log.filter(QStringLiteral("hausherr")).isEmpty());
    QVERIFY2(accessibility_log.filter(password).isEmpty(),
             qPrintable(accessibility_log.filter(password).join(u'\n')));
    // The form still tells the user that a password is stored, by a fixed word in place of its
    // characters.
    QCOMPARE(m_state.work.e2->placeholderText(), QStringLiteral("gespeichert"));
}

// The window, not the support button, has the keyboard at start and after
// an action has cleared the work area.
void TestAccessibility::focus_stays_off_support_button()
{
    activate_window();
    QWidget* client = client_area(m_state.work);
    QCOMPARE(QApplication::focusWidget(), client);

    // Moves the focus away from the client area first, so the next check shows that it comes back
    // and did not just stay.
    run_entry(slider, m_state, "Wohnzimmer", "09995 0523646", "FRITZ!DECT 301");
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("value_slider"));
    // Reading the temperature clears the panel away. When a focused widget goes, the focus could
    // pass to the next one that accepts it, such as the support button.
    run_entry(read_temperatur_heating, m_state, "Wohnzimmer", "09995 0523646", "FRITZ!DECT 301");
    QCOMPARE(QApplication::focusWidget(), client);

    // A Return now reaches no button.
    QTest::keyClick(client, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), client);
}

// As if reached by Tab: the style then shows the focus frame at once.
void TestAccessibility::slider_takes_focus_as_by_keyboard()
{
    activate_window();
    // Has to exist before the panel opens, as it knows only the focus events that arrive during
    // its life.
    FocusReasons reasons;
    run_entry(slider, m_state, "Stehlampe", "13077 0016519-1", "FRITZ!DECT 500");
    auto* value_slider = m_state.app->findChild<QWidget*>(QStringLiteral("value_slider"));
    QVERIFY(value_slider);
    QCOMPARE(QApplication::focusWidget(), value_slider);
    QCOMPARE(reasons.last_for(value_slider), Qt::TabFocusReason);
}

// The test class with Q_OBJECT is defined in this .cpp, so the .moc include has to follow it for
// the class's meta-object, through which QTest finds the test functions.
QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
