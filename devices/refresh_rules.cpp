/*
 * Decides when the device list may be read again, without a clock or timer of its own: callers
 * pass the time in milliseconds and the current conditions. They ask next_check how long to wait
 * and may_start whether to go, then report started and, at its end, succeeded, failed or
 * abandoned, which clears the in-flight mark.
 */
#include "devices/refresh_rules.h"

#include <algorithm>

RefreshRules::RefreshRules(int interval_seconds)
{
    set_interval(interval_seconds);
}

void RefreshRules::set_interval(int seconds)
{
    // Negative seconds count as 0, which turns the timer's refreshes off. Widening before the
    // multiplication keeps large values from overflowing int.
    m_interval_ms = qint64(std::max(seconds, 0)) * 1000;
}

int RefreshRules::interval_seconds() const
{
    return int(m_interval_ms / 1000);
}

qint64 RefreshRules::delay_ms() const
{
    // Only openings refresh at interval 0; after failures they, too, wait.
    const qint64 base = m_interval_ms > 0 ? m_interval_ms : qint64(default_refresh_seconds) * 1000;
    if (m_failures == 0)
        return base;
    // Doubles once per failure in a row: 60 s becomes 120 s, then 240 s, up to the cap. Stopping
    // there also prevents overflow.
    qint64 delay = base;
    for (int doubled = 0; doubled < m_failures && delay < longest_back_off_ms; ++doubled)
        delay *= 2;
    return std::min(delay, longest_back_off_ms);
}

bool RefreshRules::may_start_any(const RefreshConditions& conditions) const
{
    return !m_in_flight && conditions.logged_in && !conditions.operation_running &&
           !conditions.renewals_paused;
}

// When the timer's next refresh is due; nothing while it does not run.
std::optional<qint64> RefreshRules::due(qint64 now) const
{
    if (m_interval_ms == 0 && m_failures == 0)
        return std::nullopt;
    const std::optional<qint64> since = m_last_start ? m_last_start : m_last_read;
    return since ? *since + delay_ms() : now;
}

bool RefreshRules::may_start(RefreshCause cause,
                             qint64 now,
                             const RefreshConditions& conditions) const
{
    if (!may_start_any(conditions))
        return false;
    // The back-off binds openings as well as the timer.
    if (m_failures > 0 && m_last_start && now < *m_last_start + delay_ms())
        return false;
    if (cause == RefreshCause::opening)
        return !m_last_read || now - *m_last_read > stale_after_ms || m_failures > 0;
    if (m_interval_ms == 0 || !conditions.watched)
        return false;
    return now >= due(now).value_or(now);
}

std::optional<qint64> RefreshRules::next_check(qint64 now,
                                               const RefreshConditions& conditions) const
{
    if (m_in_flight || m_interval_ms == 0 || !conditions.logged_in || !conditions.watched)
        return std::nullopt;
    const qint64 wait = due(now).value_or(now) - now;
    if (wait > 0)
        return wait;
    // Only a running operation or paused renewals can still block here, so it looks again shortly.
    return may_start_any(conditions) ? 0 : blocked_retry_ms;
}

void RefreshRules::started(qint64 now)
{
    m_in_flight = true;
    m_last_start = now;
}

std::optional<QString> RefreshRules::succeeded(qint64 now)
{
    m_in_flight = false;
    m_last_read = now;
    const bool was_failing = m_failures > 0;
    m_failures = 0;
    if (!was_failing)
        return std::nullopt;
    return QStringLiteral("device list refresh works again");
}

std::optional<QString> RefreshRules::failed(const QString& reason)
{
    m_in_flight = false;
    // Only the first failure of a streak yields a line.
    if (m_failures++ > 0)
        return std::nullopt;
    return QStringLiteral("device list refresh failed: %1; tried again later, at most every %2 "
                          "seconds, without a line for each try")
        .arg(reason)
        .arg(longest_back_off_ms / 1000);
}

void RefreshRules::abandoned()
{
    // Counts as neither read nor failure, but the start time stays and delays the timer's next
    // refresh.
    m_in_flight = false;
}
