#pragma once
// The process-wide rate limit of the metrics failure log: one ERROR per 300 seconds across
// every sink.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace pellory_host::monitoring {

inline constexpr std::uint64_t kMetricsErrorLogIntervalSecs = 300;

// Claims the right to log a failure at `now_secs` (wall clock, seconds since the epoch): true
// when the last logged failure lies 301 or more seconds back (unsigned difference, so a clock
// set back also logs) and this call won the stamp. Two failures at the same moment log once.
bool claim_metrics_failure_log(std::uint64_t now_secs);

// The stamp: the wall-clock second of the last logged failure, 0 at start.
std::atomic<std::uint64_t>& last_metrics_failure_log_second();

// Logs a failed metrics request if the rate limit allows it: `status` for a refused one,
// `transport_error` (debug form) for one that could not be carried out.
void log_metrics_failure(std::optional<long> status, std::optional<std::string> transport_error);

}  // namespace pellory_host::monitoring
