#pragma once

#include "router/alarm_kinds.h"
#include "router/button_presses.h"
#include "router/device_locks.h"
#include "router/next_change.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// Status texts in words a household reads without knowing the router's
// numbers. `now` decides whether a time needs its day.

// "Heizung Bad: ab 22:00 17,0 °C", "Heizung Bad: ab morgen 06:00 aus",
// "Heizung Bad: keine geplante Änderung".
QString next_change_text(const QString& name,
                         const std::optional<NextChange>& change,
                         const QDateTime& now);

// "Flur Taster: oben rechts zuletzt um 14:02 gedrückt": every button that has
// been pressed, by the part of its name after the device's; "Flur Taster:
// noch nie gedrückt" when none has.
QString
button_text(const QString& name, const std::vector<ButtonPress>& buttons, const QDateTime& now);

// "Fenster Bad: offen", "Rauchmelder Flur: kein Alarm"; nothing for a kind
// or state that has no words (the raw state is shown then).
std::optional<QString> alarm_text(const QString& name, AlarmKind kind, const QString& state);

// Why a change of the device is not sent: locked in the router's interface,
// or, for a change of the heating, a thermostat in holiday or summer mode.
// Nothing when it may be sent; the buttons' lock does not stop a change.
std::optional<QString>
change_refusal(const QString& name, const DeviceLocks& locks, bool changes_heating);

// The locks as "Modus lesen" names them, beside the modes.
QStringList lock_texts(const DeviceLocks& locks);
