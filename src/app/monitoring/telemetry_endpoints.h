#pragma once
// Where the telemetry services live. Each setting is the base URL of one service (scheme, host
// and port); the paths are fixed. The build settings PELLORY_TELEMETRY_LOG_URL and
// PELLORY_TELEMETRY_METRICS_URL give the defaults, environment variables of the same names
// override them; an empty setting means nothing is sent to that service.

#include <string>
#include <string_view>

namespace pellory_host::monitoring {

inline constexpr std::string_view kLogPath = "/log";
inline constexpr std::string_view kMetricsPath = "/batch/import";

struct TelemetryEndpoints {
    std::string log;      // full URL ending in "/log", or empty
    std::string metrics;  // full URL ending in "/batch/import", or empty
};

// The service base URL joined with the path; empty when the base is empty.
std::string endpoint_url(std::string_view base, std::string_view path);

TelemetryEndpoints telemetry_endpoints();

}  // namespace pellory_host::monitoring
