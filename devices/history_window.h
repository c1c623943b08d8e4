#pragma once

#include "router/statistics.h"

#include <QString>
#include <QWidget>

class QGridLayout;
class QLabel;

// A device's history as charts: temperature over the last 24 hours, power
// over the last hour, energy per day and per month, humidity where the
// device measures it. Only the charts the router has statistics for are
// shown. A window of its own, never modal; it deletes itself when closed.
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

    // Writes the charts as a PNG picture; false when the file cannot be
    // written, and the window then says why.
    bool save_picture(const QString& path);

private:
    void choose_picture_file();
    void remove_charts();

    QString m_name;
    QString m_ain;
    QWidget* m_charts = nullptr;
    QGridLayout* m_grid = nullptr;
    QLabel* m_status = nullptr;
};

// Shows the device's history: the window already open for this device, with
// the new statistics and raised, or a new one. `parent` is the main window;
// the history window stays a window of its own above it.
HistoryWindow* show_history_window(const QString& name,
                                   const QString& ain,
                                   const DeviceStats& stats,
                                   QWidget* parent);
