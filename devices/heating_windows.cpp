/*
 * Shows and edits a heating unit's weekly plan, its holidays and summer time, or its temperature
 * offset, each in a window of its own. A shared base lays out the lock reasons, the problems, the
 * status and the save button; the derived constructors add their widgets in between and then call
 * finish(). Saving runs from the button through problems() to body() and the save function, and
 * both of the former read the widgets afresh. Holiday and summer dates are exchanged as minutes
 * since the start of a fixed leap year, whose number the fields do not show.
 */
#include "devices/heating_windows.h"

#include "devices/week_chart.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QLocale german(QLocale::German, QLocale::Germany);
// Governs the add button; periods already in a configuration are shown whatever their number.
constexpr qsizetype most_holidays = 4;
// Days and hours of the router's year, which always has a 29 February.
const QDate year_start(2024, 1, 1);

// The range is set before the value because a spin box clamps to its current range: with the
// default minimum of 0, an offset of -2.5 would become 0.0. The box has no parent until a layout
// adopts it.
QDoubleSpinBox* degrees_box(const char* object_name, double lowest, double highest, double value)
{
    auto* box = new QDoubleSpinBox;
    box->setObjectName(QLatin1String(object_name));
    box->setLocale(german);
    box->setRange(lowest, highest);
    box->setSingleStep(0.5);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" °C"));
    box->setValue(value);
    return box;
}

QLabel* plain_label(const QString& text, const char* object_name = nullptr)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (object_name)
        label->setObjectName(QLatin1String(object_name));
    return label;
}

// Turns minutes since the start of the router's year into a date and full hour. 1530 gives one day
// and 90 minutes over, thus 2 January 01:00; the odd half hour is dropped.
QDateTime date_time_of(int minute)
{
    return QDateTime(year_start.addDays(minute / minutes_per_day),
                     QTime((minute % minutes_per_day) / 60, 0));
}

// The same day and month in the router's year.
QDate router_day(const QDate& date)
{
    // Dropping the year works for 29 February too, since 2024 is a leap year.
    return QDate(2024, date.month(), date.day());
}

// Counts the other way from date_time_of: 3 January at 5 gives 2 * 1440 + 300 = 3180. The date
// must lie in the router's year; the largest result, 31 December at 23, is 365 * 1440 + 1380 =
// 526980 and fits an int.
int minute_of(const QDate& date, int hour = 0)
{
    return int(year_start.daysTo(date)) * minutes_per_day + hour * 60;
}

void keep_in_router_year(QDateTimeEdit* edit, const QString& format)
{
    edit->setLocale(german);
    edit->setDisplayFormat(format);
    // The formats in use show no year, so the range has to hold it at 2024; a date in another year
    // would make minute_of return minutes outside the router's year.
    edit->setDateRange(year_start, QDate(2024, 12, 31));
}

QDateEdit* day_edit(const char* object_name, int minute)
{
    auto* edit = new QDateEdit(date_time_of(minute).date());
    edit->setObjectName(QLatin1String(object_name));
    keep_in_router_year(edit, QStringLiteral("dd.MM."));
    return edit;
}

} // namespace

// Builds the top part. Lock reasons are worked out once, from the configuration as read, and
// decide for the window's lifetime whether it can be edited. The derived constructor fills
// content() and then calls finish(), as the save row must come below its widgets.
ConfigurationWindow::ConfigurationWindow(const HeatingConfiguration& configuration,
                                         ConfigurationPart part,
                                         const QString& part_name,
                                         SaveBody save,
                                         QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_layout(new QVBoxLayout(this))
    , m_uid(configuration.uid)
    , m_part(part)
    , m_lock_reasons(lock_reasons(configuration.locks, part))
    , m_save(std::move(save))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(configuration.name + QStringLiteral(" – ") + part_name);
    if (!m_lock_reasons.isEmpty())
        m_layout->addWidget(plain_label(m_lock_reasons.join(u'\n'), "lock_label"));
}

