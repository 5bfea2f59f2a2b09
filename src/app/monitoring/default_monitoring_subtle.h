#pragma once
// The telemetry sink: counters summed in memory by name and sorted labels, histogram samples
// kept in order, both posted as one JSON array to the metrics service one second after the last
// record of a burst; remote log records posted at once to the log service.
//
// Each reporting component builds its own sink. Dropping a sink does not drop its pending
// flush: the flush holds the client and the stores and posts as usual.

#include <asio/any_io_executor.hpp>
#include <chrono>
#include <memory>

#include "app/http/http_client.h"
#include "app/monitoring/monitoring_subtle.h"
#include "app/monitoring/telemetry_endpoints.h"

namespace pellory_host::monitoring {

inline constexpr std::chrono::milliseconds kFlushDelay{1000};

class DefaultMonitoringSubtle final : public MonitoringSubtle {
public:
    // The sink of the settings' endpoints, with a client of default options; records are
    // flushed by tasks on `executor`.
    static DefaultMonitoringSubtle make_default(asio::any_io_executor executor);

    DefaultMonitoringSubtle(asio::any_io_executor executor, TelemetryEndpoints endpoints,
                            http::Client client = http::Client());
    DefaultMonitoringSubtle(DefaultMonitoringSubtle&&) noexcept = default;
    DefaultMonitoringSubtle& operator=(DefaultMonitoringSubtle&&) noexcept = default;
    DefaultMonitoringSubtle(const DefaultMonitoringSubtle&) = delete;
    DefaultMonitoringSubtle& operator=(const DefaultMonitoringSubtle&) = delete;
    ~DefaultMonitoringSubtle() override = default;

    void increment_counter(std::string name, Tags tags, double value) override;
    void record_histogram(std::string name, Tags tags, double value) override;
    void log_remote(LogPayload payload) override;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

// The labels of a record: the tags in their own order, then the four default labels.
std::vector<MetricLabel> record_labels(const Tags& tags);

}  // namespace pellory_host::monitoring
