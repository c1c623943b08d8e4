/*
 * Checks the functions that turn readings and refusals into German sentences, without a router,
 * menus or a window. Each test hands plain values to one function and compares the whole sentence.
 * The current time is passed in as a fixed noon, so "today" and "tomorrow" do not depend on the
 * day of the run. Where a function may have nothing to say, the tables write an empty text for it.
 */
#include "app/guard.h"
#include "devices/household_texts.h"

#include <QTest>

// The test tables keep their columns as Qt meta types, so the program's own types are made known
// here, outside any namespace and before addColumn() and QFETCH use them.
Q_DECLARE_METATYPE(AlarmKind)
Q_DECLARE_METATYPE(DeviceLocks)

namespace {

// 7 January 2024, 12:00 local time.
const QDateTime noon(QDate(2024, 1, 7), QTime(12, 0));

// Only the day of January 2024 is given: 7 is the day of `noon`, 8 is tomorrow, and lower numbers
// lie in the past. The times are local, like `noon`.
QDateTime at(int day, int hour, int minute)
{
    return QDateTime(QDate(2024, 1, day), QTime(hour, minute));
}

ButtonPress pressed(const char* name, const QDateTime& when)
{
    return ButtonPress{QString::fromUtf8(name), when};
}

// An absent time, not an invalid QDateTime, is what marks a button as not yet pressed.
ButtonPress never(const char* name)
{
    return ButtonPress{QString::fromUtf8(name), std::nullopt};
}

} // namespace

// The new readouts in words, and why a change is not sent.
class TestHouseholdTexts : public QObject
{
    Q_OBJECT

private slots:
    void next_change_data();
    void next_change();
    void buttons_data();
    void buttons();
    void alarm_data();
    void alarm();
    void refusal_data();
    void refusal();
    void not_supported_names_the_function_data();
    void not_supported_names_the_function();
};

// Temperatures come in half degrees: 34 is 17,0 °C and 43 is 21,5 °C. The values 253 and 254 are
// not halved but read as off and on. The day is judged by the calendar, not by the hours between:
// 05:00 on the 7th gets no day although noon is past it, and 06:00 on the 8th, 18 hours ahead, is
// "morgen".
void TestHouseholdTexts::next_change_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<int>("half_degrees");
    QTest::addColumn<QString>("text");
    QTest::newRow("tonight") << at(7, 22, 0) << 34
                             << QStringLiteral("Heizung Bad: ab 22:00 17,0 °C");
    QTest::newRow("half a degree")
        << at(7, 16, 30) << 43 << QStringLiteral("Heizung Bad: ab 16:30 21,5 °C");
    QTest::newRow("tomorrow morning")
        << at(8, 6, 0) << 42 << QStringLiteral("Heizung Bad: ab morgen 06:00 21,0 °C");
    QTest::newRow("later this week")
        << at(10, 6, 5) << 40 << QStringLiteral("Heizung Bad: ab 10.01. 06:05 20,0 °C");
    QTest::newRow("off") << at(7, 23, 0) << 253 << QStringLiteral("Heizung Bad: ab 23:00 aus");
    QTest::newRow("on") << at(7, 5, 0) << 254 << QStringLiteral("Heizung Bad: ab 05:00 an");
}

void TestHouseholdTexts::next_change()
{
    QFETCH(QDateTime, when);
    QFETCH(int, half_degrees);
    QFETCH(QString, text);
    QCOMPARE(next_change_text(QStringLiteral("Heizung Bad"), NextChange{when, half_degrees}, noon),
             text);
    // The case without a planned change does not depend on the row; it is simply checked again
    // with each one.
    QCOMPARE(next_change_text(QStringLiteral("Heizung Bad"), std::nullopt, noon),
             QStringLiteral("Heizung Bad: keine geplante Änderung"));
}

// Buttons without a press are left out as soon as another one has been pressed; "noch nie
// gedrückt" appears only when none has, which includes an empty list. Presses are joined by commas
// in the order given. A press on another day gets the full date with its year, unlike a planned
// change, which shows day and month.
void TestHouseholdTexts::buttons_data()
{
    QTest::addColumn<std::vector<ButtonPress>>("buttons");
    QTest::addColumn<QString>("text");
    QTest::newRow("440, one pressed today")
        << std::vector<ButtonPress>{pressed("Flur Taster: Oben rechts", at(7, 14, 2)),
                                    never("Flur Taster: Unten rechts"),
                                    never("Flur Taster: Unten links"),
                                    never("Flur Taster: Oben links")}
        << QStringLiteral("Flur Taster: oben rechts zuletzt um 14:02 gedrückt");
    QTest::newRow("two pressed, one on another day")
        << std::vector<ButtonPress>{pressed("Flur Taster: Oben rechts", at(7, 9, 15)),
                                    pressed("Flur Taster: Unten links", at(2, 18, 40))}
        << QStringLiteral("Flur Taster: oben rechts zuletzt um 09:15 gedrückt, unten links "
                          "zuletzt am 02.01.2024 um 18:40 gedrückt");
    // The button is named exactly like its device, so nothing is left to serve as a position. An
    // empty name, in the next row, leads to the same sentence form.
    QTest::newRow("a single button needs no position")
        << std::vector<ButtonPress>{pressed("Flur Taster", at(7, 11, 59))}
        << QStringLiteral("Flur Taster: zuletzt um 11:59 gedrückt");
    QTest::newRow("button without a name among others")
        << std::vector<ButtonPress>{pressed("", at(7, 8, 0)), never("Flur Taster: Oben")}
        << QStringLiteral("Flur Taster: zuletzt um 08:00 gedrückt");
    // "Licht" does not begin with the device's name, so it is taken whole and keeps its capital,
    // whereas "Flur Taster: Oben rechts" is cut down to "oben rechts".
    QTest::newRow("a button named on its own")
        << std::vector<ButtonPress>{pressed("Licht", at(7, 8, 0)), never("Rollo")}
        << QStringLiteral("Flur Taster: Licht zuletzt um 08:00 gedrückt");
    QTest::newRow("none pressed") << std::vector<ButtonPress>{never("Flur Taster: Oben rechts")}
                                  << QStringLiteral("Flur Taster: noch nie gedrückt");
    QTest::newRow("no buttons") << std::vector<ButtonPress>{}
                                << QStringLiteral("Flur Taster: noch nie gedrückt");
}

