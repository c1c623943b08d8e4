/*
 * Gives the same bytes to four parsers and checks the times that two of them return. Each parser
 * has its own parse_or_reject, so one turning the input down does not keep the others from
 * running.
 */
#include "fuzz/fuzz_support.h"
#include "router/button_presses.h"
#include "router/device_locks.h"
#include "router/next_change.h"
#include "router/routines.h"

// The routine list, and a device's information as the next change, the
// button presses and the locks read it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = input_bytes(data, size);
    parse_or_reject([&] { parse_routine_list(bytes); });
    parse_or_reject([&] {
        const std::optional<NextChange> change = parse_next_change(bytes);
        if (change && (change->half_degrees == 255 || change->at.toSecsSinceEpoch() <= 0))
            broken_promise("next change read where the plan has none",
                           QString::number(change->half_degrees));
    });
    parse_or_reject([&] {
        for (const ButtonPress& press : parse_button_presses(bytes)) {
            // A press without last_pressed is accepted; only a time that is present must lie after
            // the epoch.
            if (press.last_pressed && press.last_pressed->toSecsSinceEpoch() <= 0)
                broken_promise("button press read without a time", press.name);
        }
    });
    parse_or_reject([&] { parse_device_locks(bytes); });
    return 0;
}
