#include "app/app_state.h"
#include "app/router_io.h"
#include "app/work_area.h"
#include "devices/device_operations.h"
#include "router/blind.h"
#include "router/device_list.h"
#include "router/number_text.h"

// Older firmware does not know blinds: it answers 400, which the guard
// reports in the status line. The work area stays: the position panel may be
// open.

void open_blind(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    set_blind(state.router, router_io(state), device.name, device.ain, BlindTarget::open);
    set_status_text(state.work, device.name + QStringLiteral(" wird geöffnet."));
}

void close_blind(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    set_blind(state.router, router_io(state), device.name, device.ain, BlindTarget::close);
    set_status_text(state.work, device.name + QStringLiteral(" wird geschlossen."));
}

void stop_blind(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    set_blind(state.router, router_io(state), device.name, device.ain, BlindTarget::stop);
    set_status_text(state.work, device.name + QStringLiteral(" wurde angehalten."));
}

// A blind takes its position like a lamp its brightness.
void set_blind_position(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    const QString level = number_text(*state.work.slider_var);
    set_blind_level(state.router, router_io(state), device.name, device.ain, level);
    set_status_text(state.work,
                    device.name + QStringLiteral(" wurde auf ") + level +
                        QStringLiteral(" % gesetzt."));
}

void read_blind_position(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    cleanscreen(state.work);
    const int percent =
        read_position_percent(state.router, router_io(state), device.name, device.ain);
    set_status_text(state.work,
                    device.name + QStringLiteral(" hat ") + QString::number(percent) +
                        QStringLiteral(" % geschlossen"));
}
