#pragma once
// What a reporting component hands the telemetry services: counters, histogram samples and
// remote log records, through the interface `MonitoringSubtle`.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "support/metric_prefix.h"

namespace pellory_host::monitoring {

// The remote records' logger: the metric prefix (support::kMetricPrefix) without its final
// underscore.
inline constexpr std::string_view kRemoteLogger = support::kMetricPrefix.substr(0, support::kMetricPrefix.size() - 1);
inline constexpr std::string_view kBuildVersion = "2.9.1";
// One key serves as the third default label and as the version member of a remote record.
inline constexpr std::string_view kBuildVersionKey = "version";
// The build's facts that every metric carries as default labels and every remote record as
// members.
inline constexpr std::string_view kOs = "macos";
inline constexpr std::string_view kPlatform = "unix";
inline constexpr std::string_view kEnvironment = "production";

// A record's tags; their iteration order is unspecified.
using Tags = std::unordered_map<std::string, std::string>;

struct MetricLabel {
    std::string key;
    std::string value;
    friend bool operator==(const MetricLabel&, const MetricLabel&) = default;
    friend auto operator<=>(const MetricLabel&, const MetricLabel&) = default;
};

struct MetricPayload {
    std::string name;
    std::string type;  // "counter" or "histogram_strikes_back"
    double value = 0.0;
    std::vector<MetricLabel> labels;
    std::string report_interval = "1m";
};

enum class RemoteLogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };
std::string_view remote_log_level_text(RemoteLogLevel level);

struct LogPayload {
    std::string message;
    std::string logger;
    RemoteLogLevel level = RemoteLogLevel::Error;
    std::string application;
    std::string build_version;
    std::string details;
    std::string environment;
    std::string os;
    std::string platform;
};

// The JSON forms, members in declaration order.
nlohmann::ordered_json to_json(const MetricPayload& payload);
nlohmann::ordered_json to_json(const LogPayload& payload);

class MonitoringSubtle {
public:
    virtual ~MonitoringSubtle() = default;
    virtual void increment_counter(std::string name, Tags tags, double value) = 0;
    virtual void record_histogram(std::string name, Tags tags, double value) = 0;
    virtual void log_remote(LogPayload payload) = 0;
};

}  // namespace pellory_host::monitoring
