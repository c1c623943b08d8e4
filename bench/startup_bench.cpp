// Start-up benchmark: serves generated households from the router simulator
// and launches kivaro_bench_startup against each, measuring the wall time
// from launching the process to the end of its start-up (menus filled) and
// the peak resident memory.
// The floor is the number of requests start-up has to make times the delay
// the simulator waits before each reply.

#include "router_sim.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program; the array ends with a null pointer.
extern char** environ;

namespace {

// Every size is measured with every delay, so the defaults give 3 x 2 = 6 table rows of three
// launches each.
struct Settings
{
    std::vector<int> sizes{10, 100, 500};
    std::vector<int> delays{0, 50};
    int runs = 3;
};

// One table row, drawn from several launches: the start-up time is their median, the peak memory
// their largest, and the sent requests those of the last launch.
struct Measurement
{
    int devices = 0;
    int delay_ms = 0;
    int required_requests = 0;
    int sent_requests = 0;
    double floor_ms = 0;
    double startup_ms = 0;
    double peak_rss_mb = 0;
};

struct ProbeResult
{
    double startup_ms = 0;
    long peak_rss_kb = 0;
};

// The probe's own time stamp is subtracted from this one's, so both processes must read the same
// clock. The monotonic clock is not moved by changes to the system time.
long long monotonic_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

// Splits at commas, so "10,100" gives 10 and 100. An item that does not start with a number, an
// empty one between two commas included, makes std::stoi throw, which main reports.
std::vector<int> number_list(const std::string& text)
{
    std::vector<int> numbers;
    std::stringstream stream(text);
    for (std::string item; std::getline(stream, item, ',');)
        numbers.push_back(std::stoi(item));
    return numbers;
}

Settings parse_arguments(int argc, char* argv[])
{
    Settings settings;
    // Walks flag and value pairs and stops before a flag that has no value; the parity check after
    // the loop reports that one. For "--runs 5 --sizes" argc is 4: the loop handles one pair, then
    // the even count throws.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "--sizes")
            settings.sizes = number_list(value);
        else if (flag == "--delays")
            settings.delays = number_list(value);
        else if (flag == "--runs")
            settings.runs = std::max(1, std::stoi(value));
        else
            throw std::invalid_argument("unknown option " + flag);
    }
    if (argc % 2 == 0)
        throw std::invalid_argument("every option needs a value");
    return settings;
}

