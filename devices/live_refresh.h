#pragma once

#include "devices/refresh_rules.h"
#include "router/device_snapshot.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

struct AppState;
class EventLoopGet;
struct HttpReply;

// Keeps the household fresh: reads the device list again by the rules of
// RefreshRules, recolours and completes the menus from it and tells the
// household what changed. The request runs in the window's event loop and
// the list is read on a worker thread, so the window goes on as usual; an
// operation that wants the router meanwhile waits for it to land. Going away
// cuts a request under way off, so closing never waits for the router.
class LiveRefresh : public QObject
{
    Q_OBJECT

public:
    // A child of the main window; reads the interval from the state.
    explicit LiveRefresh(AppState& state);
    ~LiveRefresh() override;

    // Start-up's list: what is so already is never told.
    void take_first_list(std::vector<DeviceSnapshot> devices);
    // A new login: the list read before is not the household's any more.
    void forget_list();
    void set_interval(int seconds);
    // Starts a refresh when the rules allow one for this cause.
    void request(RefreshCause cause);
    // Returns once a refresh under way has landed.
    void wait_for_landing();
    // The timer looks again, as after the window was shown or hidden.
    void reschedule();

    const std::vector<DeviceSnapshot>& devices() const { return m_devices; }
    // A device Kivaro has just switched: the overview shows it at once.
    void note_state(const QString& ain, const QString& state);
    const RefreshRules& rules() const { return m_rules; }

signals:
    // A refresh's request has gone to the router.
    void started();
    // After a list was read and the menus follow it.
    void refreshed();
    // A refresh's request has come back, whatever it brought.
    void landed();

private:
    // What the worker thread hands back.
    struct Flight;

    RefreshConditions conditions() const;
    void start_flight();
    void read_reply();
    void land(const Flight& flight);
    void read_renewing();
    void take(std::vector<DeviceSnapshot> devices);
    void fail(const QString& reason);

    AppState& m_state;
    RefreshRules m_rules;
    QElapsedTimer m_clock;
    QTimer m_timer;
    std::shared_ptr<Flight> m_flight;
    std::unique_ptr<EventLoopGet> m_request;
    std::vector<DeviceSnapshot> m_devices;
    bool m_have_list = false;
};

// The state's refresher; null before start_live_refresh.
LiveRefresh* live_refresh(const AppState& state);

// Keeps the menus fresh once the window has its menus: "Gerät" refreshes as
// it opens, the timer once a first list has been read.
void start_live_refresh(AppState& state);
