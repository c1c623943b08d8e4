#include "app/app_state.h"
#include "app/router_io.h"
#include "app/work_area.h"
#include "devices/device_operations.h"
#include "router/device_list.h"
#include "router/router_commands.h"

namespace {

// Older firmware does not know setblind; the guard says so in the status
// line. The work area stays: the position panel may be open.
void send_blind_target(AppState& state,
                       const DeviceRecord& device,
                       const QString& target,
                       const QString& done)
{
    send_newer_command(state.router,
                       router_io(state),
                       QStringLiteral("setblind"),
                       {device.ain, target},
                       device.name,
                       device.ain);
    set_status_text(state.work, device.name + done);
}

} // namespace

void open_blind(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    send_blind_target(state, device, QStringLiteral("open"), QStringLiteral(" wird geöffnet."));
}

void close_blind(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    send_blind_target(state, device, QStringLiteral("close"), QStringLiteral(" wird geschlossen."));
}

void stop_blind(AppState& state, const DeviceRow& /*row*/, const DeviceRecord& device)
{
    send_blind_target(state, device, QStringLiteral("stop"), QStringLiteral(" wurde angehalten."));
}
