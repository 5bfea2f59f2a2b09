/*
 * Decides whether a failed metrics request may be logged, and writes the record.
 * log_metrics_failure takes the wall-clock second and asks claim_metrics_failure_log, which
 * replaces one atomic stamp shared by all callers. Only a successful claim leads to a log line.
 */
#include "app/monitoring/metrics_failure_log.h"

#include <atomic>
#include <chrono>

#include "support/log.h"

namespace pellory_host::monitoring {
namespace {

constexpr std::string_view kTarget = "pellory_host::monitoring";

}  // namespace

std::atomic<std::uint64_t>& last_metrics_failure_log_second() {
    static std::atomic<std::uint64_t> second{0};
    return second;
}

bool claim_metrics_failure_log(std::uint64_t now_secs) {
    auto& LAST_METRICS_ERROR_LOG = last_metrics_failure_log_second();
    std::uint64_t last = LAST_METRICS_ERROR_LOG.load();
    // With a stamp of 1000, second 1300 gives 300 and is refused, while 1301 gives 301 and may
    // claim. A failed exchange reloads `last`, so the interval is tested again against the current
    // stamp.
    while (now_secs - last > kMetricsErrorLogIntervalSecs) {
        if (LAST_METRICS_ERROR_LOG.compare_exchange_weak(last, now_secs)) return true;
    }
    return false;
}

void log_metrics_failure(std::optional<long> status, std::optional<std::string> transport_error) {
    auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    if (!claim_metrics_failure_log(static_cast<std::uint64_t>(now))) return;
    support::log::Fields fields;
    if (transport_error) fields.emplace_back("err", *transport_error);
    if (status) fields.emplace_back("http.status_code", *status);
    support::log::error(
        kTarget,
        "Failed to send metrics (rate-limited: once per " + std::to_string(kMetricsErrorLogIntervalSecs) + "s)",
        std::move(fields));
}

}  // namespace pellory_host::monitoring
