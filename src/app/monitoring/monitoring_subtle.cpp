/*
 * Turns the severity enum into text and the two payload structs into JSON. Both to_json functions
 * build an ordered_json, which keeps members in insertion order, so the order of the assignments
 * is the order in the output. The log form calls remote_log_level_text for its level.
 */
#include "app/monitoring/monitoring_subtle.h"

namespace pellory_host::monitoring {

std::string_view remote_log_level_text(RemoteLogLevel level) {
    switch (level) {
        case RemoteLogLevel::Debug:
            return "DEBUG";
        case RemoteLogLevel::Info:
            return "INFO";
        case RemoteLogLevel::Warning:
            return "WARNING";
        case RemoteLogLevel::Error:
            return "ERROR";
    }
    // Reached only by a value outside the enumerators, such as a cast 7, which then reports as the
    // most severe level.
    return "ERROR";
}

nlohmann::ordered_json to_json(const MetricPayload& payload) {
    // Starts as an explicit array, so a payload without labels gives [] and not null.
    nlohmann::ordered_json labels = nlohmann::ordered_json::array();
    for (const auto& label : payload.labels) {
        nlohmann::ordered_json l;
        l["key"] = label.key;
        l["value"] = label.value;
        labels.push_back(std::move(l));
    }
    nlohmann::ordered_json j;
    j["name"] = payload.name;
    j["type"] = payload.type;
    j["value"] = payload.value;
    j["labels"] = std::move(labels);
    j["report_interval"] = payload.report_interval;
    return j;
}

nlohmann::ordered_json to_json(const LogPayload& payload) {
    nlohmann::ordered_json j;
    j["message"] = payload.message;
    j["logger"] = payload.logger;
    j["level"] = remote_log_level_text(payload.level);
    j["application"] = payload.application;
    j[std::string(kBuildVersionKey)] = payload.build_version;
    j["details"] = payload.details;
    j["environment"] = payload.environment;
    j["os"] = payload.os;
    j["platform"] = payload.platform;
    return j;
}

}  // namespace pellory_host::monitoring
