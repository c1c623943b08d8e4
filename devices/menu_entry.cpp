/*
 * Puts router text into menus so that Qt shows it literally, and gets the literal text back later.
 * Adding an entry or submenu escapes the text for display and keeps the unescaped text in a
 * dynamic property of the action. plain_label() prefers that property and only otherwise undoes
 * the mnemonic markup of the action's own text.
 */
#include "devices/menu_entry.h"

#include <QAction>
#include <QMenu>

namespace {

// "&&" stands for "&"; a single "&" marks the mnemonic and is not shown.
QString without_mnemonic(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The increment steps over the marker, and the character behind it is then copied
        // unchanged: "A&&B" gives "A&B", "&Open" gives "Open", and a lone "&" at the end is
        // dropped.
        if (text[i] == u'&' && ++i == text.size())
            break;
        shown += text[i];
    }
    return shown;
}

} // namespace

QString entry_description(const QAction* action)
{
    return action->property(entry_description_property).toString();
}

QString menu_label(const QString& text)
{
    QString label = text;
    // A tab would start the shortcut column, a line break a second line.
    for (QChar& character : label) {
        if (character.category() == QChar::Other_Control)
            character = u' ';
    }
    return label.replace(u'&', QStringLiteral("&&"));
}

QAction* add_plain_action(QMenu* menu, const QString& text)
{
    QAction* action = menu->addAction(menu_label(text));
    action->setProperty(entry_label_property, text);
    return action;
}

QAction* add_plain_submenu(QMenu* menu, const QString& text, QMenu* submenu)
{
    submenu->setTitle(menu_label(text));
    QAction* action = menu->addMenu(submenu);
    action->setProperty(entry_label_property, text);
    return action;
}

QString plain_label(const QAction* action)
{
    const QVariant label = action->property(entry_label_property);
    // Validity decides, not emptiness: an entry added with an empty text keeps its empty label
    // instead of falling back to the action's text.
    return label.isValid() ? label.toString() : without_mnemonic(action->text());
}
