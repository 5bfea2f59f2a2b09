/*
 * Sets the shared failure stamp back to 0, its value at start.
 */
#include "app/monitoring/testing.h"

#include "app/monitoring/metrics_failure_log.h"

namespace pellory_host::monitoring::testing {

void reset_metrics_failure_log() { last_metrics_failure_log_second().store(0); }

}  // namespace pellory_host::monitoring::testing
