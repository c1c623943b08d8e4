/*
 * Paints menu entries in colours stored as dynamic properties on their actions. The setters write
 * the properties; initStyleOption turns them into palette roles, and paintEvent draws entries that
 * have a background a second time. Setting a background also updates the entry's accessible
 * description and repaints the menus that hold the action. An entry without these properties looks
 * as QMenu draws it.
 */
#include "devices/colored_menu.h"

#include "devices/menu_entry_accessible.h"

#include <QAccessible>
#include <QAction>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionMenuItem>

namespace {

void set_text_colour(QPalette& palette, const QColor& colour)
{
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(role, colour);
}

bool is_dark(const QColor& colour)
{
    return colour.lightnessF() < 0.5;
}

// Only exact matches count: a background other than the two state colours gives an empty string,
// which then also replaces an earlier state text.
QString state_description(const QColor& colour)
{
    if (colour == state_on_colour)
        return QStringLiteral("eingeschaltet");
    if (colour == state_off_colour)
        return QStringLiteral("ausgeschaltet");
    return {};
}

// The property is stored before the event goes out, so a listener that reads it back gets the new
// text. An unchanged description returns early and sends no event.
void set_entry_description(QAction* action, const QString& description)
{
    if (entry_description(action) == description)
        return;
    action->setProperty(entry_description_property, description);
    QAccessibleEvent event(action, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace

ColoredMenu::ColoredMenu(QWidget* parent)
    : QMenu(parent)
{
    install_menu_entry_accessibility();
}

ColoredMenu::ColoredMenu(const QString& title, QWidget* parent)
    : QMenu(title, parent)
{
    install_menu_entry_accessibility();
}

void ColoredMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    // The base class must run first: it fills the palette that is adjusted below.
    QMenu::initStyleOption(option, action);
    if (entry_background(action).isValid())
        set_text_colour(option->palette, fixed_background_text);
    const QVariant highlighted = action->property(entry_highlighted_text_property);
    if (highlighted.isValid()) {
        const QColor text = highlighted.value<QColor>();
        option->palette.setColor(QPalette::HighlightedText, text);
        if (is_dark(text))
            option->palette.setColor(QPalette::Highlight, light_highlight);
    }
}

// The base class paints every entry with the menu's background; entries with
// a colour of their own are painted once more on top of that.
void ColoredMenu::paintEvent(QPaintEvent* event)
{
    QMenu::paintEvent(event);
    QPainter painter(this);
    painter.setClipRegion(event->region());
    // Entries reach the menu's edge in some styles; keep its frame line visible.
    const QRect inside_frame = rect().adjusted(1, 1, -1, -1);
    for (QAction* action : actions()) {
        const QColor colour = entry_background(action);
        if (!colour.isValid() || action->isSeparator() || !action->isVisible())
            continue;
        QStyleOptionMenuItem option;
        initStyleOption(&option, action);
        option.rect = actionGeometry(action);
        if (!event->region().intersects(option.rect))
            continue;
        // A selected entry gets no fill, so that the style's highlight stays visible behind its
        // text.
        if (!(option.state & QStyle::State_Selected))
            painter.fillRect(option.rect.intersected(inside_frame), colour);
        style()->drawControl(QStyle::CE_MenuItem, &option, &painter, this);
    }
}

void set_entry_background(QAction* action, const QColor& colour)
{
    action->setProperty(entry_background_property, colour);
    set_entry_description(action, state_description(colour));
    // Changing a dynamic property does not repaint a menu, so the menus holding the action are
    // told to update.
    for (QObject* widget : action->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(widget))
            menu->update();
    }
}

// An action without the property yields an invalid colour, which callers test with isValid().
QColor entry_background(const QAction* action)
{
    return action->property(entry_background_property).value<QColor>();
}

void set_entry_highlighted_text(QAction* action, const QColor& colour)
{
    action->setProperty(entry_highlighted_text_property, colour);
}
