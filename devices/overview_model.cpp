/*
 * Turns device snapshots into the texts, sort keys and colours of a table. set_devices replaces
 * the whole list; after that, data() looks up the row's snapshot with device_at and picks a helper
 * by role and column. The cell text and is_switchable both rest on state_words, so a row whose
 * state cell is empty is also one that cannot be switched.
 */
#include "devices/overview_model.h"

#include "devices/colored_menu.h"
#include "devices/device_menus.h"
#include "devices/product_table.h"
#include "router/number_text.h"

#include <QColor>
#include <QPalette>

namespace {

QString kind_text(const DeviceSnapshot& device)
{
    return row_of(device.listed).label;
}

QString degrees(const std::optional<double>& value)
{
    return value ? number_text(*value) + QStringLiteral(" °C") : QString();
}

// Off and full win over the number: a device with heating_off set shows "aus" even when it also
// has a target.
QString target_text(const DeviceSnapshot& device)
{
    if (device.heating_off)
        return QStringLiteral("aus");
    if (device.heating_full)
        return QStringLiteral("an");
    return degrees(device.target);
}

// Charge and warning are independent: 15 percent with the warning gives "15 % (schwach)", 80
// without it "80 %", the warning alone "schwach", and neither an empty cell.
QString battery_text(const DeviceSnapshot& device)
{
    if (!device.battery_percent)
        return device.battery_low ? QStringLiteral("schwach") : QString();
    const QString percent = QString::number(*device.battery_percent) + QStringLiteral(" %");
    return device.battery_low ? percent + QStringLiteral(" (schwach)") : percent;
}

QString power_text(const DeviceSnapshot& device)
{
    return device.power ? number_text(*device.power) + QStringLiteral(" W") : QString();
}

QString cell_text(const DeviceSnapshot& device, int column)
{
    switch (column) {
    case OverviewModel::name_column:
        return device.listed.record.name;
    case OverviewModel::kind_column:
        return kind_text(device);
    // An unreachable device has its state blanked, while the other columns still show what its
    // snapshot holds.
    case OverviewModel::state_column:
        return device.reachable ? state_words(device) : QString();
    case OverviewModel::temperature_column:
        return degrees(device.temperature);
    case OverviewModel::target_column:
        return target_text(device);
    case OverviewModel::battery_column:
        return battery_text(device);
    case OverviewModel::power_column:
        return power_text(device);
    case OverviewModel::reachable_column:
        return device.reachable ? QStringLiteral("ja") : QStringLiteral("nein");
    default:
        return QString();
    }
}

QVariant sort_key(const DeviceSnapshot& device, int column)
{
    // A missing value becomes -1.0e9, below any real reading, so blanks come first in ascending
    // order and each key in a numeric column is a double.
    const auto number = [](const auto& value) {
        return value ? QVariant(double(*value)) : QVariant(-1.0e9);
    };
    switch (column) {
    case OverviewModel::temperature_column:
        return number(device.temperature);
    case OverviewModel::target_column:
        // Sorts by the stored target even where the cell reads "aus" or "an"; without a target the
        // row counts as blank.
        return number(device.target);
    case OverviewModel::battery_column:
        return number(device.battery_percent);
    case OverviewModel::power_column:
        return number(device.power);
    default:
        return cell_text(device, column).toLower();
    }
}

// The menus' colours; the words say the same for who does not see them.
QVariant state_background(const DeviceSnapshot& device)
{
    // An invalid QVariant leaves the background to the view; a state other than "1" or "0" gets no
    // colour either.
    if (!device.reachable || !device.listed.state)
        return QVariant();
    if (*device.listed.state == u"1")
        return state_on_colour;
    if (*device.listed.state == u"0")
        return state_off_colour;
    return QVariant();
}

} // namespace

QString state_words(const DeviceSnapshot& device)
{
    // An optional without a value equals no string, so an unknown state falls through both tests
    // to the empty result.
    if (device.listed.state == QStringLiteral("1"))
        return QStringLiteral("an");
    if (device.listed.state == QStringLiteral("0"))
        return QStringLiteral("aus");
    return QString();
}

bool is_switchable(const DeviceSnapshot& device)
{
    return device.reachable && !state_words(device).isEmpty();
}

void OverviewModel::set_devices(std::vector<DeviceSnapshot> devices)
{
    // The reset invalidates the indexes views hold, and with them selection and current cell;
    // pointers from device_at end here too. A caller that wants to keep its place must remember
    // identifiers.
    beginResetModel();
    m_devices = std::move(devices);
    endResetModel();
}

// An invalid QModelIndex has row -1, so its row can be passed in unchecked and yields null.
const DeviceSnapshot* OverviewModel::device_at(int row) const
{
    return row >= 0 && std::size_t(row) < m_devices.size() ? &m_devices[std::size_t(row)] : nullptr;
}

int OverviewModel::row_of_device(const QString& ain) const
{
    for (std::size_t row = 0; row < m_devices.size(); ++row) {
        if (m_devices[row].listed.record.ain == ain)
            return int(row);
    }
    return -1;
}

int OverviewModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_devices.size());
}

int OverviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : column_count;
}

QVariant OverviewModel::data(const QModelIndex& index, int role) const
{
    const DeviceSnapshot* device = device_at(index.row());
    if (!device)
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return cell_text(*device, column);
    case sort_role:
        return sort_key(*device, column);
    case Qt::BackgroundRole:
        return column == state_column ? state_background(*device) : QVariant();
    case Qt::ForegroundRole:
        // The coloured cell takes a fixed text colour, since the palette's may not suit that
        // background. An unreachable device has no state colour, so its state cell falls through
        // to the greyed text of the rest of its row.
        if (column == state_column && state_background(*device).isValid())
            return fixed_background_text;
        return device->reachable ? QVariant()
                                 : QVariant(QPalette().color(QPalette::Disabled, QPalette::Text));
    default:
        return QVariant();
    }
}

QVariant OverviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case name_column:
        return QStringLiteral("Name");
    case kind_column:
        return QStringLiteral("Art");
    case state_column:
        return QStringLiteral("Zustand");
    case temperature_column:
        return QStringLiteral("Temperatur");
    case target_column:
        return QStringLiteral("Ziel");
    case battery_column:
        return QStringLiteral("Batterie");
    case power_column:
        return QStringLiteral("Leistung");
    case reachable_column:
        return QStringLiteral("Erreichbar");
    default:
        return QVariant();
    }
}
