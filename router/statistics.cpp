/*
 * Turns a device statistics reply into series of values in display units. read_device_stats sends
 * the command and has the body parsed through io.in_background; parse_device_stats walks the table
 * of kinds and lets read_series check and convert each stats element. Sizes are capped on the way:
 * what exceeds a cap is counted in the result instead of stored, and the counts end up in one
 * diagnostic line.
 */
#include "router/statistics.h"

#include "router/errors.h"
#include "router/number_text.h"
#include "router/router_commands.h"
#include "router/xml_reply.h"

#include <QStringList>

namespace {

// How many of the router's steps make one unit shown: tenths of a degree,
// percent, millivolts, hundredths of a watt, watt-hours. Dividing keeps 215
// tenths at exactly the double nearest 21.5.
struct Kind
{
    const char* element;
    // A pointer to member, so that one loop can fill the vector belonging to each kind. A further
    // kind needs a member in DeviceStats and a row in the table below.
    std::vector<StatsSeries> DeviceStats::*series;
    double steps_per_unit;
};

const Kind kinds[] = {
    {"temperature", &DeviceStats::temperature, 10},
    {"humidity", &DeviceStats::humidity, 1},
    {"voltage", &DeviceStats::voltage, 1000},
    {"power", &DeviceStats::power, 100},
    {"energy", &DeviceStats::energy, 1000},
};

std::optional<double> stats_value(const QString& text, double steps_per_unit)
{
    // A gap still takes a place in the series. Dropping it would shift the values after it to
    // wrong times, since a value's time follows from its index.
    if (text.trimmed() == u"-")
        return std::nullopt;
    const std::optional<qint64> value = parse_reading(text);
    if (!value)
        throw ReplyError("statistics value is empty");
    return double(*value) / steps_per_unit;
}

// Zero is let through, because an empty series has a count of 0; read_series refuses a grid of 0
// itself.
qint64 positive_attribute(pugi::xml_node stats, const char* name)
{
    const std::optional<qint64> value = parse_reading(attribute_text(stats, name));
    if (!value || *value < 0)
        throw ReplyError(std::string("statistics without a valid ") + name);
    return *value;
}

// 9999-12-31T23:59:59Z, the last second a QDateTime reaches from seconds
// without its millisecond arithmetic overflowing.
constexpr qint64 latest_datatime = 253402300799;

QDateTime newest_time(pugi::xml_node stats, const QDateTime& received)
{
    const std::optional<qint64> datatime = parse_reading(attribute_text(stats, "datatime"));
    if (!datatime)
        return received;
    if (*datatime < 0 || *datatime > latest_datatime)
        throw ReplyError("statistics with a datatime out of range: " + std::to_string(*datatime));
    return QDateTime::fromSecsSinceEpoch(*datatime);
}

// Reads the first most_stats_values values; the rest are only counted.
StatsSeries read_series(pugi::xml_node stats,
                        double steps_per_unit,
                        const QDateTime& received,
                        qint64& values_left_out)
{
    StatsSeries series;
    series.grid_seconds = positive_attribute(stats, "grid");
    if (series.grid_seconds == 0)
        throw ReplyError("statistics with a grid of 0 seconds");
    if (series.grid_seconds > longest_grid_seconds)
        throw ReplyError("statistics with a grid longer than a year: " +
                         std::to_string(series.grid_seconds));
    series.newest = newest_time(stats, received);

    const QString text = element_text(stats).value_or(QString());
    // Counts each value in the text, stored or not, because the announced count covers them all.
    qint64 held = 0;
    // Splitting an empty text would yield one empty token, which stats_value refuses. Skipping it
    // gives zero values, which agrees with a count of 0.
    if (!text.trimmed().isEmpty()) {
        for (const QStringView value : QStringView(text).tokenize(u',')) {
            // Values past the cap are not parsed, so an unreadable one among them does not throw.
            if (++held <= most_stats_values)
                series.values.push_back(stats_value(value.toString(), steps_per_unit));
        }
    }
    const qint64 count = positive_attribute(stats, "count");
    if (count != held)
        throw ReplyError("statistics announce " + std::to_string(count) + " values and hold " +
                         std::to_string(held));
    // Adds to a total shared by the whole reply: a series announcing and holding 400 values stores
    // the first 360 and adds 40.
    values_left_out += held - qint64(series.values.size());
    return series;
}

} // namespace

DeviceStats parse_device_stats(const QByteArray& reply, const QDateTime& received)
{
    const pugi::xml_document doc = parse_xml_bytes(reply);
    const pugi::xml_node root = doc.document_element();
    if (node_name(root) != u"devicestats")
        throw ReplyError("reply is not device statistics: root element " +
                         node_name(root).toStdString());
    DeviceStats device_stats;
    for (const Kind& kind : kinds) {
        std::vector<StatsSeries>& series = device_stats.*kind.series;
        // For a kind the reply lacks, child() gives a null node without children, and its vector
        // stays empty.
        for (pugi::xml_node stats : root.child(kind.element).children("stats")) {
            // The cap applies to each kind separately. A series past it is not read at all, so its
            // content cannot throw and its values do not enter values_left_out.
            if (qsizetype(series.size()) == most_stats_series) {
                ++device_stats.series_left_out;
                continue;
            }
            series.push_back(
                read_series(stats, kind.steps_per_unit, received, device_stats.values_left_out));
        }
    }
    return device_stats;
}

const StatsSeries* series_with_grid(const std::vector<StatsSeries>& series, qint64 grid_seconds)
{
    for (const StatsSeries& candidate : series) {
        // The pointer leads into the caller's vector and is valid only as long as that vector is
        // neither changed nor destroyed.
        if (candidate.grid_seconds == grid_seconds)
            return &candidate;
    }
    return nullptr;
}

DeviceStats read_device_stats(RouterSession& session,
                              const RouterIo& io,
                              const QString& name,
                              const QString& ain,
                              const QDateTime& received)
{
    const HttpReply reply = send_checked_command(session,
                                                 io,
                                                 QStringLiteral("getbasicdevicestats"),
                                                 {ain},
                                                 name,
                                                 ain,
                                                 BadRequest::not_supported);
    DeviceStats stats;
    // The lambda captures locals by reference and stats is read right afterwards, so this relies
    // on in_background returning only when the parsing is done.
    io.in_background(
        [&stats, &reply, &received] { stats = parse_device_stats(reply.body, received); });
    if (stats.values_left_out > 0 || stats.series_left_out > 0)
        router_err(io,
                   QStringLiteral("getbasicdevicestats for %1: %2 values beyond %3 a series and "
                                  "%4 series beyond %5 a kind left out")
                       .arg(name)
                       .arg(stats.values_left_out)
                       .arg(most_stats_values)
                       .arg(stats.series_left_out)
                       .arg(most_stats_series));
    return stats;
}