int count_of(const std::string& text, const std::string& part)
{
    int count = 0;
    // Moves on by one character rather than by the length of the part, so overlapping matches
    // would count too; the quoted product names searched for here cannot overlap.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Two login requests, the device list, one state request per switch or lamp
// and the template list. Every generated device is present and shown; the
// thermostats and sensors, the 302 and the 350 cost no request.
int required_requests(const std::string& scenario)
{
    // The closing quote is part of each search text, so a longer product name that begins the same
    // way is not counted.
    const int switched =
        count_of(scenario, "productname=\"FRITZ!DECT 200\"") +
        count_of(scenario, "productname=\"FRITZ!DECT 210\"") +
        count_of(scenario, "productname=\"FRITZ!DECT 500\"") +
        count_of(scenario, "productname=\"IKEA of Sweden TRADFRI control outlet\"") +
        count_of(scenario, "productname=\"IKEA of Sweden TRADFRI bulb E27\"");
    // With three switched devices this gives 2 + 1 + 3 + 1 = 7 requests. If start-up gains or
    // loses a request, this sum has to follow, or the floor and the mark in the table go wrong.
    return 2 + 1 + switched + 1;
}

// The probe's environment: offscreen, and its key file and settings inside
// the benchmark's own folder rather than the user's.
std::vector<std::string> probe_environment(const std::filesystem::path& home)
{
    static const std::vector<std::string> replaced = {
        "QT_QPA_PLATFORM", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        // Inherited entries are dropped before the new ones are added, because with two entries of
        // one name it is up to the reader which one counts.
        if (std::find(replaced.begin(), replaced.end(), name) == replaced.end())
            environment.push_back(text);
    }
    environment.push_back("QT_QPA_PLATFORM=offscreen");
    environment.push_back("XDG_DATA_HOME=" + (home / "data").string());
    environment.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    environment.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
    environment.push_back("XDG_RUNTIME_DIR=" + (home / "runtime").string());
    return environment;
}

// The pointers lead into the strings themselves, so the vector passed in must stay alive and
// unchanged until the spawn has returned. The closing null is how posix_spawn finds the end of the
// list.
std::vector<char*> pointers_to(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Reads until every write end of the pipe is closed, so the caller must close its own copy first
// or this never returns. A read interrupted by a signal is repeated; another error ends the
// reading with what has arrived.
std::string read_all(int fd)
{
    std::string output;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0)
            output.append(buffer, std::size_t(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    return output;
}

std::optional<long long> event_loop_time(const std::string& output)
{
    const std::string marker = "startup-done-ns ";
    // Searches from the end, so the last marker counts if there are several; std::stoll then stops
    // at the first character after the digits.
    const std::size_t at = output.rfind(marker);
    if (at == std::string::npos)
        return std::nullopt;
    return std::stoll(output.substr(at + marker.size()));
}

// Launches the probe once in `home` (its working directory, where the
// settings database lives) and waits for it to end.
ProbeResult run_probe(const std::string& base_url, const std::filesystem::path& home)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        throw std::runtime_error("pipe failed");
    const std::string errors = (home / "probe-stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in the order they are added: the pipe has to become standard
    // output before its original descriptors are closed.
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    posix_spawn_file_actions_addopen(
        &actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<std::string> arguments = {KIVARO_BENCH_PROBE, base_url};
    std::vector<std::string> environment = probe_environment(home);
    std::vector<char*> argv = pointers_to(arguments);
    std::vector<char*> envp = pointers_to(environment);

    pid_t pid = 0;
    // Taken right before the spawn, so creating and loading the process is part of the measured
    // time.
    const long long launched = monotonic_ns();
    const int spawned =
        posix_spawn(&pid, KIVARO_BENCH_PROBE, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    if (spawned != 0) {
        close(pipe_fds[0]);
        // posix_spawn returns its error number instead of setting errno, so the returned value is
        // what gets translated.
        throw std::runtime_error(std::string("cannot start the probe: ") + std::strerror(spawned));
    }
    // The output is drained before waiting: a child blocked on a full pipe would never exit, and
    // wait4 would never return.
    const std::string output = read_all(pipe_fds[0]);
    close(pipe_fds[0]);

    int status = 0;
    rusage usage{};
    // wait4 gives this child's own peak, not the largest of all children so far.
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const std::optional<long long> loop_started = event_loop_time(output);
    // A probe that was ended by a signal, returned an error or never printed its marker has no
    // usable time, so one such launch aborts the whole benchmark.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !loop_started)
        throw std::runtime_error("the probe did not finish its start-up; see " + errors);
    // Nanoseconds to milliseconds: a difference of 250,000,000 becomes 250. Linux gives ru_maxrss
    // in kilobytes.
    return ProbeResult{double(*loop_started - launched) / 1e6, usage.ru_maxrss};
}

// One simulator serves all runs of a row, and the home folder is shared by all rows, so settings
// written by an earlier launch are found by the later ones.
Measurement measure(int devices, int delay_ms, int runs, const std::filesystem::path& home)
{
    const std::string scenario = routersim::generated_scenario(devices);
    routersim::Options options;
    options.delay_ms = delay_ms;
    routersim::Simulator sim(options, scenario);
    sim.start();

    Measurement result;
    result.devices = devices;
    result.delay_ms = delay_ms;
    result.required_requests = required_requests(scenario);
    // The floor assumes requests made one after another: 7 requests at a delay of 50 ms give 350
    // ms. Without a delay it is 0, and print_table shows "-" for the ratio.
    result.floor_ms = double(result.required_requests) * delay_ms;
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        // Cleared before each launch, so the count below covers one start-up and not the sum of
        // the runs.
        sim.clear_requests();
        const ProbeResult probe = run_probe(sim.base_url(), home);
        times.push_back(probe.startup_ms);
        result.peak_rss_mb = std::max(result.peak_rss_mb, double(probe.peak_rss_kb) / 1024.0);
        result.sent_requests = int(sim.request_targets().size());
    }
    std::sort(times.begin(), times.end());
    // The middle of the sorted times, index 1 of three; with an even number of runs it is the
    // upper of the two middle ones, index 2 of four.
    result.startup_ms = times[times.size() / 2];
    return result;
}

std::string fixed(double value, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Right-aligns; text longer than the width is kept whole and shifts the rest of its line. The
// longest heading has 11 characters, so a width of 12 keeps the headings apart.
std::string padded(const std::string& text, std::size_t width)
{
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

void print_table(const std::vector<Measurement>& rows)
{
    const std::vector<std::string> heads = {
        "devices", "delay ms", "requests", "floor ms", "start-up ms", "ratio", "peak RSS MB"};
    const std::size_t width = 12;
    for (const std::string& head : heads)
        std::cout << padded(head, width);
    std::cout << '\n';
    for (const Measurement& row : rows) {
        const std::string ratio =
            row.floor_ms > 0 ? fixed(row.startup_ms / row.floor_ms, 3) : std::string("-");
        std::string requests = std::to_string(row.sent_requests);
        // A count that differs from the expected one is marked: 8 sent where 7 are required prints
        // "8 (!7)". The floor is computed from the required number, so the ratio of such a row
        // needs care.
        if (row.sent_requests != row.required_requests)
            requests += " (!" + std::to_string(row.required_requests) + ")";
        std::cout << padded(std::to_string(row.devices), width)
                  << padded(std::to_string(row.delay_ms), width) << padded(requests, width)
                  << padded(fixed(row.floor_ms, 0), width)
                  << padded(fixed(row.startup_ms, 1), width) << padded(ratio, width)
                  << padded(fixed(row.peak_rss_mb, 1), width) << '\n';
    }
}

void print_targets(const std::vector<Measurement>& rows)
{
    for (const Measurement& row : rows) {
        if (row.delay_ms == 50) {
            // The floor cannot be zero here: at least four requests at 50 ms make 200 ms. With a
            // floor of 350 ms the target is met up to 367.5 ms.
            const double ratio = row.startup_ms / row.floor_ms;
            std::cout << "target 50 ms delay, " << row.devices
                      << " devices: start-up <= 1.05 x floor: "
                      << (ratio <= 1.05 ? "met" : "MISSED") << " (" << fixed(ratio, 3) << ")\n";
        }
        // These targets are judged only for a row with exactly this size and delay, so other
        // --sizes or --delays values may print no target at all.
        if (row.delay_ms == 0 && row.devices == 100) {
            std::cout << "target 0 ms delay, 100 devices: start-up < 150 ms: "
                      << (row.startup_ms < 150 ? "met" : "MISSED") << " ("
                      << fixed(row.startup_ms, 1) << " ms)\n"
                      << "target 0 ms delay, 100 devices: peak RSS < 50 MB: "
                      << (row.peak_rss_mb < 50 ? "met" : "MISSED") << " ("
                      << fixed(row.peak_rss_mb, 1) << " MB)\n";
        }
    }
}

} // namespace

int main(int argc, char* argv[])
{
    try {
        const Settings settings = parse_arguments(argc, argv);
        // mkdtemp writes the generated name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char folder[] = "/tmp/kivaro-bench-XXXXXX";
        if (!mkdtemp(folder))
            throw std::runtime_error("cannot create a working folder");
        const std::filesystem::path home = folder;
        std::filesystem::create_directory(home / "runtime");
        // Qt expects the runtime folder to be accessible to its owner alone.
        std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
        // The probe inherits this working directory, and its settings database is created there.
        std::filesystem::current_path(home);

        // The first start builds the settings database and the key file;
        // the measured ones find them, as every later start of the program does.
        measure(settings.sizes.front(), 0, 1, home);
        std::vector<Measurement> rows;
        for (int devices : settings.sizes) {
            for (int delay : settings.delays)
                rows.push_back(measure(devices, delay, settings.runs, home));
        }
        // Steps out of the folder before deleting it. After a failure this point is not reached,
        // so the folder remains and the probe's error file named in the message can still be read.
        std::filesystem::current_path("/");
        std::filesystem::remove_all(home);

        std::cout << "median of " << settings.runs
                  << " runs; start-up = from launching the process to its menus filled\n";
        print_table(rows);
        print_targets(rows);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "kivaro_bench: " << error.what() << '\n';
        return 1;
    }
}
