// kivaro-router-sim: serves a scenario on 127.0.0.1 for the demo and the
// benchmark until a signal arrives or its time is up.

#include "router_sim.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// Turns the command line into options, builds a simulator from either a scenario file or a
// generated household, and keeps it running until it has to stop. Control passes from argument
// parsing to serve(), which starts the simulator, announces the port and then waits; errors on the
// way travel as exceptions to main, which turns them into exit codes. The one piece of global
// state is this flag: the signal handler sets it and the waiting loop in serve() polls it. It is a
// volatile sig_atomic_t because that is a type a signal handler may portably write.
volatile std::sig_atomic_t stop_requested = 0;

// Only sets the flag, as little else is allowed inside a signal handler; the actual shutdown
// happens in serve(), on the main thread.
void request_stop(int)
{
    stop_requested = 1;
}

// Goes to stderr after a command line error and to stdout ahead of the help text. A new option
// needs an entry here, one in the help text and a branch in parse_arguments.
constexpr const char* usage =
    "usage: kivaro-router-sim (--scenario FILE | --generate N) [--port P]\n"
    "       [--user U] [--password P] [--challenge C] [--pbkdf2-challenge C]\n"
    "       [--sid-on-first-reply] [--block-after-failed-logins N] [--block-seconds S]\n"
    "       [--delay-ms N] [--expire-after-requests N] [--expire-after-seconds S]\n"
    "       [--txbusy-ms N]\n"
    "       [--port-file PATH] [--exit-after-seconds S] [--verbose]\n"
    "       kivaro-router-sim --help\n"
    "Serves on 127.0.0.1 until SIGINT/SIGTERM or --exit-after-seconds (default 3600).\n";

constexpr const char* help =
    "A simulated home router for Kivaro's demo, tests and benchmark: the login page\n"
    "and the smart-home commands, serving the household of a scenario file.\n"
    "\n"
    "  --scenario FILE             serve this scenario (tools/router-sim/scenarios/demo.xml)\n"
    "  --generate N                serve a generated household of N devices instead\n"
    "  --port P                    listen on 127.0.0.1:P (default: a free port)\n"
    "  --port-file PATH            write the port there once listening\n"
    "  --user U, --password P      the login the router accepts (Username, Passwort)\n"
    "  --challenge C               the MD5 login challenge\n"
    "  --pbkdf2-challenge C        the PBKDF2 login challenge\n"
    "  --sid-on-first-reply        the first login reply already carries a session\n"
    "  --block-after-failed-logins N, --block-seconds S\n"
    "                              block logins for S seconds after N failed ones\n"
    "  --delay-ms N                wait N ms before every reply\n"
    "  --expire-after-requests N   a session ends after N commands\n"
    "  --expire-after-seconds S    a session idle for S seconds ends\n"
    "  --txbusy-ms N               on 8.x, a switched device stays busy N ms\n"
    "  --exit-after-seconds S      stop after S seconds\n"
    "  --verbose                   print every request (session id masked) to stderr\n"
    "  --help                      print this help and exit\n"
    "\n"
    "A scenario is <scenario> with the router's <devicelist>, <templatelist> and\n"
    "<triggerlist> (routines); <kivaro-sets> in a template says what applying it\n"
    "changes, and kivaro-seconds-from-now=\"N\" on an element makes its time the\n"
    "router's clock plus N seconds.\n";

// The parsed command line; a field whose flag is absent keeps the default given here. An empty
// port_file means that no port file is written.
struct Arguments
{
    routersim::Options options;
    std::string scenario_file;
    // Optional rather than 0 by default, so that "--generate 0" still counts as given.
    std::optional<int> generate;
    int port = 0;
    std::string port_file;
    int exit_after_seconds = 3600;
    bool verbose = false;
    bool help = false;
};

// Accepts a whole, non-negative int and throws std::invalid_argument naming the flag otherwise.
// "12" passes; "12x" fails because only 2 of its 3 characters were used, and "-5" because it is
// negative.
int to_number(const std::string& flag, const std::string& text)
{
    std::size_t used = 0;
    int number = -1;
    try {
        // Throws std::invalid_argument for text without a number and std::out_of_range for one too
        // big for int. Both derive from std::logic_error, so the handler below covers them and
        // both end in the same message.
        number = std::stoi(text, &used);
    } catch (const std::logic_error&) {
        used = 0;
    }
    if (used == 0 || used != text.size() || number < 0) {
        throw std::invalid_argument(flag + " needs a number, not \"" + text + "\"");
    }
    return number;
}

