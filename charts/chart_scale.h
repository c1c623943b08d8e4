#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The value axis: from `low` to `high` in steps of `step`, each label with
// `decimals` digits after the comma.
struct ValueScale
{
    double low = 0;
    double high = 1;
    double step = 0.2;
    int decimals = 1;

    bool operator==(const ValueScale&) const = default;
};

// A scale of round steps (1, 2 or 5 times a power of ten) that holds every
// value and has at most `max_steps` steps; gaps are left out. `from_zero`
// keeps zero on the scale (power and energy never go below it). Without
// values, or when all are equal, the scale still spans a little.
ValueScale
value_scale(const std::vector<std::optional<double>>& values, bool from_zero, int max_steps);

// The value of a scale's tick, counted from its low end, and how many
// ticks it has.
double tick_value(const ValueScale& scale, int tick);
int tick_count(const ValueScale& scale);

// Ticks on round times of the local clock (10 minutes, 3 hours, ...) from
// `oldest` to `newest`, with the smallest round step that makes at most
// `max_ticks` of them.
std::vector<QDateTime> time_ticks(const QDateTime& oldest, const QDateTime& newest, int max_ticks);

// A label on an axis: its centre and width in pixels.
struct LabelSpan
{
    double centre = 0;
    double width = 0;
};

// The indexes of the labels to show, oldest first: every n-th one counted
// back from the last one that is not cut at `left` or `right`, with the
// smallest n for which no two shown labels come closer than `gap`.
std::vector<int>
fitting_labels(const std::vector<LabelSpan>& labels, double left, double right, double gap);

// The labels of the router's day and month grids, oldest first, ending with
// the day or month of `newest`: "19.11." and "März 26".
QStringList day_labels(const QDate& newest, int count);
QStringList month_labels(const QDate& newest, int count);

// A value as German text: decimal comma, no thousands separator, by
// default with as many decimals as it takes to read back the same value.
QString german_number(double value, int decimals = QLocale::FloatingPointShortest);
