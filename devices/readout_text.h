#pragma once

#include "router/power_meter.h"

#include <QString>

struct WorkArea;

// The status lines of readings that several device functions share.

// "<name> hat 21,5 Celsius".
void show_celsius(WorkArea& work, const QString& name, double degrees);

// "<name> hat <value> <unit>", or that the device reports no value for
// `what` when the router has none, or no valid one when it lies outside what
// the meter can measure.
void show_reading(WorkArea& work,
                  const QString& name,
                  const MeterReading& reading,
                  const QString& unit,
                  const QString& what);
