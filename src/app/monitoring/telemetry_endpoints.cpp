/*
 * Builds the two service URLs: each base comes from the settings lookup and is joined to its fixed
 * path by endpoint_url.
 */
#include "app/monitoring/telemetry_endpoints.h"

#include "app/settings/environment.h"

#ifndef PELLORY_TELEMETRY_LOG_URL_DEFAULT
#define PELLORY_TELEMETRY_LOG_URL_DEFAULT ""
#endif
#ifndef PELLORY_TELEMETRY_METRICS_URL_DEFAULT
#define PELLORY_TELEMETRY_METRICS_URL_DEFAULT ""
#endif

namespace pellory_host::monitoring {

std::string endpoint_url(std::string_view base, std::string_view path) {
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    // A base of slashes alone also ends here, giving an empty result and not a bare path.
    // Otherwise "host//" with "/log" gives "host/log".
    if (base.empty()) return {};
    return std::string(base) + std::string(path);
}

TelemetryEndpoints telemetry_endpoints() {
    auto log = settings::env_or_build_setting("PELLORY_TELEMETRY_LOG_URL", PELLORY_TELEMETRY_LOG_URL_DEFAULT);
    auto metrics =
        settings::env_or_build_setting("PELLORY_TELEMETRY_METRICS_URL", PELLORY_TELEMETRY_METRICS_URL_DEFAULT);
    return {endpoint_url(log, kLogPath), endpoint_url(metrics, kMetricsPath)};
}

}  // namespace pellory_host::monitoring
