#pragma once

// Shows the wait cursor while it lives; with it a slow router reads as busy
// rather than broken. Guards nest, and
// each restores only its own cursor, also when an exception leaves the scope.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    // Only the GUI thread of a GUI application has a cursor to set.
    bool m_shown = false;
};
