/*
 * Keeps a count of running operations in BusyState and uses it to hold back what would disturb
 * them. Each BusyScope raises the count; the outermost one, as it ends, flushes pending events
 * through an InputDropper, takes the waiting text back and carries out a close noted meanwhile.
 * CloseWhenIdle and end_kivaro do that noting, by setting close_requested while the count is above
 * zero.
 */
#include "app/busy.h"

#include "app/app_state.h"
#include "app/work_area.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QSystemTrayIcon>

namespace {

// Close is not in the list, so a click on the window's close control still reaches CloseWhenIdle
// while an InputDropper lives.
bool is_user_input(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

QString status_text(const AppState& state)
{
    const QLabel* label = state.work.status_info_label;
    return label ? label->text() : QString();
}

// A close during an operation is noted and ignored; the operation's end
// closes the window.
class CloseWhenIdle : public QObject
{
public:
    CloseWhenIdle(AppState& state, QObject* parent)
        : QObject(parent)
        , m_state(state)
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Tested before the busy check: with the tray in use, a close hides the window at once,
        // even during an operation, and leaves close_requested alone.
        if (event->type() == QEvent::Close && runs_on_in_tray()) {
            m_state.app->hide();
            event->ignore();
            return true;
        }
        if (event->type() != QEvent::Close || !is_busy(m_state))
            return QObject::eventFilter(watched, event);
        m_state.busy.close_requested = true;
        event->ignore();
        return true;
    }

private:
    // Asked for in the login form; never the tray's own doing.
    bool runs_on_in_tray() const
    {
        return m_state.keep_running_in_tray && m_state.tray && m_state.tray->isVisible();
    }

    AppState& m_state;
};

} // namespace

InputDropper::InputDropper()
{
    // Installed on the application object, the filter sees an event before its receiver does,
    // whichever widget that is.
    QCoreApplication::instance()->installEventFilter(this);
}

InputDropper::~InputDropper()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

void InputDropper::drop_kept_input()
{
    QCoreApplication::processEvents();
}

bool InputDropper::eventFilter(QObject* watched, QEvent* event)
{
    return is_user_input(event) || QObject::eventFilter(watched, event);
}

BusyScope::BusyScope(AppState& state)
    : m_state(state)
{
    ++m_state.busy.depth;
}

BusyScope::~BusyScope()
{
    BusyState& busy = m_state.busy;
    // The depth is still 1 here, so an entry set off by the flushed events finds is_busy() true
    // and start_operation refuses it.
    if (busy.depth == 1)
        InputDropper().drop_kept_input();
    if (--busy.depth > 0)
        return;
    // A text that the operation set itself differs from waiting_text and stays.
    if (m_state.work.status_info_label && status_text(m_state) == busy.waiting_text)
        set_status_text(m_state.work, busy.replaced_text);
    if (busy.close_requested && m_state.app) {
        // Cleared before close(), which delivers its event at once; the depth is 0 by then, so
        // CloseWhenIdle does not note the close again.
        busy.close_requested = false;
        m_state.app->close();
    }
}

bool BusyScope::nested() const
{
    return m_state.busy.depth > 1;
}

bool is_busy(const AppState& state)
{
    return state.busy.depth > 0;
}

void end_kivaro(AppState& state)
{
    if (is_busy(state))
        state.busy.close_requested = true;
    else
        QCoreApplication::quit();
}

void close_when_idle(AppState& state)
{
    // The window owns the filter, which keeps a reference to `state`; `state` has to outlive the
    // window.
    state.app->installEventFilter(new CloseWhenIdle(state, state.app));
}
