#pragma once

#include <QString>

class QAction;
class QMenu;

// The entry's label as the router named it, before mnemonic escaping.
inline constexpr char entry_label_property[] = "kivaro_label";
// What assistive technology reads as the entry's description; a QString.
inline constexpr char entry_description_property[] = "kivaro_description";

QString entry_description(const QAction* action);

// Text from the router as a menu label: "&" shows as "&", never a mnemonic,
// and each control character (tab, line break, ...) as a space.
QString menu_label(const QString& text);
// Adds an entry labelled with router text, remembering the text as it came.
QAction* add_plain_action(QMenu* menu, const QString& text);
QAction* add_plain_submenu(QMenu* menu, const QString& text, QMenu* submenu);
// The label as the user reads it: router text as it came, or the entry's
// text without its mnemonic marker.
QString plain_label(const QAction* action);
