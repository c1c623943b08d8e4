#pragma once

#include "charts/chart_data.h"
#include "router/statistics.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <vector>

class QGridLayout;
class QLabel;

// A device's history as charts: temperature over the last 24 hours, power
// over the last hour, energy per day and per month, humidity where the
// device measures it. Only the charts the router has statistics for are
// shown. A window of its own, never modal, sized to the screen it opens on;
// it deletes itself when closed.
class HistoryWindow : public QWidget
{
    Q_OBJECT

public:
    HistoryWindow(const QString& name,
                  const QString& ain,
                  const DeviceStats& stats,
                  QWidget* parent = nullptr);

    QString ain() const { return m_ain; }

    // Replaces the charts by those of newer statistics.
    void show_stats(const DeviceStats& stats);

    // The charts under a title line naming the device and the time of the
    // newest values.
    QImage picture() const;
    QString picture_title() const;

    // Write the picture as PNG, or every value as CSV; false when the file
    // cannot be written. The window says either way.
    bool save_picture(const QString& path);
    bool save_csv(const QString& path);

private:
    void choose_picture_file();
    void choose_csv_file();
    void remove_charts();
    void fit_to_screen();
    void report_saved(const QString& path);

    QString m_name;
    QString m_ain;
    std::vector<ChartData> m_shown;
    QDateTime m_newest;
    QWidget* m_charts = nullptr;
    QGridLayout* m_grid = nullptr;
    QLabel* m_status = nullptr;
};

// The charts of a device's statistics, each with the object name its view
// gets in the window ("temperature_chart", ...).
std::vector<std::pair<QString, ChartData>> history_charts(const DeviceStats& stats);

// Shows the device's history: the window already open for this device, with
// the new statistics and raised, or a new one. `parent` is the main window;
// the history window stays a window of its own above it.
HistoryWindow* show_history_window(const QString& name,
                                   const QString& ain,
                                   const DeviceStats& stats,
                                   QWidget* parent);
