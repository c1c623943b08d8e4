/*
 * Words readings as German status lines, with numbers formatted by number_text, and puts them into
 * the work area.
 */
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
                  const MeterReading& reading,
                  const QString& unit,
                  const QString& what)
{
    // The missing value is tested first, whatever measurable says, so the last branch can
    // dereference the optional without another check.
    if (!reading.value)
        set_status_text(work, name + QStringLiteral(" meldet keinen Wert für ") + what);
    else if (!reading.measurable)
        set_status_text(work, name + QStringLiteral(" meldet keinen gültigen Wert für ") + what);
    else
        set_status_text(work,
                        name + QStringLiteral(" hat ") + number_text(*reading.value) + u' ' + unit);
}
