/*
 * Turns the lifetime of a guard object into metrics. The constructor counts the attempt and starts
 * the clock, fail() switches the status and sends a log record, and the destructor reads that
 * status to choose the outcome counters.
 */
#include "app/monitoring/monitoring_guard.h"

namespace pellory_host::monitoring {

MonitoringGuard::MonitoringGuard(asio::any_io_executor executor, std::string name)
    : MonitoringGuard(DefaultMonitoringSubtle::make_default(std::move(executor)), std::move(name)) {}

MonitoringGuard::MonitoringGuard(DefaultMonitoringSubtle subtle, std::string name)
    : subtle_(std::move(subtle)), name_(std::move(name)) {
    subtle_.increment_counter(metric("_attempts"), tags_, 1.0);
    // Taken after the attempt is handed over, so that call is not part of the measured time.
    start_ = std::chrono::steady_clock::now();
    status_ = "success";
}

MonitoringGuard::~MonitoringGuard() {
    auto now = std::chrono::steady_clock::now();
    auto elapsed = now > start_ ? now - start_ : std::chrono::steady_clock::duration::zero();
    const bool failed = status_ == "failure";
    subtle_.increment_counter(metric(failed ? "_failures" : "_successes"), tags_, 1.0);
    // Run count and total time carry the same outcome tag, so a mean duration can be worked out
    // per outcome.
    Tags with_outcome = tags_;
    with_outcome["outcome"] = status_;
    subtle_.increment_counter(metric("_count"), with_outcome, 1.0);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    subtle_.increment_counter(metric("_total_ms"), std::move(with_outcome), static_cast<double>(ms));
}

// Each call sends its own record, but the outcome is counted once, at destruction; nothing sets
// the status back to "success".
void MonitoringGuard::fail(std::string reason) {
    status_ = "failure";
    nlohmann::json details = nlohmann::json::object();
    for (const auto& [key, value] : tags_) details[key] = value;
    subtle_.log_remote(LogPayload{std::move(reason), std::string(kRemoteLogger), RemoteLogLevel::Error, "pellory",
                                  std::string(kBuildVersion), details.dump(), std::string(kEnvironment),
                                  std::string(kOs), std::string(kPlatform)});
}

// A guard named "open" with the ending "_count" gives the prefix followed by "host_open_count".
std::string MonitoringGuard::metric(std::string_view ending) const {
    return std::string(support::kMetricPrefix) + "host_" + name_ + std::string(ending);
}

}  // namespace pellory_host::monitoring
