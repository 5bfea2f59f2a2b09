/*
 * Pure functions of whole seconds, with which the sampling loop picks its next offset and labels a
 * sample.
 */
#include "app/monitoring/process_metrics_schedule.h"

namespace pellory_host::monitoring {

std::uint64_t next_due_offset(std::uint64_t due) {
    if (due == 0) return 30;
    if (due == 30) return 60;
    // 540 still gives 600; 600 itself fails this test and gives 900.
    if (due < 600) return due + 60;
    return due + 300;
}

std::string_view uptime_bucket(std::uint64_t elapsed) {
    struct Bound {
        std::uint64_t below;
        std::string_view bucket;
    };
    static constexpr Bound kBounds[] = {
        {61, "0-1m"}, {601, "1m-10m"}, {3601, "10m-1h"}, {86401, "1h-1d"}, {259201, "1d-3d"}, {604801, "3d-1w"},
    };
    // The bounds rise, so the first match is the right one: 60 gives "0-1m", 61 gives "1m-10m".
    for (const auto& bound : kBounds)
        if (elapsed < bound.below) return bound.bucket;
    return "1w+";
}

}  // namespace pellory_host::monitoring