void TestHouseholdTexts::buttons()
{
    QFETCH(std::vector<ButtonPress>, buttons);
    QFETCH(QString, text);
    QCOMPARE(button_text(QStringLiteral("Flur Taster"), buttons, noon), text);
}

// The same state means different things by kind: 1 is "offen" for a window contact and "Alarm" for
// a smoke detector. White space such as the line end in "0\n" must not hide the state. An unknown
// kind, a state of 2 and an empty state have no words.
void TestHouseholdTexts::alarm_data()
{
    QTest::addColumn<AlarmKind>("kind");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("text");
    QTest::newRow("window open") << AlarmKind::door_window_contact << "1"
                                 << "Fenster Bad: offen";
    QTest::newRow("window closed, line end") << AlarmKind::door_window_contact << "0\n"
                                             << "Fenster Bad: geschlossen";
    QTest::newRow("smoke") << AlarmKind::smoke << "1"
                           << "Fenster Bad: Alarm";
    QTest::newRow("no smoke") << AlarmKind::smoke << "0"
                              << "Fenster Bad: kein Alarm";
    QTest::newRow("motion") << AlarmKind::motion << "1"
                            << "Fenster Bad: Bewegung erkannt";
    QTest::newRow("flood") << AlarmKind::flood << "0"
                           << "Fenster Bad: kein Wasser";
    QTest::newRow("unknown kind") << AlarmKind::unknown << "1" << QString();
    QTest::newRow("state with no words") << AlarmKind::smoke << "2" << QString();
    QTest::newRow("empty state") << AlarmKind::door_window_contact << "" << QString();
}

void TestHouseholdTexts::alarm()
{
    QFETCH(AlarmKind, kind);
    QFETCH(QString, state);
    QFETCH(QString, text);
    // An absent result becomes an empty string here, so that the tables need no column of an
    // optional type.
    QCOMPARE(alarm_text(QStringLiteral("Fenster Bad"), kind, state).value_or(QString()), text);
}

// The four flags are, in order, the lock in the router, the lock of the buttons, holiday and
// summer. The first that applies gives the reason: {true, false, true, false} names the router's
// lock, and {false, false, true, true} names holiday, not summer. The buttons' lock alone gives no
// reason.
void TestHouseholdTexts::refusal_data()
{
    QTest::addColumn<DeviceLocks>("locks");
    QTest::addColumn<bool>("heating");
    QTest::addColumn<QString>("text");
    QTest::newRow("free") << DeviceLocks{} << true << QString();
    QTest::newRow("locked in the router") << DeviceLocks{true, false, false, false} << false
                                          << "Heizung Bad ist in der Fritz-Box gesperrt.";
    QTest::newRow("the lock comes first") << DeviceLocks{true, false, true, false} << true
                                          << "Heizung Bad ist in der Fritz-Box gesperrt.";
    QTest::newRow("buttons locked only")
        << DeviceLocks{false, true, false, false} << true << QString();
    QTest::newRow("holiday") << DeviceLocks{false, false, true, true} << true
                             << "Heizung Bad ist im Urlaubsmodus.";
    QTest::newRow("summer") << DeviceLocks{false, false, false, true} << true
                            << "Heizung Bad ist im Sommermodus.";
    // Holiday and summer count only for a change of the heating. With `heating` false the same
    // device takes the change, while the router's lock stops it in either case, as the second and
    // third rows show.
    QTest::newRow("holiday, not a change of the heating")
        << DeviceLocks{false, false, true, false} << false << QString();
}

void TestHouseholdTexts::refusal()
{
    QFETCH(DeviceLocks, locks);
    QFETCH(bool, heating);
    QFETCH(QString, text);
    QCOMPARE(change_refusal(QStringLiteral("Heizung Bad"), locks, heating).value_or(QString()),
             text);
}

// The sentence is built from the command's name, with an article where German needs one: "den
// Fenster-offen-Modus", but plain "Boost". A command not in the list must still give a complete
// sentence, hence the last row.
void TestHouseholdTexts::not_supported_names_the_function_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("text");
    QTest::newRow("boost") << "sethkrboost"
                           << QStringLiteral("Diese Fritz-Box unterstützt Boost nicht.");
    QTest::newRow("open window")
        << "sethkrwindowopen"
        << QStringLiteral("Diese Fritz-Box unterstützt den Fenster-offen-Modus nicht.");
    QTest::newRow("routines") << "settriggeractive"
                              << QStringLiteral("Diese Fritz-Box unterstützt Routinen nicht.");
    QTest::newRow("a command without a name")
        << "getsomethingnew" << QStringLiteral("Diese Fritz-Box unterstützt diese Funktion nicht.");
}

void TestHouseholdTexts::not_supported_names_the_function()
{
    QFETCH(QString, command);
    QFETCH(QString, text);
    QCOMPARE(not_supported_text(command), text);
}

// Only texts are compared here, so an application object without a graphical interface is enough,
// and the test can run where there is no display.
QTEST_GUILESS_MAIN(TestHouseholdTexts)
#include "test_household_texts.moc"
