#pragma once

#include "charts/chart_data.h"

#include <QByteArray>

#include <vector>

// Every chart's values as one table that a German spreadsheet opens
// directly: semicolons, decimal commas, UTF-8 with a byte order mark. One
// row per value with the chart's title, the local time, the value and its
// unit; a gap leaves the value's cell empty.
QByteArray charts_csv(const std::vector<ChartData>& charts);
