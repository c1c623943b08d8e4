#pragma once

#include <QColor>
#include <QMenu>

class QAction;

// A menu that paints an entry's background and its highlighted text colour
// from properties of the entry's action; Qt menus have no per-entry colours.
class ColoredMenu : public QMenu
{
    Q_OBJECT

public:
    using QMenu::QMenu;

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
    void paintEvent(QPaintEvent* event) override;
};

// Property names on the QAction; values are QColor.
inline constexpr char entry_background_property[] = "kivaro_background";
inline constexpr char entry_highlighted_text_property[] = "kivaro_highlighted_text";
// The entry's label as the router named it, before mnemonic escaping.
inline constexpr char entry_label_property[] = "kivaro_label";

void set_entry_background(QAction* action, const QColor& colour);
QColor entry_background(const QAction* action);
void set_entry_highlighted_text(QAction* action, const QColor& colour);

// Text from the router as a menu label: "&" shows as "&", never a mnemonic,
// and each control character (tab, line break, ...) as a space.
QString menu_label(const QString& text);
// Adds an entry labelled with router text, remembering the text as it came.
QAction* add_plain_action(QMenu* menu, const QString& text);
QAction* add_plain_submenu(QMenu* menu, const QString& text, QMenu* submenu);
QString plain_label(const QAction* action);
