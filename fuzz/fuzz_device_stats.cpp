#include "fuzz/fuzz_support.h"
#include "router/statistics.h"

#include <QDateTime>

namespace {

void check_series(const std::vector<StatsSeries>& kind)
{
    for (const StatsSeries& series : kind) {
        if (series.grid_seconds <= 0)
            broken_promise("statistics series read with a grid that is not positive",
                           QString::number(series.grid_seconds));
        // The oldest value's time is what a chart's axis starts from.
        if (!series.values.empty() &&
            !series.time_of(qsizetype(series.values.size()) - 1).isValid())
            broken_promise("statistics series whose oldest value has no time",
                           QString::number(series.grid_seconds));
    }
}

} // namespace

// The statistics reply read as the history window reads it, up to the charts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    parse_or_reject([&] {
        const DeviceStats stats = parse_device_stats(
            input_bytes(data, size), QDateTime::fromSecsSinceEpoch(1704628800, Qt::UTC));
        for (const auto* kind :
             {&stats.temperature, &stats.humidity, &stats.voltage, &stats.power, &stats.energy})
            check_series(*kind);
    });
    return 0;
}
