/*
 * Pushes Qt's override cursor on construction and pops it on destruction; m_shown, fixed once at
 * construction, keeps the two calls paired, and off the GUI thread neither is made.
 */
#include "app/wait_cursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QThread>

namespace {

bool on_gui_thread()
{
    const auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return application && QThread::currentThread() == application->thread();
}

} // namespace

WaitCursor::WaitCursor()
    : m_shown(on_gui_thread())
{
    if (m_shown)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

WaitCursor::~WaitCursor()
{
    if (m_shown)
        QGuiApplication::restoreOverrideCursor();
}