// Must follow the creation of the derived widgets: set_editable() reaches them, so they have to
// exist by then. The base constructor could not make this call, because overrides are not yet in
// effect there.
void ConfigurationWindow::finish()
{
    m_problems = plain_label(QString(), "problems_label");
    m_problems->setStyleSheet(QStringLiteral("color: #b00020"));
    m_layout->addWidget(m_problems);
    auto* row = new QHBoxLayout;
    m_status = plain_label(QString(), "status_label");
    row->addWidget(m_status, 1);
    m_save_button = new QPushButton(QStringLiteral("Speichern"));
    m_save_button->setObjectName(QStringLiteral("save_button"));
    connect(m_save_button, &QPushButton::clicked, this, &ConfigurationWindow::save);
    row->addWidget(m_save_button);
    m_layout->addLayout(row);
    const bool editable = m_lock_reasons.isEmpty();
    m_save_button->setEnabled(editable);
    set_editable(editable);
}

// Checks first, then sends: a body is built and handed to m_save just when problems() finds
// nothing. The returned text, success or failure, becomes the status.
void ConfigurationWindow::save()
{
    if (!m_lock_reasons.isEmpty())
        return;
    const QStringList wrong = problems();
    // Set before the test, so that an empty list also clears the problems of an earlier attempt.
    m_problems->setText(wrong.join(u'\n'));
    if (!wrong.isEmpty()) {
        set_status(QStringLiteral("Nicht gespeichert."));
        return;
    }
    set_status(m_save(body()));
}

void ConfigurationWindow::set_status(const QString& text)
{
    m_status->setText(text);
}

HeatingPlanWindow::HeatingPlanWindow(const HeatingConfiguration& configuration,
                                     SaveBody save,
                                     QWidget* parent)
    : ConfigurationWindow(configuration,
                          ConfigurationPart::plan,
                          QStringLiteral("Heizplan"),
                          std::move(save),
                          parent)
{
    setObjectName(QStringLiteral("heating_plan_window"));
    if (configuration.timer_mode != u"weekly")
        content()->addWidget(plain_label(
            QStringLiteral("Der Heizplan ist abgeschaltet; „Speichern“ schaltet ihn ein.")));
    m_chart = new WeekChart;
    m_chart->set_switch_times(configuration.plan.switch_times);
    content()->addWidget(m_chart, 1);
    content()->addWidget(
        plain_label(QStringLiteral("Orange: Komfort, blau: Absenkung. Pfeiltasten hoch/runter "
                                   "wählen eine Schaltzeit, links/rechts verschieben sie um eine "
                                   "Viertelstunde, Einfg fügt danach eine Komfortstunde ein, Entf "
                                   "entfernt die Komfortzeit. Mit der Maus: ziehen, Doppelklick "
                                   "fügt an, Rechtsklick entfernt.")));

    auto* edit_row = new QHBoxLayout;
    m_chosen = plain_label(QString(), "chosen_label");
    edit_row->addWidget(m_chosen, 1);
    m_add = new QPushButton(QStringLiteral("Komfortstunde hinzufügen"));
    m_add->setObjectName(QStringLiteral("add_button"));
    m_remove = new QPushButton(QStringLiteral("Komfortzeit entfernen"));
    m_remove->setObjectName(QStringLiteral("remove_button"));
    edit_row->addWidget(m_add);
    edit_row->addWidget(m_remove);
    content()->addLayout(edit_row);

    auto* temperatures = new QGridLayout;
    m_comfort = degrees_box("comfort_box", 8, 28, configuration.plan.comfort_celsius);
    m_reduced = degrees_box("reduced_box", 8, 28, configuration.plan.reduced_celsius);
    temperatures->addWidget(plain_label(QStringLiteral("Komforttemperatur:")), 0, 0);
    temperatures->addWidget(m_comfort, 0, 1);
    temperatures->addWidget(plain_label(QStringLiteral("Absenktemperatur:")), 1, 0);
    temperatures->addWidget(m_reduced, 1, 1);
    temperatures->setColumnStretch(2, 1);
    content()->addLayout(temperatures);

    connect(m_chart, &WeekChart::changed, this, &HeatingPlanWindow::show_chosen);
    connect(m_chart, &WeekChart::refused, this, &HeatingPlanWindow::set_status);
    connect(m_add, &QPushButton::clicked, this, [this] {
        m_chart->add_comfort_hour_after_chosen();
        // The click may have taken the focus; the chart needs it back for its arrow keys.
        m_chart->setFocus();
    });
    connect(m_remove, &QPushButton::clicked, this, [this] {
        if (const auto chosen = m_chart->chosen())
            m_chart->remove_period(*chosen);
        m_chart->setFocus();
    });
    show_chosen();
    finish();
    resize(sizeHint().expandedTo(QSize(800, 480)));
}

