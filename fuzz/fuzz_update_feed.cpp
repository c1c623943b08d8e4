#include "fuzz/fuzz_support.h"
#include "maker/update_feed.h"

#include <cmath>

// The maker's update feed and the version texts in it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    parse_or_reject([&] {
        const double offered = offered_version(input_bytes(data, size));
        if (!std::isfinite(offered) || offered < 0.0)
            broken_promise("offered version is not a decimal number", QString::number(offered));
    });
    return 0;
}
