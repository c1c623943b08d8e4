// Start-up benchmark: serves generated households from the router simulator
// and launches, in turn, kivaro_bench_startup, the reference client and an
// empty Qt Widgets window against each, measuring the wall time from
// launching a process to the end of its start-up, its processor time and its
// peak resident memory.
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
#include <fstream>
#include <functional>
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

// POSIX leaves this declaration to the program. program_environment walks the array up to its null
// end.
extern char** environ;

namespace {

// The defaults give six rows, three sizes times two delays, each with five rounds of three
// launches.
struct Settings
{
    // The first size also serves the unrecorded warm-up round in main.
    std::vector<int> sizes{10, 100, 500};
    std::vector<int> delays{0, 50};
    // parse_arguments raises smaller values to 1, because median needs at least one launch.
    int runs = 5;
};

// One launch of a program: until its start-up ended, what it took.
struct Launch
{
    // From just before the spawn to the clock value the program printed, so its shutdown
    // afterwards is not counted.
    double wall_ms = 0;
    // User plus system time over the whole life of the process, its exit included, since wait4
    // reports it only after the end.
    double cpu_ms = 0;
    // In kilobytes, the unit Linux uses for ru_maxrss.
    long peak_rss_kb = 0;
};

// The medians of one program's launches against one household.
struct Figures
{
    double wall_ms = 0;
    double cpu_ms = 0;
    // The largest peak among the launches, not a median, in units of 1024 kB.
    double peak_rss_mb = 0;
    // The count of the latest launch; 0 for the empty window, which is given no router address.
    int sent_requests = 0;
};

// One row of the table: one household size at one router delay, with the three programs measured
// side by side.
struct Measurement
{
    int devices = 0;
    int delay_ms = 0;
    int required_requests = 0;
    // Is 0 when the delay is 0, so a ratio to it has to go through ratio_text or be limited to
    // rows with a delay.
    double floor_ms = 0;
    Figures kivaro;
    Figures reference;
    Figures empty_window;
    double load_before = 0;
    double load_after = 0;
};

// CLOCK_MONOTONIC is shared by the processes of one machine, so a value printed by a child can be
// subtracted from one taken here. The long long factor makes the sum 64 bits wide: 2 s and 5 ns
// give 2000000005.
long long monotonic_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

// The machine's load average over the last minute.
double load_average()
{
    // The first field of this file is the one-minute average. If the file can't be read, the
    // result stays 0 and the benchmark goes on.
    std::ifstream file("/proc/loadavg");
    double load = 0;
    file >> load;
    return load;
}

// "0,50" gives {0, 50}. An item that doesn't start with a number makes std::stoi throw, which ends
// the benchmark through the handler in main.
std::vector<int> number_list(const std::string& text)
{
    std::vector<int> numbers;
    std::stringstream stream(text);
    for (std::string item; std::getline(stream, item, ',');)
        numbers.push_back(std::stoi(item));
    return numbers;
}

// Reads flag and value pairs over the defaults. Errors are thrown, and main turns them into a
// message and exit status 1.
Settings parse_arguments(int argc, char* argv[])
{
    Settings settings;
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
    // argc counts the program name, so complete pairs leave it odd. A lone "--runs" gives 2: the
    // loop above never reaches it, and it is refused here.
    if (argc % 2 == 0)
        throw std::invalid_argument("every option needs a value");
    return settings;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
int count_of(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Two login requests, the question whether the router speaks REST, the
// device list, one state request per switch or lamp, the template list and
// the routine list. Every generated device is present and shown; the
// thermostats and sensors, the 302 and the 350 cost no request.
int required_requests(const std::string& scenario)
{
    // The closing quote belongs to each pattern, so a longer product name that merely begins the
    // same way is not counted. A new kind of switchable device in the generated households needs a
    // line here, or the floor comes out too low.
    const int switched =
        count_of(scenario, "productname=\"FRITZ!DECT 200\"") +
        count_of(scenario, "productname=\"FRITZ!DECT 210\"") +
        count_of(scenario, "productname=\"FRITZ!DECT 500\"") +
        count_of(scenario, "productname=\"IKEA of Sweden TRADFRI control outlet\"") +
        count_of(scenario, "productname=\"IKEA of Sweden TRADFRI bulb E27\"");
    // In the order of the comment above. A household without switches or lamps needs 6 requests;
    // one with 14 needs 20, which at 50 ms makes a floor of 1000 ms.
    return 2 + 1 + 1 + switched + 1 + 1;
}

// The programs' environment: offscreen, and Kivaro's key file and settings
// inside the benchmark's own folder rather than the user's.
std::vector<std::string> program_environment(const std::filesystem::path& home)
{
    // These names are dropped from the inherited environment before the new values are added.
    // Otherwise a name could stand there twice, and which value a program sees would depend on how
    // it searches.
    static const std::vector<std::string> replaced = {
        "QT_QPA_PLATFORM", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // Compares the whole name before the equals sign, so a variable whose name only starts
        // like one of these is kept.
        const std::string name = text.substr(0, text.find('='));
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

// The pointers refer into the given strings, so the vector has to outlive them and stay unchanged
// while they are in use. The closing null marks the end of the array for posix_spawn.
std::vector<char*> pointers_to(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Reads until end of file, which a pipe reports only once every copy of its write end is closed.
// An interrupted read is repeated; another error ends the loop with what has arrived so far.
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

// Takes the last marker, so other output before it does no harm. std::stoll stops at the line
// break after the digits. No marker means the program never reported the end of its start-up.
std::optional<long long> startup_end_time(const std::string& output)
{
    const std::string marker = "startup-done-ns ";
    const std::size_t at = output.rfind(marker);
    if (at == std::string::npos)
        return std::nullopt;
    return std::stoll(output.substr(at + marker.size()));
}

// 1 s and 250000 µs give 1250 ms.
double milliseconds(const timeval& time)
{
    return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3;
}

// Launches `arguments` once in `home` (its working directory, where Kivaro's
// settings database lives) and waits for it to end. The program prints the
// monotonic clock after "startup-done-ns " once its start-up has ended.
Launch launch(std::vector<std::string> arguments, const std::filesystem::path& home)
{
    // Index 0 is the end read here, index 1 the end the child writes to.
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        throw std::runtime_error("pipe failed");
    const std::string errors = (home / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries these actions out in the order they are added. The write end has to become
    // its standard output before the original descriptors are closed.
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    // Truncated at each launch, so the file holds the messages of the latest program only, the one
    // a failure below refers to.
    posix_spawn_file_actions_addopen(
        &actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    // Named variables rather than temporaries, because argv and envp point into these strings
    // until posix_spawn has returned.
    std::vector<std::string> environment = program_environment(home);
    std::vector<char*> argv = pointers_to(arguments);
    std::vector<char*> envp = pointers_to(environment);

    pid_t pid = 0;
    // Taken before the spawn, so that creating and loading the process counts towards its
    // start-up.
    const long long launched = monotonic_ns();
    // posix_spawn doesn't search PATH, so the first argument has to be a path to the program. It
    // returns the error number itself instead of setting errno, hence strerror(spawned) below.
    const int spawned =
        posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Without this the parent would hold a write end of its own, and read_all would wait forever
    // for an end of file.
    close(pipe_fds[1]);
    if (spawned != 0) {
        close(pipe_fds[0]);
        throw std::runtime_error("cannot start " + arguments.front() + ": " +
                                 std::strerror(spawned));
    }
    // Read before waiting: a child that fills the pipe blocks until someone empties it, and would
    // never exit if this process were already in wait4.
    const std::string output = read_all(pipe_fds[0]);
    close(pipe_fds[0]);

    int status = 0;
    rusage usage{};
    // wait4 gives this child's own figures, not the largest of all children so far.
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const std::optional<long long> ended = startup_end_time(output);
    // A launch counts only if the program exited by itself with status 0 and printed the marker. A
    // crash after the marker is therefore still a failure, and one failure ends the whole
    // benchmark.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !ended)
        throw std::runtime_error(arguments.front() + " did not finish its start-up; see " + errors);
    // Nanoseconds to milliseconds: a difference of 312500000 gives 312.5.
    return Launch{double(*ended - launched) / 1e6,
                  milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime),
                  usage.ru_maxrss};
}

// Sorts its own copy, so the caller's order stays. An even count gives the mean of the two middle
// values: {4, 1, 3, 2} gives 2.5. The list must not be empty, since middle - 1 would then wrap
// around.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Collects one program's launches and gives their medians.
class Series
{
public:
    // Times are kept for the median, while the peak keeps its maximum and the request count is
    // overwritten by each launch.
    void add(const Launch& run, int sent_requests)
    {
        m_wall.push_back(run.wall_ms);
        m_cpu.push_back(run.cpu_ms);
        m_peak_rss_kb = std::max(m_peak_rss_kb, run.peak_rss_kb);
        m_sent_requests = sent_requests;
    }

    // Needs at least one add before it, because median can't take an empty list.
    Figures figures() const
    {
        return {median(m_wall), median(m_cpu), double(m_peak_rss_kb) / 1024.0, m_sent_requests};
    }

private:
    std::vector<double> m_wall;
    std::vector<double> m_cpu;
    long m_peak_rss_kb = 0;
    int m_sent_requests = 0;
};

// Each entry is a command line that begins with the program's path. For kivaro and reference,
// measure adds the router's address as the last argument.
struct Programs
{
    std::vector<std::string> kivaro;
    std::vector<std::string> reference;
    std::vector<std::string> empty_window;
};

// Produces one table row. A single simulator serves all rounds of the row, and launches run one at
// a time, so the programs don't compete with each other for the processor.
Measurement measure(int devices,
                    int delay_ms,
                    int runs,
                    const Programs& programs,
                    const std::filesystem::path& home)
{
    // The same text feeds the simulator and the request count, so the floor belongs to exactly the
    // household that is served.
    const std::string scenario = routersim::generated_scenario(devices);
    routersim::Options options;
    options.delay_ms = delay_ms;
    routersim::Simulator sim(options, scenario);
    sim.start();

    Measurement result;
    result.devices = devices;
    result.delay_ms = delay_ms;
    result.required_requests = required_requests(scenario);
    // Assumes requests that wait for each other. A program that sends some of them at the same
    // time can finish below it.
    result.floor_ms = double(result.required_requests) * delay_ms;
    result.load_before = load_average();

    Series kivaro;
    Series reference;
    Series empty_window;
    // Works on a copy of the command line, so that the address is not appended again in each
    // round. The request log is cleared before the launch, and launch returns only after the
    // process has ended, so the count is that of this run alone.
    const auto run_against_router = [&](const std::vector<std::string>& program, Series& series) {
        std::vector<std::string> arguments = program;
        arguments.push_back(sim.base_url());
        sim.clear_requests();
        const Launch run = launch(arguments, home);
        series.add(run, int(sim.request_targets().size()));
    };
    for (int run = 0; run < runs; ++run) {
        // Taken in turn, the order changing each round, so that a change in
        // the machine's load falls on all three alike.
        std::vector<std::function<void()>> round = {
            [&] { run_against_router(programs.kivaro, kivaro); },
            [&] { run_against_router(programs.reference, reference); },
            [&] { empty_window.add(launch(programs.empty_window, home), 0); }};
        // Round 0 runs Kivaro, reference, empty window; round 1 starts with the reference, round 2
        // with the empty window, and round 3 is like round 0 again.
        std::rotate(round.begin(), round.begin() + run % round.size(), round.end());
        for (const std::function<void()>& step : round)
            step();
    }
    result.kivaro = kivaro.figures();
    result.reference = reference.figures();
    result.empty_window = empty_window.figures();
    result.load_after = load_average();
    return result;
}

std::string fixed(double value, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Aligns to the right. The comparison comes before the subtraction because the sizes are unsigned.
// A text wider than its column is written in full and pushes the rest of the row to the right.
std::string padded(const std::string& text, std::size_t width)
{
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// Without a delay the floor is 0, and the cell shows a dash instead of a division by zero.
std::string ratio_text(double part, double whole)
{
    return whole > 0 ? fixed(part / whole, 3) : std::string("-");
}

// Shows the plain count while both clients send exactly what is required. If 20 are required and
// Kivaro sends 22 and the reference 20, the cell reads "22 (!20, reference 20)".
std::string requests_text(const Measurement& row)
{
    std::string text = std::to_string(row.kivaro.sent_requests);
    if (row.kivaro.sent_requests != row.required_requests ||
        row.reference.sent_requests != row.required_requests)
        text += " (!" + std::to_string(row.required_requests) + ", reference " +
                std::to_string(row.reference.sent_requests) + ")";
    return text;
}

// What Kivaro's start-up costs beyond that of any Widgets program. It is a difference of two
// medians and can come out slightly negative.
double cpu_above_empty(const Measurement& row)
{
    return row.kivaro.cpu_ms - row.empty_window.cpu_ms;
}

void print_table(const std::vector<Measurement>& rows)
{
    // Heads and cells are matched by position, so a new column needs an entry at the same place in
    // both lists.
    const std::vector<std::pair<std::string, std::size_t>> heads = {{"devices", 8},
                                                                    {"delay", 6},
                                                                    {"requests", 9},
                                                                    {"floor", 7},
                                                                    {"Kivaro", 9},
                                                                    {"ref.", 9},
                                                                    {"K/ref", 7},
                                                                    {"K/floor", 8},
                                                                    {"r/floor", 8},
                                                                    {"K CPU", 7},
                                                                    {"r CPU", 7},
                                                                    {"empty", 7},
                                                                    {"above", 7},
                                                                    {"RSS MB", 7},
                                                                    {"load", 11}};
    for (const auto& [head, width] : heads)
        std::cout << padded(head, width);
    std::cout << '\n';
    for (const Measurement& row : rows) {
        const std::vector<std::string> cells = {
            std::to_string(row.devices),
            std::to_string(row.delay_ms),
            requests_text(row),
            fixed(row.floor_ms, 0),
            fixed(row.kivaro.wall_ms, 1),
            fixed(row.reference.wall_ms, 1),
            ratio_text(row.kivaro.wall_ms, row.reference.wall_ms),
            ratio_text(row.kivaro.wall_ms, row.floor_ms),
            ratio_text(row.reference.wall_ms, row.floor_ms),
            fixed(row.kivaro.cpu_ms, 1),
            fixed(row.reference.cpu_ms, 1),
            fixed(row.empty_window.cpu_ms, 1),
            fixed(cpu_above_empty(row), 1),
            fixed(row.kivaro.peak_rss_mb, 1),
            fixed(row.load_before, 1) + "-" + fixed(row.load_after, 1)};
        for (std::size_t i = 0; i < cells.size(); ++i)
            std::cout << padded(cells[i], heads[i].second);
        std::cout << '\n';
    }
}

// Only reports: a missed target doesn't change the exit status of the benchmark.
void print_target(const std::string& what, bool met, const std::string& figure)
{
    std::cout << "target " << what << ": " << (met ? "met" : "MISSED") << " (" << figure << ")\n";
}

// Processor time above the empty window at 0 ms before Kivaro's own
// start-up costs were cut (release build, median of 5, the machine of the
// README's figures); the target is half of it.
const std::map<int, double> cpu_above_empty_before_ms = {{10, 18.4}, {100, 23.7}, {500, 63.6}};

// Which targets apply depends on delay and household size. Rows with a delay other than 0 or 50 ms
// are judged by none of them.
void print_targets(const std::vector<Measurement>& rows)
{
    for (const Measurement& row : rows) {
        const std::string household =
            std::to_string(row.devices) + " devices, " + std::to_string(row.delay_ms) + " ms delay";
        // Below 1 means that Kivaro was faster.
        const double versus_reference = row.kivaro.wall_ms / row.reference.wall_ms;
        if (row.delay_ms == 0)
            print_target(household + ", ahead of the reference client",
                         versus_reference < 1,
                         fixed(versus_reference, 3));
        if (row.delay_ms == 50 && row.devices >= 100) {
            // The floor can't be 0 here, as at least 6 requests at 50 ms make 300 ms. With a floor
            // of 1000 ms the limit is 1050 ms.
            const double ratio = row.kivaro.wall_ms / row.floor_ms;
            print_target(household + ", start-up <= 1.05 x floor", ratio <= 1.05, fixed(ratio, 3));
        }
        if (row.delay_ms == 50 && row.devices < 100) {
            const double ratio = row.kivaro.wall_ms / row.floor_ms;
            // Small households are held to the reference client's own ratio instead of a fixed
            // limit, because the fixed costs of a process weigh more against a short floor.
            const double reference_ratio = row.reference.wall_ms / row.floor_ms;
            print_target(household + ", within the reference client's ratio to the floor",
                         ratio <= reference_ratio,
                         fixed(ratio, 3) + " against " + fixed(reference_ratio, 3));
        }
        // Sizes without a recorded earlier figure are skipped. For 10 devices the limit is 18.4 /
        // 2 = 9.2 ms.
        const auto before = cpu_above_empty_before_ms.find(row.devices);
        if (row.delay_ms == 0 && before != cpu_above_empty_before_ms.end())
            print_target(household + ", processor time above the empty window <= half of " +
                             fixed(before->second, 1) + " ms",
                         cpu_above_empty(row) <= before->second / 2,
                         fixed(cpu_above_empty(row), 1) + " ms");
    }
}

} // namespace

int main(int argc, char* argv[])
{
    try {
        const Settings settings = parse_arguments(argc, argv);
        // The paths are set by the build. The reference client takes two entries, its interpreter
        // and the script.
        const Programs programs = {{KIVARO_BENCH_PROBE},
                                   {KIVARO_BENCH_PYTHON, KIVARO_BENCH_REFERENCE},
                                   {KIVARO_BENCH_EMPTY_WINDOW}};
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // has created.
        char folder[] = "/tmp/kivaro-bench-XXXXXX";
        if (!mkdtemp(folder))
            throw std::runtime_error("cannot create a working folder");
        const std::filesystem::path home = folder;
        std::filesystem::create_directory(home / "runtime");
        // The XDG rules require a runtime folder that only its owner can access.
        std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
        // The launched programs inherit this working directory, so files they open by a relative
        // path land in the benchmark's folder.
        std::filesystem::current_path(home);

        // The first start builds the settings database and the key file;
        // the measured ones find them, as every later start of the program
        // does. The first start of each program also fills the file cache.
        measure(settings.sizes.front(), 0, 1, programs, home);
        std::vector<Measurement> rows;
        for (int devices : settings.sizes) {
            for (int delay : settings.delays)
                rows.push_back(measure(devices, delay, settings.runs, programs, home));
        }
        // Leaves the folder before deleting it. After a failure this point is not reached, so the
        // folder stays and the stderr.txt named in the message can still be read.
        std::filesystem::current_path("/");
        std::filesystem::remove_all(home);

        std::cout << "median of " << settings.runs
                  << " runs each, taken in turn; times in ms from launching the process to the "
                     "end of its start-up;\nK = Kivaro, ref./r = the reference client; CPU = "
                     "processor time, user and system; empty = an empty Qt Widgets window's CPU; "
                     "above = K CPU - empty; load = load average before-after\n";
        print_table(rows);
        print_targets(rows);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "kivaro_bench: " << error.what() << '\n';
        return 1;
    }
}
