// Refresh benchmark: Kivaro's start-up and then its refresh of the device
// list against generated households served by kivaro-router-sim in a
// process of its own, so that the CPU time measured is Kivaro's alone.
// For each household size and router delay it reports start-up, and per
// refresh the wall time (request sent to menus updated) and the CPU time of
// the whole process over that span. Then, unless --idle-seconds is 0, it
// leaves Kivaro idle with its window shown at the stored (default)
// interval and counts the list requests the simulator receives and the CPU
// time Kivaro uses, over a window that starts half an interval after start-up.

#include "app/app_state.h"
#include "devices/live_refresh.h"
#include "shell/startup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

struct Settings
{
    std::vector<int> sizes{100, 500};
    std::vector<int> delays{0, 50};
    int refreshes = 10;
    int idle_seconds = 60;
    int idle_devices = 100;
};

double cpu_ms()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& time) {
        return time.tv_sec * 1000.0 + time.tv_usec / 1000.0;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

std::vector<int> numbers(const std::string& text)
{
    std::vector<int> values;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        values.push_back(std::stoi(text.substr(start, comma - start)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return values;
}

Settings parse(int argc, char** argv)
{
    Settings settings;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "--sizes")
            settings.sizes = numbers(value);
        else if (flag == "--delays")
            settings.delays = numbers(value);
        else if (flag == "--refreshes")
            settings.refreshes = std::stoi(value);
        else if (flag == "--idle-seconds")
            settings.idle_seconds = std::stoi(value);
        else if (flag == "--idle-devices")
            settings.idle_devices = std::stoi(value);
        else
            throw std::invalid_argument("unknown option " + flag);
    }
    return settings;
}

// kivaro-router-sim serving a generated household; stopped with the object.
class SimulatorProcess
{
public:
    SimulatorProcess(int devices, int delay_ms, const QString& folder)
    {
        const QString port_file = QDir(folder).filePath(QStringLiteral("sim.port"));
        QFile::remove(port_file);
        m_process.start(QStringLiteral(KIVARO_ROUTER_SIM_PROGRAM),
                        {QStringLiteral("--generate"),
                         QString::number(devices),
                         QStringLiteral("--delay-ms"),
                         QString::number(delay_ms),
                         QStringLiteral("--port-file"),
                         port_file,
                         QStringLiteral("--exit-after-seconds"),
                         QStringLiteral("900"),
                         QStringLiteral("--verbose")});
        for (int tries = 0; tries < 500 && !QFile::exists(port_file); ++tries)
            QThread::msleep(10);
        QFile file(port_file);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("the simulator did not start");
        m_url = QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(file.readAll()).trimmed();
    }
    ~SimulatorProcess()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

    QString url() const { return m_url; }
    // The list requests received so far, from the lines --verbose writes.
    int list_requests()
    {
        m_log += m_process.readAllStandardError();
        return int(m_log.count("getdevicelistinfos"));
    }

private:
    QProcess m_process;
    QString m_url;
    QByteArray m_log;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// What Kivaro writes goes here, not between the figures.
std::ostringstream diagnostics;

// Start-up as the program runs it, the window shown first.
double start_kivaro(AppState& state, const QString& url)
{
    state.out = &diagnostics;
    state.err = &diagnostics;
    state.config.default_router_address = url;
    QElapsedTimer wall;
    wall.start();
    run_startup(state);
    return double(wall.nsecsElapsed()) / 1e6;
}

void measure_refreshes(const Settings& settings, int devices, int delay_ms, const QString& folder)
{
    SimulatorProcess sim(devices, delay_ms, folder);
    AppState state;
    const double startup_ms = start_kivaro(state, sim.url());
    LiveRefresh* refresh = live_refresh(state);

    std::vector<double> walls;
    std::vector<double> cpus;
    QElapsedTimer wall;
    double cpu_at_start = 0;
    QEventLoop loop;
    QObject::connect(refresh, &LiveRefresh::started, &loop, [&] {
        wall.start();
        cpu_at_start = cpu_ms();
    });
    QObject::connect(refresh, &LiveRefresh::refreshed, &loop, [&] {
        walls.push_back(double(wall.nsecsElapsed()) / 1e6);
        cpus.push_back(cpu_ms() - cpu_at_start);
        if (int(walls.size()) == settings.refreshes)
            loop.quit();
    });
    refresh->set_interval(1);
    loop.exec();
    std::printf("%7d %7d ms %11.1f ms %10.1f ms %10.1f ms %9d\n",
                devices,
                delay_ms,
                startup_ms,
                median(walls),
                median(cpus),
                settings.refreshes);
    delete state.app;
}

void measure_idle(const Settings& settings, const QString& folder)
{
    SimulatorProcess sim(settings.idle_devices, 0, folder);
    AppState state;
    start_kivaro(state, sim.url());
    // Half an interval in, so that no refresh falls on an edge of the window.
    QEventLoop settle;
    QTimer::singleShot(state.refresh_seconds * 500, &settle, &QEventLoop::quit);
    settle.exec();
    const int after_startup = sim.list_requests();
    int sent = 0;
    QObject::connect(live_refresh(state), &LiveRefresh::started, [&sent] { ++sent; });
    const double cpu_before = cpu_ms();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(settings.idle_seconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu_used = cpu_ms() - cpu_before;
    const double seconds = double(wall.elapsed()) / 1000.0;
    const int sent_in_window = sent;
    // The simulator's lines of the last request may still be on their way.
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
    std::printf("idle %.1f s, window shown, interval %d s, %d devices: %d list requests sent "
                "(the simulator got %d), %.1f ms CPU (%.3f %% of one core)\n",
                seconds,
                state.refresh_seconds,
                settings.idle_devices,
                sent_in_window,
                sim.list_requests() - after_startup,
                cpu_used,
                100.0 * cpu_used / (seconds * 1000.0));
    delete state.app;
}

} // namespace

int main(int argc, char** argv)
{
    Settings settings;
    try {
        settings = parse(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "kivaro_bench_refresh: " << error.what() << "\n"
                  << "usage: kivaro_bench_refresh [--sizes 100,500] [--delays 0,50] "
                     "[--refreshes 10] [--idle-seconds 60] [--idle-devices 100]\n";
        return 2;
    }
    // Settings file, key file and log in a folder of their own.
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path()))
        return 1;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, QDir(folder.path()).filePath(QString::fromLatin1(name)).toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kivaro"));
    QApplication::setOrganizationName(QStringLiteral("Kivaro"));

    try {
        std::printf("devices   delay    start-up   refresh wall  refresh CPU  refreshes\n");
        for (const int devices : settings.sizes) {
            for (const int delay : settings.delays)
                measure_refreshes(settings, devices, delay, folder.path());
        }
        if (settings.idle_seconds > 0)
            measure_idle(settings, folder.path());
    } catch (const std::exception& error) {
        std::cerr << "kivaro_bench_refresh: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
