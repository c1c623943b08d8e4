#pragma once

#include "router/router_session.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// One series of a getbasicdevicestats reply: values a fixed time apart,
// newest first as the router sends them. A value the router does not have
// ("-") is nothing: a gap.
struct StatsSeries
{
    qint64 grid_seconds = 0;
    QDateTime newest; // the time of values[0]
    std::vector<std::optional<double>> values;

    QDateTime time_of(qsizetype index) const { return newest.addSecs(-grid_seconds * index); }
};

// The statistics of one device, each in the unit the program shows: degrees
// Celsius, percent, volts, watts and kilowatt-hours. A kind the device does
// not measure has no series; energy comes as days and as months.
struct DeviceStats
{
    std::vector<StatsSeries> temperature;
    std::vector<StatsSeries> humidity;
    std::vector<StatsSeries> voltage;
    std::vector<StatsSeries> power;
    std::vector<StatsSeries> energy;
    // What was left out beyond what a router sends (below): values past the
    // longest series, and series past the most a kind has.
    qint64 values_left_out = 0;
    qint64 series_left_out = 0;
};

// The most a router sends: 360 values a series (an hour in steps of 10 s)
// and two series a kind (energy by day and by month). A chart shows no more.
inline constexpr qsizetype most_stats_values = 360;
inline constexpr qsizetype most_stats_series = 2;
// A router's longest grid is a month; a grid past a year is no statistics,
// and keeps every value's time within reach of its arithmetic.
inline constexpr qint64 longest_grid_seconds = 366 * qint64(86400);

// The router's grids of the energy series.
constexpr qint64 grid_day_seconds = 86400;
constexpr qint64 grid_month_seconds = 2678400;

// `received` is when the reply came; it dates the newest values unless a
// series carries the router's own time of them (datatime). Values and series
// past the most a router sends are left out and counted. Throws ReplyError
// for a reply that is not XML, a count that does not match its values, a
// grid that is not positive or longer than a year, a datatime before 1970 or
// after 9999, and a value that is neither a number nor "-".
DeviceStats parse_device_stats(const QByteArray& reply, const QDateTime& received);

// The first series with that grid; nullptr when there is none.
const StatsSeries* series_with_grid(const std::vector<StatsSeries>& series, qint64 grid_seconds);

// getbasicdevicestats, a newer command (a 400 throws CommandNotSupported),
// its newest values dated by `received` where the router gives no time, read
// through io.in_background; what was left out is one line on io.err.
DeviceStats read_device_stats(RouterSession& session,
                              const RouterIo& io,
                              const QString& name,
                              const QString& ain,
                              const QDateTime& received);