// The single source for problems() and body(), so that what is checked is also what is sent.
WeeklyPlan HeatingPlanWindow::plan() const
{
    return {m_chart->switch_times(), m_comfort->value(), m_reduced->value()};
}

QStringList HeatingPlanWindow::problems() const
{
    return plan_problems(plan());
}

QByteArray HeatingPlanWindow::body() const
{
    return weekly_plan_body(plan());
}

void HeatingPlanWindow::set_editable(bool editable)
{
    // The chart becomes read-only, while the boxes and buttons are disabled.
    m_chart->set_read_only(!editable);
    m_comfort->setEnabled(editable);
    m_reduced->setEnabled(editable);
    m_add->setEnabled(editable);
    m_remove->setEnabled(editable);
}

void HeatingPlanWindow::show_chosen()
{
    const auto chosen = m_chart->chosen();
    if (!chosen) {
        m_chosen->setText(QStringLiteral("Keine Schaltzeit gewählt."));
        return;
    }
    const SwitchTime& time = m_chart->switch_times()[*chosen];
    m_chosen->setText(QStringLiteral("Schaltzeit %1: ab hier %2")
                          .arg(week_minute_text(time.minute),
                               time.preset == Preset::comfort ? QStringLiteral("Komfort")
                                                              : QStringLiteral("Absenkung")));
}

HolidayWindow::HolidayWindow(const HeatingConfiguration& configuration,
                             SaveBody save,
                             QWidget* parent)
    : ConfigurationWindow(configuration,
                          ConfigurationPart::holidays,
                          QStringLiteral("Urlaub und Sommer"),
                          std::move(save),
                          parent)
{
    setObjectName(QStringLiteral("holiday_window"));
    const Holidays& holidays = configuration.holidays;
    content()->addWidget(plain_label(
        QStringLiteral("Urlaub: Beginn (Tag und Stunde) und Ende (bis zum Ende des Tages); ein "
                       "Ende vor dem Beginn reicht über den Jahreswechsel.")));
    m_rows = new QGridLayout;
    m_rows->addWidget(plain_label(QStringLiteral("Beginn")), 0, 0);
    m_rows->addWidget(plain_label(QStringLiteral("Ende")), 0, 1);
    content()->addLayout(m_rows);
    // Must exist before the loop below, because add_holiday switches it on or off.
    m_add = new QPushButton(QStringLiteral("Urlaub hinzufügen"));
    m_add->setObjectName(QStringLiteral("add_holiday_button"));
    // Tomorrow for a week, as a start to change.
    connect(m_add, &QPushButton::clicked, this, [this] {
        // On 28 December this proposes 29 December to 5 January, minutes 522720 to 5760. The end
        // lies before the start, which stands for a holiday across the turn of the year.
        const QDate today = QDate::currentDate();
        add_holiday({minute_of(router_day(today.addDays(1))),
                     minute_of(router_day(today.addDays(8))),
                     false});
    });
    auto* add_row = new QHBoxLayout;
    add_row->addWidget(m_add);
    add_row->addStretch(1);
    content()->addLayout(add_row);
    for (const HolidayPeriod& period : holidays.periods)
        add_holiday(period);

    auto* grid = new QGridLayout;
    m_celsius = degrees_box("holiday_celsius_box", 8, 28, holidays.celsius);
    grid->addWidget(plain_label(QStringLiteral("Urlaubstemperatur:")), 0, 0);
    grid->addWidget(m_celsius, 0, 1);
    m_summer = new QCheckBox(QStringLiteral("Sommerzeit (jedes Jahr, Heizung aus)"));
    m_summer->setObjectName(QStringLiteral("summer_box"));
    // Set before toggled is connected; finish() gives the date fields their first state through
    // set_editable().
    m_summer->setChecked(holidays.summer.enabled);
    grid->addWidget(m_summer, 1, 0, 1, 2);
    // With summer time off, the stored minutes are not used and the fields propose 1 May to 30
    // September.
    const bool known = holidays.summer.enabled;
    m_summer_start = day_edit("summer_start_edit",
                              known ? holidays.summer.start_minute : minute_of({2024, 5, 1}));
    m_summer_end =
        day_edit("summer_end_edit", known ? holidays.summer.end_minute : minute_of({2024, 9, 30}));
    grid->addWidget(plain_label(QStringLiteral("vom")), 2, 0);
    grid->addWidget(m_summer_start, 2, 1);
    grid->addWidget(plain_label(QStringLiteral("bis")), 3, 0);
    grid->addWidget(m_summer_end, 3, 1);
    grid->setColumnStretch(2, 1);
    content()->addLayout(grid);
    content()->addStretch(1);
    connect(m_summer, &QCheckBox::toggled, this, [this](bool on) {
        // The second condition keeps the dates off if the box itself is locked.
        m_summer_start->setEnabled(on && m_summer->isEnabled());
        m_summer_end->setEnabled(on && m_summer->isEnabled());
    });
    finish();
    resize(sizeHint().expandedTo(QSize(520, 360)));
}

