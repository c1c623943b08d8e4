#include "devices/readout_text.h"

#include "app/work_area.h"
#include "router/number_text.h"

void show_celsius(WorkArea& work, const QString& name, double degrees)
{
    set_status_text(
        work, name + QStringLiteral(" hat ") + number_text(degrees) + QStringLiteral(" Celsius"));
}

void show_reading(WorkArea& work,
                  const QString& name,
                  const std::optional<double>& value,
                  const QString& unit,
                  const QString& what)
{
    if (value)
        set_status_text(work, name + QStringLiteral(" hat ") + number_text(*value) + u' ' + unit);
    else
        set_status_text(work, name + QStringLiteral(" meldet keinen Wert für ") + what);
}
