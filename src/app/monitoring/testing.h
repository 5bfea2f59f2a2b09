#pragma once
// Test hooks of the telemetry code; production code never includes this header.

namespace pellory_host::monitoring::testing {

// Forgets the last logged metrics failure, so the next one is logged.
void reset_metrics_failure_log();

}  // namespace pellory_host::monitoring::testing
