/*
 * Connects the document server's telemetry interface to this host's own sinks and guards. Two
 * private adapters forward counters and failures, and the returned struct holds two factories that
 * build the adapters on demand. Each factory call constructs a separate sink object, which its
 * adapter or guard then owns.
 */
#include "app/monitoring/document_server_monitoring.h"

#include "app/monitoring/default_monitoring_subtle.h"
#include "app/monitoring/monitoring_guard.h"

namespace pellory_host::monitoring {
namespace {

class SinkAdapter final : public document_api::telemetry::CounterSink {
public:
    explicit SinkAdapter(DefaultMonitoringSubtle sink) : sink_(std::move(sink)) {}
    void increment_counter(const std::string& name, double value,
                           const document_api::telemetry::Labels& labels) override {
        // The sink takes the tags before the value. They are copied into its own map type, so the
        // caller's labels need not outlive the call.
        sink_.increment_counter(name, Tags(labels.begin(), labels.end()), value);
    }

private:
    DefaultMonitoringSubtle sink_;
};

class GuardAdapter final : public document_api::telemetry::OperationGuard {
public:
    GuardAdapter(DefaultMonitoringSubtle sink, std::string name) : guard_(std::move(sink), std::move(name)) {}
    void fail(const std::string& reason) override { guard_.fail(reason); }

private:
    // Its constructor counts the attempt and its destructor the outcome, so the adapter's lifetime
    // is the measured run.
    MonitoringGuard guard_;
};

}  // namespace

document_api::telemetry::Monitoring document_server_monitoring(asio::any_io_executor executor) {
    return document_server_monitoring(std::move(executor), telemetry_endpoints());
}

document_api::telemetry::Monitoring document_server_monitoring(asio::any_io_executor executor,
                                                               TelemetryEndpoints endpoints) {
    document_api::telemetry::Monitoring monitoring;
    // Captured by value, because the factories are called after this function has returned.
    monitoring.make_sink = [executor, endpoints]() -> std::unique_ptr<document_api::telemetry::CounterSink> {
        return std::make_unique<SinkAdapter>(DefaultMonitoringSubtle(executor, endpoints));
    };
    monitoring.open_guard =
        [executor, endpoints](const std::string& name) -> std::unique_ptr<document_api::telemetry::OperationGuard> {
        return std::make_unique<GuardAdapter>(DefaultMonitoringSubtle(executor, endpoints), name);
    };
    return monitoring;
}

}  // namespace pellory_host::monitoring