// Appends one row of widgets and records it in m_holidays, which holidays() reads in the same
// order. It serves both the periods read from the router and new ones.
void HolidayWindow::add_holiday(const HolidayPeriod& period)
{
    auto* start = new QDateTimeEdit(date_time_of(period.start_minute));
    start->setObjectName(QStringLiteral("holiday_start_edit"));
    keep_in_router_year(start, QStringLiteral("dd.MM. HH:00"));
    QDateEdit* end = day_edit("holiday_end_edit", period.end_minute);
    auto* once = new QCheckBox(QStringLiteral("einmalig"));
    once->setObjectName(QStringLiteral("holiday_once_box"));
    once->setChecked(period.once);
    auto* remove = new QPushButton(QStringLiteral("Entfernen"));
    remove->setObjectName(QStringLiteral("remove_holiday_button"));
    // rowCount() does not shrink when a row's widgets are removed, so a new row gets cells no
    // earlier one has used.
    const int row = m_rows->rowCount();
    m_rows->addWidget(start, row, 0);
    m_rows->addWidget(end, row, 1);
    m_rows->addWidget(once, row, 2);
    m_rows->addWidget(remove, row, 3);
    m_holidays.push_back({start, end, once, remove});
    // The button serves as the row's key: an index would shift once an earlier row is erased.
    connect(remove, &QPushButton::clicked, this, [this, remove] { remove_holiday(remove); });
    m_add->setEnabled(qsizetype(m_holidays.size()) < most_holidays);
}

void HolidayWindow::remove_holiday(QPushButton* button)
{
    const auto row = std::find_if(m_holidays.begin(),
                                  m_holidays.end(),
                                  [button](const HolidayRow& r) { return r.remove == button; });
    if (row == m_holidays.end())
        return;
    // This runs inside the clicked signal of one of these widgets, so deletion waits for the event
    // loop; the layout lets go of them when they are destroyed.
    for (QWidget* widget : {static_cast<QWidget*>(row->start),
                            static_cast<QWidget*>(row->end),
                            static_cast<QWidget*>(row->once),
                            static_cast<QWidget*>(row->remove)})
        widget->deleteLater();
    m_holidays.erase(row);
    // Room again for one more, unless the router delivered more than the limit: from five periods,
    // one removal leaves four and the button stays off.
    m_add->setEnabled(qsizetype(m_holidays.size()) < most_holidays);
}

