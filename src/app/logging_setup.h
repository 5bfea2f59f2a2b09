#pragma once
// Installs the process-wide logging subscriber: the level filter from the environment, the
// optional text layer on standard error and the crash-reporting layer.

#include <memory>
#include <vector>

#include "support/log.h"

namespace pellory_host {

// The host's top-level log target.
inline constexpr const char* kLogTarget = "pellory_host";

// Called once at start-up, after crash reporting and before the runtime.
void setup_logging();

// The layers setup_logging installs, in order: the text layer (only when PELLORY_LOG_TEXT is
// "1"; any value but "1", "0" or empty is reported on standard error), then the crash-reporting
// layer.
std::vector<std::shared_ptr<support::log::Layer>> default_layers();

}  // namespace pellory_host
