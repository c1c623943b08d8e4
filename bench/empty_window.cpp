// An empty Qt Widgets window of the size of Kivaro's client area, built with
// the same flags: what any Widgets program costs to start, the baseline that
// kivaro_bench sets Kivaro's processor time against. Prints the monotonic
// clock after its first paint and quits.

#include "app/work_area.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <ctime>
#include <iostream>

namespace {

long long monotonic_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

class EmptyWindow : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_painted)
            return;
        m_painted = true;
        QTimer::singleShot(0, qApp, [] {
            std::cout << "startup-done-ns " << monotonic_ns() << std::endl;
            QCoreApplication::quit();
        });
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    EmptyWindow window;
    window.setFixedSize(window_width, window_height);
    window.show();
    return QApplication::exec();
}
