#pragma once

#include "router/heating_plan.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QDateEdit;
class QDateTimeEdit;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class WeekChart;

// Sends a PUT body for the unit and returns the sentence for the window's
// status line: saved, or why not.
using SaveBody = std::function<QString(const QByteArray& body)>;

// What the three heating windows share: "<name> – <part>", the reasons the
// unit is read-only, what the router would refuse, "Speichern" and a status
// line. A window of its own, never modal; it deletes itself when closed.
class ConfigurationWindow : public QWidget
{
    Q_OBJECT

public:
    ConfigurationWindow(const HeatingConfiguration& configuration,
                        ConfigurationPart part,
                        const QString& part_name,
                        SaveBody save,
                        QWidget* parent);

    QString uid() const { return m_uid; }
    ConfigurationPart part() const { return m_part; }
    // As a click on "Speichern": checks, then sends when nothing is wrong.
    void save();

protected:
    virtual QStringList problems() const = 0;
    virtual QByteArray body() const = 0;
    virtual void set_editable(bool editable) = 0;
    // Where a subclass puts its own widgets, below the lock reasons.
    QVBoxLayout* content() const { return m_layout; }
    // Called at the end of each subclass constructor: adds the shared
    // widgets and makes the window read-only when the unit is locked.
    void finish();
    void set_status(const QString& text);

private:
    QVBoxLayout* m_layout = nullptr;
    QString m_uid;
    ConfigurationPart m_part;
    QStringList m_lock_reasons;
    SaveBody m_save;
    QLabel* m_problems = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_save_button = nullptr;
};

// "Heizplan": the week, the chosen switch time, comfort and reduced temperatures.
class HeatingPlanWindow : public ConfigurationWindow
{
    Q_OBJECT

public:
    HeatingPlanWindow(const HeatingConfiguration& configuration, SaveBody save, QWidget* parent);

    WeeklyPlan plan() const;

protected:
    QStringList problems() const override;
    QByteArray body() const override;
    void set_editable(bool editable) override;

private:
    void show_chosen();

    WeekChart* m_chart = nullptr;
    QLabel* m_chosen = nullptr;
    QDoubleSpinBox* m_comfort = nullptr;
    QDoubleSpinBox* m_reduced = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
};

// "Urlaub und Sommer": up to four holidays (start day and hour, end day,
// once only), their temperature, and the summer period.
class HolidayWindow : public ConfigurationWindow
{
    Q_OBJECT

public:
    HolidayWindow(const HeatingConfiguration& configuration, SaveBody save, QWidget* parent);

    Holidays holidays() const;
    // Adds a row for one more holiday (the router keeps four at most).
    void add_holiday(const HolidayPeriod& period);

protected:
    QStringList problems() const override;
    QByteArray body() const override;
    void set_editable(bool editable) override;

private:
    struct HolidayRow
    {
        QDateTimeEdit* start;
        QDateEdit* end;
        QCheckBox* once;
        QPushButton* remove;
    };
    void remove_holiday(QPushButton* button);

    QGridLayout* m_rows = nullptr;
    std::vector<HolidayRow> m_holidays;
    QPushButton* m_add = nullptr;
    QDoubleSpinBox* m_celsius = nullptr;
    QCheckBox* m_summer = nullptr;
    QDateEdit* m_summer_start = nullptr;
    QDateEdit* m_summer_end = nullptr;
};

// "Temperatur-Korrektur": the offset of the thermostat's own sensor.
class OffsetWindow : public ConfigurationWindow
{
    Q_OBJECT

public:
    OffsetWindow(const HeatingConfiguration& configuration, SaveBody save, QWidget* parent);

protected:
    QStringList problems() const override;
    QByteArray body() const override;
    void set_editable(bool editable) override;

private:
    QDoubleSpinBox* m_offset = nullptr;
};

// The window of this part already open for this unit, or none.
ConfigurationWindow* open_configuration_window(const QString& uid, ConfigurationPart part);
