#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// When Kivaro reads the device list again. Times are milliseconds of a
// steady clock; the rules keep no clock of their own, so tests step time.

inline constexpr int default_refresh_seconds = 30;
// Opening "Gerät" or the overview reads the list when it is older than this.
inline constexpr qint64 stale_after_ms = 10'000;
inline constexpr qint64 longest_back_off_ms = 300'000;
// A refresh held back by a running operation is looked at again this soon.
inline constexpr qint64 blocked_retry_ms = 1'000;

enum class RefreshCause
{
    timer,
    opening,
};

struct RefreshConditions
{
    bool logged_in = false;
    // An operation waits for the router (or is about to).
    bool operation_running = false;
    // Logins are paused after a refused renewal; a refresh would only add to them.
    bool renewals_paused = false;
    // The window is on the screen, or Kivaro's icon is in the tray, whose
    // notices tell what changed while the window is minimised or hidden.
    bool watched = false;
};

class RefreshRules
{
public:
    // 0 seconds: only openings refresh.
    explicit RefreshRules(int interval_seconds = default_refresh_seconds);
    void set_interval(int seconds);
    int interval_seconds() const;

    bool may_start(RefreshCause cause, qint64 now, const RefreshConditions& conditions) const;
    // In how many milliseconds the timer should look again; nothing when
    // only an opening or a landing refresh can start the next one.
    std::optional<qint64> next_check(qint64 now, const RefreshConditions& conditions) const;

    void started(qint64 now);
    // A list was read: start-up's or a refresh's. Returns the diagnostic line
    // when this ends a run of failures.
    std::optional<QString> succeeded(qint64 now);
    // A refresh failed (no answer, an error status, not a list); the next
    // waits twice as long as the last, up to longest_back_off_ms. Returns
    // the diagnostic line when this starts a run of failures.
    std::optional<QString> failed(const QString& reason);
    // A refresh that ended without a verdict (the session had to be renewed).
    void abandoned();

    bool in_flight() const { return m_in_flight; }
    // The wait before the next timer refresh after the last start.
    qint64 delay_ms() const;

private:
    bool may_start_any(const RefreshConditions& conditions) const;
    std::optional<qint64> due(qint64 now) const;

    qint64 m_interval_ms;
    bool m_in_flight = false;
    std::optional<qint64> m_last_start;
    std::optional<qint64> m_last_read;
    int m_failures = 0;
};
