/*
 * Supplies QAccessible with interfaces for the actions of ColoredMenu menus. Qt asks the installed
 * factory with a class name and an object; the factory finds the menu through the action's
 * associated objects and answers null for anything else, which leaves the object to Qt's other
 * factories. The interface it returns stores no texts or states: each query reads the menu and the
 * action as they are at that moment, so later changes to either need no update here.
 */
#include "devices/menu_entry_accessible.h"

#include "devices/menu_entry.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QWindow>

namespace {

class AccessibleMenuEntry : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    AccessibleMenuEntry(QMenu* menu, QAction* action)
        : m_menu(menu)
        , m_action(action)
    {}

    // The methods below dereference the menu or the action mostly without a check, so they count
    // on this being true.
    bool isValid() const override { return m_menu && m_action; }
    QObject* object() const override { return m_action; }
    QWindow* window() const override { return m_menu ? m_menu->windowHandle() : nullptr; }

    QAccessibleInterface* parent() const override
    {
        // The parent is whatever interface Qt has for the menu, so the entry hangs in the same
        // accessible tree as the menu itself.
        return QAccessible::queryAccessibleInterface(m_menu.data());
    }

    // A cascade entry holds its submenu, as Qt's own entries do.
    int childCount() const override { return m_action->menu() ? 1 : 0; }

    QAccessibleInterface* child(int index) const override
    {
        if (index != 0 || !m_action->menu())
            return nullptr;
        return QAccessible::queryAccessibleInterface(m_action->menu());
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // The conditional takes in the whole && chain: 0 for the interface of the submenu, -1 for
        // null, for a foreign interface or when the entry has no submenu.
        return child && m_action->menu() && child->object() == m_action->menu() ? 0 : -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAccessibleInterface* submenu = child(0);
        return submenu && submenu->rect().contains(x, y) ? submenu : nullptr;
    }

    QString text(QAccessible::Text type) const override
    {
        switch (type) {
        case QAccessible::Name:
            return plain_label(m_action);
        case QAccessible::Description:
            return entry_description(m_action);
        case QAccessible::Accelerator:
            // The mnemonic has to come from the action's text, since plain_label() has lost the
            // marker. An escaped "&&" counts as no mnemonic, so the result is then empty.
            return QKeySequence::mnemonic(m_action->text()).toString(QKeySequence::NativeText);
        default:
            return {};
        }
    }

    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        // actionGeometry() is relative to the menu, while accessibility clients expect screen
        // coordinates, hence the shift by the menu's global origin.
        const QRect geometry = m_menu->actionGeometry(m_action);
        return geometry.translated(m_menu->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::Role role() const override
    {
        return m_action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        // An action can be visible while its menu is closed, so both are asked.
        state.invisible = !m_menu->isVisible() || !m_action->isVisible();
        state.focused = m_menu->activeAction() == m_action;
        state.disabled = m_action->isSeparator() || !m_action->isEnabled();
        state.checkable = m_action->isCheckable();
        state.checked = m_action->isChecked();
        state.hasPopup = m_action->menu() != nullptr;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast moves the pointer to the second base class; a plain `this` passed through void*
        // would point at the wrong base.
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override
    {
        if (m_action->isSeparator())
            return {};
        // An entry offers one action at most: opening for a cascade entry, pressing for the
        // others, nothing for a separator.
        return {m_action->menu() ? showMenuAction() : pressAction()};
    }

    void doAction(const QString& name) override
    {
        if (!m_action->isEnabled())
            return;
        if (name == pressAction())
            m_action->trigger();
        else if (name == showMenuAction())
            m_menu->setActiveAction(m_action);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // QPointer turns null when Qt destroys the object, so an interface that outlives its menu or
    // action reports itself as invalid instead of dangling.
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_action;
};

// By class name: ColoredMenu installs this factory, so this file cannot
// include its header without the two including each other.
QMenu* coloured_menu_of(QAction* action)
{
    // An action can be associated with several objects, not all of them menus. The first
    // ColoredMenu, or class derived from it, wins.
    for (QObject* object : action->associatedObjects()) {
        auto* menu = qobject_cast<QMenu*>(object);
        if (menu && menu->inherits("ColoredMenu"))
            return menu;
    }
    return nullptr;
}

QAccessibleInterface* accessible_for_menu_entry(const QString& class_name, QObject* object)
{
    // Qt tries the class names from the object's own class up to its bases, so an action of a
    // derived class also arrives here under QAction's name. The match is what makes the
    // static_cast below valid.
    if (class_name != QLatin1String(QAction::staticMetaObject.className()))
        return nullptr;
    auto* action = static_cast<QAction*>(object);
    QMenu* menu = coloured_menu_of(action);
    // Qt's accessibility cache takes over the new interface and deletes it; nothing here may
    // delete it.
    return menu ? new AccessibleMenuEntry(menu, action) : nullptr;
}

} // namespace

void install_menu_entry_accessibility()
{
    // The static's initialiser runs once, so repeated calls do not install the factory again.
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(accessible_for_menu_entry);
        return true;
    }();
}
