/*
 * Works out axes without drawing anything: a rounded value scale, round tick times, the choice of
 * labels that fit, and German texts. value_scale settles the range and leaves the rounding to
 * round_scale; tick_count and tick_value then walk the resulting scale from tick 0. Comparisons
 * allow a small tolerance, since a step such as 0.1 has no exact binary form.
 */
#include "charts/chart_scale.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Floating-point division leaves 0.3 / 0.1 just below 3.
constexpr double tolerance = 1e-9;

QLocale german_locale()
{
    QLocale locale(QLocale::German, QLocale::Germany);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// 0.2 has a log10 of about -0.7, floored to -1, so it needs one decimal; 20 gives -1, which is
// raised to 0.
int decimals_of(double step)
{
    return std::max(0, int(-std::floor(std::log10(step) + tolerance)));
}

// The smallest round step that spans [lowest, highest] in at most max_steps.
ValueScale round_scale(double lowest, double highest, int max_steps)
{
    const double raw = (highest - lowest) / max_steps;
    // The logarithm below needs a positive finite number.
    if (!std::isfinite(raw) || raw <= 0)
        return {lowest, highest, 1, 0};
    // 18.3 to 23.1 in 5 steps: raw is 0.96, so the search starts at 0.1. Steps up to 0.5 are too
    // many, 1 gives 18 to 24 in 6, still one too many, and 2 gives 18 to 24 in 3.
    double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (;; magnitude *= 10) {
        for (const double factor : {1.0, 2.0, 5.0}) {
            const double step = factor * magnitude;
            const double low = std::floor(lowest / step + tolerance) * step;
            const double high = std::ceil(highest / step - tolerance) * step;
            if ((high - low) / step <= max_steps + tolerance)
                return {low, high, step, decimals_of(step)};
        }
    }
}

} // namespace

ValueScale
value_scale(const std::vector<std::optional<double>>& values, bool from_zero, int max_steps)
{
    max_steps = std::max(max_steps, 1);
    double lowest = 0;
    double highest = 0;
    bool any = false;
    for (const std::optional<double>& value : values) {
        if (!value)
            continue;
        // The first value sets both bounds; starting from 0 would pull zero into the scale.
        lowest = any ? std::min(lowest, *value) : *value;
        highest = any ? std::max(highest, *value) : *value;
        any = true;
    }
    if (from_zero) {
        lowest = std::min(lowest, 0.0);
        highest = std::max(highest, 0.0);
    }
    if (highest - lowest < tolerance) {
        // One value, or all the same: a span of one around it, on zero
        // when zero must stay in.
        if (from_zero && lowest >= 0) {
            // Both bounds are practically zero here, so the scale runs from 0 to 1.
            highest = lowest + 1;
        } else if (from_zero) {
            lowest = highest - 1;
        } else {
            lowest -= 0.5;
            highest += 0.5;
        }
    }
    return round_scale(lowest, highest, max_steps);
}

std::vector<QDateTime> time_ticks(const QDateTime& oldest, const QDateTime& newest, int max_ticks)
{
    // In rising order, so that the first step that fits is the smallest.
    constexpr std::array<qint64, 16> steps = {60,
                                              2 * 60,
                                              5 * 60,
                                              10 * 60,
                                              15 * 60,
                                              20 * 60,
                                              30 * 60,
                                              3600,
                                              2 * 3600,
                                              3 * 3600,
                                              4 * 3600,
                                              6 * 3600,
                                              8 * 3600,
                                              12 * 3600,
                                              24 * 3600,
                                              48 * 3600};
    // Whole hours of the local clock, also where it is not a whole hour
    // ahead of UTC.
    const qint64 offset = newest.offsetFromUtc();
    // Shifted to the local clock, so that 3-hour ticks at UTC+1 fall on 00, 03 and 06, not on 01,
    // 04 and 07; the shift is taken off again for the result.
    const qint64 first_second = oldest.toSecsSinceEpoch() + offset;
    const qint64 last_second = newest.toSecsSinceEpoch() + offset;
    for (const qint64 step : steps) {
        // Rounds up to a multiple of the step: with 10 minutes, 10:07 starts at 10:10, while 10:00
        // stays.
        const qint64 first = (first_second + step - 1) / step * step;
        if (first > last_second || (last_second - first) / step + 1 <= max_ticks) {
            std::vector<QDateTime> ticks;
            for (qint64 tick = first; tick <= last_second; tick += step)
                ticks.push_back(QDateTime::fromSecsSinceEpoch(tick - offset));
            return ticks;
        }
    }
    return {};
}

std::vector<int>
fitting_labels(const std::vector<LabelSpan>& labels, double left, double right, double gap)
{
    const int count = int(labels.size());
    std::vector<int> inside;
    for (int index = 0; index < count; ++index) {
        const LabelSpan& label = labels[size_t(index)];
        if (label.centre - label.width / 2 >= left - tolerance &&
            label.centre + label.width / 2 <= right + tolerance)
            inside.push_back(index);
    }
    const int kept = int(inside.size());
    // Ends at the latest with the newest label alone, so the result is empty only if no label is
    // inside.
    for (int stride = 1; stride <= kept; ++stride) {
        std::vector<int> shown;
        // Counting back keeps the last one: of 7 labels, stride 3 shows 0, 3 and 6.
        for (int index = kept - 1; index >= 0; index -= stride)
            shown.insert(shown.begin(), inside[size_t(index)]);
        bool apart = true;
        for (size_t next = 1; next < shown.size() && apart; ++next) {
            const LabelSpan& a = labels[size_t(shown[next - 1])];
            const LabelSpan& b = labels[size_t(shown[next])];
            // Centres must rise through the list; two widths of 40 and a gap of 8 need 48 between
            // them.
            apart = b.centre - a.centre >= (a.width + b.width) / 2 + gap - tolerance;
        }
        if (apart)
            return shown;
    }
    return {};
}

QStringList day_labels(const QDate& newest, int count)
{
    QStringList labels;
    for (int back = count - 1; back >= 0; --back)
        labels << newest.addDays(-back).toString(QStringLiteral("dd.MM."));
    return labels;
}

QStringList month_labels(const QDate& newest, int count)
{
    const QDate month(newest.year(), newest.month(), 1);
    const QLocale german = german_locale();
    QStringList labels;
    for (int back = count - 1; back >= 0; --back)
        labels << german.toString(month.addMonths(-back), QStringLiteral("MMM yy"));
    return labels;
}

// With low -0.6 and step 0.2, tick 3 is (-3 + 3) * 0.2, exactly 0.
double tick_value(const ValueScale& scale, int tick)
{
    // A whole multiple of the step, so that no tick reads "-0,0".
    return (std::round(scale.low / scale.step) + tick) * scale.step;
}

int tick_count(const ValueScale& scale)
{
    // 18 to 24 by 2 is 3 steps but 4 ticks; rounding absorbs a quotient just short of whole.
    return int(std::lround((scale.high - scale.low) / scale.step)) + 1;
}

QString german_number(double value, int decimals)
{
    return german_locale().toString(value, 'f', decimals);
}
