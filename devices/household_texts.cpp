/*
 * Builds the German sentences about household devices: next heating change, button presses, alarm
 * states, and why a change is refused. The functions keep no state; those that speak of days take
 * the current time as an argument, so the same input gives the same text. An empty optional means
 * there is nothing to say: no known alarm state, or no reason to refuse.
 */
#include "devices/household_texts.h"

#include "router/number_text.h"

#include <QStringList>

namespace {

// These two half-degree values stand for states, not temperatures. target_text must test them
// before halving, or 253 would read as 126,5 °C.
constexpr int heating_off = 253;
constexpr int heating_on = 254;

QString clock_text(const QDateTime& time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

// "22:00" today, "morgen 06:00", "09.01. 06:00" on another day.
QString time_with_day(const QDateTime& time, const QDateTime& now)
{
    // Counts calendar days, not 24-hour spans: at 23:30, a change at 00:15 is already "morgen".
    // Earlier dates give a negative count and are written out.
    const qint64 days = now.date().daysTo(time.date());
    if (days == 0)
        return clock_text(time);
    if (days == 1)
        return QStringLiteral("morgen ") + clock_text(time);
    return time.toString(QStringLiteral("dd.MM. ")) + clock_text(time);
}

QString german_number(double value)
{
    return number_text(value).replace(u'.', u',');
}

QString target_text(int half_degrees)
{
    if (half_degrees == heating_off)
        return QStringLiteral("aus");
    if (half_degrees == heating_on)
        return QStringLiteral("an");
    // Dividing by 2.0 keeps the half: 43 becomes "21,5 °C".
    return german_number(half_degrees / 2.0) + QStringLiteral(" °C");
}

// "Flur Taster: Oben rechts" is "oben rechts"; a name without the device's
// part stays whole.
QString button_position(const QString& button_name)
{
    // The last ": " counts, so a device name may contain one itself: "Haus: Flur: Oben" gives
    // "oben".
    const qsizetype colon = button_name.lastIndexOf(QStringLiteral(": "));
    QString position = colon < 0 ? button_name : button_name.mid(colon + 2).trimmed();
    // The emptiness test protects the access to the first character when nothing follows the
    // colon.
    if (colon >= 0 && !position.isEmpty())
        position[0] = position[0].toLower();
    return position;
}

QString pressed_text(const QDateTime& time, const QDateTime& now)
{
    if (now.date() == time.date())
        return QStringLiteral("zuletzt um ") + clock_text(time) + QStringLiteral(" gedrückt");
    return QStringLiteral("zuletzt am ") + time.toString(QStringLiteral("dd.MM.yyyy")) +
           QStringLiteral(" um ") + clock_text(time) + QStringLiteral(" gedrückt");
}

struct StateWords
{
    const char* on;
    const char* off;
};

// Without a default label, a compiler that checks switches can point out a newly added kind.
std::optional<StateWords> state_words(AlarmKind kind)
{
    switch (kind) {
    case AlarmKind::door_window_contact:
        return StateWords{"offen", "geschlossen"};
    case AlarmKind::motion:
        return StateWords{"Bewegung erkannt", "keine Bewegung"};
    case AlarmKind::smoke:
        return StateWords{"Alarm", "kein Alarm"};
    case AlarmKind::flood:
        return StateWords{"Wasser erkannt", "kein Wasser"};
    case AlarmKind::unknown:
        break;
    }
    return std::nullopt;
}

} // namespace

QString
next_change_text(const QString& name, const std::optional<NextChange>& change, const QDateTime& now)
{
    if (!change)
        return name + QStringLiteral(": keine geplante Änderung");
    return name + QStringLiteral(": ab ") + time_with_day(change->at, now) + u' ' +
           target_text(change->half_degrees);
}

QString
button_text(const QString& name, const std::vector<ButtonPress>& buttons, const QDateTime& now)
{
    QStringList pressed;
    for (const ButtonPress& button : buttons) {
        if (!button.last_pressed)
            continue;
        const QString position = button_position(button.name);
        const QString when = pressed_text(*button.last_pressed, now);
        // The size counts all buttons, pressed or not, so a device with two buttons names the
        // position even if only one was ever pressed.
        pressed << (position.isEmpty() || buttons.size() == 1 ? when : position + u' ' + when);
    }
    if (pressed.isEmpty())
        return name + QStringLiteral(": noch nie gedrückt");
    return name + QStringLiteral(": ") + pressed.join(QStringLiteral(", "));
}

std::optional<QString> alarm_text(const QString& name, AlarmKind kind, const QString& state)
{
    const std::optional<StateWords> words = state_words(kind);
    const QString value = state.trimmed();
    // Only "1" and "0" are accepted after trimming; an empty or different state gives no text
    // rather than a guess.
    if (!words || (value != u"1" && value != u"0"))
        return std::nullopt;
    return name + QStringLiteral(": ") + QString::fromUtf8(value == u"1" ? words->on : words->off);
}

// The first matching reason wins, with the router's lock before holiday and holiday before summer.
// The last two block heating changes only.
std::optional<QString>
change_refusal(const QString& name, const DeviceLocks& locks, bool changes_heating)
{
    if (locks.locked_in_router)
        return name + QStringLiteral(" ist in der Fritz-Box gesperrt.");
    if (changes_heating && locks.holiday)
        return name + QStringLiteral(" ist im Urlaubsmodus.");
    if (changes_heating && locks.summer)
        return name + QStringLiteral(" ist im Sommermodus.");
    return std::nullopt;
}

// Both locks can hold at once, so the tests are independent and the list may have none, one or two
// entries.
QStringList lock_texts(const DeviceLocks& locks)
{
    QStringList texts;
    if (locks.locked_in_router)
        texts << QStringLiteral("in der Fritz-Box gesperrt");
    if (locks.buttons_locked)
        texts << QStringLiteral("Tasten am Gerät gesperrt");
    return texts;
}
