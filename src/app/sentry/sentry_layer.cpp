#include "app/sentry/sentry_layer.h"

#include "app/sentry/event.h"
#include "app/sentry/hub.h"

namespace pellory_host::sentry {
namespace {

nlohmann::json fields_object(const support::log::Fields& fields) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : fields) out[key] = value;
    return out;
}

// Where the record was written: the module path (its target), the file (from the top of the
// source tree, as the build names it) and the line.
nlohmann::json location_object(const support::log::Record& record) {
    return {{"module_path", record.target}, {"file", record.location.file_name()}, {"line", record.location.line()}};
}

}  // namespace

bool SentryLayer::enabled(support::log::Level level, std::string_view target) const {
    return level >= support::log::Level::Info && target != kPageLogTarget;
}

void SentryLayer::on_record(const support::log::Record& record) {
    if (!enabled(record.level, record.target)) return;
    auto hub = current_hub();
    if (!hub->is_active()) return;
    if (record.level == support::log::Level::Error) {
        nlohmann::json event = {{"level", "error"},
                                {"message", {{"formatted", record.message}}},
                                {"logger", record.target},
                                {"timestamp", unix_timestamp(record.time)}};
        event["contexts"] = {{"location", location_object(record)}};
        if (!record.fields.empty()) event["contexts"]["fields"] = fields_object(record.fields);
        hub->capture_event(std::move(event));
    } else {
        hub->add_breadcrumb({record.time, record.level == support::log::Level::Warn ? Level::Warning : Level::Info,
                             record.message, record.target, fields_object(record.fields)});
    }
}

}  // namespace pellory_host::sentry
