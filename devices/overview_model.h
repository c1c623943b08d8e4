#pragma once

#include "router/device_snapshot.h"

#include <QAbstractTableModel>

#include <vector>

// The overview's table: one row per device of the last device list.
class OverviewModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        name_column,
        kind_column,
        state_column,
        temperature_column,
        target_column,
        battery_column,
        power_column,
        reachable_column,
        column_count,
    };
    // What the columns sort by: numbers as numbers.
    static constexpr int sort_role = Qt::UserRole;

    using QAbstractTableModel::QAbstractTableModel;

    void set_devices(std::vector<DeviceSnapshot> devices);
    const DeviceSnapshot* device_at(int row) const;
    // The row of the device with that identifier; -1 when there is none.
    int row_of_device(const QString& ain) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant
    headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<DeviceSnapshot> m_devices;
};

// "an" or "aus" for a device whose switching state is known, else empty.
QString state_words(const DeviceSnapshot& device);
// Whether a row can be switched: on or off, and reachable.
bool is_switchable(const DeviceSnapshot& device);