Arguments parse_arguments(int argc, char** argv)
{
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            arguments.help = true;
            // Returns before the check for a scenario, so --help works on its own.
            return arguments;
        }
        // Flags without a value have to be handled before the check for a following argument, or
        // they would fail as the last argument and swallow the next one elsewhere.
        if (flag == "--sid-on-first-reply") {
            arguments.options.sid_on_first_reply = true;
            continue;
        }
        if (flag == "--verbose") {
            arguments.verbose = true;
            continue;
        }
        if (i + 1 >= argc) {
            throw std::invalid_argument("missing value after " + flag);
        }
        // Takes the next argument as it is, even one beginning with "--": in "--port --help" the
        // text "--help" becomes the port's value and is rejected as a number.
        const std::string value = argv[++i];
        if (flag == "--scenario") {
            arguments.scenario_file = value;
        } else if (flag == "--generate") {
            arguments.generate = to_number(flag, value);
        } else if (flag == "--port") {
            arguments.port = to_number(flag, value);
        } else if (flag == "--user") {
            arguments.options.user = value;
        } else if (flag == "--password") {
            arguments.options.password = value;
        } else if (flag == "--challenge") {
            arguments.options.challenge = value;
        } else if (flag == "--pbkdf2-challenge") {
            arguments.options.pbkdf2_challenge = value;
        } else if (flag == "--block-after-failed-logins") {
            arguments.options.block_after_failed_logins = to_number(flag, value);
        } else if (flag == "--block-seconds") {
            arguments.options.block_seconds = to_number(flag, value);
        } else if (flag == "--delay-ms") {
            arguments.options.delay_ms = to_number(flag, value);
        } else if (flag == "--expire-after-requests") {
            arguments.options.expire_after_requests = to_number(flag, value);
        } else if (flag == "--expire-after-seconds") {
            arguments.options.expire_after_seconds = to_number(flag, value);
        } else if (flag == "--txbusy-ms") {
            arguments.options.txbusy_ms = to_number(flag, value);
        } else if (flag == "--port-file") {
            arguments.port_file = value;
        } else if (flag == "--exit-after-seconds") {
            arguments.exit_after_seconds = to_number(flag, value);
        } else {
            throw std::invalid_argument("unknown option " + flag);
        }
    }
    // True when both sources are missing (true == true) or both are given (false == false), so
    // exactly one gets through; make_simulator relies on that.
    if (arguments.scenario_file.empty() == !arguments.generate) {
        throw std::invalid_argument("give either --scenario or --generate");
    }
    return arguments;
}

// Written beside the target and renamed, so a reader never sees half a number.
void write_port_file(const std::string& path, int port)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::trunc);
        file << port << '\n';
        // A failed open leaves the stream in a failed state as well, so this one check covers both
        // opening and writing.
        if (!file.flush()) {
            throw std::runtime_error("cannot write " + temporary);
        }
    }
    // Runs after the inner block has closed the file, and replaces a port file left by an earlier
    // run.
    std::filesystem::rename(temporary, path);
}

// Replaces the value of each sid parameter for the log: "/a?sid=12ab&ain=3" becomes
// "/a?sid=****&ain=3".
std::string masked_sid(std::string target)
{
    for (std::size_t pos = target.find("sid="); pos != std::string::npos;
         pos = target.find("sid=", pos + 1)) {
        // Skips names that merely end in "sid", such as "xsid=": a parameter name follows '?' or
        // '&', or begins the text.
        if (pos > 0 && target[pos - 1] != '?' && target[pos - 1] != '&') {
            continue;
        }
        const std::size_t begin = pos + 4;
        const std::size_t end = target.find('&', begin);
        // Without a following '&' the value runs to the end of the text. The replacement contains
        // no "sid=", so searching on from pos + 1 cannot find it again.
        target.replace(begin, end == std::string::npos ? std::string::npos : end - begin, "****");
    }
    return target;
}

routersim::Simulator make_simulator(const Arguments& arguments)
{
    if (arguments.generate) {
        return routersim::Simulator(arguments.options,
                                    routersim::generated_scenario(*arguments.generate));
    }
    return routersim::Simulator::from_file(arguments.options, arguments.scenario_file);
}

void serve(const Arguments& arguments)
{
    routersim::Simulator simulator = make_simulator(arguments);
    if (arguments.verbose) {
        // Set before start(), so that the first request is printed too.
        simulator.set_request_listener(
            [](const std::string& target) { std::cerr << masked_sid(target) << std::endl; });
    }
    // The port file and the printed address come after this call, so whoever waits for either
    // finds the simulator already started; the returned port is the one written to the file.
    const int port = simulator.start(arguments.port);
    if (!arguments.port_file.empty()) {
        write_port_file(arguments.port_file, port);
    }
    std::cout << "listening on " << simulator.base_url() << std::endl;

    // The time limit counts from here, after startup, and on the steady clock, so changing the
    // system time does not shift it.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(arguments.exit_after_seconds);
    while (stop_requested == 0 && std::chrono::steady_clock::now() < deadline) {
        // A signal or the deadline is noticed at the next round, about 100 ms later at most.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    simulator.stop();
}

} // namespace

int main(int argc, char** argv)
{
    // Installed before anything else: a signal during startup is remembered in the flag, and the
    // loop in serve() then ends at its first check.
    std::signal(SIGINT, request_stop);
    std::signal(SIGTERM, request_stop);
    Arguments arguments;
    try {
        arguments = parse_arguments(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "kivaro-router-sim: " << error.what() << '\n' << usage;
        // Exit code 2 means a bad command line, 1 a failure while starting or serving, and 0 help
        // or a normal stop, including one by signal.
        return 2;
    }
    if (arguments.help) {
        std::cout << usage << '\n' << help;
        return 0;
    }
    try {
        serve(arguments);
    } catch (const std::exception& error) {
        std::cerr << "kivaro-router-sim: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
