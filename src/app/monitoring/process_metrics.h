#pragma once
// The plugin "plugin_monitoring": samples the host's own memory use on a fixed schedule and
// records each sample as histograms through a telemetry sink, under a supervisor task that
// reports the sampling task's end when it is aborted or ends without being asked to. A failure
// inside the sampling task ends the process, as in every task.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/monitoring/cancellation_token.h"
#include "app/monitoring/monitoring_subtle.h"

namespace pellory_host::monitoring {

struct ProcessMemoryInfo {
    std::uint64_t working_set_bytes = 0;            // resident size
    std::uint64_t peak_working_set_bytes = 0;       // peak resident size
    std::uint64_t private_bytes = 0;                // private footprint
    std::optional<std::uint32_t> page_fault_count;  // absent on this platform
    std::optional<std::uint32_t> handle_count;      // absent on this platform
};

// Reads the memory figures; logs ERROR "Failed to get memory info" and gives nothing on failure.
std::optional<ProcessMemoryInfo> get_memory_info();

// What the sampling task needs of time and of the figures; tests give their own.
struct SamplingEnvironment {
    std::function<std::chrono::steady_clock::time_point()> now;
    // Waits the given time or until the token is cancelled, whichever comes first.
    std::function<asio::awaitable<void>(std::chrono::seconds, const CancellationToken&)> wait;
    std::function<std::optional<ProcessMemoryInfo>()> read_memory;
};

// The live environment: the monotonic clock, the runtime's timer, the kernel's figures.
SamplingEnvironment live_sampling_environment();

// The sampling task: reports at the due offsets until the token is cancelled.
asio::awaitable<void> start_process_metrics_monitoring(std::unique_ptr<MonitoringSubtle> sink,
                                                       std::chrono::steady_clock::time_point start,
                                                       CancellationToken token, SamplingEnvironment environment);

using SinkFactory = std::function<std::unique_ptr<MonitoringSubtle>()>;

// Starts `task` on `executor` as every task starts (an exception escaping it is a fatal error),
// and a supervisor that reports its end when it is aborted (dropped before it finished) or
// returns uncancelled.
void process_metrics_supervisor(asio::any_io_executor executor, asio::awaitable<void> task, CancellationToken token,
                                SinkFactory make_sink);

// The set-up hook: starts sampling and its supervisor on `executor`; gives the token to keep
// as managed state (a token kept already stays; this one is then dropped by the caller).
CancellationToken monitoring_plugin_setup(asio::any_io_executor executor);

// The release hook: cancels the managed token, if any.
void monitoring_plugin_drop(const CancellationToken* managed);

}  // namespace pellory_host::monitoring
