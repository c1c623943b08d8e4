/*
 * Reads a device's statistics, passing the current time along, and opens the history window only
 * afterwards, so a read that throws opens no window.
 */
#include "app/app_state.h"
#include "app/router_io.h"
#include "devices/device_operations.h"
#include "devices/history_window.h"
#include "router/device_list.h"
#include "router/statistics.h"

#include <QMainWindow>

void show_history(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    const DeviceStats stats =
        read_device_stats(state.router, router_io(state), device.name, device.ain, state.clock());
    show_history_window(device.name, device.ain, stats, state.app);
}
