#pragma once
// The telemetry the document server reports through: its counter sinks are telemetry sinks
// and its monitored operations are monitoring guards, all flushed on the given runtime.

#include <asio/any_io_executor.hpp>

#include "app/monitoring/telemetry_endpoints.h"
#include "bridges/document_api/telemetry.h"

namespace pellory_host::monitoring {

document_api::telemetry::Monitoring document_server_monitoring(asio::any_io_executor executor);
// The same with given endpoints.
document_api::telemetry::Monitoring document_server_monitoring(asio::any_io_executor executor,
                                                               TelemetryEndpoints endpoints);

}  // namespace pellory_host::monitoring
