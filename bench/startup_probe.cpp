// Runs Kivaro's start-up against the router at argv[1] and, once it has
// filled the menus, prints the monotonic clock so that the benchmark can tell
// how long the start took from the moment it launched this process.

#include "app/app_state.h"
#include "shell/startup.h"

#include <QApplication>

#include <ctime>
#include <iostream>

namespace {

long long monotonic_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "usage: kivaro_bench_startup ROUTER_BASE_URL\n";
        return 2;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kivaro"));
    QApplication::setOrganizationName(QStringLiteral("Kivaro"));
    install_german_translations(application);

    AppState state;
    // As the compiled-in address: the settings file stores none.
    state.config.default_router_address = QString::fromLocal8Bit(argv[1]);
    return run_kivaro(state, [] {
        std::cout << "startup-done-ns " << monotonic_ns() << std::endl;
        QCoreApplication::quit();
    });
}
