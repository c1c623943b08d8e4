#pragma once

#include "devices/menu_entry.h"

#include <QColor>
#include <QMenu>

class QAction;

// A menu that paints an entry's background and its highlighted text colour
// from properties of the entry's action; Qt menus have no per-entry colours.
class ColoredMenu : public QMenu
{
    Q_OBJECT

public:
    explicit ColoredMenu(QWidget* parent = nullptr);
    explicit ColoredMenu(const QString& title, QWidget* parent = nullptr);

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
    void paintEvent(QPaintEvent* event) override;
};

// Property names on the QAction; values are QColor.
inline constexpr char entry_background_property[] = "kivaro_background";
inline constexpr char entry_highlighted_text_property[] = "kivaro_highlighted_text";

// The background of a switch's or lamp's entry by its state.
inline const QColor state_on_colour = QColor(Qt::green);
inline const QColor state_off_colour = QColor(Qt::red);

// Text on a fixed background does not follow the palette: black stays
// readable on every colour the program fixes, in light and dark themes.
inline const QColor fixed_background_text = QColor(Qt::black);
// Behind highlighted text that is fixed dark; a palette's own highlight may be dark.
inline const QColor light_highlight = QColor(0xcc, 0xe4, 0xf7);

// The entry is painted in this colour, with fixed_background_text on it. A
// switch's state colour also becomes its description, "eingeschaltet" or
// "ausgeschaltet", so that the state is not told by colour alone.
void set_entry_background(QAction* action, const QColor& colour);
QColor entry_background(const QAction* action);
// A dark highlighted text gets light_highlight behind it.
void set_entry_highlighted_text(QAction* action, const QColor& colour);