// Collects the input in the router's minutes. A start on 24 December at 14 is 358 * 1440 + 840 =
// 516360; an end is stored as 0 o'clock of its day, though the window's text counts it to the end
// of that day.
Holidays HolidayWindow::holidays() const
{
    Holidays holidays;
    for (const HolidayRow& row : m_holidays) {
        const QDateTime start = row.start->dateTime();
        holidays.periods.push_back({minute_of(start.date(), start.time().hour()),
                                    minute_of(row.end->date()),
                                    row.once->isChecked()});
    }
    holidays.celsius = m_celsius->value();
    holidays.summer.enabled = m_summer->isChecked();
    if (holidays.summer.enabled) {
        holidays.summer.start_minute = minute_of(m_summer_start->date());
        holidays.summer.end_minute = minute_of(m_summer_end->date());
    }
    return holidays;
}

QStringList HolidayWindow::problems() const
{
    return holiday_problems(holidays());
}

QByteArray HolidayWindow::body() const
{
    return holidays_body(holidays());
}

// Called by finish(), once the rows from the configuration exist. Rows added later start enabled,
// which cannot happen in a locked window because its add button is off.
void HolidayWindow::set_editable(bool editable)
{
    for (const HolidayRow& row : m_holidays)
        for (QWidget* widget : {static_cast<QWidget*>(row.start),
                                static_cast<QWidget*>(row.end),
                                static_cast<QWidget*>(row.once),
                                static_cast<QWidget*>(row.remove)})
            widget->setEnabled(editable);
    m_add->setEnabled(editable && qsizetype(m_holidays.size()) < most_holidays);
    m_celsius->setEnabled(editable);
    m_summer->setEnabled(editable);
    // The dates depend on two things, the window being editable and summer time being ticked; the
    // toggled handler keeps to the same rule.
    m_summer_start->setEnabled(editable && m_summer->isChecked());
    m_summer_end->setEnabled(editable && m_summer->isChecked());
}

OffsetWindow::OffsetWindow(const HeatingConfiguration& configuration,
                           SaveBody save,
                           QWidget* parent)
    : ConfigurationWindow(configuration,
                          ConfigurationPart::offset,
                          QStringLiteral("Temperatur-Korrektur"),
                          std::move(save),
                          parent)
{
    setObjectName(QStringLiteral("offset_window"));
    content()->addWidget(
        plain_label(QStringLiteral("Misst das Thermostat zu warm oder zu kalt, gleicht die "
                                   "Korrektur es aus: -5 bis +5 °C in halben Grad.")));
    auto* row = new QHBoxLayout;
    // A missing offset appears as 0 and, left unchanged, is sent as 0 on saving.
    m_offset = degrees_box("offset_box", -5, 5, configuration.offset_celsius.value_or(0));
    m_offset->setPrefix(QString());
    row->addWidget(plain_label(QStringLiteral("Korrektur:")));
    row->addWidget(m_offset);
    row->addStretch(1);
    content()->addLayout(row);
    if (configuration.offset_sensor_mode == u"external")
        content()->addWidget(
            plain_label(QStringLiteral("Zurzeit korrigiert ein externer Sensor; „Speichern“ "
                                       "stellt auf die Korrektur von Hand um.")));
    content()->addStretch(1);
    finish();
    resize(sizeHint().expandedTo(QSize(420, 200)));
}

QStringList OffsetWindow::problems() const
{
    return offset_problems(m_offset->value());
}

QByteArray OffsetWindow::body() const
{
    return offset_body(m_offset->value());
}

void OffsetWindow::set_editable(bool editable)
{
    m_offset->setEnabled(editable);
}

// Looks through the application's top-level widgets instead of a list of its own; the windows are
// among them despite their parent because they carry Qt::Window. Unit and part must both match, so
// a unit can have its plan and its holidays open together.
ConfigurationWindow* open_configuration_window(const QString& uid, ConfigurationPart part)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* open = qobject_cast<ConfigurationWindow*>(widget);
        // A closed window is hidden until it is deleted.
        if (open && open->uid() == uid && open->part() == part && open->isVisible())
            return open;
    }
    return nullptr;
}
