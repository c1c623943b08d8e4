#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What one chart shows: a line over time, or bars per day or month. Values
// come oldest first; a value that is nothing is a gap, drawn as nothing.
struct ChartData
{
    enum class Kind
    {
        line,
        bars
    };

    Kind kind = Kind::line;
    QString title;      // "Temperatur der letzten 24 Stunden"
    QString axis_title; // "Uhrzeit", "Tag", "Monat"
    QString quantity;   // "Temperatur"
    QString unit;       // "°C"
    bool from_zero = false;
    QColor color; // as on a light background; a dark one gets it lighter
    std::vector<std::optional<double>> values;
    // A line: the time of each value. Bars: the time a bar stands for (the
    // day, the first of the month) and its label.
    std::vector<QDateTime> times;
    QStringList labels;
    QString time_format = QStringLiteral("dd.MM.yyyy HH:mm:ss"); // of a time in a file

    QString value_title() const { return quantity + QStringLiteral(" in ") + unit; }
};
