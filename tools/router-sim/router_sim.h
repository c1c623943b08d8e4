#pragma once

// A simulated home router on 127.0.0.1: the login page with its MD5 and
// PBKDF2 challenge-response checks and the smart-home command page, serving a
// household read from a scenario file. Tests run it in-process; the
// kivaro-router-sim program runs it for the demo and the benchmark.

#include "firmware.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace routersim {

struct Options
{
    std::string user = "Username";
    std::string password = "Passwort";
    std::string challenge = "44b750c0";
    // Sent for login_sid.lua?version=2 unless the firmware is old.
    std::string pbkdf2_challenge =
        "2$10000$a64b986b521fcbc44d7a9f0adad34b14$1000$b9c232dea345233f5a893b2284931ac8";
    bool sid_on_first_reply = false;     // the first login reply already carries a valid SID
    int delay_ms = 0;                    // waited before every reply
    int expire_after_requests = 0;       // 0 = never; a session dies after this many commands
    int expire_after_seconds = 0;        // 0 = never; a session idle this long dies
    Firmware firmware = Firmware::v7_5x; // a scenario that names its firmware wins
    int txbusy_ms = 0;                   // 8.x: a switched device stays busy this long; 0 = never
    // 0 = never; after this many failed login responses in a row the login
    // page reports a BlockTime and refuses every response until it has
    // passed; a response sent meanwhile starts the block anew.
    int block_after_failed_logins = 0;
    int block_seconds = 10;
    // 8.2x: the user has the right for the REST interface's /configuration
    // (router settings); without it those paths answer 403.
    bool may_configure = true;
};

// Replaces the normal reply. `cut_off` announces the whole body (the fault's
// body, or the normal reply when the fault has none) but sends only its first
// half; `no_answer` holds the request until stop() or about ten seconds;
// `trickle_ms` sends the reply (the fault's body, or the normal reply when
// the fault has none) one byte at a time, this many milliseconds apart.
struct Fault
{
    int status = 200;
    std::string body;
    bool no_answer = false;
    bool cut_off = false;
    int trickle_ms = 0;
};

class Simulator
{
public:
    // Throws std::runtime_error when the scenario is not usable.
    Simulator(Options options, std::string scenario_xml);
    static Simulator from_file(Options options, const std::string& path);
    Simulator(Simulator&&) noexcept;
    Simulator& operator=(Simulator&&) noexcept;
    ~Simulator();

    // Binds 127.0.0.1 only (0 = a free port), serves in a thread, returns the port.
    int start(int port = 0);
    void stop();
    std::string base_url() const;

    // Request targets (path and query) exactly as received, in arrival order.
    std::vector<std::string> request_targets() const;
    void clear_requests();
    // Called from the server thread with each request target as it arrives.
    void set_request_listener(std::function<void(const std::string&)> listener);

    // `command` is a switchcmd name, "login" for the login page or "*" for
    // every request; `times` = -1 applies the fault until cleared.
    void set_fault(const std::string& command, Fault fault, int times = -1);
    void clear_faults();

    void set_options(const Options& options);
    void expire_sessions();
    // The router's time in seconds since 1970, for boost, open window and
    // statistics; by default the system's.
    void set_clock(std::function<std::int64_t()> clock);

    // Changes the household as its people do, without a command: see
    // Household::change_from_outside; also reachable as the page
    // /kivaro-sim/change?what=...&ain=... False when the device cannot.
    bool change_from_outside(const std::string& change, const std::string& ain);

    // Current state of a device by its identifier; "" when it has no such value.
    std::string device_state(const std::string& ain) const;
    std::string level_percentage(const std::string& ain) const;
    std::string tsoll(const std::string& ain) const;
    std::vector<std::string> applied_templates() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

// A household of `device_count` devices, half of them switches and lamps: the
// seven products' 200, 500, 301 and 440, and as many devices that Kivaro
// shows by their functions (a Zigbee outlet and lamp, a 302, a 350 unit).
std::string generated_scenario(int device_count);

} // namespace routersim
